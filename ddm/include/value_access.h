// Value access by identifier: reads and writes one setting by its DDMID inside a
// SettingsContainer (DriverDevmode + DeviceRecord) and a PrinterDataRecord, enforcing the type
// and size of the setting identifier table. Stateless and allocation-free; vqddm exports it as
// dma_GetValue / dma_SetValue and the driver libraries link it under their access layer.
#pragma once

#include <cstdint>

#include "setting_table.h"

// 16-bit result codes shared by every library that reads or writes settings.
enum DdmResult : std::uint16_t {
    kDdmOk = 0,
    kDdmOutsideTable = 1,  // DDMID outside every row
    kDdmWrongType = 2,     // neither the stored nor the reported type
    kDdmTooLong = 4,       // text or font too long for its field
    kDdmWrongSize = 8,     // numeric size does not match the type
    kDdmFailed = 0x10,     // anything else
};

// Section reported for a DDMID outside every row.
inline constexpr std::uint16_t kDdmNoSection = 0xFFFF;

// Reads a setting. value receives at least 8 bytes: a number zero-extended to its reported
// width, or for a text or font the field's offset inside the section written to *section.
// Neither call allocates or throws, so an export calls them without paying for a guard.
std::uint16_t Ddm_ReadSetting(Ddmid id, const void* container, const void* printerRecord,
                              std::uint16_t* type, std::int32_t* length, void* value,
                              std::uint16_t* section) noexcept;

// Writes a setting. value points to the number (little-endian), or for a text or font to a
// pointer to the text or LOGFONTW. Nothing is written when the lookup, type or size check fails.
std::uint16_t Ddm_WriteSetting(Ddmid id, void* container, void* printerRecord, std::uint16_t type,
                               std::int32_t size, const void* value) noexcept;
