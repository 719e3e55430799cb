/*
 * Gives the favorites dialogs their text handling: reading controls, checking a name or comment,
 * and showing the message about a refused text. The two rule checks only answer true or false and
 * show nothing. Fav_ShowRule and Fav_ShowNameTaken have Utl_FormatResourceString build a global
 * block and pass it to Fav_ShowMessage, which owns it from then on.
 */
#include "ui/pages/favorites_texts.h"

#include <iterator>
#include <memory>

#include "core/services/sys_locks.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/pages/favorites_dialogs.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr int kCancelButton = 1091;
constexpr int kCaptionString = 265;
constexpr UINT kRuleFormat = 425;
constexpr UINT kNameTakenFormat = 4717;
constexpr int kMessageChars = 1024;

constexpr UINT kNameSingles[] = {9235, 9220, 9221, 0};
constexpr UINT kCommentSingles[] = {9231, 9235, 9220, 9221, 0};
constexpr UINT kDoubles[] = {9222, 0};

struct GlobalFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};

}  // namespace

FavoritesSession* Fav_SessionOf(const MessageContext* context) {
    return static_cast<FavoritesSession*>(Sht_GetWindowFavorites(Sht_GetContextWindow(context)));
}

std::u16string Fav_ControlText(HWND dialog, int id) {
    // Room for 299 characters and the terminator; longer control text is cut there. If the read
    // fails, the zeroed buffer yields an empty string.
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(std::size(text)));
    return text;
}

bool Fav_FocusWentToCancel(HWND dialog) {
    const HWND focus = GetFocus();
    return focus && focus == GetDlgItem(dialog, kCancelButton);
}

bool Fav_NameFollowsRule(const WCHAR* name) {
    return Utl_ValidateText(name, kNameSingles, kDoubles, nullptr, nullptr, kCheckNotBlank,
                            kFavNameChars) == 1;
}

bool Fav_CommentFollowsRule(const WCHAR* comment) {
    // The empty test comes first, so the validator never sees an empty comment. A name has no such
    // way out and is checked with kCheckNotBlank.
    return !*comment || Utl_ValidateText(comment, kCommentSingles, kDoubles, nullptr, nullptr, 0,
                                         kFavCommentChars) == 1;
}

std::u16string Fav_ResourceText(UINT id) {
    WCHAR text[256] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, static_cast<int>(std::size(text)));
    return text;
}

int Fav_ShowMessage(HWND owner, UINT style, WCHAR* formatted) {
    // Takes the block before the null test, so it is freed on both return paths, and only after
    // the box has closed.
    const std::unique_ptr<WCHAR, GlobalFreer> text(formatted);
    if (!text) return 0;
    return Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, style, kTextGiven,
                                       text.get());
}

void Fav_ShowRule(HWND owner, UINT ruleText, int minimum, int maximum) {
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kRuleFormat,
                             Fav_ResourceText(ruleText).c_str(), minimum, maximum, maximum,
                             maximum / 2);
    Fav_ShowMessage(owner, MB_OK | MB_ICONEXCLAMATION, raw);
}

void Fav_ShowNameTaken(HWND owner, UINT whatText, const WCHAR* name) {
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kNameTakenFormat,
                             Fav_ResourceText(whatText).c_str(), name);
    Fav_ShowMessage(owner, MB_OK | MB_ICONEXCLAMATION, raw);
}
