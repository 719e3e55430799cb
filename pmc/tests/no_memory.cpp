// The nothrow allocation functions of the test program, which fail on request. A granted block
// comes from the ordinary allocation functions so that the ordinary delete frees it, also under
// the sanitizers.
#include "no_memory.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace {

std::atomic<int> g_allowed{-1};

bool Fails() {
    int allowed = g_allowed.load();
    while (allowed > 0 && !g_allowed.compare_exchange_weak(allowed, allowed - 1)) {
    }
    return allowed == 0;
}

}  // namespace

namespace pmctest {

NoMemoryAfter::NoMemoryAfter(int allowed) {
    g_allowed = allowed;
}

NoMemoryAfter::~NoMemoryAfter() {
    g_allowed = -1;
}

}  // namespace pmctest

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (Fails()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (Fails()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
