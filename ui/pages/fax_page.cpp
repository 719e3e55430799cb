// The fax page of the document sheets of fax class 4, in its two layouts (template 6011 with
// capability bit 41), and the procedures of dialogs 53 and 54 of the Main page.
#include "ui/pages/page_entries.h"

#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Ui_FaxPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 52, kKindTabPage);
}

INT_PTR CALLBACK Ui_Dialog53Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 53, kKindModalDialog);
}

INT_PTR CALLBACK Ui_Dialog54Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 54, kKindModalDialog);
}

namespace {

constexpr DialogLayout kFaxPageLayout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr DialogLayout kFaxPageVariantLayout = {nullptr, 0,       kTabPageHelpContext,
                                                nullptr, nullptr, 0};

const DialogDescriptor kFaxPageDescriptor = {517, Ui_FaxPageProc, 52, kNoStringId, 0, nullptr, 0};
const DialogDescriptor kFaxPageVariantDescriptor = {6011, Ui_FaxPageProc, 52, kNoStringId,
                                                    0,    nullptr,        0};

}  // namespace

const DialogEntry kFaxPageEntry = {52, &kFaxPageLayout, &kFaxPageDescriptor};
const DialogEntry kFaxPageVariantEntry = {52, &kFaxPageVariantLayout, &kFaxPageVariantDescriptor};
