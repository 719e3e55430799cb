// The error texts vqprnui hands back to the spooler in a caller's buffer: a format with
// resource strings, texts, characters and numbers filled in, cut to the buffer.
#pragma once

#include <windows.h>

// Copies `format` into `buffer` (`length` characters, the last kept for the terminator, which
// is always written), replacing "%!" by the resource string of `module` whose id is the next
// argument, "%s" by the next text, "%c" by the next character and "%d", "%u", "%x", "%X" by
// the next 32-bit number; after any other "%" the character is copied as it is. With `needed`
// the whole text is measured even when it does not fit, and *needed receives its characters
// with the terminator; without it copying stops when the buffer is full. Answers the
// characters written before the terminator.
int Ui_FormatErrorText(HMODULE module, WCHAR* buffer, DWORD length, DWORD* needed,
                       const WCHAR* format, ...);
