// Spool temporary files and their registry log. Positions are absolute and the size is the
// highest position written, so a reader never sees bytes past what was actually stored. The log
// names each live file under HKEY_LOCAL_MACHINE with the process that wrote it; a later job
// deletes what a killed job left, and never a file whose writer still runs. A full disk is put
// to the user; where nobody can answer, the write is tried a few times and then given up.
#include "render/output/spool_temp_file.h"

#include <atomic>
#include <string>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "render/output/file_primitives.h"

namespace {

constexpr const WCHAR* kLogFolder = u"TempFile\\";
// Beside the creation time, each entry names the process that wrote the file: its id and its
// creation time, so that a later process given the same id is not taken for it.
constexpr const WCHAR* kWriterIdValue = u"WriterProcess";
constexpr const WCHAR* kWriterCreatedValue = u"WriterCreated";
static_assert(sizeof(FILETIME) == 8);

constexpr DWORD kTempFileMostBytes = 0x7FFFFFFF;
constexpr UINT kDiskFullTextId = 5;
constexpr UINT kCaptionId = 6;
constexpr int kCaptionChars = 64;
constexpr int kDiskFullTextChars = 512;
constexpr const WCHAR* kDiskFullCaption = u"Error";
constexpr const WCHAR* kDiskFullText =
    u"Unable to write to print file. \nCheck that you have sufficient disk space on %c drive. "
    u"\n\nClick \"OK\" to try again or \n\"Cancel\" to stop printing.";

WCHAR g_logBase[kTempLogBaseChars + 1] = u"Software\\QUORATEK\\QNT Printer Driver\\";

// The model's key path is meant to end in a backslash; one that does not still gets its own key
// below it rather than a sibling named after it.
std::u16string LogFolderKey() {
    SlotLock lock(flavour::kSlotTempFileLog);
    std::u16string key(g_logBase);
    if (!key.empty() && key.back() != u'\\') key += u'\\';
    return key + kLogFolder;
}

// A key name cannot hold a backslash, so the path is logged with slashes.
std::u16string LogKey(const WCHAR* path) {
    std::u16string key = LogFolderKey();
    for (const WCHAR* c = path; *c; ++c)
        key += *c == u'\\' ? u'/' : *c;
    return key;
}

void ResetObject(SpoolTempFile* file) {
    file->file = INVALID_HANDLE_VALUE;
    file->path[0] = 0;
    file->size = 0;
    file->position = 0;
    file->usable = 0;
}

bool Usable(const SpoolTempFile* file) {
    return file && file->file != INVALID_HANDLE_VALUE && file->usable;
}

struct Writer {
    DWORD id;
    FILETIME created;
};

// A process's creation time does not change while it runs: it is asked once for each process
// id this code runs under (a forked child is another writer).
bool ThisWriter(Writer* writer) {
    static thread_local Writer known{};
    static thread_local bool asked = false;
    const DWORD id = GetCurrentProcessId();
    if (!asked || known.id != id) {
        FILETIME exited, kernel, user;
        known.id = id;
        asked = GetProcessTimes(GetCurrentProcess(), &known.created, &exited, &kernel, &user);
    }
    *writer = known;
    return asked;
}

// Whether the entry names a process other than this one that still runs: its file is its own
// until it ends, whether or not it holds the file open at this moment. This process's own files,
// and entries without a readable writer, are judged by the file alone and its share modes.
bool WrittenByAnotherRunningProcess(HKEY folder, const WCHAR* keyName) {
    HKEY entry = nullptr;
    if (RegOpenKeyExW(folder, keyName, 0, KEY_READ, &entry) != ERROR_SUCCESS) return false;
    Writer logged{};
    DWORD type = 0, bytes = sizeof logged.id;
    bool named = RegQueryValueExW(entry, kWriterIdValue, nullptr, &type,
                                  reinterpret_cast<BYTE*>(&logged.id), &bytes) == ERROR_SUCCESS &&
                 type == REG_DWORD && bytes == sizeof logged.id;
    bytes = sizeof logged.created;
    named = named &&
            RegQueryValueExW(entry, kWriterCreatedValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(&logged.created), &bytes) == ERROR_SUCCESS &&
            type == REG_BINARY && bytes == sizeof logged.created;
    RegCloseKey(entry);
    if (!named || logged.id == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, logged.id);
    // Only a process that is not there is surely gone; one we may not look at may still run.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    FILETIME created, exited, kernel, user;
    const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    return !known || CompareFileTime(&created, &logged.created) == 0;
}

// Whether a failed write is tried again: a user answers the disk-full box, and with nobody to
// answer it the write is given up after a few tries, as the box's Cancel would.
bool RetryFailedWrite(const SpoolTempFile* file, int* unattendedRetries) {
    if (GetActiveWindow()) return Out_AskDiskFull(file) == IDOK;
    if (Rdr_RetryUnattendedWrite(unattendedRetries)) return true;
    Trc_Printf(u"Temporary file %s cannot be written; the job stops", file->path);
    return false;
}

// Names tried in one folder before it is given up: a name is passed over only when another
// job's file or entry holds it.
constexpr int kNameAttempts = 64;
constexpr int kNameTaken = 1;

// The unique numbers of new names, 1 to 0xFFFF, starting where another process is unlikely to.
UINT NextUnique() {
    static std::atomic<UINT> next{0};
    UINT n = next.fetch_add(1);
    if (n == 0) {
        const UINT start = (GetTickCount() ^ (GetCurrentProcessId() << 4)) & 0xFFFF;
        next = start + 1;  // racing first callers may share a start; CREATE_NEW parts them
        n = start;
    }
    n &= 0xFFFF;
    return n == 0 ? 1 : n;
}

bool OpenNew(SpoolTempFile* file, DWORD disposition) {
    file->file = CreateFileW(file->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->file == INVALID_HANDLE_VALUE) return false;
    file->size = 0;
    file->position = 0;
    file->usable = 1;
    return true;
}

int AddLogEntry(const WCHAR* path, bool onlyNew);

}  // namespace

int Out_TempFileInit(SpoolTempFile* file, int cleanOrphans, HMODULE resourceModule) {
    if (!file) return -1;
    if (cleanOrphans) Out_TempLogCleanOrphans();
    ResetObject(file);
    file->resourceModule = resourceModule;
    return 0;
}

int Out_TempFileCreate(SpoolTempFile* file) {
    if (!file) return -1;
    if (file->file != INVALID_HANDLE_VALUE || file->path[0]) Out_TempFileDelete(file);
    // The entry is written before the file exists (and removed only after it is gone), so a
    // job killed at any step leaves no file that the clean-up of killed jobs cannot see. An
    // entry that could not be written still lets the file print; only a crash would leave it.
    WCHAR folder[MAX_PATH];
    for (int index = 0;; ++index) {
        const int named = Rdr_TempFolder(index, folder);
        if (named < 0) break;
        if (named == 0) continue;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            if (!Rdr_FormTempFileName(folder, NextUnique(), file->path)) break;
            const int logged = AddLogEntry(file->path, true);
            if (logged == kNameTaken) continue;
            if (OpenNew(file, CREATE_NEW)) return 0;
            const DWORD error = GetLastError();
            if (logged == 0) Out_TempLogRemove(file->path);
            // A name another file holds is passed over; any other refusal is the folder's.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    lstrcpynW(file->path, kRdrFallbackTempName, MAX_PATH);
    const int logged = AddLogEntry(file->path, false);
    if (OpenNew(file, CREATE_ALWAYS)) return 0;
    if (logged == 0) Out_TempLogRemove(file->path);
    ResetObject(file);
    return -1;
}

int Out_TempFileDelete(SpoolTempFile* file) {
    if (!file) return -1;
    int result = 0;
    if (file->file != INVALID_HANDLE_VALUE && !CloseHandle(file->file)) result = -1;
    if (file->path[0]) {
        if (DeleteFileW(file->path)) {
            Out_TempLogRemove(file->path);
        } else {
            result = -1;  // the log key stays, so that a later job retries the deletion
        }
    }
    HMODULE resources = file->resourceModule;
    ResetObject(file);
    file->resourceModule = resources;
    return result;
}

int Out_TempFileIsOpen(const SpoolTempFile* file) {
    return Usable(file) ? 1 : -1;
}

LONG Out_TempFileWrite(SpoolTempFile* file, const void* bytes, DWORD length) {
    if (!Usable(file) || (!bytes && length)) return -1;
    if (length == 0) return 0;
    // Positions and sizes are read back as signed 32-bit numbers: a file may not pass 2 GiB.
    if (length > kTempFileMostBytes - file->position) return -1;
    const BYTE* next = static_cast<const BYTE*>(bytes);
    DWORD total = 0;
    int unattendedRetries = 0;
    for (;;) {
        DWORD written = 0;
        BOOL ok = WriteFile(file->file, next + total, length - total, &written, nullptr);
        total += written;
        file->position += written;
        if (file->position > file->size) file->size = file->position;
        // A short count with success means the rest did not fit; it fails like a refused write.
        if (ok && total == length) return static_cast<LONG>(total);
        if (!RetryFailedWrite(file, &unattendedRetries)) {
            file->usable = 0;
            return -1;
        }
        if (Rdr_SeekFile(file->file, static_cast<LONG>(file->position)) < 0) return -1;
    }
}

LONG Out_TempFileRead(SpoolTempFile* file, void* buffer, DWORD length) {
    if (!Usable(file) || (!buffer && length)) return -1;
    if (static_cast<ULONGLONG>(file->position) + length > file->size) return -1;
    if (length == 0) return 0;
    DWORD read = 0;
    if (!ReadFile(file->file, buffer, length, &read, nullptr)) return -1;
    file->position += read;
    // The size says these bytes were written; fewer means the file was changed under us.
    return read == length ? static_cast<LONG>(read) : -1;
}

// The handle's file pointer follows the position through every call here, so a move to where
// it already is costs nothing.
LONG Out_TempFileSeek(SpoolTempFile* file, DWORD offset) {
    if (!Usable(file) || offset > file->size) return -1;
    if (offset != file->position && Rdr_SeekFile(file->file, static_cast<LONG>(offset)) < 0)
        return -1;
    file->position = offset;
    return static_cast<LONG>(offset);
}

// Nobody else may open the file and every write here raises the size, so its end is the size.
LONG Out_TempFileSeekEnd(SpoolTempFile* file) {
    if (!Usable(file)) return -1;
    return Out_TempFileSeek(file, file->size);
}

LONG Out_TempFileSize(const SpoolTempFile* file) {
    if (!Usable(file)) return -1;
    return static_cast<LONG>(file->size);
}

int Out_TempLogSetBase(const WCHAR* base) {
    if (!base) return -1;
    // A longer key path cut short would log under another model's key; keep the one we have.
    if (lstrlenW(base) > kTempLogBaseChars) return -1;
    SlotLock lock(flavour::kSlotTempFileLog);
    lstrcpynW(g_logBase, base, kTempLogBaseChars + 1);
    return 0;
}

int Out_TempLogAdd(const WCHAR* path) {
    return AddLogEntry(path, false) == 0 ? 0 : -1;
}

namespace {

int AddLogEntry(const WCHAR* path, bool onlyNew) {
    if (!path) return -1;
    std::u16string key = LogKey(path);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR stamp[64];
    int chars = wsprintfW(stamp, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth,
                          now.wDay, now.wHour, now.wMinute, now.wSecond);
    SlotLock lock(flavour::kSlotTempFileLog);
    // The entry and its values are written in one transaction: a job logs a file for every page
    // it holds, and a clean-up never meets an entry without its writer.
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    if (transaction == INVALID_HANDLE_VALUE) return -1;
    HKEY entry = nullptr;
    DWORD disposition = 0;
    // Only a name that must be this job's own asks whether the entry is new: the registry then
    // also refuses the commit should another job make the entry in between.
    LONG set = RegCreateKeyTransactedW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &entry,
                                       onlyNew ? &disposition : nullptr, transaction, nullptr);
    if (set == ERROR_SUCCESS && onlyNew && disposition == REG_OPENED_EXISTING_KEY) {
        // Another job's file of this name: its entry is left as it is.
        RegCloseKey(entry);
        RollbackTransaction(transaction);
        CloseHandle(transaction);
        return kNameTaken;
    }
    if (set == ERROR_SUCCESS) {
        set = RegSetValueExW(entry, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(stamp),
                             static_cast<DWORD>((chars + 1) * sizeof(WCHAR)));
        Writer writer{};
        if (set == ERROR_SUCCESS && ThisWriter(&writer)) {
            set = RegSetValueExW(entry, kWriterIdValue, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&writer.id), sizeof writer.id);
            if (set == ERROR_SUCCESS) {
                set = RegSetValueExW(entry, kWriterCreatedValue, 0, REG_BINARY,
                                     reinterpret_cast<const BYTE*>(&writer.created),
                                     sizeof writer.created);
            }
        }
        RegCloseKey(entry);
    }
    bool logged = false, taken = false;
    if (set == ERROR_SUCCESS) {
        logged = CommitTransaction(transaction);
        // Another job made the entry after this one was told it was new: the registry refused
        // the commit, and the name is that job's.
        taken = !logged && onlyNew && GetLastError() == ERROR_TRANSACTIONAL_CONFLICT;
    }
    CloseHandle(transaction);
    if (taken) return kNameTaken;
    return logged ? 0 : -1;
}

}  // namespace

int Out_TempLogRemove(const WCHAR* path) {
    if (!path) return -1;
    std::u16string key = LogKey(path);
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()) == ERROR_SUCCESS ? 0 : -1;
}

int Out_TempLogCleanOrphans() {
    std::u16string folderKey = LogFolderKey();
    HKEY folder = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, folderKey.c_str(), 0, KEY_ALL_ACCESS, &folder) !=
        ERROR_SUCCESS) {
        return -1;
    }
    int result = 0;
    DWORD index = 0;
    for (;;) {
        WCHAR name[MAX_PATH + 1];
        DWORD nameChars = MAX_PATH + 1;
        LONG status =
            RegEnumKeyExW(folder, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) {
            result = -1;
            break;
        }
        WCHAR keyName[MAX_PATH + 1];
        lstrcpynW(keyName, name, MAX_PATH + 1);
        for (WCHAR* c = name; *c; ++c)
            if (*c == u'/') *c = u'\\';
        // The log is machine-wide and writable by others: only our own temporary files may go.
        if (!Rdr_IsRendererTempFile(name) || WrittenByAnotherRunningProcess(folder, keyName)) {
            ++index;
            continue;
        }
        HANDLE probe = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        bool removeKey = true;
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            removeKey = DeleteFileW(name) != FALSE;
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            // Held without sharing: some job still writes it, and its entry stays until the file
            // can be deleted.
            removeKey = false;
        }
        if (!removeKey) {
            ++index;
            continue;
        }
        if (RegDeleteKeyW(folder, keyName) != ERROR_SUCCESS) {
            result = -1;
            break;
        }
        index = 0;
    }
    RegCloseKey(folder);
    return result;
}

int Out_AskDiskFull(const SpoolTempFile* file) {
    if (!file) return IDCANCEL;
    WCHAR drive = u' ';
    if (file->path[0] && file->path[1] == u':') {
        drive = file->path[0];
        if (drive >= u'a' && drive <= u'z') drive = static_cast<WCHAR>(drive - u'a' + u'A');
    }
    WCHAR caption[kCaptionChars];
    if (LoadStringW(file->resourceModule, kCaptionId, caption, kCaptionChars) <= 0) {
        lstrcpynW(caption, kDiskFullCaption, kCaptionChars);
    }
    WCHAR format[kDiskFullTextChars];
    if (LoadStringW(file->resourceModule, kDiskFullTextId, format, kDiskFullTextChars) <= 0) {
        lstrcpynW(format, kDiskFullText, kDiskFullTextChars);
    }
    WCHAR text[kDiskFullTextChars + 8];
    wsprintfW(text, format, drive);
    return MessageBoxW(GetActiveWindow(), text, caption,
                       MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
