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
