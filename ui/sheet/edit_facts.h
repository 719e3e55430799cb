// What the range messages need of the edit field that shows a setting: the decimals of its
// number format and whether its shown value is a length in the sheet's units or differs from
// the stored one. The edit field's behaviour keeps these in its data and answers.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

struct EditFieldFacts {
    LONG decimals = 0;
    bool lengthInUnits = false;  // a length shown in mm or inches by the unit mode
    bool shownDiffers = false;   // the shown value is a conversion of the stored one
};

// 1 with the facts of an edit item's data in the window; 0 when it has none.
int Ctl_GetEditFieldFacts(HWND window, const DialogItem* item, EditFieldFacts* facts);
