// Country defaults, operating-system generation and user name over the platform's facts.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "machine_test.h"
#include "plat/facts.h"
#include "plat/machine.h"

namespace {

// Tests in this fixture change the platform's simulated facts and then read them back through the
// Sys_ calls. Those calls keep earlier answers for the process, so a changed fact shows only after
// Sys_ResetProcessState.
class LocaleFacts : public MachineTest {
  protected:
    // Starts from the United States facts and replaces only the country number, then drops what
    // earlier calls cached. Without the reset the next query could still answer for the previous
    // country.
    void SetCountry(int country) {
        plat::LocaleFacts facts = plat::UnitedStatesLocale();
        facts.country = country;
        plat::SetLocale(facts);
        Sys_ResetProcessState();
    }
};

TEST_F(LocaleFacts, CountryDecidesPaperGroupSeriesAndSwitch) {
    // The flag changes only some series: 3 becomes 0 and 2 becomes 1, while 0, 1 and 4 stay. Rows
    // 86 and 886 agree in group and series and differ only in the switch, 1 against 0.
    struct Case {
        int country;
        int group;
        int series;
        int seriesWithFlag;
        int sizeSwitch;
    } cases[] = {
        {1, 1, 4, 4, 0},
        {52, 1, 3, 0, 0},
        {55, 2, 3, 0, 0},
        {593, 2, 3, 0, 0},
        {594, 1, 0, 0, 0},
        {81, 2, 1, 1, 0},
        {86, 2, 2, 1, 1},
        {852, 2, 2, 1, 1},
        {49, 2, 0, 0, 0},
        {999, 2, 0, 0, 0},
        {50, 1, 0, 0, 0},
        {500, 1, 0, 0, 0},
        // Edges of the letter-paper ranges and the first and last rows of the table.
        {2, 1, 4, 4, 0},
        {53, 1, 0, 0, 0},
        {54, 1, 3, 0, 0},
        {56, 1, 3, 0, 0},
        {59, 1, 0, 0, 0},
        {60, 2, 2, 1, 0},
        {499, 2, 0, 0, 0},
        {592, 1, 0, 0, 0},
        {599, 1, 0, 0, 0},
        {600, 2, 0, 0, 0},
        {886, 2, 2, 1, 0},
        {7, 2, 0, 0, 0},
        {0, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SetCountry(c.country);
        EXPECT_EQ(Sys_GetCountryPaperGroup(1), c.group) << c.country;
        EXPECT_EQ(Sys_GetCountryPaperSeries(0), c.series) << c.country;
        EXPECT_EQ(Sys_GetCountryPaperSwitch(), c.sizeSwitch) << c.country;
        // The country is set again for its reset: the series is cached as converted for the first
        // caller's flag. For 52 the call above cached 3, and the flagged call would get that 3
        // instead of 0.
        SetCountry(c.country);
        EXPECT_EQ(Sys_GetCountryPaperSeries(1), c.seriesWithFlag) << c.country;
    }
}

TEST_F(LocaleFacts, CachesKeepTheFirstAnswer) {
    SetCountry(52);
    // Asked first without the flag, country 52 would answer 3, so the 0 in the next call can only
    // come from the cache.
    EXPECT_EQ(Sys_GetCountryPaperSeries(1), 0);
    EXPECT_EQ(Sys_GetCountryPaperSeries(0), 0);  // converted for the first caller's flag
    SetCountry(1);
    EXPECT_EQ(Sys_GetCountryPaperGroup(0), 2);  // disabled: no lookup, nothing cached
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 1);
    plat::SetLocale(plat::JapanLocale());
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 1);  // filled before the locale changed
}

// With the country unreadable the group falls back to 2, as for an unlisted number such as 999,
// while series and switch answer 254, a value no row of the country table has. A United States
// read would have given 1, 4 and 0.
TEST_F(LocaleFacts, UnreadableCountry) {
    plat::SetLocaleInfoError(ERROR_INVALID_PARAMETER);
    Sys_ResetProcessState();
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 2);
    EXPECT_EQ(Sys_GetCountryPaperSeries(0), 254);
    EXPECT_EQ(Sys_GetCountryPaperSwitch(), 254);
    // The failed reads are cached too: a readable letter country later changes nothing.
    plat::SetLocaleInfoError(0);
    plat::SetLocale(plat::UnitedStatesLocale());
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 2);
    EXPECT_EQ(Sys_GetCountryPaperSeries(1), 254);
    EXPECT_EQ(Sys_GetCountryPaperSwitch(), 254);
}

TEST_F(LocaleFacts, OsCodeAndVersionTests) {
    // The level column is the return value of Sys_CheckOsLevel: 0 for the NT 4, older NT, 9x 4.0
    // and older 9x rows, 1 for the rest. Version 10.0 passes the 5.1 test although its minor
    // number is lower, because the major number decides first.
    struct Case {
        DWORD platformId, major, minor;
        WORD code;
        int level;
        int os51, os60;
    } cases[] = {
        {2, 6, 1, kOsNt5OrLater, 1, 1, 1},
        {2, 5, 0, kOsNt5OrLater, 1, 0, 0},
        {2, 5, 1, kOsNt5OrLater, 1, 1, 0},
        {2, 4, 0, kOsNt4, 0, 0, 0},
        {2, 3, 51, kOsNtBefore4, 0, 0, 0},
        {1, 4, 0, kOs9x4, 0, 0, 0},
        {1, 4, 10, kOs9xLater, 1, 0, 0},
        {1, 3, 95, kOs9xBefore4, 0, 0, 0},
        {2, 10, 0, kOsNt5OrLater, 1, 1, 1},
        {1, 5, 0, kOs9xLater, 1, 0, 0},
        {0, 3, 10, 0, 1, 0, 0},  // another platform: code 0, which is no old generation
    };
    for (const auto& c : cases) {
        plat::OsVersionFacts facts;
        facts.platformId = c.platformId;
        facts.major = c.major;
        facts.minor = c.minor;
        plat::SetOsVersion(facts);
        // Each row needs its own reset, or the 5.1 and 6.0 tests would keep answering 1 from the
        // first row, version 6.1.
        Sys_ResetProcessState();
        WORD code = 0;
        EXPECT_EQ(Sys_GetOsCode(&code), 1);
        EXPECT_EQ(code, c.code) << c.major << "." << c.minor;
        int level = 0;
        EXPECT_EQ(Sys_CheckOsLevel(&level), c.level) << c.major << "." << c.minor;
        // The level written is checked only when the call answers 1; for 0 the test makes no claim
        // about the output.
        if (c.level == 1) {
            EXPECT_EQ(level, 512);
        }
        EXPECT_EQ(Sys_IsOs51OrLater(), c.os51) << c.major << "." << c.minor;
        EXPECT_EQ(Sys_IsOs60OrLater(), c.os60) << c.major << "." << c.minor;
    }
    // The version tests are read once: a later version change is not seen.
    plat::SetOsVersion(plat::OsVersionFacts{});
    Sys_ResetProcessState();
    EXPECT_EQ(Sys_IsOs60OrLater(), 1);
    plat::OsVersionFacts xp;
    xp.major = 5;
    xp.minor = 1;
    plat::SetOsVersion(xp);
    // Version 5.1 is below 6.0, so this 1 is the cached answer. The 5.1 test on the next line
    // would pass for the new version too.
    EXPECT_EQ(Sys_IsOs60OrLater(), 1);
    EXPECT_EQ(Sys_IsOs51OrLater(), 1);
    EXPECT_FALSE(Sys_VerifyOsVersion(6, 0));  // the uncached test sees it

    plat::SetOsVersionError(ERROR_INVALID_PARAMETER);
    WORD code = 0;
    EXPECT_EQ(Sys_GetOsCode(&code), -1);
    EXPECT_EQ(Sys_GetOsCode(nullptr), -1);
    EXPECT_EQ(Sys_CheckOsLevel(nullptr), -1);
    // The version set last is 5.1, which would meet this test, so the false answer comes from the
    // failed read.
    EXPECT_FALSE(Sys_VerifyOsVersion(5, 1));
}

class UserName : public MachineTest {
  protected:
    // Stores the name with its terminator, so "carol" takes (5 + 1) * 2 = 12 bytes. A failed
    // ASSERT_EQ leaves only this helper, before the key is used; the calling test runs on.
    void SetDefaultUser(const char16_t* name) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD bytes = static_cast<DWORD>((plat::WideLength(name) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       bytes);
        RegCloseKey(key);
    }
    // A null answer from Sys_GetUserName means the fallback text was written to the buffer, so the
    // text is then read from there. The result is copied into a string before the local buffer
    // goes away. The size must not exceed the buffer's 64 characters.
    std::u16string Get(DWORD size, bool* fallback) {
        WCHAR buffer[64] = {};
        WCHAR* name = Sys_GetUserName(buffer, size);
        *fallback = name == nullptr;
        return name ? name : buffer;
    }
};

TEST_F(UserName, AnswersTheUserWithoutLeadingSpaces) {
    bool fallback = false;
    plat::SetCurrentUser(u"alice");
    EXPECT_EQ(Get(64, &fallback), u"alice");
    EXPECT_FALSE(fallback);
    plat::SetCurrentUser(u"  bob");
    EXPECT_EQ(Get(64, &fallback), u"bob");
}

TEST_F(UserName, ServiceAccountPrintsForTheConsoleUser) {
    bool fallback = false;
    plat::SetCurrentUser(u"SYSTEM");
    EXPECT_EQ(Get(64, &fallback), u"UnknownUser");
    EXPECT_TRUE(fallback);

    SetDefaultUser(u"carol");
    EXPECT_EQ(Get(64, &fallback), u"carol");
    EXPECT_FALSE(fallback);
    // The value's 12 bytes are compared with the size as given; the fallback is cut to it.
    EXPECT_EQ(Get(12, &fallback), u"carol");
    // One less than the value's 12 bytes refuses "carol". The same 11 then counts characters for
    // the fallback: ten letters of "UnknownUser" and the terminator.
    EXPECT_EQ(Get(11, &fallback), u"UnknownUse");
    EXPECT_TRUE(fallback);

    plat::SetCurrentUser(u"alice");
    // A failed user name query leads to the default user just as the SYSTEM account does, although
    // alice is the current user.
    plat::SetUserNameError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get(64, &fallback), u"carol");

    // A name of nothing but spaces, the wide U+3000 among them, counts as no name. The error set
    // above is still in force, so the default user is still the one consulted.
    SetDefaultUser(u" \u3000 ");
    EXPECT_EQ(Get(64, &fallback), u"UnknownUser");
    EXPECT_TRUE(fallback);
}

TEST_F(UserName, DefaultUserStoredWithoutTerminator) {
    plat::SetCurrentUser(u"SYSTEM");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Writes 3 * 2 = 6 bytes and so leaves the terminator out. If the end were not set from the
    // value's length, "dan" over the first letters of "SYSTEM" would read as "danTEM".
    RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"dan"),
                   3 * sizeof(WCHAR));
    RegCloseKey(key);
    // Starts as true so that the false expected below must have been set by Get.
    bool fallback = true;
    // The name ends with the value, not with what GetUserNameW left behind it.
    EXPECT_EQ(Get(64, &fallback), u"dan");
    EXPECT_FALSE(fallback);
}

// No default user is stored here, so "UnknownUser" shows that the name was taken for the service
// account. "Systems" begins with the same six letters and must still come back as an ordinary
// user.
TEST_F(UserName, SystemIsComparedWithoutCaseAndOnlyWhole) {
    bool fallback = false;
    plat::SetCurrentUser(u"system");
    EXPECT_EQ(Get(64, &fallback), u"UnknownUser");
    plat::SetCurrentUser(u"Systems");
    EXPECT_EQ(Get(64, &fallback), u"Systems");
    EXPECT_FALSE(fallback);
}

}  // namespace
