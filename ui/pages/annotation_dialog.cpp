// The annotation dialog (25) opened from the Watermark tab.
#include <iterator>

#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"

INT_PTR CALLBACK Ann_Dialog25Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 25, kKindModalDialog);
}

namespace {

constexpr int kEndOfControls = -3;

constexpr HelpMapEntry kAnnotationHelp[] = {
    {1396, 9210}, {1578, 9210}, {1579, 9220}, {1581, 9225}, {1580, 9225}, {1586, 9230},
    {1587, 9230}, {1369, 9235}, {1613, 9240}, {1603, 9240}, {1604, 9240}, {1605, 9240},
    {1606, 9240}, {1607, 9240}, {1608, 9240}, {1582, 9245}, {1583, 9245}, {1584, 9250},
    {1585, 9255}, {1609, 9240}, {1610, 9240}, {1611, 9240}, {1612, 9240}, {1092, 1520},
    {1091, 1530}, {1614, 1190}, {1341, 7777}, {0, 0}};
constexpr int kAnnotationExtras[] = {1396, 1609, 1612, 1610, 1611, 1613, kEndOfControls};

constexpr DialogLayout kDialog25Layout = {nullptr, 0, 9260, kAnnotationHelp, kAnnotationExtras, 0};

}  // namespace

const DialogEntry kDialog25Entry = {25, &kDialog25Layout, nullptr};
const SubDialogDescriptor kDialog25Descriptor = {536, Ann_Dialog25Proc, 25, kNoStringId, 0};
