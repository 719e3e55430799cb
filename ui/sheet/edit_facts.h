// What the range messages need of the edit field that shows a setting: the decimals of its
// number format and whether its shown value is a length in the sheet's units or differs from
// the stored one. The edit fields' own data come with their behaviour; until then no field
// answers, and the messages take the setting's fixed range.
#pragma once

#include <windows.h>

struct EditFieldFacts {
    LONG decimals = 0;
    bool lengthInUnits = false;  // a length shown in mm or inches by the unit mode
    bool shownDiffers = false;   // the shown value is a conversion of the stored one
};

// 1 with the facts of the first edit field of the window's active page that binds the setting
// (any of its bindings, or only its current one); 0 when none does. Placeholder: answers 0.
int Sht_FindEditFieldFacts(HWND window, int anyBinding, WORD ddmid, EditFieldFacts* facts);
