// Direct-fax destinations: cover pages and the job sent once per destination. Destination numbers
// are checked against the send list before a destination is sent: one the list does not hold is
// skipped and reported, never sent with the cover of the recipient before it. A further spool job
// that did not start is closed and its destination reported failed; the others still go.
#include "render/fax/fax_destinations.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/jobheader/fax_attributes.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "render/device/driver_files.h"
#include "render/device/model_accessors.h"
#include "render/device/pdev.h"
#include "render/job/job_output.h"
#include "render/job/job_stream.h"
#include "render/output/file_primitives.h"
#include "render/output/page_group.h"
#include "render/page/page_boundary.h"
#include "render/page/page_counters.h"
#include "render/page/page_events.h"
#include "render/page/page_job_end.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_vocabulary.h"
#include "setting_ids.h"

namespace {

constexpr WORD kAttrCoverForm = 28;
constexpr WORD kA4PaperCode = 9;
constexpr WORD kCoverResolution = 600;
constexpr BYTE kCoverMediaSource = 0;
constexpr DWORD kFormPieceBytes = 0x4000;
constexpr DWORD kFormReadBytes = 512;

bool IsFax(const Pdev* pdev) {
    return pdev && pdev->directFax;
}

// Looks the setting up in the device's settings together with its printer data. The loaders below
// narrow the LONG to the width of the field they fill.
LONG Effective(Pdev* pdev, WORD ddmid) {
    return Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, ddmid);
}

// An effective text setting as the raw bytes of its wide string, cut or zero-filled to `bytes`.
void EffectiveTextBytes(Pdev* pdev, WORD ddmid, void* out, size_t bytes) {
    // Zeroing first means that a failed lookup or a null text leaves the field all zero, and that
    // a short text ends in zeros without any further step.
    std::memset(out, 0, bytes);
    WORD type = 0;
    LONG size = 0;
    ULONGLONG raw = 0;
    const WCHAR* text = nullptr;
    // The value arrives as 64 raw bits, which for a text setting hold a pointer; copying its bytes
    // fills the pointer without a cast between integer and pointer.
    if (Ddm_GetEffectiveValue(ddmid, pdev->settings, pdev->printerData, &type, &size, &raw) == 0)
        std::memcpy(&text, &raw, sizeof text);
    if (!text) return;
    const size_t length = std::u16string_view(text).size() * sizeof(WCHAR);
    // The cut counts bytes and keeps no room for a terminator. For the 10-byte title, a text of 3
    // characters copies 6 bytes and leaves 4 zero, while one of 7 characters copies 10 of its 14
    // bytes and ends without a zero.
    std::memcpy(out, text, std::min(length, bytes));
}

// The stream carries each of the cover's own records as the data of a Comment, so that a PCL XL
// reader that does not know them passes over them.
int WriteCoverRecord(Pdev* pdev, const BYTE* bytes, int length) {
    // Lets callers hand over a builder's answer unchecked: 0 means there is no record and nothing
    // is written, and a negative length passes through as the failure it already is.
    if (length <= 0) return length;
    // The array length goes into the stream as a WORD, so a longer record would lose its upper
    // bits in the cast below.
    if (length > 0xFFFF) return -1;
    if (Xl_PutUByteArray(&pdev->xl, static_cast<WORD>(length), bytes) != 0 ||
        Xl_PutAttribute(&pdev->xl, xlattr::CommentData) != 0)
        return -1;
    return Xl_PutOperator(&pdev->xl, xlop::Comment);
}

// The cover's page setup: A4 portrait at 600 dpi in one cell, nothing moved or turned.
PageSetup CoverLayout(const PageSetup& job, const PaperBlock& a4) {
    // Starts from the job's setup so that fields not named below keep the job's values. The output
    // paper is one of them; Rdr_WriteFaxCover chooses it afterwards.
    PageSetup cover = job;
    cover.documentPaper = a4;
    cover.landscape = 0;
    cover.resolutionX = cover.resolutionY = kCoverResolution;
    cover.nupCount = 1;
    cover.columns = cover.rows = 1;
    cover.zoomOn = 0;
    cover.nupOrder = 0;
    cover.duplexBinding = kBindingNone;
    cover.bindingPosition = 0;
    cover.bindingMargins[0] = cover.bindingMargins[1] = 0;
    cover.turnedCells = cover.cellsTurnedOnSheet = cover.nupLandscape = 0;
    cover.rotate180Mode = kRotateNever;
    cover.nupStartCorner = 0;
    cover.imageShiftMode = 0;
    cover.imageShiftX = cover.imageShiftY = 0;
    return cover;
}

// A model's cover form is named by a plain file name in the driver folder; a name that reaches
// elsewhere is refused.
bool PlainFileName(std::u16string_view name) {
    // Refusing both slashes and the colon rules out subfolders, parent folders and drive or stream
    // names: "cover.bin" passes, "..\cover.bin" and "c:cover.bin" do not. The two dot names
    // contain none of these characters and need their own test.
    return !name.empty() && name.find_first_of(u"\\/:") == std::u16string_view::npos &&
           name != u"." && name != u"..";
}

}  // namespace

int Rdr_LoadFaxCoverSettings(Pdev* pdev, FaxCoverSettings* c) {
    const FaxDestinations* fax = pdev->faxDestinations;
    *c = FaxCoverSettings{};
    c->design = static_cast<SHORT>(Effective(pdev, setting::kLanguageByte));
    EffectiveTextBytes(pdev, setting::kFaxCoverTitle, c->title, sizeof c->title);
    // The setting is consulted only from two destinations up; with one destination, or no
    // destination block, the field is 0 whatever the setting says.
    c->destinationField = static_cast<SHORT>(
        fax && fax->destinationCount >= 2 ? Effective(pdev, setting::kFaxOneJobForAll) : 0);
    EffectiveTextBytes(pdev, setting::kFaxCoverRecipient, c->recipient, sizeof c->recipient);
    c->markA = static_cast<SHORT>(Effective(pdev, setting::kFaxCoverMarkA));
    c->markB = static_cast<SHORT>(Effective(pdev, setting::kFaxCoverMarkB));
    c->numberPrefix = static_cast<SHORT>(Effective(pdev, setting::kFaxCoverNumberPrefix));
    EffectiveTextBytes(pdev, setting::kFaxSenderName, c->senderName, sizeof c->senderName);
    EffectiveTextBytes(pdev, setting::kFaxSenderAddress, c->senderAddress, sizeof c->senderAddress);
    EffectiveTextBytes(pdev, setting::kFaxSenderPhone, c->senderPhone, sizeof c->senderPhone);
    EffectiveTextBytes(pdev, setting::kFaxSenderFax, c->senderFax, sizeof c->senderFax);
    return 0;
}

int Rdr_LoadFaxSenderSettings(Pdev* pdev, FaxSenderSettings* s) {
    *s = FaxSenderSettings{};
    s->lineSetting = static_cast<DWORD>(Effective(pdev, setting::kFaxLineSetting));
    EffectiveTextBytes(pdev, setting::kFaxFirstLinePrefix, s->firstPrefix, sizeof s->firstPrefix);
    s->firstFlag = static_cast<WORD>(Effective(pdev, setting::kFaxFirstLineFlag));
    EffectiveTextBytes(pdev, setting::kFaxSecondLinePrefix, s->secondPrefix,
                       sizeof s->secondPrefix);
    s->secondFlag = static_cast<WORD>(Effective(pdev, setting::kFaxSecondLineFlag));
    s->noLineFlag = static_cast<WORD>(Effective(pdev, setting::kFaxNoLineFlag));
    return 0;
}

int Rdr_GetCoverPaper(Pdev* pdev, PaperBlock* paper, BYTE* mediaSize, FLOAT customSize[2]) {
    DWORD code = kA4PaperCode;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(1, pdev->modelFile, pdev->baseFile, ddd::kPseudoPaper, &code, &kind,
                             &record) != 0 ||
        !record)
        return -1;
    // The record now belongs to `owned`, so neither the early return below nor the normal end has
    // to release it.
    const mdl::RecordPtr owned(record);
    const SizePairValue* size = Ddd_GetPaperMinSize(record);
    const SizePairValue* printable = Ddd_GetPaperMinPrintable(record);
    SizePairValue first, second;
    if (!size || !printable || Ddd_GetPaperMargins(record, &first, &second) != kDddOk) return -1;
    *paper = PaperBlock{};
    paper->paperCode = static_cast<SHORT>(kA4PaperCode);
    paper->width = size->width;
    paper->length = size->height;
    paper->printableWidth = printable->width;
    paper->printableLength = printable->height;
    // Centres the printable area, rounding half units up: a width of 2100 with 2017 printable
    // leaves 83, and (83 + 1) / 2 gives an offset of 42.
    paper->leftOffset = static_cast<SHORT>((paper->width - paper->printableWidth + 1) / 2);
    paper->topOffset = static_cast<SHORT>((paper->length - paper->printableLength + 1) / 2);
    // The two margin pairs are not ordered by side: the first carries left and bottom, the second
    // right and top.
    paper->marginLeft = first.width;
    paper->marginRight = second.width;
    paper->marginTop = second.height;
    paper->marginBottom = first.height;
    paper->fits = 1;
    if (mediaSize) *mediaSize = static_cast<BYTE>(Rdr_GetPaperMediaCode(record));
    if (customSize) customSize[0] = customSize[1] = 0;
    return 0;
}

int Rdr_RememberFirstDestinationPaper(Pdev* pdev) {
    FaxDestinations* fax = pdev->faxDestinations;
    if (!fax) return -1;
    // Must run while the page setup still describes the first destination's pages.
    // Rdr_WriteFaxCover takes the paper, media size and custom size stored here when each
    // destination gets a job of its own.
    fax->firstPaper = pdev->pageSetup.outputPaper;
    return Rdr_GetMediaSize(pdev, &fax->firstPaper, &fax->firstMediaSize, fax->firstCustomSize);
}

int Rdr_WriteDocumentNameRecord(Pdev* pdev) {
    BYTE record[kDocumentNameRecordBytes];
    // A job without a document name gives length 0, which writes nothing and counts as success;
    // only a negative answer fails.
    return WriteCoverRecord(pdev, record, Rdr_BuildDocumentNameRecord(pdev, record)) < 0 ? -1 : 0;
}

int Rdr_CopyCoverFormFile(Pdev* pdev) {
    GlobalPtr<WCHAR> folder(Rdr_GetDriverDirectory(pdev->printer));
    WCHAR* name = nullptr;
    if (Ddd_ReadAttributeString(pdev->modelFile, kAttrCoverForm, 0, &name) != kDddOk || !name) {
        if (name) Ddd_FreeBlock(name);
        return -1;
    }
    // The name is copied so that the model's block can be freed at once, before the checks that
    // may return early.
    const std::u16string file = name;
    Ddd_FreeBlock(name);
    if (!folder || !PlainFileName(file)) return -1;
    // Nothing is put between the two parts, so the folder text has to end with its own separator.
    const std::u16string path = std::u16string(folder.get()) + file;
    HANDLE form = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (form == INVALID_HANDLE_VALUE) return -1;
    std::unique_ptr<BYTE[]> piece(new (std::nothrow) BYTE[kFormPieceBytes]);
    int result = piece ? 0 : -1;
    for (bool more = piece != nullptr; more;) {
        DWORD gathered = 0;
        // Collects short reads into one larger write. Each read asks for at most 512 bytes, so 32
        // full reads fill a piece of 16384; the last, partly filled piece is still written after
        // the loop is told to stop.
        while (gathered < kFormPieceBytes) {
            DWORD read = 0;
            if (!Rdr_ReadFile(form, piece.get() + gathered,
                              std::min(kFormReadBytes, kFormPieceBytes - gathered), &read) ||
                read == 0) {
                more = false;
                break;
            }
            gathered += read;
        }
        // After a failed write the rest is read but not written.
        if (result == 0 && gathered > 0 && Xl_WriteBytes(&pdev->xl, gathered, piece.get()) != 0)
            result = -1;
    }
    Rdr_CloseFile(form);
    return result;
}

int Rdr_WriteCoverText(Pdev* pdev, const FaxRecipient* recipient) {
    FaxCoverSettings cover;
    FaxSenderSettings sender;
    PaperBlock paper;
    if (Rdr_LoadFaxCoverSettings(pdev, &cover) != 0 ||
        Rdr_GetCoverPaper(pdev, &paper, nullptr, nullptr) != 0 ||
        Rdr_LoadFaxSenderSettings(pdev, &sender) != 0)
        return -1;
    // The estimate serves as both the allocation size and the capacity given to the builder, so
    // the two must stay the same value. Zero or less means there is nothing that could be built.
    const int estimate = Rdr_CoverStreamSize(recipient, &cover, &sender);
    if (estimate <= 0) return -1;
    BYTE* stream = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(estimate)));
    if (!stream) return -1;
    // The stream is as long as the build made it: the estimate overshoots for double-byte text.
    const int length = Rdr_BuildCoverStream(recipient, &cover, &sender, pdev, stream,
                                            static_cast<DWORD>(estimate));
    // A failed build must not reach the writer as a length. A stream above 65535 bytes fails
    // inside WriteCoverRecord, since one Comment carries the whole of it.
    const int result = length < 0 ? -1 : WriteCoverRecord(pdev, stream, length);
    GlobalFree(stream);
    return result < 0 ? -1 : 0;
}

int Rdr_WriteFaxCover(Pdev* pdev, const FaxRecipient* recipient) {
    FaxDestinations* fax = pdev->faxDestinations;
    if (!fax || !recipient) return -1;
    PaperBlock a4;
    BYTE a4Size = 0;
    FLOAT a4Custom[2] = {};
    if (Rdr_GetCoverPaper(pdev, &a4, &a4Size, a4Custom) != 0) return -1;
    // The page setup and orientation are replaced for the cover and put back near the end. Between
    // here and there no step may return early, which is why each one tests `result` instead.
    const PageSetup saved = pdev->pageSetup;
    const LONG savedOrientation = pdev->xl.orientation;
    PageSetup cover = CoverLayout(saved, a4);
    BYTE mediaSize = 0;
    FLOAT custom[2] = {};
    int result = 0;
    // Picks the sheet the cover is printed on: A4 for a lone cover or the document-name type, the
    // remembered first paper when every destination has its own job, otherwise the job's current
    // output paper. The layout itself stays A4 in all three cases.
    if (fax->coverOnly || fax->coverType == kFaxCoverDocumentName) {
        cover.outputPaper = a4;
        mediaSize = a4Size;
    } else if (fax->oneJobPerDestination) {
        cover.outputPaper = fax->firstPaper;
        mediaSize = fax->firstMediaSize;
        custom[0] = fax->firstCustomSize[0];
        custom[1] = fax->firstCustomSize[1];
    } else {
        result |= Rdr_GetMediaSize(pdev, &saved.outputPaper, &mediaSize, custom);
    }
    JobState& state = pdev->jobState;
    state.jobFlags |= kJobSheetOpen;
    if (result == 0)
        result =
            Rdr_WritePageBegin(pdev, kColourCodeMonochrome, kCoverMediaSource, mediaSize, custom);
    if (result == 0) result = Rdr_SendOptionComment(pdev);
    state.jobFlags |= kJobLogicalPageOpen;
    if (result == 0) result = Rdr_NoteEvent(pdev, kEventStartPage);
    if (result == 0 && fax->coverType == kFaxCoverDocumentName)
        result = Rdr_WriteDocumentNameRecord(pdev);
    // The cover's setup takes effect only here, after the page has begun; the page begin above
    // still ran with the job's setup and got the cover's media size as an argument.
    pdev->pageSetup = cover;
    pdev->xl.orientation = kOrientationPortrait;
    // The transform is written twice. This one is for the form file, at the cover's 600 dpi; the
    // second, below, follows the return to the job's resolution and is the one the text is placed
    // with.
    if (result == 0) result = Rdr_SetLogicalPageCtm(pdev);
    if (result == 0 && fax->coverType == kFaxCoverForm) result = Rdr_CopyCoverFormFile(pdev);
    // The text's places are at the job's resolution.
    pdev->pageSetup.resolutionX = saved.resolutionX;
    pdev->pageSetup.resolutionY = saved.resolutionY;
    if (result == 0) result = Rdr_SetLogicalPageCtm(pdev);
    if (result == 0) result = Rdr_WriteCoverText(pdev, recipient);
    if (result == 0) result = Rdr_NoteEvent(pdev, kEventEndLogical);
    // The flags are cleared and the saved setup restored even after a failure, so that later steps
    // do not see a page that is still open or a cover's layout.
    state.jobFlags &= ~kJobLogicalPageOpen;
    if (result == 0) result = Rdr_WritePageEnd(pdev);
    if (result == 0) result = Rdr_WritePageClose(pdev);
    if (result == 0) result = Rdr_NoteEvent(pdev, kEventEndPhysical);
    pdev->pageSetup = saved;
    pdev->xl.orientation = savedOrientation;
    state.jobFlags &= ~kJobSheetOpen;
    // The cover form may have set any state: the next page takes nothing of it for granted.
    if (result == 0) result = Rdr_ResetTransformState(pdev, TRUE);
    return result == 0 ? 0 : -1;
}

int Rdr_BeginFaxOutput(Pdev* pdev) {
    if (!Rdr_FaxSendsPerDestination(pdev)) return -1;
    // Holding the pages is what lets Rdr_SendFaxDestinations replay them once for each destination
    // at the document end.
    pdev->jobOptions.storePages = 1;
    return Rdr_RememberFirstDestinationPaper(pdev);
}

int Rdr_WriteFirstFaxCover(Pdev* pdev) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    if (!fax) return -1;
    // A job without covers is a success with nothing to do, unlike a job without fax destinations,
    // which fails above.
    if (!fax->coverSheet) return 0;
    FaxRecipient recipient{};
    if (Rdr_GetFaxRecipient(pdev, 0, &recipient) != 0) {
        Trc_Printf(u"Fax destination 1 is not in the send list: the job is not sent");
        return -1;
    }
    if (Rdr_WriteFaxCover(pdev, &recipient) != 0) return -1;
    // With only a cover there are no document pages to count, so the cover itself is counted as
    // the job's logical page.
    if (fax->coverOnly) ++pdev->jobState.logicalPages;
    return 0;
}

int Rdr_SendFaxDestinations(Pdev* pdev) {
    FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    if (!fax) return -1;
    // The application's spool job is remembered before the loop, because further destinations open
    // jobs of their own; closing them and the final return both need this handle.
    HANDLE own = pdev->xl.output ? pdev->xl.output->spoolJob : nullptr;
    const LONG known = Gfx_SetCtmKnown(pdev->xl.ctmState, 0);
    int result = 0;
    bool first = true;
    for (WORD i = 0; i < fax->destinationCount; ++i) {
        FaxRecipient recipient{};
        // The recipient is needed only for the cover, so a job without covers sends to its
        // destinations without this lookup.
        if (fax->coverSheet && Rdr_GetFaxRecipient(pdev, i, &recipient) != 0) {
            Trc_Printf(u"Fax destination %u is not in the send list: it is not sent", i + 1u);
            result = -1;
            continue;
        }
        int sent = 0;
        // `first` falls only when a destination really starts, not when the index leaves 0. If
        // destination 0 of three is skipped, destination 1 uses the application's spool job and
        // destination 2 opens a RAW job.
        if (!first && Rdr_OpenRawJob(pdev) != 0) {
            Trc_Printf(u"Fax destination %u: its spool job did not start", i + 1u);
            result = -1;
            continue;
        }
        first = false;
        // The index selects the destination this job header is written for. Results are gathered
        // with OR: any nonzero bit stops the remaining steps of this destination.
        sent |= Rdr_WriteJobStart(pdev, i);
        sent |= Rdr_ResetTransformState(pdev, TRUE);
        if (sent == 0 && fax->coverSheet) sent |= Rdr_WriteFaxCover(pdev, &recipient);
        if (sent == 0) sent |= Rdr_ReplayCopies(pdev);
        if (sent == 0) sent |= Rdr_EndJob(pdev);
        // An output failure recorded on the device counts even if every step answered 0, and it
        // has to be known before the close, which is told whether the destination failed.
        if (Rdr_OutputFailed(pdev)) sent = -1;
        sent |= Rdr_CloseRawJob(pdev, own, sent != 0);
        Rdr_FreeJobOwner(pdev);
        // One failed destination makes the final answer -1 but does not end the loop.
        result |= sent;
    }
    Gfx_SetCtmKnown(pdev->xl.ctmState, known);
    // The document end closes the application's job as it closes any other.
    Rdr_ReturnToOwnJob(pdev, own);
    return result == 0 ? 0 : -1;
}
