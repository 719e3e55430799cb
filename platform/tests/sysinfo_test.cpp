// Version, locale and name answers with their size rules, after tests change the facts.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "machine_test.h"
#include "plat/facts.h"
#include "plat/machine.h"

namespace {

using SysInfoTest = MachineTest;

TEST_F(SysInfoTest, VersionOfBothRecordSizes) {
    OSVERSIONINFOEXW ex{};
    // The size field tells the call which of the two records it was given, so it must be set
    // before the call.
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.dwBuildNumber, 7601u);
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 1");
    EXPECT_EQ(ex.wServicePackMajor, 1);

    // The short record is filled without touching what lies beyond it.
    OSVERSIONINFOEXW shortInfo{};
    shortInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    // This field lies past the end of the short record, so its value must still be there after the
    // call.
    shortInfo.wServicePackMajor = 0xBEEF;
    plat::OsVersionFacts xp;
    xp.major = 5;
    xp.minor = 1;
    xp.build = 2600;
    xp.csdVersion = u"";
    // From here on the reported version is 5.1, so the checks of the default version had to come
    // first.
    plat::SetOsVersion(xp);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&shortInfo)));
    EXPECT_EQ(shortInfo.dwMajorVersion, 5u);
    EXPECT_EQ(shortInfo.szCSDVersion[0], u'\0');
    EXPECT_EQ(shortInfo.wServicePackMajor, 0xBEEF);

    OSVERSIONINFOW bad{};
    // 100 is the size of neither record, and the call refuses it instead of filling part of it.
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The record still carries a valid size, so the failure below can only come from the error set
    // here.
    plat::SetOsVersionError(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// VerifyVersionInfoW on major and minor, each with the same condition.
BOOL AtVersion(DWORD major, DWORD minor, BYTE condition) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    // Each call returns a new mask with one more condition added. The second must start from the
    // first one's result, or the condition on the major number is lost.
    DWORDLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, condition);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, condition);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

TEST_F(SysInfoTest, VersionChecksCompareTheWholeVersion) {
    struct Case {
        DWORD actualMajor, actualMinor;
        DWORD major, minor;
        BYTE condition;
        BOOL met;
    };
    // The major number decides and the minor counts only on a tie. 10.0 passes "at least 6.1"
    // although 0 is below 1, and 5.2 fails "at least 6.0" although 2 is above 0.
    const Case cases[] = {
        {6, 1, 5, 1, VER_GREATER_EQUAL, TRUE},  {6, 1, 6, 0, VER_GREATER_EQUAL, TRUE},
        {6, 1, 6, 1, VER_GREATER_EQUAL, TRUE},  {6, 1, 6, 2, VER_GREATER_EQUAL, FALSE},
        {10, 0, 6, 1, VER_GREATER_EQUAL, TRUE}, {5, 2, 6, 0, VER_GREATER_EQUAL, FALSE},
        {6, 1, 6, 1, VER_GREATER, FALSE},       {6, 1, 6, 0, VER_GREATER, TRUE},
        {6, 1, 6, 1, VER_EQUAL, TRUE},          {6, 1, 6, 0, VER_EQUAL, FALSE},
        {5, 1, 6, 0, VER_LESS, TRUE},           {6, 1, 6, 1, VER_LESS_EQUAL, TRUE},
        {6, 1, 6, 1, VER_LESS, FALSE},
    };
    for (const Case& c : cases) {
        plat::OsVersionFacts facts;
        facts.major = c.actualMajor;
        facts.minor = c.actualMinor;
        plat::SetOsVersion(facts);
        // Cleared in each round so that a check that is met can be shown to leave no error, even
        // after a round that failed.
        SetLastError(0);
        EXPECT_EQ(AtVersion(c.major, c.minor, c.condition), c.met)
            << c.actualMajor << "." << c.actualMinor << " vs " << c.major << "." << c.minor;
        EXPECT_EQ(GetLastError(), c.met ? 0u : static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
    }
}

TEST_F(SysInfoTest, VersionChecksOfPlatformAndServicePack) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwPlatformId = VER_PLATFORM_WIN32_NT;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 1;
    wanted.wServicePackMajor = 1;
    DWORDLONG mask = VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL);
    // One call can give several fields the same condition when their flags are combined.
    mask = VerSetConditionMask(mask, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                               VER_GREATER_EQUAL);
    // The fields to compare are passed apart from the mask, which only says how to compare them.
    DWORD all = VER_PLATFORMID | VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
    EXPECT_TRUE(VerifyVersionInfoW(&wanted, all, mask));
    // Nothing was set in this test, so the default 6.1 with service pack 1 answers, and asking for
    // service pack 2 misses by one.
    wanted.wServicePackMajor = 2;
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, all, mask));
    // The service pack goes back to a value that would pass, which leaves the platform as the only
    // reason to fail.
    wanted.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    wanted.wServicePackMajor = 0;
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, all, mask));

    // A field asked for without a condition, or no field at all, is a caller error.
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_BUILDNUMBER, mask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, 0, mask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The default version 6.1 would satisfy "at least 5.1", so this failure shows that the error
    // set here wins over the comparison.
    plat::SetOsVersionError(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(AtVersion(5, 1, VER_GREATER_EQUAL));
}

// Returns the text of one locale value, or empty text after recording a test failure. The call's
// answer includes the terminator, hence the one added to the length.
std::u16string LocaleText(LCTYPE type, LCID locale = LOCALE_USER_DEFAULT) {
    WCHAR buffer[80];
    int n = GetLocaleInfoW(locale, type, buffer, 80);
    EXPECT_GT(n, 0) << type;
    if (n <= 0) return std::u16string();
    EXPECT_EQ(n, lstrlenW(buffer) + 1);
    return buffer;
}

TEST_F(SysInfoTest, LocaleAnswersFollowTheTestLocale) {
    struct Case {
        LCTYPE type;
        const char16_t* unitedStates;
        const char16_t* japan;
    };
    const Case cases[] = {
        {LOCALE_ICOUNTRY, u"1", u"81"},
        {LOCALE_IDEFAULTCOUNTRY, u"1", u"81"},
        {LOCALE_ILANGUAGE, u"0409", u"0411"},
        {LOCALE_IDEFAULTANSICODEPAGE, u"1252", u"932"},
        {LOCALE_IDEFAULTCODEPAGE, u"437", u"932"},
        {LOCALE_IMEASURE, u"1", u"0"},
        {LOCALE_IDATE, u"0", u"2"},
        {LOCALE_SISO639LANGNAME, u"en", u"ja"},
        {LOCALE_SISO3166CTRYNAME, u"US", u"JP"},
        {LOCALE_SENGLANGUAGE, u"English", u"Japanese"},
        {LOCALE_SENGCOUNTRY, u"United States", u"Japan"},
    };
    // These rounds need the United States locale, which is the default, so they run before the
    // locale is changed. The second check shows that neither the override flag nor the system
    // locale changes the answer.
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleText(c.type), c.unitedStates);
        EXPECT_EQ(LocaleText(c.type | LOCALE_NOUSEROVERRIDE, LOCALE_SYSTEM_DEFAULT),
                  c.unitedStates);
    }
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    plat::SetLocale(plat::JapanLocale());
    for (const Case& c : cases)
        EXPECT_EQ(LocaleText(c.type), c.japan);
    // A locale named by its number is answered as well when it is the one in effect.
    EXPECT_EQ(LocaleText(LOCALE_ICOUNTRY, 0x0411), u"81");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    // The language calls for user, system and interface all follow the one test locale.
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
    // The locale names its code page; the code page in effect is set on its own.
    EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(SysInfoTest, LocaleSizesAndErrors) {
    // A size of 0 asks only for the needed room: "United States" has 13 characters, plus the
    // terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGCOUNTRY, nullptr, 0), 14);
    WCHAR buffer[14];
    SetLastError(0);
    // One short: the text itself would fit, but not its terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGCOUNTRY, buffer, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGCOUNTRY, buffer, 14), 14);
    // An unknown value type and an unknown locale fail with different codes, so a caller can tell
    // them apart.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, buffer, 14), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_ICOUNTRY, buffer, 14), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The question is valid and its answer fits, so only the error set here can make the call
    // return 0.
    plat::SetLocaleInfoError(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 14), 0);
}

TEST_F(SysInfoTest, UserNameSizeQueryCountsTheTerminator) {
    plat::SetCurrentUser(u"SYSTEM");
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Six letters and the terminator. The needed size is written back even though the call fails.
    EXPECT_EQ(size, 7u);
    WCHAR buffer[UNLEN + 1];
    // The size goes in and comes out. Six is one too few, the failed call raises it to 7, and the
    // next call succeeds with that value unchanged.
    size = 6;
    EXPECT_FALSE(GetUserNameW(buffer, &size));
    EXPECT_EQ(size, 7u);
    ASSERT_TRUE(GetUserNameW(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), u"SYSTEM");
    // On success the count still includes the terminator, unlike the one for the computer name.
    EXPECT_EQ(size, 7u);

    plat::SetUserNameError(ERROR_ACCESS_DENIED);
    // Ample room rules out a size error, so the code checked below is the one set above.
    size = UNLEN + 1;
    EXPECT_FALSE(GetUserNameW(buffer, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SysInfoTest, ComputerName) {
    WCHAR wide[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(wide, &size));
    EXPECT_EQ(std::u16string(wide), u"VQHOST");
    EXPECT_EQ(size, 6u);  // without the terminator on success
    // Six holds the letters but no terminator. On failure the size comes back as 7, terminator
    // included, whereas success reported 6.
    size = 6;
    EXPECT_FALSE(GetComputerNameW(wide, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 7u);

    // U+00C9 is the single byte C9 in code page 1252, so the narrow name has four bytes and the
    // size is 4.
    plat::SetComputerName(u"PC-\u00C9");
    char narrow[16];
    size = sizeof(narrow);
    ASSERT_TRUE(GetComputerNameA(narrow, &size));
    EXPECT_STREQ(narrow, "PC-\xC9");
    EXPECT_EQ(size, 4u);
    // The size is still 4 from the last call, one too few for this name with its terminator, yet
    // the code reported is the one set here.
    plat::SetComputerNameError(ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(GetComputerNameA(narrow, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

// Each fact is first moved off its default, since otherwise the checks would pass even if the
// reset did nothing.
TEST_F(SysInfoTest, ResetRestoresTheDefaults) {
    plat::SetLocale(plat::JapanLocale());
    plat::SetActiveCodePage(932);
    plat::SetComputerName(u"OTHER");
    plat::ResetAll();
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(plat::ComputerName(), u"VQHOST");
}

}  // namespace
