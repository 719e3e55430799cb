// The dialog procedure every page and dialog of the sheets shares: it names the dialog's index
// and kind and hands the message to the framework's dispatch. A page that replaces a slot's
// handler looks the slot up itself; the plain ones call this.
#pragma once

#include <windows.h>

// The slot handler's answer; FALSE for a message without a slot or handler.
INT_PTR Pg_RunDialogContract(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             int dialogIndex, WORD kind);
