// The plain dialog procedure's work: the dispatch looks up the message's slot for the dialog's
// kind and runs its handler with a fresh context for the dialog's index.
#include "ui/pages/page_procedure.h"

#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

// Looks the handler up first and calls it second. A message with no slot, or a slot left without a
// handler, returns FALSE, which tells the dialog manager that nobody processed it.
INT_PTR Pg_RunDialogContract(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             int dialogIndex, WORD kind) {
    SlotHandler handler = nullptr;
    int slot = -1;
    const int found = Sht_LookupSlotHandler(message, wParam, lParam, kind, &handler, &slot);
    if (!found || !handler) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, dialogIndex, kind, handler);
}

INT_PTR Pg_ChainDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData) {
    const ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}

bool Pg_IsSetActive(UINT message, LPARAM lParam) {
    // The PSN_ codes are negative while NMHDR::code is unsigned, hence the cast. The null test
    // comes first because the header is read through lParam.
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE);
}

bool Pg_IsSetActiveOrRefresh(UINT message, LPARAM lParam) {
    return message == kRefreshMessage || Pg_IsSetActive(message, lParam);
}

bool Pg_HasCapability(const MessageContext* context, int bit) {
    // Only an answer of exactly 1 counts as having the capability; bit 45, for example, is asked
    // for as 0xFFFF002D.
    return Sht_TestCapability(Sht_GetWindowState(Sht_GetContextWindow(context)),
                              Pg_CapabilityBit(bit)) == 1;
}
