// The tooltips over the settings-summary picture, which summarise groups of the page's layout and
// finishing settings in words. The picture's behaviour asks for them here; they are built from
// the layout snapshot of the pictures layer (ui/pictures/summary_tooltips.cpp).
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

// 1, 0 on a failure.
int Ctl_CreateSummaryTooltips(MessageContext* context);
// 1 when every tool was updated, 0 otherwise.
int Ctl_UpdateSummaryTooltips(MessageContext* context, int summaryControlId);
