// The page event machine. The job flag word tracks what is open (0x4 a sheet, 0x8 a logical
// page); each step refuses a state that does not allow it and ORs its sub-steps' errors, and the
// job lifecycle aborts the job on any error of a page start. Every step leaves a note, so a
// stream can be read back against the events that made it.
#include "render/page/page_events.h"

#include "core/services/capability_bits.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "render/draw/draw_port.h"
#include "render/job/job_stream.h"
#include "render/output/page_group.h"
#include "render/page/page_booklet.h"
#include "render/page/page_boundary.h"
#include "render/page/page_counters.h"
#include "render/page/page_imposition.h"
#include "render/page/page_marks.h"
#include "render/page/page_poster.h"
#include "render/xl/xl_page.h"

namespace {

// Drives a page from its first drawing to the finished side. Rdr_BeginSheet settles media, skipped
// backs and inserts, chooses how the side is stored and opens it; Rdr_BeginLogicalPage and
// Rdr_EndLogicalPage then run once per cell, and the last cell calls Rdr_EndSheet, which
// decorates, closes, stores or replays the side and counts it. The blank-back and tray functions
// share the same job options and counters, and tray selection may switch the cover off as pages
// pass. The order matters because storing, decorating and skipping all read counters that the
// final count changes.
constexpr DWORD kBitDefaultSourceTray = 0xFFFF0000 + 16;
constexpr BYTE kTraySwitchOff = 2;
constexpr WORD kTrayOfSetting = 15;
constexpr WORD kTrayOfDefaultSource = 258;

struct EventText {
    int event;
    const WCHAR* text;
};
constexpr EventText kEventTexts[] = {
    {kEventStartPage, u"StartPage"},
    {kEventEndPhysical, u"EndPage of Physical"},
    {kEventEndLogical, u"EndPage of Logical"},
    {kEventEndJob, u"EndJob"},
    {kEventEndJobWithoutEndPage, u"EndJob without EndPage"},
    {kEventEndJobWithLeftNup, u"EndJob with left Nup"},
    {kEventSkipBackface, u"skip backface of duplex"},
};

bool Has(const Pdev* pdev, DWORD flags) {
    // True when all the given flags are set, not just one. Rdr_BeginSheet tests its two flags
    // directly, because there either one is reason to refuse.
    return (pdev->jobState.jobFlags & flags) == flags;
}

}  // namespace

int Rdr_NoteEvent(Pdev* pdev, int event) {
    for (const EventText& e : kEventTexts) {
        if (e.event == event) return Rdr_WriteEventNote(pdev, e.text, kNoteElapsed);
    }
    // An event missing from the table is an error, so a new event needs its text added there.
    return -1;
}

int Rdr_SetLogicalPageCtm(Pdev* pdev) {
    Matrix2x3 matrix{1, 0, 0, 1, 0, 0};
    const WORD want = kGroupOpen | kGroupStoringPage | kStoreCtmRecords;
    // A page stored with transform records gets the identity, since its place on the sheet is
    // given at replay. Otherwise the transform of the current N-up cell is worked out now.
    if ((pdev->jobState.storeFlags & want) != want) {
        if (Imp_PageCtmCurrentCell(pdev, &matrix) != 0) return -1;
    }
    return Rdr_SetPageCtm(pdev, matrix);
}

int Rdr_BeginLogicalPage(Pdev* pdev) {
    if (Has(pdev, kJobLogicalPageOpen)) return -1;
    pdev->jobState.jobFlags |= kJobLogicalPageOpen;
    // Takes one off the cell count when the borders are drawn at the sheet end, see
    // Rdr_DrawCellDecorations.
    if (Rdr_IsClipBypassed(pdev)) pdev->jobState.decorationPage = 1;
    int result = Rdr_NoteEvent(pdev, kEventStartPage);
    result |= Rdr_SetLogicalPageCtm(pdev);
    result |= Rdr_SendOptionComment(pdev);
    if (pdev->jobOptions.rotationCheck) pdev->imageRotation = Rdr_CheckImageRotation(pdev);
    return result == 0 ? 0 : -1;
}

int Rdr_EndLogicalPage(Pdev* pdev) {
    if (!Has(pdev, kJobLogicalPageOpen)) {
        // Nothing was drawn: the page is dropped, or it becomes an empty page all the same.
        if (pdev->jobOptions.skipBlankPages) return 0;
        if (Rdr_EnsurePageStarted(pdev) != 0) return -1;
    }
    Rdr_NoteEvent(pdev, kEventEndLogical);
    // Must be cleared before Rdr_EndSheet, which refuses to run while a logical page is open.
    pdev->jobState.jobFlags &= ~(kJobLogicalPageOpen | kJobResetBetweenPages);
    if (Rdr_CountLogicalPage(&pdev->jobState, &pdev->jobOptions)) {
        // A failing sheet end shows at the document end, in how the output is closed.
        if (Rdr_EndSheet(pdev) != 0) pdev->jobStepFailed = 1;
    }
    return 0;
}

int Rdr_BeginSheet(Pdev* pdev) {
    if (pdev->jobState.jobFlags & (kJobSheetOpen | kJobLogicalPageOpen)) return -1;
    pdev->jobState.jobFlags |= kJobSheetOpen;
    JobOptions& options = pdev->jobOptions;
    // Comes before the media check and the page begin, because Rdr_GetPageColourCode reads the
    // colour state set here.
    int result = Rdr_BeginSheetState(pdev);
    int changed = 0, tray7 = 0;
    result |= Rdr_CheckMediaChange(pdev, &changed, &tray7);
    // New media cannot go on the back of the sheet already begun, so a pending back side is
    // finished first. This does nothing when the last side completed its sheet.
    if (changed && options.duplex == kJobDuplex)
        result |= Rdr_SkipBackface(pdev, Rdr_NeedsBlankBackSide(pdev, kBackForMediaChange));
    // Follows the skip, so a back side just skipped completes its sheet: with a duplex value of 2,
    // sideIndex goes from 1 to 2 and is then counted and reset. Before the first side there is no
    // sheet to count.
    if (pdev->jobState.sidesDone != 0) Rdr_CountSheet(&pdev->jobState, &options);
    if (options.insertSheets) {
        // Rdr_InsertBlankPage clears the sheet flag when it ends, so its present value is kept and
        // put back after the loop.
        const DWORD sheetOpen = pdev->jobState.jobFlags & kJobSheetOpen;
        for (WORD& position : options.insertSheetPositions) {
            // Positions count sides from 1: position 5 matches when 4 sides are done. Zero marks
            // an unused or already served entry. The inserts do not change sidesDone, so two equal
            // positions both produce a sheet here.
            if (position == 0 || position != pdev->jobState.sidesDone + 1) continue;
            result |= Rdr_ResetTransformState(pdev, FALSE);
            result |= Rdr_InsertBlankPage(pdev, options.insertSheetTray);
            // The inserted sheet gets a blank back too, if its tray can feed the output paper for
            // this job.
            if (options.duplex == kJobDuplex &&
                Rdr_CanFeedFromTray(pdev, &pdev->pageSetup.outputPaper, options.insertSheetTray))
                result |= Rdr_InsertBlankPage(pdev, options.insertSheetTray);
            position = 0;
        }
        pdev->jobState.jobFlags = (pdev->jobState.jobFlags & ~kJobSheetOpen) | sheetOpen;
    }
    // The first matching mode decides how the side is stored: poster, then booklet, then colour,
    // then plain copies. A colour job that also holds pages therefore goes through
    // Rdr_BeginColourPage, which picks the held kind.
    if (options.poster) {
        result |= Rdr_BeginPosterSheet(pdev);
    } else if (options.booklet) {
        if (!(pdev->jobState.storeFlags & kGroupOpen)) result |= Rdr_BeginBookletGroup(pdev);
        result |= Rdr_BeginBookletPage(pdev);
    } else if (options.colourMode == kColourPerPage || options.colourCounting) {
        result |= Rdr_BeginColourPage(pdev);
    } else if (options.storePages) {
        result |= Rdr_BeginCopyPage(pdev);
    }
    // Comes after the store has begun, since Rdr_WritePageBegin looks at the store flags to choose
    // between a BeginPage record and the stream.
    result |= Rdr_BeginContentPage(pdev);
    return result == 0 ? 0 : -1;
}

int Rdr_BeginContentPage(Pdev* pdev) {
    if (!Has(pdev, kJobOutputBegun)) return -1;
    int result = 0;
    if (pdev->jobOptions.informOrientation) {
        // The orientation is set and announced before the BeginPage that it applies to.
        result |= Rdr_SetOrientationCode(&pdev->jobOptions, &pdev->pageSetup, &pdev->xl.orientation,
                                         FALSE);
        result |= Xl_Comment(&pdev->xl, "InformOrientation");
    }
    BYTE colour = 0, source = 0, size = 0;
    FLOAT custom[2] = {};
    result |= Rdr_GetPageColourCode(pdev, &colour);
    result |= Rdr_GetMediaSourceCode(pdev, pdev->trayInUse, &source);
    result |= Rdr_GetMediaSize(pdev, &pdev->pageSetup.outputPaper, &size, custom);
    // All three lookups run even if one fails, but nothing of the page is written unless they all
    // succeed.
    if (result != 0) return -1;
    return Rdr_WritePageBegin(pdev, colour, source, size, custom);
}

int Rdr_BeginBlankPage(Pdev* pdev, WORD tray) {
    BYTE colour = 0, source = 0, size = 0;
    FLOAT custom[2] = {};
    int result = Rdr_GetBlankPageColourCode(pdev, &colour);
    result |= Rdr_GetMediaSourceCode(pdev, tray, &source);
    result |= Rdr_GetMediaSize(pdev, &pdev->pageSetup.outputPaper, &size, custom);
    if (result != 0) return -1;
    // Unlike Rdr_InsertBlankPage, this leaves the page open: the caller has to end it. The blank
    // mark is up during the begin alone.
    pdev->jobState.storeFlags |= kGroupBlankPage;
    result = Rdr_WritePageBegin(pdev, colour, source, size, custom);
    pdev->jobState.storeFlags &= ~DWORD{kGroupBlankPage};
    return result;
}

int Rdr_EndSheet(Pdev* pdev) {
    if (Has(pdev, kJobLogicalPageOpen)) return -1;
    JobOptions& options = pdev->jobOptions;
    int result = 0;
    // Crop marks and cell borders are drawn while the page is still open; after the page end they
    // would fall outside it.
    if (options.poster && options.posterCropMarks) result |= Rdr_DrawPosterCropMarks(pdev);
    if (Ddm_GetTypedValue(pdev->settings, pdev->printerData, setting::kCellBorders, kDdmFlag32))
        result |= Rdr_DrawCellDecorations(pdev);
    if (!options.formCreation) result |= Rdr_WritePageEnd(pdev);
    result |= Rdr_WritePageClose(pdev);
    result |= Rdr_NoteEvent(pdev, kEventEndPhysical);
    if (pdev->jobState.storeFlags & kGroupStoringPage) {
        // Holding comes first: a held poster, booklet or colour page is just put away and waits
        // for the end of its group. The other branches deal with a page that is to be written out
        // by its own mode.
        if (options.storePages) {
            result |= Rdr_EndStoredSheet(pdev);
        } else if (options.booklet) {
            result |= Rdr_EndBookletSheet(pdev);
        } else if (options.poster) {
            result |= Rdr_EndPosterSheet(pdev);
        } else if (options.colourMode == kColourPerPage || options.colourCounting) {
            result |= Rdr_EndColourPage(pdev);
        } else {
            // A page is being stored though no option accounts for it.
            result = -1;
        }
    }
    // Counted last, because the borders above need cellIndex and the store calls need sidesDone at
    // the values of this side.
    if (Rdr_CountPhysicalPage(&pdev->jobState, &options) != 1) result = -1;
    pdev->jobState.jobFlags &= ~kJobSheetOpen;
    return result == 0 ? 0 : -1;
}

int Rdr_SkipBackface(Pdev* pdev, BOOL force) {
    // One finished side means that the back is still free; with any other count there is nothing
    // to skip.
    if (pdev->jobState.sideIndex != 1) return 0;
    const JobOptions& options = pdev->jobOptions;
    const bool storing = options.storePages != 0;
    int result = 0;
    // The skipped back takes a store index of its own, so the held pages stay contiguous.
    if (storing) {
        if (!(pdev->jobState.storeFlags & kGroupOpen)) return -1;
        result |= Rdr_BeginSkippedBackPage(pdev);
    }
    // In normal order without force no blank is written: the back is noted and counted, which is
    // enough to move on to a new sheet.
    if (options.reverseOrder || force) result |= Rdr_InsertBlankPage(pdev, pdev->trayInUse);
    result |= Rdr_NoteEvent(pdev, kEventSkipBackface);
    if (storing) result |= Rdr_EndStoredSheet(pdev);
    if (Rdr_CountPhysicalPage(&pdev->jobState, &pdev->jobOptions) != 1) result = -1;
    return result == 0 ? 0 : -1;
}

int Rdr_NeedsBlankBackSide(Pdev* pdev, int kind) {
    const JobOptions& options = pdev->jobOptions;
    if (options.duplex != kJobDuplex) return 0;
    const PaperBlock* output = &pdev->pageSetup.outputPaper;
    // The back of a cover depends on the cover tray alone, whatever side the job is on.
    if (kind == kBackOfCover) return Rdr_CanFeedFromTray(pdev, output, options.coverTray) ? 1 : 0;
    if (pdev->jobState.sideIndex != 1 || !Rdr_CanFeedFromTray(pdev, output, pdev->trayInUse) ||
        options.booklet)
        return 0;
    // Reverse order needs the blank for a media change as well as at the document end. In normal
    // order a media change gives 0, and the document end asks for one when the driver makes the
    // copies.
    if (options.reverseOrder) return 1;
    if (kind == kBackAtDocumentEnd) return options.driverCopies ? 1 : 0;
    return 0;
}

int Rdr_InsertBlankBackForPage(Pdev* pdev) {
    // Writes the blank without counting a side, unlike Rdr_SkipBackface.
    if (!Rdr_NeedsBlankBackSide(pdev, kBackAtDocumentEnd)) return 0;
    return Rdr_InsertBlankPage(pdev, pdev->trayInUse);
}

int Rdr_InsertBlankBackForTray(Pdev* pdev, WORD tray) {
    if (!Rdr_NeedsBlankBackSide(pdev, kBackOfCover)) return 0;
    return Rdr_InsertBlankPage(pdev, tray);
}

namespace {

// The tray the job's paper comes from; *fromDefaultSource says the Windows default source chose
// it, which leaves no place for a cover of its own.
WORD JobPaperTray(Pdev* pdev, void* container, bool* fromDefaultSource) {
    void* record = pdev->printerData;
    // Decides which setting is asked first: the default source, or the input tray.
    const bool defaultSourceFirst =
        Ddd_TestCapabilityBit(pdev->capabilities, kBitDefaultSourceTray) &&
        static_cast<BYTE>(Ddm_GetTypedValue(container, record, setting::kTrayLinkMode, kDdmByte)) !=
            kTraySwitchOff;
    *fromDefaultSource = false;
    if (defaultSourceFirst) {
        const auto chosen =
            static_cast<WORD>(Ddm_GetEffectiveInt(container, record, setting::kDefaultSource));
        // A default source of 15 hands the choice to the input tray setting; a value such as 4 is
        // returned as it stands, with the flag set.
        if (chosen != kTrayOfSetting) {
            *fromDefaultSource = true;
            return chosen;
        }
        return static_cast<WORD>(Ddm_GetEffectiveInt(container, record, setting::kInputTray));
    }
    const auto chosen =
        static_cast<WORD>(Ddm_GetEffectiveInt(container, record, setting::kInputTray));
    // The opposite order: the input tray wins unless it holds 258, which hands the choice to the
    // default source.
    if (chosen != kTrayOfDefaultSource) return chosen;
    *fromDefaultSource = true;
    return static_cast<WORD>(Ddm_GetEffectiveInt(container, record, setting::kDefaultSource));
}

}  // namespace

int Rdr_TakeCoverFromJobTray(Pdev* pdev, void* container) {
    if (!pdev || !container) return -1;
    JobOptions& options = pdev->jobOptions;
    if (options.coverMode == kCoverNone) return 0;
    BYTE source = 0;
    // The code found is not used; the lookup just proves that the model knows the tray.
    if (Rdr_GetTrayMediaSource(pdev->modelFile, pdev->baseFile, options.coverTray, &source) == 0)
        return 0;
    // A cover tray left unset (or naming no tray of this model) would fail the job at its
    // first sheet with nothing shown to the user; the cover is printed on the job's own paper.
    bool fromDefaultSource = false;
    const WORD tray = JobPaperTray(pdev, container, &fromDefaultSource);
    // Logged before the assignment, so the message still shows the tray that was not found.
    Trc_Printf(u"The cover tray is not a tray of the model (%u): the cover comes from tray %u",
               static_cast<unsigned>(options.coverTray), static_cast<unsigned>(tray));
    options.coverTray = tray;
    return 0;
}

int Rdr_SelectMediaSource(Pdev* pdev, void* container, WORD* tray) {
    if (!pdev || !container || !tray) return -1;
    JobOptions& options = pdev->jobOptions;
    bool fromDefaultSource = false;
    WORD chosen = JobPaperTray(pdev, container, &fromDefaultSource);
    // Lasts for the rest of the job, since the option itself is changed.
    if (fromDefaultSource && options.coverMode == kCoverFront) options.coverMode = kCoverNone;
    const WORD index = pdev->jobState.logicalPages;
    // Done once, at the first page: its tray is remembered, and coverTrayRefused records that the
    // cover tray cannot feed this paper. Cover paging here and booklet sides later both depend on
    // that flag.
    if (index == 0) {
        pdev->firstPageTray = chosen;
        if (options.coverMode == kCoverFront &&
            !Rdr_CanFeedFromTray(pdev, &pdev->pageSetup.outputPaper, options.coverTray))
            options.coverTrayRefused = 1;
    }
    // A sheet carrying several pages cannot change tray between them, so the first page's choice
    // holds throughout.
    if (options.booklet || options.nupCount > 1) chosen = pdev->firstPageTray;
    // Booklets are left out because Imp_BookletImposeRange gives the cover tray to the cover's
    // sides itself.
    if (!options.booklet && options.coverMode == kCoverFront) {
        bool cover = false;
        if (options.duplex != kJobDuplex) {
            cover = index == 0;
        } else {
            // In duplex, pages 0 and 1 share the cover sheet; after a refusal page 0 is the cover
            // alone. The first page past the cover, for example index 2, turns the cover mode off,
            // so later pages take the job's tray.
            cover = index == 0 || (index == 1 && !options.coverTrayRefused);
        }
        if (cover) {
            chosen = options.coverTray;
        } else {
            options.coverMode = kCoverNone;
        }
    }
    *tray = chosen;
    return 0;
}

int Rdr_DrawCellDecorations(Pdev* pdev) {
    // cellIndex still holds the cells used on this side, because Rdr_EndSheet draws before it
    // counts. With 4 cells and decorationPage 1 the borders are drawn for 3.
    return Rdr_DrawCellBorders(pdev, pdev->jobState.cellIndex - pdev->jobState.decorationPage);
}
