// The machine root of a fuzz target: a fresh folder of its own, made once per process and
// removed at its end. It lies in memory (/dev/shm) where the host has that: the targets write a
// file or a store for every input, and a disk's file system would journal each of those writes
// at a cost above the input's own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

// Writes an input's file whole, in place of any file of that path; a file that cannot be written
// stops the target, as an input that reached nothing would mislead it.
inline void WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    if (size != 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
}
