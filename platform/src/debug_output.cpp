// Debug output goes to a sink in memory that tests read, where Windows hands it to a debugger.
// The sink keeps the latest text only, so a chatty process cannot grow it without bound.
#include <mutex>

#include "plat/machine.h"
#include "test_hooks.h"
#include "win/user.h"

namespace {

constexpr size_t kMaxSink = 1u << 22;

std::mutex g_mutex;
std::u16string g_sink;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_sink.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

void Append(std::u16string_view text) {
    std::lock_guard lock(g_mutex);
    g_sink += text;
    if (g_sink.size() > kMaxSink) g_sink.erase(0, g_sink.size() - kMaxSink);
}

}  // namespace

namespace plat::hooks {

std::u16string DebugSink() {
    std::lock_guard lock(g_mutex);
    return g_sink;
}

void ClearDebugSink() {
    Reset();
}

}  // namespace plat::hooks

extern "C" {

void WINAPI OutputDebugStringW(LPCWSTR text) {
    if (text) Append(text);
}

// The narrow form is taken as UTF-8, whose ASCII part is the same in every ANSI code page.
void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text) Append(plat::FromUtf8(text));
}

}  // extern "C"
