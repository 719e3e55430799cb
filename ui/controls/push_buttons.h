// Push buttons: what a click does (the ButtonAction of a type-6 item), the sub-dialogs and
// nested sheets they open on a copy of the settings, the restore of a dialog's defaults, and
// the file choice whose result is stored in settings.
#pragma once

#include <windows.h>

#include <cstddef>

#include "win/commdlg.h"
#include "win/prsht.h"

#include "core/services/sheet_services.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"

// Action kinds of a ButtonAction.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;
inline constexpr int kButtonRestoreDefaults = 3;
inline constexpr int kButtonSubDialog = 4;
inline constexpr int kButtonNestedSheet = 5;
inline constexpr int kButtonHelp = 6;
inline constexpr int kButtonNothing = 7;
inline constexpr int kButtonOpenFile = 8;
inline constexpr int kButtonSaveFile = 9;
inline constexpr int kButtonDocument = 10;

// The action data of kind 10 that names the model's link text in place of a resource string.
inline constexpr int kModelLinkText = -3;

struct SubDialogAction {
    const SubDialogDescriptor* descriptor;
    int checkFlag;  // 1: the setting is checked before the dialog opens
    WORD checkDdmid;
};
static_assert(offsetof(SubDialogAction, checkFlag) == 8 &&
              offsetof(SubDialogAction, checkDdmid) == 12);

struct NestedSheetAction {
    const SubDialogDescriptor* pages;
    WORD pageCount;
    int startTemplate;
    int unusedNumber;  // read by no step
    WORD unusedDdmid;
    int captionId;      // -3 none
    WORD captionDdmid;  // its model feature name is the caption; 0 none
};
static_assert(offsetof(NestedSheetAction, pageCount) == 8 &&
              offsetof(NestedSheetAction, startTemplate) == 12);
static_assert(offsetof(NestedSheetAction, captionId) == 24 &&
              offsetof(NestedSheetAction, captionDdmid) == 28);

// The text rules of a file-name or folder part (the edit field's record): four character-set
// lists for Utl_ValidateText and the message of a refused text (-3 none).
struct EditTextRules;  // edit_field.h

typedef int (*FileCheckCallback)(MessageContext* context, const WCHAR* path, WORD nameOffset,
                                 WORD extensionOffset);

// Check flags of a FileDialogAction.
inline constexpr BYTE kFileCheckFolderRules = 0x01;
inline constexpr BYTE kFileCheckNameRules = 0x02;
inline constexpr BYTE kFileCheckFolderLength = 0x04;
inline constexpr BYTE kFileCheckNameLength = 0x08;
inline constexpr BYTE kFileCheckPathLength = 0x10;
inline constexpr BYTE kFileCutExtension = 0x20;

// The folder feature that selects the form folder.
inline constexpr SHORT kFormFolderFeature = 0x9016;
// The dialog flags -1 stand for: no network button, the path must exist, no read-only box.
inline constexpr DWORD kDefaultFileDialogFlags = 0x20805;
static_assert(kDefaultFileDialogFlags ==
              (OFN_NONETWORKBUTTON | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_READONLY));

struct FileDialogAction {
    int filterTextId;  // -3 no filter
    int filterPatternId;
    int filterIndex;
    int nameLimit;    // characters
    int folderLimit;  // ANSI bytes
    int pathLimit;    // ANSI bytes
    int lengthMessageId;
    int refusalMessageId;  // 0 none
    WORD initialNameDdmid;
    int folderStringId;  // -3 none
    SHORT folderFeature;
    int titleId;  // -3 none
    int dialogFlags;
    int defaultExtensionId;  // -3 none
    FileCheckCallback check;
    WORD folderDdmid;
    WORD nameDdmid;
    WORD pathDdmid;
    BYTE checkFlags;
    const EditTextRules* folderRules;
    const EditTextRules* nameRules;
};
static_assert(offsetof(FileDialogAction, initialNameDdmid) == 32 &&
              offsetof(FileDialogAction, folderStringId) == 36);
static_assert(offsetof(FileDialogAction, check) == 56 &&
              offsetof(FileDialogAction, folderDdmid) == 64);
static_assert(offsetof(FileDialogAction, checkFlags) == 70 &&
              offsetof(FileDialogAction, folderRules) == 72 && sizeof(FileDialogAction) == 88);

inline constexpr int kFilePathChars = 261;
inline constexpr int kFileShortTextChars = 128;
// The room of a folder text and of its expansion.
inline constexpr int kFolderExpansionChars = 264;

struct FileDialogState {
    WCHAR path[kFilePathChars];  // the initial folder or path
    WCHAR file[kFilePathChars];  // the dialog's lpstrFile
    WCHAR title[kFileShortTextChars];
    WCHAR defaultExtension[kFileShortTextChars];
    WCHAR filter[kFileShortTextChars];
    WCHAR* initialFolder;  // allocated
    OPENFILENAMEW dialog;
};
static_assert(offsetof(FileDialogState, file) == 522 && offsetof(FileDialogState, title) == 1044);
static_assert(offsetof(FileDialogState, filter) == 1556 &&
              offsetof(FileDialogState, initialFolder) == 1816);
static_assert(offsetof(FileDialogState, dialog) == 1824);

// The type-6 behaviour and its actions.
INT_PTR Ctl_PushButtonBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData);
int Sht_RunButtonAction(MessageContext* context, UINT message, WPARAM wParam, NMHDR* header,
                        const DialogItem* item, const ButtonAction* action);
int Sht_OnButtonRefresh(MessageContext* context, UINT message, WPARAM wParam, NMHDR* header,
                        const DialogItem* item, const ButtonAction* action);
int Sht_SubDialogOk(HWND dialog, MessageContext* context, UINT message, WPARAM wParam,
                    NMHDR* header, const DialogItem* item, const ButtonAction* action);
int Sht_SubDialogCancel(HWND dialog, MessageContext* context, UINT message, WPARAM wParam,
                        NMHDR* header, const DialogItem* item, const ButtonAction* action);
int Sht_OpenSubDialog(HWND dialog, MessageContext* context, const DialogItem* item,
                      const ButtonAction* action);
// 1 closed with OK, 2 closed otherwise, -1 failure (no caption, no memory, no sheet shown).
int Sht_OpenNestedSheet(HWND dialog, MessageContext* context, const DialogItem* item,
                        const ButtonAction* action, SheetSession* session);
int Sht_OpenButtonDocument(MessageContext* context, const ButtonAction* action);

// Restore of a dialog's defaults; the outcome is the context's action result (1 restored, 2
// the follow-up changes declined, 0 failure).
int Sht_RestoreDialogDefaults(MessageContext* context, const DialogItem* item);
int Sht_FilterChangedIds(WORD* ids, int* count, const WORD* second, const SettingsSnapshot* current,
                         const SettingsSnapshot* reference);

// File choice: 1 chosen and stored, 2 cancelled, -1 failure.
int Sht_ChooseFile(HWND dialog, MessageContext* context, const DialogItem* item,
                   const ButtonAction* action);
int Sht_PrepareFileDialog(HWND dialog, MessageContext* context, const DialogItem* item,
                          const ButtonAction* action, FileDialogState* state);
// 0 stored, 1 refused (a message was shown or the callback refused), -1 failure.
int Sht_StoreChosenFile(HWND dialog, MessageContext* context, const DialogItem* item,
                        const ButtonAction* action, FileDialogState* state);
int Sht_ShowFileMessage(MessageContext* context, const FileDialogAction* action, HWND dialog,
                        int messageId, const WCHAR* path);
int Sht_ExpandFolderPath(const WCHAR* text, WCHAR** expanded);
int Sht_GetFormFolder(WCHAR* buffer, int capacity);
