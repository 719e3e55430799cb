// Only files directly in the driver folder are kept: the folder's epoch vouches for nothing else.
// A change in the folder moves the epoch on for every file in it; a kept file that has settled
// is then vouched for again by its identity, size and times, so that only the files that
// changed are read again; where the folder's change records tell that the file's own name has
// not changed, not even its mark is looked at. A file that must be looked at is opened once: the
// mark is taken through the handle that reads it, when it must be read. The memory is small (a
// model file and its base file for a few models) and bounded in bytes.
#include "core/model/file_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/model_index.h"
#include "core/services/folder_epoch.h"
#include "core/services/sys_locks.h"
#include "plat/owners.h"

namespace {

constexpr size_t kKeptFiles = 8;
constexpr size_t kKeptBytes = size_t{8} << 20;

struct KeptFile {
    std::u16string path;
    std::shared_ptr<const BYTE[]> bytes;  // shared with the models opened over them
    DWORD length = 0;
    std::uint64_t epoch = 0;       // the folder's epoch the bytes were last vouched for at
    std::optional<FileMark> mark;  // taken before the bytes were read, where settled
    mdl::ModelIndex index;         // of the bytes
};

struct Memory {
    std::mutex lock;
    std::vector<KeptFile> files;
    size_t bytes = 0;
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

std::atomic<unsigned long> g_recalled{0};

void Drop(Memory& memory, std::vector<KeptFile>::iterator it) {
    memory.bytes -= it->length;
    memory.files.erase(it);
}

// The driver folder's own name followed by a plain file name.
bool InDriverFolder(std::u16string_view path) {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return false;
    const std::u16string_view prefix(folder);
    if (prefix.empty() || prefix.back() != u'\\' || path.substr(0, prefix.size()) != prefix)
        return false;
    return Sys_IsNameInFolder(path.substr(prefix.size()));
}

// The kept file of `path` while its name is known to hold at `epoch`: kept at that epoch, or
// named in none of the folder's changes since. A kept file that could only be vouched for by its
// mark is left in `marked`, and one that cannot be vouched for at all goes.
KeptFile* Vouched(Memory& memory, std::u16string_view path, std::uint64_t epoch, bool* marked) {
    *marked = false;
    for (auto it = memory.files.begin(); it != memory.files.end(); ++it) {
        if (it->path != path) continue;
        // A change of another name in the folder leaves the file alone: no mark is needed.
        if (it->epoch != epoch && Sys_UnchangedSince(path, it->epoch)) it->epoch = epoch;
        if (it->epoch == epoch) return &*it;
        if (it->mark) {
            *marked = true;
            return nullptr;
        }
        Drop(memory, it);
        return nullptr;
    }
    return nullptr;
}

// The kept file of `path` where it was marked `mark` when kept, now vouched for at `epoch`;
// else it goes, for the fresh read.
KeptFile* SameMark(Memory& memory, std::u16string_view path, std::uint64_t epoch,
                   const std::optional<FileMark>& mark) {
    for (auto it = memory.files.begin(); it != memory.files.end(); ++it) {
        if (it->path != path) continue;
        if (mark && it->mark == mark) {
            it->epoch = epoch;
            return &*it;
        }
        Drop(memory, it);
        return nullptr;
    }
    return nullptr;
}

// The kept bytes themselves are handed out: they are never written, so the memory and every model
// opened over them share one block and an open copies none of it.
bool Recall(const KeptFile& kept, DWORD maxBytes, std::shared_ptr<const BYTE[]>* bytes,
            DWORD* length, mdl::ModelIndex* index) {
    if (kept.length > maxBytes) return false;
    index->Adopt(kept.index, kept.bytes.get(), kept.length);
    *bytes = kept.bytes;
    *length = kept.length;
    return true;
}

void Keep(Memory& memory, std::u16string_view path, const std::shared_ptr<const BYTE[]>& bytes,
          DWORD length, const mdl::ModelIndex& index, std::uint64_t epoch,
          const std::optional<FileMark>& mark) {
    if (length > kKeptBytes) return;
    try {
        KeptFile kept{std::u16string(path), bytes, length, epoch, mark, {}};
        kept.index.Adopt(index, bytes.get(), length);
        for (auto it = memory.files.begin(); it != memory.files.end(); ++it) {
            if (it->path != path) continue;
            Drop(memory, it);
            break;
        }
        while (!memory.files.empty() &&
               (memory.files.size() >= kKeptFiles || memory.bytes + length > kKeptBytes)) {
            Drop(memory, memory.files.begin());
        }
        memory.bytes += length;
        memory.files.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
        // Kept next time, memory permitting.
    }
}

}  // namespace

int Mfm_ReadWholeFile(const WCHAR* path, DWORD maxBytes, std::shared_ptr<const BYTE[]>* bytes,
                      DWORD* length, mdl::ModelIndex* index) {
    // Taken before the read: a change during it moves the epoch on for the next one.
    const std::uint64_t epoch = path && InDriverFolder(path) ? Sys_DriverFolderEpoch() : 0;
    Memory& memory = TheMemory();
    bool marked = false;
    if (epoch != 0) {
        std::lock_guard hold(memory.lock);
        if (const KeptFile* kept = Vouched(memory, path, epoch, &marked)) {
            if (Recall(*kept, maxBytes, bytes, length, index)) {
                ++g_recalled;
                return 0;
            }
        }
    }
    FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        if (marked) {
            std::lock_guard hold(memory.lock);
            SameMark(memory, path, epoch, std::nullopt);
        }
        return 1;
    }
    // The mark is taken before the read as well: a change after it shows in the next look.
    std::uint64_t size = 0;
    std::optional<FileMark> mark;
    if (epoch == 0 || !Sys_OpenFileFacts(file.get(), path, &size, &mark)) {
        mark.reset();
        LARGE_INTEGER bytesLong{};
        if (!GetFileSizeEx(file.get(), &bytesLong) || bytesLong.QuadPart < 0) return 1;
        size = static_cast<std::uint64_t>(bytesLong.QuadPart);
    }
    if (marked) {
        std::lock_guard hold(memory.lock);
        if (const KeptFile* kept = SameMark(memory, path, epoch, mark)) {
            if (Recall(*kept, maxBytes, bytes, length, index)) {
                ++g_recalled;
                return 0;
            }
        }
    }
    if (size > maxBytes) return 1;
    const auto n = static_cast<DWORD>(size);
    // Read straight into the block the model file keeps: one copy of the bytes.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[n == 0 ? 1 : n]);
    if (!block) return 4;
    DWORD read = 0;
    if (n != 0 && (!ReadFile(file.get(), block.get(), n, &read, nullptr) || read != n)) return 1;
    index->Build(block.get(), n);
    try {
        *bytes = std::shared_ptr<const BYTE[]>(std::move(block));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    *length = n;
    if (epoch != 0) {
        std::lock_guard hold(memory.lock);
        Keep(memory, path, *bytes, n, *index, epoch, mark);
    }
    return 0;
}

void Mfm_Forget() {
    Memory& memory = TheMemory();
    std::lock_guard hold(memory.lock);
    memory.files.clear();
    memory.bytes = 0;
}

unsigned long Mfm_Recalled() {
    return g_recalled;
}
