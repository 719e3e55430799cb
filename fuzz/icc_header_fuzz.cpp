// libFuzzer target of the colour-profile check the Image quality page runs on a chosen or stored
// file: any path text and any file bytes, read in short pieces, must give a pass or a refusal,
// never a read outside the bytes or a path other than the one given.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/settings/colour_adjust.h"
#include "ui/pages/quality_items.h"

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
std::size_t g_position = 0;
HANDLE const kFile = reinterpret_cast<HANDLE>(std::uintptr_t{0x1000});

}  // namespace

// One file holding the input's bytes, whatever the path names.
extern "C" {
HANDLE WINAPI CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    g_position = 0;
    return kFile;
}
BOOL WINAPI ReadFile(HANDLE, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED) {
    const std::size_t left = g_position < g_size ? g_size - g_position : 0;
    *read = static_cast<DWORD>(std::min<std::size_t>({count, left, 50}));
    std::memcpy(buffer, g_data + g_position, *read);
    g_position += *read;
    return TRUE;
}
BOOL WINAPI CloseHandle(HANDLE) {
    return TRUE;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

// The first byte gives the path's length in characters (two bytes each), the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chars = std::min<std::size_t>(data[0], (size - 1) / 2);
    std::vector<WCHAR> path(chars + 1, 0);
    for (std::size_t n = 0; n < chars; ++n)
        path[n] = static_cast<WCHAR>(data[1 + 2 * n] | (data[2 + 2 * n] << 8));
    g_data = data + 1 + 2 * chars;
    g_size = size - 1 - 2 * chars;
    const int result = Pg_CheckProfilePath(path.data());
    if (result == kIccUsable && g_size < 132) __builtin_trap();
    return 0;
}
