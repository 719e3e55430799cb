// The record of the RIR library's values: one pointer, constant-initialised to vqpsw's record for
// code that runs before a start, and read at every device selection of any session's thread.
#include "rir_flavour.h"

#include <atomic>

namespace NRir::flavour {

namespace {

constinit std::atomic<const Record*> g_current{&kVqpsw};

}  // namespace

const Record& Current() {
    return *g_current.load(std::memory_order_acquire);
}

void Choose(const Record& record) {
    g_current.store(&record, std::memory_order_release);
}

}  // namespace NRir::flavour
