// Seams of the property-sheet framework that the driver core calls: the sheet state reached
// through the session in a dialog's user data, unit modes from capability bits 34 and 35, tenfold
// value conversions and the walk over the framework's lists.
#include "core/services/sheet_services.h"

#include <cstdint>

#include "core/services/capability_bits.h"
#include "core/services/sys_locale.h"

SheetSession* Sht_GetWindowSession(HWND window) {
    return window ? reinterpret_cast<SheetSession*>(GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
}

SheetState* Sht_GetWindowState(HWND window) {
    SheetSession* session = Sht_GetWindowSession(window);
    return session ? session->state : nullptr;
}

int Sht_GetUnitMode(const SheetState* state, int mode[2]) {
    if (!state || !mode) return 0;
    mode[0] =
        Ddd_TestCapabilityBit(state->capabilities, kCapabilityBitForm + 34) && state->localeUnits;
    mode[1] = Ddd_TestCapabilityBit(state->capabilities, kCapabilityBitForm + 35);
    return 1;
}

int Utl_ConvertSettingValue(int direction, WORD ddmid, WORD, LONG value, LONG* result) {
    if (!result) return 0;
    *result = value;
    static constexpr WORD kTenfold[] = {268, 269, 311, 324, 1856};
    for (WORD id : kTenfold) {
        if (id != ddmid) continue;
        // These settings are 16-bit values shown with one decimal.
        const int shown = static_cast<SHORT>(value);
        *result = direction == 1 ? shown * 10 : shown / 10;
        return 1;
    }
    if (ddmid < 392 || ddmid > 403) return 0;
    // Exponent-coded sizes: the shown form is a power-of-two code around the setting's base.
    static constexpr int64_t kBases[] = {1, 256, 65536};
    const int64_t base = kBases[(ddmid - 392) % 3];
    if (direction == 1) {
        if (value < -3) {
            *result = static_cast<LONG>(base >> 1);
            return 1;
        }
        const int64_t shift = static_cast<int64_t>(value) + 3;
        if (shift > 62 || (base << shift) > 0x7FFFFFFF) return 0;  // no 32-bit value: unchanged
        *result = static_cast<LONG>(base << shift);
        return 1;
    }
    if (value < base) {
        *result = -4;
    } else {
        int k = 0;
        while ((base << k) < value)
            ++k;
        *result = -3 + k;
    }
    return 1;
}

LONG Utl_MmToInchValue(LONG value, WORD ddmid) {
    LONG inch = Sys_TenthMmToHundredthInch(value);
    if (ddmid == 268 || ddmid == 269 || ddmid == 324) {
        if (inch > 19) inch = 19;
        if (inch < -19) inch = -19;
    }
    return inch;
}

int Utl_FreeValueRecord(void* block) {
    if (!block) return 0;
    // Value records are blocks of the model reader, which hands out global blocks.
    GlobalFree(block);
    return 1;
}

void Utl_FreeIfSet(HGLOBAL* block) {
    if (block && *block) {
        GlobalFree(*block);
        *block = nullptr;
    }
}

void* Lst_First(ListNode* list, ListNode** next) {
    if (next) *next = nullptr;
    if (!list) return nullptr;
    if (next) *next = list->next;
    return list->data;
}

void* Lst_Next(ListNode* node, ListNode** next) {
    return Lst_First(node, next);
}
