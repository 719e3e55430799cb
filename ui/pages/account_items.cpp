// The Account page's controls: the owner mode and its user name and password, which setting
// each shows following the owner mode and the set chosen in 5163, the account details of
// the variant's dialog, and what a user without the right to change the printer may still do
// (the set-1 details stay his own).
#include "ui/pages/account_items.h"

#include <cstring>
#include <iterator>

#include "win/prsht.h"

#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/dme_map.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ui/base/text_checks.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

extern const SubDialogDescriptor kDialog23Descriptor;
extern const SubDialogDescriptor kDialog24Descriptor;
extern const SubDialogDescriptor kDialog47Descriptor;

namespace {

// The bit index is added to 0xFFFF0000, so Capability(24) is 0xFFFF0018. The result carries an
// index, not a mask, and the constants cannot be combined with a bitwise or.
constexpr DWORD Capability(int bit) {
    return 0xFFFF0000u + static_cast<DWORD>(bit);
}
constexpr DWORD kModeZeroUsedBit = Capability(24);
constexpr DWORD kDetailsDialogBit = Capability(25);
constexpr DWORD kProtectedPasswordBit = Capability(30);
constexpr DWORD kNoSecondUserBit = Capability(44);

constexpr WORD kOwnerModeSet0 = 5127;
constexpr WORD kOwnerModeSet1 = 5178;
// The default for this setting differs by reader: the user name edit takes an absent value as on,
// the details button as off.
constexpr WORD kAccountFieldsOn = 5203;
constexpr WORD kPromptAtPrint = 5186;
constexpr WORD kChoiceSet0 = 5164;
constexpr WORD kChoiceSet1 = 5165;
constexpr int kOwnerModeCombo = 1061;
constexpr int kSecondUserEdit = 3531;
constexpr int kSecondPasswordEdit = 3532;
constexpr int kMessageCaption = 265;
constexpr int kNameRequired = 5191;
// Owner modes 4 and 6 leave room for the nine bytes the job header adds to the name.
constexpr LONG kHeaderRoom = 9;

// Hands the message to the control's default behaviour. The handlers below wrap it: what the
// behaviour must find ready is done before the call, and what it could overwrite is done after it.
// 0 when the context has no default handler.
INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}

SheetState* StateOf(const MessageContext* context) {
    return Sht_GetWindowState(Sht_GetContextWindow(context));
}
int HasCapability(const MessageContext* context, DWORD bit) {
    return Sht_TestCapability(StateOf(context), bit);
}

LONG ReadSetting(const MessageContext* context, WORD ddmid, LONG otherwise) {
    LONG value = 0;
    return Sht_GetSetting(context, ddmid, &value) ? value : otherwise;
}

void EnableWithLabel(HWND dialog, const DialogItem* item, int controlId, BOOL enable) {
    EnableWindow(GetDlgItem(dialog, controlId), enable);
    if (item && item->labelId != kNoStringId)
        EnableWindow(GetDlgItem(dialog, item->labelId), enable);
}

// Returns 0 and leaves the current binding alone when the item's table does not list the setting.
int SelectBinding(HWND dialog, const DialogItem* item, WORD ddmid) {
    int index = 0;
    if (!Sht_FindBindingIndex(item, ddmid, &index)) return 0;
    return Sht_SetCurrentBinding(dialog, item, index);
}

// The text shown in a control, at most `capacity` - 1 characters.
int ControlText(HWND dialog, int controlId, WCHAR* text, int capacity) {
    text[0] = 0;
    return GetWindowTextW(GetDlgItem(dialog, controlId), text, capacity);
}

// One row of the lookup from the set shown and the owner mode to the setting an edit is bound to;
// modeSetting is the owner mode setting of that set, which goes into the show rule.
struct ModeRow {
    LONG set;
    WORD modeSetting;
    LONG mode;
    WORD bound;
};
// Only owner modes 0 and 7 have rows. For another mode Pg_AccountLookupMode finds nothing and the
// edit gets kNoValueSetting. The lookup loops over exactly four rows, so a new row needs its loop
// bound changed too.
constexpr ModeRow kUserNameModes[] = {{0, kOwnerModeSet0, 0, kLoginUserName},
                                      {1, kOwnerModeSet1, 0, kLoginUserName},
                                      {0, kOwnerModeSet0, 7, 5121},
                                      {1, kOwnerModeSet1, 7, 5150}};
constexpr ModeRow kPasswordModes[] = {{0, kOwnerModeSet0, 0, 5152},
                                      {1, kOwnerModeSet1, 0, 5148},
                                      {0, kOwnerModeSet0, 7, 5152},
                                      {1, kOwnerModeSet1, 7, 5148}};

struct SetRow {
    LONG set;
    int controlId;
    WORD ddmid;
};
// Each control has one row per set, so that a change of set moves it to its twin: 3523 edits 5166
// in set 0 and 5167 in set 1.
constexpr SetRow kSetRows[] = {{0, 3521, 5164}, {0, 3524, 5164}, {0, 1061, 5127}, {0, 3523, 5166},
                               {0, 3531, 5179}, {0, 3532, 5181}, {0, 3525, 5168}, {0, 3526, 5170},
                               {0, 3527, 5172}, {1, 3521, 5165}, {1, 3524, 5165}, {1, 1061, 5178},
                               {1, 3523, 5167}, {1, 3531, 5180}, {1, 3532, 5182}, {1, 3525, 5169},
                               {1, 3526, 5171}, {1, 3527, 5173}};
static_assert(std::size(kSetRows) == 18);

// 0 means that the control has no setting in this set; Pg_AccountSetBinding then keeps the binding
// and returns after the default behaviour.
WORD SetBinding(LONG set, int controlId) {
    for (const SetRow& row : kSetRows)
        if (row.set == set && row.controlId == controlId) return row.ddmid;
    return 0;
}

// The owner mode of the dialog's combo 1061 and the set shown; 0 when the combo has no value.
int ReadOwnerMode(const MessageContext* context, LONG* mode, LONG* set) {
    HWND dialog = Sht_GetContextWindow(context);
    // The mode is read through the combo's current binding, 5127 or 5178, and not through the set.
    // The combo's row must therefore stay ahead of the two edits in the tables, so that its
    // binding has already followed a change of set when they look.
    const DialogItem* combo = Sht_FindItem(dialog, Sht_GetDialogIndex(context), kOwnerModeCombo);
    const BoundValue* bound = combo ? Sht_GetCurrentBoundValue(dialog, combo) : nullptr;
    if (!bound) return 0;
    *set = ReadSetting(context, kSetSelector, 0);
    *mode = ReadSetting(context, bound->ddmid, 0);
    return 1;
}

LONG ReadChoice(const MessageContext* context, LONG set) {
    return ReadSetting(context, set == 0 ? kChoiceSet0 : kChoiceSet1, 0);
}

// The edit's record for this sheet: the static record's sets with the length its setting's
// range allows now and, for a password kept protected, the protected flag. Built at each
// message so the static table is never written.
struct EditCopy {
    // `item.edit` points at `data` in the same object, so an EditCopy must not be copied or moved
    // after MakeEditCopy, and it has to outlive the Chain call that uses it.
    EditControlData data;
    EditItemData item;
};

void MakeEditCopy(const MessageContext* context, const DialogItem* item, WORD bound, LONG ownerMode,
                  const void* typeData, EditCopy* copy) {
    const EditControlData* source =
        typeData ? static_cast<const EditItemData*>(typeData)->edit : nullptr;
    copy->data = source ? *source : EditControlData{};
    if (bound == 5160 || bound == 5161) copy->data.flags |= kEditProtected;
    // For these two no range is asked for and the length from the static record stands, as it does
    // when the range cannot be had or its maximum is not above 0.
    if (bound != kNoValueSetting && bound != kLoginUserName) {
        LONG minimum = 0, maximum = 0;
        if (Sht_GetItemRange(context, item, &minimum, &maximum) && maximum > 0)
            copy->data.maximumLength = maximum;
    }
    // A user name limited to 32 becomes 23 in these modes. The subtraction is made only above
    // nine, so the length cannot fall to 0 or below.
    if (item->controlId == kUserNameEdit && (ownerMode == 4 || ownerMode == 6) &&
        copy->data.maximumLength > kHeaderRoom)
        copy->data.maximumLength -= kHeaderRoom;
    copy->item.edit = &copy->data;
}

// Steps 1 and 2 of both edits: the binding and the show rule. 0 when the edit is hidden for
// want of an owner mode.
int BindModeEdit(MessageContext* context, UINT message, LPARAM lParam, const DialogItem* item,
                 WORD* bound, LONG* mode, LONG* set, ShowRule* rule) {
    HWND dialog = Sht_GetContextWindow(context);
    // There is no owner mode when the combo is missing from the dialog or has no bound value. Both
    // the setting's state and the window are hidden, and the callers return without running the
    // default behaviour.
    if (!ReadOwnerMode(context, mode, set)) {
        Sht_SetSettingState(dialog, Sht_GetCurrentBindingId(dialog, item), kStateHidden);
        ShowWindow(GetDlgItem(dialog, item->controlId), SW_HIDE);
        return 0;
    }
    *bound =
        Pg_AccountLookupMode(item->controlId, *mode, *set, HasCapability(context, kModeZeroUsedBit),
                             HasCapability(context, kProtectedPasswordBit), rule);
    rule->buddyId = item->labelId;
    // The binding and the rule are worked out whatever the message, since the callers need them,
    // but the control is touched only when the page becomes active or is refreshed.
    if (Pg_IsSetActiveOrRefresh(message, lParam)) {
        Sht_SetRememberedValue(StateOf(context), static_cast<SHORT>(*mode));
        SelectBinding(dialog, item, *bound);
        Ctl_ApplyVisibilityRule(context, dialog, item, rule);
    }
    return 1;
}

}  // namespace

// Finds the setting behind the user name or password edit for an owner mode and a set, and fills
// in the rule for showing it. For the password in set 1 with mode 7 the row gives 5148, which is
// turned into 5161; the user name there gives 5150. `rule` may be null.
WORD Pg_AccountLookupMode(int controlId, LONG ownerMode, LONG set, int modeZeroUsed,
                          int protectedForm, ShowRule* rule) {
    const bool password = controlId == kPasswordEdit;
    const ModeRow* rows = password ? kPasswordModes : kUserNameModes;
    WORD bound = kNoValueSetting;
    WORD modeSetting = 0;
    for (int n = 0; n < 4; ++n) {
        if (rows[n].set == set && rows[n].mode == ownerMode) {
            bound = rows[n].bound;
            modeSetting = rows[n].modeSetting;
            break;
        }
    }
    // Mode 0 has rows, but they count only for a model that uses this mode; without the capability
    // the edit has no value behind it.
    if (ownerMode == 0 && !modeZeroUsed) bound = kNoValueSetting;
    // A password is never kept in plain form: the protected settings take it whether or not
    // the model asks for them (capability bit 30).
    (void)protectedForm;
    if (password) {
        if (bound == 5148) bound = 5161;
        if (bound == 5152) bound = 5160;
    }
    if (rule) *rule = ShowRule{kOwnerModeCombo, modeSetting, 1, ownerMode, kNoStringId};
    return bound;
}

// Gives the login name only if it is there and passes the text check; otherwise UnknownUser.
// `capacity` must hold that fallback with its terminator, 12 characters, or the call returns 0 and
// writes nothing. A name that cannot be cut to `maximum` ANSI bytes is replaced by the fallback as
// well.
int Pg_AccountLoginUserName(WCHAR* name, int capacity, WORD maximum) {
    static constexpr WCHAR kUnknown[] = u"UnknownUser";
    static constexpr UINT kSingles[] = {9219, 9220, 9221, 0};
    static constexpr UINT kDoubles[] = {9222, 0};
    if (!name || capacity < static_cast<int>(std::size(kUnknown))) return 0;
    WCHAR user[257] = {};
    const WCHAR* got = Sys_GetUserName(user, 257);
    const WCHAR* chosen =
        got && *got && Utl_ValidateText(got, kSingles, kDoubles, nullptr, nullptr, 0, 256)
            ? got
            : kUnknown;
    lstrcpynW(name, chosen, capacity);
    if (!Utl_TruncateToAnsiBytes(maximum, name)) lstrcpynW(name, kUnknown, capacity);
    return 1;
}

// Binds the edit to the setting of the current owner mode and set, runs the default behaviour on a
// copy of its record and then decides whether the user may type. The enabling at the end goes in
// order of weight: the account choice and 5203 first, the right to change the printer last.
INT_PTR Pg_AccountUserEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    WORD bound = kNoValueSetting;
    LONG mode = 0, set = 0;
    ShowRule rule{};
    if (!BindModeEdit(context, message, lParam, item, &bound, &mode, &set, &rule)) return 0;
    EditCopy copy{};
    MakeEditCopy(context, item, bound, mode, typeData, &copy);
    if (Pg_IsSetActiveOrRefresh(message, lParam) && bound != kNoValueSetting)
        SendMessageW(GetDlgItem(dialog, item->controlId), EM_LIMITTEXT,
                     static_cast<WPARAM>(copy.data.maximumLength), 0);
    // Before OK, an empty user name brings up a warning while the account choice of the set is 0.
    // A hidden edit is not held to this, since the user could not fill it in. The 1 is returned
    // without running the default behaviour.
    if (message == kCheckBeforeOkMessage && HasCapability(context, kDetailsDialogBit)) {
        WCHAR text[34] = {};
        ControlText(dialog, item->controlId, text, 34);
        if (ReadChoice(context, set) == 0 && text[0] == 0 &&
            IsWindowVisible(GetDlgItem(dialog, item->controlId))) {
            WCHAR caption[128] = {}, body[512] = {};
            LoadStringW(Sys_GetResourceModule(), kMessageCaption, caption, 128);
            LoadStringW(Sys_GetResourceModule(), kNameRequired, body, 512);
            MessageBoxW(dialog, body, caption, MB_ICONWARNING);
            return 1;
        }
    }
    const INT_PTR result = bound == kLoginUserName && message != kCheckBeforeOkMessage &&
                                   !Pg_IsSetActiveOrRefresh(message, lParam)
                               ? 0  // the login name is shown, never stored
                               : Chain(context, message, wParam, lParam, item, &copy.item);
    if (!Pg_IsSetActiveOrRefresh(message, lParam)) return result;
    HWND edit = GetDlgItem(dialog, item->controlId);
    // Written after the default behaviour, so that the login name is what remains in the edit.
    if (bound == kLoginUserName) {
        WCHAR name[257] = {};
        Pg_AccountLoginUserName(name, 257, static_cast<WORD>(copy.data.maximumLength));
        SetWindowTextW(edit, name);
    }
    const LONG choice = HasCapability(context, kDetailsDialogBit) ? ReadChoice(context, set) : 0;
    if (choice == 1 || ReadSetting(context, kAccountFieldsOn, 1) == 0) {
        EnableWindow(edit, FALSE);
    } else {
        EnableWindow(edit, TRUE);
        // The login name is read-only but not dimmed: it can be selected and copied, not typed
        // over.
        SendMessageW(edit, EM_SETREADONLY, bound == kLoginUserName, 0);
    }
    int shown = 0;
    // Has to follow the EnableWindow calls above, which would undo it. It concerns set 0 alone; in
    // set 1 the edit stays as they left it, even without the right to change the printer.
    if (!Sht_GetCanChange(context) && set == 0 &&
        Ctl_TestVisibilityRule(context, dialog, item, &rule, &shown) && shown)
        EnableWithLabel(dialog, item, item->controlId, FALSE);
    return result;
}

// Works like the user name's handler, with one step more: on a refresh after the owner mode
// changed, the stored password is replaced first, and only then does the default behaviour run and
// show the value.
INT_PTR Pg_AccountPasswordEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    WORD bound = kNoValueSetting;
    LONG mode = 0, set = 0;
    ShowRule rule{};
    if (!BindModeEdit(context, message, lParam, item, &bound, &mode, &set, &rule)) return 0;
    EditCopy copy{};
    MakeEditCopy(context, item, bound, mode, typeData, &copy);
    HWND edit = GetDlgItem(dialog, item->controlId);
    // Passwords are never shown: the edit masks whatever the template says.
    SendMessageW(edit, EM_SETPASSWORDCHAR, '*', 0);
    if (message == kRefreshMessage && bound != kNoValueSetting &&
        (Sht_IsSettingChanged(context, kOwnerModeSet0) ||
         Sht_IsSettingChanged(context, kOwnerModeSet1))) {
        // A new owner mode starts with an empty password.
        BoundValue* value = Sht_GetCurrentBoundValue(dialog, item);
        // Texts go by their slot, which holds the text's address.
        static constexpr WCHAR kEmpty[] = u"";
        ULONGLONG slot = reinterpret_cast<ULONG_PTR>(kEmpty);
        WORD* changed = nullptr;
        const int stored =
            value ? Sht_SetSettingFromControl(context, item, value, value->type, &slot, &changed)
                  : -1;
        if (changed) GlobalFree(changed);
        // Result 2, a negative result and a missing bound value all end here with 1, before the
        // default behaviour runs.
        if (stored == 2 || stored < 0) return 1;
    }
    const INT_PTR result = Chain(context, message, wParam, lParam, item, &copy.item);
    if (!Pg_IsSetActiveOrRefresh(message, lParam) || Sht_GetCanChange(context)) return result;
    SHORT state = kStateAllowed;
    DWORD extra = 0;
    Sht_GetItemState(dialog, item, &state, &extra);
    int shown = 0;
    // A hidden setting takes the edit and its label off the page. Otherwise the pair is dimmed
    // where the rule shows it, except for 5161, the password of set 1, which belongs to the user
    // himself.
    if (state == kStateHidden) {
        ShowWindow(edit, SW_HIDE);
        if (item->labelId != kNoStringId) ShowWindow(GetDlgItem(dialog, item->labelId), SW_HIDE);
    } else if (Ctl_TestVisibilityRule(context, dialog, item, &rule, &shown) && shown &&
               bound != 5161) {
        EnableWithLabel(dialog, item, item->controlId, FALSE);
    }
    return result;
}

namespace {

// Choice 0 opens the owner mode, user name and further name fields and closes the three options;
// another choice does the reverse. The second password is only closed here, because whether it may
// open depends on the second user's name, which ClearSecondPassword tests.
void ChoiceStates(HWND dialog, LONG choice) {
    static constexpr int kDetails[] = {1061, 1343, 1347, 3523, 3531};
    static constexpr int kOptions[] = {3525, 3526, 3527};
    for (int id : kDetails)
        EnableWindow(GetDlgItem(dialog, id), choice == 0);
    if (choice != 0) EnableWindow(GetDlgItem(dialog, kSecondPasswordEdit), FALSE);
    for (int id : kOptions)
        EnableWindow(GetDlgItem(dialog, id), choice != 0);
}

// Ties the second password to the second user. With a name in the edit it only enables the
// password; with the name empty it clears the password in the settings and on the screen, has the
// item load its value again, and then disables the edit. `user` is 5179 or 5180 and picks the set.
void ClearSecondPassword(MessageContext* context, WORD user) {
    HWND dialog = Sht_GetContextWindow(context);
    WCHAR text[26] = {};
    ControlText(dialog, kSecondUserEdit, text, 26);
    if (text[0] != 0) {
        EnableWindow(GetDlgItem(dialog, kSecondPasswordEdit), TRUE);
        return;
    }
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (Sht_GetContextSettings(context, &settings, &printerData)) {
        static constexpr WCHAR kEmpty[] = u"";
        const WCHAR* empty = kEmpty;
        // 5179 belongs to set 0 and goes with password 5181, 5180 to set 1 with 5182. A text is
        // passed by the address of its pointer, hence &empty.
        Ddm_SetValue(user == 5179 ? 5181 : 5182, settings, printerData, 6, 2, &empty);
        const DialogItem* password =
            Sht_FindItem(dialog, Sht_GetDialogIndex(context), kSecondPasswordEdit);
        if (password) Sht_ReloadItemValue(context, password);
    }
    SetWindowTextW(GetDlgItem(dialog, kSecondPasswordEdit), u"");
    EnableWindow(GetDlgItem(dialog, kSecondPasswordEdit), FALSE);
}

}  // namespace

// Serves the controls that exist once on screen but have a setting in each set. The binding is
// switched before the default behaviour, which then works on the right set's value; enabling and
// clearing come after it, because the behaviour may change the same controls.
INT_PTR Pg_AccountSetBinding(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    const LONG set = ReadSetting(context, kSetSelector, 0);
    const WORD ddmid = SetBinding(set, item->controlId);
    const bool update = Pg_IsSetActiveOrRefresh(message, lParam);
    if (update && ddmid) SelectBinding(dialog, item, ddmid);
    if (item->controlId == kSecondPasswordEdit)
        SendMessageW(GetDlgItem(dialog, item->controlId), EM_SETPASSWORDCHAR, '*', 0);
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    if (!update || !ddmid) return result;
    if (!Sht_GetCanChange(context)) {
        // With the details dialog, the fields of set 0 are dimmed by Pg_AccountDialogRules, so
        // only set 1's choice is applied here. Without it, the control of set 0 is dimmed on the
        // spot.
        if (HasCapability(context, kDetailsDialogBit)) {
            if (ddmid == kChoiceSet1) ChoiceStates(dialog, ReadSetting(context, kChoiceSet1, 0));
        } else if (set == 0) {
            EnableWithLabel(dialog, item, item->controlId, FALSE);
        }
    }
    // Has to follow the default behaviour: the test reads the second user's name from the edit,
    // not from the settings, so the edit must already show the current set's name.
    if (ddmid == 5179 || ddmid == 5180) ClearSecondPassword(context, ddmid);
    // The password's own update comes after its user's in the table and would enable it again:
    // without a second user there is no password to type.
    if (item->controlId == kSecondPasswordEdit) {
        WCHAR user[26] = {};
        if (ControlText(dialog, kSecondUserEdit, user, 26) == 0)
            EnableWindow(GetDlgItem(dialog, kSecondPasswordEdit), FALSE);
    }
    return result;
}

INT_PTR Pg_AccountPassThrough(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_AccountDmeCheck(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    // A model without a DME field map hides the checkbox. The state is set before the default
    // behaviour, which then works with it.
    if (context && item && Pg_IsSetActiveOrRefresh(message, lParam)) {
        const SHORT state = Dmv_HasDmeFieldMap(Dme_FieldMapOf(Sht_GetContextModel(context)))
                                ? kStateAllowed
                                : kStateHidden;
        Sht_SetSettingState(Sht_GetContextWindow(context), Sht_GetItemDdmid(item), state);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_AccountDetailsButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    if (!context || !item || !Pg_IsSetActiveOrRefresh(message, lParam)) return result;
    BOOL enable = ReadSetting(context, kAccountFieldsOn, 0) != 0;
    // The button needs 5203 to be on. If the COM probe result is non-zero, 5186 must be off as
    // well: with 5203 = 1 and 5186 = 1 the button is dimmed, but with a probe result of 0 it stays
    // enabled.
    if (enable && Sht_GetComProbeResult(StateOf(context)))
        enable = ReadSetting(context, kPromptAtPrint, 0) == 0;
    EnableWindow(GetDlgItem(Sht_GetContextWindow(context), item->controlId), enable);
    return result;
}

// A user with the right to change the printer gets the ordinary reset of the default behaviour.
// Without that right only WM_COMMAND is handled here, and other messages still go to the default
// behaviour.
INT_PTR Pg_AccountDefaultsButton(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    if (!context || !item) return 0;
    if (Sht_GetCanChange(context) || message != WM_COMMAND)
        return Chain(context, message, wParam, lParam, item, typeData);
    // A user who may not change the printer resets only his own set's details.
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 1;
    // The owner mode of set 1, its user name, and its password under both setting numbers. A
    // setting of set 0 in this list would let the user reset what he has no right to change.
    static constexpr WORD kOwnSet[] = {5178, 5150, 5148, 5161};
    for (WORD ddmid : kOwnSet)
        if (!Ddm_ResetToDefault(Sht_GetContextModel(context), settings, ddmid, printerData))
            return 1;
    Sht_RequestRefresh(context, 1, nullptr, item);
    HWND dialog = Sht_GetContextWindow(context);
    Sht_RefreshDialog(context, nullptr);
    SetFocus(GetDlgItem(dialog, item->controlId));
    return 0;
}

// The rules for the dialog as a whole, attached to the row of the dialog itself and not to a
// control. It does not call the default behaviour and answers 0 in every case.
INT_PTR Pg_AccountDialogRules(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    (void)wParam;
    (void)typeData;
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    // Done only at activation and only while set 0 is shown. The list covers OK and the defaults
    // button (3534 and 3533) but not Cancel, which must stay usable.
    if (Pg_IsSetActive(message, lParam) && !Sht_GetCanChange(context) &&
        ReadSetting(context, kSetSelector, 0) == 0) {
        static constexpr int kAll[] = {1061, 1343, 1347, 3523, 3531, 3532, 3525,
                                       3526, 3527, 3521, 3524, 3533, 3534};
        for (int id : kAll)
            EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
    // The settings of both sets are hidden, not just the windows, because a change of set binds
    // the same edits to the other pair.
    if (Pg_IsSetActiveOrRefresh(message, lParam) && HasCapability(context, kNoSecondUserBit)) {
        ShowWindow(GetDlgItem(dialog, 3528), SW_HIDE);
        for (WORD ddmid : {WORD{5179}, WORD{5180}, WORD{5181}, WORD{5182}})
            Sht_SetSettingState(dialog, ddmid, kStateHidden);
        ShowWindow(GetDlgItem(dialog, kSecondUserEdit), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kSecondPasswordEdit), SW_HIDE);
    }
    return 0;
}

// ---- The tables ----

namespace {

constexpr WORD kBoth = kCheckAtActivation | kCheckAfterChange;
constexpr BYTE kLabelAfter[] = {kOptionLabelFollowsControl};
// The font substitution dialog and the account details open on a view-only sheet too: the
// one shows the table, the other keeps the user's own set of details editable.
constexpr BYTE kViewOnlyToo[] = {kOptionEnabledViewOnly};

constexpr SettingBinding kFieldsOn[] = {{5203, kBoth}};
constexpr SettingBinding kSelector[] = {{5163, kBoth}};
constexpr SettingBinding kOwnerModes[] = {{5127, kBoth}, {5178, kBoth}};
// Every setting that Pg_AccountLookupMode can return for the user name must be listed, otherwise
// SelectBinding finds no index and the edit stays bound to the previous setting. The same holds
// for kPasswords.
constexpr SettingBinding kUserNames[] = {
    {36887, kBoth}, {5121, kBoth}, {5150, kBoth}, {36907, kBoth}};
constexpr SettingBinding kPasswords[] = {
    {5148, kBoth}, {5152, kBoth}, {5161, kBoth}, {5160, kBoth}, {36907, kBoth}};
constexpr SettingBinding k5138[] = {{5138, kBoth}};
constexpr SettingBinding k5153[] = {{5153, kBoth}};
constexpr SettingBinding k5202[] = {{5202, kBoth}};
constexpr SettingBinding k5201[] = {{5201, kBoth}};
constexpr SettingBinding k5200[] = {{5200, kBoth}};
constexpr SettingBinding k5186[] = {{5186, kBoth}};
constexpr SettingBinding kChoices[] = {{5164, kBoth}, {5165, kBoth}};
constexpr SettingBinding kFurtherNames[] = {{5166, kBoth}, {5167, kBoth}};
constexpr SettingBinding kSecondUsers[] = {{5179, kBoth}, {5180, kBoth}};
constexpr SettingBinding kSecondPasswords[] = {{5181, kBoth}, {5182, kBoth}};
constexpr SettingBinding kOption1[] = {{5168, kBoth}, {5169, kBoth}};
constexpr SettingBinding kOption2[] = {{5170, kBoth}, {5171, kBoth}};
constexpr SettingBinding kOption3[] = {{5172, kBoth}, {5173, kBoth}};

constexpr ListControlData kComboData{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr int kChoiceButtons[] = {3521, 3524};
constexpr RadioGroupData kChoiceData{2, kChoiceButtons};

// Names are the login's 32 bytes and passwords 12 until the setting's range says otherwise;
// the sets are those the print-time prompt checks owner texts with.
constexpr UINT kNameSingles[] = {9219, 9220, 9221, 0};
constexpr UINT kNameDoubles[] = {9222, 0};
constexpr EditTextRules kNameRules{{kNameSingles, kNameDoubles, nullptr, nullptr}, kNoStringId};
constexpr EditTextRules kPasswordRules{{kNameSingles, nullptr, nullptr, nullptr}, kNoStringId};
constexpr EditControlData kNameEdit{kEditScratchMode, 32,     &kNameRules, nullptr,
                                    kValidateOnOk,    nullptr};
constexpr EditControlData kPasswordRecord{kEditScratchMode, 12,     &kPasswordRules, nullptr,
                                          kValidateOnOk,    nullptr};
constexpr EditControlData kSecondUserData{kEditScratchMode, 24,     &kNameRules, nullptr,
                                          kValidateOnOk,    nullptr};
// The second user's password field holds the protected form (34 bytes) too.
constexpr EditControlData kSecondPasswordRecord{
    kEditScratchMode | kEditProtected, 12, &kPasswordRules, nullptr, kValidateOnOk, nullptr};
constexpr EditItemData kSecondPasswordEditData{&kSecondPasswordRecord};
constexpr EditItemData kNameEditData{&kNameEdit};
constexpr EditItemData kPasswordEditData{&kPasswordRecord};
constexpr EditItemData kSecondUserEditData{&kSecondUserData};

constexpr SubDialogAction kOpenFontSub{&kDialog23Descriptor, 0, 0};
constexpr SubDialogAction kOpenCustomPaper{&kDialog24Descriptor, 0, 0};
constexpr SubDialogAction kOpenDetails{&kDialog47Descriptor, 0, 0};
constexpr ButtonAction kFontSubButton{kButtonSubDialog, &kOpenFontSub};
constexpr ButtonAction kCustomPaperButton{kButtonSubDialog, &kOpenCustomPaper};
constexpr ButtonAction kDetailsButton{kButtonSubDialog, &kOpenDetails};
constexpr ButtonAction kDefaultsButton{kButtonRestoreDefaults, nullptr};
constexpr ButtonAction kOkButton{kButtonOk, nullptr};
constexpr ButtonAction kCancelButton{kButtonCancel, nullptr};

}  // namespace

#define ITEM(id, n, bindings, type, handler, data, label, format)    \
    DialogItem {                                                     \
        id, n, bindings, type, handler, data, label, format, nullptr \
    }

// The second field is the number of entries in the bindings array and is written by hand, so it
// has to change along with the array: 2 for kOwnerModes, 4 for kUserNames, 5 for kPasswords. The
// user name and password rows follow the combo 1061, whose binding they read.
const DialogItem kAccountPageItems[] = {
    ITEM(3484, 1, kFieldsOn, kControlCheck, nullptr, nullptr, 3484, 9278),
    ITEM(3474, 1, kSelector, kControlCombo, nullptr, &kComboData, 3473, 9300),
    ITEM(1061, 2, kOwnerModes, kControlCombo, Pg_AccountSetBinding, &kComboData, 1298, 9060),
    ITEM(1343, 4, kUserNames, kControlEdit, Pg_AccountUserEdit, &kNameEditData, 1299, 9061),
    DialogItem{1064, 0, nullptr, kControlPushButton, nullptr, &kFontSubButton, kNoStringId,
               kNoStringId, kViewOnlyToo},
    ITEM(1065, 0, nullptr, kControlPushButton, nullptr, &kCustomPaperButton, kNoStringId,
         kNoStringId),
    ITEM(1347, 5, kPasswords, kControlEdit, Pg_AccountPasswordEdit, &kPasswordEditData, 1300, 9062),
    ITEM(1090, 0, nullptr, kControlPushButton, Pg_AccountDefaultsButton, &kDefaultsButton,
         kNoStringId, kNoStringId),
    ITEM(1063, 1, k5138, kControlCombo, nullptr, &kComboData, 1301, 9063),
    ITEM(3470, 1, k5153, kControlCheck, nullptr, nullptr, 3470, 9064),
    ITEM(3483, 1, k5202, kControlCombo, Pg_AccountPassThrough, &kComboData, 3482, 9275),
    ITEM(3480, 1, k5201, kControlCheck, Pg_AccountDmeCheck, nullptr, 3480, 9276),
    ITEM(3481, 1, k5200, kControlCheck, nullptr, nullptr, 3481, 9277),
};
static_assert(std::size(kAccountPageItems) == kAccountPageItemCount);

// The variant page has no owner mode, user name or password rows; the button 3581 opens the dialog
// that has them. Whether that button is enabled depends on 5203 and 5186, which are both set on
// this page.
const DialogItem kAccountVariantItems[] = {
    ITEM(3484, 1, kFieldsOn, kControlCheck, nullptr, nullptr, 3484, 9278),
    ITEM(3474, 1, kSelector, kControlCombo, nullptr, &kComboData, 3473, 9300),
    DialogItem{1064, 0, nullptr, kControlPushButton, nullptr, &kFontSubButton, kNoStringId,
               kNoStringId, kViewOnlyToo},
    ITEM(1065, 0, nullptr, kControlPushButton, nullptr, &kCustomPaperButton, kNoStringId,
         kNoStringId),
    ITEM(1090, 0, nullptr, kControlPushButton, Pg_AccountDefaultsButton, &kDefaultsButton,
         kNoStringId, kNoStringId),
    ITEM(1063, 1, k5138, kControlCombo, nullptr, &kComboData, 1301, 9063),
    ITEM(3470, 1, k5153, kControlCheck, nullptr, nullptr, 3470, 9064),
    ITEM(3483, 1, k5202, kControlCombo, Pg_AccountPassThrough, &kComboData, 3482, 9275),
    ITEM(3480, 1, k5201, kControlCheck, Pg_AccountDmeCheck, nullptr, 3480, 9276),
    ITEM(3481, 1, k5200, kControlCheck, nullptr, nullptr, 3481, 9277),
    ITEM(3479, 1, k5186, kControlCheck, nullptr, nullptr, 3479, 9262),
    DialogItem{3581, 0, nullptr, kControlPushButton, Pg_AccountDetailsButton, &kDetailsButton,
               kNoStringId, kNoStringId, kViewOnlyToo},
};
static_assert(std::size(kAccountVariantItems) == kAccountVariantItemCount);

#define DETAIL(id, n, bindings, type, handler, data, label, format)      \
    DialogItem {                                                         \
        id, n, bindings, type, handler, data, label, format, kLabelAfter \
    }

// The owner mode combo comes before the edits that read its binding, the second user 3531 before
// the password 3532, and the dialog's own rules after the controls they dim or hide, so that the
// rules act last.
const DialogItem kAccountDetailsItems[] = {
    DETAIL(3521, 2, kChoices, kControlRadio, Pg_AccountSetBinding, &kChoiceData, kNoStringId, 9301),
    DETAIL(1061, 2, kOwnerModes, kControlCombo, Pg_AccountSetBinding, &kComboData, 1298, 9302),
    DETAIL(1343, 4, kUserNames, kControlEdit, Pg_AccountUserEdit, &kNameEditData, 1299, 9303),
    DETAIL(1347, 5, kPasswords, kControlEdit, Pg_AccountPasswordEdit, &kPasswordEditData, 1300,
           9304),
    DETAIL(3523, 2, kFurtherNames, kControlEdit, Pg_AccountSetBinding, &kNameEditData, 3522, 9305),
    DETAIL(3531, 2, kSecondUsers, kControlEdit, Pg_AccountSetBinding, &kSecondUserEditData, 3529,
           9252),
    DETAIL(3532, 2, kSecondPasswords, kControlEdit, Pg_AccountSetBinding, &kSecondPasswordEditData,
           3530, 9253),
    DETAIL(3524, 2, kChoices, kControlRadio, Pg_AccountSetBinding, &kChoiceData, kNoStringId, 9306),
    DETAIL(3525, 2, kOption1, kControlCheck, Pg_AccountSetBinding, nullptr, 3525, 9307),
    DETAIL(3526, 2, kOption2, kControlCheck, Pg_AccountSetBinding, nullptr, 3526, 9308),
    DETAIL(3527, 2, kOption3, kControlCheck, Pg_AccountSetBinding, nullptr, 3527, 9309),
    DETAIL(3534, 0, nullptr, kControlPushButton, nullptr, &kOkButton, kNoStringId, kNoStringId),
    DETAIL(3533, 0, nullptr, kControlPushButton, nullptr, &kDefaultsButton, kNoStringId,
           kNoStringId),
    DETAIL(kDialogItself, 0, nullptr, 0, Pg_AccountDialogRules, nullptr, kNoStringId, kNoStringId),
    // Cancel stays usable on a view-only sheet, where the framework dims the standard buttons:
    // the user must be able to leave the dialog without storing.
    DialogItem{IDCANCEL, 0, nullptr, kControlPushButton, nullptr, &kCancelButton, kNoStringId,
               kNoStringId, kViewOnlyToo},
};
static_assert(std::size(kAccountDetailsItems) == kAccountDetailsItemCount);

#undef ITEM
#undef DETAIL

// Pairs of control and help number; the {0, 0} pair ends each list and must stay last.
const HelpMapEntry kAccountPageHelp[] = {{3484, 42470}, {3474, 42420}, {1061, 40070}, {1343, 40080},
                                         {1064, 4030},  {1065, 4040},  {1347, 40090}, {1090, 1190},
                                         {1063, 40100}, {3470, 40110}, {3483, 42440}, {3480, 42450},
                                         {3481, 42460}, {0, 0}};
const HelpMapEntry kAccountVariantHelp[] = {
    {3484, 42470}, {3474, 42420}, {1064, 4030},  {1065, 4040},  {1090, 1190},
    {1063, 40100}, {3470, 40110}, {3483, 42440}, {3480, 42450}, {3481, 42460},
    {3479, 42430}, {3581, 42410}, {0, 0}};
const HelpMapEntry kAccountDetailsHelp[] = {
    {3521, 42510}, {1061, 40070}, {1343, 40080}, {1347, 40090}, {3523, 42530},
    {3531, 42580}, {3532, 42590}, {3524, 42520}, {3525, 42540}, {3526, 42550},
    {3527, 42560}, {3534, 1520},  {3533, 1540},  {0, 0}};
