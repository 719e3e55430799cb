// The binding engine: per bound control which of its settings is current and the value of
// each, per bound setting the constraint states of the setting and its values; storing a value
// chosen in a control, refreshing a dialog after settings changed, labels and view-only sheets.
// The dispatch calls it at initialisation, activation, refresh, apply and cancel.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/sheet/message_context.h"

struct HandlerFrame;

int Sht_BindItems(HWND window, MessageContext* context, SheetSession* session,
                  const DialogItem* items, int count);
int Sht_ReleaseItemBindings(MessageContext* context, const DialogItem* items, int count);
int Sht_LoadBoundValues(MessageContext* context, const DialogItem* items, int count);
int Sht_ResolveCurrentBindings(MessageContext* context, const DialogItem* items, int count);
int Sht_CheckItemValues(MessageContext* context, const DialogItem* items, int count, int mode,
                        const WORD* ids);
int Sht_SelectNextValue(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item);
int Sht_RefreshDialog(MessageContext* context, WORD* changed);
int Sht_UpdateLabels(MessageContext* context, const DialogItem* items, int count, int mode);
void Sht_DisableForViewOnly(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            int dialogIndex, const HandlerFrame* frame);

struct BoundValue;
struct OptionList;

// Operations the control behaviours and pages call.
int Sht_ReloadItemValue(MessageContext* context, const DialogItem* item);
int Sht_CheckBindingValues(HWND window, BYTE* settings, BYTE* printerData, const DialogItem* item,
                           WORD ddmid, WORD valueType, const OptionList* list, int bindingIndex,
                           int mode, const WORD* ids);
// 1 stored (*changed: the changed settings, 0-terminated, for the caller to free), 2 not
// stored (refused, enforced or a store already running), 3 the current value, -1 failure.
int Sht_SetSettingFromControl(MessageContext* context, const DialogItem* item, BoundValue* bound,
                              WORD valueType, const void* value, WORD** changed);
int Sht_ResetSettingToDefault(HWND window, ModelHandle* model, BYTE* settings, WORD ddmid,
                              BYTE* printerData);
int Sht_CountResettableSettings(MessageContext* context, BYTE* settings, BYTE* printerData,
                                int* total, int* resetCount, WORD* ids, int reset);
int Sht_ResetDialogSettings(MessageContext* context, BYTE* settings, BYTE* printerData, int* count,
                            WORD** ids);
// Makes the item's current binding the setting that is the current binding of the dialog's
// control `controlId`: 1 when it was set.
int Sht_SelectBindingByControl(HWND window, MessageContext* context, const DialogItem* item,
                               int dialogIndex, int controlId);
void Sht_SetLabelVisibility(HWND label, const DialogItem* item, int canChange, SHORT state);
