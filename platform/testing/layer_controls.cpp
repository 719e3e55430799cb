// The test controls that tell a test when the threads it steers are blocked, the reader of the
// debug output and the token groups: each reads or sets what the layer keeps (test_hooks.h).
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

bool SetTokenGroups(const std::vector<TokenGroup>& groups) {
    std::vector<std::pair<std::string, DWORD>> texts;
    for (const TokenGroup& group : groups)
        texts.emplace_back(group.sid, group.attributes);
    return hooks::SetProcessTokenGroups(texts);
}

}  // namespace plat
