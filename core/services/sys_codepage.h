// Conversions between the driver's UTF-16 text and code-page text at the print stream and the
// ANSI interfaces. Every new buffer is a zero-filled global block the caller frees with
// GlobalFree.
#pragma once

#include <windows.h>

UINT Sys_ResolveCodePage(UINT codePage);
int Sys_WideToCodePageAlloc(const WCHAR* text, char** result, int* length, UINT codePage);
int Sys_CodePageToWideAlloc(const char* text, WCHAR** result, int* length, UINT codePage);
int Sys_WideToCodePageBuf(UINT codePage, const WCHAR* text, char* buffer, int bufferSize);
char* Sys_WideToCodePageNew(UINT codePage, const WCHAR* text);
int Sys_CodePageToWideBuf(UINT codePage, const char* text, WCHAR* buffer, int capacity);
WCHAR* Sys_CodePageToWideNew(UINT codePage, const char* text, int* count);
int Sys_WideToUtf8Buf(const WCHAR* text, char* buffer, int bufferSize);
char* Sys_WideToUtf8New(const WCHAR* text, int* size);
char* Sys_AnsiToUtf8New(const char* text, int* size);
