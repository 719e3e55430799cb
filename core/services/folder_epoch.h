// What the driver reads from its own folder (the per-model configuration, the trace
// configuration, the model's resource libraries) may be kept between calls while nothing in the
// folder has changed. The platform's change notification on the folder tells that exactly; the
// epoch turns it into a number a keeper can compare.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

// The epoch of the driver folder now. It stays the same exactly while nothing in the folder has
// changed since it was answered, and never comes back once it has moved on; 0 when the folder
// cannot be watched, and nothing may be kept. Take it before reading what is kept under it.
std::uint64_t Sys_DriverFolderEpoch();

// Set (to anything not empty) in the environment of a process that runs one job and ends, such
// as a command-line print: the driver then watches no folder, and each look answers a new
// epoch, as after a change in the folder, so that what was kept is vouched for by its settled
// mark alone. The host ends a folder watch by waiting out the kernel's notification grace
// period, some milliseconds to tens of them on a busy machine, which such a process would pay
// at its end. Every module of the process reads it at each look.
inline constexpr char kNoFolderWatchVariable[] = "VQ_NO_FOLDER_WATCH";
// Whether `name`, put after a folder, names an entry directly in it, so that the folder's epoch
// vouches for it: not empty, not "." or "..", and no separator or drive.
bool Sys_IsNameInFolder(std::u16string_view name);

// Whether `path`, a name directly in the driver folder, is known not to have changed (come,
// gone, been renamed, written or had its attributes set) since the folder's epoch `epoch` was
// answered: what was read of it under that epoch reads the same now, and needs no mark. False
// where that is not known: another folder's name, a name beyond ASCII, an epoch before the
// folder's change records began or was lost from them.
bool Sys_UnchangedSince(std::u16string_view path, std::uint64_t epoch);

// A file's identity (its volume and index), size and times (FILETIME ticks; `changed` moves
// with any change of its data or metadata): after a change in the folder, a file kept from it is
// vouched for again by a mark taken before it was read.
struct FileMark {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;
    bool operator==(const FileMark&) const = default;
};
// The mark of a plain file as it is now, settled or not; none where it is missing, is no plain
// file or cannot be looked at.
std::optional<FileMark> Sys_FileMark(std::u16string_view path);
// The file's mark where it has settled, that is, stood unchanged for longer than the file
// system's time granularity, so that any later change shows in the mark; none where it has not,
// is missing or cannot be looked at.
std::optional<FileMark> Sys_SettledFileMark(std::u16string_view path);

// The facts of the plain file the caller holds open at `file`, named `path`: its size, and its
// mark where it has settled, as Sys_SettledFileMark looks at it. Taken through the handle that
// then reads the file, they are the facts of the very bytes read, at the cost of no open of its
// own. False where the facts cannot be had or it is no plain file.
bool Sys_OpenFileFacts(HANDLE file, std::u16string_view path, std::uint64_t* size,
                       std::optional<FileMark>* settled);

// The watched driver folder's own mark where it has settled. Any name coming, going or renamed
// in the folder moves its change time, so while the mark holds, a name found missing in the folder
// is missing still; a change inside a file leaves it alone.
std::optional<FileMark> Sys_SettledFolderMark();

// Within a scope on one thread the epoch is looked at once: everything the scope reads under it
// is read after that look, so a change during the scope moves the epoch on for the next one. A
// scope must not write into the driver folder itself.
class FolderEpochScope {
  public:
    FolderEpochScope();
    ~FolderEpochScope();
    FolderEpochScope(const FolderEpochScope&) = delete;
    FolderEpochScope& operator=(const FolderEpochScope&) = delete;
};
