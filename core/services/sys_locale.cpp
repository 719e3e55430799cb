// Country defaults, operating-system generation and user name, each read once per process
// under its numbered lock; plus the unit conversions of the settings.
#include "core/services/sys_locale.h"
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"

namespace {

// Both marks lie above every series (0 to 4) and size switch (0 or 1) of the table, so one int can
// hold either a state or an answer.
constexpr int kNotRead = 255;
constexpr int kReading = 254;

struct CountryRow {
    WORD country;
    BYTE series;
    BYTE sizeSwitch;
};
// Ascending by country; the first match wins.
constexpr CountryRow kCountries[] = {
    {1, 4, 0},   {2, 4, 0},   {7, 0, 0},   {20, 0, 0},  {27, 0, 0},  {30, 0, 0},  {31, 0, 0},
    {32, 0, 0},  {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},  {41, 0, 0},
    {43, 0, 0},  {44, 0, 0},  {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},
    {51, 3, 0},  {52, 3, 0},  {54, 3, 0},  {55, 3, 0},  {56, 3, 0},  {57, 3, 0},  {58, 3, 0},
    {60, 2, 0},  {61, 0, 0},  {62, 2, 0},  {63, 2, 0},  {64, 0, 0},  {65, 2, 0},  {66, 2, 0},
    {81, 1, 0},  {82, 2, 0},  {84, 2, 0},  {86, 2, 1},  {90, 0, 0},  {91, 0, 0},  {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0}, {593, 3, 0}, {852, 2, 1},
    {886, 2, 0},
};
// Catches a row lost or added by accident; a deliberate change of the table changes this number
// too.
static_assert(sizeof(kCountries) / sizeof(kCountries[0]) == 50);

// Compares with >=, so a repeated country fails the build as well as a wrong order, and
// FindCountry can match at most one row.
constexpr bool Ascending() {
    for (size_t i = 1; i < sizeof(kCountries) / sizeof(kCountries[0]); ++i) {
        if (kCountries[i - 1].country >= kCountries[i].country) return false;
    }
    return true;
}
static_assert(Ascending());

int g_paperGroup = 0;  // 0: not read
int g_series = kNotRead;
int g_switch = kNotRead;
// The two version caches hold -1 until tested, then 0 or 1.
int g_os51 = -1;
int g_os60 = -1;

// Reads the leading digits of the user's country code, so the text "81" gives 81. The output is
// written only on success.
bool ReadCountry(int* country) {
    WCHAR text[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
    int value = 0;
    const WCHAR* p = text;
    // Without this test a text that starts with no digit would pass as country 0.
    if (*p < u'0' || *p > u'9') return false;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    *country = value;
    return true;
}

// The ranges leave out 55 and 593: 54 and 592 answer true, 55 and 593 false.
bool IsLetterCountry(int c) {
    return c == 1 || c == 2 || (c >= 50 && c <= 54) || (c >= 56 && c <= 59) ||
           (c >= 500 && c <= 592) || (c >= 594 && c <= 599);
}

const CountryRow* FindCountry(int country) {
    for (const auto& row : kCountries) {
        if (row.country == country) return &row;
    }
    return nullptr;
}

// Fills the series or switch cache from the country's row.
int ReadCountryValue(int* cache, int flag, bool series) {
    SlotLock lock(flavour::Current().slotCountry);
    // Anything but kNotRead ends here, kReading included, so a failed read is not tried again
    // until Sys_ResetLocaleFacts.
    if (*cache != kNotRead) return *cache;
    *cache = kReading;
    int country;
    if (!ReadCountry(&country)) {
        *cache = kReading;  // an unreadable country stays "being read" for good
        return *cache;
    }
    const CountryRow* row = FindCountry(country);
    // A country without a row counts as 0, and that 0 is cached like a listed value.
    int value = row ? (series ? row->series : row->sizeSwitch) : 0;
    // With the flag, series 2 becomes 1 and 3 becomes 0: country 86 answers 1, country 55 answers
    // 0. This happens before the store, so the flag of the call that fills the cache decides.
    if (series && flag) {
        if (value == 2)
            value = 1;
        else if (value == 3)
            value = 0;
    }
    *cache = value;
    return value;
}

// The cache does not record which version it was tested for, so each cache must be used with one
// major and minor pair only.
int CachedVersionTest(int* cache, DWORD major, DWORD minor) {
    SlotLock lock(flavour::Current().slotOsVersion);
    if (*cache < 0) *cache = Sys_VerifyOsVersion(major, minor) ? 1 : 0;
    return *cache;
}

// Scales by multiply / divide / 10, rounding halves away from zero. The quotient is kept ten times
// too large so that its last digit can decide the rounding. The 64-bit arithmetic holds the
// product and the magnitude of the lowest LONG.
LONG RoundedScale(LONG value, int64_t multiply, int64_t divide) {
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    int64_t scaled = (magnitude * multiply / divide + 5) / 10;
    return static_cast<LONG>(value < 0 ? -scaled : scaled);
}

// Counts the ideographic space 0x3000 as blank too; an empty name is blank.
bool IsBlankName(const WCHAR* name) {
    for (; *name; ++name) {
        if (*name != 0x0020 && *name != 0x3000) return false;
    }
    return true;
}

// Cuts the text to fit with its terminator: a size of 8 gives "Unknown".
void CopyFallback(WCHAR* buffer, DWORD size) {
    lstrcpynW(buffer, u"UnknownUser", size);
}

}  // namespace

// Takes no lock, so no other thread may be using these facts meanwhile. The next call of each
// getter asks the system again.
void Sys_ResetLocaleFacts() {
    g_paperGroup = 0;
    g_series = kNotRead;
    g_switch = kNotRead;
    g_os51 = -1;
    g_os60 = -1;
}

// When not enabled, answers 2 without reading or filling the cache.
int Sys_GetCountryPaperGroup(int enabled) {
    if (!enabled) return 2;
    SlotLock lock(flavour::Current().slotCountry);
    if (g_paperGroup == 0) {
        int country;
        // An unreadable country gives group 2, which is cached as well.
        g_paperGroup = ReadCountry(&country) && IsLetterCountry(country) ? 1 : 2;
    }
    return g_paperGroup;
}

bool Sys_SetCountryPaperGroup(int group) {
    // Refusing other values also keeps out 0, which would mark the group as unread.
    if (group != 1 && group != 2) return false;
    SlotLock lock(flavour::Current().slotCountry);
    g_paperGroup = group;
    return true;
}

int Sys_GetCountryPaperSeries(int flag) {
    return ReadCountryValue(&g_series, flag, true);
}

int Sys_GetCountryPaperSwitch() {
    return ReadCountryValue(&g_switch, 0, false);
}

// Answers 1, or -1 on failure with the code left unwritten. A platform that is neither of the two
// gives code 0.
int Sys_GetOsCode(WORD* code) {
    if (!code) return -1;
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the structure's size is set first.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info)) return -1;
    WORD value = 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // Version 4.10 gives kOs9xLater, 4.0 gives kOs9x4.
        if (info.dwMajorVersion > 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion > 0)) {
            value = kOs9xLater;
        } else {
            value = info.dwMajorVersion == 4 ? kOs9x4 : kOs9xBefore4;
        }
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Newer Windows may report 6.2 to a program without a matching manifest; that still lands
        // in this branch.
        if (info.dwMajorVersion >= 5)
            value = kOsNt5OrLater;
        else
            value = info.dwMajorVersion == 4 ? kOsNt4 : kOsNtBefore4;
    }
    *code = value;
    return 1;
}

// Answers -1 when the system cannot be read, 0 for the four oldest codes and otherwise 1. The
// level is written only together with 1.
int Sys_CheckOsLevel(int* level) {
    WORD code;
    if (Sys_GetOsCode(&code) != 1) return -1;
    if (code == kOs9xBefore4 || code == kOs9x4 || code == kOsNtBefore4 || code == kOsNt4) return 0;
    if (level) *level = 512;
    return 1;
}

BOOL Sys_VerifyOsVersion(DWORD major, DWORD minor) {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    ULONGLONG mask = 0;
    // With both conditions set, the minor version counts only when the major ones are equal: 6.0
    // passes a test for 5.1 although its minor number is lower.
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) ? TRUE : FALSE;
}

int Sys_IsOs51OrLater() {
    return CachedVersionTest(&g_os51, 5, 1);
}

int Sys_IsOs60OrLater() {
    return CachedVersionTest(&g_os60, 6, 0);
}

// The answer points into the caller's buffer, possibly past its start, so it lives only as long as
// that buffer.
WCHAR* Sys_GetUserName(WCHAR* buffer, DWORD size) {
    if (!buffer || size == 0) return nullptr;
    DWORD length = size;
    bool ok = GetUserNameW(buffer, &length) != FALSE;
    if (!ok || lstrcmpiW(buffer, u"System") == 0) {
        // The spooler's service account prints for the user logged on at the console.
        ok = false;
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0,
                          KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD type = 0, bytes = 0;
            // The first query fetches only type and length. The length is in bytes but size is in
            // characters, so the value may fill at most half the buffer: with size 20, a value of
            // 20 bytes puts the terminator at index 10.
            if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, nullptr, &bytes) ==
                    ERROR_SUCCESS &&
                type == REG_SZ && bytes <= size) {
                ok = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS;
                // A value stored without its terminator must not run on into the name that
                // GetUserNameW left in the buffer; bytes <= size keeps this inside it.
                if (ok) buffer[bytes / sizeof(WCHAR)] = 0;
            }
            RegCloseKey(key);
        }
    }
    if (!ok || IsBlankName(buffer)) {
        CopyFallback(buffer, size);
        return nullptr;
    }
    WCHAR* name = buffer;
    // Ends inside the name, since IsBlankName has just found a character that is no blank. A
    // leading 0x3000 stays.
    while (*name == 0x0020)
        ++name;
    return name;
}

// For example 2970 gives 11692 before rounding and 1169 after it; -2970 gives -1169.
LONG Sys_TenthMmToHundredthInch(LONG tenthMm) {
    return RoundedScale(tenthMm, 1000, 254);
}

// For example 1100 gives 27940 before rounding and 2794 after it.
LONG Sys_HundredthInchToTenthMm(LONG hundredthInch) {
    return RoundedScale(hundredthInch, 254, 10);
}

// 1169 splits into 11 and 69, or 11 and 6 with tenthsOnly, which cuts and does not round. For a
// negative value both parts carry the sign.
int Sys_SplitHundredths(int tenthsOnly, LONG value, LONG* whole, LONG* fraction) {
    if (!whole || !fraction) return 0;
    *whole = value / 100;
    *fraction = tenthsOnly ? (value % 100) / 10 : value % 100;
    return 1;
}

BOOL Sys_IsAtLeast(DWORD a, DWORD b) {
    return a >= b;
}

// Expects three bytes a pixel with no padding between rows, and writes one byte a pixel.
void Sys_RgbToGrayRows(const BYTE* pixels, BYTE* grey, int pixelsPerRow, int rows) {
    if (!pixels || !grey || pixelsPerRow <= 0 || rows <= 0) return;
    size_t count = static_cast<size_t>(pixelsPerRow) * static_cast<size_t>(rows);
    for (size_t i = 0; i < count; ++i) {
        const BYTE* p = pixels + 3 * i;
        // The weights 85, 86 and 85 add up to 256, so equal channels would come out unchanged
        // anyway and are copied directly. The bytes 255, 0, 0 give 21675 >> 8 = 84.
        grey[i] = (p[0] == p[1] && p[1] == p[2])
                      ? p[0]
                      : static_cast<BYTE>(((p[0] + p[2]) * 85 + p[1] * 86) >> 8);
    }
}
