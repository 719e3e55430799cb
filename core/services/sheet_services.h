// What the driver core uses of the property-sheet framework: a few value utilities, the list
// walk and the sheet state of a window. Every page and framework dialog of a sheet holds its
// SheetSession in DWLP_USER, whose first field leads to the sheet's SheetState. The records are
// defined here, once, because the core reads them; what they point at belongs to the framework.
#pragma once

#include <windows.h>

#include "win/prsht.h"

struct ModelHandle;

// Sheet flags of a SheetState.
inline constexpr WORD kSheetDocument = 0x01;
inline constexpr WORD kSheetDevice = 0x02;
inline constexpr WORD kSheetUserDefaults = 0x10;
inline constexpr WORD kSheetDocumentSettings = 0x20;

// The help file path holds at most 259 characters and its terminator; the tooltip text 128
// UTF-16 units with its terminator.
inline constexpr int kHelpPathChars = 260;
inline constexpr int kTooltipTextChars = 128;

// Records of the framework that the core only points at.
struct DialogRegistry;
struct WarningPair;
struct SavedBackground;
struct BindingLists;
struct KeyedList;

// What belongs to a whole document or device sheet, shared by all its pages and dialogs. All
// zero at creation.
struct SheetState {
    WCHAR* printerName = nullptr;  // allocated copy, released when the sheet closes
    HANDLE printer = nullptr;
    DWORD creationWord = 0;        // 1 once created
    ModelHandle* model = nullptr;  // the printer's open model data
    DWORD appliedFlag = 0;         // settings of this sheet were applied
    PFNCOMPROPSHEET compstuiCallback = nullptr;
    HANDLE compstuiHandle = nullptr;
    HPROPSHEETPAGE* pageHandles = nullptr;  // allocated; the first is named to CPSFUNC_SET_RESULT
    int canChange = 0;                      // the user may change settings
    void* colourPreview = nullptr;          // the colour-adjustment picture's preview data
    WNDPROC savedStaticProc = nullptr;      // a static control's procedure before subclassing
    WNDPROC pictureProc = nullptr;          // the procedure installed for picture controls
    LONG installedFontCount = 0;            // the fonts installed on the system, by lfFaceName
    LOGFONTW* installedFonts = nullptr;
    void* customPaperData = nullptr;  // owned by the custom paper sizes dialog
    WCHAR* watermarkText = nullptr;   // owned by the watermark pages
    WarningPair* warnings = nullptr;  // pending change warnings, null when none
    int valueStoreGuard = 0;          // 1 while a value chosen in a control is being stored
    WCHAR* portName = nullptr;        // allocated copy of PRINTER_INFO_2's port name
    WCHAR* modelTitle = nullptr;      // the model's string header attribute 30
    WORD sheetFlags = 0;
    DWORD capabilities[2] = {0, 0};  // the model's capability bits 0-63, copied at sheet open
    SHORT unitMode = 0;              // unit mode in use: 1 inch, 0 metric
    SHORT localeUnits = 0;           // the user locale's measurement system: 1 inch, 0 metric
    int leaveCheck = 0;              // leaving the page must first run a check
    WCHAR helpPath[kHelpPathChars] = {};
    int commitDone = 0;     // the current activation's apply or cancel was carried out
    int warningsBuilt = 0;  // the opening warnings were built
    DialogRegistry* registry = nullptr;
    void* favorites = nullptr;                    // the favorites session of the settings pages
    int activePage = 0;                           // dialog index of the page activated last
    SavedBackground* savedBackgrounds = nullptr;  // appended at the tail
    void* optionIconData = nullptr;
    void* summaryIconData = nullptr;
    SHORT rememberedValue = 0;
    SHORT pendingTitle = 0;        // model-data title item for the next dialog's caption
    WCHAR** pageTitles = nullptr;  // allocated, null-terminated
    HWND pageTooltip = nullptr;    // tooltip window of the tab pages (dialog kind 1)
    HWND dialogTooltip = nullptr;  // tooltip window of the other dialog kinds
    WCHAR tooltipText[kTooltipTextChars] = {};
    int comProbeResult = 0;
    void* spareBuffer = nullptr;  // freed at sheet close; nothing stores one
};

// One copy of everything a sheet edits.
struct SettingsSnapshot {
    BYTE* settings = nullptr;     // SettingsContainer
    BYTE* printerData = nullptr;  // PrinterDataRecord
    DWORD sheetDataLength = 0;    // at most 65,535 bytes
    BYTE* sheetData = nullptr;    // the printer's property-sheet data, opaque to the framework
};

// The settings copies a sheet's pages edit and the per-window bookkeeping of their controls;
// every page and framework dialog window holds one in DWLP_USER.
struct SheetSession {
    SheetState* state = nullptr;  // first: a window's user data leads here
    SettingsSnapshot current;
    SettingsSnapshot saved;
    SettingsSnapshot applied;
    HWND owner = nullptr;
    KeyedList* windowLists[3] = {nullptr, nullptr, nullptr};  // per-control data, by list number
    BindingLists* bindings = nullptr;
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
