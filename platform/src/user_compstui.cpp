// The common property-sheet host (compstui.dll's CommonPropertySheetUIW), served by the module
// table under its name: it calls the caller's sheet function with INIT (the function adds its
// pages through the host's callback), GET_INFO_HEADER, shows the sheet and DESTROY. A page that
// reports a result (CPSFUNC_SET_RESULT) has the sheet function called with SET_RESULT at once,
// while the sheet is still shown, as Windows does; the sheet's result is the Result the function
// left in its PROPSHEETUI_INFO.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library_modules.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/prsht.h"

namespace {

struct Host {
    std::vector<HPROPSHEETPAGE> pages;
    PFNPROPSHEETUI sheet = nullptr;
    PROPSHEETUI_INFO* info = nullptr;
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
        case CPSFUNC_SET_RESULT: {
            // The page named must be one of this sheet's (none names the sheet itself).
            if (lParam1 &&
                std::find(host->pages.begin(), host->pages.end(),
                          reinterpret_cast<HPROPSHEETPAGE>(lParam1)) == host->pages.end()) {
                return -1;
            }
            SETRESULT_INFO set{sizeof(SETRESULT_INFO), 0,
                               lParam1 ? reinterpret_cast<HANDLE>(lParam1) : sheet, lParam2};
            const WORD reason = host->info->Reason;
            host->info->Reason = PROPSHEETUI_REASON_SET_RESULT;
            host->sheet(host->info, reinterpret_cast<LPARAM>(&set));
            host->info->Reason = reason;
            // The number of sheet functions called: this host has one.
            return 1;
        }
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
    host.sheet = propSheetUi;
    PROPSHEETUI_INFO info{sizeof(PROPSHEETUI_INFO),
                          PROPSHEETUI_INFO_VERSION,
                          0,
                          PROPSHEETUI_REASON_INIT,
                          &host,
                          ComPropSheet,
                          lParam,
                          0,
                          0};
    host.info = &info;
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
    const ULONG_PTR final = info.Result;
    destroy(final == CPSUI_OK ? TRUE : FALSE);
    if (shown < 0) return ERR_CPSUI_GETLASTERROR;
    if (result) *result = static_cast<DWORD>(final);
    return 1;
}
