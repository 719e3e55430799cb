// The device-option query: the printer's network address, community, installed options and
// input trays read through a device session of vqadc and turned into settings records by the
// model's device-query records and tray attribute maps; and the small lookups the device pages
// share (custom paper slots, tray item identifiers, user media items, device-option items).
#pragma once

#include <windows.h>

#include "ui/sheet/device_link.h"
#include "ui/sheet/device_mapping.h"

struct ModelHandle;

// What one query read, in one zero-filled global block that owns everything it points at.
struct DeviceOptionsResult {
    DeviceValueRecord* address;    // {8209, 6, size, text}
    DeviceValueRecord* community;  // {8212, 6, size, text}; null without capability bit 49
    WORD conditionCount;
    DeviceValueRecord* conditions;  // option records of group 3
    WORD trayCount;                 // six slots per device tray
    DeviceValueRecord* trays;
    WORD optionCount;
    DeviceValueRecord* options;  // the other option records
};

// Custom paper slots of the PrinterDataRecord.
inline constexpr WORD kCustomPaperSlots = 20;

// 1 with the result, 0 with nothing (the session closed and everything built freed).
int Dev_QueryDeviceOptions(HWND page, ModelHandle* model, const WCHAR* portName,
                           const WCHAR* modelName, WORD customCount, const CustomPaperEntry* custom,
                           DeviceOptionsResult** result);
int Dev_FreeOptionsResult(DeviceOptionsResult* result);

// What the mapping needs of the model: 1, or 0 when a paper, media or tray list is empty or
// cannot be read whole.
int Dev_ReadDeviceModelData(ModelHandle* model, DeviceModelData* data);
// The option and tray records of a printer whose attributes `reader` answers; 0 with nothing.
int Dev_MapDeviceOptions(DeviceModelData& model, const DeviceAttributeReader& reader,
                         WORD customCount, const CustomPaperEntry* custom,
                         DeviceValueList* conditions, DeviceValueList* trays,
                         DeviceValueList* options);

// With `index` 0 and no outputs, the number of slots (20) into `index`; otherwise row
// `index` (1-20) of the custom paper slots, its name a pointer into the record.
int Dev_GetCustomPaperEntry(WORD* index, void* printerData, WORD* code, WORD* width, WORD* height,
                            const WCHAR** name);
// Paper size, feed direction and media type settings of a tray code.
int Dev_GetTrayItemIds(WORD trayCode, WORD ids[3]);
// 1 when an identifier of the zero-terminated list is one of the device-option items.
int Dev_IsDeviceOptionItem(const WORD* ids);
