// The control layer's answers to the framework before its behaviours are built: no control type
// has a default behaviour yet, no tooltip window is made and no list row height is known. Each
// answer goes when the behaviour that gives it is built.
#include "ui/sheet/control_port.h"

ItemHandler Ctl_FindControlType(WORD) {
    return nullptr;
}

HWND Ctl_CreateTooltipWindow(HWND, int) {
    return nullptr;
}

int Ctl_GetListItemHeight(HWND, int) {
    return 0;
}
