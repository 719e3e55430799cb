// The sheet session and the sheet state: the settings copies a sheet's pages edit (current,
// saved at open, applied by the Apply button), the per-window data of their controls, and the
// state shared by the whole sheet. The records are the core's (core/services/sheet_services.h);
// the operations on them are here. Accessors answer 0, null or -1 for a null argument.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

struct MessageContext;

// The session's pair of binding lists: the ControlValueState list (key control id, subkey the
// dialog window) and the ValueStateArray list (key DDMID, subkey 0xFFFF).
struct BindingLists {
    KeyedList* controlValueStates;
    KeyedList* valueStateArrays;
};

// A picture control's saved background.
struct SavedBackground {
    int controlId;
    HDC memoryDc;
    HBITMAP bitmap;
    int flags[2];
    SavedBackground* next;
};

// A per-window data entry: {key, data}.
struct WindowDataRecord {
    int key;
    void* data;
};

// The sizes of the blocks a snapshot holds.
inline constexpr DWORD kSettingsContainerBytes = 5440;
inline constexpr DWORD kPrinterDataBytes = 4744;
inline constexpr DWORD kMaxSheetDataBytes = 65535;
// The per-window data lists of a session.
inline constexpr int kWindowListCount = 3;
// The SheetState's tooltip text is copied only when its ANSI form fits this many bytes.
inline constexpr int kTooltipAnsiBytes = 128;

// Sessions and snapshots.
SheetSession* Sht_CreateSession(HWND owner, SheetState* state, const SettingsSnapshot* snapshot,
                                const SettingsSnapshot* second);
int Sht_DestroySession(SheetSession** session);
int Sht_InitSnapshot(SettingsSnapshot* snapshot);
int Sht_FreeSnapshot(SettingsSnapshot* snapshot);
int Sht_FreeSnapshots(SheetSession* session);
int Sht_CopySnapshot(SettingsSnapshot* target, const SettingsSnapshot* source);
int Sht_IsSnapshotReady(const SettingsSnapshot* snapshot);
int Sht_RestoreSnapshot(SheetSession* session, int force);
int Sht_KeepAppliedSnapshot(SheetSession* session);

// Window accessors (Sht_GetWindowSession and Sht_GetWindowState are the core's; the current
// settings pair, Sht_GetWindowSettings, is in sheet_queries.h).
int Sht_GetWindowSavedSettings(HWND window, BYTE** settings, BYTE** printerData);
ModelHandle* Sht_GetWindowModel(HWND window);
const WCHAR* Sht_GetWindowHelpPath(HWND window);

// Per-window data lists.
KeyedList* Sht_SelectWindowList(int listNumber, HWND window);
int Sht_AddWindowData(int listNumber, HWND window, int key, HWND subkey, void* data);
void* Sht_FindWindowData(int listNumber, HWND window, int key, HWND subkey);
int Sht_RemoveWindowData(int listNumber, HWND window, int key, HWND subkey);

// SheetState operations.
int Sht_LoadHelpFilePath(SheetState* state);
WCHAR* Sht_GetDriverHelpFile(HANDLE printer);
int Sht_LoadPortName(SheetState* state);
int Sht_FreePortName(SheetState* state);
int Sht_LoadCapabilities(SheetState* state, ModelHandle* model);
int Sht_GetCapabilities(const SheetState* state, DWORD bits[2]);
int Sht_RunComProbe(SheetState* state, ModelHandle* model);
int Sht_GetComProbeResult(const SheetState* state);
int Sht_ResetUnitMode(SheetState* state);
int Sht_SetUnitMode(SheetState* state, SHORT mode);
int Sht_GetCommitDone(const MessageContext* context, int* done);
int Sht_SetCommitDone(const MessageContext* context, int done);
int Sht_ResetWarningFlag(SheetState* state);
int Sht_GetWarningFlag(const SheetState* state);
int Sht_SetWarningFlag(SheetState* state);
int Sht_GetActivePage(const SheetState* state);
int Sht_GetLeaveCheckFlag(const SheetState* state);
int Sht_SetLeaveCheckFlag(SheetState* state, int flag);
SHORT Sht_GetRememberedValue(const SheetState* state);
int Sht_SetRememberedValue(SheetState* state, SHORT value);
SHORT Sht_GetPendingTitle(const SheetState* state);
int Sht_SetPendingTitle(SheetState* state, SHORT item);
HWND Sht_GetTooltipWindow(const SheetState* state, WORD kind);
int Sht_SetTooltipWindow(SheetState* state, WORD kind, HWND window);
WCHAR* Sht_GetTooltipText(SheetState* state, WCHAR** text);
int Sht_SetTooltipText(SheetState* state, const WCHAR* text);
int Sht_AllocPageTitles(SheetState* state, SIZE_T bytes);
int Sht_FreePageTitles(SheetState* state);
int Sht_SetFavoritesSession(SheetState* state, void* record);
void* Sht_GetFavoritesSession(const SheetState* state);
void* Sht_GetWindowFavorites(HWND window);
int Sht_SetOptionIconData(SheetState* state, void* data);
void* Sht_GetOptionIconData(const SheetState* state);
int Sht_SetSummaryIconData(SheetState* state, void* data);
void* Sht_GetSummaryIconData(const SheetState* state);
int Sht_FreeSpareBuffer(SheetState* state);

// The entry count of a KeyedList, -1 for a null list.
int Lst_GetCount(const KeyedList* list);

// Saved backgrounds of the picture controls.
int Pic_AddSavedBackground(HWND control, HDC memoryDc, HBITMAP bitmap, int flag0, int flag1);
SavedBackground* Pic_FindSavedBackground(HWND control);
int Pic_RemoveSavedBackground(SheetState* state, int controlId);
int Pic_FreeBackgroundList(SavedBackground* entry);
