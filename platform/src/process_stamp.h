// A process named so that it cannot be mistaken for a later one: its id with its start time in
// clock ticks after boot, as /proc tells them. The spooler's jobs and the process calls share it.
#pragma once

#include <cstdint>

namespace plat {

// The start is -1 where /proc cannot tell it (no such process, or no /proc). `ended` is set for
// a process that has ended but whose parent has not yet collected it.
struct ProcessStamp {
    int64_t pid = 0;
    int64_t start = -1;
    bool ended = false;
};
ProcessStamp StampOf(int64_t pid);
ProcessStamp ThisProcess();

}  // namespace plat
