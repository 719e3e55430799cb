// The text forms the value classes read: numbers as the C library's scanf and strtoul read them
// (leading white space, a sign), hex fields of a fixed width, and object-identifier components.
// Written out here so that no reading depends on the locale or wraps a signed number.
#pragma once

#include <windows.h>

#include <cstdint>

// "%d": white space, one sign, at least one digit. The number saturates far outside 32 bits so
// that a range check after it cannot be fooled by a wrap. Advances `text` past what it read.
bool Asn_ScanDecimal(const char*& text, std::int64_t* value);
// "%<width>x" (width 0: unbounded): white space, then at least one hex digit, at most `width`.
bool Asn_ScanHex(const char*& text, unsigned width, std::uint64_t* value);
// As strtoul reads a number, modulo 2^32: white space, one sign (a minus negates), digits up to
// the first other character; no digits give 0.
ULONG Asn_DecimalModulo32(const char* text);
// A whole run [begin, end) of decimal digits with a value up to 0xFFFFFFFF.
bool Asn_ParseSubId(const char* begin, const char* end, ULONG* value);
