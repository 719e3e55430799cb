// The Options page, the device sheet's last tab: the printer's installed options.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/options_items.h"
#include "ui/pages/page_procedure.h"
#include "ui/pictures/picture_control.h"

// Describes the page in constant tables and passes its messages to the shared page procedure.
// Binding arrays list the settings a control can stand for; the item rows tie them to a control
// kind, a handler and its data; layout, descriptor and entry tie the rows to the help and the
// procedure. For rows with several settings, handlers choose the current one from the list
// selection or the shown tray. The number 6 is repeated in procedure, descriptor and entry, and
// the handlers look items up under it, so all must agree.
INT_PTR CALLBACK Pg_OptionsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 6, kKindTabPage);
}

namespace {

constexpr WORD kBoth = kCheckAtActivation | kCheckAfterChange;

#define B(id)        \
    SettingBinding { \
        id, kBoth    \
    }
// Shared by list 1046 and combo 3742, which lets the combo be bound to whichever setting the list
// has selected.
constexpr SettingBinding kInstallable[] = {
    B(4355), B(4097), B(4362), B(4098), B(4359), B(4099), B(4100), B(4101), B(4102),
    B(4103), B(4105), B(4106), B(4107), B(4108), B(4109), B(4110), B(4111), B(4112),
    B(4113), B(4114), B(4115), B(4116), B(4117), B(4118), B(4119), B(4120), B(5154),
    B(4121), B(4122), B(5158), B(4356), B(4358), B(4123), B(4124), B(4125), B(4126),
    B(4127), B(4128), B(4360), B(4361), B(4353), B(4354), B(4357), B(5125)};
// The item rows repeat 44 as a plain number; this stops the build if the array changes without
// them.
static_assert(std::size(kInstallable) == 44);

// Builds two runs of fifteen consecutive settings: for 6145 and 6220, rows 0 to 14 are 6145 to
// 6159 and rows 15 to 29 are 6220 to 6234.
template <WORD First, WORD Second>
constexpr auto TrayColumn() {
    // The array is wrapped in a struct because a function cannot return a bare array.
    struct Column {
        SettingBinding rows[30];
    } column{};
    for (WORD n = 0; n < 15; ++n) {
        column.rows[n] = B(static_cast<WORD>(First + n));
        column.rows[15 + n] = B(static_cast<WORD>(Second + n));
    }
    return column;
}
constexpr auto kFirstColumn = TrayColumn<6145, 6220>();
constexpr auto kSecondColumn = TrayColumn<6160, 6235>();
constexpr auto kThirdColumn = TrayColumn<6175, 6250>();

// 36907 is the binding for a tray without a name of its own; the tray name handler switches
// between it and the others.
constexpr SettingBinding kTrayNames[] = {B(36907), B(6401), B(6402), B(6403), B(6404), B(6405)};
constexpr SettingBinding kShown[] = {B(8208)};
constexpr SettingBinding kReadable[] = {B(36895)};
constexpr SettingBinding kAddressBinding[] = {B(8209)};
constexpr SettingBinding kStatusBinding[] = {B(5199)};
constexpr SettingBinding kPageBinding[] = {B(8210)};
constexpr SettingBinding k4129[] = {B(4129)};
constexpr SettingBinding kBinFlags[] = {B(4609), B(4610), B(4611), B(4612), B(4614),
                                        B(4615), B(4616), B(4617), B(4618), B(4619),
                                        B(4613), B(4621), B(4622)};
#undef B

// Here the rows are the settings themselves; the lists using kValuesData show the values of one
// setting.
constexpr ListControlData kOptionListData{
    kListOfSettings, kListTextName | kListTextValue, 100, 0, nullptr, {}, nullptr};
constexpr ListControlData kValuesData{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr EditControlData kNameRecord{kEditScratchMode, 24, nullptr, nullptr, 0, nullptr};
constexpr EditControlData kAddressRecord{kEditScratchMode, 21, nullptr, nullptr, 0, nullptr};
constexpr EditItemData kNameData{&kNameRecord};
constexpr EditItemData kAddressData{&kAddressRecord};
// The click's work is done in Pg_OptionsReadButton, not by the button's default action.
constexpr ButtonAction kReadAction{kButtonNothing, nullptr};
constexpr BYTE kLabelAfter[] = {kOptionLabelFollowsControl};

}  // namespace

// The second field must equal the length of the binding array beside it. Handlers compare or look
// up several of these control ids directly, so renumbering a control means changing them too.
const DialogItem kOptionsPageItems[] = {
    {1046, 44, kInstallable, kControlList, nullptr, &kOptionListData, kNoStringId, kNoStringId,
     nullptr},
    {3742, 44, kInstallable, kControlCombo, Pg_OptionsValueCombo, &kValuesData, 3741, 9088,
     nullptr},
    {1310, 0, nullptr, 0, Pic_PictureItemHandler, nullptr, kNoStringId, kNoStringId, nullptr},
    {1739, 1, kShown, kControlList, Pg_OptionsTrayList, &kValuesData, 1740, 9089, nullptr},
    {1743, 30, kFirstColumn.rows, kControlCombo, Pg_OptionsTrayCombo, &kValuesData, 1745, 9090,
     nullptr},
    {1744, 30, kSecondColumn.rows, kControlCombo, Pg_OptionsTrayCombo, &kValuesData, 1746, 9091,
     nullptr},
    {1741, 30, kThirdColumn.rows, kControlCombo, Pg_OptionsTrayCombo, &kValuesData, 1747, 9092,
     nullptr},
    {1752, 6, kTrayNames, kControlEdit, Pg_OptionsTrayNameEdit, &kNameData, kNoStringId,
     kNoStringId, kLabelAfter},
    {1749, 1, kReadable, kControlPushButton, Pg_OptionsReadButton, &kReadAction, kNoStringId,
     kNoStringId, nullptr},
    {1738, 1, kReadable, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1750, 1, kAddressBinding, kControlEdit, Pg_OptionsAddressEdit, &kAddressData, 1751,
     kNoStringId, nullptr},
    {1753, 1, kStatusBinding, kControlCheck, Pg_OptionsStatusCheck, nullptr, 1753, 9312, nullptr},
    {kDialogItself, 1, kPageBinding, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1013, 1, k4129, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1189, 13, kBinFlags, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
};
static_assert(std::size(kOptionsPageItems) == kOptionsPageItemCount);

// A label shares the topic of its control, as 1745 does with 1743. The pair of zeros ends the
// table.
const HelpMapEntry kOptionsPageHelp[] = {
    {1046, 5000},  {3742, 50080}, {1310, 5010},  {1739, 50010}, {1743, 50030}, {1744, 50040},
    {1741, 50050}, {1752, 50060}, {1749, 50020}, {1750, 50070}, {1753, 50090}, {1050, 5000},
    {1330, 5010},  {3740, 50080}, {3741, 50080}, {1740, 50010}, {1745, 50030}, {1746, 50040},
    {1747, 50050}, {1748, 50060}, {1751, 50070}, {1090, 1190},  {0, 0}};
// Controls without an item row of their own, ended by kNoStringId. The tray name handler sets the
// state of 1748 itself.
const int kOptionsExtraControls[] = {1050, 3740, 1748, kNoStringId};

namespace {

const DialogLayout kOptionsPageLayout = {kOptionsPageItems,     kOptionsPageItemCount,
                                         kTabPageHelpContext,   kOptionsPageHelp,
                                         kOptionsExtraControls, 0};

const DialogDescriptor kOptionsPageDescriptor = {
    503, Pg_OptionsPageProc, 6, kNoStringId, 0, nullptr, 0};

}  // namespace

const DialogEntry kOptionsPageEntry = {6, &kOptionsPageLayout, &kOptionsPageDescriptor};
