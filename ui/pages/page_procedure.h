// The dialog procedure every page and dialog of the sheets shares: it names the dialog's index
// and kind and hands the message to the framework's dispatch. A page that replaces a slot's
// handler looks the slot up itself; the plain ones call this.
#pragma once

#include <windows.h>

// The slot handler's answer; FALSE for a message without a slot or handler.
INT_PTR Pg_RunDialogContract(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             int dialogIndex, WORD kind);

struct MessageContext;
struct DialogItem;

// The default behaviour of the item's control type, which the pages' item handlers chain to
// after their own work; 0 for a type without one.
INT_PTR Pg_ChainDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData);
// Whether a message is the page's activation (PSN_SETACTIVE), or that or the framework's
// refresh.
bool Pg_IsSetActive(UINT message, LPARAM lParam);
bool Pg_IsSetActiveOrRefresh(UINT message, LPARAM lParam);
// The capability test's name of model capability bit `bit` (0-63), and whether the model of the
// context's sheet has it.
constexpr DWORD Pg_CapabilityBit(int bit) {
    return 0xFFFF0000u + static_cast<DWORD>(bit);
}
bool Pg_HasCapability(const MessageContext* context, int bit);
