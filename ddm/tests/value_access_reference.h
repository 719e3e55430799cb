// The reference of the value access engine for the differential test: the same interface as
// Ddm_ReadSetting and Ddm_WriteSetting, answered by the engine as it stood before its speed work.
#pragma once

#include <cstdint>

#include "value_access.h"

namespace reference {

std::uint16_t ReadSetting(Ddmid id, const void* container, const void* printerRecord,
                          std::uint16_t* type, std::int32_t* length, void* value,
                          std::uint16_t* section);
std::uint16_t WriteSetting(Ddmid id, void* container, void* printerRecord, std::uint16_t type,
                           std::int32_t size, const void* value);

}  // namespace reference
