// The life of a Pdev: DrvEnablePDEV makes it from a JobDevmode (the only DEVMODE the renderer
// takes), DrvCompletePDEV, DrvEnableSurface and DrvDisableSurface complete it, DrvResetPDEV
// moves a running job to the Pdev of a new DEVMODE, and DrvDisablePDEV frees it. A failed
// creation gives back every heap, record and reference it took.
#include <cstring>
#include <utility>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/storage/font_sub_table.h"
#include "core/storage/printer_record.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/base/memory_blocks.h"
#include "render/ddi/ddi_work.h"
#include "render/ddi/device_info.h"
#include "render/device/dma_binding.h"
#include "render/device/fax_data.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "render/draw/paths.h"
#include "render/escapes/app_escapes.h"
#include "render/font/device_fonts.h"
#include "render/font/soft_fonts.h"
#include "render/image/image_output.h"
#include "render/image/image_spool.h"
#include "render/job/escape_port.h"
#include "render/job/job_information.h"
#include "render/output/spool_temp_file.h"
#include "render/text/text_output.h"
#include "render/xl/ctm_state.h"
#include "setting_ids.h"

namespace {

constexpr int kModelLock = 0;
constexpr SIZE_T kPdevHeapInitial = 8192;
constexpr WORD kAttributeTempLogBase = 30;
constexpr DWORD kTraceCreation = 0x10000;
constexpr DWORD kTraceReset = 0x20000;
// The drawing calls GDI hands to the driver for this surface. A bit added here needs its matching
// Drv function in the driver's table, and the sum asserted below has to change with it.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                                HOOK_STRETCHBLTROP;
static_assert(kSurfaceHooks == 0x24EB);
constexpr SHORT kDefaultScale = 100;
constexpr DWORD kFlagsCarriedOnReset = kPdevDocumentStarted | kPdevPageBeforeOutput;
// Settings a reset inside a running job takes from the new DEVMODE.
constexpr WORD kResetTakesShort[] = {setting::kOrientation, setting::kPaperSize,
                                     setting::kPaperLength, setting::kPaperWidth,
                                     setting::kDefaultSource};

// Returns void so that the void entry points can refuse a handle and leave in one statement.
void Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
}

// The Pdev's parts and its heap; the records were read while the model was open.
void FreePdev(Pdev* pdev) {
    // A creation can fail early, with most members still zero from the zeroed allocation, so every
    // release here has to cope with a part that was never made. The palette and the surface are
    // not released here; the callers see to them.
    Rdr_FreeDocumentEscapeObjects(pdev);
    Rdr_FreeEscapeState(pdev);
    Rdr_FreeFaxData(pdev);
    Rdr_FreeIfSet(pdev->jobIdentity);
    pdev->jobIdentity = nullptr;
    Rdr_JobInfoDestroy(pdev);
    Gfx_FreeBandBuffer(pdev->bandBuffer);
    pdev->bandBuffer = nullptr;
    Fnt_FreeSoftFonts(Rdr_SoftFontsOf(pdev));
    // This table is global memory, unlike printerData, which comes from the Pdev's own heap; each
    // has to go back to its own allocator.
    if (pdev->fontSubstitution) GlobalFree(pdev->fontSubstitution);
    // The paper records go back before the model is closed.
    for (PaperForm* form : {&pdev->documentPaper, &pdev->outputPaper})
        if (form->paper) Ddd_FreeRecord(&form->paper, -1);
    if (pdev->model) Ddd_CloseModel(pdev->model);
    // The Pdev lies inside this heap, so the handle is copied out first; after HeapDestroy no
    // member may be touched.
    HANDLE heap = pdev->heap;
    if (pdev->printerData) HeapFree(heap, 0, pdev->printerData);
    // Clearing both marks keeps the memory from still looking like a live Pdev.
    pdev->signature = pdev->signatureEnd = 0;
    HeapDestroy(heap);
}

// Undoes a creation that got past the dictionary binding.
std::nullptr_t FailCreation(Pdev* pdev) {
    // The Pdev goes first, while the resource module and the dictionary are still held; those two
    // are then released in the reverse of the order in which Rdr_EnablePdev took them.
    FreePdev(pdev);
    Sys_ReleaseResourceModule();
    Rdr_UnbindDmaLibrary();
    return nullptr;
}

// The JobDevmode form: a 220-byte public part whose driver extra makes up exactly the JobDevmode,
// and the tail's marker. A standard-size DEVMODE ends long before the tail, so its size is
// checked before the tail is read.
bool IsJobDevmode(const DEVMODEW* devmode) {
    // Both sizes must match exactly, so a longer DEVMODE is refused just like a shorter one.
    if (!devmode || devmode->dmSize != sizeof(DEVMODEW) ||
        static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra != kJobDevmodeSize)
        return false;
    // Copied out bytewise, since nothing guarantees that the tail is aligned within the caller's
    // buffer.
    JobDevmodeTail tail;
    std::memcpy(&tail, reinterpret_cast<const BYTE*>(devmode) + kJobDevmodeTailOffset, sizeof tail);
    return tail.marker == kJobDevmodeTailMarker;
}

// Everything of a running job moves to the Pdev that replaces its own; the old Pdev forgets it,
// so only the new one frees it.
void MoveJob(Pdev* to, Pdev* from) {
    to->jobOptions = from->jobOptions;
    to->pageSetup = from->pageSetup;
    to->jobState = from->jobState;
    to->jobMargins = from->jobMargins;
    to->formsInUse = from->formsInUse;
    to->xl.orientation = from->xl.orientation;
    to->trayInUse = from->trayInUse;
    to->beginPageTray = from->beginPageTray;
    to->pageColourReport = from->pageColourReport;
    to->pageColourCount = from->pageColourCount;
    to->pageColours = from->pageColours;
    // The event notes measure from the document's start, whichever Pdev writes them.
    to->eventClock = from->eventClock;
    // The target is overwritten without being freed, so the new Pdev must not own any of these
    // parts yet. Clearing the source is what prevents a double free once the old Pdev is disabled.
    const auto move = [](auto*& target, auto*& source) {
        target = source;
        source = nullptr;
    };
    move(to->xl.output, from->xl.output);
    move(to->faxDestinations, from->faxDestinations);
    move(to->appEscapes, from->appEscapes);
    move(to->jobOrigin, from->jobOrigin);
    move(to->escapeBlobs[0], from->escapeBlobs[0]);
    move(to->escapeBlobs[1], from->escapeBlobs[1]);
    move(to->jobIdentity, from->jobIdentity);
    move(to->xl.ctmState, from->xl.ctmState);
    move(to->imageQueue, from->imageQueue);
    move(to->colourEngine, from->colourEngine);
    move(to->pageColourCheck, from->pageColourCheck);
    move(to->imageSpool, from->imageSpool);
    move(to->bandBuffer, from->bandBuffer);
    move(to->headerTable, from->headerTable);
    move(to->annotation, from->annotation);
    move(to->jobInfo, from->jobInfo);
    // The state points back to the xl part that owns it; left alone, it would still point into the
    // old Pdev after that is freed.
    if (to->xl.ctmState) to->xl.ctmState->owner = &to->xl;
    // The queue's images go out through the Pdev that now holds it.
    if (to->imageQueue) Gfx_AttachImageSender(to);
}

// Returns 0, or -1 at the first part that cannot be made. It cleans up nothing itself: the caller
// passes the half-built Pdev to FailCreation.
int InitPdev(Pdev* pdev, const BYTE* work) {
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    pdev->printerData =
        static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, kPrinterDataRecordSize));
    if (!pdev->printerData) return -1;
    if (!Prd_LoadPrinterData(pdev->printer, pdev->printerData, pdev->model)) return -1;
    // The settings have to be in place before the paper forms and the setting reads below, which
    // take their values from this block and printerData.
    std::memcpy(pdev->settings, work, kDriverDevmodeSize);
    if (Rdr_InitPaperForms(pdev) != 0) return -1;
    pdev->copyCount = Rdr_GetSettingShort(pdev, setting::kCopies);
    // The printer's own table is preferred and the model's is built only when there is none;
    // without either the creation fails.
    pdev->fontSubstitution = Prd_LoadFontSubTable(pdev->printer);
    if (!pdev->fontSubstitution) pdev->fontSubstitution = Prd_BuildFontSubTable(pdev->model);
    if (!pdev->fontSubstitution) return -1;
    // The resolution GDI lays out in: 600 dpi at a scale of 50 gives 300, and at 100 it stays 600.
    pdev->logicalResolution = Rdr_GetSettingShort(pdev, setting::kPrintQuality) *
                              Rdr_GetSettingShort(pdev, setting::kScale) / kDefaultScale;
    pdev->uiAttached = 0;
    // Remembered for Rdr_ResetPdev, which copies the fax settings across only when this is set.
    pdev->directFax = Ddd_GetFaxClass(pdev->model) == kFaxAlways;
    return 0;
}

void HandTempLogBase(Pdev* pdev) {
    WCHAR* base = nullptr;
    if (Ddd_ReadAttributeString(pdev->modelFile, kAttributeTempLogBase, 0, &base) == kDddOk)
        Out_TempLogSetBase(base);
    // Freed on the pointer alone, so a block left by a failed read is given back too.
    if (base) Ddd_FreeBlock(base);
}

}  // namespace

// Builds the Pdev in dependency order: heap, dictionary, DEVMODE check, model, settings, device
// fonts, then the two GDI records, which read all of these. Up to the dictionary binding a failure
// only destroys the heap; from then on it has to go through FailCreation.
DHPDEV Rdr_EnablePdev(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns,
                      ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device,
                      LPWSTR, HANDLE printer) {
    if (!caps || !devInfo || !device || !printer) return nullptr;
    // Taken before any call that could change it, for the silent refusal further down.
    const DWORD callerError = GetLastError();
    HANDLE heap = HeapCreate(0, kPdevHeapInitial, 0);
    if (!heap) return nullptr;
    // Zeroed memory is what allows FreePdev to run on a Pdev that is only partly built.
    auto* pdev = static_cast<Pdev*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Pdev)));
    if (!pdev) {
        HeapDestroy(heap);
        return nullptr;
    }
    pdev->heap = heap;
    pdev->printer = printer;
    pdev->device = device;
    // Each Pdev holds one reference to the dictionary, given back in FailCreation or
    // Rdr_DisablePdev.
    if (!Rdr_BindDmaLibrary(Sys_GetModuleHandle())) {
        HeapDestroy(heap);
        return nullptr;
    }
    Sys_LoadResourceModule();
    if (!IsJobDevmode(devmode)) {
        FailCreation(pdev);
        // Refused silently: whatever the resource module's load left, the caller's last error
        // stays its own.
        SetLastError(callerError);
        return nullptr;
    }

    BYTE work[kSettingsContainerSize];
    // A working copy, so the change that follows does not reach the caller's DEVMODE.
    std::memcpy(work, devmode, sizeof work);
    // The incoming driver extra covers the whole JobDevmode with its tail, so the copy gets the
    // private size instead. No printer record is loaded yet, hence the null.
    Rdr_DmaSetValue(setting::kDriverExtra, work, nullptr, kDdmUint16, sizeof(WORD),
                    &kDevmodePrivateSize);
    JobDevmodeTail tail;
    std::memcpy(&tail, reinterpret_cast<const BYTE*>(devmode) + kJobDevmodeTailOffset, sizeof tail);
    pdev->jobMargins = pdev->latestMargins = tail.margins;
    pdev->formsInUse = tail.formsInUse;
    pdev->displayFlags = tail.displayFlags;

    // The lock covers only the opening of the model and is released on the failure path before any
    // cleanup starts.
    Sys_EnterLock(kModelLock);
    pdev->model = Ddd_OpenModel(printer);
    if (!pdev->model) {
        Sys_LeaveLock(kModelLock);
        return FailCreation(pdev);
    }
    Sys_LeaveLock(kModelLock);
    // Both are borrowed from the open model and end with it; FreePdev closes the model alone.
    pdev->modelFile = pdev->model->model;
    pdev->baseFile = pdev->model->base;

    if (InitPdev(pdev, work) != 0) return FailCreation(pdev);
    // A Pdev without device fonts still prints: text then goes as downloaded fonts.
    DeviceFontTables fonts{};
    // The result is not checked: the tables start zeroed, so a load that fills in nothing leaves a
    // count of 0. This has to precede Rdr_FillDevInfo, which reports that count.
    Fnt_LoadDeviceFonts(pdev->heap, pdev->modelFile, pdev->baseFile, &fonts);
    pdev->offeredFontCount = fonts.offeredCount;
    pdev->fontEntries = fonts.entries;
    pdev->fontRecordCount = fonts.recordCount;
    pdev->fontInfos = fonts.infos;
    pdev->fontRecordNumbers = fonts.recordNumbers;
    pdev->jobIdentity = nullptr;
    pdev->bandBuffer = nullptr;
    pdev->annotation = nullptr;
    pdev->jobInfo = nullptr;
    // The page record comes first, and if it fails the second is not attempted. Caps may therefore
    // be filled although the creation fails.
    if (!Rdr_FillGdiInfo(pdev, capsSize, caps) || !Rdr_FillDevInfo(pdev, devInfoSize, devInfo)) {
        if (pdev->palette) EngDeletePalette(pdev->palette);
        return FailCreation(pdev);
    }
    // Null handles tell GDI that the driver supplies no hatch patterns of its own.
    if (patterns) std::memset(patterns, 0, patternCount * sizeof(HSURF));
    HandTempLogBase(pdev);
    Trc_DumpDdmids(kTraceCreation, u"<INPUT  DEVMODE>", work, pdev->printerData);
    Trc_DumpDdmids(kTraceCreation, u"<OUTPUT DEVMODE>", pdev->settings, pdev->printerData);
    return reinterpret_cast<DHPDEV>(pdev);
}

void Rdr_CompletePdev(DHPDEV handle, HDEV device) {
    if (!Rdr_IsValidPdev(handle)) return Invalid();
    // Replaces the handle stored at creation. Rdr_EnableSurface associates the surface with this
    // one, so completion has to come first.
    reinterpret_cast<Pdev*>(handle)->device = device;
}

HSURF Rdr_EnableSurface(DHPDEV handle) {
    if (!Rdr_IsValidPdev(handle)) {
        Invalid();
        return nullptr;
    }
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    PageGeometry page{};
    if (!Rdr_GetPageGeometry(pdev, &page, 1)) return nullptr;
    const LONG dpi = Rdr_GetSettingShort(pdev, setting::kPrintQuality);
    const SIZEL size{Rdr_TenthsToPixels(page.printableWidth, dpi),
                     Rdr_TenthsToPixels(page.printableHeight, dpi)};
    // The Pdev itself serves as the surface's device handle, which is how a drawing call finds its
    // way back to it. The format is 24 bits even for a monochrome job.
    HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
    if (!surface) return nullptr;
    Gfx_SetSurfaceBounds(pdev, size);
    if (!EngAssociateSurface(surface, pdev->device, kSurfaceHooks)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    // Stored only once the association has succeeded, so Rdr_DisableSurface never meets a surface
    // already deleted above.
    pdev->surface = surface;
    return surface;
}

void Rdr_DisableSurface(DHPDEV handle) {
    if (!Rdr_IsValidPdev(handle)) return;
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (pdev->surface) EngDeleteSurface(pdev->surface);
    // Cleared so that a second call finds nothing to delete.
    pdev->surface = nullptr;
}

// Does not delete the surface, so Rdr_DisableSurface has to run before this.
void Rdr_DisablePdev(DHPDEV handle) {
    if (!Rdr_IsValidPdev(handle)) return Invalid();
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    // Deleted before FreePdev, which destroys the memory holding the handle.
    if (pdev->palette) EngDeletePalette(pdev->palette);
    FreePdev(pdev);
    Sys_ReleaseResourceModule();
    Rdr_UnbindDmaLibrary();
}

// The new Pdev comes from Rdr_EnablePdev with the new DEVMODE, and the old one is still disabled
// separately afterwards, so whatever moves must leave the old one. Setting failures are collected,
// not returned at once: the handover is completed even when the result is FALSE.
BOOL Rdr_ResetPdev(DHPDEV oldHandle, DHPDEV newHandle) {
    if (!Rdr_IsValidPdev(oldHandle) || !Rdr_IsValidPdev(newHandle)) {
        Invalid();
        return FALSE;
    }
    auto* from = reinterpret_cast<Pdev*>(oldHandle);
    auto* to = reinterpret_cast<Pdev*>(newHandle);
    const bool started = (from->ddiFlags & kPdevDocumentStarted) != 0;
    if (started) {
        // The writer's knowledge of the printer's state and the fonts it holds stay true.
        to->xl.state = from->xl.state;
        // The soft fonts change owner; with its pointer and count cleared, the old Pdev no longer
        // frees them.
        to->softFontCount = from->softFontCount;
        to->softFonts = from->softFonts;
        from->softFonts = nullptr;
        from->softFontCount = 0;
        // Swapped, not moved, so whatever headers the new Pdev had stay owned by the old one.
        std::swap(to->fontHeaders, from->fontHeaders);
    }
    if (started || from->uiAttached) MoveJob(to, from);

    int failed = 0;
    // Tested after MoveJob, so after a move these are the running job's flags. Both bits must be
    // set; an open document without begun output takes the other branch.
    if ((to->jobState.jobFlags & (kJobDocumentOpen | kJobOutputBegun)) ==
        (kJobDocumentOpen | kJobOutputBegun)) {
        // The job's settings stay in force; only the page may change.
        BYTE incoming[kSettingsContainerSize];
        // The new DEVMODE's settings are saved before the old job's overwrite them, because the
        // page values below are read from this copy.
        std::memcpy(incoming, to->settings, sizeof incoming);
        std::memcpy(to->settings, from->settings, sizeof to->settings);
        for (WORD ddmid : kResetTakesShort) {
            SHORT value = 0;
            value = static_cast<SHORT>(Ddm_GetTypedValue(incoming, nullptr, ddmid, kDdmInt16));
            failed |= Rdr_SetSettingShort(to, ddmid, value) != kDdmOk;
        }
        // The old Pdev's settings decide whether the duplex mode may change; otherwise the running
        // job keeps its own.
        if (Rdr_GetSettingInt(from, setting::kDuplexOnReset) != 0) {
            const auto value = static_cast<SHORT>(
                Ddm_GetTypedValue(incoming, nullptr, setting::kDuplex, kDdmInt16));
            failed |= Rdr_SetSettingShort(to, setting::kDuplex, value) != kDdmOk;
        }
        if (const WCHAR* name = Ddm_GetTypedText(incoming, nullptr, setting::kFormName)) {
            // The size counts the terminator: a name of two characters gives (2 + 1) * 2 = 6
            // bytes. Without a new name the old job's form name stays.
            LONG bytes = (lstrlenW(name) + 1) * static_cast<LONG>(sizeof(WCHAR));
            // Texts go by the pointer in the value slot, as they come.
            failed |= Rdr_DmaSetValue(setting::kFormName, to->settings, to->printerData, kDdmText,
                                      bytes, &name) != kDdmOk;
        }
        if (!to->jobOptions.outputSizeIsPaperSize) {
            // The new Pdev's own record is freed before it is overwritten, and the old Pdev's
            // pointer is cleared so that the record taken over is freed once.
            if (to->outputPaper.paper) Ddd_FreeRecord(&to->outputPaper.paper, -1);
            to->outputPaper = from->outputPaper;
            from->outputPaper.paper = nullptr;
        }
    } else {
        // Outside such a job the new DEVMODE stands, and only the device record is taken from the
        // old settings.
        Rdr_CopyDeviceRecord(to->settings, from->settings);
        if (to->directFax) Rdr_CopyFaxSettingsOnReset(to->settings, from->settings);
    }
    // Added to the flags the new Pdev already has; of the old ones only the two in the mask carry
    // over.
    to->ddiFlags |= (from->ddiFlags & kFlagsCarriedOnReset) | kPdevResetInDocument;
    failed |= Rdr_JobMarkReset(to, from) != 0;
    to->uiAttached = from->uiAttached;
    std::memcpy(to->jobSettings, from->jobSettings, sizeof to->jobSettings);
    Trc_DumpDdmids(kTraceReset, u"<OLD DEVMODE>", from->settings, from->printerData);
    Trc_DumpDdmids(kTraceReset, u"<NEW DEVMODE>", to->settings, to->printerData);
    return failed ? FALSE : TRUE;
}
