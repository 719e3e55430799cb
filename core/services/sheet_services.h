// What the driver core uses of the property-sheet framework: a few value utilities, the list
// walk and the sheet state of a window. Every page and framework dialog of a sheet holds its
// SheetSession in DWLP_USER, whose first field leads to the sheet's SheetState. The records
// carry the fields the framework's parts built so far use; the others come with their parts.
#pragma once

#include <windows.h>

struct ModelHandle;

// Sheet flags of a SheetState.
inline constexpr WORD kSheetDocument = 0x01;
inline constexpr WORD kSheetDevice = 0x02;
inline constexpr WORD kSheetUserDefaults = 0x10;
inline constexpr WORD kSheetDocumentSettings = 0x20;

struct SheetState {
    ModelHandle* model = nullptr;  // the printer's open model data
    int canChange = 0;             // the user may change settings
    LONG installedFontCount = 0;   // the fonts installed on the system, by lfFaceName
    LOGFONTW* installedFonts = nullptr;
    WORD sheetFlags = 0;
    DWORD capabilities[2] = {0, 0};  // the model's capability bits 0-63, copied at sheet open
    SHORT unitMode = 0;              // unit mode in use: 1 inch, 0 metric
    int userInchUnits = 0;           // the locale units: the user's measurement system is inches
};

// One copy of everything a sheet edits.
struct SettingsSnapshot {
    BYTE* settings = nullptr;     // SettingsContainer
    BYTE* printerData = nullptr;  // PrinterDataRecord
    DWORD sheetDataLength = 0;
    BYTE* sheetData = nullptr;
};

struct SheetSession {
    SheetState* state = nullptr;  // first: a window's user data leads here
    SettingsSnapshot current;
    SettingsSnapshot saved;
    SettingsSnapshot applied;
    HWND owner = nullptr;
};

// A node of the framework's lists: its data and the next node.
struct ListNode {
    void* data = nullptr;
    ListNode* next = nullptr;
};

SheetSession* Sht_GetWindowSession(HWND window);
// The SheetState of the window's session; null without one.
SheetState* Sht_GetWindowState(HWND window);
int Sht_GetUnitMode(const SheetState* state, int mode[2]);
int Utl_ConvertSettingValue(int direction, WORD ddmid, WORD type, LONG value, LONG* result);
LONG Utl_MmToInchValue(LONG value, WORD ddmid);
int Utl_FreeValueRecord(void* block);
void Utl_FreeIfSet(HGLOBAL* block);
void* Lst_First(ListNode* list, ListNode** next);
void* Lst_Next(ListNode* node, ListNode** next);
