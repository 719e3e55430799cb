// Only files directly in the driver folder are kept: the folder's epoch vouches for nothing else.
// The memory is small (a model file and its base file for a few models) and bounded in bytes.
#include "core/model/file_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/folder_epoch.h"
#include "core/services/sys_locks.h"

namespace {

constexpr size_t kKeptFiles = 8;
constexpr size_t kKeptBytes = size_t{8} << 20;

struct KeptFile {
    std::u16string path;
    std::vector<BYTE> bytes;
};

struct Memory {
    std::mutex lock;
    std::uint64_t epoch = 0;
    std::vector<KeptFile> files;
    size_t bytes = 0;
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

std::atomic<unsigned long> g_recalled{0};

// The driver folder's own name followed by a plain file name.
bool InDriverFolder(std::u16string_view path) {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return false;
    const std::u16string_view prefix(folder);
    if (prefix.empty() || prefix.back() != u'\\' || path.substr(0, prefix.size()) != prefix)
        return false;
    return Sys_IsNameInFolder(path.substr(prefix.size()));
}

bool Recall(const Memory& memory, std::u16string_view path, DWORD maxBytes,
            std::unique_ptr<BYTE[]>* bytes, DWORD* length) {
    for (const KeptFile& kept : memory.files) {
        if (kept.path != path || kept.bytes.size() > maxBytes) continue;
        std::unique_ptr<BYTE[]> copy(new (std::nothrow)
                                         BYTE[kept.bytes.empty() ? 1 : kept.bytes.size()]);
        if (!copy) return false;
        if (!kept.bytes.empty()) std::memcpy(copy.get(), kept.bytes.data(), kept.bytes.size());
        *bytes = std::move(copy);
        *length = static_cast<DWORD>(kept.bytes.size());
        return true;
    }
    return false;
}

void Keep(Memory& memory, std::u16string_view path, const BYTE* bytes, DWORD length) {
    if (length > kKeptBytes) return;
    try {
        KeptFile kept{std::u16string(path), std::vector<BYTE>(bytes, bytes + length)};
        while (!memory.files.empty() &&
               (memory.files.size() >= kKeptFiles || memory.bytes + length > kKeptBytes)) {
            memory.bytes -= memory.files.front().bytes.size();
            memory.files.erase(memory.files.begin());
        }
        memory.bytes += length;
        memory.files.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
        // Kept next time, memory permitting.
    }
}

}  // namespace

int Mfm_ReadWholeFile(const WCHAR* path, DWORD maxBytes, std::unique_ptr<BYTE[]>* bytes,
                      DWORD* length, WholeFileReader read) {
    // Taken before the read: a change during it moves the epoch on for the next one.
    const std::uint64_t epoch = path && InDriverFolder(path) ? Sys_DriverFolderEpoch() : 0;
    Memory& memory = TheMemory();
    if (epoch != 0) {
        std::lock_guard hold(memory.lock);
        if (memory.epoch != epoch) {
            memory.files.clear();
            memory.bytes = 0;
            memory.epoch = epoch;
        } else if (Recall(memory, path, maxBytes, bytes, length)) {
            ++g_recalled;
            return 0;
        }
    }
    const int result = read(path, maxBytes, bytes, length);
    if (result == 0 && epoch != 0) {
        std::lock_guard hold(memory.lock);
        if (memory.epoch == epoch) Keep(memory, path, bytes->get(), *length);
    }
    return result;
}

void Mfm_Forget() {
    Memory& memory = TheMemory();
    std::lock_guard hold(memory.lock);
    memory.files.clear();
    memory.bytes = 0;
    memory.epoch = 0;
}

unsigned long Mfm_Recalled() {
    return g_recalled;
}
