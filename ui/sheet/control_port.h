// What the framework asks of the control layer above it: a control type's default behaviour,
// the tooltip window of a dialog kind and the height of an owner-drawn list row. The control
// layer answers; until a behaviour is built its answer is "absent" (null or 0).
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

// The default behaviour of a control type, null when the type has none.
ItemHandler Ctl_FindControlType(WORD controlType);
// A tooltip window for a dialog, null when none is made.
HWND Ctl_CreateTooltipWindow(HWND dialog, int maximumWidth);
// The row height of an owner-drawn list or combo box, 0 when not known.
int Ctl_GetListItemHeight(HWND dialog, int controlId);
