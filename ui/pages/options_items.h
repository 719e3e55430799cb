// The Options page's item table and handlers: the installable options, the input trays and
// their three settings, the device's address and the reading of all of them from the printer.
#pragma once

#include <windows.h>

#include "ui/sheet/device_link.h"
#include "ui/sheet/message_context.h"

struct HelpMapEntry;

inline constexpr DWORD kOptionsPageItemCount = 15;
extern const DialogItem kOptionsPageItems[];
extern const HelpMapEntry kOptionsPageHelp[];
extern const int kOptionsExtraControls[];

// 1 when a tray record the device answered may be stored: a setting of the tray table or a
// user media name (6401-6410), of the setting's own type, its text within the setting's field,
// its number among the values the setting offers (`allowed`, null: the setting has no list).
int Pg_OptionsTrayRecordAllowed(const DeviceValueRecord* record, WORD settingType, LONG settingSize,
                                const ULONGLONG* allowed, LONG allowedCount);

int Pg_OptionsReadFromDevice(MessageContext* context, const DialogItem* item);
int Pg_OptionsClearStatusWithoutAddress(MessageContext* context);

INT_PTR Pg_OptionsValueCombo(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_OptionsTrayList(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_OptionsTrayCombo(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_OptionsTrayNameEdit(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*);
INT_PTR Pg_OptionsAddressEdit(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
INT_PTR Pg_OptionsReadButton(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_OptionsStatusCheck(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
