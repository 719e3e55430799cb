// The record of the library's values. It is chosen before any other thread of the library
// runs, and read on every numbered lock taken, so it is one pointer, constant-initialised to the
// interface library's record for code that runs before a start (a test program's static
// initialisation).
#include "core/services/flavour.h"

#include <atomic>

namespace flavour {

namespace {

constinit std::atomic<const Record*> g_current{&kInterface};

}  // namespace

const Record& Current() {
    return *g_current.load(std::memory_order_acquire);
}

void Choose(const Record& record) {
    g_current.store(&record, std::memory_order_release);
}

}  // namespace flavour
