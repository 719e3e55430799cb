// The state icons of four static controls: the binding-edge icons of the layout pages (1199,
// 1205), chosen by the binding position and the 180-degree rotation, and the booklet icons
// (1508, 1531), chosen by creep and booklet direction.
#pragma once

#include <windows.h>

#include "ui/pictures/device_picture_port.h"

inline constexpr int kBindingIconA = 1199;
inline constexpr int kBindingIconB = 1205;
inline constexpr int kBookletIconA = 1508;
inline constexpr int kBookletIconB = 1531;

// Pic_ShowStateIcon's answers.
inline constexpr int kIconShown = 0;
inline constexpr int kIconNoneForValues = 1;
inline constexpr int kIconSettingUnreadable = 3;
inline constexpr int kIconMissing = 5;

// 1 with the icon of the binding position `key` for control 1199 or 1205, whose column the
// rotation type chooses; 0 for a key outside the table or another control.
int Pic_LookupStateIcon(BYTE type, WORD key, int controlId, int* iconId);
// The icon number of a state-icon control for the current settings, or a status above (> 0
// numbers are icons, so statuses come back negated).
int Pic_StateIconFor(BYTE* settings, BYTE* printerData, int controlId);
// Pic_ShowStateIcon (device_picture_port.h) loads the icon from the resource module and sets it
// into the control; a failure leaves the previous icon.
