// The Paper page, the document sheet's second tab, with its layout dialog and the nested sheet
// of paper size, paper edge, margins and the last page.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/page_procedure.h"
#include "ui/sheet/message_dispatch.h"

INT_PTR CALLBACK Pg_PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 2, kKindTabPage);
}

INT_PTR CALLBACK Pg_PaperLayoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 16, kKindModalDialog);
}

INT_PTR CALLBACK Pg_PaperSizeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 14, kKindNestedPage);
}

INT_PTR CALLBACK Pg_PaperEdgeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 29, kKindNestedPage);
}

INT_PTR CALLBACK Pg_MarginDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 28, kKindNestedPage);
}

namespace {

constexpr DialogLayout kDialog16Layout = {nullptr, 0, 1730, nullptr, nullptr, 0};
constexpr DialogLayout kDialog14Layout = {nullptr, 0, 1630, nullptr, nullptr, 0};
constexpr DialogLayout kDialog29Layout = {nullptr, 0, 8040, nullptr, nullptr, 0};
constexpr DialogLayout kDialog28Layout = {nullptr, 0, 9060, nullptr, nullptr, 0};
// The nested sheet's last page: control 3434 receives every message sent to all items.
constexpr DialogItem kDialog39Items[] = {
    {3434, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
};
constexpr DialogLayout kDialog39Layout = {kDialog39Items, 1, 95050, nullptr, nullptr, 0};
constexpr DialogLayout kPaperPageLayout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};

constexpr const DialogEntry* kPaperSubDialogs[] = {
    &kDialog16Entry, &kDialog14Entry, &kDialog29Entry, &kDialog28Entry, &kDialog39Entry};
const DialogDescriptor kPaperPageDescriptor = {566,
                                               Pg_PaperPageProc,
                                               2,
                                               kNoStringId,
                                               0,
                                               kPaperSubDialogs,
                                               static_cast<WORD>(std::size(kPaperSubDialogs))};

}  // namespace

const DialogEntry kDialog16Entry = {16, &kDialog16Layout, nullptr};
const SubDialogDescriptor kDialog16Descriptor = {529, Pg_PaperLayoutProc, 16, kNoStringId, 0};
const DialogEntry kDialog14Entry = {14, &kDialog14Layout, nullptr};
const SubDialogDescriptor kDialog14Descriptor = {2590, Pg_PaperSizeProc, 14, kNoStringId, 0};
const DialogEntry kDialog29Entry = {29, &kDialog29Layout, nullptr};
const SubDialogDescriptor kDialog29Descriptor = {2770, Pg_PaperEdgeProc, 29, kNoStringId, 0};
const DialogEntry kDialog28Entry = {28, &kDialog28Layout, nullptr};
const SubDialogDescriptor kDialog28Descriptor = {2440, Pg_MarginDialogProc, 28, kNoStringId, 0};
const DialogEntry kDialog39Entry = {39, &kDialog39Layout, nullptr};
const SubDialogDescriptor kDialog39Descriptor = {3430, Sht_SubDialog39Proc, 39, kNoStringId, 0};
const DialogEntry kPaperPageEntry = {2, &kPaperPageLayout, &kPaperPageDescriptor};
