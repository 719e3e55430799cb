// The two page list dialogs of the Main page: dialog 37 (three switches with their sources, the
// page-number list field and the details of the listed pages) and dialog 48 (the same switches
// and field with one insert option).
#include <iterator>

#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_list_field.h"
#include "ui/pages/page_procedure.h"

// Hands each message to the shared dialog contract with the fixed number 37. The same 37 stands in
// kDialog37Entry and kDialog37Descriptor, so a renumbering has to touch all three.
INT_PTR CALLBACK Pg_PageListDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 37, kKindModalDialog);
}

// Differs from the procedure of dialog 37 in nothing but the number it passes on, which likewise
// recurs in the entry and descriptor for 48.
INT_PTR CALLBACK Pg_PageListDialog48Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 48, kKindModalDialog);
}

namespace {

// Each binding in the tables below asks for both checks, so a setting is looked at when its page
// activates and again after a change.
constexpr WORD kBoth = kCheckAtActivation | kCheckAfterChange;

// DialogItem takes a pointer to bindings and a count, so even a single setting needs an array of
// its own. Rows that share a setting point at the same array: k410, for example, serves controls
// 1623 and 1634.
constexpr SettingBinding k404[] = {{404, kBoth}};
constexpr SettingBinding k405[] = {{405, kBoth}};
constexpr SettingBinding k406[] = {{406, kBoth}};
constexpr SettingBinding k407[] = {{407, kBoth}};
constexpr SettingBinding k408[] = {{408, kBoth}};
constexpr SettingBinding k409[] = {{409, kBoth}};
constexpr SettingBinding k410[] = {{410, kBoth}};
constexpr SettingBinding k411[] = {{411, kBoth}};
constexpr SettingBinding k412[] = {{412, kBoth}};
constexpr SettingBinding k413[] = {{413, kBoth}};
constexpr SettingBinding k414[] = {{414, kBoth}};
constexpr SettingBinding k447[] = {{447, kBoth}};
// Used by dialog 48 alone, for check box 3671.
constexpr SettingBinding k1340[] = {{1340, kBoth}};
// The order is the list's order: the field code pairs the nth number with the nth binding, so the
// first page goes to 1834 and the twentieth to 1853. Reordering these would reorder the stored
// list.
constexpr SettingBinding kPageNumbers[kPageListMaximumCount] = {
    {1834, kBoth}, {1835, kBoth}, {1836, kBoth}, {1837, kBoth}, {1838, kBoth},
    {1839, kBoth}, {1840, kBoth}, {1841, kBoth}, {1842, kBoth}, {1843, kBoth},
    {1844, kBoth}, {1845, kBoth}, {1846, kBoth}, {1847, kBoth}, {1848, kBoth},
    {1849, kBoth}, {1850, kBoth}, {1851, kBoth}, {1852, kBoth}, {1853, kBoth}};
static_assert(std::size(kPageNumbers) == kPageListMaximumCount);

constexpr ListControlData kValues{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr ValuePictureData kPicture{1, 0, 0};
// Pg_PageListField casts its type data to EditItemData and reads the edit rules through it, so the
// page list rows must pass this object and not kPageListEdit itself.
constexpr EditItemData kPageListItem{&kPageListEdit};

// The second value of a row is the length of its binding array: 1 everywhere except the page list
// row, which covers all twenty page settings. Constraint rows 1623 and 1624 share their settings
// with combos 1634 and 1640, and pictures 1569 and 1570 share theirs with combos 1638 and 1642.
constexpr DialogItem kDialog37Items[] = {
    {1620, 1, k404, kControlCheck, nullptr, nullptr, 1620, 9009, nullptr},
    {1621, 1, k405, kControlCheck, nullptr, nullptr, 1621, 9011, nullptr},
    {1622, 1, k406, kControlCheck, nullptr, nullptr, 1622, 9013, nullptr},
    {1628, 1, k407, kControlCombo, nullptr, &kValues, 1625, 9010, nullptr},
    {1629, 1, k408, kControlCombo, nullptr, &kValues, 1626, 9012, nullptr},
    {1630, 1, k409, kControlCombo, nullptr, &kValues, 1627, 9014, nullptr},
    {kPageListControl, kPageListMaximumCount, kPageNumbers, kControlEdit, Pg_PageListField,
     &kPageListItem, 1631, 9015, nullptr},
    {1623, 1, k410, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1624, 1, k411, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1634, 1, k410, kControlCombo, nullptr, &kValues, 1633, 9016, nullptr},
    {1636, 1, k414, kControlCombo, nullptr, &kValues, 1635, 9017, nullptr},
    {1638, 1, k412, kControlCombo, nullptr, &kValues, 1637, 9018, nullptr},
    {1640, 1, k411, kControlCombo, nullptr, &kValues, 1639, 9019, nullptr},
    {1646, 1, k447, kControlCombo, nullptr, &kValues, 1645, 9020, nullptr},
    {1642, 1, k413, kControlCombo, nullptr, &kValues, 1641, 9021, nullptr},
    {1569, 1, k412, kControlValuePicture, nullptr, &kPicture, kNoStringId, kNoStringId, nullptr},
    {1570, 1, k413, kControlValuePicture, nullptr, &kPicture, kNoStringId, kNoStringId, nullptr},
};
// Pairs of control id and help number. The layout gets no length for this table, so the {0, 0}
// pair has to stay last.
constexpr HelpMapEntry kDialog37Help[] = {{1620, 1250}, {1621, 1230},  {1622, 1210}, {1628, 1221},
                                          {1629, 1241}, {1630, 1260},  {1632, 1270}, {1623, 1310},
                                          {1624, 1360}, {1634, 1320},  {1636, 1330}, {1638, 1340},
                                          {1640, 1370}, {1646, 12010}, {1642, 1380}, {1569, 1350},
                                          {1570, 1390}, {1643, 1275},  {0, 0}};

// Each check box is followed by its combo here, while dialog 37 lists the three check boxes first.
// Constraint row 1624 is bound to 447 in this dialog but to 411 in dialog 37, so the two rows
// cannot be merged.
constexpr DialogItem kDialog48Items[] = {
    {1620, 1, k404, kControlCheck, nullptr, nullptr, 1620, 9009, nullptr},
    {3671, 1, k1340, kControlCheck, nullptr, nullptr, 3671, 9259, nullptr},
    {1628, 1, k407, kControlCombo, nullptr, &kValues, 1625, 9010, nullptr},
    {1621, 1, k405, kControlCheck, nullptr, nullptr, 1621, 9011, nullptr},
    {1629, 1, k408, kControlCombo, nullptr, &kValues, 1626, 9012, nullptr},
    {1622, 1, k406, kControlCheck, nullptr, nullptr, 1622, 9013, nullptr},
    {1630, 1, k409, kControlCombo, nullptr, &kValues, 1627, 9014, nullptr},
    {kPageListControl, kPageListMaximumCount, kPageNumbers, kControlEdit, Pg_PageListField,
     &kPageListItem, 1631, 9015, nullptr},
    {1624, 1, k447, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1646, 1, k447, kControlCombo, nullptr, &kValues, 1645, 9020, nullptr},
};
// Controls that also appear in dialog 37's map keep the same help number, such as 1620 with 1250.
constexpr HelpMapEntry kDialog48Help[] = {{1620, 1250}, {3671, 12200}, {1628, 1221}, {1621, 1230},
                                          {1629, 1241}, {1622, 1210},  {1630, 1260}, {1632, 1270},
                                          {1624, 1360}, {1646, 12010}, {1643, 1275}, {1566, 1280},
                                          {1567, 1285}, {1568, 1290},  {1644, 1270}, {0, 0}};

// The item count comes from std::size, so a row added to the table is picked up without a second
// edit.
constexpr DialogLayout kDialog37Layout = {
    kDialog37Items, std::size(kDialog37Items), 1295, kDialog37Help, nullptr, 0};
constexpr DialogLayout kDialog48Layout = {
    kDialog48Items, std::size(kDialog48Items), 12100, kDialog48Help, nullptr, 0};

}  // namespace

// The entry and its descriptor point to constants with static storage, so nothing here has to be
// built or released at run time.
const DialogEntry kDialog37Entry = {37, &kDialog37Layout, nullptr};
const SubDialogDescriptor kDialog37Descriptor = {867, Pg_PageListDialogProc, 37, kNoStringId, 0};
const DialogEntry kDialog48Entry = {48, &kDialog48Layout, nullptr};
const SubDialogDescriptor kDialog48Descriptor = {3670, Pg_PageListDialog48Proc, 48, kNoStringId, 0};
