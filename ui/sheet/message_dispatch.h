// The one message dispatch of every page and framework dialog. A dialog procedure maps its
// message to one of 27 slots (Sht_LookupSlotHandler), may put its own handler in a slot
// (Sht_OverrideSlot), and lets Sht_CallSlotHandler run the slot's handler with a fresh
// MessageContext. The generic handlers here initialise and bind the controls, refresh them at
// activation, validate, apply and cancel with the settings snapshots, and route control
// messages to the items' handlers or their control types' behaviours.
#pragma once

#include <windows.h>

#include "win/prsht.h"

#include "core/services/sheet_services.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"

// The private dialog messages (WM_USER + 1500 to + 1509). kRefreshMessage (2524) is in
// message_context.h.
inline constexpr UINT kCheckBeforeOkMessage = 2526;
inline constexpr UINT kCancelItemsMessage = 2527;
inline constexpr UINT kShowWarningsMessage = 2528;
inline constexpr UINT kQueryIndexMessage = 2529;
inline constexpr UINT kItemDataMessage = 2530;
inline constexpr UINT kRouteToItemMessage = 2531;
inline constexpr UINT kPictureClickMessage = 2532;
inline constexpr UINT kAfterMessage = 2533;
static_assert(kRefreshMessage == WM_USER + 1500 && kAfterMessage == WM_USER + 1509);

// The WPARAM of the activation that follows a refused page exit: the unit mode stays.
inline constexpr WPARAM kRefreshAfterRefusedExit = static_cast<WPARAM>(-201);
// The tab control's selection change, a WM_NOTIFY row without handlers.
inline constexpr UINT kTabSelectionChange = 0u - 551u;

inline constexpr int kSlotCount = 27;

struct MessageSlotRow {
    WORD message;
    SHORT notification;  // WM_NOTIFY rows only
    WORD slot;
};

struct HandlerFrame {
    MessageContext* context;
    const DialogItem* items;  // null with count 0 without a registry slot or session
    int count;
    WORD kind;
};

typedef INT_PTR (*SlotHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               int dialogIndex, HandlerFrame* frame);

// The 27 rows and the end row, in scan order.
extern const MessageSlotRow kMessageSlotTable[kSlotCount + 1];

// The dialog procedure's contract.
int Sht_LookupSlotHandler(UINT message, WPARAM wParam, LPARAM lParam, WORD kind,
                          SlotHandler* handler, int* slot);
int Sht_OverrideSlot(SlotHandler own, int slotNumber, SlotHandler* handler, int foundSlot);
INT_PTR Sht_CallSlotHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            int dialogIndex, WORD kind, SlotHandler handler);

INT_PTR Sht_SendToAllItems(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* items, int count, INT_PTR defaultResult);
int Sht_InitContext(MessageContext* context, HWND window, HWND owner, int dialogIndex, UINT message,
                    WORD kind);

// Context accessors.
HWND Sht_GetContextWindow(const MessageContext* context);
HWND Sht_GetContextOwner(const MessageContext* context);
int Sht_GetDialogIndex(const MessageContext* context);
WORD Sht_GetDialogKind(const MessageContext* context);
int Sht_GetCanChange(const MessageContext* context);
ModelHandle* Sht_GetContextModel(const MessageContext* context);
BYTE* Sht_GetContextPrinterData(const MessageContext* context);
// The current settings pair with the session's current sheet data.
int Sht_GetContextSnapshot(const MessageContext* context, SettingsSnapshot* view);
const DialogItem* Sht_GetContextItem(const MessageContext* context);
ItemHandler Sht_GetDefaultHandler(const MessageContext* context);
WORD* Sht_GetChangedList(const MessageContext* context);
int Sht_IsSettingChanged(const MessageContext* context, WORD ddmid);
int Sht_GetActionResult(const MessageContext* context);
int Sht_SetActionResult(MessageContext* context, int result);
int Sht_GetButtonActionKind(const MessageContext* context);
int Sht_SetButtonActionKind(MessageContext* context, int kind);
int Sht_GetRefreshRequest(const MessageContext* context);
int Sht_SetRefreshRequest(MessageContext* context, int code);
int Sht_SetContextMessage(MessageContext* context, UINT message);
int Sht_RequestRefresh(MessageContext* context, int code, WORD* changed,
                       const DialogItem* requester);
int Sht_SetChangedList(MessageContext* context, WORD* changed);

// Generic slot handlers.
INT_PTR Sht_OnPageCommand(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_DispatchToItem(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnInitPage(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnInitNestedPage(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnInitModalDialog(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnSetActive(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnKillActive(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnApply(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnReset(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnHelpSlot(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnMeasureItem(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnPaletteOrPaint(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnDestroyPage(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnQueryIndex(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnShowWarnings(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Sht_OnPictureClick(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);

// Item lookup of a control message.
const DialogItem* Sht_FindMessageItem(HWND window, int dialogIndex, UINT message, WPARAM wParam,
                                      LPARAM lParam);
const DialogItem* Sht_FindCommandItem(int controlId);
const DialogItem* Sht_FindScrollItem(HWND window, int dialogIndex, HWND control);

// The common steps.
INT_PTR Sht_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       SheetSession* session, int dialogIndex, MessageContext* context,
                       const DialogItem** items, int* count, WORD kind);
INT_PTR Sht_RefreshOnActivate(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam, const DialogItem* items, int count);
INT_PTR Sht_ValidatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam, const DialogItem* items, int count);
INT_PTR Sht_ApplyChanges(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                         PSHNOTIFY* notify, const DialogItem* items, int count, WORD kind);
INT_PTR Sht_CancelChanges(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                          NMHDR* header, const DialogItem* items, int count, WORD kind);
int Sht_RunJobHook(HWND window, SheetState* state, BYTE* settings, BYTE* printerData,
                   SettingsSnapshot* current, const SettingsSnapshot* saved);
int Sht_NormaliseDevmode(HWND window, SheetState* state, BYTE* settings, BYTE* printerData);
int Sht_OnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex);

// The procedures of dialogs 39 (kind 3), 40 and 41 (kind 4): the contract without overrides.
INT_PTR CALLBACK Sht_SubDialog39Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Sht_SubDialog40Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Sht_SubDialog41Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
