// The layer's clock: the host's clock by default, or a virtual clock for tests, so that the
// driver's fixed waits of seconds to minutes cost no real time. GetTickCount, the system and
// local time, QueryPerformanceCounter, Sleep and every timed wait follow the same clock.
#pragma once

#include "win/types.h"

namespace plat {

// Switches to a virtual clock standing at `start` (UTC), with GetTickCount64 at `startTick`.
// On it, Sleep(ms) moves the clock on by ms and returns at once, and a timed wait ends with
// WAIT_TIMEOUT as soon as the clock reaches its deadline. Auto-advance starts on.
void UseVirtualClock(const FILETIME& start, ULONGLONG startTick = 1000000);
void UseVirtualClock(const SYSTEMTIME& start, ULONGLONG startTick = 1000000);
// Back to the host's clock (also done by ResetAll).
void UseRealClock();
bool IsVirtualClock();

// Moves the virtual clock on and wakes the waits whose deadline it reaches; nothing on the
// real clock.
void AdvanceClock(ULONGLONG milliseconds);

// With auto-advance on, a timed wait that stays unsatisfied for kAutoAdvanceGraceMs of real
// time moves the virtual clock to its deadline, so a thread waiting for something that never
// comes does not hang a test. Off, only AdvanceClock and Sleep move the clock.
constexpr DWORD kAutoAdvanceGraceMs = 20;
void SetClockAutoAdvance(bool on);

// A test moves the clock once the thread it steers has started waiting: WaitForBlockedWaits in
// plat/blocked.h.

// Local time = UTC + this many minutes (east of Greenwich positive). Defaults to 0: the
// layer's local time is UTC unless a test sets a zone.
void SetLocalTimeOffset(LONG minutes);
LONG LocalTimeOffset();

}  // namespace plat
