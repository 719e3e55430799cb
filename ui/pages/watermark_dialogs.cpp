// The text watermark dialogs (18 new, 19 edit) and the image watermark dialogs (50 new, 51 edit)
// opened from the Watermark tab. OK stores the watermark in the user's stamp store; a name the
// store refuses keeps the dialog open so that nothing the user typed is lost.
#include "ui/pages/watermark_dialogs.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_table.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_items.h"
#include "ui/pictures/watermark_paint.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/font_list.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "value_access.h"
#include "win/commdlg.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

// Runs the four watermark dialogs from two control tables, one for text (18, 19) and one for
// images (50, 51). The procedures only pass their dialog number on; the tables at the end tie
// controls to settings and name the handlers that go beyond the default. Most handlers let
// Pg_ChainDefault act first, then adjust the working settings in the context and list what
// changed, so that a refresh can reach the other controls. Opening a new dialog loads starting
// values, and the check before OK reads the settings back and stores the stamp. SheetState's
// watermarkText lets the name follow the text.
INT_PTR CALLBACK Wmk_Dialog18Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 18, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog19Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 19, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog50Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 50, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog51Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 51, kKindModalDialog);
}

namespace {

// Ends the list of extra controls. The value is negative, so it can't be mistaken for one of the
// control numbers listed there.
constexpr int kEndOfControls = -3;
constexpr int kCaptionString = 265;
// These are setting numbers, not control numbers. The restore handler walks 297 to 319 as one
// unbroken range, and the face number 305 is also the first entry of font group 1, so a
// renumbering has to reach those places too.
constexpr WORD kName = 297, kText = 299, kColourChoice = 300, kColour = 301, kFrame = 302,
               kPosition = 303, kFace = 305, kSize = 306, kBold = 307, kItalic = 308, kAngle = 311,
               kTint = 1287, kRepeat = 1288, kCustomColour = 1855, kScale = 1856, kImageFile = 1857;
// The tables below write the same control numbers as literals, so both places change together.
// 1406 is the restore button of the text dialogs alone; the image dialogs use 1487 for theirs.
constexpr int kTextNameEdit = 1369, kImageNameEdit = 1472, kFileEdit = 1474, kRestoreButton = 1406;
constexpr int kImagePreview = 1470;
// Names of the window properties that hold the two check box fonts. The dialog window thus carries
// its own handles, and creation and deletion must use the same names.
constexpr WCHAR kUprightFont[] = u"VqWmkUprightFont";
constexpr WCHAR kItalicFont[] = u"VqWmkItalicFont";

// The null test comes first because lParam is read as a pointer. The PSN_ codes are negative while
// NMHDR keeps its code unsigned, hence the cast before the comparison.
bool IsNotify(UINT message, LPARAM lParam, int code) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(code);
}
bool IsImageDialog(int dialogIndex) {
    return dialogIndex == 50 || dialogIndex == 51;
}

// Handlers such as the text edit's and the face list's ignore a refresh unless their setting is in
// this list. A value written without being listed here would reach the settings but not those
// controls.
void MarkChanged(MessageContext* context, WORD ddmid) {
    Sht_AddChangedSettings(context, &ddmid, 1);
}

// Writes a number setting in the width its own type has.
int WriteNumber(MessageContext* context, WORD ddmid, DWORD value) {
    // The current value is read just to learn the setting's type; the value itself is thrown away.
    // The scratch buffer has 8 bytes, so this is for number settings and not for text. A setting
    // that can't be read is left alone and gives 0.
    WORD type = 0;
    LONG length = 0;
    BYTE scratch[8] = {};
    if (Ddm_GetValue(ddmid, context->settings, context->printerData, &type, &length, scratch) !=
        kDdmOk)
        return 0;
    // Ddm_SetValueOfType reports success as 0, so the comparison turns it into this helper's 1 for
    // success.
    return Ddm_SetValueOfType(context->settings, context->printerData, ddmid, type, value) == 0;
}

// The length is in bytes and counts the terminator: "DRAFT" gives (5 + 1) * 2 = 12. For text the
// value argument is the address of the pointer, not the pointer itself. Callers must pass a real
// string, with u"" to clear the setting.
int WriteText(MessageContext* context, WORD ddmid, const WCHAR* text) {
    return Ddm_SetValue(ddmid, context->settings, context->printerData, kDdmText,
                        static_cast<LONG>((lstrlenW(text) + 1) * sizeof(WCHAR)), &text) == kDdmOk;
}

// Fills the name into the loaded format, with an empty string in place of a null name. The return
// value is the button pressed, which the OK handler compares with IDOK when the message is a
// question.
int ShowMessage(HWND owner, int messageId, UINT style, const WCHAR* name) {
    WCHAR format[512] = {}, caption[128] = {}, text[600] = {};
    LoadStringW(Sys_GetResourceModule(), messageId, format, 512);
    LoadStringW(Sys_GetResourceModule(), kCaptionString, caption, 128);
    wsprintfW(text, format, name ? name : u"");
    return MessageBoxW(owner, text, caption, style);
}

}  // namespace

// Cuts a watermark name out of the text. The limit kWatermarkNameChars is counted in bytes of the
// code page, not in UTF-16 units, so a double-byte character uses up two. `name` needs room for
// kWatermarkNameChars + 1 characters. Empty text gives an empty name and still returns 1; a null
// argument or a failed conversion returns 0 and leaves `name` untouched.
int Wmk_NameFromText(const WCHAR* text, UINT codePage, WCHAR* name) {
    if (!text || !name) return 0;
    int bytes = 0, chars = 0;
    while (text[chars] && chars < 64) {
        // A surrogate pair converts as one character.
        const int width =
            (text[chars] >= 0xD800 && text[chars] <= 0xDBFF && text[chars + 1]) ? 2 : 1;
        const int size =
            WideCharToMultiByte(codePage, 0, text + chars, width, nullptr, 0, nullptr, nullptr);
        if (size <= 0) return 0;
        // The test comes before the character is counted, so one that would cross the limit is
        // left out whole. With one byte left, a two-byte character ends the name there instead of
        // being split.
        if (bytes + size > kWatermarkNameChars) break;
        bytes += size;
        chars += width;
    }
    // lstrcpynW counts the terminator in its length, hence the + 1; it copies exactly `chars`
    // characters.
    lstrcpynW(name, text, chars + 1);
    return 1;
}

// Measures the name in bytes of the ANSI code page, because that is how the limit is expressed. A
// null name fits, and a name that can't be converted counts as too long.
int Wmk_FileNameFits(const WCHAR* text) {
    if (!text) return 1;
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A length of -1 makes the conversion count the terminator, which the limit leaves out. A name
    // of exactly kWatermarkFileBytes bytes therefore still fits.
    return size > 0 && size - 1 <= kWatermarkFileBytes;
}

// Null and empty text are blank too, since the loop then finds nothing to reject. 0x3000 is the
// ideographic space, which looks just as empty to the user as a blank or a tab.
int Wmk_IsBlankText(const WCHAR* text) {
    for (; text && *text; ++text)
        if (*text != u' ' && *text != u'\t' && *text != 0x3000) return 0;
    return 1;
}

// Turns the store's answer about a name into what OK does, without touching windows, settings or
// the store. The verdict's fields are, in order, message, message style, store now, keep the
// dialog open, and ask whether to replace. At most one of the last three is set.
WmkOkVerdict Wmk_DecideOk(int nameCheck, int editing, int sameAsSaved) {
    switch (nameCheck) {
        case kStampOk:
            return {0, 0, 1, 0, 0};
        case kStampNameTaken:
        case kStampNameTakenWithText:
        case kStampNameTakenEmptyText:
        case kStampNameBuiltinKind1:
            // A stamp being edited finds its own name in the store. For example, changing the
            // angle of "Draft" and keeping the name gives kStampNameTaken, yet it is stored at
            // once with no question. Renaming it to another taken name falls through to the lines
            // below.
            if (editing && sameAsSaved) return {0, 0, 1, 0, 0};
            // Only this kind of clash can be answered with a replacement. The other three name
            // clashes show a warning and leave the dialog open for another name.
            if (nameCheck == kStampNameTaken) return {428, MB_OKCANCEL | MB_ICONWARNING, 0, 0, 1};
            return {nameCheck == kStampNameTakenEmptyText ? 9361 : 9360, MB_ICONWARNING, 0, 1, 0};
        case kStampFull:
            return {427, MB_ICONWARNING, 0, 1, 0};
        default:
            // The store could not be read or opened: closing would drop the watermark
            // without a word, so the user is told and may try again or cancel.
            return {kWatermarkNotStoredString, MB_ICONWARNING, 0, 1, 0};
    }
}

// Looks for the chosen face among the options of its own list. With `prefix`, an option that
// merely begins with the face is enough: "Arial" then matches "Arial Black", which an exact
// comparison refuses. An empty face with `prefix` matches the first option. A missing context,
// face or list gives 0.
int Wmk_FaceIsOffered(const MessageContext* context, WORD faceSetting, bool prefix) {
    if (!context) return 0;
    const WCHAR* face = Ddm_GetTypedText(context->settings, context->printerData, faceSetting);
    const OptionList* list = Sht_LookupOptionList(context, faceSetting);
    if (!face || !list) return 0;
    const int length = lstrlenW(face);
    for (LONG n = 0; n < Opt_GetCount(list); ++n) {
        const OptionItem* option = Opt_GetItem(list, n);
        const auto* value =
            option ? static_cast<const WCHAR*>(Ddm_SlotPointer(&option->value)) : nullptr;
        // An option without a text value is compared as an empty string, so the string calls below
        // get a valid pointer.
        if (!value) value = u"";
        const bool same = prefix ? lstrlenW(value) >= length &&
                                       std::char_traits<char16_t>::compare(value, face, length) == 0
                                 : lstrcmpW(value, face) == 0;
        if (same) return 1;
    }
    return 0;
}

// Makes a bold upright font for the first control and a bold italic one for the second, so each
// check box shows its own effect. The handles are kept as window properties because WM_SETFONT
// does not hand ownership to the control; Wmk_DeleteCheckBoxFonts has to free them later.
int Wmk_CreateCheckBoxFonts(HWND dialog, int firstControl, int secondControl) {
    if (!dialog || !Sht_GetWindowState(dialog)) return 0;
    HDC screen = GetDC(dialog);
    if (!screen) return 0;
    // Ten points in pixels of this screen; the minus sign asks for character height rather than
    // cell height. At 96 dots per inch, 96 * 10 / 72 rounds to 13, so the height is -13.
    const int height = -MulDiv(GetDeviceCaps(screen, LOGPIXELSY), 10, 72);
    ReleaseDC(dialog, screen);
    // The page can become active more than once. Freeing the earlier pair first keeps SetPropW
    // from overwriting handles that nothing else remembers.
    Wmk_DeleteCheckBoxFonts(dialog);
    const WCHAR* slots[2] = {kUprightFont, kItalicFont};
    const int controls[2] = {firstControl, secondControl};
    for (int n = 0; n < 2; ++n) {
        LOGFONTW face{};
        face.lfHeight = height;
        face.lfWeight = FW_BOLD;
        face.lfItalic = n == 1;
        face.lfCharSet = ANSI_CHARSET;
        lstrcpynW(face.lfFaceName, u"Times New Roman", LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&face);
        // If one font can't be made, its check box keeps the font it had and the other is still
        // tried.
        if (!font) continue;
        SetPropW(dialog, slots[n], font);
        SendDlgItemMessageW(dialog, controls[n], WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    return 1;
}

// RemovePropW returns the handle and drops the property in one step, so a second call finds
// nothing and does nothing. That matters because several closing messages lead here for the same
// dialog.
void Wmk_DeleteCheckBoxFonts(HWND dialog) {
    for (const WCHAR* slot : {kUprightFont, kItalicFont})
        if (HANDLE font = RemovePropW(dialog, slot)) DeleteObject(static_cast<HFONT>(font));
}

// Prepares the settings before the default handling sees the message, so the controls are first
// filled from the values set here. It serves all four dialogs: the caption and starting values are
// for the new ones (18 and 50), while the face check and the check box fonts apply to the edit
// dialogs as well.
INT_PTR Wmk_EditDialogHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    const int index = Sht_GetDialogIndex(context);
    if (message == WM_INITDIALOG && (index == 18 || index == 50)) {
        WCHAR caption[128] = {};
        if (LoadStringW(Sys_GetResourceModule(), index == 18 ? 423 : 9376, caption, 128))
            SetWindowTextW(dialog, caption);
        Wmk_LoadStampIntoSettings(nullptr, dialog, 2, context->model, context->settings,
                                  context->printerData);
        if (index == 50) WriteText(context, kText, u"");
        // The name the text follows until the user types one of his own.
        SheetState* state = Sht_GetWindowState(dialog);
        const WCHAR* name = Ddm_GetTypedText(context->settings, context->printerData, kName);
        if (state) {
            if (state->watermarkText) GlobalFree(state->watermarkText);
            // 66 bytes hold 32 characters and a terminator, and GPTR clears them. Within these
            // handlers the block is filled just for dialogs 18 and 50; where it is missing, the
            // text edit leaves the name alone. The old block is freed first because the state owns
            // it.
            state->watermarkText = static_cast<WCHAR*>(GlobalAlloc(GPTR, 66));
            if (state->watermarkText && name) lstrcpynW(state->watermarkText, name, 33);
        }
    }
    // A face this machine does not offer (a stored watermark from another machine, a model
    // font's name) is replaced by one it does, with the font fields that go with it.
    if (message == WM_INITDIALOG && !Wmk_FaceIsOffered(context, kFace, false)) {
        // The list of written settings is not needed while the dialog is opening, so it is freed
        // without marking anything as changed. It still has to be freed here, because
        // Wmk_ApplyFontFace passes ownership to its caller.
        WORD* written = nullptr;
        int count = 0;
        if (Wmk_ApplyFontFace(context, &written, &count, context->settings, context->printerData,
                              1) &&
            written)
            GlobalFree(written);
    }
    if (IsNotify(message, lParam, PSN_SETACTIVE)) Wmk_CreateCheckBoxFonts(dialog, 1435, 1436);
    if (IsNotify(message, lParam, PSN_KILLACTIVE) || IsNotify(message, lParam, PSN_APPLY) ||
        IsNotify(message, lParam, PSN_RESET) || message == WM_DESTROY)
        Wmk_DeleteCheckBoxFonts(dialog);
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// Gives a new image watermark its own name and position and no file. It runs after the default
// handling, so the name is written to the edit control as well as to the settings; changing the
// settings alone would leave the control showing the earlier name. Dialog 51 shares the table and
// leaves at the index test.
INT_PTR Wmk_NewImageInitHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_INITDIALOG || Sht_GetDialogIndex(context) != 50) return result;
    WCHAR untitled[33] = {};
    if (LoadStringW(Sys_GetResourceModule(), 1791, untitled, 33)) {
        WriteText(context, kName, untitled);
        SetDlgItemTextW(Sht_GetContextWindow(context), kImageNameEdit, untitled);
    }
    WriteText(context, kImageFile, u"");
    WriteText(context, kText, u"");
    WriteNumber(context, kPosition, 0x202);
    return result;
}

// Lets the name follow the text until the user picks a name. Say the dialog opens with "Untitled":
// typing "DRAFT" makes the name "DRAFT", and changing the text to "COPY" makes it "COPY". Once the
// user types "Mine", the name no longer equals watermarkText and later texts leave it alone.
INT_PTR Wmk_TextEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    if (message == kRefreshMessage && !Sht_IsSettingChanged(context, kText)) return 0;
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS) return result;
    HWND dialog = Sht_GetContextWindow(context);
    // The restore button puts back the text but keeps the current name. Renaming here would make
    // it keep a name taken from the very text it is about to discard.
    if (GetFocus() == GetDlgItem(dialog, kRestoreButton)) return result;
    const SheetState* state = Sht_GetWindowState(dialog);
    const WCHAR* name = Ddm_GetTypedText(context->settings, context->printerData, kName);
    const WCHAR* text = Ddm_GetTypedText(context->settings, context->printerData, kText);
    if (!state || !state->watermarkText || !name || !text ||
        lstrcmpW(name, state->watermarkText) != 0)
        return result;
    WCHAR fromText[kWatermarkNameChars + 1] = {};
    if (!Wmk_NameFromText(text, CP_ACP, fromText) || !WriteText(context, kName, fromText))
        return result;
    // Remembering the derived name is what lets the next text replace it again. It is done only
    // after the setting was written, so the two stay equal. The block has room for 33 characters,
    // so kWatermarkNameChars must not grow past 32 without enlarging the allocation in
    // Wmk_EditDialogHandler.
    lstrcpynW(state->watermarkText, fromText, kWatermarkNameChars + 1);
    SetDlgItemTextW(dialog, kTextNameEdit, fromText);
    MarkChanged(context, kName);
    return result;
}

// Keeps the actual colour in step with the choice in the list. Choices 1 to 7 look up a preset,
// choice 8 takes the stored custom colour, and other values leave the colour as it was. A refresh
// request of 1 after the default handling is the sign that the command changed something.
INT_PTR Wmk_ColourChoiceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND || Sht_GetRefreshRequest(context) != 1) return result;
    LONG choice = 0, colour = 0;
    if (!Sht_GetSetting(context, kColourChoice, &choice)) return result;
    if (choice == 8) {
        if (!Sht_GetSetting(context, kCustomColour, &colour)) return result;
    } else if (choice >= 1 && choice <= 7) {
        DWORD preset = 0;
        if (!Opt_GetPresetColor(choice, &preset, -1)) return result;
        colour = static_cast<LONG>(preset);
    } else {
        return result;
    }
    if (WriteNumber(context, kColour, static_cast<DWORD>(colour))) MarkChanged(context, kColour);
    return result;
}

// Opens the system colour dialog. Before that, every item is asked to check itself as it would be
// before OK, so a value typed but not yet accepted is dealt with first. If an item refuses, the
// colour dialog does not open.
INT_PTR Wmk_CustomColourHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    if (message != WM_COMMAND)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    const DialogItem* items = nullptr;
    int count = 0;
    if (Sht_GetDialogTable(dialog, Sht_GetDialogIndex(context), &items, &count) && items) {
        const INT_PTR refused =
            Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, items, count, 0);
        if (Sht_GetRefreshRequest(context)) {
            // A check may have asked for a refresh. It is carried out now and the request cleared,
            // so the controls are up to date before the colour dialog covers them.
            Sht_SetRefreshRequest(context, 0);
            Sht_RefreshDialog(context, Sht_GetChangedList(context));
        }
        if (refused) return 0;
    }
    LONG custom = 0;
    Sht_GetSetting(context, kCustomColour, &custom);
    // ChooseColorW requires an array of 16 entries and may write to it. The first shows the
    // current custom colour and the rest start white. As the array is local, colours the user adds
    // to the other slots last only for this call.
    COLORREF customs[16];
    customs[0] = static_cast<COLORREF>(custom);
    for (int n = 1; n < 16; ++n)
        customs[n] = 0xFFFFFF;
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = dialog;
    choose.rgbResult = static_cast<COLORREF>(custom);
    choose.lpCustColors = customs;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&choose)) return 0;
    // Both settings are needed: kColour is the colour in use, while kCustomColour is what choice 8
    // copies and what this dialog starts from next time.
    if (WriteNumber(context, kCustomColour, choose.rgbResult) &&
        WriteNumber(context, kColour, choose.rgbResult)) {
        MarkChanged(context, kColour);
        Sht_RequestRefresh(context, 1, Sht_GetChangedList(context), item);
    }
    return 0;
}

// The file edit has no setting bound to it in the table, so this handler moves the text both ways.
// Activation and refresh copy the setting into the control; leaving the page or the field, and the
// check before OK, copy the control into the setting. The OK handler reads the file name from the
// settings, so without that last case it would miss a name still being typed.
INT_PTR Wmk_FileEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    HWND edit = GetDlgItem(dialog, kFileEdit);
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        WCHAR text[1024] = {};
        GetWindowTextW(edit, text, static_cast<int>(std::size(text)));
        if (!Wmk_FileNameFits(text)) {
            // A paste that makes the name too long is taken back whole.
            if (SendMessageW(edit, EM_CANUNDO, 0, 0)) SendMessageW(edit, EM_UNDO, 0, 0);
            SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
            SendMessageW(edit, EM_SETSEL, kWatermarkFileBytes, kWatermarkFileBytes);
        } else {
            // Emptying the undo buffer after each accepted change leaves just the next change to
            // undo. If that one makes the name too long, EM_UNDO returns to the last text that
            // fitted and not further back.
            SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        }
    } else if (Pg_IsSetActiveOrRefresh(message, lParam)) {
        const WCHAR* file = Ddm_GetTypedText(context->settings, context->printerData, kImageFile);
        SetWindowTextW(edit, file ? file : u"");
    } else if (IsNotify(message, lParam, PSN_KILLACTIVE) ||
               (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) ||
               message == kCheckBeforeOkMessage) {
        WCHAR text[kWatermarkFileBytes + 2] = {};
        GetWindowTextW(edit, text, kWatermarkFileBytes + 2);
        // The setting is written before the preview is invalidated, because UpdateWindow repaints
        // at once and the painting should find the new name.
        WriteText(context, kImageFile, text);
        HWND preview = GetDlgItem(dialog, kImagePreview);
        InvalidateRect(preview, nullptr, TRUE);
        UpdateWindow(preview);
    }
    return result;
}

// Asks for a bitmap until the user picks one whose name fits or cancels. `file` lives outside the
// loop, so after a refusal the dialog opens again with the refused name still in it. Cancelling
// leaves both the setting and the edit control as they were.
INT_PTR Wmk_BrowseButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND) return result;
    HWND dialog = Sht_GetContextWindow(context);
    static constexpr WCHAR kFilter[] = u"Bitmap File (*.Bmp)\0*.bmp\0";
    WCHAR file[262] = {};
    for (;;) {
        OPENFILENAMEW open{};
        open.lStructSize = sizeof open;
        open.hwndOwner = dialog;
        open.lpstrFilter = kFilter;
        open.nFilterIndex = 1;
        open.lpstrFile = file;
        open.nMaxFile = static_cast<DWORD>(std::size(file));
        open.lpstrInitialDir = u"C:";
        open.lpstrDefExt = u".bmp";
        open.Flags =
            OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN | OFN_NONETWORKBUTTON;
        if (!GetOpenFileNameW(&open)) return result;
        if (!context->settings) {
            MessageBoxW(nullptr, u"Error", u"Message", MB_OK);
            continue;
        }
        if (Wmk_FileNameFits(file)) break;
        WCHAR text[256] = {}, caption[128] = {};
        LoadStringW(Sys_GetResourceModule(), 9364, text, 256);
        LoadStringW(Sys_GetResourceModule(), 9365, caption, 128);
        MessageBoxW(dialog, text, caption, MB_ICONWARNING);
    }
    // The name has already passed the length test, so the EN_CHANGE check of the file edit accepts
    // it when the control is filled.
    WriteText(context, kImageFile, file);
    SetDlgItemTextW(dialog, kFileEdit, file);
    return result;
}

// Does its work in the check before OK, where 1 stops the closing and 0 lets it go on. The order
// is: a file for image watermarks, then the name against the store, then any question to the user,
// then storing. Each refusal puts up a message, so the dialog doesn't stay open without a reason
// given.
INT_PTR Wmk_OkButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    if (message != kCheckBeforeOkMessage)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // The custom colour button sends the same check to all items, this one included. Without this
    // test, choosing a colour would store the watermark.
    if (Sht_GetButtonActionKind(context) != kButtonOk) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    const int index = Sht_GetDialogIndex(context);
    const bool image = IsImageDialog(index);
    const int nameEdit = image ? kImageNameEdit : kTextNameEdit;
    const WCHAR* name = Ddm_GetTypedText(context->settings, context->printerData, kName);
    if (!name) return 0;
    if (image) {
        const WCHAR* file = Ddm_GetTypedText(context->settings, context->printerData, kImageFile);
        if (Wmk_IsBlankText(file)) {
            ShowMessage(dialog, 9362, MB_ICONWARNING, name);
            SetFocus(GetDlgItem(dialog, kFileEdit));
            return 1;
        }
    }
    const SheetState* state = Sht_GetWindowState(dialog);
    HANDLE printer = state ? state->printer : nullptr;
    const int check = Usr_CheckStampName(printer, name, context->model, image ? 1 : 2);
    int sameAsSaved = 0;
    BYTE *savedSettings = nullptr, *savedPrinterData = nullptr;
    // Only the edit dialogs have an earlier name to compare with. It comes from the settings saved
    // with the window, since the working settings already hold what the user typed.
    if ((index == 19 || index == 51) &&
        Sht_GetWindowSavedSettings(dialog, &savedSettings, &savedPrinterData)) {
        const WCHAR* saved = Ddm_GetTypedText(savedSettings, savedPrinterData, kName);
        sameAsSaved = saved && lstrcmpW(saved, name) == 0;
    }
    const WmkOkVerdict verdict = Wmk_DecideOk(check, index == 19 || index == 51, sameAsSaved);
    bool store = verdict.store != 0;
    if (verdict.messageId) {
        const int answer = ShowMessage(dialog, verdict.messageId, verdict.style, name);
        // For a replace question the answer decides: OK stores over the existing stamp, and Cancel
        // returns to the name field with the dialog still open.
        if (verdict.askReplace) store = answer == IDOK;
    }
    if (!store) {
        if (verdict.messageId) SetFocus(GetDlgItem(dialog, nameEdit));
        return verdict.askReplace || verdict.keepOpen ? 1 : 0;
    }
    // Building the record and adding it must both succeed before OK may close the dialog. A
    // failure in either shows the same message and keeps the user's input on the screen.
    StampRecord record{};
    if (Wmk_BuildStampRecord(dialog, context->model, context->settings, context->printerData,
                             &record) &&
        Usr_AddStamp(printer, &record, context->model) == kStampOk)
        return 0;
    ShowMessage(dialog, kWatermarkNotStoredString, MB_ICONWARNING, name);
    return 1;
}

// Writes the font fields that belong to the chosen face into the settings. Group 1 uses the
// numbers from 305, group 2 those from 358. On success `*written` is a GlobalAlloc block with
// `*count` setting numbers, which the caller must free. When no font can be found it returns 1
// with a null list, so callers test the pointer as well as the result. Size, weight and slant are
// not touched.
int Wmk_ApplyFontFace(MessageContext* context, WORD** written, int* count, BYTE* settings,
                      BYTE* printerData, int group) {
    if (written) *written = nullptr;
    if (count) *count = 0;
    if (!context || !written || !count || (group != 1 && group != 2)) return 0;
    // The order carries meaning: the face first, then the seven byte fields in the order of
    // `bytes` below, then the width. Both rows must keep it.
    static constexpr WORD kGroupIds[2][9] = {{305, 312, 313, 314, 315, 316, 317, 318, 319},
                                             {358, 365, 366, 367, 368, 369, 370, 371, 372}};
    const WORD* ids = kGroupIds[group - 1];
    HWND dialog = Sht_GetContextWindow(context);
    const SheetState* state = Sht_GetWindowState(dialog);
    WORD kind = kFontKindNone;
    BYTE charSet = 0, pitchAndFamily = 0;
    const LOGFONTW* found =
        Utl_ResolveFontSetting(dialog, state, ids[0], &kind, &charSet, &pitchAndFamily);
    // If the lookup finds nothing, the first installed font stands in, so a machine with fonts
    // still gets a usable face.
    if (!found && state && state->installedFonts && state->installedFontCount > 0)
        found = &state->installedFonts[0];
    if (!found) return 1;
    LOGFONTW font = *found;
    // For a font of the model, the character set and pitch come from the lookup's separate results
    // rather than from the LOGFONTW it returned.
    const bool modelFont = kind == kFontKindDeviceFont || kind == kFontKindDefaultAfterDevice;
    if (modelFont) {
        font.lfCharSet = charSet;
        font.lfPitchAndFamily = pitchAndFamily;
    }
    // Nine entries are the most that can be written: face, seven bytes and width. A model font
    // uses eight, because its face is not rewritten.
    auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, 9 * sizeof(WORD)));
    if (!list) return 0;
    const BYTE bytes[7] = {font.lfUnderline,     font.lfStrikeOut,     font.lfCharSet,
                           font.lfOutPrecision,  font.lfClipPrecision, font.lfQuality,
                           font.lfPitchAndFamily};
    int n = 0;
    bool failed = false;
    // A face found among the model's fonts keeps the name the user chose.
    if (!modelFont) {
        const WCHAR* face = font.lfFaceName;
        failed =
            Ddm_SetValue(ids[0], settings, printerData, kDdmText,
                         static_cast<LONG>((lstrlenW(face) + 1) * sizeof(WCHAR)), &face) != kDdmOk;
        if (!failed) list[n++] = ids[0];
    }
    // Entry k goes to ids[k + 1], past the face. For k = 2 in group 1, lfCharSet is written to
    // setting 314. The loop stops at the first failure, and a number is listed only once its value
    // has been written.
    for (int k = 0; k < 7 && !failed; ++k) {
        failed = Ddm_SetValue(ids[k + 1], settings, printerData, kDdmByte, 1, &bytes[k]) != kDdmOk;
        if (!failed) list[n++] = ids[k + 1];
    }
    if (!failed) {
        const LONG width = font.lfWidth;
        failed = Ddm_SetValue(ids[8], settings, printerData, kDdmLong32, 4, &width) != kDdmOk;
        if (!failed) list[n++] = ids[8];
    }
    if (failed) {
        GlobalFree(list);
        return 0;
    }
    *written = list;
    *count = n;
    return 1;
}

// A newly chosen face brings its dependent font fields with it. They are added to the changed list
// while the refresh is still pending, so that the refresh covers them too. A refresh that doesn't
// concern the face is skipped.
INT_PTR Wmk_FaceComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    if (message == kRefreshMessage && !Sht_IsSettingChanged(context, kFace)) return 0;
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND || Sht_GetRefreshRequest(context) != 1) return result;
    WORD* written = nullptr;
    int count = 0;
    if (Wmk_ApplyFontFace(context, &written, &count, context->settings, context->printerData, 1) &&
        written) {
        Sht_AddChangedSettings(context, written, count);
        GlobalFree(written);
    }
    return result;
}

// Puts back the stored values but keeps the name, and for images the file too. Dialog 18 has no
// stored stamp of its own and loads the starting values through a null name; the others load by
// the current name.
INT_PTR Wmk_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    if (message != WM_COMMAND)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    SetFocus(GetDlgItem(dialog, item->controlId));
    const int index = Sht_GetDialogIndex(context);
    const bool image = IsImageDialog(index);
    // Copies are needed because loading the stamp overwrites the settings these strings are read
    // from.
    WCHAR name[kWatermarkNameChars + 1] = {}, file[kWatermarkFileBytes + 1] = {};
    if (const WCHAR* kept = Ddm_GetTypedText(context->settings, context->printerData, kName))
        lstrcpynW(name, kept, kWatermarkNameChars + 1);
    if (const WCHAR* kept = Ddm_GetTypedText(context->settings, context->printerData, kImageFile))
        lstrcpynW(file, kept, kWatermarkFileBytes + 1);
    // A nonzero result means the stamp was not loaded; nothing is then marked as changed and no
    // refresh is asked for.
    if (Wmk_LoadStampIntoSettings(index == 18 ? nullptr : name, dialog, 2, context->model,
                                  context->settings, context->printerData) != 0)
        return 0;
    WriteText(context, kName, name);
    // The stamp's settings: name to font (297-319), tint and repeat, custom colour, scale and
    // image file.
    WORD stamp[28];
    int count = 0;
    for (WORD id = 297; id <= 319; ++id)
        stamp[count++] = id;
    for (WORD id : {kTint, kRepeat, kCustomColour, kScale, kImageFile})
        stamp[count++] = id;
    Sht_AddChangedSettings(context, stamp, count);
    if (image) {
        WriteText(context, kText, u"");
        WriteText(context, kImageFile, file);
    }
    Sht_RequestRefresh(context, 1, Sht_GetChangedList(context), item);
    return 0;
}

// Gives the five frame controls around the position buttons the same state as the buttons. Only
// the first button, 1437, names this handler in the tables, so the work is done once for the group
// and not nine times.
INT_PTR Wmk_PositionRadioHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (!Pg_IsSetActiveOrRefresh(message, lParam) || !Sht_GetCanChange(context)) return result;
    HWND dialog = Sht_GetContextWindow(context);
    SHORT state = kStateAllowed;
    if (Ctl_ApplyItemState(dialog, item, &state))
        for (int frame : {1385, 1367, 1386, 1387, 1365})
            Ctl_ApplyState(GetDlgItem(dialog, frame), state);
    return result;
}

namespace {

// The bindings below share these checks, so a control is looked at again both when its page
// becomes active and after a setting changes.
constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;
constexpr SettingBinding kNameBinding[] = {{kName, kChecks}};
constexpr SettingBinding kTextBinding[] = {{kText, kChecks}};
constexpr SettingBinding kFaceBinding[] = {{kFace, kChecks}};
constexpr SettingBinding kSizeBinding[] = {{kSize, kChecks}};
constexpr SettingBinding kBoldBinding[] = {{kBold, kChecks}};
constexpr SettingBinding kItalicBinding[] = {{kItalic, kChecks}};
constexpr SettingBinding kRepeatBinding[] = {{kRepeat, kChecks}};
constexpr SettingBinding kTintBinding[] = {{kTint, kChecks}};
constexpr SettingBinding kColourChoiceBinding[] = {{kColourChoice, kChecks}};
constexpr SettingBinding kColourBinding[] = {{kColour, kChecks}};
constexpr SettingBinding kFrameBinding[] = {{kFrame, kChecks}};
constexpr SettingBinding kAngleBinding[] = {{kAngle, kChecks}};
constexpr SettingBinding kPositionBinding[] = {{kPosition, kChecks}};
constexpr SettingBinding kScaleBinding[] = {{kScale, kChecks}};

constexpr ListControlData kValueList{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr EditTextRules kNoRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
// Edits are validated on leaving the page, on losing the focus and before OK, so text still being
// typed is looked at before OK goes through.
constexpr BYTE kEditEvents = kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk;
constexpr EditControlData kNameText = {0, 32, &kNoRules, nullptr, kEditEvents, nullptr};
constexpr EditItemData kNameEdit = {&kNameText};
constexpr EditControlData kWatermarkText = {0, 64, &kNoRules, nullptr, kEditEvents, nullptr};
constexpr EditItemData kTextEdit = {&kWatermarkText};
// The angle and the scale are stored in tenths (of a degree, of a percent) and shown, typed,
// stepped and dragged in whole degrees and percent.
EditNumberFormat gShownTenfold = {0, 1};
// A stored angle of 450 is shown as 45, and typing 30 stores 300. The scale edit shares this
// format.
constexpr EditControlData kAngleNumber = {
    kEditNumeric | kEditSigned, 3, &kNoRules, &gShownTenfold, kEditEvents, nullptr};
constexpr EditItemData kAngleEdit = {&kAngleNumber};
constexpr EditControlData kScaleNumber = {kEditNumeric,   5,           &kNoRules,
                                          &gShownTenfold, kEditEvents, nullptr};
constexpr EditItemData kScaleEdit = {&kScaleNumber};
constexpr SpinData kSpin = {1};
constexpr TrackbarData kAngleTrack = {15, 45, 1};
constexpr TrackbarData kScaleTrack = {10, 50, 1};
// The number in front of each radio group must match the length of its button list. The buttons of
// a group share one setting and one group record.
constexpr int kFrameButtons[] = {1398, 1373, 1392};
constexpr RadioGroupData kFrameRadio = {3, kFrameButtons};
constexpr int kPositionButtons[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
constexpr RadioGroupData kPositionRadio = {9, kPositionButtons};
constexpr ButtonAction kOkAction = {kButtonOk, nullptr};
constexpr ButtonAction kNoAction = {kButtonNothing, nullptr};
constexpr BYTE kViewOnlyToo[] = {kOptionEnabledViewOnly};
constexpr int kNone = kNoStringId;

// Used by both 18 and 19; what differs between new and edit is decided at run time from the dialog
// number. The literal 1 in a row is the length of its binding array, and rows without a setting
// have 0 and a null pointer.
constexpr DialogItem kTextDialogItems[] = {
    {kDialogItself, 0, nullptr, 0, Wmk_EditDialogHandler, nullptr, kNone, kNone, nullptr},
    {1369, 1, kNameBinding, kControlEdit, nullptr, &kNameEdit, 1370, 9032, nullptr},
    {1388, 1, kTextBinding, kControlEdit, Wmk_TextEditHandler, &kTextEdit, 1389, 9033, nullptr},
    {1371, 1, kFaceBinding, kControlCombo, Wmk_FaceComboHandler, &kValueList, 1393, kNone, nullptr},
    {1390, 1, kSizeBinding, kControlCombo, nullptr, &kValueList, 1394, 9202, nullptr},
    {1435, 1, kBoldBinding, kControlCheck, nullptr, nullptr, kNone, kNone, nullptr},
    {1436, 1, kItalicBinding, kControlCheck, nullptr, nullptr, kNone, kNone, nullptr},
    {1405, 1, kRepeatBinding, kControlCheck, nullptr, nullptr, kNone, 9035, nullptr},
    {1368, 1, kTintBinding, kControlCheck, nullptr, nullptr, kNone, 9036, nullptr},
    {1372, 1, kColourChoiceBinding, kControlCombo, Wmk_ColourChoiceHandler, &kValueList, 1447, 9037,
     nullptr},
    {1424, 1, kColourBinding, kControlPushButton, Wmk_CustomColourHandler, &kNoAction, kNone, kNone,
     nullptr},
    {1398, 1, kFrameBinding, kControlRadio, nullptr, &kFrameRadio, kNone, kNone, nullptr},
    {1373, 1, kFrameBinding, kControlRadio, nullptr, &kFrameRadio, kNone, kNone, nullptr},
    {1392, 1, kFrameBinding, kControlRadio, nullptr, &kFrameRadio, kNone, kNone, nullptr},
    {1383, 1, kAngleBinding, kControlTrackbar, nullptr, &kAngleTrack, kNone, kNone, nullptr},
    {1399, 1, kAngleBinding, kControlSpin, nullptr, &kSpin, kNone, kNone, nullptr},
    {1397, 1, kAngleBinding, kControlEdit, nullptr, &kAngleEdit, kNone, kNone, nullptr},
    {1437, 1, kPositionBinding, kControlRadio, Wmk_PositionRadioHandler, &kPositionRadio, kNone,
     kNone, nullptr},
    {1438, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1439, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1440, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1441, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1442, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1443, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1444, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1445, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1406, 0, nullptr, kControlPushButton, Wmk_RestoreButtonHandler, &kNoAction, kNone, kNone,
     nullptr},
    {1408, 0, nullptr, kControlPushButton, Wmk_OkButtonHandler, &kOkAction, kNone, kNone,
     kViewOnlyToo},
    {1453, 0, nullptr, 0, Wmk_PreviewItemHandler, nullptr, kNone, kNone, kViewOnlyToo},
};
// Catches a row lost or doubled by accident. The number is to be changed together with the table.
static_assert(std::size(kTextDialogItems) == 29);

// The dialog itself appears twice, first for the shared preparation and last for the values of a
// new image watermark. Both write the text setting for dialog 50, and the last one sets the name
// that is shown.
constexpr DialogItem kImageDialogItems[] = {
    {kDialogItself, 0, nullptr, 0, Wmk_EditDialogHandler, nullptr, kNone, kNone, nullptr},
    {kImagePreview, 0, nullptr, 0, Wmk_PreviewItemHandler, nullptr, kNone, kNone, kViewOnlyToo},
    {1472, 1, kNameBinding, kControlEdit, nullptr, &kNameEdit, 1471, 9032, nullptr},
    {1474, 0, nullptr, kControlEdit, Wmk_FileEditHandler, nullptr, 1473, 1489, nullptr},
    {1475, 0, nullptr, kControlPushButton, Wmk_BrowseButtonHandler, &kNoAction, kNone, kNone,
     nullptr},
    {1405, 1, kRepeatBinding, kControlCheck, nullptr, nullptr, kNone, 9035, nullptr},
    {1368, 1, kTintBinding, kControlCheck, nullptr, nullptr, kNone, 9036, nullptr},
    {1478, 1, kScaleBinding, kControlTrackbar, nullptr, &kScaleTrack, kNone, kNone, nullptr},
    {1485, 1, kScaleBinding, kControlSpin, nullptr, &kSpin, kNone, kNone, nullptr},
    {1484, 1, kScaleBinding, kControlEdit, nullptr, &kScaleEdit, kNone, kNone, nullptr},
    {1437, 1, kPositionBinding, kControlRadio, Wmk_PositionRadioHandler, &kPositionRadio, kNone,
     kNone, nullptr},
    {1438, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1439, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1440, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1441, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1442, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1443, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1444, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1445, 1, kPositionBinding, kControlRadio, nullptr, &kPositionRadio, kNone, kNone, nullptr},
    {1487, 0, nullptr, kControlPushButton, Wmk_RestoreButtonHandler, &kNoAction, kNone, kNone,
     nullptr},
    {1486, 0, nullptr, kControlPushButton, Wmk_OkButtonHandler, &kOkAction, kNone, kNone,
     kViewOnlyToo},
    {kDialogItself, 0, nullptr, 0, Wmk_NewImageInitHandler, nullptr, kNone, kNone, nullptr},
};
static_assert(std::size(kImageDialogItems) == 22);

// The four watermark dialogs share one help map and one list of extra controls.
constexpr HelpMapEntry kEditHelp[] = {
    {1453, 7100},  {1365, 7105},  {1385, 7105},  {1386, 7105},  {1387, 7105},  {1367, 7105},
    {1437, 7105},  {1438, 7105},  {1439, 7105},  {1440, 7105},  {1441, 7105},  {1442, 7105},
    {1443, 7105},  {1444, 7105},  {1445, 7105},  {1405, 7115},  {1370, 7120},  {1369, 7120},
    {1389, 7125},  {1388, 7125},  {1374, 7130},  {1393, 7135},  {1371, 7135},  {1394, 7140},
    {1390, 7140},  {1435, 7145},  {1436, 7150},  {1447, 7260},  {1372, 7260},  {1424, 7195},
    {1368, 7200},  {1426, 7205},  {1398, 7210},  {1392, 7215},  {1373, 7220},  {1395, 7225},
    {1384, 7225},  {1383, 7225},  {1396, 7225},  {1454, 7225},  {1397, 7225},  {1399, 7225},
    {1400, 7225},  {1401, 7225},  {1402, 7225},  {1403, 7225},  {1404, 7225},  {1471, 17110},
    {1472, 17110}, {1488, 17111}, {1473, 17112}, {1474, 17112}, {1475, 17113}, {1368, 17114},
    {1477, 17115}, {1478, 17115}, {1484, 17115}, {1485, 17115}, {1479, 17115}, {1480, 17115},
    {1481, 17115}, {1482, 17115}, {1483, 17115}, {1490, 17115}, {1470, 7100},  {1486, 1520},
    {1487, 1190},  {1408, 1520},  {1091, 1530},  {1406, 1190},  {1341, 7777},  {0, 0}};
// Controls that have no row of their own in the tables. Both kinds of dialog use the list, so it
// names controls of each.
constexpr int kEditExtras[] = {1374, 1400, 1401, 1402, 1403, 1404, 1385, 1367, 1386,
                               1387, 1365, 1479, 1480, 1481, 1482, 1483, 1490, kEndOfControls};

constexpr DialogLayout kTextDialogLayout = {kTextDialogItems,
                                            static_cast<DWORD>(std::size(kTextDialogItems)),
                                            7250,
                                            kEditHelp,
                                            kEditExtras,
                                            0};
constexpr DialogLayout kImageDialogLayout = {kImageDialogItems,
                                             static_cast<DWORD>(std::size(kImageDialogItems)),
                                             17120,
                                             kEditHelp,
                                             kEditExtras,
                                             0};

}  // namespace

// The dialog number has to agree in three places: this entry, the descriptor, and the number its
// procedure passes to Pg_RunDialogContract.
const DialogEntry kDialog18Entry = {18, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog18Descriptor = {525, Wmk_Dialog18Proc, 18, 423, 0};
const DialogEntry kDialog19Entry = {19, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog19Descriptor = {525, Wmk_Dialog19Proc, 19, 424, 0};
const DialogEntry kDialog50Entry = {50, &kImageDialogLayout, nullptr};
// No caption string is given here; Wmk_EditDialogHandler loads string 9376 for dialog 50 as it
// opens.
const SubDialogDescriptor kDialog50Descriptor = {526, Wmk_Dialog50Proc, 50, kNoStringId, 0};
const DialogEntry kDialog51Entry = {51, &kImageDialogLayout, nullptr};
const SubDialogDescriptor kDialog51Descriptor = {526, Wmk_Dialog51Proc, 51, kNoStringId, 0};
