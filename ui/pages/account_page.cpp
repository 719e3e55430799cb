// The Account page, the device sheet's first tab, and its variant (page 46, capability bit 25)
// with the account details; both open the font substitution and custom paper dialogs (the
// custom paper dialog's tables are in custom_paper.cpp).
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Pg_AccountPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 5, kKindTabPage);
}

INT_PTR CALLBACK Pg_AccountVariantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 46, kKindTabPage);
}

INT_PTR CALLBACK Pg_AccountDetailsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 47, kKindModalDialog);
}

INT_PTR CALLBACK Pg_FontSubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 23, kKindModalDialog);
}

namespace {

constexpr DialogLayout kDialog47Layout = {nullptr, 0, 42570, nullptr, nullptr, 0};
constexpr DialogLayout kDialog23Layout = {nullptr, 0, 4150, nullptr, nullptr, 0};
constexpr DialogLayout kAccountPageLayout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr DialogLayout kAccountVariantLayout = {nullptr, 0,       kTabPageHelpContext,
                                                nullptr, nullptr, 0};

constexpr const DialogEntry* kAccountSubDialogs[] = {&kDialog23Entry, &kDialog24Entry};
constexpr const DialogEntry* kAccountVariantSubDialogs[] = {&kDialog47Entry, &kDialog23Entry,
                                                            &kDialog24Entry};
const DialogDescriptor kAccountPageDescriptor = {501,
                                                 Pg_AccountPageProc,
                                                 5,
                                                 kNoStringId,
                                                 0,
                                                 kAccountSubDialogs,
                                                 static_cast<WORD>(std::size(kAccountSubDialogs))};
const DialogDescriptor kAccountVariantDescriptor = {
    3580,
    Pg_AccountVariantProc,
    46,
    kNoStringId,
    0,
    kAccountVariantSubDialogs,
    static_cast<WORD>(std::size(kAccountVariantSubDialogs))};

}  // namespace

const DialogEntry kDialog47Entry = {47, &kDialog47Layout, nullptr};
const SubDialogDescriptor kDialog47Descriptor = {3520, Pg_AccountDetailsProc, 47, kNoStringId, 0};
const DialogEntry kDialog23Entry = {23, &kDialog23Layout, nullptr};
const SubDialogDescriptor kDialog23Descriptor = {513, Pg_FontSubDialogProc, 23, kNoStringId, 0};
const DialogEntry kAccountPageEntry = {5, &kAccountPageLayout, &kAccountPageDescriptor};
const DialogEntry kAccountVariantEntry = {46, &kAccountVariantLayout, &kAccountVariantDescriptor};
