// The save-favorite dialog: the name (with the user's own favorites to choose from) and comment
// of the current settings as a new favorite, first in the list.
#include "ui/pages/favorites_dialogs.h"

#include <iterator>
#include <memory>

#include "core/services/sys_locks.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/favorites_session.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr int kNameCombo = 1698;
constexpr int kCommentEdit = 1700;
constexpr int kOkButton = 1092;
constexpr int kCancelButton = 1091;
constexpr int kCaptionString = 265;
constexpr UINT kRuleFormat = 425;
constexpr UINT kListFullFormat = 482;
constexpr UINT kNameTakenFormat = 4717;
constexpr UINT kNameRuleText = 4712;
constexpr UINT kCommentRuleText = 4713;
constexpr UINT kFavoritesText = 4714;
constexpr int kMessageChars = 1024;

constexpr UINT kNameSingles[] = {9235, 9220, 9221, 0};
constexpr UINT kCommentSingles[] = {9231, 9235, 9220, 9221, 0};
constexpr UINT kDoubles[] = {9222, 0};

struct GlobalFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};
using GlobalText = std::unique_ptr<WCHAR, GlobalFreer>;

FavoritesSession* SessionOf(const MessageContext* context) {
    return static_cast<FavoritesSession*>(Sht_GetWindowFavorites(Sht_GetContextWindow(context)));
}

std::u16string ControlText(HWND dialog, int id) {
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(std::size(text)));
    return text;
}

bool FocusWentToCancel(HWND dialog) {
    const HWND focus = GetFocus();
    return focus && focus == GetDlgItem(dialog, kCancelButton);
}

bool IsPresetName(FavoritesSession* session, const WCHAR* name) {
    for (int i = 0; i < Fav_EntryCount(session); ++i) {
        const FavoriteEntry* entry = Fav_GetEntry(session, i);
        if (entry->flag != static_cast<int>(kOwnFavoriteFlag) && lstrcmpW(entry->name, name) == 0)
            return true;
    }
    return false;
}

bool NameFollowsRule(const WCHAR* name) {
    return Utl_ValidateText(name, kNameSingles, kDoubles, nullptr, nullptr, kCheckNotBlank,
                            kFavNameChars) == 1;
}

bool CommentFollowsRule(const WCHAR* comment) {
    return !*comment || Utl_ValidateText(comment, kCommentSingles, kDoubles, nullptr, nullptr, 0,
                                         kFavCommentChars) == 1;
}

void ShowText(HWND owner, UINT style, const WCHAR* text) {
    if (text) Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, style, kTextGiven, text);
}

std::u16string ResourceText(UINT id) {
    WCHAR text[256] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, static_cast<int>(std::size(text)));
    return text;
}

// The rule of a text with its limits: minimum, maximum twice and half the maximum (the
// double-byte count).
void ShowRule(HWND owner, UINT ruleText, int minimum, int maximum) {
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kRuleFormat,
                             ResourceText(ruleText).c_str(), minimum, maximum, maximum,
                             maximum / 2);
    const GlobalText text(raw);
    ShowText(owner, MB_OK | MB_ICONEXCLAMATION, text.get());
}

void ShowNameTaken(HWND owner, UINT ruleText, const WCHAR* name) {
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kNameTakenFormat,
                             ResourceText(ruleText).c_str(), name);
    const GlobalText text(raw);
    ShowText(owner, MB_OK | MB_ICONEXCLAMATION, text.get());
}

// The text cut so its ANSI form keeps within `bytes`, the caret after it.
void CutToBytes(HWND control, int bytes) {
    WCHAR text[300] = {};
    GetWindowTextW(control, text, static_cast<int>(std::size(text)));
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
    FavoritesSession* session = SessionOf(context);
    HWND combo = GetDlgItem(dialog, kNameCombo);
    if (!session || !combo) return 0;
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < Fav_EntryCount(session); ++i) {
            const FavoriteEntry* entry = Fav_GetEntry(session, i);
            if (entry->flag == static_cast<int>(kOwnFavoriteFlag))
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        }
        SendMessageW(combo, CB_LIMITTEXT, kFavNameChars, 0);
        SetWindowTextW(combo, session->saveName);
        return 0;
    }
    const bool check = message == kCheckBeforeOkMessage;
    const bool leaving =
        message == WM_COMMAND && HIWORD(wParam) == CBN_KILLFOCUS && !FocusWentToCancel(dialog);
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_EDITCHANGE) {
        CutToBytes(combo, kFavNameChars);
        return 0;
    }
    if (!check && !leaving) return 0;
    const std::u16string name = ControlText(dialog, kNameCombo);
    const bool preset = IsPresetName(session, name.c_str());
    if ((name.empty() || NameFollowsRule(name.c_str())) && !preset) {
        lstrcpynW(session->saveName, name.c_str(), kFavNameChars + 1);
        return 0;
    }
    if (check) {
        SetFocus(GetDlgItem(dialog, kCommentEdit));
        return 1;
    }
    if (preset)
        ShowNameTaken(dialog, kNameRuleText, name.c_str());
    else
        ShowRule(dialog, kNameRuleText, 1, kFavNameChars);
    SetWindowTextW(combo, session->saveName);
    SetFocus(combo);
    return 0;
}

INT_PTR Fav_SaveCommentEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = SessionOf(context);
    HWND edit = GetDlgItem(dialog, kCommentEdit);
    if (!session || !edit) return 0;
    if (message == WM_INITDIALOG) {
        SendMessageW(edit, EM_LIMITTEXT, kFavCommentChars, 0);
        SetWindowTextW(edit, session->comment);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    if (HIWORD(wParam) == EN_CHANGE) {
        const std::u16string text = ControlText(dialog, kCommentEdit);
        if (Utl_AnsiByteLength(text.c_str()) > kFavCommentChars) {
            SendMessageW(edit, EM_UNDO, 0, 0);
            SendMessageW(edit, EM_SETSEL, kFavCommentChars, kFavCommentChars);
        }
        return 0;
    }
    if (HIWORD(wParam) != EN_KILLFOCUS || FocusWentToCancel(dialog)) return 0;
    const std::u16string text = ControlText(dialog, kCommentEdit);
    if (CommentFollowsRule(text.c_str())) {
        lstrcpynW(session->comment, text.c_str(), kFavCommentChars + 1);
        return 0;
    }
    ShowRule(dialog, kCommentRuleText, 1, kFavCommentChars);
    SetWindowTextW(edit, session->comment);
    SetFocus(edit);
    return 0;
}

INT_PTR Fav_SaveOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem* item, const void*) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = SessionOf(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!session || !state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    if (Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, kFavSaveItems,
                           static_cast<int>(kFavSaveItemCount), 0))
        return 0;
    const std::u16string name = ControlText(dialog, kNameCombo);
    if (name.empty() || !NameFollowsRule(name.c_str())) {
        ShowRule(dialog, kNameRuleText, 1, kFavNameChars);
        SetFocus(GetDlgItem(dialog, kNameCombo));
        return 0;
    }
    lstrcpynW(session->saveName, name.c_str(), kFavNameChars + 1);
    const std::u16string comment = ControlText(dialog, kCommentEdit);
    if (CommentFollowsRule(comment.c_str()))
        lstrcpynW(session->comment, comment.c_str(), kFavCommentChars + 1);
    const int saved =
        Fav_SaveFavorite(state->printer, state->model, settings, printerData, session);
    if (saved == kFavListFull) {
        WCHAR* raw = nullptr;
        Utl_FormatResourceString(nullptr, &raw, kMessageChars, kListFullFormat,
                                 ResourceText(kFavoritesText).c_str(), session->maxCount);
        const GlobalText text(raw);
        ShowText(dialog, MB_OK | MB_ICONEXCLAMATION, text.get());
    }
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
const DWORD kFavSaveItemCount = static_cast<DWORD>(std::size(kFavSaveItems));
namespace {
constexpr HelpMapEntry kFavSaveHelp[] = {{1698, 92010}, {1699, 92010}, {1700, 92020},
                                         {1701, 92020}, {1092, 1520},  {1091, 1530},
                                         {1090, 1190},  {1341, 7777},  {0, 0}};
}  // namespace
const DialogLayout kFavSaveLayout = {kFavSaveItems, kFavSaveItemCount, 92030,
                                     kFavSaveHelp,  nullptr,           0};
