// The check that a lock slot not made yet is refused: a checked build stops with the slot's
// message, an unchecked one passes over it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/services/sys_locks.h"

inline void EnterUncreated(int slot) {
#if defined(VQ_CHECKS)
    EXPECT_DEATH(Sys_EnterLock(slot), "lock slot " + std::to_string(slot) + " used before");
    EXPECT_DEATH(Sys_LeaveLock(slot), "lock slot " + std::to_string(slot) + " used before");
#else
    Sys_EnterLock(slot);
    Sys_LeaveLock(slot);
#endif
}
