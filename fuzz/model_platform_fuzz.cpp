// The model reader's services for the fuzz target: plain memory and Latin-1 as the ANSI code
// page. Files, the spooler and resource libraries are absent, so models open from memory and
// resource texts take the "library missing" road; what the reader does with bytes is the same.
#include <cstdlib>

#include "core/model/model_file.h"
#include "core/model/model_platform.h"

namespace mdlp {

void* Alloc(std::size_t bytes) {
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}
void Free(void* block) {
    std::free(block);
}
bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text) {
    text->clear();
    for (std::size_t i = 0; i < n && bytes[i] != 0; ++i)
        text->push_back(static_cast<unsigned char>(bytes[i]));
    return true;
}
int ReadWholeFile(const WCHAR*, DWORD, std::shared_ptr<const BYTE[]>*, DWORD*, mdl::ModelIndex*) {
    return 1;
}
bool GetDataFilePath(HANDLE, std::u16string*) {
    return false;
}
bool GetDriverFolder(std::u16string* folder) {
    *folder = u"C:\\drivers\\";
    return true;
}
HMODULE LoadDataLibrary(const std::u16string&) {
    return nullptr;
}
void FreeDataLibrary(HMODULE) {}
void LoadResourceText(HMODULE, UINT, std::u16string* text) {
    text->clear();
}
int CountryPaperGroup() {
    return 1;
}
int CountryPaperSeries(int) {
    return 2;
}
int CountryPaperSwitch() {
    return 1;
}
bool FormsFolder(std::u16string* folder) {
    *folder = u"C:\\forms\\";
    return true;
}
bool ResourceLanguageNumber(int* number) {
    *number = 1033;
    return true;
}

// Models opened from memory have no per-model configuration.
void AttachModelConfig(ModelHandle*) {}
void ReleaseModelConfig(ModelHandle*) {}

}  // namespace mdlp
