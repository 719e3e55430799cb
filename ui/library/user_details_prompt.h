// The print-time user-details prompt: dialog 3550 of the resource module, in which the user
// types the details a job is sent under, either as user details (user name, password, account)
// or as a department (name and code). It edits a working copy of the job's settings; the caller
// keeps the copy only when the dialog ends with OK.
#pragma once

#include <windows.h>

struct ModelHandle;

inline constexpr WORD kUserDetailsTemplate = 3550;

// Controls of the template.
inline constexpr int kPromptUserName = 1343;
inline constexpr int kPromptPassword = 1347;
inline constexpr int kPromptAccount = 3523;
inline constexpr int kPromptDepartmentName = 3531;
inline constexpr int kPromptDepartmentCode = 3532;
inline constexpr int kPromptModeUser = 3552;
inline constexpr int kPromptModeDepartment = 3553;
inline constexpr int kPromptModeLabel = 3551;
inline constexpr int kPromptOkAlternate = 1092;
inline constexpr int kPromptCancelAlternate = 1091;

// The dialog's parameter, kept in DWLP_USER.
struct PromptParams {
    HANDLE printer;
    BYTE* settings;         // the working SettingsContainer
    BYTE* printerSettings;  // the PrinterDataRecord
    ModelHandle* model;
    DWORD fixedMode;     // mode 0 forced, the choice disabled
    DWORD variant;       // picks the keep-entries and masking settings of a pair
    DWORD messageGuard;  // non-zero while a field's warning is on screen
};

INT_PTR CALLBACK Ui_PromptDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The longest and shortest entry of a text setting in bytes of its ANSI form, from the two
// items of its feature in the model; 0 when the model gives none.
int Ui_PromptGetLengthLimits(const PromptParams* block, WORD setting, DWORD* maximum,
                             DWORD* minimum);
