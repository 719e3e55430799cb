// The Image quality page, the document sheet's third tab, in its two layouts (template 2561 for
// models of colour class 2, without sub-dialogs), and the nested sheet of adjustment, density
// and profile pages.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/quality_items.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/picture_data.h"
#include "ui/pictures/setting_illustrations.h"

// Describes the image quality page and its nested pages almost wholly as constant tables, with
// dialog procedures that only pass a dialog index to the shared contract. Each item row joins a
// control to its setting bindings, its control type, an optional handler and type data; layouts
// gather the rows, and entries tie a layout to its index. Two layouts share index 3 and one
// procedure: one opens the nested sheet through buttons, the other holds adjustment controls
// itself. Binding counts and button counts are written by hand and must match their arrays, while
// item counts are derived.
INT_PTR CALLBACK Pg_QualityPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 3, kKindTabPage);
}

// The index 11 must agree with kDialog11Entry and with the descriptors that name this procedure,
// since it is all that tells the shared contract which page is running.
INT_PTR CALLBACK Pg_AdjustDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 11, kKindNestedPage);
}

// Index 26 pairs with kDialog26Entry in the same way.
INT_PTR CALLBACK Pg_DensityDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 26, kKindNestedPage);
}

// Index 27 pairs with kDialog27Entry in the same way.
INT_PTR CALLBACK Pg_ProfileDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 27, kKindNestedPage);
}

namespace {

// Value types and bindings.
constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;
// Several arrays here carry the same name as the setting they bind, so the quality:: qualifier is
// what selects the setting number.
constexpr SettingBinding kColourMode[] = {{quality::kColourMode, kChecks}};
constexpr SettingBinding kQuality[] = {{quality::kQuality, kChecks}};
constexpr SettingBinding kImageMode[] = {{quality::kImageMode, kChecks}};
// The handler finds its entry by setting number, so the order is free, but the item row must give
// a count of 3 to let the search reach the print mode.
constexpr SettingBinding kDependentMode[] = {
    {quality::kNoValue, 0}, {quality::kQualityMode, kChecks}, {quality::kPrintMode, kChecks}};
// Without a quality-mode entry, the picture can only show the print mode or nothing.
constexpr SettingBinding kDependentPicture[] = {{quality::kNoValue, 0},
                                                {quality::kPrintMode, kChecks}};
constexpr SettingBinding kSmoothing[] = {{1289, kChecks}};
constexpr SettingBinding kScreening[] = {{quality::kScreening, kChecks}};
constexpr SettingBinding kGreyText[] = {{1346, kChecks}};
constexpr SettingBinding kPerTarget[] = {{quality::kPerTargetAdjust, kChecks}};
// This setting decides which entry of the three adjustment arrays below is current while adjusting
// per target.
constexpr SettingBinding kTarget[] = {{quality::kAdjustTarget, kChecks}};
// Targets 0, 1, 2 and last the common value of each of the three adjustments.
constexpr SettingBinding kFirstAdjust[] = {
    {275, kChecks}, {276, kChecks}, {277, kChecks}, {274, kChecks}};
// The position is the target number, and the common value must stay last because
// Pg_AdjustTargetBinding takes the last entry when targets are not adjusted separately. Target 1
// gives 280, the common case 278.
constexpr SettingBinding kSecondAdjust[] = {
    {279, kChecks}, {280, kChecks}, {281, kChecks}, {278, kChecks}};
// Same order as the two arrays above, so that one target number picks matching settings in all
// three.
constexpr SettingBinding kThirdAdjust[] = {
    {283, kChecks}, {284, kChecks}, {285, kChecks}, {282, kChecks}};
constexpr SettingBinding kDensityInUse[] = {{quality::kDensityInUse, kChecks}};
constexpr SettingBinding kDensityColour[] = {{quality::kDensityColour, kChecks}};
// Each row of the density curve, by colour: black, cyan, magenta, yellow.
constexpr SettingBinding kDensityRow0[] = {
    {401, kChecks}, {392, kChecks}, {395, kChecks}, {398, kChecks}};
// The numbers run down the rows within a colour: cyan is 392, 393 and 394 for rows 0 to 2, magenta
// starts at 395, yellow at 398 and black at 401. One colour therefore sits at the same position in
// all three arrays.
constexpr SettingBinding kDensityRow1[] = {
    {402, kChecks}, {393, kChecks}, {396, kChecks}, {399, kChecks}};
constexpr SettingBinding kDensityRow2[] = {
    {403, kChecks}, {394, kChecks}, {397, kChecks}, {400, kChecks}};
constexpr SettingBinding kIntent[] = {{quality::kProfileIntent, kChecks}};
constexpr SettingBinding kFirstRendering[] = {{quality::kFirstRendering, kChecks}};
constexpr SettingBinding kSecondRendering[] = {{quality::kSecondRendering, kChecks}};
// The combo covers two settings, the switch and the path, so its row has a count of 2.
constexpr SettingBinding kFirstProfile[] = {{quality::kFirstProfileOn, kChecks},
                                            {quality::kFirstProfilePath, kChecks}};
// The second profile has one setting more than the first, between the switch and the path, which
// is why its combo has a handler of its own and a count of 3.
constexpr SettingBinding kSecondProfile[] = {{quality::kSecondProfileOn, kChecks},
                                             {quality::kSecondProfileOwn, kChecks},
                                             {quality::kSecondProfilePath, kChecks}};
// The label is bound to the same switch as the first entry of its combo, so both depend on one
// setting.
constexpr SettingBinding kFirstProfileLabel[] = {{quality::kFirstProfileOn, kChecks}};
constexpr SettingBinding kSecondProfileLabel[] = {{quality::kSecondProfileOn, kChecks}};

// Per-type data.
constexpr ListControlData kValueList{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
// Shared by the adjustment fields and the density fields; it brings no extra checks and no message
// string.
constexpr EditTextRules kNumberRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
constexpr BYTE kEditEvents = kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk;
// Has no number format, so the adjustments are shown as they are stored, unlike the density fields
// below.
constexpr EditControlData kSignedNumber = {
    kEditNumeric | kEditSigned, 4, &kNumberRules, nullptr, kEditEvents, nullptr};
constexpr EditItemData kSignedEdit = {&kSignedNumber};
// A density row is stored as one bit of its byte of the word and shown as that bit's exponent
// code (-4 for none, -3 to 3 for the first to the seventh cell), so edit and spin convert.
EditNumberFormat g_densityFormat = {0, 1};
// Points to the converting format above. That object may be non-constant, because only its
// address, which is fixed, goes into this constant.
constexpr EditControlData kDensityNumber = {kEditNumeric | kEditSigned, 3,           &kNumberRules,
                                            &g_densityFormat,           kEditEvents, nullptr};
constexpr EditItemData kDensityEdit = {&kDensityNumber};
// For spins whose setting holds the plain number.
constexpr SpinData kSpin = {0};
// For the density spins, which have to agree with the converting format of the edit fields beside
// them.
constexpr SpinData kDensitySpin = {1};
constexpr TrackbarData kTrack = {10, 10, 0};
// The labels using this carry a binding only so that their state can follow a setting.
constexpr LabelData kStateLabel = {kLabelStateOnly, 0};
// Both radio buttons are listed as items of their own, yet share this group and one binding, so
// they act as a single choice.
constexpr int kTargetButtons[] = {1311, 1317};
// The leading 2 is the length of the button array and has to change with it.
constexpr RadioGroupData kTargetRadio = {2, kTargetButtons};
constexpr int kIntentButtons[] = {1190, 1191, 1192};
// Likewise the 3 has to match the number of intent buttons.
constexpr RadioGroupData kIntentRadio = {3, kIntentButtons};
constexpr ButtonAction kRestore = {kButtonRestoreDefaults, nullptr};

// The adjustment pictures, stretched over their controls.
constexpr PictureData kStretched5138 = {
    nullptr, 5138, Pg_StretchedPictureProc, 0, 0, kPictureBackgroundNone, 0};
// Used by the nested adjustment page only, as the second layout has no controls for the second
// adjustment.
constexpr PictureData kStretched5139 = {
    nullptr, 5139, Pg_StretchedPictureProc, 0, 0, kPictureBackgroundNone, 0};
constexpr PictureData kStretched5140 = {
    nullptr, 5140, Pg_StretchedPictureProc, 0, 0, kPictureBackgroundNone, 0};

// Looks the picture up by page text and control, giving null when there is no such row. The item
// tables call it while static objects are being initialized, so the lookup must not depend on
// objects of other files that are set up at run time. The text must match the table it searches
// exactly.
const PictureData* Illustration(const char* where, int controlId) {
    const IllustratedItem* row = Pic_FindIllustratedItem(where, controlId);
    return row ? &row->data : nullptr;
}

// The nested sheet of the first layout; each button starts it on its own page.
constexpr SubDialogDescriptor kNestedPages[] = {
    {506, Pg_AdjustDialogProc, 11, kNoStringId, 0},
    {512, Pg_DensityDialogProc, 26, kNoStringId, 0},
    {507, Pg_ProfileDialogProc, 27, kNoStringId, 0},
};
// Serves twice: Pg_QualityNestedButton first asks the model for a name under this number, and
// without one uses the same number as the caption's string.
constexpr WORD kNestedCaption = 76;
// The 3 is the length of kNestedPages, and 506 must be the template of one of its rows, here the
// adjustment page.
constexpr NestedSheetAction kOpenAdjust = {kNestedPages, 3, 506, 0, 0, kNoStringId, kNestedCaption};
// Same sheet, started on template 512, the density page.
constexpr NestedSheetAction kOpenDensity = {kNestedPages,  3, 512, 0, 0, kNoStringId,
                                            kNestedCaption};
// Same sheet, started on template 507, the profile page.
constexpr NestedSheetAction kOpenProfile = {kNestedPages,  3, 507, 0, 0, kNoStringId,
                                            kNestedCaption};
// The kind and the data belong together: the button's handler casts the data to a
// NestedSheetAction without looking at the kind.
constexpr ButtonAction kAdjustButton = {kButtonNestedSheet, &kOpenAdjust};
constexpr ButtonAction kDensityButton = {kButtonNestedSheet, &kOpenDensity};
constexpr ButtonAction kProfileButton = {kButtonNestedSheet, &kOpenProfile};

// The open-file choices of the two profiles: the check keeps the path itself.
constexpr FileDialogAction kFirstProfileFile = {
    380, 386,         1, 0,       0,      0,   kNoStringId,      0,
    0,   kNoStringId, 0, 467,     -1,     469, Pg_ProfileChosen, 0,
    0,   0,           0, nullptr, nullptr};
// Differs from the first profile's action in three values only: 470, 468 and the check function.
// The fields are filled by position, so a change to one action usually has to be made in the same
// place in the other.
constexpr FileDialogAction kSecondProfileFile = {
    470,    386,         1,  0,   0,
    0,      kNoStringId, 0,  0,   kNoStringId,
    0,      468,         -1, 469, Pg_SecondProfileChosen,
    0,      0,           0,  0,   nullptr,
    nullptr};
// The button's item row names no handler, so the click takes the standard route and the page's own
// code comes in through the check function.
constexpr ButtonAction kFirstProfileButton = {kButtonOpenFile, &kFirstProfileFile};
constexpr ButtonAction kSecondProfileButton = {kButtonOpenFile, &kSecondProfileFile};

constexpr WORD kPicture = kControlPicture;
constexpr WORD kButton = kControlPushButton;
// Used for the density diagram, whose handler is the page's own.
constexpr WORD kOwnerPainted = 3;
// A short form for the tables, meaning that an item has no label or no string in that column.
constexpr int kNone = kNoStringId;

// The second column is the length of the binding array in the third, and handlers loop or index up
// to it, so a wrong count would read past the array or miss an entry. Each picture is bound to the
// setting of the combo it illustrates and so follows it without extra code; only 1224 and 2235
// need handlers to choose between bindings. The table is const and not constexpr because
// Illustration is called at run time.
const DialogItem kQualityPageItems[] = {
    {1079, 1, kColourMode, kControlCombo, nullptr, &kValueList, 1075, 9048, nullptr},
    {2232, 1, kColourMode, kPicture, nullptr, Illustration("Image quality 2231", 2232), kNone,
     kNone, nullptr},
    {1080, 1, kQuality, kControlCombo, nullptr, &kValueList, 1077, 9049, nullptr},
    {2233, 1, kQuality, kPicture, nullptr, Illustration("Image quality 2231", 2233), kNone, kNone,
     nullptr},
    {1093, 1, kImageMode, kControlCombo, nullptr, &kValueList, 1082, 9050, nullptr},
    {2234, 1, kImageMode, kPicture, nullptr, Illustration("Image quality 2231", 2234), kNone, kNone,
     nullptr},
    {1224, 3, kDependentMode, kControlCombo, Pg_QualityDependentCombo, &kValueList, 1084, 9051,
     nullptr},
    {2235, 2, kDependentPicture, kPicture, Pg_QualityDependentPicture,
     Illustration("Image quality 2231", 2235), kNone, kNone, nullptr},
    {1353, 1, kSmoothing, kControlCheck, nullptr, nullptr, 1353, 9052, nullptr},
    {1225, 1, kScreening, kControlCombo, nullptr, &kValueList, 1170, 9053, nullptr},
    {2236, 1, kScreening, kPicture, nullptr, Illustration("Image quality 2231", 2236), kNone, kNone,
     nullptr},
    {1087, 0, nullptr, kButton, Pg_QualityNestedButton, &kAdjustButton, kNone, kNone, nullptr},
    {1091, 0, nullptr, kButton, Pg_QualityNestedButton, &kDensityButton, kNone, kNone, nullptr},
    {1088, 0, nullptr, kButton, Pg_QualityNestedButton, &kProfileButton, kNone, kNone, nullptr},
    {1090, 0, nullptr, kButton, Pg_QualityDefaultsButton, &kRestore, kNone, kNone, nullptr},
};
// A picture, its label and its combo share one help number, for example 2232, 1075 and 1079 all
// give 2000. The zero pair marks the end, as the layout passes no count for this map.
constexpr HelpMapEntry kQualityPageHelp[] = {
    {2232, 2000},  {1075, 2000}, {1079, 2000}, {1353, 2005}, {2233, 2010},  {1077, 2010},
    {1080, 2010},  {2234, 2015}, {1082, 2015}, {1093, 2015}, {2235, 2020},  {1084, 2020},
    {1224, 2020},  {1087, 2050}, {1091, 2060}, {1088, 2070}, {2236, 20000}, {1170, 20000},
    {1225, 20000}, {1090, 1190}, {0, 0}};

// The second layout puts the first and third adjustments on the page itself instead of on a nested
// sheet. Edit, spin, trackbar and labels of one adjustment share one binding array and one
// handler, so they move to another target together. With separate targets on and target 0 chosen,
// the first group works on 275 and the third on 283. The restore button takes the plain handler,
// which has no job-type lock.
const DialogItem kQualityVariantItems[] = {
    {1080, 1, kQuality, kControlCombo, nullptr, &kValueList, 1077, 9054, nullptr},
    {2233, 1, kQuality, kPicture, nullptr, Illustration("Image quality 2561", 2233), kNone, kNone,
     nullptr},
    {1081, 1, kGreyText, kControlCombo, nullptr, &kValueList, 1078, 9281, nullptr},
    {2234, 1, kGreyText, kPicture, nullptr, Illustration("Image quality 2561", 2234), kNone, kNone,
     nullptr},
    {1311, 1, kPerTarget, kControlRadio, nullptr, &kTargetRadio, kNone, kNone, nullptr},
    {1317, 1, kPerTarget, kControlRadio, nullptr, &kTargetRadio, kNone, kNone, nullptr},
    {1098, 1, kTarget, kControlList, nullptr, &kValueList, 3560, 9055, nullptr},
    {1094, 4, kFirstAdjust, kControlEdit, Pg_AdjustTargetBinding, &kSignedEdit, kNone, kNone,
     nullptr},
    {3563, 4, kFirstAdjust, kControlSpin, Pg_AdjustTargetBinding, &kSpin, kNone, kNone, nullptr},
    {1097, 4, kFirstAdjust, kControlTrackbar, Pg_AdjustTargetBinding, &kTrack, kNone, kNone,
     nullptr},
    {1147, 4, kFirstAdjust, kControlLabel, Pg_AdjustTargetBinding, &kStateLabel, kNone, kNone,
     nullptr},
    {1146, 4, kFirstAdjust, kControlLabel, Pg_AdjustTargetBinding, &kStateLabel, kNone, kNone,
     nullptr},
    {1103, 4, kThirdAdjust, kControlEdit, Pg_AdjustTargetBinding, &kSignedEdit, kNone, kNone,
     nullptr},
    {3562, 4, kThirdAdjust, kControlSpin, Pg_AdjustTargetBinding, &kSpin, kNone, kNone, nullptr},
    {1104, 4, kThirdAdjust, kControlTrackbar, Pg_AdjustTargetBinding, &kTrack, kNone, kNone,
     nullptr},
    {1151, 4, kThirdAdjust, kControlLabel, Pg_AdjustTargetBinding, &kStateLabel, kNone, kNone,
     nullptr},
    {1150, 4, kThirdAdjust, kControlLabel, Pg_AdjustTargetBinding, &kStateLabel, kNone, kNone,
     nullptr},
    {1100, 0, nullptr, kPicture, nullptr, &kStretched5138, kNone, kNone, nullptr},
    {1110, 0, nullptr, kPicture, nullptr, &kStretched5140, kNone, kNone, nullptr},
    {kAdjustPreviewControl, 0, nullptr, 0, Pic_PictureItemHandler, nullptr, kNone, kNone, nullptr},
    {1090, 0, nullptr, kButton, Pg_QualityDefaultsButtonPlain, &kRestore, kNone, kNone, nullptr},
};
// Control numbers that have no item row, ended by kNoStringId because the layout stores no count.
constexpr int kQualityVariantExtras[] = {3561, kNoStringId};

// Three adjustments, each with an edit, a spin and a trackbar on the same array. With separate
// targets on and target 2 chosen, they work on 277, 281 and 285; with them off, on the common 274,
// 278 and 282. A control added to a group needs Pg_AdjustTargetBinding as well, or it would not
// follow the target with the others.
const DialogItem kDialog11Items[] = {
    {1311, 1, kPerTarget, kControlRadio, nullptr, &kTargetRadio, kNone, kNone, nullptr},
    {1317, 1, kPerTarget, kControlRadio, nullptr, &kTargetRadio, kNone, kNone, nullptr},
    {1098, 1, kTarget, kControlList, nullptr, &kValueList, 3530, 9002, nullptr},
    {1094, 4, kFirstAdjust, kControlEdit, Pg_AdjustTargetBinding, &kSignedEdit, 1173, 9003,
     nullptr},
    {1099, 4, kSecondAdjust, kControlEdit, Pg_AdjustTargetBinding, &kSignedEdit, 1106, 9004,
     nullptr},
    {1103, 4, kThirdAdjust, kControlEdit, Pg_AdjustTargetBinding, &kSignedEdit, 1107, 9005,
     nullptr},
    {3531, 4, kFirstAdjust, kControlSpin, Pg_AdjustTargetBinding, &kSpin, kNone, kNone, nullptr},
    {3533, 4, kSecondAdjust, kControlSpin, Pg_AdjustTargetBinding, &kSpin, kNone, kNone, nullptr},
    {3532, 4, kThirdAdjust, kControlSpin, Pg_AdjustTargetBinding, &kSpin, kNone, kNone, nullptr},
    {1097, 4, kFirstAdjust, kControlTrackbar, Pg_AdjustTargetBinding, &kTrack, kNone, kNone,
     nullptr},
    {1101, 4, kSecondAdjust, kControlTrackbar, Pg_AdjustTargetBinding, &kTrack, kNone, kNone,
     nullptr},
    {1104, 4, kThirdAdjust, kControlTrackbar, Pg_AdjustTargetBinding, &kTrack, kNone, kNone,
     nullptr},
    {1100, 0, nullptr, kPicture, nullptr, &kStretched5138, kNone, kNone, nullptr},
    {1102, 0, nullptr, kPicture, nullptr, &kStretched5139, kNone, kNone, nullptr},
    {1110, 0, nullptr, kPicture, nullptr, &kStretched5140, kNone, kNone, nullptr},
    {kAdjustPreviewControl, 0, nullptr, 0, Pic_PictureItemHandler, nullptr, kNone, kNone, nullptr},
};
// Four of these labels are bound items in the second layout; on this page they are listed only as
// extras.
constexpr int kDialog11Extras[] = {1146, 1147, 1148, 1149, 1150, 1151, kNoStringId};

// Each density row is an edit and a spin on the same array, such as 2600 and 2603 for row 0, and
// both use Pg_DensityRowBinding so that they stay on the same colour. Their type data must convert
// alike, or the two would show different numbers for one stored word. The diagram has no binding,
// so its handler has to find the values itself.
const DialogItem kDialog26Items[] = {
    {1227, 1, kDensityInUse, kControlCheck, nullptr, nullptr, 1227, 9000, nullptr},
    {1228, 1, kDensityColour, kControlList, nullptr, &kValueList, 2606, 9001, nullptr},
    {2600, 4, kDensityRow0, kControlEdit, Pg_DensityRowBinding, &kDensityEdit, 1260, kNone,
     nullptr},
    {2601, 4, kDensityRow1, kControlEdit, Pg_DensityRowBinding, &kDensityEdit, 1261, kNone,
     nullptr},
    {2602, 4, kDensityRow2, kControlEdit, Pg_DensityRowBinding, &kDensityEdit, 1262, kNone,
     nullptr},
    {2603, 4, kDensityRow0, kControlSpin, Pg_DensityRowBinding, &kDensitySpin, kNone, kNone,
     nullptr},
    {2604, 4, kDensityRow1, kControlSpin, Pg_DensityRowBinding, &kDensitySpin, kNone, kNone,
     nullptr},
    {2605, 4, kDensityRow2, kControlSpin, Pg_DensityRowBinding, &kDensitySpin, kNone, kNone,
     nullptr},
    {kDensityDiagramControl, 0, nullptr, kOwnerPainted, Pg_DensityDiagram, nullptr, kNone, kNone,
     nullptr},
};

// The intent is one setting spread over three radio buttons. The profile combos and their labels
// have handlers because they depend on more than one plain value, while the two rendering combos
// need none. The restore button has its own handler here instead of the one the quality page uses.
const DialogItem kDialog27Items[] = {
    {1190, 1, kIntent, kControlRadio, nullptr, &kIntentRadio, kNone, kNone, nullptr},
    {1191, 1, kIntent, kControlRadio, nullptr, &kIntentRadio, kNone, kNone, nullptr},
    {1192, 1, kIntent, kControlRadio, nullptr, &kIntentRadio, kNone, kNone, nullptr},
    {1196, 1, kFirstRendering, kControlCombo, nullptr, &kValueList, 1193, 9136, nullptr},
    {1195, 1, kSecondRendering, kControlCombo, nullptr, &kValueList, 1194, 9137, nullptr},
    {1000, 0, nullptr, kButton, nullptr, &kFirstProfileButton, kNone, kNone, nullptr},
    {1001, 0, nullptr, kButton, nullptr, &kSecondProfileButton, kNone, kNone, nullptr},
    {1081, 2, kFirstProfile, kControlCombo, Pg_ProfileCombo, &kValueList, kNone, kNone, nullptr},
    {1082, 3, kSecondProfile, kControlCombo, Pg_SecondProfileCombo, &kValueList, kNone, kNone,
     nullptr},
    {1076, 1, kFirstProfileLabel, kControlLabel, Pg_ProfileLabel, &kStateLabel, kNone, kNone,
     nullptr},
    {1078, 1, kSecondProfileLabel, kControlLabel, Pg_ProfileLabel, &kStateLabel, kNone, kNone,
     nullptr},
    {1090, 0, nullptr, kButton, Pg_ProfileDefaultsButton, &kRestore, kNone, kNone, nullptr},
};

// Takes the array by reference, so its length comes from the type and a layout's count cannot
// drift from its table; passing a pointer would not compile.
template <size_t N>
constexpr DWORD CountOf(const DialogItem (&)[N]) {
    return static_cast<DWORD>(N);
}

// The only nested page with extras; like the other two it has no help map.
const DialogLayout kDialog11Layout = {kDialog11Items, CountOf(kDialog11Items), 8888,
                                      nullptr,        kDialog11Extras,         0};
const DialogLayout kDialog26Layout = {
    kDialog26Items, CountOf(kDialog26Items), 8888, nullptr, nullptr, 0};
const DialogLayout kDialog27Layout = {
    kDialog27Items, CountOf(kDialog27Items), 8888, nullptr, nullptr, 0};
// The first layout has a help map and no extras.
const DialogLayout kQualityPageLayout = {kQualityPageItems,
                                         CountOf(kQualityPageItems),
                                         kTabPageHelpContext,
                                         kQualityPageHelp,
                                         nullptr,
                                         0};
// The second layout is the reverse: extras but no help map.
const DialogLayout kQualityPageVariantLayout = {
    kQualityVariantItems,  CountOf(kQualityVariantItems),
    kTabPageHelpContext,   nullptr,
    kQualityVariantExtras, 0};

// The entries are defined further down, but only their addresses are taken here, so the order of
// definition does no harm.
constexpr const DialogEntry* kQualitySubDialogs[] = {&kDialog11Entry, &kDialog26Entry,
                                                     &kDialog27Entry};
// The template 2231 is also the number in the text by which this layout's pictures are looked up.
// The count is taken from the array, so a new sub-dialog needs adding in one place only.
const DialogDescriptor kQualityPageDescriptor = {2231,
                                                 Pg_QualityPageProc,
                                                 3,
                                                 kNoStringId,
                                                 0,
                                                 kQualitySubDialogs,
                                                 static_cast<WORD>(std::size(kQualitySubDialogs))};
// Keeps the procedure and index of the first layout, so the procedure cannot tell the two apart;
// the entry in use decides which items apply. It has no sub-dialogs because its table has no
// nested-sheet buttons.
const DialogDescriptor kQualityPageVariantDescriptor = {
    2561, Pg_QualityPageProc, 3, kNoStringId, 0, nullptr, 0};

}  // namespace

// The last field is null, as a nested page is described by a SubDialogDescriptor instead.
const DialogEntry kDialog11Entry = {11, &kDialog11Layout, nullptr};
// Repeats the first row of kNestedPages, so the template, procedure and index have to be changed
// in both places.
const SubDialogDescriptor kDialog11Descriptor = {506, Pg_AdjustDialogProc, 11, kNoStringId, 0};
const DialogEntry kDialog26Entry = {26, &kDialog26Layout, nullptr};
// Must stay equal to the second row of kNestedPages.
const SubDialogDescriptor kDialog26Descriptor = {512, Pg_DensityDialogProc, 26, kNoStringId, 0};
const DialogEntry kDialog27Entry = {27, &kDialog27Layout, nullptr};
// Must stay equal to the third row of kNestedPages.
const SubDialogDescriptor kDialog27Descriptor = {507, Pg_ProfileDialogProc, 27, kNoStringId, 0};
// Layout and descriptor must come from the same variant, since the item numbers belong to the
// descriptor's template.
const DialogEntry kQualityPageEntry = {3, &kQualityPageLayout, &kQualityPageDescriptor};
// Carries the same index 3 as the entry above, so a lookup by index alone would not distinguish
// them.
const DialogEntry kQualityPageVariantEntry = {3, &kQualityPageVariantLayout,
                                              &kQualityPageVariantDescriptor};
