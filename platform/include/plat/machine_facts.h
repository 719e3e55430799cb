// The facts about the machine and its user that the version, locale, code-page and name calls
// answer from: operating-system version, locale, system code pages and the computer's name.
// Each starts as a U.S. Windows 7 SP1 workstation reports it; tests describe another machine
// through plat/facts.h, and ResetAll brings the defaults back.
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

// The user locale (also answered for the system locale) as GetLocaleInfoW and the
// Get...Default... calls report it. Its code pages are what the locale names; the code pages
// in effect are apart, as Windows takes them from the system locale.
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
LocaleFacts Locale();

// The system ANSI code page (CP_ACP, GetACP), 1252 by default, and the OEM one beside it.
UINT ActiveCodePage();
UINT OemCodePage();

// What GetComputerNameW/A answer, "VQHOST" by default.
std::u16string ComputerName();

}  // namespace plat
