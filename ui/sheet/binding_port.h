// What the binding engine asks of the layers above it: the combo box's evaluation of its value
// states before a step, and the texts of the labels beside bound controls. The control layer
// and the shared item handlers answer; until they are built the answers are "absent".
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

struct OptionList;

// Evaluates the value states of a combo box's current binding again: 1 done, 0 failure.
int Ctl_RefreshValueStates(MessageContext* context, const DialogItem* item);
// The label text of a bound setting: the list's name with the item's format string and the
// suffix string (0 for none). A new global text, null when none is made.
WCHAR* Utl_BuildLabelText(const MessageContext* context, const DialogItem* item, const WCHAR* name,
                          UINT suffix);
// The same for a pseudo setting, from its feature in the model data.
WCHAR* Utl_BuildFeatureLabel(const MessageContext* context, const DialogItem* item, WORD ddmid,
                             UINT suffix);
