// The clock of the layer and the one routine every wait goes through. The real clock reads the
// host's clocks; the virtual clock is a FILETIME that only AdvanceClock, Sleep and the
// auto-advance of an unsatisfied timed wait move on, so tests of long waits take no real time.
// Calendar conversions use the proleptic Gregorian rules Windows applies from 1601 on.
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel_dispatch.h"
#include "plat/clock.h"
#include "test_hooks.h"

namespace plat {
namespace {

// Supplies the time and the blocking for the whole layer. The clock's mode, the virtual time and
// the count of sleeping waits sit behind one dispatcher mutex, and timed waits sleep on one shared
// condition variable. Any change that could satisfy or end a wait, such as a moved clock or a
// switched mode, wakes all of them, and each checks its own condition again. The exported time
// calls read the clock under that mutex and convert between FILETIME counts and calendar dates
// with pure arithmetic.
constexpr ULONGLONG kTicksPerMs = 10000;  // FILETIME counts 100 ns units
constexpr ULONGLONG kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01 (the host's).
constexpr ULONGLONG kEpochDifferenceSeconds = 11644473600ULL;
// The largest value that stays positive as a signed 64-bit number, so the casts to LONGLONG in
// this code keep the sign.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Guarded by the dispatcher lock.
bool g_virtual = false;
bool g_autoAdvance = true;
ULONGLONG g_virtualNow = 0;  // FILETIME units
// Elapsed virtual time is `g_virtualNow` less this value. The tick count and the performance
// counter add it to the start tick.
ULONGLONG g_virtualStart = 0;
ULONGLONG g_virtualStartTick = 0;
// The waits asleep since the last wake-up of them all: each wake-up starts a new round, and a
// wait counts again once it has looked at its objects and gone back to sleep in it.
std::uint64_t g_round = 0;
size_t g_blockedWaits = 0;

// Wakes AwaitBlockedWaits, apart from the waits themselves so that it wakes none of them.
std::condition_variable& BlockedSignal() {
    static auto* signal = new std::condition_variable;
    return *signal;
}

// A wait asleep on the dispatcher's signal, for the span of one sleep.
struct Asleep {
    // Remembers the round in which this sleep began; the destructor compares it with the current
    // one.
    std::uint64_t round = g_round;
    Asleep() {
        ++g_blockedWaits;
        BlockedSignal().notify_all();
    }
    ~Asleep() {
        // A wake-up of all waits has already set the count to zero, so subtracting here again
        // would take away a sleeper of the new round or run below zero.
        if (round != g_round) return;
        --g_blockedWaits;
        BlockedSignal().notify_all();
    }
};

// Atomic because it is read and written without the dispatcher lock.
std::atomic<LONG> g_localOffsetMinutes{0};

using Steady = std::chrono::steady_clock;

ULONGLONG HostClockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

ULONGLONG RealFileTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<ULONGLONG>(ts.tv_sec) + kEpochDifferenceSeconds) * kTicksPerSecond +
           static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

// Stops at kMaxFileTime, both when the 64-bit sum overflows and when it merely passes the limit.
ULONGLONG SaturatingAdd(ULONGLONG a, ULONGLONG b) {
    ULONGLONG sum;
    return __builtin_add_overflow(a, b, &sum) || sum > kMaxFileTime ? kMaxFileTime : sum;
}

// Moves the virtual clock on by a FILETIME amount and wakes every timed wait to look at it.
void AdvanceVirtualLocked(ULONGLONG fileTimeUnits) {
    if (!g_virtual) return;
    g_virtualNow = SaturatingAdd(g_virtualNow, fileTimeUnits);
    kernel::WakeWaitsLocked();
}

// Takes the dispatcher lock itself, so it must not be called by code that already holds it.
ULONGLONG NowFileTime() {
    std::lock_guard lock(kernel::DispatchMutex());
    return g_virtual ? g_virtualNow : RealFileTime();
}

ULONGLONG ToU64(const FILETIME& t) {
    return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

FILETIME FromU64(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Days since 1970-01-01 of a Gregorian date, and back (H. Hinnant's civil-date algorithms).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // gives the months from March on a fixed pattern of lengths.
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const LONGLONG yoe = y - era * 400;
    const LONGLONG doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the shifted year is 1969, so era is 4, yoe 369, doy 306 and doe 135080. Then
    // 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG* y, unsigned* m, unsigned* d) {
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const LONGLONG doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: day 146096 would otherwise come out as year 400 instead of 399.
    const LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months run from March as 0. Day 306 of the shifted year gives 10, which the lines below turn
    // into January of the next calendar year.
    const LONGLONG mp = (5 * doy + 2) / 153;
    *d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

constexpr LONGLONG kDays1601To1970 = 134774;

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

SYSTEMTIME SystemTimeOf(ULONGLONG fileTime) {
    const ULONGLONG ms = fileTime / kTicksPerMs;
    // Signed, since dates before 1970 give negative day numbers.
    const LONGLONG days = static_cast<LONGLONG>(ms / 86400000) - kDays1601To1970;
    const ULONGLONG msOfDay = ms % 86400000;
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // The remainder of a negative number is negative in C++, hence the added 7. For 1601-01-01,
    // day -134774, the inner remainder is -6 and the result 1, a Monday.
    st.wDayOfWeek = static_cast<WORD>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return st;
}

// Adds the offset, so 60 minutes moves the time on by 36000000000 units. It returns false when the
// result would lie before 1601 or overflow, and then leaves `local` untouched.
bool LocalOf(ULONGLONG fileTime, ULONGLONG* local) {
    const LONGLONG shift = static_cast<LONGLONG>(g_localOffsetMinutes.load()) * 60 *
                           static_cast<LONGLONG>(kTicksPerSecond);
    LONGLONG result;
    if (__builtin_add_overflow(static_cast<LONGLONG>(fileTime), shift, &result) || result < 0)
        return false;
    *local = static_cast<ULONGLONG>(result);
    return true;
}

void ResetClock() {
    UseRealClock();
    SetLocalTimeOffset(0);
}

struct Registrar {
    Registrar() { RegisterReset(&ResetClock); }
} g_registrar;

}  // namespace

namespace kernel {

// Never destroyed: detached threads may still wait while the process ends.
std::mutex& DispatchMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& DispatchSignal() {
    static auto* signal = new std::condition_variable;
    return *signal;
}

// The caller holds the dispatcher lock. The round moves on before any sleeper can run, as each
// needs that lock to return from its wait; those that go back to sleep count themselves again.
void WakeWaitsLocked() {
    ++g_round;
    g_blockedWaits = 0;
    BlockedSignal().notify_all();
    DispatchSignal().notify_all();
}

void WakeWaitersOfLocked(const Waitable& object) {
    if (object.waiters) WakeWaitsLocked();
}

// Milliseconds from 1601 on the virtual clock but from the steady clock's own epoch on the real
// one, so values are comparable only within one mode.
ULONGLONG ClockNowLocked() {
    if (g_virtual) return g_virtualNow / kTicksPerMs;
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch())
            .count());
}

bool ClockIsVirtualLocked() {
    return g_virtual;
}

bool ClockAutoAdvanceLocked() {
    return g_autoAdvance;
}

// Only ever moves forward: on the real clock, or for a time already reached, it does nothing.
void ClockAdvanceToLocked(ULONGLONG when) {
    if (g_virtual && when * kTicksPerMs > g_virtualNow)
        AdvanceVirtualLocked(when * kTicksPerMs - g_virtualNow);
}

// The caller holds the lock, and `ready` runs under it, so `ready` must not lock the dispatcher
// mutex itself. Returns true once `ready` holds and false when the time runs out. The lock is
// released only while asleep and is held again on return.
bool WaitLocked(std::unique_lock<std::mutex>& lock, DWORD milliseconds,
                const std::function<bool()>& ready) {
    if (ready()) return true;
    if (milliseconds == 0) return false;
    auto& signal = DispatchSignal();
    const auto sleep = [&] {
        Asleep asleep;
        signal.wait(lock);
    };
    const auto sleepUntil = [&](Steady::time_point end) {
        Asleep asleep;
        return signal.wait_until(lock, end);
    };
    if (!g_virtual) {
        // The end is fixed once, so being woken for other objects does not lengthen the wait.
        const auto end = Steady::now() + std::chrono::milliseconds(milliseconds);
        while (!ready()) {
            if (milliseconds == INFINITE)
                sleep();
            else if (sleepUntil(end) == std::cv_status::timeout)
                return ready();
        }
        return true;
    }
    // Counted in virtual milliseconds, while the grace period below runs in real time and gives
    // other threads a chance to satisfy the wait first.
    const ULONGLONG deadline = ClockNowLocked() + milliseconds;
    const auto graceEnd = Steady::now() + std::chrono::milliseconds(kAutoAdvanceGraceMs);
    for (;;) {
        if (ready()) return true;
        if (milliseconds == INFINITE) {
            sleep();
            continue;
        }
        // A reset back to the real clock ends a virtual timed wait rather than stretching it.
        if (!g_virtual || ClockNowLocked() >= deadline) return false;
        // Without auto-advance, only a wake-up from elsewhere, such as AdvanceClock, lets this
        // wait look at its deadline again.
        if (!g_autoAdvance) {
            sleep();
        } else if (sleepUntil(graceEnd) == std::cv_status::timeout && !ready()) {
            // Nobody satisfied the wait within the grace period, so the clock jumps to its
            // deadline. A 5000 ms wait thus ends with virtual time 5000 ms on. The jump wakes the
            // other waits, whose deadlines may have passed too.
            ClockAdvanceToLocked(deadline);
            return false;
        }
    }
}

}  // namespace kernel

void UseVirtualClock(const FILETIME& start, ULONGLONG startTick) {
    std::lock_guard lock(kernel::DispatchMutex());
    g_virtual = true;
    g_autoAdvance = true;
    // The mask clears the top bit, which keeps the start within kMaxFileTime.
    g_virtualNow = g_virtualStart = ToU64(start) & kMaxFileTime;
    g_virtualStartTick = startTick;
    kernel::WakeWaitsLocked();
}

void UseVirtualClock(const SYSTEMTIME& start, ULONGLONG startTick) {
    FILETIME ft{};
    SystemTimeToFileTime(&start, &ft);  // an invalid date starts the clock at 1601
    UseVirtualClock(ft, startTick);
}

void UseRealClock() {
    std::lock_guard lock(kernel::DispatchMutex());
    g_virtual = false;
    g_autoAdvance = true;
    kernel::WakeWaitsLocked();
}

bool IsVirtualClock() {
    std::lock_guard lock(kernel::DispatchMutex());
    return g_virtual;
}

void AdvanceClock(ULONGLONG milliseconds) {
    std::lock_guard lock(kernel::DispatchMutex());
    // Compares before multiplying, because the product could wrap round to a small step.
    AdvanceVirtualLocked(milliseconds > kMaxFileTime / kTicksPerMs ? kMaxFileTime
                                                                   : milliseconds * kTicksPerMs);
}

void SetClockAutoAdvance(bool on) {
    std::lock_guard lock(kernel::DispatchMutex());
    g_autoAdvance = on;
    kernel::WakeWaitsLocked();
}

// Waits until exactly `count` waits are asleep in the current round, and returns false if that
// does not happen in time.
bool hooks::AwaitBlockedWaits(size_t count, int timeoutMs) {
    std::unique_lock lock(kernel::DispatchMutex());
    return BlockedSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return g_blockedWaits == count; });
}

void SetLocalTimeOffset(LONG minutes) {
    g_localOffsetMinutes = minutes;
}

LONG LocalTimeOffset() {
    return g_localOffsetMinutes;
}

}  // namespace plat

using namespace plat;

extern "C" {

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock lock(kernel::DispatchMutex());
    if (milliseconds == INFINITE) {
        // The predicate is never true, so every wake-up sends the thread back to sleep.
        kernel::DispatchSignal().wait(lock, [] { return false; });
        return;
    }
    if (g_virtual) {
        // Returns at once: sleeping on the virtual clock just moves it on, which may end the timed
        // waits of other threads.
        AdvanceVirtualLocked(static_cast<ULONGLONG>(milliseconds) * kTicksPerMs);
        return;
    }
    // Sleeping with the dispatcher lock held would stop every wait and clock reading in other
    // threads.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG WINAPI GetTickCount64(void) {
    std::lock_guard lock(kernel::DispatchMutex());
    // With a start tick of 1000 and the clock moved on by 2500 ms, this gives 3500.
    if (g_virtual) return g_virtualStartTick + (g_virtualNow - g_virtualStart) / kTicksPerMs;
    return HostClockMs(CLOCK_BOOTTIME);
}

DWORD WINAPI GetTickCount(void) {
    return static_cast<DWORD>(GetTickCount64());  // wraps after 49.7 days, as on Windows
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
    *time = FromU64(NowFileTime());
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    *time = SystemTimeOf(NowFileTime());
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    ULONGLONG now = NowFileTime(), local = 0;
    *time = SystemTimeOf(LocalOf(now, &local) ? local : now);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime || ToU64(*fileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = SystemTimeOf(ToU64(*fileTime));
    return TRUE;
}

// The month is checked before DaysInMonth uses it as an index. The year limit of 30827 keeps the
// result within kMaxFileTime.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    // The day of the week is ignored, as on Windows.
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
        st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Shifts the day count to start in 1601, so 1601-01-01 becomes 0 and the product below is
    // never negative.
    const LONGLONG days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
    const ULONGLONG ms = static_cast<ULONGLONG>(days) * 86400000 + st->wHour * 3600000ULL +
                         st->wMinute * 60000ULL + st->wSecond * 1000ULL + st->wMilliseconds;
    *fileTime = FromU64(ms * kTicksPerMs);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    ULONGLONG local = 0;
    if (!fileTime || !localFileTime || ToU64(*fileTime) > kMaxFileTime ||
        !LocalOf(ToU64(*fileTime), &local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FromU64(local);
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* first, const FILETIME* second) {
    const ULONGLONG a = ToU64(*first), b = ToU64(*second);
    return a < b ? -1 : a > b ? 1 : 0;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    // One count is 100 ns, the unit of FILETIME, so the virtual clock's value needs no scaling.
    frequency->QuadPart = static_cast<LONGLONG>(kTicksPerSecond);
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    std::lock_guard lock(kernel::DispatchMutex());
    if (g_virtual) {
        // The start tick is in milliseconds and is scaled to counts, which keeps this in step with
        // GetTickCount64.
        count->QuadPart =
            static_cast<LONGLONG>(g_virtualStartTick * kTicksPerMs + g_virtualNow - g_virtualStart);
        return TRUE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * static_cast<LONGLONG>(kTicksPerSecond) +
                      ts.tv_nsec / 100;
    return TRUE;
}

}  // extern "C"
