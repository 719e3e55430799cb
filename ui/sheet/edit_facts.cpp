// Placeholder of the edit fields' data: no edit field answers until the edit field's behaviour
// keeps its number format.
#include "ui/sheet/edit_facts.h"

int Ctl_GetEditFieldFacts(HWND, const DialogItem*, EditFieldFacts*) {
    return 0;
}
