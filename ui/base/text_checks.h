// The character and length rules for text the user enters, checked on the text's ANSI form
// (double-byte aware, character sets from the resource module), and the number and range texts
// of the settings pages.
#pragma once

#include <windows.h>

// Validation flags; other bits are the callers' own.
inline constexpr WORD kCheckPrefix = 0x1;         // a leading prefix character is handled
inline constexpr WORD kCheckDropPrefix = 0x10;    // with kCheckPrefix: it is dropped first
inline constexpr WORD kCheckRefusePrefix = 0x20;  // with kCheckPrefix: it refuses the text
inline constexpr WORD kCheckSeparator = 0x40;     // one separator allowed, removed first
inline constexpr WORD kCheckNotBlank = 0x100;     // a text of blanks only is refused
inline constexpr WORD kCheckEmptyPasses = 0x200;  // also: no limit after the separator

// 1 when the text passes. The four tables are zero-ended lists of string ids of character
// sets (single-byte ranges, double-byte ranges, refused single bytes, refused double bytes);
// null imposes nothing.
int Utl_ValidateText(const WCHAR* text, const UINT* singleRanges, const UINT* doubleRanges,
                     const UINT* refusedSingles, const UINT* refusedDoubles, WORD flags,
                     WORD maximum);
// The ANSI text prepared for the checks: prefix and separator handled. 1 when the prepared
// text is not empty. `out` holds at least *length + 1 bytes.
int Utl_PreprocessText(WORD flags, WORD maximum, const char* text, int* length, char* out);
// The length in bytes of the text's ANSI form; 0 when it does not convert exactly.
WORD Utl_AnsiByteLength(const WCHAR* text);
// Cuts the text so its ANSI form holds at most `maximum` bytes, never inside a double-byte
// character. 1 rewritten, 0 when it does not convert exactly.
int Utl_TruncateToAnsiBytes(WORD maximum, WCHAR* text);
// Removes every single-byte occurrence of the characters below 0x80 of `characters`.
int Utl_StripCharacters(WCHAR* text, const WCHAR* characters);
int Utl_FormatNumber(WCHAR** out, int decimals, int isSigned, WORD type, LONG value);
// "(low - high unit)" from the module's format; a global block.
int Utl_FormatRange(HMODULE module, LONG low, LONG high, int decimals, int unitSelector,
                    WCHAR** out);
