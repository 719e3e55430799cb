// What the favorites' dialogs and the Main page's favorites combo share: their session, the
// texts they read from their controls, the rules a name and a comment follow, and the messages
// they show under the driver's caption.
#pragma once

#include <windows.h>

#include <string>

struct FavoritesSession;
struct MessageContext;

FavoritesSession* Fav_SessionOf(const MessageContext* context);
std::u16string Fav_ControlText(HWND dialog, int id);
// A field left for the dialog's Cancel is not checked: Cancel keeps nothing of it.
bool Fav_FocusWentToCancel(HWND dialog);
bool Fav_NameFollowsRule(const WCHAR* name);
bool Fav_CommentFollowsRule(const WCHAR* comment);  // an empty comment passes
std::u16string Fav_ResourceText(UINT id);
// A formatted message (a global block from Utl_FormatResourceString, freed here); nothing shown
// without one.
int Fav_ShowMessage(HWND owner, UINT style, WCHAR* formatted);
// The rule of a text with its limits: minimum, maximum twice and half the maximum (the
// double-byte count).
void Fav_ShowRule(HWND owner, UINT ruleText, int minimum, int maximum);
void Fav_ShowNameTaken(HWND owner, UINT whatText, const WCHAR* name);
