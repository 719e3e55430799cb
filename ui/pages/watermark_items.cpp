// The Watermark tab's item table and handlers. The settings hold the document's watermark; the
// user's stamp store holds the named ones, and the two are kept in step here.
#include "ui/pages/watermark_items.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_page.h"
#include "ui/pictures/watermark_paint.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace {

constexpr int kCaptionString = 265;
constexpr int kPageIndex = 17;
constexpr WORD kNameSetting = 297;
constexpr WORD kStampListSetting = 298;
constexpr WORD kTextSetting = 299;
constexpr WORD kImageLock = 1333;
constexpr WORD kFormName = 338;
constexpr WORD kFormsFolder = 1829;
constexpr int kFormsFolderEdit = 1539;
constexpr int kFormFileRefusal = 9371;
constexpr int kFormMissing = 458;
constexpr int kFormExtensionString = 451;
constexpr DWORD kFormCapability = 512;
constexpr SHORT kStateHidden = 6;

constexpr int kFormGroup = 1364;
constexpr int kFormNameLabel = 1541;
constexpr int kStampList = 1361, kEditImage = 1356, kEditText = 1359, kPreview = 1451;

// Stays null until Wmk_SetFormFileSender is called. Wmk_SendFormHandler takes a null sender as the
// answer -1, so the button then sends nothing and shows no box.
FormFileSender gFormSender = nullptr;

// PSN_KILLACTIVE is a negative notification code while NMHDR holds it unsigned, hence the cast.
// The lParam test comes before the read through it.
bool IsKillActive(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_KILLACTIVE);
}

// Visibility and enabling are separate: shown without enabled leaves a greyed button in place. A
// control the dialog does not have is passed over.
void Show(HWND dialog, int id, bool shown, bool enabled) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, enabled);
}

HANDLE PrinterOf(HWND window) {
    SheetState* state = Sht_GetWindowState(window);
    return state ? state->printer : nullptr;
}

bool ReadNumber(BYTE* settings, BYTE* printerData, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, settings, printerData, value) != 0;
}

// The setting is read first just to learn its type, since the write has to name the type and its
// byte width. The value is widened to 64 bits so that a type wider than LONG still reads
// initialised, sign-extended bytes: -1 stays -1 at 8 bytes.
bool WriteNumber(BYTE* settings, BYTE* printerData, WORD ddmid, LONG value) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(ddmid, settings, printerData, &type, &length, &slot) != kDdmOk) return false;
    const LONGLONG wide = value;
    return Ddm_SetValue(ddmid, settings, printerData, type, static_cast<LONG>(Ddm_TypeWidth(type)),
                        &wide) == kDdmOk;
}

// The value handed over is the address of the text pointer, not the text. The length is in bytes
// and counts the terminator, so "ab" is written with length 6.
bool WriteText(BYTE* settings, BYTE* printerData, WORD ddmid, const WCHAR* text) {
    return Ddm_SetValue(ddmid, settings, printerData, kDdmText,
                        static_cast<LONG>((lstrlenW(text) + 1) * sizeof(WCHAR)), &text) == kDdmOk;
}

// Cuts a long text to the buffer and terminates it: capacity 33 keeps 32 characters. Capacity must
// be at least 1, because the terminator is written in any case. On false the buffer is untouched,
// so callers clear it beforehand.
bool CopyText(BYTE* settings, BYTE* printerData, WORD ddmid, WCHAR* out, size_t capacity) {
    const WCHAR* text = Ddm_GetTypedText(settings, printerData, ddmid);
    if (!text) return false;
    size_t n = 0;
    for (; n + 1 < capacity && text[n]; ++n)
        out[n] = text[n];
    out[n] = 0;
    return true;
}

// Which buttons the watermark's kind leaves usable: text, image or none.
void ShowButtonsFor(HWND page, const StampRecord& record) {
    // The name is tested before the image file, so a nameless record counts as no watermark even
    // if it carries a file. Each branch hides one edit button and shows the other; with no name
    // the text button stays visible but disabled.
    if (!record.name[0]) {
        Show(page, kEditImage, false, false);
        Show(page, kEditText, true, false);
    } else if (record.imageFile[0]) {
        Show(page, kEditText, false, false);
        Show(page, kEditImage, true, true);
    } else {
        Show(page, kEditImage, false, false);
        Show(page, kEditText, true, true);
        Show(page, kPreview, true, true);
    }
}

// The settings follow the name the list shows: its stored watermark, or none.
void FollowName(MessageContext* context) {
    HWND page = Sht_GetContextWindow(context);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return;
    WCHAR name[33] = {};
    CopyText(settings, printerData, kNameSetting, name, std::size(name));
    // An empty name asks for the "none" record. The result is not looked at: if the store cannot
    // deliver the stamp, the load returns before writing and the settings keep what they had.
    Wmk_LoadStampIntoSettings(name[0] ? name : nullptr, page,
                              name[0] ? kStampModeStored : kStampModeNone,
                              Sht_GetContextModel(context), settings, printerData);
}

int ShowBox(HWND owner, UINT style, int textId, const WCHAR* argument) {
    WCHAR* text = nullptr;
    // With an argument the message is formatted into a buffer allocated for this call, which has
    // to live until the box closes and is then freed with GlobalFree. Without one the box loads
    // the string by its id.
    if (argument) {
        Utl_FormatResourceString(nullptr, &text, 0, static_cast<UINT>(textId), argument);
        const int answer =
            Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, style, -3, text);
        if (text) GlobalFree(text);
        return answer;
    }
    return Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, style, textId, nullptr);
}

INT_PTR HideWithoutForms(MessageContext* context, UINT message, LPARAM lParam,
                         const DialogItem* item) {
    // Acts on activation and refresh alone; other messages pass straight through. The answer is 1
    // on every path, and the handlers that call this return the answer of their own chain instead.
    if (!item || !Pg_IsSetActiveOrRefresh(message, lParam)) return 1;
    HWND page = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(page);
    if (Sht_TestCapability(state, kFormCapability)) return 1;
    Ctl_ApplyState(GetDlgItem(page, item->controlId), kStateHidden);
    // The form name's label stands inside the group but is no item, so nothing else would take
    // it away with it.
    if (item->controlId == kFormGroup)
        Ctl_ApplyState(GetDlgItem(page, kFormNameLabel), kStateHidden);
    if (const WORD bound = Sht_GetCurrentBindingId(page, item))
        Sht_SetSettingState(page, bound, kStateHidden);
    return 1;
}

// Data of the table.
constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;
constexpr SettingBinding kStampNames[] = {{kStampListSetting, kChecks}};
constexpr SettingBinding kNewButtons[] = {{0x9001, 0}};
constexpr SettingBinding kEditButton[] = {{0x9002, 0}};
constexpr SettingBinding kDeleteButton[] = {{0x9003, 0}};
constexpr SettingBinding kOption[] = {{1286, kChecks}};
constexpr SettingBinding kText[] = {{kTextSetting, 0}};
// The three mode buttons 1365 to 1367 share this one binding and kFormRadio, so the group stands
// for a single value of setting 339.
constexpr SettingBinding kFormMode[] = {{339, kChecks}};
constexpr SettingBinding kFolder[] = {{kFormsFolder, kChecks}};
constexpr SettingBinding kFormFile[] = {{336, 0}};
constexpr SettingBinding kFormNameBinding[] = {{kFormName, kChecks}};

constexpr ListControlData kNameList{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr int kFormButtons[] = {1365, 1366, 1367};
constexpr RadioGroupData kFormRadio = {3, kFormButtons};
constexpr EditTextRules kFolderRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
constexpr EditControlData kFolderText = {
    0, 127, &kFolderRules, nullptr, kValidateOnLeave | kValidateOnOk, nullptr};
constexpr EditItemData kFolderEdit = {&kFolderText};
constexpr EditControlData kFormNameText = {
    0, 8, &kFolderRules, nullptr, kValidateOnLeave | kValidateOnOk, nullptr};
constexpr EditItemData kFormNameEdit = {&kFormNameText};

// The ids 0x9001 and 0x9002 are the ones bound to the New Text and Edit Text rows through
// kNewButtons and kEditButton. Keep both places the same when one changes.
constexpr SubDialogAction kOpenNewText = {&kDialog18Descriptor, 1, 0x9001};
constexpr SubDialogAction kOpenEditText = {&kDialog19Descriptor, 1, 0x9002};
constexpr SubDialogAction kOpenNewImage = {&kDialog50Descriptor, 0, 0};
constexpr SubDialogAction kOpenEditImage = {&kDialog51Descriptor, 0, 0};
constexpr SubDialogAction kOpenAnnotation = {&kDialog25Descriptor, 0, 0};
constexpr ButtonAction kNewTextButton = {kButtonSubDialog, &kOpenNewText};
constexpr ButtonAction kEditTextButton = {kButtonSubDialog, &kOpenEditText};
constexpr ButtonAction kNewImageButton = {kButtonSubDialog, &kOpenNewImage};
constexpr ButtonAction kEditImageButton = {kButtonSubDialog, &kOpenEditImage};
constexpr ButtonAction kAnnotationButton = {kButtonSubDialog, &kOpenAnnotation};
// Carries no action for the push-button code. The rows that use it, delete and send, do their work
// in their own handlers on WM_COMMAND.
constexpr ButtonAction kPlainButton = {kButtonNothing, nullptr};
// The forms folder chosen through the open-file dialog.
constexpr FileDialogAction kFormFolderFile = {449,
                                              450,
                                              1,
                                              8,
                                              127,
                                              0,
                                              kNoStringId,
                                              0,
                                              0,
                                              kNoStringId,
                                              kFormFolderFeature,
                                              kNoStringId,
                                              -1,
                                              kNoStringId,
                                              nullptr,
                                              kFormsFolder,
                                              0,
                                              0,
                                              0,
                                              nullptr,
                                              nullptr};
constexpr ButtonAction kFormFolderButton = {kButtonOpenFile, &kFormFolderFile};

constexpr BYTE kOptionBit0 = 0x01;
constexpr WORD kButton = kControlPushButton;
constexpr int kNone = kNoStringId;

}  // namespace

// The new and edit rows of a kind share one handler, and the typeData column decides which dialog
// opens: 1358 and the Edit Text row both go to Wmk_TextButtonHandler but carry dialogs 18 and 19.
// A handler called directly, as the double-click on the list does, therefore needs the row's own
// typeData.
const DialogItem kWatermarkPageItems[] = {
    {kStampList, 1, kStampNames, kControlList, Wmk_StampListHandler, &kNameList, 1363, kNone,
     nullptr},
    {1357, 1, kNewButtons, kButton, Wmk_ImageButtonHandler, &kNewImageButton, kNone, kNone,
     nullptr},
    {kEditImage, 0, nullptr, kButton, Wmk_ImageButtonHandler, &kEditImageButton, kNone, kNone,
     nullptr},
    {1358, 1, kNewButtons, kButton, Wmk_TextButtonHandler, &kNewTextButton, kNone, kNone, nullptr},
    {kEditText, 1, kEditButton, kButton, Wmk_TextButtonHandler, &kEditTextButton, kNone, kNone,
     nullptr},
    {1360, 1, kDeleteButton, kButton, Wmk_DeleteStampHandler, &kPlainButton, kNone, kNone, nullptr},
    {1362, 1, kOption, kControlCheck, nullptr, nullptr, 1362, 9143, nullptr},
    {kDialogItself, 1, kText, 0, nullptr, nullptr, kNone, kNone, nullptr},
    {1364, 0, nullptr, 0, Wmk_FormItemHandler, nullptr, kNone, kNone, nullptr},
    {1365, 1, kFormMode, kControlRadio, Wmk_FormItemHandler, &kFormRadio, kNone, kNone, nullptr},
    {1366, 1, kFormMode, kControlRadio, Wmk_FormItemHandler, &kFormRadio, kNone, kNone, nullptr},
    {1367, 1, kFormMode, kControlRadio, Wmk_FormItemHandler, &kFormRadio, kNone, kNone, nullptr},
    {kFormsFolderEdit, 1, kFolder, kControlEdit, Wmk_FormItemHandler, &kFolderEdit, 1538, 9145,
     nullptr},
    {1540, 1, kFormFile, kButton, Wmk_FormItemHandler, &kFormFolderButton, kNone, kNone, nullptr},
    // The form's name is what Send Form sends: without this field a typed name was dropped and
    // the button could send only a name stored some other way.
    {1542, 1, kFormNameBinding, kControlEdit, Wmk_FormItemHandler, &kFormNameEdit, 1541, kNone,
     nullptr},
    {1543, 0, nullptr, kButton, Wmk_SendFormHandler, &kPlainButton, kNone, kNone, nullptr},
    {1375, 0, nullptr, 0, Wmk_FormItemHandler, nullptr, kNone, kNone, nullptr},
    {kPreview, 0, nullptr, 0, Wmk_PreviewItemHandler, nullptr, kNone, kNone, &kOptionBit0},
    {1091, 0, nullptr, kButton, Wmk_AnnotationButtonHandler, &kAnnotationButton, kNone, kNone,
     &kOptionBit0},
};
const int kWatermarkPageItemCount = static_cast<int>(std::size(kWatermarkPageItems));
// Fails the build when a row is added or removed without this number being changed as well.
static_assert(std::size(kWatermarkPageItems) == 19);

// The pointer is kept for the life of the process or until the next call. Passing null turns
// sending off again.
void Wmk_SetFormFileSender(FormFileSender sender) {
    gFormSender = sender;
}

// Gathers the watermark the settings describe into one record that can be compared with or added
// to the stamp store. It answers 1 only when every field was read; on 0 the record may be partly
// filled and must not be used. Texts longer than their field are cut. The numbers are read as LONG
// and narrowed to the field widths at the end.
int Wmk_BuildStampRecord(HWND, ModelHandle*, BYTE* settings, BYTE* printerData,
                         StampRecord* record) {
    if (!settings || !record) return 0;
    *record = StampRecord{};
    LONG colour = 0, choice = 0, tint = 0, frame = 0, position = 0, repeat = 0, scale = 0;
    if (!CopyText(settings, printerData, kNameSetting, record->name, std::size(record->name)) ||
        !CopyText(settings, printerData, kTextSetting, record->text, std::size(record->text)) ||
        !ReadNumber(settings, printerData, 301, &colour) ||
        !ReadNumber(settings, printerData, 300, &choice) ||
        !ReadNumber(settings, printerData, 1287, &tint) ||
        !ReadNumber(settings, printerData, 302, &frame) ||
        !ReadNumber(settings, printerData, 303, &position) ||
        !ReadNumber(settings, printerData, 1288, &repeat) ||
        !ReadNumber(settings, printerData, 1856, &scale) ||
        !CopyText(settings, printerData, 1857, record->imageFile, std::size(record->imageFile)))
        return 0;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    // The type must be checked before the slot is used, because the slot is about to be read as a
    // pointer. A number taken for one would be an invalid address.
    if (Ddm_GetValue(304, settings, printerData, &type, &length, &slot) != kDdmOk ||
        type != kDdmFont)
        return 0;
    const void* font = nullptr;
    // The slot is 8 bytes wide whatever the build, while a pointer is 4 or 8. Copying sizeof font
    // bytes takes the right part on little-endian Windows in both cases.
    std::memcpy(&font, &slot, sizeof font);
    if (!font) return 0;
    // The font is copied by value, so the record does not depend on the settings keeping theirs: a
    // later write to 304 leaves it intact.
    std::memcpy(&record->font, font, sizeof record->font);
    record->setting301 = static_cast<DWORD>(colour);
    record->setting300 = static_cast<WORD>(choice);
    record->flag1287 = static_cast<DWORD>(tint);
    record->setting302 = static_cast<WORD>(frame);
    record->setting303 = static_cast<WORD>(position);
    record->flag1288 = static_cast<DWORD>(repeat);
    record->scale = static_cast<WORD>(scale);
    return 1;
}

// Fetches a stamp according to the mode and writes it over the watermark settings. It answers 0
// when written, -1 without settings or when a write fails, and -3 when no record was obtained, in
// which case the settings are untouched. An empty name is treated as null.
int Wmk_LoadStampIntoSettings(const WCHAR* name, HWND window, int mode, ModelHandle* model,
                              BYTE* settings, BYTE* printerData) {
    if (!settings) return -1;
    if (name && !name[0]) name = nullptr;
    StampRecord record{};
    HANDLE printer = PrinterOf(window);
    // Starts as a failure so that a mode no branch takes, or stored mode without a name, ends in
    // -3 rather than writing an empty record.
    int found = kStampFailed;
    if (mode == kStampModeStored && name)
        found = Usr_GetStamp(printer, name, &record, 0, model);
    else if (mode == kStampModeBuiltin)
        found = Usr_GetStamp(printer, name, &record, 1, model);
    else if (mode == kStampModeNone)
        found = Usr_GetStamp(printer, nullptr, &record, 1, model);
    if (found != kStampOk) return -3;
    // For "none" the record fetched with a null name supplies the numbers and the font, and just
    // the name and text are blanked. The settings thus stay complete, and the empty name is what
    // ShowButtonsFor and Wmk_SyncWatermarkWithStamps recognise as no watermark.
    if (mode == kStampModeNone) record.name[0] = record.text[0] = 0;
    return Wmk_WriteStampSettings(&record, settings, printerData) ? 0 : -1;
}

// The writes are chained, so the first one that fails stops the rest and gives 0. Those already
// made are not taken back: if 303 fails, the name and text are already the new ones. A field added
// to the record needs a line here and a matching read in Wmk_BuildStampRecord.
int Wmk_WriteStampSettings(const StampRecord* stamp, BYTE* settings, BYTE* printerData) {
    if (!stamp || !settings) return 0;
    const StampRecord& record = *stamp;
    const LOGFONTW* font = &record.font;  // a font is written from its pointer, as a text
    return WriteText(settings, printerData, kNameSetting, record.name) &&
           WriteText(settings, printerData, kTextSetting, record.text) &&
           WriteNumber(settings, printerData, 301, LONG(record.setting301)) &&
           WriteNumber(settings, printerData, 300, record.setting300) &&
           WriteNumber(settings, printerData, 1287, LONG(record.flag1287)) &&
           WriteNumber(settings, printerData, 302, record.setting302) &&
           WriteNumber(settings, printerData, 303, record.setting303) &&
           WriteNumber(settings, printerData, 1288, LONG(record.flag1288)) &&
           Ddm_SetValue(304, settings, printerData, kDdmFont, sizeof(LOGFONTW), &font) == kDdmOk &&
           WriteNumber(settings, printerData, 1856, record.scale) &&
           WriteText(settings, printerData, 1857, record.imageFile);
}

// The list reaches further than the settings Wmk_WriteStampSettings writes: it also names 1855 and
// 305 to 319, among them the face setting 305. A setting newly written there has to be named here
// too, and the count passed must match the array.
int Wmk_MarkStampSettingsChanged(MessageContext* context) {
    static constexpr WORD kStampSettings[] = {297, 299, 301, 1855, 1287, 302, 303,  1288, 300, 304,
                                              300, 305, 306, 307,  308,  309, 310,  311,  312, 313,
                                              314, 315, 316, 317,  318,  319, 1856, 1857};
    static_assert(std::size(kStampSettings) == 28);
    return Sht_AddChangedSettings(context, kStampSettings, 28);
}

// The reload must succeed before the refresh is requested; otherwise 0 is returned and nothing is
// marked. The name is marked along with the list because the selected entry may have changed with
// the list's contents.
int Wmk_ReloadStampList(HWND page, MessageContext* context, const DialogItem* item) {
    if (!Sht_ReloadItemInfo(page, kPageIndex, kStampListSetting)) return 0;
    Sht_RequestRefresh(context, 1, nullptr, item);
    static constexpr WORD kNames[] = {kNameSetting, kStampListSetting};
    Sht_AddChangedSettings(context, kNames, 2);
    return 1;
}

// Settles a difference between the document's watermark and the store. The answer is 1 when they
// agree, when the settings name no watermark or when the difference was resolved, and 0 when
// something failed or the user gave no usable answer.
int Wmk_SyncWatermarkWithStamps(HWND window) {
    SheetState* state = Sht_GetWindowState(window);
    ModelHandle* model = Sht_GetWindowModel(window);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!state || !model || !Sht_GetWindowSettings(window, &settings, &printerData) || !settings)
        return 0;
    StampRecord record{};
    if (!Wmk_BuildStampRecord(window, model, settings, printerData, &record)) return 0;
    if (!record.name[0]) return 1;
    const int compared = Usr_CompareStamp(state->printer, &record, model);
    if (compared == kStampOk) return 1;
    if (compared == kStampNotFound) {
        // The store does not know the name, so the question is whether it could take it. This
        // picks the message and the way out: a usable name is added to the store, an unusable one
        // makes the settings fall back to no watermark.
        const bool usable = Usr_CheckStampName(state->printer, record.name, model, 0) == kStampOk;
        ShowBox(window, MB_OK | MB_ICONWARNING, usable ? 430 : 431, nullptr);
        if (!usable)
            return Wmk_LoadStampIntoSettings(nullptr, window, kStampModeNone, model, settings,
                                             printerData) == 0;
        if (Usr_AddStamp(state->printer, &record, model) != kStampOk) return 0;
        // A stamp was added under a new name, so the list has to be read again to show it. The
        // replacement further down keeps its name and needs no reload.
        Sht_ReloadItemInfo(window, kPageIndex, kStampListSetting);
        return 1;
    }
    if (compared != kStampDiffers) return 0;
    // Both sides know the name but differ in content. OK puts the document's version into the
    // store; Cancel brings the stored version into the settings.
    const int answer = ShowBox(window, MB_OKCANCEL | MB_ICONWARNING, 429, nullptr);
    if (answer == IDOK) return Usr_AddStamp(state->printer, &record, model) == kStampOk;
    // Only -1, a failed write, counts as failure here. With -3 the stamp could not be fetched, the
    // settings stay as they were, and the answer is still 1.
    if (answer == IDCANCEL)
        return Wmk_LoadStampIntoSettings(record.name, window, kStampModeStored, model, settings,
                                         printerData) != -1;
    return 0;
}

// Keeps three things in step: the name selected in the list, the watermark settings behind it and
// the edit buttons. The settings are brought in line before the list acts, and once more
// afterwards if the list changed the name.
INT_PTR Wmk_StampListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    HWND page = Sht_GetContextWindow(context);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!page || !Sht_GetContextSettings(context, &settings, &printerData))
        return Ctl_ListBoxBehaviour(context, message, wParam, lParam, item, typeData);
    // At the page's start the settings may hold a favorite's watermark that the store has not
    // seen; the page's own check after this decides, so the list does not overwrite it here.
    if (message != WM_INITDIALOG) FollowName(context);
    // Built after the settings have followed the name, so the buttons match the stamp now in
    // force. If the record cannot be read the buttons stay as they are.
    StampRecord record{};
    if (Wmk_BuildStampRecord(page, Sht_GetContextModel(context), settings, printerData, &record))
        ShowButtonsFor(page, record);
    // A double-click stands for the edit button that is enabled, text before image. The text
    // button's click is posted and runs after this handler has returned, while the image handler
    // is called on the spot with the row looked up from the table. With both disabled nothing
    // opens.
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
        if (IsWindowEnabled(GetDlgItem(page, kEditText)))
            PostMessageW(page, WM_COMMAND, MAKEWPARAM(kEditText, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, kEditText)));
        else if (IsWindowEnabled(GetDlgItem(page, kEditImage)))
            if (const DialogItem* edit = Sht_FindItem(page, kPageIndex, kEditImage))
                Wmk_ImageButtonHandler(context, WM_COMMAND, MAKEWPARAM(kEditImage, BN_CLICKED), 0,
                                       edit, edit->typeData);
        return 0;
    }
    const INT_PTR answer = Ctl_ListBoxBehaviour(context, message, wParam, lParam, item, typeData);
    // A refresh request after a command or key message is the sign that the list may have stored
    // another name. The settings still hold the former stamp's text, colours and font at that
    // point, so they are loaded again, the buttons chosen anew and the whole group marked as
    // changed.
    if (Sht_GetRefreshRequest(context) && (message == WM_COMMAND || message == WM_VKEYTOITEM)) {
        FollowName(context);
        if (Wmk_BuildStampRecord(page, Sht_GetContextModel(context), settings, printerData,
                                 &record))
            ShowButtonsFor(page, record);
        Wmk_MarkStampSettingsChanged(context);
    }
    return answer;
}

namespace {

// Common to the text and image buttons. The chained call comes first because it carries out the
// button's action; reloading the list before it would miss a stamp stored by the dialog.
INT_PTR OpenAndReload(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    const INT_PTR answer = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND) return answer;
    HWND page = Sht_GetContextWindow(context);
    // The pointer is cleared after the free so that the next command does not free the same block
    // twice.
    if (SheetState* state = Sht_GetWindowState(page); state && state->watermarkText) {
        GlobalFree(state->watermarkText);
        state->watermarkText = nullptr;
    }
    Wmk_ReloadStampList(page, context, item);
    return answer;
}

// The button stays visible and is greyed when the lock setting is not zero. If the lock cannot be
// read the value remains 0 and the button is enabled.
void DisableWhileLocked(MessageContext* context, int controlId) {
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return;
    LONG locked = 0;
    ReadNumber(settings, printerData, kImageLock, &locked);
    Show(Sht_GetContextWindow(context), controlId, true, locked == 0);
}

}  // namespace

INT_PTR Wmk_TextButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    // The flag has to be set before the chain runs, since the chain is what opens the dialog.
    if (message == WM_COMMAND)
        Sht_SetLeaveCheckFlag(Sht_GetWindowState(Sht_GetContextWindow(context)), 1);
    return OpenAndReload(context, message, wParam, lParam, item, typeData);
}

INT_PTR Wmk_ImageButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    // The chain runs first so that the lock has the last word on the button's state; in the other
    // order the default handling could enable it again. The lock is applied to the New Image
    // button 1357, not to the edit button that shares this handler.
    const INT_PTR answer = OpenAndReload(context, message, wParam, lParam, item, typeData);
    if (item && item->controlId == 1357 && Pg_IsSetActiveOrRefresh(message, lParam))
        DisableWhileLocked(context, 1357);
    return answer;
}

INT_PTR Wmk_DeleteStampHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    if (message != WM_COMMAND)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND page = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(page);
    ModelHandle* model = Sht_GetContextModel(context);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    WCHAR name[33] = {};
    // With no name in the settings, or one the store does not hold, there is nothing to delete,
    // and the handler ends before asking the user.
    if (!CopyText(settings, printerData, kNameSetting, name, std::size(name)) || !name[0] ||
        Usr_StampExists(state->printer, name, model) != kStampOk)
        return 0;
    if (ShowBox(page, MB_OKCANCEL | MB_ICONWARNING, 484, name) != IDOK) return 0;
    if (Usr_DeleteStamp(state->printer, name, model) != kStampOk) return 0;
    // The settings must drop the stamp too. If they kept its name, Wmk_SyncWatermarkWithStamps
    // would later find it absent from the store and, the name being usable, add it again.
    Wmk_LoadStampIntoSettings(nullptr, page, kStampModeNone, model, settings, printerData);
    // The same button states ShowButtonsFor gives a nameless record, set directly because the load
    // above has just cleared the name.
    Show(page, kEditImage, false, false);
    Show(page, kEditText, true, false);
    Show(page, kPreview, true, true);
    Wmk_ReloadStampList(page, context, item);
    SetFocus(GetDlgItem(page, kStampList));
    return 0;
}

INT_PTR Wmk_AnnotationButtonHandler(MessageContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const DialogItem* item, const void* typeData) {
    if (message == WM_COMMAND)
        Sht_SetLeaveCheckFlag(Sht_GetWindowState(Sht_GetContextWindow(context)), 1);
    const INT_PTR answer = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Applied after the chain for the same reason as with the New Image button, and governed by
    // the same lock setting, 1333.
    if (Pg_IsSetActiveOrRefresh(message, lParam)) DisableWhileLocked(context, 1091);
    return answer;
}

INT_PTR Wmk_FormItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    HWND page = Sht_GetContextWindow(context);
    // The folder is checked before the chain sees the message, so a refused name is not passed on.
    // A disabled field is skipped, because the user could not correct it and would be held on the
    // page.
    if (item && item->controlId == kFormsFolderEdit && IsKillActive(message, lParam) &&
        IsWindowEnabled(GetDlgItem(page, kFormsFolderEdit))) {
        WCHAR text[261] = {};
        // Read from the control rather than the settings, so the check covers what is typed at
        // this moment. The buffer takes 260 characters and the terminator.
        GetDlgItemTextW(page, kFormsFolderEdit, text, 261);
        if (!Wmk_FormsFolderNameFits(text)) {
            Utl_MessageBoxFromResources(page, kCaptionString, nullptr, MB_ICONWARNING,
                                        kFormFileRefusal, nullptr);
            SetFocus(GetDlgItem(page, kFormsFolderEdit));
            // In a dialog procedure the answer to a notification travels through DWLP_MSGRESULT;
            // returning TRUE just says it was handled. A nonzero result for PSN_KILLACTIVE keeps
            // the page active.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
    }
    const INT_PTR answer = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Comes after the chain, which may set the control's state itself; hiding first could be
    // undone by it.
    HideWithoutForms(context, message, lParam, item);
    return answer;
}

INT_PTR Wmk_SendFormHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    const INT_PTR answer = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND page = Sht_GetContextWindow(context);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (message == WM_COMMAND && Sht_GetContextSettings(context, &settings, &printerData)) {
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // The name buffer holds 8 characters and the terminator, and a longer stored name is cut
        // to that.
        WCHAR form[9] = {}, folder[261] = {}, extension[16] = {};
        CopyText(settings, printerData, kFormName, form, std::size(form));
        CopyText(settings, printerData, kFormsFolder, folder, std::size(folder));
        LoadStringW(Sys_GetResourceInstance(), kFormExtensionString, extension,
                    static_cast<int>(std::size(extension)));
        // The name goes between the folder and the extension: one that names a folder or
        // climbs out of it would send a file from elsewhere, so it counts as no such form.
        const bool plain =
            lstrcmpW(form, u".") != 0 && lstrcmpW(form, u"..") != 0 &&
            std::u16string_view(form).find_first_of(u"\\/:") == std::u16string_view::npos;
        // An empty name takes neither branch: nothing is sent and no box appears. A refused name
        // gets the same message and focus as a form the sender does not find.
        if (form[0] && !plain) {
            Utl_MessageBoxFromResources(page, kCaptionString, nullptr, MB_ICONWARNING, kFormMissing,
                                        nullptr);
            SetFocus(GetDlgItem(page, 1542));
        } else if (form[0]) {
            // Room for the longest parts: folder 260, backslash 1, name 8, dot 1, extension 15 and
            // the terminator make 286 characters, and the array has 288. The appends below do not
            // check the length, so a larger buffer for one part needs a larger sum here.
            WCHAR path[261 + 1 + 9 + 1 + 16] = {};
            lstrcpynW(path, folder, 261);
            const int length = lstrlenW(path);
            // The separator is added just when the folder lacks one: both "D:\forms" and
            // "D:\forms\" lead to "D:\forms\ORDER." before the extension.
            if (length == 0 || path[length - 1] != u'\\') lstrcatW(path, u"\\");
            lstrcatW(path, form);
            lstrcatW(path, u".");
            lstrcatW(path, extension);
            const int sent = gFormSender ? gFormSender(page, path) : -1;
            // Of the sender's answers only -2 is reported to the user here, with the focus put
            // back on the name field. Any other value, including the -1 used without a sender,
            // ends quietly.
            if (sent == -2) {
                Utl_MessageBoxFromResources(page, kCaptionString, nullptr, MB_ICONWARNING,
                                            kFormMissing, nullptr);
                SetFocus(GetDlgItem(page, 1542));
            }
        }
        SetCursor(previous);
    }
    HideWithoutForms(context, message, lParam, item);
    return answer;
}
