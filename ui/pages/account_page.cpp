// The Account page, the device sheet's first tab, and its variant (page 46, capability bit 25)
// with the account details; both open the font substitution and custom paper dialogs (the
// custom paper dialog's tables are in custom_paper.cpp).
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/account_items.h"
#include "ui/pages/page_procedure.h"

// Binds three dialogs, numbered 5, 46 and 47, to their item tables and to the shared contract
// runner. Each window procedure only adds its dialog number and kind, so behaviour comes from the
// layout tables. An entry pairs that number with a layout and, for the two tab pages, with a
// descriptor that names the procedure and the dialogs the page can open. The same number stands in
// the procedure, the descriptor and the entry, so a change must reach all three.
INT_PTR CALLBACK Pg_AccountPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 5, kKindTabPage);
}

INT_PTR CALLBACK Pg_AccountVariantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 46, kKindTabPage);
}

INT_PTR CALLBACK Pg_AccountDetailsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 47, kKindModalDialog);
}

namespace {

// The header declares the item tables without a size, so std::size cannot count them here. The
// count is a constant kept by hand: a row added to the table needs the constant raised too.
const DialogLayout kDialog47Layout = {
    kAccountDetailsItems, kAccountDetailsItemCount, 42570, kAccountDetailsHelp, nullptr, 0};
const DialogLayout kAccountPageLayout = {
    kAccountPageItems, kAccountPageItemCount, kTabPageHelpContext, kAccountPageHelp, nullptr, 0};
const DialogLayout kAccountVariantLayout = {kAccountVariantItems,
                                            kAccountVariantItemCount,
                                            kTabPageHelpContext,
                                            kAccountVariantHelp,
                                            nullptr,
                                            0};

constexpr const DialogEntry* kAccountSubDialogs[] = {&kDialog23Entry, &kDialog24Entry};
// Unlike page 5, this page also lists dialog 47 ahead of the two shared ones; std::size below
// keeps the descriptor's count in step.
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
// Dialog 47 has no descriptor in its entry; its procedure is reached through this separate record
// instead.
const SubDialogDescriptor kDialog47Descriptor = {3520, Pg_AccountDetailsProc, 47, kNoStringId, 0};
const DialogEntry kAccountPageEntry = {5, &kAccountPageLayout, &kAccountPageDescriptor};
const DialogEntry kAccountVariantEntry = {46, &kAccountVariantLayout, &kAccountVariantDescriptor};
