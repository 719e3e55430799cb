// The layer's state that the test controls of platform/testing read: the counts of blocked
// threads the kernel keeps and the debug-output sink. Each call blocks until its count is
// reached or `timeoutMs` of real time have passed (false then).
#pragma once

#include <cstddef>
#include <string>

namespace plat::hooks {

// Until exactly `count` waits are asleep after looking at their objects' last change.
bool AwaitBlockedWaits(size_t count, int timeoutMs);
// Until exactly `count` threads are blocked entering a critical section another thread holds.
bool AwaitBlockedEnters(size_t count, int timeoutMs);
// Until at most `count` threads made by CreateThread are still running.
bool AwaitRunningThreads(size_t count, int timeoutMs);

// What OutputDebugStringW/A wrote, and the sink emptied.
std::u16string DebugSink();
void ClearDebugSink();

}  // namespace plat::hooks
