// Facts about the machine and the user that the driver core needs: country defaults, the
// operating-system generation, the user name, and unit conversions.
#pragma once

#include <windows.h>

int Sys_GetCountryPaperGroup(int enabled);
// Replaces the cached paper group (1 or 2) with one the caller was told; false for other values.
bool Sys_SetCountryPaperGroup(int group);
int Sys_GetCountryPaperSeries(int flag);
int Sys_GetCountryPaperSwitch();

// OsCode values.
inline constexpr WORD kOs9xBefore4 = 0x100;
inline constexpr WORD kOs9x4 = 0x101;
inline constexpr WORD kOs9xLater = 0x102;
inline constexpr WORD kOsNtBefore4 = 0x200;
inline constexpr WORD kOsNt4 = 0x201;
inline constexpr WORD kOsNt5OrLater = 0x202;

int Sys_GetOsCode(WORD* code);
int Sys_CheckOsLevel(int* level);
BOOL Sys_VerifyOsVersion(DWORD major, DWORD minor);
int Sys_IsOs51OrLater();
int Sys_IsOs60OrLater();

// Size in characters. Answers the name without its leading spaces, or null when the buffer
// received the fallback "UnknownUser".
WCHAR* Sys_GetUserName(WCHAR* buffer, DWORD size);

LONG Sys_TenthMmToHundredthInch(LONG tenthMm);
LONG Sys_HundredthInchToTenthMm(LONG hundredthInch);
int Sys_SplitHundredths(int tenthsOnly, LONG value, LONG* whole, LONG* fraction);
BOOL Sys_IsAtLeast(DWORD a, DWORD b);
void Sys_RgbToGrayRows(const BYTE* pixels, BYTE* grey, int pixelsPerRow, int rows);

// Forgets the cached facts (part of Sys_ResetProcessState).
void Sys_ResetLocaleFacts();
