// The records the framework hands every item handler: the MessageContext made for each
// dispatched message and the DialogItem that describes one control of a page or dialog. The
// dispatch and the registry fill them; the helpers here read what they need of them.
#pragma once

#include <windows.h>

struct ModelHandle;
struct MessageContext;
struct DialogItem;

// A control's binding to a setting: the DDMID and its check flags.
struct SettingBinding {
    WORD ddmid;
    WORD checkFlags;
};

typedef INT_PTR (*ItemHandler)(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);

// The control id that names the dialog itself, and "none" for ids of labels and strings.
inline constexpr int kDialogItself = -3;

struct DialogItem {
    int controlId;
    int bindingCount;
    const SettingBinding* bindings;
    WORD controlType;
    ItemHandler handler;
    const void* typeData;
    int labelId;
    int labelFormatId;
    const BYTE* options;
};

struct MessageContext {
    int message;
    int actionResult;
    HWND window;
    HWND owner;
    int canChange;
    int dialogIndex;
    int refreshRequest;
    WORD* changedSettings;  // DDMIDs ended by 0, owned by the context
    ItemHandler defaultBehaviour;
    const DialogItem* requestingItem;
    int buttonActionKind;
    ModelHandle* model;
    BYTE* settings;     // current SettingsContainer of the window's session
    BYTE* printerData;  // current PrinterDataRecord
    WORD dialogKind;
};

// The framework's refresh message: every item shows the current settings again.
inline constexpr UINT kRefreshMessage = 2524;

// 1 with the context's current settings pair; 0 for a null context or null outputs.
int Sht_GetContextSettings(const MessageContext* context, BYTE** settings, BYTE** printerData);
// The DDMID the item shows now: its first binding; 0 without one.
WORD Sht_GetItemDdmid(const DialogItem* item);
