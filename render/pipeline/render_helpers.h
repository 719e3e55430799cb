// Small helpers of the renderer: ANSI text to UTF-16, bounded wide copies, block growth, the
// device part of a settings container, and the renderer's answers where the shared core asks
// for something only the interface library provides.
#pragma once

#include <windows.h>

// Bytes written: MultiByteToWideChar with the system ANSI code page.
int Rdr_AnsiToWide(WCHAR* out, DWORD outBytes, DWORD* written, const char* text, int length);
// n characters (n below 1: the text's length + 1); position n - 1 is always zero.
void Rdr_AnsiToWideBuffer(WCHAR* out, const char* text, int n);
// At most n - 1 characters; the rest of the n positions are zeros.
void Rdr_CopyWideBounded(WCHAR* destination, const WCHAR* source, int n);
// A new zeroed block with the first min(old, new) bytes; the old one is freed. Null, and the
// old block untouched, when memory is short.
void* Rdr_ReallocBlock(void* block, SIZE_T oldSize, SIZE_T newSize);
// The DeviceRecord follows the 1556-byte DriverDevmode in a 5440-byte SettingsContainer.
inline constexpr size_t kDeviceRecordOffset = 1556;
inline constexpr size_t kDeviceRecordBytes = 3884;
static_assert(kDeviceRecordOffset + kDeviceRecordBytes == 5440);
// Copies the DeviceRecord part of one SettingsContainer into another.
void Rdr_CopyDeviceRecord(BYTE* destination, const BYTE* source);
void Rdr_FreeIfSet(void* block);

// The renderer never probes for the outside COM component: it is not there. 1, or 0 without
// a place for the answer.
int Rdr_ProbeComClassStub(const WCHAR* modelDataFile, int* present);
// 1 after taking a paper group of 1 or 2; 0, and no change, for other values.
int Rdr_SetPaperGroup(int group);
