// Process stamps from /proc/<pid>/stat.
#include "process_stamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

ProcessStamp StampOf(int64_t pid) {
    ProcessStamp stamp{pid, -1, false};
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return stamp;
    // One line of some hundred characters: the command name is at most 16 bytes, the other
    // fields are numbers.
    char line[4096];
    size_t length = 0;
    for (ssize_t n; length < sizeof line - 1; length += static_cast<size_t>(n)) {
        n = read(fd, line + length, sizeof line - 1 - length);
        if (n < 0 && errno == EINTR) {
            n = 0;
            continue;
        }
        if (n <= 0) break;
    }
    close(fd);
    line[length] = 0;
    if (const char* end = static_cast<const char*>(std::memchr(line, '\n', length)))
        length = static_cast<size_t>(end - line);
    // The command name in parentheses may hold anything; the fields after it are plain.
    const char* close = nullptr;
    for (size_t i = length; i-- > 0;) {
        if (line[i] == ')') {
            close = line + i;
            break;
        }
    }
    if (!close) return stamp;
    // Field 3 is the state; fields 4 to 21 (ppid ... itrealvalue) come before the start time,
    // field 22.
    const char* p = close + 1;
    const char* lineEnd = line + length;
    for (int i = 3; i <= 22; ++i) {
        while (p < lineEnd && *p == ' ')
            ++p;
        if (p == lineEnd) break;
        const char* field = p;
        while (p < lineEnd && *p != ' ')
            ++p;
        const std::string value(field, static_cast<size_t>(p - field));
        if (i == 3) stamp.ended = value == "Z" || value == "X";
        if (i == 22) stamp.start = std::strtoll(value.c_str(), nullptr, 10);
    }
    return stamp;
}

ProcessStamp ThisProcess() {
    // A process's own start never changes; a child made by fork has an id of its own.
    static std::atomic<int64_t> knownPid{0};
    static std::atomic<int64_t> knownStart{-1};
    const int64_t pid = getpid();
    if (knownPid.load(std::memory_order_acquire) == pid)
        return ProcessStamp{pid, knownStart.load(std::memory_order_relaxed), false};
    const ProcessStamp stamp = StampOf(pid);
    if (stamp.start >= 0) {
        knownStart.store(stamp.start, std::memory_order_relaxed);
        knownPid.store(pid, std::memory_order_release);
    }
    return stamp;
}

}  // namespace plat
