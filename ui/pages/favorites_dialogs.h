// The favorites dialogs of the Main page: saving the current settings as a favorite.
#pragma once

#include <windows.h>

#include "ui/pages/page_procedure.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"

// Limits of a favorite's name and comment (characters, and bytes of their ANSI form).
inline constexpr int kFavNameChars = 32;
inline constexpr int kFavCommentChars = 255;

INT_PTR Fav_SaveNameCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
INT_PTR Fav_SaveCommentEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData);
INT_PTR Fav_SaveOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);

extern const DialogItem kFavSaveItems[];
extern const DWORD kFavSaveItemCount;
extern const DialogLayout kFavSaveLayout;
