// Text of the renderer: ANSI text to UTF-16 with the system code page, and bounded wide copies
// into fixed fields of its records.
#pragma once

#include <windows.h>

// Bytes written: MultiByteToWideChar with the system ANSI code page.
int Rdr_AnsiToWide(WCHAR* out, DWORD outBytes, DWORD* written, const char* text, int length);
// n characters (n below 1: the text's length + 1); position n - 1 is always zero.
void Rdr_AnsiToWideBuffer(WCHAR* out, const char* text, int n);
// At most n - 1 characters; the rest of the n positions are zeros.
void Rdr_CopyWideBounded(WCHAR* destination, const WCHAR* source, int n);
