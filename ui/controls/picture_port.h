// The default behaviour of control type 14 (picture), which the pictures layer above answers:
// the control-type table names it here.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

inline constexpr WORD kControlPicture = 14;

INT_PTR Ctl_PictureBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData);
