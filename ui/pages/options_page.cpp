// The Options page, the device sheet's last tab: the printer's installed options.
#include "ui/pages/page_entries.h"

#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Pg_OptionsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 6, kKindTabPage);
}

namespace {

constexpr DialogLayout kOptionsPageLayout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};

const DialogDescriptor kOptionsPageDescriptor = {
    503, Pg_OptionsPageProc, 6, kNoStringId, 0, nullptr, 0};

}  // namespace

const DialogEntry kOptionsPageEntry = {6, &kOptionsPageLayout, &kOptionsPageDescriptor};
