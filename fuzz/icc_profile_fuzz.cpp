// libFuzzer target of the ICC profile reader: any bytes, read from memory and through the file
// path, must give a transform or a refusal, never a read outside the bytes, an allocation past
// the limits or a conversion of a value that is not a number; an accepted transform must apply
// to every corner and mid-point of the colour cube. The file path reads the same bytes in short
// pieces and must come to the same answer. It runs on a global heap that is full: the 17-cube
// table is then refused rather than built a second time from the same bytes (the build is most of
// an input's time), and the refusal must leave no table behind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/services/sys_locks.h"
#include "render/colour/icc_profile.h"
#include "render/ddi/ddi_driver.h"

namespace {

const std::uint8_t* g_data = nullptr;
bool g_heapFull = false;
std::size_t g_size = 0;
std::size_t g_position = 0;
HANDLE const kFile = reinterpret_cast<HANDLE>(std::uintptr_t{0x1000});

void ApplyToCube(const ColourTransform* transform) {
    BYTE pixels[27 * 3];
    BYTE* p = pixels;
    for (int r : {0, 128, 255})
        for (int g : {0, 128, 255})
            for (int b : {0, 128, 255}) {
                *p++ = static_cast<BYTE>(b);
                *p++ = static_cast<BYTE>(g);
                *p++ = static_cast<BYTE>(r);
            }
    Icc_ApplyTransform(transform, pixels, pixels, 27);
}

}  // namespace

// The global heap, full while the file path reads, and one file holding the input, read in short
// pieces.
extern "C" {
HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
    if (g_heapFull) return nullptr;
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}
int WINAPI MultiByteToWideChar(UINT, DWORD, LPCCH text, int, LPWSTR wide, int n) {
    int i = 0;
    for (; i < n - 1 && text[i]; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    wide[i] = 0;
    return i + 1;
}
HANDLE WINAPI CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    g_position = 0;
    return kFile;
}
BOOL WINAPI GetFileSizeEx(HANDLE, PLARGE_INTEGER size) {
    size->QuadPart = static_cast<LONGLONG>(g_size);
    return TRUE;
}
BOOL WINAPI SetFilePointerEx(HANDLE, LARGE_INTEGER to, PLARGE_INTEGER, DWORD) {
    g_position = static_cast<std::size_t>(to.QuadPart);
    return TRUE;
}
BOOL WINAPI ReadFile(HANDLE, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED) {
    const std::size_t left = g_position < g_size ? g_size - g_position : 0;
    *read = static_cast<DWORD>(std::min<std::size_t>({count, left, 1000}));
    std::memcpy(buffer, g_data + g_position, *read);
    g_position += *read;
    return TRUE;
}
BOOL WINAPI CloseHandle(HANDLE) {
    return TRUE;
}
}

// The renderer's core and its lock slots exist from the library's start, as DllMain and
// DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Rdr_StartCore();
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ColourTransform fromMemory{};
    fromMemory.kind = kTransformNone;
    const int memoryResult = Icc_ReadProfile(&fromMemory, data, size);
    if (memoryResult == kIccLoaded) ApplyToCube(&fromMemory);

    g_data = data;
    g_size = size;
    g_heapFull = true;
    ColourTransform fromFile{};
    fromFile.kind = kTransformNone;
    const int fileResult = Icc_LoadProfile(&fromFile, "C:\\fuzz.icm");
    g_heapFull = false;
    const bool table = memoryResult == kIccLoaded && fromMemory.kind == kTransformTable;
    if (fileResult != (table ? kIccOutOfMemory : memoryResult)) std::abort();
    if (fileResult == kIccOutOfMemory && (fromFile.table || fromFile.kind != kTransformNone))
        std::abort();
    if (fileResult == kIccLoaded) {
        if (fromFile.kind != fromMemory.kind ||
            std::memcmp(fromFile.matrix, fromMemory.matrix, sizeof fromFile.matrix) != 0 ||
            std::memcmp(fromFile.curves, fromMemory.curves, sizeof fromFile.curves) != 0)
            std::abort();
        ApplyToCube(&fromFile);
    }
    Icc_ReleaseTransform(&fromMemory);
    Icc_ReleaseTransform(&fromFile);
    return 0;
}
