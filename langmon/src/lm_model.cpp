// The record of the deliverable's printer model. It is chosen at process attach, before the
// spooler calls the monitor, and read by the poll threads, so it is one pointer, constant-
// initialised to vqlangmon's record for code that runs before a start.
#include "lm_model.h"

#include <atomic>

namespace lm {

namespace {

constinit std::atomic<const LmModel*> g_model{&kModel7480};

}  // namespace

const LmModel& Lm_Model() {
    return *g_model.load(std::memory_order_acquire);
}

void Lm_ChooseModel(const LmModel& model) {
    g_model.store(&model, std::memory_order_release);
}

}  // namespace lm
