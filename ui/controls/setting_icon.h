// An icon that follows a setting's value: at each activation and refresh of its page a static
// control shows the icon a page's callback chooses for the item's current setting.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

// (context, the item's current DDMID, control id, out icon id) -> 0 when an icon is given.
typedef int (*SettingIconCallback)(MessageContext* context, WORD ddmid, int controlId,
                                   WORD* iconId);

// Always 0, so that the framework's own handling of the message goes on.
INT_PTR Pic_SetIconFromValue(MessageContext* context, UINT message, WPARAM wParam,
                             const NMHDR* notify, const DialogItem* item,
                             SettingIconCallback callback);
