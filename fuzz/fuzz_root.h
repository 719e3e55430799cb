// The machine root of a fuzz target: a fresh folder of its own, made once per process and
// removed at its end. It lies in memory (/dev/shm) where the host has that: the targets write a
// file or a store for every input, and a disk's file system would journal each of those writes
// at a cost above the input's own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct FuzzRoot {
    std::string path;

    explicit FuzzRoot(const char* prefix) {
        std::error_code ec;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(memory, ec) && access(memory.c_str(), W_OK) == 0
                ? memory
                : std::filesystem::temp_directory_path();
        std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~FuzzRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;
};
