// The machine root of a benchmark: a fresh folder of its own under the temporary directory,
// made the machine's root, and removed with everything in it when it goes, so that two runs of
// one benchmark at the same time never share a root or remove each other's.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
