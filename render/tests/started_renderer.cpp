// Each render test program stands for the renderer that has started: the core works with the
// renderer's record of values and reaches the settings through its binding, as vqrender's
// process attach sets them, from before the first test.
#include "render/ddi/ddi_driver.h"

namespace {

const bool g_started = (Rdr_StartCore(), true);

}  // namespace
