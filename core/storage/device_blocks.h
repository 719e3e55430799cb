// The tagged blocks of the driver's device-level data, as stored in the printer data, in the
// per-user store and in document-property files: NDevBlock (the DeviceRecord), TmbInfoBlock
// (the property sheets' data) and FaxSendListBlock. Their layouts are the settings
// dictionary's; these parsers take them from stored bytes, which are outside input.
#pragma once

#include <windows.h>

// Lengths travel in 16 bits where the driver copies blocks, so every block stays below 64 KiB:
// a fax send list holds at most 86 addresses (1442 + 86 * 742 = 65,254 bytes).
inline constexpr DWORD kMaxBlockBytes = 0xFFFF;
inline constexpr DWORD kMaxFaxAddresses = 86;

// Blocks handed out are new zero-filled global-heap blocks the caller frees.

// Parsers of the blocks at `*cursor`; 1 with cursor and remaining length moved past the block.
// An NDevBlock older than the current version is laid over the printer's default DeviceRecord,
// which needs the printer; without one only the current version loads.
int Prd_ParseNDevBlock(const BYTE** cursor, DWORD* remaining, BYTE* deviceRecord, HANDLE printer);
int Prd_ParseTmbInfoBlock(const BYTE** cursor, DWORD* remaining, BYTE** data, DWORD* length);
// The block must fill the remaining length exactly.
int Prd_ParseFaxListBlock(const BYTE** cursor, DWORD* remaining, BYTE** block);
// Bytes of a FaxSendListBlock of `count` addresses.
DWORD Prd_FaxListBytes(DWORD count);
