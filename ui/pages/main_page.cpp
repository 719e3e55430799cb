// The Main page, the document sheet's first tab, in its three layouts (templates 518, 3856 and
// 580, chosen by the model's finisher and capabilities), with the dialogs its buttons open:
// paper and output details, job-type set-up, favorites, page lists, trays and the value range.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/favorites_dialogs.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/message_dispatch.h"

INT_PTR CALLBACK Pg_MainPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 1, kKindTabPage);
}

INT_PTR CALLBACK Pg_Dialog10Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 10, kKindModalDialog);
}

INT_PTR CALLBACK Pg_Dialog20Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 20, kKindModalDialog);
}

INT_PTR CALLBACK Pg_Dialog21Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 21, kKindModalDialog);
}

INT_PTR CALLBACK Job_Dialog22Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 22, kKindModalDialog);
}

INT_PTR CALLBACK Pg_PageListDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 37, kKindModalDialog);
}

INT_PTR CALLBACK Job_Dialog42Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 42, kKindModalDialog);
}

INT_PTR CALLBACK Job_Dialog43Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 43, kKindModalDialog);
}

INT_PTR CALLBACK Job_Dialog44Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 44, kKindModalDialog);
}

INT_PTR CALLBACK Pg_PageListDialog48Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 48, kKindModalDialog);
}

INT_PTR CALLBACK Pg_RangeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 55, kKindModalDialog);
}

namespace {

// The page itself is the first item of every layout, so that it receives every message sent
// to all items.
constexpr DialogItem kMainPageItems[] = {
    {kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
};
constexpr DialogItem kMainPageVariant2Items[] = {
    {kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
};
constexpr DialogItem kMainPageVariant3Items[] = {
    {kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
};
constexpr DialogLayout kDialog20Layout = {nullptr, 0, 1990, nullptr, nullptr, 0};
constexpr DialogLayout kDialog53Layout = {nullptr, 0, 43100, nullptr, nullptr, 0};
constexpr DialogLayout kDialog54Layout = {nullptr, 0, 43200, nullptr, nullptr, 0};
constexpr DialogLayout kDialog40Layout = {nullptr, 0, 96050, nullptr, nullptr, 0};
constexpr DialogLayout kDialog21Layout = {nullptr, 0, 91030, nullptr, nullptr, 0};
constexpr DialogLayout kDialog37Layout = {nullptr, 0, 1295, nullptr, nullptr, 0};
constexpr DialogLayout kDialog48Layout = {nullptr, 0, 12100, nullptr, nullptr, 0};
constexpr DialogLayout kDialog10Layout = {nullptr, 0, 1550, nullptr, nullptr, 0};
constexpr DialogLayout kDialog41Layout = {nullptr, 0, 97030, nullptr, nullptr, 0};
constexpr DialogLayout kDialog22Layout = {nullptr, 0, 90080, nullptr, nullptr, 0};
constexpr DialogLayout kDialog42Layout = {nullptr, 0, 90150, nullptr, nullptr, 0};
constexpr DialogLayout kDialog44Layout = {nullptr, 0, 90170, nullptr, nullptr, 0};
constexpr DialogLayout kDialog43Layout = {nullptr, 0, 90160, nullptr, nullptr, 0};
constexpr DialogLayout kDialog55Layout = {nullptr, 0, 43200, nullptr, nullptr, 0};
constexpr DialogLayout kMainPageLayout = {kMainPageItems, 1,       kTabPageHelpContext,
                                          nullptr,        nullptr, 0};
constexpr DialogLayout kMainPageVariant2Layout = {
    kMainPageVariant2Items, 1, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr DialogLayout kMainPageVariant3Layout = {
    kMainPageVariant3Items, 1, kTabPageHelpContext, nullptr, nullptr, 0};

constexpr const DialogEntry* kMainSubDialogs[] = {
    &kDialog20Entry, &kDialog35Entry, &kDialog36Entry, &kDialog53Entry, &kDialog40Entry,
    &kDialog21Entry, &kDialog37Entry, &kDialog48Entry, &kDialog10Entry, &kDialog41Entry,
    &kDialog22Entry, &kDialog42Entry, &kDialog44Entry, &kDialog43Entry, &kDialog55Entry};
constexpr const DialogEntry* kMainVariant2SubDialogs[] = {
    &kDialog20Entry, &kDialog35Entry, &kDialog36Entry, &kDialog53Entry,
    &kDialog40Entry, &kDialog21Entry, &kDialog37Entry, &kDialog48Entry,
    &kDialog10Entry, &kDialog41Entry, &kDialog22Entry, &kDialog42Entry,
    &kDialog44Entry, &kDialog43Entry, &kDialog54Entry, &kDialog55Entry};
constexpr const DialogEntry* kMainVariant3SubDialogs[] = {
    &kDialog35Entry, &kDialog36Entry, &kDialog21Entry, &kDialog37Entry,
    &kDialog48Entry, &kDialog10Entry, &kDialog41Entry, &kDialog22Entry,
    &kDialog42Entry, &kDialog44Entry, &kDialog43Entry, &kDialog55Entry};
const DialogDescriptor kMainPageDescriptor = {518,
                                              Pg_MainPageProc,
                                              1,
                                              kNoStringId,
                                              0,
                                              kMainSubDialogs,
                                              static_cast<WORD>(std::size(kMainSubDialogs))};
const DialogDescriptor kMainPageVariant2Descriptor = {
    3856,
    Pg_MainPageProc,
    1,
    kNoStringId,
    0,
    kMainVariant2SubDialogs,
    static_cast<WORD>(std::size(kMainVariant2SubDialogs))};
const DialogDescriptor kMainPageVariant3Descriptor = {
    580,
    Pg_MainPageProc,
    1,
    kNoStringId,
    0,
    kMainVariant3SubDialogs,
    static_cast<WORD>(std::size(kMainVariant3SubDialogs))};

}  // namespace

const DialogEntry kDialog20Entry = {20, &kDialog20Layout, nullptr};
const SubDialogDescriptor kDialog20Descriptor = {532, Pg_Dialog20Proc, 20, kNoStringId, 0};
const DialogEntry kDialog35Entry = {35, &kFavSaveLayout, nullptr};
const SubDialogDescriptor kDialog35Descriptor = {929, Fav_SaveDialogProc, 35, kNoStringId, 0};
const DialogEntry kDialog36Entry = {36, &kFavManagerLayout, nullptr};
const SubDialogDescriptor kDialog36Descriptor = {930, Fav_ManagerDialogProc, 36, kNoStringId, 0};
const DialogEntry kDialog53Entry = {53, &kDialog53Layout, nullptr};
const SubDialogDescriptor kDialog53Descriptor = {3731, Ui_Dialog53Proc, 53, kNoStringId, 0};
const DialogEntry kDialog54Entry = {54, &kDialog54Layout, nullptr};
const SubDialogDescriptor kDialog54Descriptor = {3771, Ui_Dialog54Proc, 54, kNoStringId, 0};
const DialogEntry kDialog40Entry = {40, &kDialog40Layout, nullptr};
const SubDialogDescriptor kDialog40Descriptor = {3460, Sht_SubDialog40Proc, 40, kNoStringId, 0};
const DialogEntry kDialog21Entry = {21, &kDialog21Layout, nullptr};
const SubDialogDescriptor kDialog21Descriptor = {534, Pg_Dialog21Proc, 21, kNoStringId, 0};
const DialogEntry kDialog37Entry = {37, &kDialog37Layout, nullptr};
const SubDialogDescriptor kDialog37Descriptor = {867, Pg_PageListDialogProc, 37, kNoStringId, 0};
const DialogEntry kDialog48Entry = {48, &kDialog48Layout, nullptr};
const SubDialogDescriptor kDialog48Descriptor = {3670, Pg_PageListDialog48Proc, 48, kNoStringId, 0};
const DialogEntry kDialog10Entry = {10, &kDialog10Layout, nullptr};
const SubDialogDescriptor kDialog10Descriptor = {509, Pg_Dialog10Proc, 10, kNoStringId, 0};
const DialogEntry kDialog41Entry = {41, &kDialog41Layout, nullptr};
const SubDialogDescriptor kDialog41Descriptor = {3490, Sht_SubDialog41Proc, 41, kNoStringId, 0};
const DialogEntry kDialog22Entry = {22, &kDialog22Layout, nullptr};
const SubDialogDescriptor kDialog22Descriptor = {533, Job_Dialog22Proc, 22, kNoStringId, 0};
const DialogEntry kDialog42Entry = {42, &kDialog42Layout, nullptr};
const SubDialogDescriptor kDialog42Descriptor = {3340, Job_Dialog42Proc, 42, kNoStringId, 0};
const DialogEntry kDialog44Entry = {44, &kDialog44Layout, nullptr};
const SubDialogDescriptor kDialog44Descriptor = {3400, Job_Dialog44Proc, 44, kNoStringId, 0};
const DialogEntry kDialog43Entry = {43, &kDialog43Layout, nullptr};
const SubDialogDescriptor kDialog43Descriptor = {3377, Job_Dialog43Proc, 43, kNoStringId, 0};
const DialogEntry kDialog55Entry = {55, &kDialog55Layout, nullptr};
const SubDialogDescriptor kDialog55Descriptor = {3790, Pg_RangeDialogProc, 55, kNoStringId, 0};
const DialogEntry kMainPageEntry = {1, &kMainPageLayout, &kMainPageDescriptor};
const DialogEntry kMainPageVariant2Entry = {1, &kMainPageVariant2Layout,
                                            &kMainPageVariant2Descriptor};
const DialogEntry kMainPageVariant3Entry = {1, &kMainPageVariant3Layout,
                                            &kMainPageVariant3Descriptor};
