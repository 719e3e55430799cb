// What the model reader needs of the platform, of the driver core's services and of the layer
// above it, in one place: memory blocks for callers, ANSI conversion, reading a whole file under
// lock 0, the spooler's data file, the driver folder, resource libraries loaded as data and the
// country facts of defaults (core/model/model_platform.cpp), and the per-model configuration
// that the settings model attaches to an opened model (core/settings/model_config.cpp). The fuzz
// target supplies its own versions of these, so the reader runs alone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

struct ModelHandle;
namespace mdl {
class ModelIndex;
}

namespace mdlp {

void* Alloc(std::size_t bytes);  // zero-filled; null when memory is short
void Free(void* block);
// Converts ANSI bytes (up to the first zero, never beyond n) to UTF-16; false on failure.
bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text);
// Reads a whole file into a block, never written, under lock 0 and indexes it into `index`: 0, 1
// (cannot open or read, or larger than maxBytes, refused before anything is read), 4 (no memory).
int ReadWholeFile(const WCHAR* path, DWORD maxBytes, std::shared_ptr<const BYTE[]>* bytes,
                  DWORD* length, mdl::ModelIndex* index);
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
