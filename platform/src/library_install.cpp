// Installing a built module into the machine root: the file is written beside its final name
// and renamed over it, so a library that is loaded meanwhile keeps its old image intact.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "plat/library.h"
#include "plat/machine.h"
#include "win/errors.h"

namespace plat {
namespace {

bool CopyAll(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

}  // namespace

bool InstallModule(const std::string& hostFile, std::u16string_view windowsPath, DWORD* error) {
    std::string target;
    if (!MapPath(windowsPath, &target, error)) return false;
    int from = open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    std::string temp = target + ".installing";
    int to = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0755);
    bool ok = to >= 0 && CopyAll(from, to);
    if (to >= 0 && close(to) != 0) ok = false;
    close(from);
    if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
    *error = to < 0 ? ERROR_PATH_NOT_FOUND : ERROR_WRITE_FAULT;
    return false;
}

}  // namespace plat
