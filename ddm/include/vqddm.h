// Exports of vqddm, the settings dictionary library, that the renderer binds by name.
// Results are the 16-bit codes of value access by identifier (DdmResult).
#pragma once

#include <windows.h>

extern "C" {

// section receives 0 (container), 1 (container + 1556) or 2 (PrinterDataRecord); texts and
// fonts come back as an 8-byte offset inside that section.
WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
                         LONG* length, void* value, WORD* section);
WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                         const void* value);
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

typedef WORD(WINAPI* PFN_dma_GetValue)(WORD, const void*, const void*, WORD*, LONG*, void*, WORD*);
typedef WORD(WINAPI* PFN_dma_SetValue)(WORD, void*, void*, WORD, LONG, const void*);
}
