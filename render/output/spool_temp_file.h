// The renderer's temporary files: a file in the temporary folder written, read and positioned
// by absolute offsets, whose size is the highest offset written, and the machine-wide registry
// log of the files that exist, each with the process that wrote it, so that a later job can
// delete what a killed job left behind.
#pragma once

#include <windows.h>

struct SpoolTempFile {
    HMODULE resourceModule;  // texts of the disk-full box
    HANDLE file;             // INVALID_HANDLE_VALUE when none
    WCHAR path[MAX_PATH];    // its drive letter is shown in the disk-full box
    DWORD size;              // highest position written
    DWORD position;
    LONG usable;  // 1 after a successful create; 0 once the user cancelled the disk-full box
};
#if defined(__LP64__)
static_assert(offsetof(SpoolTempFile, file) == 8 && offsetof(SpoolTempFile, path) == 16);
static_assert(offsetof(SpoolTempFile, size) == 536 && offsetof(SpoolTempFile, position) == 540);
static_assert(offsetof(SpoolTempFile, usable) == 544 && sizeof(SpoolTempFile) == 552);
#endif

int Out_TempFileInit(SpoolTempFile* file, int cleanOrphans, HMODULE resourceModule);
int Out_TempFileCreate(SpoolTempFile* file);
int Out_TempFileDelete(SpoolTempFile* file);
// Empties an open, usable file: size and position 0, the file kept open, named and logged, so
// that its owner can use it again without a new file and log entry. -1 when it is not usable.
int Out_TempFileEmpty(SpoolTempFile* file);
int Out_TempFileIsOpen(const SpoolTempFile* file);
LONG Out_TempFileWrite(SpoolTempFile* file, const void* bytes, DWORD length);
LONG Out_TempFileRead(SpoolTempFile* file, void* buffer, DWORD length);
LONG Out_TempFileSeek(SpoolTempFile* file, DWORD offset);
LONG Out_TempFileSeekEnd(SpoolTempFile* file);
LONG Out_TempFileSize(const SpoolTempFile* file);

// The log lives under HKEY_LOCAL_MACHINE, in "TempFile\" below a process-wide base key path.
inline constexpr int kTempLogBaseChars = 127;
inline constexpr const WCHAR* kTempLogDefaultBase = u"Software\\QUORATEK\\QNT Printer Driver\\";
int Out_TempLogSetBase(const WCHAR* base);
int Out_TempLogAdd(const WCHAR* path);
int Out_TempLogRemove(const WCHAR* path);
int Out_TempLogCleanOrphans();

// IDOK retries; anything else gives up.
int Out_AskDiskFull(const SpoolTempFile* file);
