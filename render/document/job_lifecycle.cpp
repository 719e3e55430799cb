// The job lifecycle. A job that fails is never reported complete: a failed write leaves the
// output channel failed and aborts the job at the next step that looks, and a document end that
// met any failure cancels the spool job and makes DrvEndDoc answer FALSE, so no half-written
// job reaches the printer.
#include "render/document/job_lifecycle.h"
#include "render/font/soft_fonts.h"
#include "render/font/substitution.h"
#include "render/text/text_output.h"

#include <cstring>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_flush.h"
#include "render/device/dma_binding.h"
#include "render/device/fax_data.h"
#include "render/device/model_accessors.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/draw/draw_port.h"
#include "render/draw/paths.h"
#include "render/fax/fax_destinations.h"
#include "render/image/image_output.h"
#include "render/image/image_spool.h"
#include "render/job/escape_port.h"
#include "render/job/job_information.h"
#include "render/job/job_output.h"
#include "render/job/job_stream.h"
#include "render/output/output_channel.h"
#include "render/output/page_group.h"
#include "render/output/spool_temp_file.h"
#include "render/page/page_booklet.h"
#include "render/page/page_counters.h"
#include "render/page/page_events.h"
#include "render/page/page_form.h"
#include "render/page/page_job_end.h"
#include "render/xl/ctm_state.h"
#include "setting_ids.h"

namespace {

constexpr WORD kAttrRegistryBase = 30;
constexpr LONG kOrientationPortraitSetting = 1;
constexpr LONG kOrientationLandscapeSetting = 2;
// Rdr_FillOutputPaperBlock treats these two kinds specially: a fixed size does not count as
// fitting, limits are compared with the paper, and a kind other than these two counts as fitting.
constexpr BYTE kRangeFixed = 0;
constexpr BYTE kRangeLimits = 2;
constexpr DWORD kTraceDocument = 0x80000;
constexpr DWORD kTracePage = 0x100000;
constexpr FLOAT kTenthsPerInch = 254.0f;
// Half of kPaperUnitsPerInch (18432 / 2), added before the division in Tenths so that the
// truncating cast rounds to the nearest tenth.
constexpr FLOAT kHalfUnit = 9216.0f;

// The signatures are checked before anything else in the Pdev is used. A null surface, a null
// dhpdev and a pointer that is no Pdev all end the same way: null, with ERROR_INVALID_PARAMETER as
// the last error.
Pdev* PdevOf(SURFOBJ* surface) {
    Pdev* pdev = surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
    if (Rdr_IsValidPdev(pdev)) return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Returns a reference, so callers set and clear job flags through it; a plain assignment replaces
// all of them at once.
DWORD& Flags(Pdev* pdev) {
    return pdev->jobState.jobFlags;
}

bool Aborted(Pdev* pdev) {
    return (Flags(pdev) & kJobAborted) != 0;
}

bool DocumentOpen(Pdev* pdev) {
    return (Flags(pdev) & kJobDocumentOpen) != 0;
}

// Paper units of 1/18432 inch to tenths of a millimetre, to the nearest tenth.
SHORT Tenths(LONG units) {
    // Letter is 156672 units wide: 156672 * 254 + 9216 is 39803904, divided by 18432 gives 2159.5,
    // and the cast leaves 2159 tenths. The rounding holds for sizes of zero or more, and a SHORT
    // ends at 32767 tenths, a little under 3.3 metres.
    return static_cast<SHORT>((static_cast<FLOAT>(units) * kTenthsPerInch + kHalfUnit) /
                              static_cast<FLOAT>(kPaperUnitsPerInch));
}

// The sizes of a paper form, turned back when the form was turned for landscape.
void SizesOf(const PaperForm& form, PaperBlock* block) {
    block->width = Tenths(form.width);
    block->length = Tenths(form.height);
    block->printableWidth = Tenths(form.right - form.left);
    block->printableLength = Tenths(form.bottom - form.top);
    // Only the block's values are swapped; the form keeps its landscape sizes. This must come
    // before the offsets, which are worked out from the block's upright width and length.
    if (form.landscape) {
        std::swap(block->width, block->length);
        std::swap(block->printableWidth, block->printableLength);
    }
    block->zero[0] = block->zero[1] = 0;
    // The form's own left and top edges are not used: the unprintable rest is split evenly, an odd
    // tenth going to the left and top. With a width of 2159 and a printable width of 2058 the rest
    // is 101, and the left offset is (101 + 1) / 2 = 51.
    block->leftOffset = static_cast<SHORT>((block->width - block->printableWidth + 1) / 2);
    block->topOffset = static_cast<SHORT>((block->length - block->printableLength + 1) / 2);
}

void Borderless(PaperBlock* block) {
    block->leftOffset = block->topOffset = 0;
    block->printableWidth = block->width;
    block->printableLength = block->length;
}

// A failed write aborts the job: nothing after it may reach the stream.
bool AbortOnOutputFailure(Pdev* pdev) {
    if (!Rdr_OutputFailed(pdev)) return false;
    // Rdr_JobAbort runs at most once per job, but the answer is true whenever the output has
    // failed, so the caller stops either way.
    if (!Aborted(pdev)) Rdr_JobAbort(pdev);
    return true;
}

// Puts the blank reverse behind a back cover. A job that is not duplex, or a tray that cannot feed
// the output paper, needs none, and that counts as success.
int InsertCoverBack(Pdev* pdev, WORD tray) {
    if (pdev->jobOptions.duplex != kJobDuplex ||
        !Rdr_CanFeedFromTray(pdev, &pdev->pageSetup.outputPaper, tray))
        return 0;
    return Rdr_InsertBlankPage(pdev, tray);
}

}  // namespace

// Describes the document paper in tenths of a millimetre, upright, with the orientation reported
// apart from it. On an orientation that is neither portrait nor landscape it answers -1 with the
// block and noStandardSize already written but landscape untouched. Both of those output pointers
// may be null.
int Rdr_FillPaperBlock(Pdev* pdev, PaperBlock* block, LONG* landscape, LONG* noStandardSize) {
    if (!pdev || !block) return -1;
    const PaperForm& form = pdev->documentPaper;
    *block = PaperBlock{};
    block->paperCode = static_cast<SHORT>(pdev->pageSetup.marginOverridePaperCode);
    SizesOf(form, block);
    block->fits = 1;
    // A form without a matched model record does not count as lacking a standard size; only a
    // record whose media code is kMediaCodeNone does.
    if (noStandardSize)
        *noStandardSize = form.paper && Rdr_GetPaperMediaCode(form.paper) == kMediaCodeNone;
    const LONG orientation =
        Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kOrientation);
    if (orientation != kOrientationPortraitSetting && orientation != kOrientationLandscapeSetting)
        return -1;
    if (landscape) *landscape = orientation != kOrientationPortraitSetting ? 1 : 0;
    // Done before the margins are taken from the offsets, so a borderless job starts from four
    // zero margins.
    if (pdev->jobOptions.borderless) Borderless(block);
    const SHORT left = block->leftOffset;
    const SHORT top = block->topOffset;
    // Right and bottom are what remains, so left, printable width and right add up to the paper
    // width exactly. With the 2159 wide paper above, left is 51 and right is 2159 - 2058 - 51 =
    // 50.
    const SHORT right = static_cast<SHORT>(block->width - block->printableWidth - left);
    const SHORT bottom = static_cast<SHORT>(block->length - block->printableLength - top);
    block->marginLeft = left;
    block->marginTop = top;
    block->marginRight = right;
    block->marginBottom = bottom;
    if (pdev->jobOptions.customMargins) {
        // The override is stored in the order left, right, top, bottom, which differs from the
        // order of the assignments above.
        const WORD* m = pdev->pageSetup.marginOverride;
        block->marginLeft = static_cast<SHORT>(m[0]);
        block->marginRight = static_cast<SHORT>(m[1]);
        block->marginTop = static_cast<SHORT>(m[2]);
        block->marginBottom = static_cast<SHORT>(m[3]);
        // Custom margins must leave some paper between them. On a width of 2100, margins of 1100
        // and 1000 add up to 2100 and are refused. One bad pair puts back all four margins, so
        // custom and default values are never mixed.
        if (block->marginLeft + block->marginRight >= block->width ||
            block->marginTop + block->marginBottom >= block->length) {
            block->marginLeft = left;
            block->marginTop = top;
            block->marginRight = right;
            block->marginBottom = bottom;
        }
    }
    return 0;
}

// Describes the output paper like Rdr_FillPaperBlock does the document paper, but takes no custom
// margins, leaves the orientation out and works out whether the size fits the model's paper
// record.
int Rdr_FillOutputPaperBlock(Pdev* pdev, PaperBlock* block) {
    if (!pdev || !block) return -1;
    const PaperForm& form = pdev->outputPaper;
    *block = PaperBlock{};
    block->paperCode = Rdr_GetSettingShort(pdev, setting::kOutputPaper);
    SizesOf(form, block);
    BYTE kind = 0;
    SizePairValue minimum, maximum;
    // Without a matched record, or when its size range cannot be read, fits keeps the value the
    // cleared block gave it and the function still succeeds.
    if (form.paper && Rdr_GetPaperSizeRange(form.paper, &kind, &minimum, &maximum) == 0) {
        if (kind == kRangeLimits) {
            // Both limits belong to the range, and width and length must both lie within it. The
            // sizes compared are the upright ones that SizesOf left.
            block->fits = block->width >= minimum.width && block->width <= maximum.width &&
                          block->length >= minimum.height && block->length <= maximum.height;
        } else {
            block->fits = kind == kRangeFixed ? 0 : 1;
        }
    }
    if (pdev->jobOptions.borderless) Borderless(block);
    // Right and bottom repeat the left and top offsets here, so with an odd rest the margins and
    // the printable size together can exceed the paper by one tenth.
    block->marginLeft = block->marginRight = block->leftOffset;
    block->marginTop = block->marginBottom = block->topOffset;
    return 0;
}

// Fills both paper blocks and picks the tray. Every step runs even after an earlier one failed, so
// noStandardSize and trayInUse are written in either case, and one failure makes the whole answer
// -1.
int Rdr_LoadJobPaper(Pdev* pdev) {
    PageSetup& setup = pdev->pageSetup;
    LONG noStandard = 0;
    int result = Rdr_FillPaperBlock(pdev, &setup.documentPaper, &setup.landscape, &noStandard);
    pdev->noStandardSize = noStandard;
    result |= Rdr_FillOutputPaperBlock(pdev, &setup.outputPaper);
    WORD tray = 0;
    result |= Rdr_SelectMediaSource(pdev, pdev->settings, &tray);
    pdev->trayInUse = tray;
    return result == 0 ? 0 : -1;
}

// Rebuilds the job options, page setup and sheet counters from a settings container. A failed step
// does not stop the later ones, except that the cover is taken from the job tray only while all
// went well. The paper is read from the Pdev's own settings, not from the container passed in.
int Rdr_LoadJobSettings(Pdev* pdev, void* container, void* printerRecord) {
    if (!pdev || !container) return -1;
    int result = 0;
    // Comes first because the overrides change the container that the options are then read from.
    // Rdr_JobFreeObjects takes them back out of the Pdev's settings.
    result |= Rdr_ApplyAppEscOverrides(container, pdev->appEscapes);
    DWORD capabilities[2] = {};
    if (pdev->modelFile) Ddd_GetCapabilityBits(pdev->modelFile, capabilities);
    const DWORD version = Rdr_GetInterfaceVersion(pdev, container, printerRecord);
    if (Rdr_IsAppDataAttached(pdev)) {
        // The application's data block stands for settings the job options would otherwise
        // refuse; the stored value comes back once they are read.
        WORD type = 0;
        LONG size = 0;
        ULONGLONG saved = 0;
        // The type and size that come back with the value are used for both writes below, so the
        // setting is restored in the form it was read.
        Rdr_DmaGetValue(setting::kAppDataAttached, container, printerRecord, &type, &size, &saved);
        const ULONGLONG on = 1;
        Rdr_DmaSetValue(setting::kAppDataAttached, container, printerRecord, type, size, &on);
        result |=
            Rdr_LoadJobOptions(&pdev->jobOptions, version, container, printerRecord, capabilities);
        Rdr_DmaSetValue(setting::kAppDataAttached, container, printerRecord, type, size, &saved);
    } else {
        result |=
            Rdr_LoadJobOptions(&pdev->jobOptions, version, container, printerRecord, capabilities);
    }
    LONG resolution = 0;
    if (!Ddm_GetInt(setting::kPrintQuality, container, printerRecord, &resolution)) resolution = 0;
    // A missing, zero or negative print quality falls back to the default, so the page setup does
    // not get a resolution of 0 from such a setting.
    if (resolution <= 0) resolution = kDefaultResolution;
    pdev->pageSetup.resolutionX = pdev->pageSetup.resolutionY = static_cast<WORD>(resolution);
    if (result == 0) result |= Rdr_TakeCoverFromJobTray(pdev, container);
    result |= Rdr_LoadJobPaper(pdev);
    result |= Rdr_LoadLayoutOptions(&pdev->pageSetup, &pdev->jobOptions, container, capabilities);
    JobState& state = pdev->jobState;
    // The counters start again at zero even when a step above failed; Rdr_JobEndDocument later
    // counts sheets and pages from here.
    state.sheetsDone = state.sidesDone = state.logicalPages = state.totalLogicalPages = 0;
    state.cellIndex = state.sideIndex = state.groupStart = state.groupSize = 0;
    state.sheetFlags = 0;
    // Last, because the orientation code is worked out from the job options and the page setup
    // that the steps above have filled.
    result |= Rdr_SetOrientationCode(&pdev->jobOptions, &pdev->pageSetup, &pdev->xl.orientation, 1);
    return result ? -1 : 0;
}

// Brings the paper blocks up to date before a page when the device context was reset between
// pages; otherwise it does nothing. The tray and the counters stay as they are. The output block
// is read again only when the document paper has no standard size and the output size is to follow
// it.
int Rdr_RefreshPaperBlocks(Pdev* pdev) {
    if (!(Flags(pdev) & kJobResetBetweenPages)) return 0;
    PageSetup& setup = pdev->pageSetup;
    LONG noStandard = 0;
    int result = Rdr_FillPaperBlock(pdev, &setup.documentPaper, &setup.landscape, &noStandard);
    pdev->noStandardSize = noStandard;
    if (noStandard && pdev->jobOptions.outputSizeIsPaperSize)
        result |= Rdr_FillOutputPaperBlock(pdev, &setup.outputPaper);
    return result;
}

// Both flags are needed, since output counts as begun only within an open document. A null Pdev
// answers 0.
int Rdr_IsJobOutputBegun(Pdev* pdev) {
    constexpr DWORD kBoth = kJobDocumentOpen | kJobOutputBegun;
    return pdev && (Flags(pdev) & kBoth) == kBoth ? 1 : 0;
}

// A record left by an earlier document is used again, so its job id, owner and both files are
// reset here. A new one comes zero-filled from GlobalAlloc. Answers -1 only when that allocation
// fails.
int Rdr_InitSessionRecord(Pdev* pdev, DWORD jobId) {
    if (!pdev->jobIdentity) {
        // Process memory, not the Pdev's heap: a reset moves the record to the next Pdev and
        // the old heap goes with the old Pdev.
        pdev->jobIdentity = static_cast<JobIdentity*>(GlobalAlloc(GPTR, sizeof(JobIdentity)));
        if (!pdev->jobIdentity) return -1;
    }
    pdev->jobIdentity->jobId = jobId;
    pdev->jobIdentity->owner = nullptr;
    // A document GDI never ended leaves its file behind; the new job starts with none read.
    Fax_DeleteOneTimeFile(&pdev->jobIdentity->oneTimeFile);
    pdev->jobIdentity->oneTimeFile.flags = 0;
    Pjl_DeleteOwnerCodeFile(&pdev->jobIdentity->ownerCodes);
    pdev->jobIdentity->ownerCodes.flags = 0;
    return 0;
}

// Puts the Pdev into the state of a job not yet started: options read afresh, page setup and state
// cleared, output channel created. Rdr_JobStartDocument opens that channel, so this must run
// first. Options that cannot be loaded end it before the channel is made.
int Rdr_JobInit(Pdev* pdev, HANDLE printer) {
    pdev->jobOptions = JobOptions{};
    Ddd_GetCapabilityBits(pdev->modelFile, pdev->capabilities);
    const DWORD version = Rdr_GetInterfaceVersion(pdev, pdev->settings, pdev->printerData);
    if (Rdr_LoadJobOptions(&pdev->jobOptions, version, pdev->settings, pdev->printerData,
                           pdev->capabilities) != 0)
        return -1;
    pdev->pageSetup = PageSetup{};
    if (Rdr_ClearJobState(&pdev->jobState) != 0) return -1;
    pdev->jobState.jobFlags = 0;
    pdev->jobState.storeFlags = 0;
    // Set after the options are loaded, because the options record was cleared at the top and
    // would have lost the handle.
    pdev->jobOptions.printer = printer;
    pdev->jobStepFailed = 0;
    // A document's text looks for device fonts among the western name groups only.
    Fnt_SelectSubstitutionList(2);
    int result = 0;
    if (pdev->directFax && Rdr_FreeFaxData(pdev) != 0) result = -1;
    if (Rdr_CreateOutput(pdev) != 0) result = -1;
    return result;
}

// Creates the objects that live as long as the document and opens the output. Failures are
// gathered rather than returned at once, and the output is opened only when there were none.
// Nothing is undone here: Rdr_StartDoc calls Rdr_JobCleanup after a failure.
int Rdr_JobStartDocument(Pdev* pdev, const WCHAR* documentName, const WCHAR* secondName) {
    (void)secondName;  // the fax destinations' further jobs take the document's own name
    Flags(pdev) &= ~kJobAborted;
    int failed = 0;
    if (pdev->xl.ctmState) Gfx_FreeCtmState(pdev->xl.ctmState);
    pdev->xl.ctmState = Gfx_CreateCtmState(&pdev->xl);
    if (!pdev->xl.ctmState) failed = 1;
    if (Clr_Open(&pdev->colourEngine, pdev->settings, Sys_GetResourceModule(), pdev->printer) != 0)
        failed = 1;
    if (Clr_CreatePageColourCheck(&pdev->pageColourCheck) != 0) failed = 1;
    if (Gfx_CreateImageQueue(&pdev->imageQueue) != 0)
        failed = 1;
    else
        Gfx_AttachImageSender(pdev);
    // A spool left from an earlier document is freed first, as the new one takes over the same
    // pointer.
    if (pdev->imageSpool) Gfx_FreeImageSpool(&pdev->imageSpool);
    if (Gfx_CreateImageSpool(&pdev->imageSpool, Rdr_GetSettingInt(pdev, setting::kImageCompression),
                             Sys_GetResourceModule()) != 0)
        failed = 1;
    WCHAR* base = nullptr;
    if (Ddd_ReadAttributeString(pdev->modelFile, kAttrRegistryBase, 0, &base) == kDddOk)
        Out_TempLogSetBase(base);
    if (base) Ddd_FreeBlock(base);
    Rdr_WriteEventNote(pdev, nullptr, kNoteRestartClock);
    // An assignment, not an OR: the flags of an earlier document, such as begun output or an open
    // sheet, must not carry over.
    Flags(pdev) = kJobDocumentOpen;
    pdev->jobState.storeFlags = 0;
    // A longer name is cut to kDocumentNameChars - 1 characters and stays terminated; a missing
    // name becomes the empty string.
    lstrcpynW(pdev->jobOptions.documentName, documentName ? documentName : u"", kDocumentNameChars);
    if (failed) return -1;
    // A job whose information cannot be collected still prints.
    Rdr_JobInfoCreate(pdev);
    return Rdr_OpenOutput(pdev);
}

// Reads the settings and writes the start of the job. Rdr_JobStartPage calls it at the first page
// that is really started, not at StartDoc, so settings changed before then still count. Any
// failure aborts the job.
int Rdr_JobBeginOutput(Pdev* pdev) {
    JobState& state = pdev->jobState;
    constexpr WORD kStoring = kGroupOpen | kGroupStoringPage;
    // The call is refused only when both store bits are set; a group that is open but not storing
    // a page does not stop it.
    if (Aborted(pdev) || !DocumentOpen(pdev) || (state.storeFlags & kStoring) == kStoring)
        return -1;
    Flags(pdev) |= kJobOutputBegun;
    int result = Rdr_LoadJobSettings(pdev, pdev->settings, pdev->printerData);
    // Copied after loading, so the snapshot includes the overrides that Rdr_LoadJobSettings
    // applied to the settings.
    std::memcpy(pdev->jobSettings, pdev->settings, sizeof pdev->jobSettings);
    if (result == 0) result |= Rdr_ResetTransformState(pdev, TRUE);
    // The fax options as the job's output begins them, whether or not a send list came.
    if (result == 0 && pdev->directFax) result |= Rdr_LoadFaxOptions(pdev);
    // A fax without the send list of its destinations, refused or never handed over, would go
    // out to nobody and still be reported printed.
    if (result == 0 && Rdr_FaxSendListMissing(pdev)) {
        Trc_Printf(u"The fax send list could not be taken: the fax is not sent");
        result = -1;
    }
    if (result == 0) {
        JobOptions& options = pdev->jobOptions;
        // The three cases exclude one another. Form creation writes no job start and only has its
        // pages stored, a fax sent per destination has its own beginning, and other jobs write the
        // job start, then any first fax cover, the form overlay and the cover sheet, in that
        // order.
        if (options.formCreation) {
            options.storePages = 1;
        } else if (Rdr_FaxSendsPerDestination(pdev)) {
            result |= Rdr_BeginFaxOutput(pdev);
        } else {
            result |= Rdr_WriteJobStart(pdev, 0);
            if (result == 0 && pdev->directFax) result |= Rdr_WriteFirstFaxCover(pdev);
            if (result == 0) result |= Rdr_DefineFormOverlay(pdev);
            // The blank front cover and its back are written at once only when pages go straight
            // to the output; for stored pages they are left out here.
            if (result == 0 && options.coverMode == kCoverFrontWithBlankBack &&
                !options.storePages) {
                result |= Rdr_InsertBlankPage(pdev, options.coverTray);
                result |= Rdr_InsertBlankBackForTray(pdev, options.coverTray);
            }
        }
    }
    if (result != 0 || AbortOnOutputFailure(pdev)) {
        if (!Aborted(pdev)) Rdr_JobAbort(pdev);
        return -1;
    }
    return 0;
}

// Opens a logical page, and before it the job output and the sheet when they are not yet open. A
// page already open is an error, so callers check that first, as Rdr_EnsurePageStarted does.
int Rdr_JobStartPage(Pdev* pdev) {
    if (Aborted(pdev) || !pdev->xl.ctmState || !DocumentOpen(pdev) ||
        (Flags(pdev) & kJobLogicalPageOpen))
        return -1;
    if (!(Flags(pdev) & kJobOutputBegun)) {
        const int begun = Rdr_JobBeginOutput(pdev);
        if (Aborted(pdev) || begun != 0) return -1;
    }
    // A fax that is its cover alone renders no page.
    if (Rdr_FaxCoverOnly(pdev)) return 0;
    int result = Rdr_RefreshPaperBlocks(pdev);
    // Logical pages can share a sheet: one that finds a sheet still open goes onto it.
    if (result == 0 && !(Flags(pdev) & kJobSheetOpen)) result = Rdr_BeginSheet(pdev);
    if (result == 0) result = Rdr_BeginLogicalPage(pdev);
    if (result != 0 || AbortOnOutputFailure(pdev)) {
        if (!Aborted(pdev)) Rdr_JobAbort(pdev);
        return -1;
    }
    return 0;
}

// Starts the page at its first drawing, so output begins late. Answers 0 when drawing may go on.
// The replay check runs both for a page already open and for one just started.
int Rdr_EnsurePageStarted(Pdev* pdev) {
    if (!Rdr_IsValidPdev(pdev) || Aborted(pdev) || !DocumentOpen(pdev)) return -1;
    if (AbortOnOutputFailure(pdev)) return -1;
    // Decorations are drawn as part of a page that is being put out, so they must not start
    // another one.
    if (Rdr_InDecorationDrawing(pdev)) return 0;
    int result = 0;
    if (Flags(pdev) & kJobLogicalPageOpen) {
        result = Rdr_EarlyReplayCheck(pdev);
    } else {
        result = Rdr_JobStartPage(pdev);
        if (result == 0) {
            // A job that sends its cover alone opens no page: the drawing is refused quietly.
            if (!(Flags(pdev) & kJobLogicalPageOpen)) return -1;
            result = Rdr_EarlyReplayCheck(pdev);
        }
    }
    // A failure that aborted the job is already recorded in the job flags. One that did not would
    // otherwise be forgotten, so the DDI flag makes the following drawing calls fail.
    if (result != 0 && !Aborted(pdev)) pdev->ddiFlags |= kPdevDdiFailed;
    return result;
}

int Rdr_JobEndPage(Pdev* pdev) {
    if (Aborted(pdev) || !pdev->xl.ctmState) return -1;
    // A page nobody drew on has not been through Rdr_JobBeginOutput, which normally loads the fax
    // options, yet the cover-only test below needs them.
    if (pdev->directFax && !(Flags(pdev) & kJobOutputBegun)) Rdr_LoadFaxOptions(pdev);
    if (Rdr_FaxCoverOnly(pdev)) {
        // A document without drawing still sends its cover.
        if (pdev->jobState.logicalPages == 0 && !(Flags(pdev) & kJobOutputBegun) &&
            Rdr_JobBeginOutput(pdev) != 0)
            return -1;
        return 0;
    }
    int result = Rdr_EndLogicalPage(pdev);
    if (result != 0 || AbortOnOutputFailure(pdev)) {
        if (!Aborted(pdev)) Rdr_JobAbort(pdev);
        return -1;
    }
    return 0;
}

// Closes what is still open, replays stored pages or adds the back cover, ends the job and
// releases its objects. Failures are gathered so that the release is reached in any case, and the
// result decides whether the output is closed as a cancelled job.
int Rdr_JobEndDocument(Pdev* pdev) {
    if (Aborted(pdev) || !DocumentOpen(pdev)) return -1;
    JobState& state = pdev->jobState;
    JobOptions& options = pdev->jobOptions;
    int result = pdev->jobStepFailed ? -1 : 0;
    if (Flags(pdev) & kJobLogicalPageOpen) {
        result |= Rdr_NoteEvent(pdev, kEventEndJobWithoutEndPage);
        result |= Rdr_EndLogicalPage(pdev);
        // A page whose flag is still set was not really ended, which counts as a failure even if
        // the call reported none.
        if (Flags(pdev) & kJobLogicalPageOpen) result = -1;
    }
    if (Flags(pdev) & kJobSheetOpen) {
        result |= Rdr_NoteEvent(pdev, kEventEndJobWithLeftNup);
        result |= Rdr_EndSheet(pdev);
        if (Flags(pdev) & kJobSheetOpen) result = -1;
    }
    if (Rdr_NeedsBlankBackSide(pdev, kBackAtDocumentEnd)) result |= Rdr_SkipBackface(pdev, TRUE);
    // The job information counts sheets: a front side without its back is a sheet too.
    if (state.sideIndex == 1) ++state.sheetsDone;
    // Three sheets in two copies are counted as 6; a copy count of 0 is taken as 1.
    state.sheetsDone = static_cast<WORD>(state.sheetsDone * (options.copies ? options.copies : 1));
    // Looked at again because ending the page, the sheet or the back side may have set it since
    // the first test.
    if (pdev->jobStepFailed) result = -1;
    if (state.logicalPages > 0) {
        // An open group means pages are held back and must be put out now. The order of the tests
        // decides when several options are set: copies or reverse order, for example, go before
        // booklet. An open group that none of them explains is a failure.
        if (state.storeFlags & kGroupOpen) {
            if (options.formCreation) {
                // Its job end went into the form: the spool job is left without a stray byte.
                result |= Rdr_FinishFormCreation(pdev);
            } else if (Rdr_FaxSendsPerDestination(pdev)) {
                // Every destination's job ended with its own job end.
                result |= Rdr_SendFaxDestinations(pdev);
            } else if (options.driverCopies || options.reverseOrder) {
                result |= Rdr_ReplayCopies(pdev);
            } else if (options.booklet) {
                result |= Rdr_ImposeBookletAtEnd(pdev);
            } else {
                result = -1;
            }
            if (!options.formCreation && !Rdr_FaxSendsPerDestination(pdev))
                result |= Rdr_EndJob(pdev);
            result |= Rdr_EndCopyGroupAtJobEnd(pdev);
        } else {
            if (options.backCover) {
                result |= Rdr_ResetTransformState(pdev, TRUE);
                result |= Rdr_InsertBlankPage(pdev, options.backCoverTray);
                result |= InsertCoverBack(pdev, options.backCoverTray);
            }
            result |= Rdr_EndJob(pdev);
        }
        if (pdev->directFax && Rdr_DeleteFaxFile(pdev) != 0) result = -1;
        // Flushing comes before the failure test, so an error in the last buffered bytes still
        // cancels the job instead of being missed.
        if (pdev->xl.output && Out_Flush(pdev->xl.output) != 0) result = -1;
        if (Rdr_OutputFailed(pdev)) result = -1;
        Rdr_CloseOutput(pdev, result != 0);
        if (result == 0) Rdr_FreeJobOwner(pdev);
    } else {
        // No logical page was counted, so there is no job to end and the channel is closed without
        // cancelling.
        Rdr_CloseOutput(pdev, FALSE);
    }
    Rdr_JobFreeObjects(pdev);
    Flags(pdev) &= ~(kJobDocumentOpen | kJobOutputBegun);
    return result == 0 ? 0 : -1;
}

// The aborted flag is set before the output is closed, so steps reached from there see it. It
// stays set afterwards and turns the later job steps away. A second call, or one without an open
// document, does nothing and answers -1.
int Rdr_JobAbort(Pdev* pdev) {
    if (Aborted(pdev) || !DocumentOpen(pdev)) return -1;
    Flags(pdev) |= kJobAborted;
    Rdr_CloseOutput(pdev, TRUE);
    Rdr_JobFreeObjects(pdev);
    Flags(pdev) &= ~(kJobDocumentOpen | kJobOutputBegun);
    return 0;
}

// Returns the Pdev to having no job, whatever state the last one ended in. Clearing all job flags
// also forgets an abort, so this comes after the results have been collected.
int Rdr_JobCleanup(Pdev* pdev) {
    pdev->jobOptions.printer = nullptr;
    pdev->jobState.jobFlags = 0;
    pdev->jobState.storeFlags = 0;
    Rdr_DestroyOutput(pdev);
    return Rdr_JobFreeObjects(pdev);
}

// Releases what belongs to one document and carries on past failures. For a document that ends
// normally it runs twice, from Rdr_JobEndDocument and again from Rdr_JobCleanup, so it must cope
// with objects that are already gone.
int Rdr_JobFreeObjects(Pdev* pdev) {
    int result = 0;
    if (pdev->colourEngine && Clr_Close(&pdev->colourEngine) != 0) result = -1;
    if (pdev->pageColourCheck && Clr_FreePageColourCheck(&pdev->pageColourCheck) != 0) result = -1;
    if (pdev->imageQueue && Gfx_FreeImageQueue(&pdev->imageQueue) != 0) result = -1;
    Gfx_FreeImageSpool(&pdev->imageSpool);
    Rdr_FreeJobOwner(pdev);
    // The one-time file goes at the end of every job, complete, failed or aborted. A file that
    // cannot be deleted does not fail a job whose bytes are all out.
    Rdr_DeleteFaxFile(pdev);
    Rdr_DeleteOwnerCodes(pdev);
    if (pdev->directFax && Rdr_FreeFaxData(pdev) != 0) result = -1;
    // Takes back the overrides while the escape data they came from is still held; the next call
    // releases the document's escape objects.
    Rdr_RestoreAppEscOverrides(pdev->settings, pdev->appEscapes);
    Rdr_FreeDocumentEscapeObjects(pdev);
    if (pdev->xl.ctmState) {
        if (Gfx_FreeCtmState(pdev->xl.ctmState) != 0) result = -1;
        // The free function gets the pointer by value and cannot clear it. Without this the second
        // pass would free it again, and Rdr_JobStartPage uses null to refuse pages.
        pdev->xl.ctmState = nullptr;
    }
    Rdr_JobInfoDestroy(pdev);
    pdev->uiAttached = 0;
    return result;
}

BOOL Rdr_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
    Pdev* pdev = PdevOf(surface);
    if (!pdev) return FALSE;
    Trc_DumpDdmids(kTraceDocument, u"<INPUT  DEVMODE>", pdev->settings, pdev->printerData);
    pdev->ddiFlags |= kPdevDocumentStarted;
    // GDI restarts the document on the Pdev that replaced another at ResetDC: the job runs on.
    if (pdev->ddiFlags & kPdevResetInDocument) return TRUE;
    // All three steps run even if the first fails; one cleanup below then covers whatever they
    // made.
    int result = Rdr_JobInit(pdev, pdev->printer);
    result |= Rdr_JobStartDocument(pdev, documentName, nullptr);
    result |= Rdr_InitSessionRecord(pdev, jobId);
    pdev->ddiFlags &= ~(kPdevPageBeforeOutput | kPdevPageOpen);
    if (result != 0) {
        // GDI ends no document that did not start: what the start made goes now.
        Rdr_JobCleanup(pdev);
        pdev->ddiFlags |= kPdevDdiFailed;
        return FALSE;
    }
    return TRUE;
}

BOOL Rdr_StartPage(SURFOBJ* surface) {
    Pdev* pdev = PdevOf(surface);
    if (!pdev) return FALSE;
    Trc_DumpDdmids(kTracePage, u"<INPUT  DEVMODE>", pdev->settings, pdev->printerData);
    if (pdev->ddiFlags & kPdevDdiFailed) return FALSE;
    // A second StartPage for a page already open succeeds without resetting the path cache or the
    // fonts again.
    if (pdev->ddiFlags & kPdevPageOpen) return TRUE;
    // Remembers that the document had a page. Rdr_EndDoc ends the job properly only when this is
    // set; a document without pages is just cleaned up.
    if (!(Flags(pdev) & kJobOutputBegun)) pdev->ddiFlags |= kPdevPageBeforeOutput;
    Gfx_ResetPathCache(pdev);
    Fnt_StartPage(Rdr_SoftFontsOf(pdev));
    pdev->ddiFlags |= kPdevPageOpen;
    // The restart after a reset is over with its first page, so a later StartDoc on this Pdev
    // begins a new job.
    pdev->ddiFlags &= ~kPdevResetInDocument;
    return TRUE;
}

BOOL Rdr_SendPage(SURFOBJ* surface) {
    Pdev* pdev = PdevOf(surface);
    if (!pdev) return FALSE;
    int result = 0;
    // Queued images belong to this page and must go out before it is ended. The abort test is
    // repeated for the fonts because the flush itself may abort the job.
    if (!Aborted(pdev)) result |= Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, TRUE);
    if (!Aborted(pdev)) result |= Fnt_EndPage(Rdr_SoftFontsOf(pdev));
    result |= Rdr_JobEndPage(pdev);
    // Cleared even when the page failed, so that the next StartPage is not taken for a repeated
    // one.
    pdev->ddiFlags &= ~kPdevPageOpen;
    return result == 0 ? TRUE : FALSE;
}

BOOL Rdr_EndDoc(SURFOBJ* surface, FLONG flags) {
    Pdev* pdev = PdevOf(surface);
    if (!pdev) return FALSE;
    int result = 0;
    if (!(flags & kEndDocAbort)) result |= Fnt_EndPage(Rdr_SoftFontsOf(pdev));
    // The soft fonts are kept across the pages of the job and go here, for a completed document
    // and an aborted one alike.
    Fnt_FreeSoftFonts(Rdr_SoftFontsOf(pdev));
    if (flags & kEndDocAbort) {
        Rdr_JobAbort(pdev);
    } else if (pdev->ddiFlags & kPdevPageBeforeOutput) {
        // A job that aborted itself earlier gets -1 from this call, so DrvEndDoc answers FALSE for
        // it; an abort asked for by GDI answers TRUE.
        result = Rdr_JobEndDocument(pdev);
    }
    // An aborted job's channel goes too, with the temporary file of any pages it held.
    Rdr_JobCleanup(pdev);
    pdev->ddiFlags &= ~(kPdevDocumentStarted | kPdevPageBeforeOutput | kPdevResetInDocument);
    return result == 0 ? TRUE : FALSE;
}
