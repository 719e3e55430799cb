// The save-favorite dialog: the name (with the user's own favorites to choose from) and comment
// of the current settings as a new favorite, first in the list.
#include "ui/pages/favorites_dialogs.h"

#include <iterator>

#include "core/services/sys_locks.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/favorites_texts.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Lets the user store the current settings as a favorite under a name and comment. The item table
// ties the name combo, the comment edit and the OK button to their procedures, which share the
// FavoritesSession. Each field is filled from the session at WM_INITDIALOG and written back when
// it loses the focus with acceptable text. OK broadcasts a check to the items, copies both texts
// into the session once more, saves, and only then runs the button's normal action.
constexpr int kNameCombo = 1698;
constexpr int kCommentEdit = 1700;
constexpr int kOkButton = 1092;
constexpr UINT kListFullFormat = 482;
constexpr UINT kNameRuleText = 4712;
constexpr UINT kCommentRuleText = 4713;
constexpr UINT kFavoritesText = 4714;
constexpr int kMessageChars = 1024;

// Compares only entries not flagged as the user's own, so reusing the name of an own favorite is
// allowed. The comparison is case-sensitive.
bool IsPresetName(FavoritesSession* session, const WCHAR* name) {
    for (int i = 0; i < Fav_EntryCount(session); ++i) {
        const FavoriteEntry* entry = Fav_GetEntry(session, i);
        if (entry->flag != static_cast<int>(kOwnFavoriteFlag) && lstrcmpW(entry->name, name) == 0)
            return true;
    }
    return false;
}

// The text cut so its ANSI form keeps within `bytes`, the caret after it.
void CutToBytes(HWND control, int bytes) {
    WCHAR text[300] = {};
    GetWindowTextW(control, text, static_cast<int>(std::size(text)));
    // Text that fits is left untouched, so the caret does not move while the user types normally.
    if (Utl_AnsiByteLength(text) <= bytes) return;
    Utl_TruncateToAnsiBytes(static_cast<WORD>(bytes), text);
    SetWindowTextW(control, text);
    const int end = lstrlenW(text);
    SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}

constexpr ButtonAction kOkAction = {kButtonOk, nullptr};

}  // namespace

INT_PTR Fav_SaveNameCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                          const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    HWND combo = GetDlgItem(dialog, kNameCombo);
    if (!session || !combo) return 0;
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < Fav_EntryCount(session); ++i) {
            const FavoriteEntry* entry = Fav_GetEntry(session, i);
            // Preset names are left out because the check below would refuse them.
            if (entry->flag == static_cast<int>(kOwnFavoriteFlag))
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        }
        SendMessageW(combo, CB_LIMITTEXT, kFavNameChars, 0);
        SetWindowTextW(combo, session->saveName);
        return 0;
    }
    const bool check = message == kCheckBeforeOkMessage;
    // Focus moving to Cancel skips the check, so a bad name cannot hold the user in the dialog.
    const bool leaving =
        message == WM_COMMAND && HIWORD(wParam) == CBN_KILLFOCUS && !Fav_FocusWentToCancel(dialog);
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_EDITCHANGE) {
        // CB_LIMITTEXT counts characters, not bytes: 20 characters of two ANSI bytes each pass the
        // limit of 32 but take 40 bytes, so the text is cut here.
        CutToBytes(combo, kFavNameChars);
        return 0;
    }
    if (!check && !leaving) return 0;
    const std::u16string name = Fav_ControlText(dialog, kNameCombo);
    const bool preset = IsPresetName(session, name.c_str());
    // An empty name passes here, so the field can be left blank; the OK button refuses it later.
    if ((name.empty() || Fav_NameFollowsRule(name.c_str())) && !preset) {
        // The count given to lstrcpynW includes the closing zero, hence the + 1.
        lstrcpynW(session->saveName, name.c_str(), kFavNameChars + 1);
        return 0;
    }
    // No message is shown on this path. If the combo still has the focus, as when Enter triggers
    // OK, moving it raises CBN_KILLFOCUS, and that pass shows the message and restores the name.
    // The 1 tells OK to stop.
    if (check) {
        SetFocus(GetDlgItem(dialog, kCommentEdit));
        return 1;
    }
    if (preset)
        Fav_ShowNameTaken(dialog, kNameRuleText, name.c_str());
    else
        Fav_ShowRule(dialog, kNameRuleText, 1, kFavNameChars);
    // The session was not changed on this path, so this brings back the last accepted name.
    SetWindowTextW(combo, session->saveName);
    SetFocus(combo);
    return 0;
}

INT_PTR Fav_SaveCommentEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    HWND edit = GetDlgItem(dialog, kCommentEdit);
    if (!session || !edit) return 0;
    if (message == WM_INITDIALOG) {
        SendMessageW(edit, EM_LIMITTEXT, kFavCommentChars, 0);
        SetWindowTextW(edit, session->comment);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    if (HIWORD(wParam) == EN_CHANGE) {
        const std::u16string text = Fav_ControlText(dialog, kCommentEdit);
        // EM_LIMITTEXT also counts characters: 130 two-byte characters are within 255 but take 260
        // bytes. The last edit is then undone as a whole rather than the text being cut.
        if (Utl_AnsiByteLength(text.c_str()) > kFavCommentChars) {
            SendMessageW(edit, EM_UNDO, 0, 0);
            SendMessageW(edit, EM_SETSEL, kFavCommentChars, kFavCommentChars);
        }
        return 0;
    }
    if (HIWORD(wParam) != EN_KILLFOCUS || Fav_FocusWentToCancel(dialog)) return 0;
    const std::u16string text = Fav_ControlText(dialog, kCommentEdit);
    if (Fav_CommentFollowsRule(text.c_str())) {
        lstrcpynW(session->comment, text.c_str(), kFavCommentChars + 1);
        return 0;
    }
    Fav_ShowRule(dialog, kCommentRuleText, 1, kFavCommentChars);
    SetWindowTextW(edit, session->comment);
    SetFocus(edit);
    return 0;
}

INT_PTR Fav_SaveOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem* item, const void*) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!session || !state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    // A nonzero answer from an item ends the click with nothing saved and the dialog still open.
    if (Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, kFavSaveItems,
                           static_cast<int>(kFavSaveItemCount), 0))
        return 0;
    const std::u16string name = Fav_ControlText(dialog, kNameCombo);
    if (name.empty() || !Fav_NameFollowsRule(name.c_str())) {
        Fav_ShowRule(dialog, kNameRuleText, 1, kFavNameChars);
        SetFocus(GetDlgItem(dialog, kNameCombo));
        return 0;
    }
    lstrcpynW(session->saveName, name.c_str(), kFavNameChars + 1);
    const std::u16string comment = Fav_ControlText(dialog, kCommentEdit);
    // A comment that breaks the rule does not stop the save; the session's last accepted comment
    // is used.
    if (Fav_CommentFollowsRule(comment.c_str()))
        lstrcpynW(session->comment, comment.c_str(), kFavCommentChars + 1);
    // The name and comment travel inside the session, so both copies above must come first.
    const int saved =
        Fav_SaveFavorite(state->printer, state->model, settings, printerData, session);
    if (saved == kFavListFull) {
        WCHAR* raw = nullptr;
        Utl_FormatResourceString(nullptr, &raw, kMessageChars, kListFullFormat,
                                 Fav_ResourceText(kFavoritesText).c_str(), session->maxCount);
        Fav_ShowMessage(dialog, MB_OK | MB_ICONEXCLAMATION, raw);
    }
    // Any result but kFavSaved skips the OK action; only a full list is explained to the user
    // here.
    if (saved != kFavSaved) return 0;
    return Sht_RunButtonAction(context, message, wParam, nullptr, item, &kOkAction);
}

INT_PTR CALLBACK Fav_SaveDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 35, kKindModalDialog);
}

const DialogItem kFavSaveItems[] = {
    {kNameCombo, 0, nullptr, 1, Fav_SaveNameCombo, nullptr, kNoStringId, kNoStringId, nullptr},
    {kCommentEdit, 0, nullptr, 4, Fav_SaveCommentEdit, nullptr, kNoStringId, kNoStringId, nullptr},
    {kOkButton, 0, nullptr, 6, Fav_SaveOkButton, &kOkAction, kNoStringId, kNoStringId, nullptr},
};
// Counted from the table, so a new row reaches both the OK broadcast and the layout.
const DWORD kFavSaveItemCount = static_cast<DWORD>(std::size(kFavSaveItems));
namespace {
// The {0, 0} pair ends the map, so new pairs go before it.
constexpr HelpMapEntry kFavSaveHelp[] = {{1698, 92010}, {1699, 92010}, {1700, 92020},
                                         {1701, 92020}, {1092, 1520},  {1091, 1530},
                                         {1090, 1190},  {1341, 7777},  {0, 0}};
}  // namespace
const DialogLayout kFavSaveLayout = {kFavSaveItems, kFavSaveItemCount, 92030,
                                     kFavSaveHelp,  nullptr,           0};
