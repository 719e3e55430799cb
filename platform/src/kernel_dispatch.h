// Shared inside the kernel area: one dispatcher lock guards every waitable object's state and
// the clock, and one condition wakes all waiters whenever any of it changes. One lock keeps
// wait-all atomic and a virtual clock step visible to every timed wait at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "plat/machine.h"
#include "win/kernel.h"

namespace plat::kernel {

std::mutex& DispatchMutex();
std::condition_variable& DispatchSignal();
// Wakes every wait to look at its objects again after a change; dispatcher lock held. Every
// change of a waitable object's state or of the clock goes through here, which is what lets a
// test see when the waits have looked (plat/blocked.h).
void WakeWaitsLocked();

// A kernel object that WaitFor... can wait on. The methods run under the dispatcher lock.
struct Waitable : KernelObject {
    // The waits on this object now, dispatcher lock held: a change of an object no wait is on
    // wakes nobody, so a wait counts itself here, under the lock, before it first looks.
    size_t waiters = 0;
    virtual bool IsSignalled(DWORD thread) const = 0;
    // Takes what a satisfied wait consumes; true when the object was abandoned.
    virtual bool Acquire(DWORD thread) = 0;
    // Before a wait that may block on it, outside the dispatcher lock: an object signalled
    // from outside the process readies what will wake such a wait.
    virtual void BeforeBlocking() {}
};

// The same for a change of one object only: no wait is woken when none is on it, which spares
// a lock that is taken and let go with nobody waiting a wake-up of every sleeping thread.
void WakeWaitersOfLocked(const Waitable& object);

// The clock, for callers holding the dispatcher lock. A point on it is in milliseconds.
ULONGLONG ClockNowLocked();
bool ClockIsVirtualLocked();
bool ClockAutoAdvanceLocked();
// Moves the virtual clock to `when` unless it is already past it, waking the waits.
void ClockAdvanceToLocked(ULONGLONG when);

// Blocks the calling thread, dispatcher lock held through `lock`, until `ready` answers true
// (checked under the lock at every change) or `milliseconds` pass on the clock. True when
// ready. INFINITE waits without limit; 0 checks once.
bool WaitLocked(std::unique_lock<std::mutex>& lock, DWORD milliseconds,
                const std::function<bool()>& ready);

}  // namespace plat::kernel
