// The control layer's answer to the framework before the tooltips are built: no tooltip window
// is made. It goes when the tooltips exist.
#include "ui/sheet/control_port.h"

HWND Ctl_CreateTooltipWindow(HWND, int) {
    return nullptr;
}
