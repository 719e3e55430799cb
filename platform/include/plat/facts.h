// The facts our Windows layer reports about the machine and its user: operating-system version,
// locale, system code pages and the user and computer names. Each has the default of a U.S.
// Windows 7 SP1 workstation and can be changed (or made to fail) by tests; ResetAll restores
// the defaults.
#pragma once

#include <string>

#include "win/types.h"

namespace plat {

// What GetVersionExW reports and VerifyVersionInfoW compares against.
struct OsVersionFacts {
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
    DWORD platformId = 2;  // VER_PLATFORM_WIN32_NT
    WORD servicePackMajor = 1;
    WORD servicePackMinor = 0;
    std::u16string csdVersion = u"Service Pack 1";
    WORD suiteMask = 0x100;  // VER_SUITE_SINGLEUSERTS, as a workstation reports
    BYTE productType = 1;    // VER_NT_WORKSTATION
};
OsVersionFacts OsVersion();
void SetOsVersion(const OsVersionFacts& facts);
// A nonzero error makes GetVersionExW and VerifyVersionInfoW fail with it.
void SetOsVersionError(DWORD error);

// The user locale (also answered for the system locale) as GetLocaleInfoW and the
// Get...Default... calls report it. Its code pages are what the locale names; the code pages
// in effect are set apart (SetActiveCodePage), as Windows takes them from the system locale.
struct LocaleFacts {
    LCID lcid = 0x0409;
    LANGID uiLanguage = 0x0409;
    int country = 1;
    UINT ansiCodePage = 1252;
    UINT oemCodePage = 437;
    int measure = 1;    // 0 metric, 1 U.S.
    int dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
    std::u16string isoLanguage = u"en";
    std::u16string isoCountry = u"US";
    std::u16string englishLanguage = u"English";
    std::u16string englishCountry = u"United States";
};
LocaleFacts UnitedStatesLocale();
LocaleFacts JapanLocale();
LocaleFacts Locale();
void SetLocale(const LocaleFacts& facts);
// A nonzero error makes GetLocaleInfoW fail with it (a locale that cannot be read).
void SetLocaleInfoError(DWORD error);

// The system ANSI code page (CP_ACP, GetACP), 1252 by default. Only code pages the conversions
// know are accepted; the OEM code page follows as Windows pairs them (1252 with 437, 932 with
// 932). False for a code page that cannot be the ANSI one.
bool SetActiveCodePage(UINT codePage);
UINT ActiveCodePage();
UINT OemCodePage();

// GetUserNameW answers plat::CurrentUser(); a nonzero error makes it fail with that error.
void SetUserNameError(DWORD error);

// GetComputerNameW/A answer this name, "VQHOST" by default; a nonzero error makes them fail.
std::u16string ComputerName();
void SetComputerName(std::u16string_view name);
void SetComputerNameError(DWORD error);

// GetKeyboardType: type 4 (enhanced 101/102 keys) and subtype 0 by default; a PC-98 keyboard
// has subtype bits 0xD00.
void SetKeyboardType(int type, int subtype);

// WNetGetConnectionW: the share a local device (such as "LPT1") is redirected to; an empty
// remote name removes the redirection. None by default.
void SetDeviceConnection(std::u16string_view device, std::u16string_view remote);

}  // namespace plat
