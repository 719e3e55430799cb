// The state icons. Binding positions that mirror each other share an icon; the rotation picks
// the turned column for 1199 with types 2 and 3 and for 1205 with types 1 and 3.
#include "ui/pictures/state_icons.h"

#include "core/settings/settings_access.h"
#include "setting_ids.h"
#include "ui/sheet/sheet_queries.h"

namespace {

struct BindingIcons {
    WORD key;
    int a1199, b1199, a1205, b1205;
};
// Keys 1 and 3, 2 and 7, 4 and 8, and 5 and 6 hold the same icons, so a change to one row of a
// pair belongs in its partner too. Key 0 shows 363 in both controls, turned or not.
constexpr BindingIcons kBindingIcons[] = {
    {0, 363, 363, 363, 363}, {1, 359, 999, 364, 369}, {2, 360, 997, 365, 370},
    {3, 359, 999, 364, 369}, {7, 360, 997, 365, 370}, {4, 361, 996, 366, 372},
    {5, 362, 998, 367, 371}, {6, 362, 998, 367, 371}, {8, 361, 996, 366, 372},
};

// Booklet icons by creep (1291) and direction (322).
struct BookletIcons {
    bool creep;
    bool direction;
    int icon1508, icon1531;
};
constexpr BookletIcons kBookletIcons[] = {
    {true, false, 804, 808},
    {true, true, 803, 802},
    {false, false, 806, 807},
    {false, true, 805, 801},
};

// Ddm_GetValue reports success with 0, while Ddm_GetInt below reports it with 1, so the two tests
// are not interchangeable. Only the first byte of the buffer is used, and the output is untouched
// on failure.
bool FirstByte(WORD ddmid, BYTE* settings, BYTE* printerData, BYTE* out) {
    BYTE value[8] = {};
    WORD type = 0;
    LONG length = sizeof value;
    if (Ddm_GetValue(ddmid, settings, printerData, &type, &length, value) != 0) return false;
    *out = value[0];
    return true;
}

}  // namespace

int Pic_LookupStateIcon(BYTE type, WORD key, int controlId, int* iconId) {
    if (!iconId || (controlId != kBindingIconA && controlId != kBindingIconB)) return 0;
    // Type 3 turns both controls. With key 1, type 2 gives 999 for 1199 and leaves 1205 at 364,
    // while type 1 gives 359 and 369.
    const bool turned =
        controlId == kBindingIconA ? type == 2 || type == 3 : type == 1 || type == 3;
    for (const BindingIcons& row : kBindingIcons)
        if (row.key == key) {
            if (controlId == kBindingIconA)
                *iconId = turned ? row.b1199 : row.a1199;
            else
                *iconId = turned ? row.b1205 : row.a1205;
            return 1;
        }
    return 0;
}

// Control 1205 with position 4 and rotation 1 gives 372. An unknown position gives -1 and an
// unreadable setting -3, so callers test the sign first.
int Pic_StateIconFor(BYTE* settings, BYTE* printerData, int controlId) {
    if (controlId == kBindingIconA || controlId == kBindingIconB) {
        BYTE type = 0;
        LONG key = 0;
        if (!FirstByte(setting::kRotate180, settings, printerData, &type) ||
            Ddm_GetInt(setting::kBindingPosition, settings, printerData, &key) != 1)
            return -kIconSettingUnreadable;
        int icon = 0;
        if (!Pic_LookupStateIcon(type, static_cast<WORD>(key), controlId, &icon))
            return -kIconNoneForValues;
        return icon;
    }
    if (controlId == kBookletIconA || controlId == kBookletIconB) {
        LONG creep = 0, direction = 0;
        if (Ddm_GetInt(setting::kCreepOn, settings, printerData, &creep) != 1 ||
            Ddm_GetInt(setting::kBookletDirection, settings, printerData, &direction) != 1)
            return -kIconSettingUnreadable;
        // The four rows cover every pair of flags, and any nonzero setting counts as true, so this
        // loop always returns.
        for (const BookletIcons& row : kBookletIcons)
            if (row.creep == (creep != 0) && row.direction == (direction != 0))
                return controlId == kBookletIconA ? row.icon1508 : row.icon1531;
    }
    return -kIconNoneForValues;
}

int Pic_ShowStateIcon(HINSTANCE resources, HWND dialog, BYTE* settings, int controlId) {
    // The printer-level half of the pair the dialog's settings belong to.
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetWindowSettings(dialog, &current, &printerData)) printerData = nullptr;
    const int icon = Pic_StateIconFor(settings, printerData, controlId);
    // Undoes the negation, so -3 leaves as kIconSettingUnreadable.
    if (icon < 0) return -icon;
    // LoadIconW returns a shared icon, which must not be destroyed after use.
    HICON loaded = LoadIconW(resources, MAKEINTRESOURCEW(icon));
    if (!loaded) return kIconMissing;
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return kIconNoneForValues;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(loaded), 0);
    return kIconShown;
}
