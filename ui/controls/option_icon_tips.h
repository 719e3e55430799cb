// The tooltips of the installed-option icons over the device picture (control 1187): a page that
// shows the picture adds them after its WM_INITDIALOG and updates them after each PSN_SETACTIVE.
#pragma once

#include <windows.h>

struct MessageContext;

int Ctl_AddOptionIconTooltips(HWND dialog);
// 1 after the whole table, 0 at the first failure (rows not yet handled stay as they were).
int Ctl_UpdateOptionIconTooltips(MessageContext* context, HWND dialog);
