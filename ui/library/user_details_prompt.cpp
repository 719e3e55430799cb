// The user-details prompt. Entries are checked on their ANSI form (the form the job header
// carries), against the model's length limits and the character sets of the resource module.
// The password and code fields are always masked, whatever the template says, and every buffer
// that held an entry is wiped before it is freed: the entries are the user's credentials.
#include "ui/library/user_details_prompt.h"

#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/capability_bits.h"
#include "core/services/protected_text.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"

namespace {

// Mode of the prompt: 1 means the department fields, and the code treats every other value as the
// user fields. FieldRow::mode uses the same 0 and 1, so rows can be matched to the stored mode
// directly.
constexpr WORD kModeSetting = 0x143F;
constexpr WORD kUserNameSetting = 0x1436;
constexpr WORD kPasswordSetting = 0x1437;
constexpr WORD kAccountSetting = 0x1438;
constexpr WORD kDepartmentNameSetting = 0x1440;
constexpr WORD kDepartmentCodeSetting = 0x1441;
// Pairs chosen by the variant flag: {set, clear}.
constexpr WORD kKeepEntries[2] = {0x1430, 0x1431};
constexpr WORD kMaskNames[2] = {0x1432, 0x1433};
constexpr WORD kMaskAccount[2] = {0x1434, 0x1435};

// Model capability that hides both mode buttons and their label; the stored mode then still
// decides which fields appear.
constexpr DWORD kNoModeChoiceBit = kCapabilityBitForm + 44;
// Model capability that keeps the account field and its label hidden, even in user mode.
constexpr DWORD kNoAccountBit = kCapabilityBitForm + 52;

// Lets a zero-length entry pass even where the model's minimum is above 0. Every row of kFields
// carries it: 0x2602 & 0x200, for one, is 0x200.
constexpr DWORD kFlagEmptyPasses = 0x200;
// Marks a detail that is stored encoded: ValidateField encodes it before storing and ShowStored
// decodes it for display. Only the password (0x2202) and the department code (0x2602) have it.
constexpr DWORD kFlagProtected = 0x2000;
// As a rule's message, makes ShowFieldError return without a warning, so the rejected text stays
// in the control.
constexpr int kNoMessage = -3;
constexpr UINT kCaption = 265;
constexpr UINT kCancelMessage = 5192;
constexpr int kLabelUserName = 1299;
constexpr int kLabelPassword = 1300;
constexpr int kLabelAccount = 3522;
constexpr int kLabelDepartmentName = 3529;
constexpr int kLabelDepartmentCode = 3530;
constexpr WCHAR kMaskCharacter = u'*';
// Sizes the EntryText buffer, so no row's maxChars may exceed it: ValidateField reads up to
// maxChars characters plus the terminator into that buffer.
constexpr DWORD kLongestField = 32;

// Character rules of a field, handed to Utl_ValidateText as lists that end in 0. The message must
// also have a case in ShowFieldError if its text takes arguments; an id without one is shown
// straight from the resources.
struct FieldCharRules {
    const UINT* singles;
    const UINT* doubles;
    const UINT* refusedSingles;
    const UINT* refusedDoubles;
    int message;
};
// Limits of the control itself. maxChars counts characters, while the model's limits count ANSI
// bytes, so an entry has to satisfy both.
struct PromptField {
    DWORD flags;
    DWORD maxChars;
    const FieldCharRules* rules;
};

constexpr UINT kNameSingles[] = {9235, 9220, 9221, 0};
constexpr UINT kNameDoubles[] = {9222, 0};
constexpr UINT kCodeSingles[] = {9235, 9220, 0};
constexpr UINT kCodeDoubles[] = {9233, 0};
constexpr UINT kDigitSingles[] = {9219, 0};
constexpr FieldCharRules kNameRules{kNameSingles, kNameDoubles, nullptr, nullptr, 425};
constexpr FieldCharRules kCodeRules{kCodeSingles, kCodeDoubles, nullptr, nullptr, 738};
constexpr FieldCharRules kDigitRules{kDigitSingles, kCodeDoubles, nullptr, nullptr, 743};

// Ties a control to its label, its setting and the mode it belongs to. The dialog procedure, the
// validation and the resets all work from these rows.
struct FieldRow {
    int control;
    int label;
    WORD setting;
    int mode;
    PromptField field;
};
constexpr FieldRow kFields[] = {
    {kPromptUserName, kLabelUserName, kUserNameSetting, 0, {0x202, 32, &kNameRules}},
    {kPromptPassword, kLabelPassword, kPasswordSetting, 0, {0x2202, 12, &kCodeRules}},
    {kPromptAccount, kLabelAccount, kAccountSetting, 0, {0x202, 32, &kCodeRules}},
    {kPromptDepartmentName,
     kLabelDepartmentName,
     kDepartmentNameSetting,
     1,
     {0x302, 24, &kNameRules}},
    {kPromptDepartmentCode,
     kLabelDepartmentCode,
     kDepartmentCodeSetting,
     1,
     {0x2602, 12, &kDigitRules}},
};
// The two order lists below name the same five controls, so a new row also needs a place in both
// of them.
static_assert(sizeof kFields / sizeof kFields[0] == 5);
// The orders the dialog shows and validates the fields in.
constexpr int kShowOrder[] = {kPromptPassword, kPromptDepartmentCode, kPromptUserName,
                              kPromptDepartmentName, kPromptAccount};
// OnOk stops at the first field that fails, so this order decides which warning the user sees
// first.
constexpr int kValidateOrder[] = {kPromptUserName, kPromptPassword, kPromptAccount,
                                  kPromptDepartmentName, kPromptDepartmentCode};

// Null for a control that is not an entry field, which is how the dialog procedure ignores other
// notifications. Callers that dereference the result at once pass only controls listed in kFields.
const FieldRow* RowOf(int control) {
    for (const FieldRow& row : kFields)
        if (row.control == control) return &row;
    return nullptr;
}

// The writes go through a volatile pointer because a compiler may otherwise drop stores to memory
// that is about to be freed or go out of scope.
void Wipe(void* data, size_t bytes) {
    if (!data) return;
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    while (bytes--)
        *p++ = 0;
}

// A wide entry read from a control, wiped when it goes.
struct EntryText {
    WCHAR text[kLongestField + 1] = {};
    ~EntryText() { Wipe(text, sizeof text); }
};
// An ANSI form made by Utl_WideToAnsiStrict, wiped and freed when it goes.
struct AnsiText {
    char* text = nullptr;
    int length = 0;
    ~AnsiText() {
        if (!text) return;
        Wipe(text, static_cast<size_t>(length) + 1);
        GlobalFree(text);
    }
};
// A protected or decoded text of Scr_ProtectString, wiped and freed when it goes.
struct CodecText {
    char16_t* text = nullptr;
    ~CodecText() {
        if (!text) return;
        Wipe(text, std::char_traits<char16_t>::length(text) * sizeof(char16_t));
        GlobalFree(text);
    }
};

PromptParams* BlockOf(HWND window) {
    return reinterpret_cast<PromptParams*>(GetWindowLongPtrW(window, DWLP_USER));
}

DWORD Number(const PromptParams* b, WORD ddmid, WORD type) {
    return Ddm_GetTypedValue(b->settings, b->printerSettings, ddmid, type);
}

bool SetByte(PromptParams* b, WORD ddmid, BYTE value) {
    return Ddm_SetValue(ddmid, b->settings, b->printerSettings, kDdmByte, 1, &value) == kDdmOk;
}

bool HasCapability(const PromptParams* b, DWORD bit) {
    return Ddd_HasCapability(b->model->model, bit) != 0;
}

// A text value is passed as the address of its pointer, with a size in bytes that includes the
// terminator: "abc" gives 3 * 2 + 2 = 8, and an empty text gives 2.
bool StoreText(PromptParams* b, WORD setting, const WCHAR* text) {
    const LONG size = static_cast<LONG>(std::char_traits<char16_t>::length(text) * 2 + 2);
    return Ddm_SetValue(setting, b->settings, b->printerSettings, kDdmText, size, &text) == kDdmOk;
}

// The setting's stored text as the user should see it: decoded for a protected field.
void ShowStored(HWND window, PromptParams* b, const FieldRow& row) {
    const WCHAR* stored = Ddm_GetTypedText(b->settings, b->printerSettings, row.setting);
    if (!stored) stored = u"";
    CodecText plain;
    // First argument 0 decodes, 1 encodes. An empty text is shown as it is, since ValidateField
    // stores empty entries without encoding them.
    if ((row.field.flags & kFlagProtected) && stored[0]) Scr_ProtectString(0, stored, &plain.text);
    SetDlgItemTextW(window, row.control, plain.text ? plain.text : stored);
}

// EM_LIMITTEXT restricts what the user can type or paste, but not text set by the program, and it
// counts characters; GuardFieldLength adds the check in bytes.
void ShowField(HWND window, PromptParams* b, const FieldRow& row) {
    SendDlgItemMessageW(window, row.control, EM_LIMITTEXT, row.field.maxChars, 0);
    ShowStored(window, b, row);
}

void Show(HWND window, int id, bool shown, bool enabled) {
    HWND control = GetDlgItem(window, id);
    if (!control) return;
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, enabled);
}

// Shows one mode's fields and hides the other's. Hidden controls are disabled as well, with the
// department code as the exception described below.
void ShowModeFields(HWND window, PromptParams* b) {
    const bool user = Number(b, kModeSetting, kDdmByte) != 1;
    const bool account = !HasCapability(b, kNoAccountBit);
    for (int id : {kLabelUserName, kLabelPassword, kPromptUserName, kPromptPassword})
        Show(window, id, user, user);
    for (int id : {kLabelAccount, kPromptAccount})
        Show(window, id, user && account, user && account);
    for (int id : {kLabelDepartmentName, kPromptDepartmentName})
        Show(window, id, !user, !user);
    // Only visibility changes here. Whether the code can be typed depends on the department name
    // having text, which UpdateOkState decides; enabling it here would override that.
    for (int id : {kLabelDepartmentCode, kPromptDepartmentCode}) {
        HWND control = GetDlgItem(window, id);
        if (control) ShowWindow(control, user ? SW_HIDE : SW_SHOW);
    }
}

// Setting the name texts raises EN_CHANGE, which brings UpdateOkState in, so the OK buttons follow
// the current mode after a switch. The mode must therefore be stored before this is called.
void ShowAllFields(HWND window, PromptParams* b) {
    for (int control : kShowOrder)
        ShowField(window, b, *RowOf(control));
    ShowModeFields(window, b);
}

// A mask character of 0 makes the edit control show its text plainly. The account has its own pair
// of settings; the user name and department name share the other. A non-zero variant picks the
// first setting of a pair, so the account then reads 0x1434, otherwise 0x1435.
void ApplyMasking(HWND window, PromptParams* b, int control) {
    const int pick = b->variant ? 0 : 1;
    const WORD setting = control == kPromptAccount ? kMaskAccount[pick] : kMaskNames[pick];
    const WCHAR mask = Number(b, setting, kDdmFlag32) ? kMaskCharacter : 0;
    SendDlgItemMessageW(window, control, EM_SETPASSWORDCHAR, mask, 0);
}

// Runs before the fields are shown because a fixed mode is written to the settings here, and
// ShowModeFields and UpdateOkState read it from there.
void InitModeChoice(HWND window, PromptParams* b) {
    if (b->fixedMode) {
        SetByte(b, kModeSetting, 0);
        CheckRadioButton(window, kPromptModeUser, kPromptModeDepartment, kPromptModeUser);
        EnableWindow(GetDlgItem(window, kPromptModeUser), FALSE);
        EnableWindow(GetDlgItem(window, kPromptModeDepartment), FALSE);
    } else {
        CheckRadioButton(
            window, kPromptModeUser, kPromptModeDepartment,
            Number(b, kModeSetting, kDdmByte) == 1 ? kPromptModeDepartment : kPromptModeUser);
    }
    if (HasCapability(b, kNoModeChoiceBit)) {
        for (int id : {kPromptModeUser, kPromptModeDepartment}) {
            EnableWindow(GetDlgItem(window, id), FALSE);
            ShowWindow(GetDlgItem(window, id), SW_HIDE);
        }
        ShowWindow(GetDlgItem(window, kPromptModeLabel), SW_HIDE);
    }
}

// A detail back at its default. Where the model gives it none, its default is the empty text
// the defaults' fill leaves, which Ddm_ResetToDefault would not write.
bool ResetField(PromptParams* b, WORD setting) {
    ULONGLONG slot = 0;
    WORD type = 0;
    LONG size = 0;
    // The lookup only tests whether the model has a default; the value found is released unused,
    // and Ddm_ResetToDefault does the writing.
    if (Ddm_GetDefault(b->model, setting, &type, &size, &slot) == kDefaultFound) {
        Ddm_FreeDefault(setting, &slot, type);
        return Ddm_ResetToDefault(b->model, b->settings, setting, b->printerSettings) != 0;
    }
    return StoreText(b, setting, u"");
}

// Takes 0 or 1 to reset the fields of that mode, or 2 to reset all five.
void ResetFields(PromptParams* b, int which) {
    for (const FieldRow& row : kFields)
        if (which == 2 || row.mode == which) ResetField(b, row.setting);
}

// Warns about a rejected entry and answers 1 only if the box was really shown. ValidateField
// restores the field and its focus only on a 1.
int ShowFieldError(HWND window, PromptParams* b, WORD setting, const PromptField& field) {
    // The message box takes the focus, which can send EN_KILLFOCUS and validate a field again
    // while the box is open. The guard turns that nested call into a 0, so no second box opens and
    // the focus is not pulled back.
    if (b->messageGuard) return 0;
    b->messageGuard = 1;
    // Clears the guard on every way out, including the early returns; left set, it would silence
    // all later warnings.
    struct Guard {
        PromptParams* b;
        ~Guard() { b->messageGuard = 0; }
    } guard{b};
    const int id = field.rules->message;
    if (id == kNoMessage) return 0;
    DWORD maximum = 0, minimum = 0;
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* record = nullptr;
    int error = 0;
    if (!Ui_PromptGetLengthLimits(b, setting, &maximum, &minimum) ||
        Ddd_GetFeatureInfo(b->model, setting, &style, &count, &name, &record, &error) != 1 || !name)
        return 0;
    WCHAR* text = nullptr;
    const int min = static_cast<int>(minimum), max = static_cast<int>(maximum);
    int formatted = 0;
    switch (id) {
        case 425:
            // This message names the maximum twice and then its half: a maximum of 32 bytes gives
            // 32, 32 and 16, the number of two-byte characters that fit.
            formatted =
                Utl_FormatResourceString(nullptr, &text, 0, id, name, min, max, max, max / 2);
            break;
        case 445:
        case 447:
        case 738:
        case 743:
            formatted = Utl_FormatResourceString(nullptr, &text, 0, id, name, min, max);
            break;
        case 737:
            formatted = Utl_FormatResourceString(nullptr, &text, 0, id, name, max);
            break;
        default:
            break;
    }
    // The feature's name was obtained together with this record, so the record is released only
    // after the text has been formatted.
    Ddd_FreeFeatureInfo(record);
    // A message box that could not be shown answers 0 or -1.
    const int shown = formatted ? Utl_MessageBoxFromResources(window, kCaption, nullptr,
                                                              MB_ICONWARNING, kTextGiven, text)
                                : Utl_MessageBoxFromResources(window, kCaption, nullptr,
                                                              MB_ICONWARNING, id, nullptr);
    if (text) GlobalFree(text);
    return shown > 0 ? 1 : 0;
}

// Checks one entry and, if it passes, stores it in the working settings. Runs when a field loses
// the focus and again for every field on OK. Answers 1 only when the entry was stored; with no
// limits from the model it answers 0 and stores nothing.
int ValidateField(HWND window, int control, PromptParams* b, const PromptField& field,
                  WORD setting) {
    DWORD maximum = 0, minimum = 0;
    if (!Ui_PromptGetLengthLimits(b, setting, &maximum, &minimum)) return 0;
    EntryText entry;
    GetDlgItemTextW(window, control, entry.text, static_cast<int>(field.maxChars) + 1);
    AnsiText ansi;
    bool passed =
        Utl_WideToAnsiStrict(entry.text, &ansi.text, &ansi.length) &&
        Utl_ValidateText(entry.text, field.rules->singles, field.rules->doubles,
                         field.rules->refusedSingles, field.rules->refusedDoubles,
                         static_cast<WORD>(field.flags & 0xFFFF), static_cast<WORD>(maximum));
    if (passed) {
        // Length is measured in ANSI bytes. With limits of 4 to 12, a 3-byte entry fails and a
        // 12-byte one passes, while an empty one passes through the flag despite the minimum.
        const DWORD length = static_cast<DWORD>(ansi.length);
        passed = (length >= minimum && length <= maximum) ||
                 (length == 0 && (field.flags & kFlagEmptyPasses));
    }
    if (passed) {
        // A detail that must be kept protected is never stored in plain text: when protecting
        // fails the field fails. An empty entry has nothing to protect.
        CodecText protectedText;
        if ((field.flags & kFlagProtected) && entry.text[0] &&
            !Scr_ProtectString(1, entry.text, &protectedText.text))
            return 0;
        return StoreText(b, setting, protectedText.text ? protectedText.text : entry.text) ? 1 : 0;
    }
    if (ShowFieldError(window, b, setting, field)) {
        // The rejected text is replaced by the last stored value, so the control again agrees with
        // the settings.
        SetFocus(GetDlgItem(window, control));
        ShowStored(window, b, *RowOf(control));
    }
    return 0;
}

// Runs on every change and takes back an edit that makes the entry too long in bytes. With a limit
// of 12, seven two-byte characters make 14 bytes and are refused here, though EM_LIMITTEXT at 12
// characters lets them in.
void GuardFieldLength(HWND window, int control, PromptParams* b, const PromptField& field,
                      WORD setting) {
    DWORD maximum = 0, minimum = 0;
    if (!Ui_PromptGetLengthLimits(b, setting, &maximum, &minimum)) return;
    EntryText entry;
    GetDlgItemTextW(window, control, entry.text, static_cast<int>(kLongestField) + 1);
    AnsiText ansi;
    if (Utl_WideToAnsiStrict(entry.text, &ansi.text, &ansi.length) &&
        static_cast<DWORD>(ansi.length) <= maximum &&
        static_cast<DWORD>(ansi.length) <= field.maxChars) {
        // Emptying the undo buffer makes the current text the point that the next undo returns to,
        // so a later overlong edit falls back to this accepted text.
        SendDlgItemMessageW(window, control, EM_EMPTYUNDOBUFFER, 0, 0);
        return;
    }
    if (SendDlgItemMessageW(window, control, EM_CANUNDO, 0, 0)) {
        SendDlgItemMessageW(window, control, EM_UNDO, 0, 0);
        // An edit control can undo an undo, which would bring the overlong text back; emptying the
        // buffer prevents that. The caret then goes to the end.
        SendDlgItemMessageW(window, control, EM_EMPTYUNDOBUFFER, 0, 0);
        SendDlgItemMessageW(window, control, EM_SETSEL, field.maxChars, field.maxChars);
    }
}

// OK needs a name in the current mode: the user name or the department name. ValidateField accepts
// empty entries, so an empty name is held back here. The department code also stays disabled until
// its name has text.
void UpdateOkState(HWND window, PromptParams* b, int control) {
    const bool department = Number(b, kModeSetting, kDdmByte) == 1;
    const bool hasText = GetWindowTextLengthW(GetDlgItem(window, control)) > 0;
    if ((control == kPromptUserName && !department) ||
        (control == kPromptDepartmentName && department)) {
        EnableWindow(GetDlgItem(window, IDOK), hasText);
        EnableWindow(GetDlgItem(window, kPromptOkAlternate), hasText);
    }
    if (control == kPromptDepartmentName) {
        const bool enable = department && hasText;
        EnableWindow(GetDlgItem(window, kLabelDepartmentCode), enable);
        EnableWindow(GetDlgItem(window, kPromptDepartmentCode), enable);
    }
}

// Validates all five fields, hidden ones included, storing each as it passes. A failure at any
// step returns without ending the dialog, so the user can correct the entry.
void OnOk(HWND window, PromptParams* b) {
    for (int control : kValidateOrder) {
        const FieldRow& row = *RowOf(control);
        if (!ValidateField(window, control, b, row.field, row.setting)) return;
    }
    LONG mode = 0;
    if (!Ddm_GetInt(kModeSetting, b->settings, b->printerSettings, &mode)) return;
    // Clears the details of the mode not chosen, so the settings carry one kind only: mode 0 gives
    // other = 1, which resets the department name and code. This follows validation, which would
    // otherwise store the old control texts again.
    const int other = mode == 1 ? 0 : 1;
    for (const FieldRow& row : kFields) {
        if (row.mode == other && !ResetField(b, row.setting)) return;
    }
    EndDialog(window, IDOK);
}

// Shows the cancel message first, if it can be formatted, and ends with 0. Nothing is rolled back
// here: fields that already passed remain in the working copy.
void OnCancel(HWND window) {
    WCHAR* text = nullptr;
    if (Utl_FormatResourceString(nullptr, &text, 0, kCancelMessage) && text) {
        Utl_MessageBoxFromResources(window, kCaption, nullptr, MB_ICONWARNING, kTextGiven, text);
        GlobalFree(text);
    }
    EndDialog(window, 0);
}

}  // namespace

// Reads items 1 and 2 of the setting's feature as minimum and maximum. The outputs are written
// only after both were read, so a caller's values are untouched on failure.
int Ui_PromptGetLengthLimits(const PromptParams* block, WORD setting, DWORD* maximum,
                             DWORD* minimum) {
    if (!block || !block->model || !maximum || !minimum) return 0;
    DWORD values[2] = {};
    for (WORD n = 1; n <= 2; ++n) {
        ItemCopy* copy = nullptr;
        int error = 0;
        if (Ddd_GetFeatureItem(block->model, setting, n, &copy, &error) != 1 || !copy) return 0;
        void* value = nullptr;
        WCHAR* name = nullptr;
        WORD type = 0;
        PictureData* picture = nullptr;
        // A text item cannot serve as a length, so it counts as unread. The number is taken before
        // the item is freed, and the item is freed on failure too.
        const bool read = Ddd_ReadFeatureItem(copy, &value, &name, &type, &picture) == 1 && value &&
                          type != kDdmText;
        if (read) values[n - 1] = Ddm_ValueToDword(type, value);
        Ddd_FreeFeatureItem(&copy);
        if (!read) return 0;
    }
    *minimum = values[0];
    *maximum = values[1];
    return 1;
}

INT_PTR CALLBACK Ui_PromptDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* b = reinterpret_cast<PromptParams*>(lParam);
        // Stored before any control is touched, because setting texts below sends notifications
        // back to this procedure, which finds its block here.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (!b) return 1;
        const int pick = b->variant ? 0 : 1;
        // When entries are not to be kept, they are reset before the fields are filled, so the
        // dialog opens with the defaults instead of the last details.
        if (Number(b, kKeepEntries[pick], kDdmFlag32) == 0) ResetFields(b, 2);
        for (int control : {kPromptAccount, kPromptUserName, kPromptDepartmentName})
            ApplyMasking(window, b, control);
        // The password and the code are secrets whatever the template's styles say.
        for (int control : {kPromptPassword, kPromptDepartmentCode})
            SendDlgItemMessageW(window, control, EM_SETPASSWORDCHAR, kMaskCharacter, 0);
        InitModeChoice(window, b);
        ShowAllFields(window, b);
        return 1;
    }
    if (message == WM_HELP) return 1;
    if (message != WM_COMMAND) return 0;
    PromptParams* b = BlockOf(window);
    // Controls can send notifications before WM_INITDIALOG has stored the block; those are
    // ignored.
    if (!b) return 0;
    const int id = LOWORD(wParam);
    switch (id) {
        case IDOK:
        case kPromptOkAlternate:
            OnOk(window, b);
            return 1;
        case IDCANCEL:
        case kPromptCancelAlternate:
            OnCancel(window);
            return 1;
        case kPromptModeUser:
        case kPromptModeDepartment:
            // The mode is stored first because ShowAllFields reads it to pick the visible fields.
            // If storing fails, the fields stay as they are.
            if (!SetByte(b, kModeSetting, id == kPromptModeDepartment ? 1 : 0)) return 0;
            ShowAllFields(window, b);
            return 0;
        default:
            break;
    }
    const FieldRow* row = RowOf(id);
    if (!row) return 0;
    if (HIWORD(wParam) == EN_KILLFOCUS)
        ValidateField(window, id, b, row->field, row->setting);
    else if (HIWORD(wParam) == EN_CHANGE)
        GuardFieldLength(window, id, b, row->field, row->setting);
    // Follows validation, which may have put the stored text back, so the buttons are judged by
    // what the control holds now.
    if (id == kPromptUserName || id == kPromptDepartmentName) UpdateOkState(window, b, id);
    return 0;
}
