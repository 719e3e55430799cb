// Which program hosts a property sheet: an application, or the printer folder of the shell
// showing the user's "Printing Preferences" or the printer's "Printing Defaults". Told from the
// sheet's window hierarchy and titles.
#pragma once

#include <windows.h>

inline constexpr WORD kHostApplication = 1;
inline constexpr WORD kHostPrintingDefaults = 2;
inline constexpr WORD kHostPrintingPreferences = 3;

// Sheet flag that a document sheet on the user's defaults and the device sheet carry.
inline constexpr WORD kSheetEditsUserDefaults = 0x10;

// The number of characters a remembered title and each compared string keep.
inline constexpr int kHostTitleChars = 259;

WORD Ui_GetHostKind(HWND window, WORD sheetFlags);
// 3 or 2 when the title holds the printer-UI library's preferences or defaults title (without
// regard to ASCII case), 0 otherwise or when that library is not loaded in the process.
int Ui_MatchPrintUiTitle(HWND window, const WCHAR* title);
