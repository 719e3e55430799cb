// The favorites session's placeholder: a sheet opens with an empty session and keeps no
// favorite at close until the favorites pages exist.
#include "ui/pages/favorites_session.h"

int Fav_CreateSessionList(SheetState* state) {
    return state ? 1 : 0;
}

void Fav_FreeSessionList(SheetState*) {}

void Fav_StoreOnSheetClose(SheetState* state, BYTE*, BYTE*, DWORD) {
    Fav_FreeSessionList(state);
}
