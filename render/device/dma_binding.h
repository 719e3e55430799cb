// The renderer's binding to the settings dictionary: vqddm is loaded from the driver folder when
// the first PDEV is created and freed with the last, and every setting the renderer reads or
// writes goes through its two raw entries. The accessors of a Pdev read and write the Pdev's
// own settings records.
#pragma once

#include <windows.h>

#include "vqddm.h"

struct Pdev;

// Makes the binding the core's settings engine, as the renderer's start does: every get and set
// then answers 0x10 until vqddm is bound.
void Rdr_UseBoundDictionary();
// Binds vqddm's two entries (null entries unbind); tests bind a vqddm they loaded themselves.
void Rdr_BindDictionaryEntries(PFN_dma_GetValue get, PFN_dma_SetValue set);

// 1 when bound; one reference per PDEV (or PDEV being created). A failed load leaves no
// reference, so the next PDEV tries again.
int Rdr_BindDmaLibrary(HMODULE ownModule);
void Rdr_UnbindDmaLibrary();
// The references held now.
WORD Rdr_DmaReferenceCount();

// The renderer's Ddm_GetValue and Ddm_SetValue: texts and blocks come back as pointers into the
// container, its DeviceRecord part or the PrinterDataRecord; 0x10 while unbound.
WORD Rdr_DmaGetValue(WORD ddmid, void* container, void* printerRecord, WORD* type, LONG* size,
                     void* value);
WORD Rdr_DmaSetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                     const void* value);
// The value is the one variable argument (a text or font by its pointer). -1 without a
// container, else 0 whatever the write answered.
int Rdr_DmaSetValueV(void* container, void* printerRecord, WORD ddmid, WORD type, LONG size, ...);

// A Pdev's setting: the first four (two) bytes of its value, 0 when it cannot be read.
LONG Rdr_GetSettingInt(Pdev* pdev, WORD ddmid);
SHORT Rdr_GetSettingShort(Pdev* pdev, WORD ddmid);
// The text inside the Pdev's records; null when it cannot be read or is no text.
WCHAR* Rdr_GetSettingText(Pdev* pdev, WORD ddmid);
// Writes a 16-bit value (value type 2); the dictionary's result code.
WORD Rdr_SetSettingShort(Pdev* pdev, WORD ddmid, SHORT value);

// The DeviceRecord follows the 1556-byte DriverDevmode in a 5440-byte SettingsContainer.
inline constexpr size_t kDeviceRecordOffset = 1556;
inline constexpr size_t kDeviceRecordBytes = 3884;
static_assert(kDeviceRecordOffset + kDeviceRecordBytes == 5440);
// Copies the DeviceRecord part of one SettingsContainer into another.
void Rdr_CopyDeviceRecord(BYTE* destination, const BYTE* source);
