// The machine root of a benchmark: a fresh folder of its own under the temporary directory,
// made the machine's root, and removed with everything in it when it goes, so that two runs of
// one benchmark at the same time never share a root or remove each other's.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "plat/machine.h"

class BenchRoot {
  public:
    // The folder is <temporary directory>/<name>-XXXXXX. Without one the benchmark stops: the
    // machine would otherwise be the user's own default root.
    explicit BenchRoot(const char* name) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) {
            std::perror(tmpl.c_str());
            std::abort();
        }
        path_ = tmpl;
        plat::SetMachineRoot(path_);
    }
    ~BenchRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchRoot(const BenchRoot&) = delete;
    BenchRoot& operator=(const BenchRoot&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Waits until the folder `host` and every file in it have stood unchanged for longer than a
// change may go unseen by a file's marks (two seconds), as an installed driver's files have:
// only then may what is kept of them be vouched for by their marks, and not read again.
inline void LetTheFolderSettle(const std::string& host) {
    using namespace std::chrono;
    const auto changed = [](const std::filesystem::path& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return system_clock::time_point();
        const auto at = [](const timespec& t) {
            return system_clock::time_point(seconds(t.tv_sec) + nanoseconds(t.tv_nsec));
        };
        return std::max(at(st.st_ctim), at(st.st_mtim));
    };
    auto last = changed(host);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(host, ec))
        last = std::max(last, changed(entry.path()));
    std::this_thread::sleep_until(last + milliseconds(2100));
}
