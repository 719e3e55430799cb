// Stand-ins for the settings-summary tooltips until their own file replaces this one: no tool is
// made or updated.
#include "ui/controls/summary_tooltips.h"

int Ctl_CreateSummaryTooltips(MessageContext*) {
    return 0;
}

int Ctl_UpdateSummaryTooltips(MessageContext*, int) {
    return 0;
}
