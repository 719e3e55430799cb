// The common property-sheet host (compstui.dll's CommonPropertySheetUIW), served by the module
// table under its name: it calls the caller's sheet function with INIT (the function adds its
// pages through the host's callback), GET_INFO_HEADER, shows the sheet, then SET_RESULT and
// DESTROY. The sheet's result is what the function reported with CPSFUNC_SET_RESULT, else
// CPSUI_CANCEL.
#include <cstring>
#include <vector>

#include "library_modules.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/prsht.h"

namespace {

struct Host {
    std::vector<HPROPSHEETPAGE> pages;
    LRESULT result = CPSUI_CANCEL;
};

LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    auto* host = static_cast<Host*>(sheet);
    if (!host) return 0;
    switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE:
            if (!lParam1) return 0;
            host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
            return lParam1;
        case CPSFUNC_ADD_PROPSHEETPAGEW: {
            HPROPSHEETPAGE page =
                CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
            if (page) host->pages.push_back(page);
            return reinterpret_cast<LONG_PTR>(page);
        }
        case CPSFUNC_SET_RESULT:
            host->result = lParam2;
            return 1;
        default:
            return 0;
    }
}

bool LoadCompstui() {
    return true;
}

FARPROC CompstuiEntry(const char* name) {
    return std::strcmp(name, "CommonPropertySheetUIW") == 0
               ? reinterpret_cast<FARPROC>(&CommonPropertySheetUIW)
               : nullptr;
}

const plat::detail::SystemModule kCompstui = {u"compstui.dll", &LoadCompstui, &CompstuiEntry};

struct Registrar {
    Registrar() { plat::detail::RegisterSystemModule(&kCompstui); }
} g_registrar;

}  // namespace

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI propSheetUi, LPARAM lParam,
                                              LPDWORD result) {
    if (!propSheetUi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Host host;
    PROPSHEETUI_INFO info{sizeof(PROPSHEETUI_INFO),
                          PROPSHEETUI_INFO_VERSION,
                          0,
                          PROPSHEETUI_REASON_INIT,
                          &host,
                          ComPropSheet,
                          lParam,
                          0,
                          0};
    auto destroy = [&](LPARAM closedWithOk) {
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        propSheetUi(&info, closedWithOk);
    };
    auto dropPages = [&] {
        for (HPROPSHEETPAGE page : host.pages)
            DestroyPropertySheetPage(page);
    };
    if (propSheetUi(&info, lParam) <= 0) {
        destroy(FALSE);
        dropPages();
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    if (propSheetUi(&info, reinterpret_cast<LPARAM>(&header)) <= 0 || host.pages.empty()) {
        destroy(FALSE);
        dropPages();
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                    ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
    sheet.hwndParent = header.hWndParent ? header.hWndParent : owner;
    sheet.hInstance = header.hInst;
    sheet.pszCaption = header.pTitle;
    sheet.nPages = static_cast<UINT>(host.pages.size());
    sheet.phpage = host.pages.data();
    // The sheet destroys its pages when it closes.
    INT_PTR shown = PropertySheetW(&sheet);
    SETRESULT_INFO set{sizeof(SETRESULT_INFO), 0, &host, host.result};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    propSheetUi(&info, reinterpret_cast<LPARAM>(&set));
    destroy(host.result == CPSUI_OK ? TRUE : FALSE);
    if (shown < 0) return ERR_CPSUI_GETLASTERROR;
    if (result) *result = static_cast<DWORD>(host.result);
    return 1;
}
