// The printer identifier (PRNID): 16 bytes made once per printer from the moment of making and
// the printer's name, kept as printer data "PRNID". The per-user store names each printer's key
// by its text form, so a user's settings follow the printer object rather than its name.
#pragma once

#include <windows.h>

inline constexpr DWORD kPrnIdBytes = 16;
// 32 upper-case hexadecimal digits and a terminator.
inline constexpr DWORD kPrnIdTextChars = 33;

// A PRNID in its text form, as the per-user store's key names hold it.
struct PrnIdText {
    WCHAR text[kPrnIdTextChars];
};
static_assert(sizeof(PrnIdText) == 66);

// MD5 of the current time (seconds since 1970 UTC, 8 bytes little-endian) and the printer's
// name (UTF-16LE, no terminator). Stores nothing. 1 made, 0 when the name cannot be had.
int Usr_CreatePrnId(HANDLE printer, BYTE* id);
// 1 when "PRNID" holds at most 16 bytes (a shorter value is taken with zeros after it).
int Usr_ReadPrnId(HANDLE printer, BYTE* id);
// 1 when the printer has a "PRNID" already (never overwritten) or `id` was written now.
int Usr_StorePrnId(HANDLE printer, const BYTE* id);
// The text form, at most `length` characters of it (below 33 without the terminator).
int Usr_FormatPrnIdHex(const BYTE* id, WCHAR* text, DWORD length);

// What every caller that needs an identifier does: read it, else make and store one. The
// stored value is read back after storing, so that callers that met no identifier at the same
// moment end with the one that was kept. 1 with the printer's identifier.
int Usr_EnsurePrnId(HANDLE printer, BYTE* id);

// The printer's "PRNID" as ReadPrnId sees it, with the spooler's answer: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND when the printer has none, any other code when it could not be read.
DWORD Usr_QueryPrnId(HANDLE printer, BYTE* id);
