// The test controls that tell a test when the threads it steers are blocked, and the reader of
// the debug output: each reads what the layer keeps (test_hooks.h).
#include "plat/blocked.h"
#include "plat/script.h"
#include "test_hooks.h"

namespace plat {

bool WaitForBlockedWaits(size_t count, int timeoutMs) {
    return hooks::AwaitBlockedWaits(count, timeoutMs);
}

bool WaitForBlockedEnters(size_t count, int timeoutMs) {
    return hooks::AwaitBlockedEnters(count, timeoutMs);
}

bool WaitForRunningThreads(size_t count, int timeoutMs) {
    return hooks::AwaitRunningThreads(count, timeoutMs);
}

bool WaitForThreadsEnded(int timeoutMs) {
    return hooks::AwaitRunningThreads(0, timeoutMs);
}

std::u16string DebugOutput() {
    return hooks::DebugSink();
}

void ClearDebugOutput() {
    hooks::ClearDebugSink();
}

}  // namespace plat
