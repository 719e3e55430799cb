// Page 13, the document sheet's last common tab, with Dialog 4 and the About dialog.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Pg_Page13Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 13, kKindTabPage);
}

INT_PTR CALLBACK Pg_Dialog4Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 4, kKindModalDialog);
}

INT_PTR CALLBACK Abt_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 8, kKindModalDialog);
}

namespace {

constexpr DialogLayout kDialog4Layout = {nullptr, 0, 3080, nullptr, nullptr, 0};
constexpr DialogLayout kDialog8Layout = {nullptr, 0, 9999, nullptr, nullptr, 0};
constexpr DialogLayout kPage13Layout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};

constexpr const DialogEntry* kPage13SubDialogs[] = {&kDialog4Entry, &kDialog8Entry};
const DialogDescriptor kPage13Descriptor = {504,
                                            Pg_Page13Proc,
                                            13,
                                            kNoStringId,
                                            0,
                                            kPage13SubDialogs,
                                            static_cast<WORD>(std::size(kPage13SubDialogs))};

}  // namespace

const DialogEntry kDialog4Entry = {4, &kDialog4Layout, nullptr};
const SubDialogDescriptor kDialog4Descriptor = {567, Pg_Dialog4Proc, 4, kNoStringId, 0};
const DialogEntry kDialog8Entry = {8, &kDialog8Layout, nullptr};
const SubDialogDescriptor kDialog8Descriptor = {510, Abt_DialogProc, 8, kNoStringId, 0};
const DialogEntry kPage13Entry = {13, &kPage13Layout, &kPage13Descriptor};
