// The binding engine's answers before the engine is built: no control is bound, so binding,
// loading, resolving, checking, refreshing and labelling have nothing to do and succeed, and a
// picture click has no value to step to. The build leaves this file out once
// binding_engine.cpp stands beside it; it goes with that.
#include "ui/sheet/binding_engine.h"

int Sht_BindItems(HWND, MessageContext*, SheetSession*, const DialogItem*, int) {
    return 1;
}

int Sht_ReleaseItemBindings(MessageContext*, const DialogItem*, int) {
    return 1;
}

int Sht_LoadBoundValues(MessageContext*, const DialogItem*, int) {
    return 1;
}

int Sht_ResolveCurrentBindings(MessageContext*, const DialogItem*, int) {
    return 1;
}

int Sht_CheckItemValues(MessageContext*, const DialogItem*, int, int, const WORD*) {
    return 1;
}

int Sht_SelectNextValue(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*) {
    return 1;
}

int Sht_RefreshDialog(MessageContext*, WORD*) {
    return 1;
}

int Sht_UpdateLabels(MessageContext*, const DialogItem*, int, int) {
    return 1;
}

void Sht_DisableForViewOnly(HWND, UINT, WPARAM, LPARAM, int, const HandlerFrame*) {}
