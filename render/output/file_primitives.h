// File primitives of the renderer on Win32 handles, and the name of a new temporary file.
// INVALID_HANDLE_VALUE stands for "no file" throughout: every primitive accepts it and fails
// quietly, so callers need not test before they close or write.
#pragma once

#include <windows.h>

// Flags of Rdr_OpenFile.
inline constexpr DWORD kRdrFileCreate = 1;     // create always (truncate), else open always
inline constexpr DWORD kRdrFileReadOnly = 2;   // else read and write
inline constexpr DWORD kRdrFileCreateNew = 4;  // create a file that must not exist yet

inline constexpr const WCHAR* kRdrTempPrefix = u"KVP";
inline constexpr const WCHAR* kRdrFallbackTempName = u"c:\\vqnt.tmp";

HANDLE Rdr_OpenFile(const WCHAR* name, DWORD flags);
BOOL Rdr_CloseFile(HANDLE file);
BOOL Rdr_ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
BOOL Rdr_WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);
LONG Rdr_SeekFile(HANDLE file, LONG position);
LONG Rdr_SeekFileEnd(HANDLE file, LONG distance);

// Whether a failed write that nobody can answer for (no window is active on the rendering
// thread) is tried once more: a few tries, a moment apart, then it is given up, so that the job
// fails instead of waiting for ever. `tries` counts the tries so far of one write.
bool Rdr_RetryUnattendedWrite(int* tries);

// The folders a temporary file may go to, in the order they are tried: 1 with folder `index`,
// 0 when that folder cannot be named now, -1 past the last.
int Rdr_TempFolder(int index, WCHAR folder[MAX_PATH]);
// The name of temporary file `unique` (1 to 0xFFFF) in a folder, without making the file, so
// that it can be logged before it exists: 1, or 0 when the folder's name is too long.
int Rdr_FormTempFileName(const WCHAR* folder, UINT unique, WCHAR name[MAX_PATH]);
// 1 when the path is a name the two above can give, or the fallback name: a name with the
// prefix and ".tmp" directly in one of the folders; else 0.
int Rdr_IsRendererTempFile(const WCHAR* path);
