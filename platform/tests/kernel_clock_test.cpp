// The clock: calendar conversions checked against known dates, the virtual clock that tests
// use for the driver's long waits (no real time passes), the settable local-time offset and
// the tick count's 32-bit wrap.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "kernel_test_util.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/clock.h"
#include "plat/machine.h"

namespace {

// Exercises the Win32 time calls against two sources: the host's clock and a virtual one that the
// plat calls install and move. Conversion tests use fixed values, while the sleep and wait tests
// pick a virtual start time, let Sleep, AdvanceClock or a wait move it, and then compare tick
// count, performance counter and calendar time with the amount moved. The virtual clock is shared
// by all threads, so a test with a waiter thread must see that thread blocked before it moves the
// time. A separate steady clock measures how long the test really took.
class KernelClock : public MachineTest {};

// The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is undefined.
ULONGLONG U64(const FILETIME& t) {
    return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

FILETIME Ft(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

using RealClock = std::chrono::steady_clock;

long long RealMsSince(RealClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(RealClock::now() - start).count();
}

// The day of the week comes last here but third in SYSTEMTIME, hence the reordering. Left out, it
// is 0 (Sunday) whatever the date, so give it wherever a result is compared in full.
constexpr SYSTEMTIME Date(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0,
                          WORD dayOfWeek = 0) {
    return SYSTEMTIME{y, mo, dayOfWeek, d, h, mi, s, ms};
}

struct DateCase {
    SYSTEMTIME time;  // wDayOfWeek as Windows fills it in
    ULONGLONG fileTime;
};

// File times count 100 ns units from 1601, so the first row is 0 and the 1970 row is 11644473600
// seconds times 10000000. The 1900 and 2000 rows fall on either side of the century rule: 1900 had
// no 29 February, 2000 did.
constexpr DateCase kDates[] = {
    {Date(1601, 1, 1, 0, 0, 0, 0, 1), 0},
    {Date(1900, 3, 1, 0, 0, 0, 0, 4), 94405824000000000ULL},
    {Date(1970, 1, 1, 0, 0, 0, 0, 4), 116444736000000000ULL},
    {Date(2000, 2, 29, 12, 34, 56, 789, 2), 125963012967890000ULL},
    {Date(2024, 12, 31, 23, 59, 59, 999, 2), 133801631999990000ULL},
};

TEST_F(KernelClock, SystemTimeAndFileTimeConvertBothWays) {
    for (const auto& c : kDates) {
        FILETIME ft{};
        SYSTEMTIME in = c.time;
        // No row falls on day 6, so this value is wrong for each of them and would show if it were
        // used.
        in.wDayOfWeek = 6;  // ignored on the way in
        ASSERT_TRUE(SystemTimeToFileTime(&in, &ft)) << c.time.wYear;
        EXPECT_EQ(U64(ft), c.fileTime) << c.time.wYear;

        SYSTEMTIME out{};
        // One millisecond is 10000 units, so adding 9999 stops just short of the next one and 789
        // ms must stay 789.
        FILETIME exact = Ft(c.fileTime + 9999);  // sub-millisecond units are dropped
        ASSERT_TRUE(FileTimeToSystemTime(&exact, &out));
        // SYSTEMTIME is eight WORDs without padding, so a byte comparison is exact and also covers
        // the computed day of the week.
        EXPECT_EQ(std::memcmp(&out, &c.time, sizeof out), 0) << c.time.wYear;
    }
}

TEST_F(KernelClock, InvalidDatesAreRefused) {
    const SYSTEMTIME bad[] = {
        Date(1600, 12, 31),
        Date(2023, 2, 29),
        Date(1900, 2, 29),
        Date(2024, 13, 1),
        Date(2024, 0, 1),
        Date(2024, 4, 31),
        Date(2024, 1, 0),
        Date(2024, 1, 1, 24),
        Date(2024, 1, 1, 0, 60),
        Date(2024, 1, 1, 0, 0, 60),
        Date(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& st : bad) {
        // The sevens are a marker: a refused conversion must leave the output as it was.
        FILETIME ft{7, 7};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ft.dwLowDateTime, 7u);
    }
    SYSTEMTIME leap = Date(2024, 2, 29);
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));

    // The top bit makes this negative when read as a signed 64-bit value, which the conversion
    // refuses.
    FILETIME negative{0, 0x80000000};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST_F(KernelClock, CompareFileTimeOrdersAsSixtyFourBitValues) {
    // The low half comes first in each pair. In the last row 0x8000000000000000 must rank above
    // 0x7FFFFFFFFFFFFFFF, which a signed comparison would get backwards.
    struct Case {
        FILETIME a, b;
        LONG expected;
    } const cases[] = {
        {{0, 0}, {0, 0}, 0},
        {{1, 0}, {0, 0}, 1},
        {{0xFFFFFFFF, 0}, {0, 1}, -1},  // the high part decides
        {{0, 0x80000000}, {0xFFFFFFFF, 0x7FFFFFFF}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareFileTime(&c.a, &c.b), c.expected);
        EXPECT_EQ(CompareFileTime(&c.b, &c.a), -c.expected);
    }
}

TEST_F(KernelClock, RealClockFollowsTheHost) {
    EXPECT_FALSE(plat::IsVirtualClock());
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG hostSeconds = static_cast<ULONGLONG>(std::time(nullptr)) + 11644473600ULL;
    const ULONGLONG ourSeconds = U64(ft) / 10000000;
    // The values are unsigned, so the smaller is taken from the larger; the plain difference could
    // wrap. Two seconds allow for the clocks being read one after the other.
    EXPECT_LE(ourSeconds > hostSeconds ? ourSeconds - hostSeconds : hostSeconds - ourSeconds, 2u);
    const ULONGLONG t0 = GetTickCount64();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - t0, 19u);
}

TEST_F(KernelClock, SleepOnTheVirtualClockMovesEveryClockAndTakesNoRealTime) {
    plat::UseVirtualClock(Date(2024, 5, 3, 10));
    const DWORD tick0 = GetTickCount();
    LARGE_INTEGER qpc0{}, frequency{};
    QueryPerformanceCounter(&qpc0);
    QueryPerformanceFrequency(&frequency);
    const auto realStart = RealClock::now();

    Sleep(90000);
    plat::AdvanceClock(10000);

    EXPECT_LT(RealMsSince(realStart), 1000);
    EXPECT_EQ(GetTickCount() - tick0, 100000u);
    LARGE_INTEGER qpc1{};
    QueryPerformanceCounter(&qpc1);
    // Dividing the frequency by 1000 gives counts per millisecond, so the quotient is elapsed
    // milliseconds: 90000 slept plus 10000 advanced. That is 1 min 40 s, hence 10:01:40 below.
    EXPECT_EQ((qpc1.QuadPart - qpc0.QuadPart) / (frequency.QuadPart / 1000), 100000);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_EQ(now.wHour, 10);
    EXPECT_EQ(now.wMinute, 1);
    EXPECT_EQ(now.wSecond, 40);
    EXPECT_EQ(now.wDayOfWeek, 5);  // a Friday

    plat::ResetAll();  // reset returns to the real clock
    EXPECT_FALSE(plat::IsVirtualClock());
}

TEST_F(KernelClock, TickCountWrapsAfterThirtyTwoBits) {
    // The second argument sets the starting tick count, 0xFFFFFFFA. Ten milliseconds later the
    // 64-bit count is 0x100000004, whose low 32 bits are 4.
    plat::UseVirtualClock(FILETIME{0, 0x01D00000}, 0xFFFFFFFFULL - 5);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu - 5);
    Sleep(10);
    EXPECT_EQ(GetTickCount(), 4u);
    EXPECT_EQ(GetTickCount64(), 0x100000004ULL);
}

TEST_F(KernelClock, LocalTimeIsUtcUnlessAnOffsetIsSet) {
    plat::UseVirtualClock(Date(2024, 12, 31, 23, 30));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(local.wDay, 31);
    EXPECT_EQ(local.wHour, 23);

    plat::SetLocalTimeOffset(60);  // one hour east: already the new year
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, 2025);
    EXPECT_EQ(local.wMonth, 1);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wHour, 0);
    EXPECT_EQ(local.wMinute, 30);

    FILETIME utc{}, shifted{};
    GetSystemTimeAsFileTime(&utc);
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &shifted));
    EXPECT_EQ(U64(shifted) - U64(utc), 3600ULL * 10000000);

    // Five hours west of file time 0 would be a negative time, so the call has to fail.
    plat::SetLocalTimeOffset(-300);
    FILETIME origin{0, 0};
    EXPECT_FALSE(FileTimeToLocalFileTime(&origin, &shifted));  // before 1601
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(KernelClock, TimedWaitEndsWhenTheVirtualClockReachesItsDeadline) {
    plat::UseVirtualClock(Date(2024, 1, 1));
    // With auto-advance on, the wait would run out by itself and the check one millisecond before
    // the deadline would prove nothing.
    plat::SetClockAutoAdvance(false);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(never, 300000); });
    // The waiter must be blocked before the clock moves; a wait begun after the advance would
    // count its 300000 ms from the later time and outlast the test's steps.
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kernel_test::kBlockLimitMs));

    // One millisecond short of its five minutes: the wait looks at the clock and sleeps on.
    plat::AdvanceClock(299999);
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kernel_test::kBlockLimitMs));
    EXPECT_EQ(result.load(), 0xDEADu);

    std::thread([] { Sleep(1); }).join();  // another thread's Sleep moves the clock too
    waiter.join();
    EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(never);
}

TEST_F(KernelClock, AutoAdvanceEndsAnUnsatisfiedWaitAfterAShortRealGrace) {
    plat::UseVirtualClock(Date(2024, 1, 1));
    HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const ULONGLONG tick0 = GetTickCount64();
    const auto realStart = RealClock::now();

    const DWORD waits[] = {60000, 600000, 3600000};
    for (DWORD ms : waits)
        EXPECT_EQ(WaitForSingleObject(never, ms), static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_LT(RealMsSince(realStart), 2000);
    // Each wait moves the clock by exactly its own timeout, 4260000 ms in all, though the real
    // time spent stays under two seconds.
    EXPECT_EQ(GetTickCount64() - tick0, 60000ULL + 600000 + 3600000);
    EXPECT_EQ(WaitForSingleObject(never, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(GetTickCount64() - tick0, 4260000ULL);  // a zero wait does not move the clock
    CloseHandle(never);
}

}  // namespace
