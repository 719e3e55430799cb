// Placeholder of the edit fields' facts: no edit field answers until the edit field's
// behaviour keeps its number format.
#include "ui/sheet/edit_facts.h"

int Sht_FindEditFieldFacts(HWND, int, WORD, EditFieldFacts*) {
    return 0;
}
