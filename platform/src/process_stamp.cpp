// Process stamps from /proc/<pid>/stat.
#include "process_stamp.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace plat {

ProcessStamp StampOf(int64_t pid) {
    ProcessStamp stamp{pid, -1, false};
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return stamp;
    // The command name in parentheses may hold anything; the fields after it are plain.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return stamp;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Field 3 is the state; fields 4 to 21 (ppid ... itrealvalue) come before the start time,
    // field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 3) stamp.ended = field == "Z" || field == "X";
        if (i == 22) stamp.start = std::strtoll(field.c_str(), nullptr, 10);
    }
    return stamp;
}

ProcessStamp ThisProcess() {
    return StampOf(getpid());
}

}  // namespace plat
