// What a test can see of the threads it steers: that they are blocked in the layer, so that it
// acts once they are there instead of sleeping or polling for it. Each call blocks until the
// state it names is reached, and gives up with false after `timeoutMs` of real time, so that a
// broken test fails instead of hanging.
#pragma once

#include <cstddef>

namespace plat {

// Until exactly `count` threads are blocked in a wait on kernel objects (WaitForSingleObject
// and its kin, a thread created suspended). A wait counts once it has looked at its objects
// after their last change and gone back to sleep: every change (a signal, a release, a step of
// the clock) stops the count until the waits it woke have looked again, so a thread counted
// after a change has seen that change and stays blocked by it.
bool WaitForBlockedWaits(size_t count, int timeoutMs);

// Until exactly `count` threads are blocked entering a critical section another thread holds.
bool WaitForBlockedEnters(size_t count, int timeoutMs);

// Until every thread made by CreateThread has ended, whether it ran its routine or not.
bool WaitForThreadsEnded(int timeoutMs);

// Until at most `count` threads made by CreateThread are still running: a thread that ends on
// its own has ended, while the others go on.
bool WaitForRunningThreads(size_t count, int timeoutMs);

}  // namespace plat
