// The printer's IEEE 1284 device ID: manufacturer, model and command set into the port's status
// variables, the "STS:" key's Base64 status block into the binary status interpretation, and
// the table of models this build supports.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lm {

struct LmPortContext;

// The model mask of the supported model whose device-ID model text is exactly `model` once
// trimmed of spaces; 0 for any other text, the empty one included.
uint64_t Lm_FindSupportedModel(const char* model);
// The model mask of the supported model printed through the driver of that name; 0 for none.
uint64_t Lm_FindSupportedDriver(LPCWSTR driverName);

// The full interpretation of a recognised printer's device ID.
void Lm_ApplyDeviceId(const char* text, LmPortContext* context);
// Manufacturer and model only, for a printer not recognised; publishes when either changed.
void Lm_ApplyDeviceIdFallback(const char* text, LmPortContext* context);

// Each takes the value of its key, up to the next ';'; 1 when the variable changed.
uint32_t Lm_SetManufacturer(const char* text, LmPortContext* context);
uint32_t Lm_SetPrinterModelText(const char* text, LmPortContext* context);
uint32_t Lm_ApplyCommandSet(const char* text, LmPortContext* context);

// 1 with the 48 bytes of an "STS:" value of exactly 64 Base64 characters (up to ';'), else 0.
uint32_t Lm_DecodeStatusBlock(const char* text, uint8_t* block);

}  // namespace lm
