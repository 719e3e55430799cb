// The favorites dialogs of the Main page: saving the current settings as a favorite, and the
// manager of the list of favorites.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/pages/page_procedure.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"

struct ModelHandle;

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

// A line of the manager's list.
struct ManagerItem {
    void* settings;  // null: the favorite is read by its number when shown
    WCHAR name[36];
    WCHAR* comment;  // a global block
    int flag;
    int number;
    int picture;
};
static_assert(sizeof(ManagerItem) == 104);
static_assert(offsetof(ManagerItem, comment) == 80 && offsetof(ManagerItem, number) == 92);

// A line of the manager's list: its favorite's picture and name.
int Fav_DrawManagerItem(MessageContext* context, const DialogItem* item, LPARAM lParam);
INT_PTR Fav_ManagerList(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData);
INT_PTR Fav_MoveUpButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
INT_PTR Fav_MoveDownButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData);
INT_PTR Fav_DeleteButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
INT_PTR Fav_ManagerNameEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData);
INT_PTR Fav_ManagerCommentEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);
INT_PTR Fav_ImportButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
INT_PTR Fav_ExportButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
// Makes every folder of the path the favorites file dialogs start in: the forms folder for a fax
// model, else the folder the model's folder feature names. 1 when the folder is there.
int Fav_PrepareExportFolder(ModelHandle* model);
// Imports the chosen file as a new line at the end of the list. 1 or 0 (the user was told).
int Fav_ImportChosenFile(MessageContext* context, const WCHAR* path);
INT_PTR Fav_ManagerOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData);
INT_PTR Fav_ManagerCancelButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData);

extern const DialogItem kFavManagerItems[];
extern const DWORD kFavManagerItemCount;
extern const DialogLayout kFavManagerLayout;
