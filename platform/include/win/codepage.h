// Code pages: the system's ANSI and OEM code pages and conversions between them, UTF-8 and
// UTF-16. Single-byte pages and Shift-JIS (932, the Windows form of it) are known; holes of a
// single-byte page map to the code point of the same value, as Windows does in 1252.
#pragma once

#include "win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

#define MAX_DEFAULTCHAR 2
#define MAX_LEADBYTES 12

typedef struct _cpinfo {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;
static_assert(sizeof(CPINFO) == 20 && offsetof(CPINFO, DefaultChar) == 4 &&
              offsetof(CPINFO, LeadByte) == 6);

extern "C" {
UINT WINAPI GetACP(void);
UINT WINAPI GetOEMCP(void);
BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
// Lengths of -1 mean "terminated; the count includes the terminator". An output size of 0
// asks for the needed size; a buffer that is too small gets what fits, then the call answers
// 0 with ERROR_INSUFFICIENT_BUFFER.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteLength,
                               LPWSTR wide, int wideLength);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength,
                               LPSTR multiByte, int multiByteLength, LPCCH defaultChar,
                               LPBOOL usedDefaultChar);
}
