// Test control of the windowing half: running a thread's messages until nothing is left, and
// firing timers (time does not pass for windows unless a test says so).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "win/types.h"

namespace plat {

// Takes and dispatches every message of the calling thread (sent, posted, paints) until its
// queue is empty; answers how many posted messages and paints ran. A WM_QUIT stays queued.
size_t PumpUntilIdle();

// Posts WM_TIMER once for every timer of the calling thread; answers how many.
size_t FireTimers();
// The timers set and not killed: window (null for a thread timer) and id.
std::vector<std::pair<HWND, UINT_PTR>> ActiveTimers();

}  // namespace plat

