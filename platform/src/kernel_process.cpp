// Processes by id: enough of OpenProcess and GetProcessTimes for a caller to tell whether the
// process that wrote something still runs. A handle keeps the stamp of the process it was opened
// on, so an id given again to a later process is told apart by its creation time.
#include <unistd.h>

#include <fstream>
#include <limits>
#include <mutex>
#include <string>

#include "plat/machine.h"
#include "process_stamp.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/security.h"

namespace plat {
namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr int64_t kFileTimeTicksPerSecond = 10000000;

struct ProcessObject : KernelObject {
    ProcessStamp stamp;
};

// The boot time in seconds since 1970, from /proc/stat; -1 when it cannot be read. It is read
// once: a later step of the wall clock must not move the creation times already told.
int64_t BootSeconds() {
    static int64_t seconds = -1;
    static std::once_flag once;
    std::call_once(once, [] {
        std::ifstream in("/proc/stat");
        std::string key;
        while (in >> key) {
            if (key == "btime") {
                in >> seconds;
                return;
            }
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
    });
    return seconds;
}

bool CreationTimeOf(const ProcessStamp& stamp, FILETIME* time) {
    const int64_t boot = BootSeconds();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (boot < 0 || stamp.start < 0 || ticksPerSecond <= 0) return false;
    const uint64_t value =
        static_cast<uint64_t>(boot + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond +
        static_cast<uint64_t>(stamp.start) * kFileTimeTicksPerSecond / ticksPerSecond;
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(value >> 32);
    return true;
}

}  // namespace
}  // namespace plat

extern "C" {

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD processId) {
    plat::ProcessStamp stamp = plat::StampOf(processId);
    if (processId == 0 || stamp.start < 0 || stamp.ended) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto process = std::make_shared<plat::ProcessObject>();
    process->stamp = stamp;
    return plat::InsertHandle(std::move(process));
}

BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime,
                            LPFILETIME kernelTime, LPFILETIME userTime) {
    if (!creationTime || !exitTime || !kernelTime || !userTime) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    plat::ProcessStamp stamp;
    if (process == GetCurrentProcess()) {
        stamp = plat::ThisProcess();
    } else if (auto object = plat::LookupHandleAs<plat::ProcessObject>(process)) {
        stamp = object->stamp;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!plat::CreationTimeOf(stamp, creationTime)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *exitTime = *kernelTime = *userTime = FILETIME{};
    return TRUE;
}

}  // extern "C"
