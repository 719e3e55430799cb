// The control layer's answers to the framework before their parts are built: no tooltip window
// is made and no list row height is known. Each answer goes when the part that gives it is
// built.
#include "ui/sheet/control_port.h"

HWND Ctl_CreateTooltipWindow(HWND, int) {
    return nullptr;
}

int Ctl_GetListItemHeight(HWND, int) {
    return 0;
}
