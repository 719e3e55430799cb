// Only files directly in the driver folder are kept: the folder's epoch vouches for nothing else.
// A change in the folder moves the epoch on for every file in it; a kept file that has settled
// is then vouched for again by its identity, size and times, so that only the files that
// changed are read again. The memory is small (a model file and its base file for a few models)
// and bounded in bytes.
#include "core/model/file_memory.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/folder_epoch.h"
#include "core/services/sys_locks.h"
#include "plat/machine.h"

namespace {

constexpr size_t kKeptFiles = 8;
constexpr size_t kKeptBytes = size_t{8} << 20;

// A file's identity, size and times; nanoseconds.
struct FileMark {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;
    bool operator==(const FileMark&) const = default;
};

// Any change of a file shows in its change time, but only at the file system's granularity:
// a mark is trusted once the file has stood unchanged for longer than that.
constexpr std::int64_t kSettledNanoseconds = std::int64_t{2} * 1000 * 1000 * 1000;

std::int64_t Nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1000 * 1000 * 1000 + t.tv_nsec;
}

// The file's mark where it has settled; none where it has not, or cannot be looked at.
std::optional<FileMark> SettledMarkOf(std::u16string_view path) {
    std::string host;
    DWORD error = 0;
    struct stat st {};
    timespec now{};
    if (!plat::MapPath(path, &host, &error) || stat(host.c_str(), &st) != 0 ||
        clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        Nanoseconds(now) - Nanoseconds(st.st_ctim) < kSettledNanoseconds) {
        return std::nullopt;
    }
    return FileMark{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim),
                    Nanoseconds(st.st_ctim)};
}

struct KeptFile {
    std::u16string path;
    std::vector<BYTE> bytes;
    std::uint64_t epoch = 0;       // the folder's epoch the bytes were last vouched for at
    std::optional<FileMark> mark;  // taken before the bytes were read, where settled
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

// The driver folder's own name followed by a plain file name.
bool InDriverFolder(std::u16string_view path) {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return false;
    const std::u16string_view prefix(folder);
    if (prefix.empty() || prefix.back() != u'\\' || path.substr(0, prefix.size()) != prefix)
        return false;
    return Sys_IsNameInFolder(path.substr(prefix.size()));
}

// The kept file of `path` while it still holds at `epoch`: kept at that epoch, or settled and
// marked the same now. A kept file that no longer holds goes; the mark looked at for it, if
// any, is left in `looked` for the read that follows.
KeptFile* Vouched(Memory& memory, std::u16string_view path, std::uint64_t epoch,
                  std::optional<std::optional<FileMark>>* looked) {
    for (auto it = memory.files.begin(); it != memory.files.end(); ++it) {
        if (it->path != path) continue;
        if (it->epoch != epoch) {
            if (it->mark) *looked = SettledMarkOf(path);
            if (!it->mark || **looked != it->mark) {
                memory.bytes -= it->bytes.size();
                memory.files.erase(it);
                return nullptr;
            }
            it->epoch = epoch;
        }
        return &*it;
    }
    return nullptr;
}

bool Recall(const KeptFile& kept, DWORD maxBytes, std::unique_ptr<BYTE[]>* bytes, DWORD* length) {
    if (kept.bytes.size() > maxBytes) return false;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow)
                                     BYTE[kept.bytes.empty() ? 1 : kept.bytes.size()]);
    if (!copy) return false;
    if (!kept.bytes.empty()) std::memcpy(copy.get(), kept.bytes.data(), kept.bytes.size());
    *bytes = std::move(copy);
    *length = static_cast<DWORD>(kept.bytes.size());
    return true;
}

void Keep(Memory& memory, std::u16string_view path, const BYTE* bytes, DWORD length,
          std::uint64_t epoch, const std::optional<FileMark>& mark) {
    if (length > kKeptBytes) return;
    try {
        KeptFile kept{std::u16string(path), std::vector<BYTE>(bytes, bytes + length), epoch, mark};
        for (auto it = memory.files.begin(); it != memory.files.end(); ++it) {
            if (it->path != path) continue;
            memory.bytes -= it->bytes.size();
            memory.files.erase(it);
            break;
        }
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
    std::optional<std::optional<FileMark>> looked;
    if (epoch != 0) {
        std::lock_guard hold(memory.lock);
        if (const KeptFile* kept = Vouched(memory, path, epoch, &looked)) {
            if (Recall(*kept, maxBytes, bytes, length)) {
                ++g_recalled;
                return 0;
            }
        }
    }
    // Taken before the read as well: a change after it shows in the next look.
    if (!looked) looked = epoch != 0 ? SettledMarkOf(path) : std::nullopt;
    const std::optional<FileMark> mark = *looked;
    const int result = read(path, maxBytes, bytes, length);
    if (result == 0 && epoch != 0) {
        std::lock_guard hold(memory.lock);
        Keep(memory, path, bytes->get(), *length, epoch, mark);
    }
    return result;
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
