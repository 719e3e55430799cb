// The sheets' entry points and the common callback. compstui is loaded by its full path in the
// system folder, never by a bare name that the application's own folder could answer. The
// right to change the printer is asked of the spooler by an open with full access, which
// changes nothing on the printer.
#include "ui/library/sheet_entries.h"

#include <string>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "plat/owners.h"
#include "setting_table.h"
#include "ui/base/resource_reference.h"
#include "ui/library/document_properties_noui.h"
#include "ui/library/form_sender.h"
#include "ui/library/sheet_apply.h"
#include "ui/library/sheet_context.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/page_list.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/option_icons.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "ui/sheet/status_tool.h"

namespace {

// The setting that asks for the status tool, and the capability bit that keeps it away.
constexpr WORD kStatusToolSetting = 0x144F;
constexpr DWORD kNoStatusToolCapability = 0xFFFF0000u + 50;

// Starts with a backslash because it is appended directly to the system folder's path, which
// normally ends without one.
constexpr WCHAR kHostLibrary[] = u"\\compstui.dll";

bool WantsStatusTool(SheetSession* context) {
    SheetState* state = context->state;
    LONG on = 0;
    return Ddm_GetInt(kStatusToolSetting, context->current.settings, context->current.printerData,
                      &on) &&
           on != 0 && !Sht_TestCapability(state, kNoStatusToolCapability);
}

void RaiseStatusToolReference(SheetSession* context) {
    SheetState* state = context->state;
    StatusToolRegistration* registration = nullptr;
    if (Dev_BuildStatusToolRegistration(state->printer, state->model, context->current.settings,
                                        context->current.printerData, &registration) &&
        registration) {
        // The count is raised in the copy just built and the whole registration is written back
        // before the copy is freed.
        ++registration->referenceCounter;
        Dev_WriteStatusToolRegistration(state->printer, state->model, registration);
        Dev_FreeStatusToolRegistration(registration);
    }
    // Runs whether or not a registration could be built, so a failed count does not keep the tool
    // from starting.
    Dev_LaunchStatusTool(state->printer, nullptr, 0);
}

// The pages of the sheet, added to the host. False when a page could not be made or added.
bool AddPages(SheetSession* context, int kind, LPFNPSPCALLBACKW pageCallback) {
    SheetState* state = context->state;
    BYTE* settings = context->current.settings;
    BYTE* printerData = context->current.printerData;
    const WORD faxClass = Ddd_GetFaxClass(state->model);
    int count = 0;
    // Two passes: this one returns the array and the number of entries, the next fills the array.
    // Both must get the same settings, kind and fax class, or the list could differ from the count
    // the array was made for.
    const GlobalPtr<const DialogEntry*> entries(
        Sht_CountSheetPages(settings, printerData, kind, state, &count, 0, faxClass));
    if (!entries ||
        !Sht_ListSheetPages(settings, printerData, kind, state, entries.get(), 0, faxClass))
        return false;
    if (kind == kDocumentSheet && WantsStatusTool(context)) RaiseStatusToolReference(context);
    int pageCount = 0;
    // `pageCount` is the number of pages actually built and drives the loop below; `count`, the
    // number of entries, goes to the registry.
    const GlobalPtr<SheetPageRecord> pages(
        Sht_BuildPropSheetPages(entries.get(), state, count, &pageCount));
    if (!pages || pageCount <= 0) return false;
    // Zeroed, so the slots after a refused page stay null. The state owns the array and
    // Ui_FreeSheetContext frees it.
    state->pageHandles =
        static_cast<HPROPSHEETPAGE*>(GlobalAlloc(GPTR, pageCount * sizeof(HPROPSHEETPAGE)));
    if (!state->pageHandles) return false;
    bool added = true;
    for (int n = 0; n < pageCount && added; ++n) {
        SheetPageRecord& page = pages.get()[n];
        page.dwSize = kSheetPageRecordSize;
        // Without this flag the system ignores pfnCallback.
        page.dwFlags |= PSP_USECALLBACK;
        page.hInstance = Sys_GetResourceInstance();
        // The session travels with the page, so a page's dialog procedure can reach it from the
        // page structure it gets at WM_INITDIALOG.
        page.lParam = reinterpret_cast<LPARAM>(context);
        page.pfnCallback = pageCallback;
        // The cast relies on the record beginning with the layout of PROPSHEETPAGEW. The system
        // copies dwSize bytes, so the records may be freed when this function returns while the
        // pages live on.
        HPROPSHEETPAGE handle =
            CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(&page));
        if (!handle) return false;
        // A nonzero answer means the host has taken the page over and will destroy it. A refused
        // page still belongs to this code and is destroyed here, and the loop then stops.
        const LONG_PTR answer = state->compstuiCallback(
            state->compstuiHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0);
        if (answer == 0) DestroyPropertySheetPage(handle);
        // What is kept is the host's own handle for the added page, not the property sheet handle
        // passed to it.
        state->pageHandles[n] = reinterpret_cast<HPROPSHEETPAGE>(answer);
        added = answer != 0;
    }
    Sht_LoadHelpFilePath(state);
    // Made even when a page was refused; AddPages then answers false and the failure path in Init
    // destroys the registry.
    state->registry = Sht_CreateRegistry(entries.get(), count);
    return added && state->registry;
}

// Builds the session and adds its pages. It answers 1 with the session in UserData, or -1 with all
// it had acquired released again.
LONG Init(int kind, PROPSHEETUI_INFO* info, void* header, LPFNPSPCALLBACKW pageCallback) {
    SheetSession* context = nullptr;
    if (kind == kDocumentSheet) {
        auto* document = static_cast<DOCUMENTPROPERTYHEADER*>(header);
        context =
            Ui_CreateSheetContext(document->hPrinter, document->pdmIn, document->fMode, header);
    } else {
        auto* device = static_cast<DEVICEPROPERTYHEADER*>(header);
        // A device sheet has no caller's DEVMODE, so its context starts from the printer's
        // settings alone.
        context = Ui_CreateSheetContext(device->hPrinter, nullptr, 0, header);
    }
    if (!context) return -1;
    // Loaded before the pages, which take their instance from it. From here on each way out must
    // release it, through `fail` or later through Destroy; the return above needs no release.
    Sys_LoadResourceModule();
    // The registry is destroyed first because Ui_FreeSheetContext does not do it and frees the
    // state that points to it.
    auto fail = [&] {
        if (context->state && context->state->registry) {
            Sht_DestroyRegistry(context->state->registry);
            context->state->registry = nullptr;
        }
        Ui_FreeSheetContext(context);
        Sys_ReleaseResourceModule();
        return -1;
    };
    SheetState* state = context->state;
    // The model opened while the context was made belonged to that function and ended with it. The
    // state gets one of its own here, which Ui_FreeSheetContext closes.
    if (!state->model && !(state->model = Ddd_OpenModel(state->printer))) return fail();
    state->compstuiCallback = info->pfnComPropSheet;
    state->compstuiHandle = info->hComPropSheet;
    if (kind == kDocumentSheet) {
        const DWORD mode = static_cast<DOCUMENTPROPERTYHEADER*>(header)->fMode;
        // The apply reads this again: with 0, an OK on the printing defaults returns the settings
        // but stores nothing.
        state->canChange = (mode & DM_NOPERMISSION) ? 0 : 1;
        // Ui_ApplyDocumentSheet passes these flags to Ui_GetHostKind, so the choice made here
        // takes part in deciding which store OK writes.
        state->sheetFlags = (mode & DM_USER_DEFAULT) ? kUserDefaultSheetFlags : kDocumentSheetFlags;
        if (!Ddd_BuildPaperList(state->printer, state->model, context->current.printerData))
            return fail();
    } else {
        state->sheetFlags = kDeviceSheetFlags;
        state->canChange =
            (static_cast<DEVICEPROPERTYHEADER*>(header)->Flags & DPS_NOPERMISSION) ? 0 : 1;
    }
    if (!Sht_LoadCapabilities(state, state->model)) return fail();
    Sht_InitLocaleUnits(state);
    Sht_ResetWarningFlag(state);
    Sht_RunComProbe(state, state->model);
    Ui_InstallFormSender();
    // Comes after the set-up above because it calls the host through the callback and handle
    // stored in the state, and the page list is made from that state.
    if (!AddPages(context, kind, pageCallback)) return fail();
    // Set only on success. Later calls find the session here, and a zero makes Ui_SheetCallback
    // answer -1.
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
    info->Result = 0;
    return 1;
}

// Undoes Init. The status tool and favorites steps read the state and the current settings, so
// they must run before the context is freed.
LONG Destroy(int kind, SheetSession* context) {
    if (SheetState* state = context->state) {
        if (kind == kDocumentSheet && WantsStatusTool(context))
            Dev_ReleaseStatusToolReference(state->printer, state->model);
        // Takes the current settings, not the snapshot an Apply kept; appliedFlag tells it whether
        // there was an Apply.
        Fav_StoreOnSheetClose(state, context->current.settings, context->current.printerData,
                              state->appliedFlag);
        Sht_DestroyRegistry(state->registry);
        state->registry = nullptr;
        Sht_FreeOptionIconData(state);
    }
    Ui_FreeSheetContext(context);
    Sys_ReleaseResourceModule();
    return 1;
}

LONG InfoHeader(void* header, int kind, PROPSHEETUI_INFO_HEADER* info, SheetSession* context) {
    if (!info) return -1;
    // The two headers are different structures, so `kind` must match the one the sheet was opened
    // with.
    WCHAR* name = kind == kDocumentSheet
                      ? static_cast<DOCUMENTPROPERTYHEADER*>(header)->pszPrinterName
                      : static_cast<DEVICEPROPERTYHEADER*>(header)->pszPrinterName;
    info->Flags = kSheetHeaderFlags;
    info->hInst = Sys_GetResourceInstance();
    info->IconID = kSheetHeaderIcon;
    // The printer's Properties name no printer in their header: the sheet's own name stands.
    info->pTitle = name ? name : context->state->printerName;
    return 1;
}

// The host's entry, loaded by full path from the system folder.
struct HostLibrary {
    HMODULE module = nullptr;
    HostLibrary() {
        WCHAR folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        // For a buffer that is too small the call returns the size it needs and leaves no usable
        // path, so a length of MAX_PATH or more is refused like a 0. The module then stays null.
        if (length == 0 || length >= MAX_PATH) return;
        const std::u16string path = std::u16string(folder, length) + kHostLibrary;
        module = LoadLibraryW(path.c_str());
    }
    ~HostLibrary() {
        if (module) FreeLibrary(module);
    }
    // A copy would release the module twice.
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
};

using HostEntry = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

}  // namespace

// Serves as the callback of each page. On the create message a nonzero answer lets the page be
// made; for the other messages the system ignores it.
UINT CALLBACK Ui_AnswerOne(HWND, UINT, PROPSHEETPAGEW*) {
    return 1;
}

LONG Ui_SheetCallback(int kind, PROPSHEETUI_INFO* info, LPARAM lParam, void* header,
                      LPFNPSPCALLBACKW pageCallback) {
    if (!info || !header) return -1;
    // Handled before UserData is looked at, since no session exists until Init has made one.
    if (info->Reason == PROPSHEETUI_REASON_INIT) return Init(kind, info, header, pageCallback);
    auto* context = reinterpret_cast<SheetSession*>(info->UserData);
    if (!context) return -1;
    switch (info->Reason) {
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            return InfoHeader(header, kind, reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam),
                              context);
        case PROPSHEETUI_REASON_DESTROY:
            // Cleared before the session is freed, so a later call for the same sheet finds no
            // session instead of a dangling pointer.
            info->UserData = 0;
            return Destroy(kind, context);
        // The 0 is a signal to the exported callbacks that storing is left to them. They test for
        // it together with this reason, so no other case here may answer 0 for it.
        case PROPSHEETUI_REASON_SET_RESULT:
            return 0;
        default:
            return -1;
    }
}

LONG Ui_OpenCommonPropertySheet(HWND owner, PFNPROPSHEETUI sheet, LPARAM header, DWORD* result) {
    // The module must stay loaded until the sheet is closed. The entry returns only then, and the
    // destructor releases the library afterwards.
    const HostLibrary host;
    if (!host.module) return -1;
    auto entry = reinterpret_cast<HostEntry>(GetProcAddress(host.module, "CommonPropertySheetUIW"));
    if (!entry) return -1;
    return entry(owner, sheet, header, result);
}

LONG Ui_DocumentPropertiesEntry(HWND owner, HANDLE printer, WCHAR* deviceName, DEVMODEW* output,
                                DEVMODEW* input, DWORD mode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = input;
    header.pdmOut = output;
    header.cbOut = 0;
    header.fMode = mode;
    // Without DM_PROMPT no sheet is opened and the host library is not loaded.
    if (!(mode & DM_PROMPT)) return Ui_DocumentPropertiesNoUi(&header);
    DWORD result = 0;
    // `header` lives on this stack frame and the callback gets it back as lParamInit; that holds
    // because the call does not return before the sheet is closed.
    const LONG opened = Ui_OpenCommonPropertySheet(owner, DrvDocumentPropertySheets,
                                                   reinterpret_cast<LPARAM>(&header), &result);
    // Without the host there is no sheet and no result: the failure stands.
    if (opened < 0) return opened;
    return static_cast<LONG>(result);
}

extern "C" LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    return vq::TracedExport(
        u"DrvDocumentPropertySheets", u"DrvDocumentPropertySheets RetValue = %ld", LONG{-1},
        [&]() -> LONG {
            ResourceReference reference;
            if (!info) {
                // Without an info structure, lParam is itself the document header, and the request
                // is answered with no sheet.
                return lParam ? Ui_DocumentPropertiesNoUi(
                                    reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam))
                              : -1;
            }
            auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            if (!header) return -1;
            const LONG result =
                Ui_SheetCallback(kDocumentSheet, info, lParam, header, Ui_AnswerOne);
            // Passes on the answers to the other reasons and any failure; only the 0 for
            // SET_RESULT goes further.
            if (result != 0 || info->Reason != PROPSHEETUI_REASON_SET_RESULT) return result;
            auto* context = reinterpret_cast<SheetSession*>(info->UserData);
            auto* set = reinterpret_cast<SETRESULT_INFO*>(lParam);
            if (!context || !set) return -1;
            // Storing needs OK and a mode that asks for output. With DM_PROMPT alone, OK stores
            // nothing, yet its result is still reported.
            if (set->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) &&
                Ui_ApplyDocumentSheet(context, header) != 1) {
                return -1;
            }
            // The host hands this value to the opener as its result: CPSUI_OK arrives as 1 and
            // CPSUI_CANCEL as 0, which the entry points below rely on. A failed apply returns
            // before it is set.
            info->Result = static_cast<ULONG_PTR>(set->Result);
            return 1;
        });
}

extern "C" LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    return vq::TracedExport(
        u"DrvDevicePropertySheets", u"DrvDevicePropertySheets RetValue = %ld", LONG{-1},
        [&]() -> LONG {
            ResourceReference reference;
            if (!info || !info->lParamInit) return -1;
            auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
            const LONG result = Ui_SheetCallback(kDeviceSheet, info, lParam, header, Ui_AnswerOne);
            if (result != 0 || info->Reason != PROPSHEETUI_REASON_SET_RESULT) return result;
            auto* set = reinterpret_cast<SETRESULT_INFO*>(lParam);
            auto* context = reinterpret_cast<SheetSession*>(info->UserData);
            if (!set) return -1;
            // Only OK stores; Cancel leaves the printer as it was.
            if (set->Result == CPSUI_OK && Ui_ApplyDeviceSheet(context) != 1) return -1;
            info->Result = static_cast<ULONG_PTR>(set->Result);
            return 1;
        });
}

extern "C" BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
    return vq::TracedExport(
        u"PrinterProperties", u"PrinterProperties RetValue = %d", FALSE, [&]() -> BOOL {
            ResourceReference reference;
            DEVICEPROPERTYHEADER header{};
            header.cbSize = sizeof header;
            header.hPrinter = printer;
            // This entry is given no permission flag, so the spooler is asked. Init turns the flag
            // into canChange 0.
            header.Flags = Ui_MayChangePrinter(printer) ? 0 : DPS_NOPERMISSION;
            DWORD result = 0;
            const LONG opened = Ui_OpenCommonPropertySheet(
                owner, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
            // Both parts are needed: a sheet that opened but was cancelled gives result 0 and so
            // FALSE, as does a host that could not be loaded.
            return opened >= 0 && result != 0 ? TRUE : FALSE;
        });
}

extern "C" LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, WCHAR* deviceName,
                                             DEVMODEW* output, DEVMODEW* input, DWORD mode) {
    return vq::TracedExport(
        u"DrvDocumentProperties", u"DrvDocumentProperties RetValue = %ld", LONG{-1}, [&]() -> LONG {
            ResourceReference reference;
            // A size query: it is answered with a byte count before the printer or the sheet is
            // touched, and a null output is treated the same whatever the mode.
            if (mode == 0 || !output) return kSheetDevmodeBytes;
            const LONG result =
                Ui_DocumentPropertiesEntry(owner, printer, deviceName, output, input, mode);
            // Translates the sheet's numbers into dialog codes: 1 becomes IDOK, 0 becomes
            // IDCANCEL, and -1 passes through so that a failure is not taken for a cancel.
            return result > 0 ? IDOK : result == 0 ? IDCANCEL : result;
        });
}

extern "C" LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, WCHAR* deviceName,
                                                     DEVMODEW* output, DEVMODEW* input) {
    return vq::TracedExport(
        u"DrvAdvancedDocumentProperties", u"DrvAdvancedDocumentProperties RetValue = %ld", LONG{0},
        [&]() -> LONG {
            ResourceReference reference;
            if (!output) return TRUE;
            const LONG result = Ui_DocumentPropertiesEntry(owner, printer, deviceName, output,
                                                           input, kAdvancedDocumentMode);
            // Cancel (0) and failure (-1) both become FALSE here, unlike in DrvDocumentProperties,
            // which keeps them apart.
            return result > 0 ? TRUE : FALSE;
        });
}
