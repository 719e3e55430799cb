// Files of the build tree, found at run time from the running program's own place (bin/ of
// the tree), so that compiled tests and tools name no absolute path of their checkout and a
// compiler cache serves every clone of the tree alike.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <string>

namespace vqtest {

inline const std::string& BuildRoot() {
    static const std::string root = [] {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
        std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
        for (int up = 0; up < 2; ++up)  // the program, then bin/
            path.erase(std::min(path.rfind('/'), path.size()));
        return path;
    }();
    return root;
}

// The path of `relative` (relative to the build tree's root, as vq_build_paths() writes it).
// The text lives as long as the program, so it serves wherever a path literal did.
inline const char* BuildPath(const char* relative) {
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    const std::lock_guard<std::mutex> hold(lock);
    auto [it, added] = paths.try_emplace(relative);
    if (added) it->second = BuildRoot() + "/" + relative;
    return it->second.c_str();
}

}  // namespace vqtest
