// Each core test program stands for a driver library that has started: its lock slots exist
// from the beginning, as DllInitialize (vqprnui) and DrvEnableDriver (vqrender) create them,
// also for the tests that do not reset the process through the machine fixture.
#include "core/services/sys_locks.h"

namespace {

const int g_started = Sys_InitAllLocks();

}  // namespace
