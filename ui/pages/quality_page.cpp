// The Image quality page, the document sheet's third tab, in its two layouts (template 2561 for
// models of colour class 2, without sub-dialogs), and the nested sheet of adjustment, density
// and profile pages.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Pg_QualityPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 3, kKindTabPage);
}

INT_PTR CALLBACK Pg_AdjustDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 11, kKindNestedPage);
}

INT_PTR CALLBACK Pg_DensityDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 26, kKindNestedPage);
}

INT_PTR CALLBACK Pg_ProfileDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 27, kKindNestedPage);
}

namespace {

constexpr DialogLayout kDialog11Layout = {nullptr, 0, 8888, nullptr, nullptr, 0};
constexpr DialogLayout kDialog26Layout = {nullptr, 0, 8888, nullptr, nullptr, 0};
constexpr DialogLayout kDialog27Layout = {nullptr, 0, 8888, nullptr, nullptr, 0};
constexpr DialogLayout kQualityPageLayout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr DialogLayout kQualityPageVariantLayout = {nullptr, 0,       kTabPageHelpContext,
                                                    nullptr, nullptr, 0};

constexpr const DialogEntry* kQualitySubDialogs[] = {&kDialog11Entry, &kDialog26Entry,
                                                     &kDialog27Entry};
const DialogDescriptor kQualityPageDescriptor = {2231,
                                                 Pg_QualityPageProc,
                                                 3,
                                                 kNoStringId,
                                                 0,
                                                 kQualitySubDialogs,
                                                 static_cast<WORD>(std::size(kQualitySubDialogs))};
const DialogDescriptor kQualityPageVariantDescriptor = {
    2561, Pg_QualityPageProc, 3, kNoStringId, 0, nullptr, 0};

}  // namespace

const DialogEntry kDialog11Entry = {11, &kDialog11Layout, nullptr};
const SubDialogDescriptor kDialog11Descriptor = {506, Pg_AdjustDialogProc, 11, kNoStringId, 0};
const DialogEntry kDialog26Entry = {26, &kDialog26Layout, nullptr};
const SubDialogDescriptor kDialog26Descriptor = {512, Pg_DensityDialogProc, 26, kNoStringId, 0};
const DialogEntry kDialog27Entry = {27, &kDialog27Layout, nullptr};
const SubDialogDescriptor kDialog27Descriptor = {507, Pg_ProfileDialogProc, 27, kNoStringId, 0};
const DialogEntry kQualityPageEntry = {3, &kQualityPageLayout, &kQualityPageDescriptor};
const DialogEntry kQualityPageVariantEntry = {3, &kQualityPageVariantLayout,
                                              &kQualityPageVariantDescriptor};
