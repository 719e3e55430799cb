// What the model reader needs of the platform and of the driver core's services, in one place:
// memory blocks for callers, lock 0, ANSI conversion, the file copy, the spooler's data file,
// the driver folder, resource libraries loaded as data, the country facts of defaults and the
// per-model configuration.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct ModelHandle;

namespace mdlp {

void* Alloc(std::size_t bytes);  // zero-filled; null when memory is short
void Free(void* block);
void EnterModelLock();
void LeaveModelLock();
// Converts ANSI bytes (up to the first zero, never beyond n) to UTF-16; false on failure.
bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text);
// Copies a whole file into memory: 0, 1 (cannot open or map), 4 (no memory).
int LoadFileCopy(const std::u16string& path, std::vector<BYTE>* copy);
// Data file path of the printer's driver; false when the spooler has none.
bool GetDataFilePath(HANDLE printer, std::u16string* path);
bool GetDriverFolder(std::u16string* folder);
HMODULE LoadDataLibrary(const std::u16string& path);
void FreeDataLibrary(HMODULE module);
// Text of string id into text (at most 511 characters); an id the library lacks gives "".
void LoadResourceText(HMODULE module, UINT id, std::u16string* text);
int CountryPaperGroup();
int CountryPaperSeries(int flag);
int CountryPaperSwitch();
bool FormsFolder(std::u16string* folder);
bool ResourceLanguageNumber(int* number);
// The per-model configuration file read into an opened model's handle, and let go at close.
void AttachModelConfig(ModelHandle* handle);
void ReleaseModelConfig(ModelHandle* handle);

}  // namespace mdlp
