// The job-control identifier that ties the printer's replies and job table to a spooler job:
// the computer-name form on local ports, the GUID form on TCP/IP ports. Both use 0-9 and A-F.
#pragma once

#include <windows.h>

namespace lm {

constexpr size_t kHostJobControlIdLength = 24;
constexpr size_t kGuidJobControlIdLength = 32;

// out: at least 25 bytes. Never fails: an unreadable name gives the form of no name.
void Lm_MakeHostJobControlId(char* out);
// out: at least 33 bytes; FALSE (out empty) when no GUID can be made.
BOOL Lm_MakeGuidJobControlId(char* out);
// The computer-name form of name (null or empty: none) with the kind byte; out: 25 bytes. Its
// tick field is the tick count, or the next number after the last one given out when the tick
// is not past it, so no two identifiers of the process are equal.
void Lm_BuildJobControlId(char* out, const char* name, BYTE kind);
// CRC-16/ARC of length bytes.
WORD Lm_Crc16Arc(const BYTE* bytes, size_t length);

}  // namespace lm
