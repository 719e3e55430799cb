// Page counters, sheet state, blank pages and the store dispatch. Sides done doubles as the
// index under which the next physical page is stored, so the held pages of a group stay
// contiguous; a page stored only for its colour decision is replayed as soon as that decision
// is known, so that the printer gets the right colour declaration before the page's drawing.
#include "render/page/page_counters.h"
#include "ddm/shared/model_vocabulary.h"

#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/settings/settings_access.h"
#include "render/device/dma_binding.h"
#include "render/device/model_accessors.h"
#include "render/device/pdev.h"
#include "render/draw/draw_port.h"
#include "render/job/escape_port.h"
#include "render/job/job_stream.h"
#include "render/output/page_group.h"
#include "render/page/page_boundary.h"
#include "render/page/page_events.h"
#include "render/page/page_replay.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_page.h"

namespace {

// Keeps the job's page, side and sheet counts, works out the BeginPage values and starts or ends
// the stored form of a page. Rdr_BeginSheet calls in here to settle colour state and media, then
// one of the begin calls opens a store group if needed and goes through BeginStored; the matching
// end call must come before Rdr_CountPhysicalPage, because both ends of a stored page use
// sidesDone as its index. Store flags, group range and colour state live in JobState and pass
// through the short-lived Group object, which writes them back when it is destroyed.
constexpr LONG kReportContent = 2;
constexpr LONG kReportBlank = 0;
constexpr FLOAT kTenthsPerMillimetre = 10.0f;
constexpr Matrix2x3 kIdentity = {1, 0, 0, 1, 0, 0};

// The store group as the page-store calls take it, kept in the job state's fields.
class Group {
  public:
    // Takes a copy of the fields. Until the destructor runs, the job state holds the old values,
    // and changes made there to the copied fields are overwritten, so a Group should span just the
    // store call it serves.
    explicit Group(Pdev* pdev) : pdev_(pdev) {
        const JobState& s = pdev->jobState;
        group_ = {static_cast<WORD>(s.storeFlags), s.groupStart, s.groupSize};
        colour_.state = s.pageColourState;
        colour_.colours = pdev->pageColours;
    }
    ~Group() {
        JobState& s = pdev_->jobState;
        // The store calls know the low 16 flag bits only, so the high half is kept: flags
        // 0x00010006 with a group result of 0x0002 become 0x00010002.
        s.storeFlags = (s.storeFlags & ~DWORD{0xFFFF}) | group_.flags;
        s.groupStart = group_.start;
        s.groupSize = group_.size;
        s.pageColourState = colour_.state;
        pdev_->pageColours = colour_.colours;
    }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    PageGroupState* state() { return &group_; }
    PageColour* colour() { return &colour_; }

  private:
    Pdev* pdev_;
    PageGroupState group_;
    PageColour colour_;
};

bool GroupOpen(const Pdev* pdev) {
    return (pdev->jobState.storeFlags & kGroupOpen) != 0;
}

bool Storing(const Pdev* pdev) {
    return (pdev->jobState.storeFlags & kGroupStoringPage) != 0;
}

bool OutputBegun(const Pdev* pdev) {
    return (pdev->jobState.jobFlags & kJobOutputBegun) != 0;
}

int OpenGroup(Pdev* pdev, WORD capacity) {
    Group group(pdev);
    // The next side's index is handed over as the place where the group starts. The return value
    // is formed before the Group destructor writes the new state back.
    return Rdr_OpenStoreGroup(pdev->xl.output, group.state(), OutputBegun(pdev),
                              pdev->jobState.sidesDone, capacity);
}

// Begins the stored page of the current page index with its kind and the document paper as
// its page record.
int BeginStored(Pdev* pdev, WORD kind) {
    const JobOptions& options = pdev->jobOptions;
    const ColourSetSettings settings{options.colourCounting, options.colourCountLimit,
                                     options.colourCountMode};
    const DWORD page = pdev->jobState.sidesDone;
    int result = 0;
    {
        // The inner scope writes the group back to the job state as soon as the store call is
        // done, before the page record is set.
        Group group(pdev);
        result = Rdr_BeginStoredPage(pdev->xl.output, group.state(), group.colour(), page,
                                     pdev->jobState.pageColourState, kind, settings);
    }
    // Imp_BookletImposeRange later has this paper and orientation read back to place the page in
    // its half, so a document with mixed papers keeps each page's own size. It is set even after a
    // failed begin; the error is kept in result.
    result |= Rdr_SetPageRecordInfo(pdev->xl.output,
                                    reinterpret_cast<const BYTE*>(&pdev->pageSetup.documentPaper),
                                    pdev->pageSetup.landscape, page);
    return result == 0 ? 0 : -1;
}

int EndStored(Pdev* pdev) {
    Group group(pdev);
    // sidesDone must still be the value BeginStored used, so the side is counted after this call.
    return Rdr_EndStoredPage(pdev->xl.output, group.state(), group.colour(),
                             pdev->jobState.sidesDone);
}

// The model paper record of the output paper; the caller frees it.
ModelRecord* OutputPaperRecord(Pdev* pdev, const PaperBlock* paper) {
    DWORD code = static_cast<WORD>(paper->paperCode);
    // A paper code of 0 or "as document" names no paper of its own, so the paper size setting is
    // looked up instead.
    if (code == ddd::kPaperAsDocument || code == 0) {
        code = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kPaperSize));
    }
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(0, pdev->modelFile, pdev->baseFile, ddd::kPseudoPaper, &code, &kind,
                             &record) != 0)
        return nullptr;
    return record;
}

}  // namespace

int Rdr_CountLogicalPage(JobState* state, const JobOptions* options) {
    ++state->logicalPages;
    ++state->cellIndex;
    // cellIndex stays at the full count until Rdr_CountPhysicalPage clears it, which lets the
    // sheet end still see how many cells were used. With nupCount 4 the fourth page raises it from
    // 3 to 4 and returns 1; a smaller count returns 0.
    return state->cellIndex >= options->nupCount ? 1 : 0;
}

int Rdr_CountPhysicalPage(JobState* state, const JobOptions*) {
    state->cellIndex = 0;
    state->decorationPage = 0;
    // Moves the store index on to the next side. sideIndex is left to grow here and is brought
    // back to 0 by Rdr_CountSheet when the next sheet state begins.
    ++state->sidesDone;
    ++state->sideIndex;
    return 1;
}

void Rdr_CountSheet(JobState* state, const JobOptions* options) {
    // Compares finished sides with the duplex value: if that is 2, sideIndex 1 leaves the sheet
    // open, while 2 counts it and starts again at 0.
    if (state->sideIndex >= options->duplex) {
        ++state->sheetsDone;
        state->sideIndex = 0;
    }
}

int Rdr_BeginSheetState(Pdev* pdev) {
    LONG override = -1;
    // An application override wins over the job's colour mode. This sets the state afresh for each
    // side, so a decision taken on the previous side does not carry over.
    pdev->jobState.pageColourState =
        Rdr_AppColourOverride(pdev, &override) ? override : pdev->jobOptions.colourMode;
    int result = Rdr_ResetTransformState(pdev, FALSE);
    // Booklet and N-up sides hold several pages, so the orientation of a single page is not taken
    // for them.
    if (!pdev->jobOptions.booklet && pdev->jobOptions.nupCount < 2) {
        pdev->xl.orientation =
            pdev->pageSetup.landscape ? kOrientationLandscape : kOrientationPortrait;
    }
    return result;
}

int Rdr_CheckMediaChange(Pdev* pdev, int* changed, int* tray7) {
    *changed = 0;
    *tray7 = 0;
    JobOptions& options = pdev->jobOptions;
    PageSetup& setup = pdev->pageSetup;
    if (options.followMediaChanges || options.coverMode == kCoverFront) {
        WORD tray = kTrayPaperChange;
        // This call can also change the cover options, so the coverMode test further down sees the
        // updated mode. If it fails, the paper-change tray is used.
        if (Rdr_SelectMediaSource(pdev, pdev->settings, &tray) != 0) tray = kTrayPaperChange;
        if (tray != pdev->trayInUse) {
            pdev->trayInUse = tray;
            *changed = 1;
        }
    }
    if (options.outputSizeIsPaperSize &&
        Rdr_PaperBlocksDiffer(&setup.documentPaper, &setup.outputPaper) && !pdev->noStandardSize) {
        // The new size is adopted whatever the tray. It is reported as a media change just when
        // the tray in use is 7; with another tray, changed keeps what the tray comparison gave.
        setup.outputPaper = setup.documentPaper;
        // The back of a front cover has a different paper from its front: when the job itself
        // feeds from tray 7, that side leaves the cover tray.
        if (options.coverMode == kCoverFront && options.duplex == kJobDuplex &&
            pdev->jobState.sidesDone == 1 &&
            Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kInputTray) ==
                kTrayPaperChange) {
            pdev->trayInUse = kTrayPaperChange;
        }
        if (pdev->trayInUse == kTrayPaperChange) {
            *changed = 1;
            *tray7 = 1;
        }
    }
    return 0;
}

int Rdr_EnsureCopyGroup(Pdev* pdev) {
    // Does not look for a group that is already open; the callers test GroupOpen first and call
    // this when there is none.
    if (Storing(pdev) || !pdev->jobOptions.storePages) return -1;
    return OpenGroup(pdev, kStoreGroupRecords);
}

int Rdr_BeginPosterSheet(Pdev* pdev) {
    const JobOptions& options = pdev->jobOptions;
    if (options.booklet || options.nupCount != 1 || Storing(pdev)) return -1;
    int result = 0;
    // Held pages share one group for all copies, while a poster page that is not held gets a group
    // with room for just itself.
    if (options.storePages) {
        if (!GroupOpen(pdev)) result = Rdr_EnsureCopyGroup(pdev);
    } else {
        result = OpenGroup(pdev, 1);
    }
    if (result != 0) return -1;
    return BeginStored(pdev, kKindPoster);
}

int Rdr_BeginBookletGroup(Pdev* pdev) {
    JobOptions& options = pdev->jobOptions;
    if (options.poster || options.nupCount != 1) return -1;
    if (OpenGroup(pdev, kStoreGroupRecords) != 0) return -1;
    constexpr DWORD kMaskInnerSpreadFirst = 1024;
    // Without this capability the outer spread must come first. Imp_BookletImposeRange combines
    // the option with reverseOrder: 1 with normal order runs from the outer sheet, 1 with reverse
    // order from the centre.
    if (!Ddd_TestCapabilityBit(pdev->capabilities, kMaskInnerSpreadFirst))
        options.outerSpreadFirst = 1;
    return 0;
}

int Rdr_BeginBookletPage(Pdev* pdev) {
    const JobOptions& options = pdev->jobOptions;
    const JobState& state = pdev->jobState;
    if (!options.booklet || options.poster || options.nupCount != 1) return -1;
    // The new page must directly follow the group: start 4 and size 3 allow index 7 and nothing
    // else. Imposition addresses pages as one unbroken range, so a gap would pair the wrong pages.
    if (state.groupStart + state.groupSize != state.sidesDone) return -1;
    return BeginStored(pdev, kKindBooklet);
}

int Rdr_BeginColourPage(Pdev* pdev) {
    if (Storing(pdev)) return -1;
    WORD kind = kKindColour;
    int result = 0;
    if (pdev->jobOptions.storePages) {
        if (!GroupOpen(pdev)) result = Rdr_EnsureCopyGroup(pdev);
        // The held kind keeps the page for the copies; the plain colour kind serves a page that
        // waits for its colour decision alone.
        kind = kKindHeldColour;
    } else {
        result = OpenGroup(pdev, 1);
    }
    if (result != 0) return -1;
    return BeginStored(pdev, kind);
}

int Rdr_BeginCopyPage(Pdev* pdev) {
    const JobOptions& options = pdev->jobOptions;
    const JobState& state = pdev->jobState;
    if (options.booklet || options.poster) return -1;
    // The same contiguity rule as for booklet pages, tested before anything is stored. A group
    // that is not open yet is opened at the current side.
    if (GroupOpen(pdev) && state.groupStart + state.groupSize != state.sidesDone) return -1;
    if (!GroupOpen(pdev) && Rdr_EnsureCopyGroup(pdev) != 0) return -1;
    return BeginStored(pdev, kKindHeldColour);
}

int Rdr_BeginSkippedBackPage(Pdev* pdev) {
    // Relies on the caller for an open group; Rdr_SkipBackface checks that first.
    return BeginStored(pdev, kKindSkippedBack);
}

int Rdr_EndStoredSheet(Pdev* pdev) {
    return EndStored(pdev) == 0 ? 0 : -1;
}

int Rdr_EndColourPage(Pdev* pdev) {
    const JobOptions& options = pdev->jobOptions;
    // Accepts just the pages stored for their colour. Held pages do not come here, since
    // Rdr_EndSheet takes the storePages branch first.
    if (options.colourMode != kColourPerPage && !options.colourCounting) return -1;
    if (options.poster || options.booklet || !Storing(pdev)) return -1;
    return Rdr_ReplaySinglePage(pdev);
}

int Rdr_EarlyReplayCheck(Pdev* pdev) {
    constexpr DWORD kOpen =
        kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen | kJobLogicalPageOpen;
    const JobState& state = pdev->jobState;
    // Called during drawing, so every condition that is not met yet returns 0 and lets the page go
    // on being stored.
    if ((state.jobFlags & kOpen) != kOpen || !Storing(pdev)) return 0;
    if (state.storeFlags & kStoreHold) return 0;
    if (state.pageColourState == kPageColourUndecided || pdev->pageColours.active) return 0;
    return Rdr_ReplaySinglePage(pdev);
}

int Rdr_InsertBlankPage(Pdev* pdev, WORD tray) {
    if (!OutputBegun(pdev)) return -1;
    JobState& state = pdev->jobState;
    // Rdr_SetPageCtm drops a transform without an open sheet, so the flag is raised here. It is
    // cleared again on the way out whatever it was before; a caller inside an open sheet must
    // restore it.
    state.jobFlags |= kJobSheetOpen;
    BYTE colour = 0, source = 0, size = 0;
    FLOAT custom[2] = {};
    int result = Rdr_GetBlankPageColourCode(pdev, &colour);
    result |= Rdr_GetMediaSourceCode(pdev, tray, &source);
    result |= Rdr_GetMediaSize(pdev, &pdev->pageSetup.outputPaper, &size, custom);
    if (result == 0) {
        // The blank mark covers the page begin alone and is removed even if that fails, so the
        // next content page does not inherit it. The side counters are not touched either; a
        // caller that wants the side counted does so itself.
        state.storeFlags |= kGroupBlankPage;
        result = Rdr_WritePageBegin(pdev, colour, source, size, custom);
        state.storeFlags &= ~DWORD{kGroupBlankPage};
    }
    if (result == 0) result = Rdr_SetPageCtm(pdev, kIdentity);
    if (result == 0) result = Rdr_EndPageOutput(pdev);
    if (result == 0) result = Rdr_WritePageClose(pdev);
    state.jobFlags &= ~kJobSheetOpen;
    return result == 0 ? 0 : -1;
}

int Rdr_GetPageColourCode(Pdev* pdev, BYTE* code) {
    pdev->pageColourReport = kReportContent;
    // A fixed colour mode settles the code by itself; pageColourState matters for the other modes.
    // An undecided page is declared monochrome for now, and an unknown state is an error that
    // leaves code unset.
    switch (pdev->jobOptions.colourMode) {
        case kColourColour:
            *code = kColourCodeColour;
            return 0;
        case kColourMonochrome:
            *code = kColourCodeMonochrome;
            return 0;
        default:
            break;
    }
    switch (pdev->jobState.pageColourState) {
        case kPageColourUndecided:
        case kPageMonochrome:
            *code = kColourCodeMonochrome;
            return 0;
        case kPageColour:
            *code = kColourCodeColour;
            return 0;
        default:
            return -1;
    }
}

int Rdr_GetBlankPageColourCode(Pdev* pdev, BYTE* code) {
    pdev->pageColourReport = kReportBlank;
    const LONG mode = pdev->jobOptions.colourMode;
    *code = mode == kColourMonochrome || mode == kColourColour ? kColourCodeFixed
                                                               : kColourCodeMonochrome;
    return 0;
}

int Rdr_GetMediaSourceCode(Pdev* pdev, WORD tray, BYTE* code) {
    // Remembered for the BeginPage record as well, and set even when the lookup fails.
    pdev->beginPageTray = tray;
    return Rdr_GetTrayMediaSource(pdev->modelFile, pdev->baseFile, tray, code);
}

int Rdr_GetMediaSize(Pdev* pdev, const PaperBlock* outputPaper, BYTE* code, FLOAT customSize[2]) {
    ModelRecord* record = OutputPaperRecord(pdev, outputPaper);
    // Frees the record on every return path, including the failing one; a null record is passed on
    // to the size lookup.
    const mdl::RecordPtr owned(record);
    WORD width = 0, length = 0;
    if (Rdr_GetPaperMediaSize(outputPaper, record, code, &width, &length) != 0) return -1;
    // Sizes come in tenths of a millimetre: a width of 2100 becomes 210.0.
    customSize[0] = static_cast<FLOAT>(width) / kTenthsPerMillimetre;
    customSize[1] = static_cast<FLOAT>(length) / kTenthsPerMillimetre;
    return 0;
}

int Rdr_SamePaperBlock(const PaperBlock* a, const PaperBlock* b) {
    // A null block equals nothing, not even another null, so Rdr_PaperBlocksDiffer reports 1 for
    // it.
    return a && b && a->paperCode == b->paperCode && a->width == b->width && a->length == b->length
               ? 1
               : 0;
}

int Rdr_PaperBlocksDiffer(const PaperBlock* a, const PaperBlock* b) {
    return Rdr_SamePaperBlock(a, b) ? 0 : 1;
}
