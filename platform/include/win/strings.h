// UTF-16 and ANSI string calls of the Windows user and kernel libraries, and wsprintf.
//
// wsprintf takes C variadic arguments, which carry no type: callers pass const WCHAR* for
// wide texts (%s in the W form, %S or %ls in the A form), const char* for ANSI texts (%s in
// the A form, %S or %hs in the W form), int or unsigned for %d %i %u %x %X %c and their h and l
// forms (LONG, DWORD, WORD and WCHAR promote to these; %ld is 32-bit as on Windows, never a
// Linux long), and a 64-bit integer for %I64d %I64u %I64x %I64X. A null text prints "(null)".
#pragma once

#include <cstdarg>

#include "win/types.h"

#ifndef WINAPIV
#define WINAPIV
#endif

extern "C" {
int WINAPI lstrlenW(LPCWSTR text);
int WINAPI lstrlenA(LPCSTR text);
LPWSTR WINAPI lstrcpyW(LPWSTR to, LPCWSTR from);
// Copies at most maxLength - 1 characters and always terminates (when maxLength > 0).
LPWSTR WINAPI lstrcpynW(LPWSTR to, LPCWSTR from, int maxLength);
LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int maxLength);
LPWSTR WINAPI lstrcatW(LPWSTR to, LPCWSTR from);
// Answer -1, 0 or 1. Letters compare alphabetically first, the lower-case form before the
// upper-case one; a null text sorts before every text.
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);

// The output buffer must hold 1024 characters: longer results are cut to 1023 characters and
// a terminator. The answer is the number of characters written, without the terminator.
int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...);
int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);
int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);
}
