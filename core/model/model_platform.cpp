// Platform and core services of the model reader: global blocks for callers, ANSI conversion,
// whole-file reads under numbered lock 0, the spooler's data file, the driver folder, resource
// libraries loaded as data, and the country and language facts. The per-model configuration is
// the settings model's answer (core/settings/model_config.cpp).
#include "core/model/model_platform.h"

#include <cstring>

#include "core/model/file_memory.h"
#include "core/services/flavour.h"
#include "core/services/sys_codepage.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "plat/owners.h"

namespace mdlp {

namespace {

// Room for the driver information of a printer with paths of usual length, so that one call
// to the spooler answers; longer answers take a second call with the size it reports.
constexpr DWORD kDriverInfoBytes = 2048;

}  // namespace

void* Alloc(std::size_t bytes) {
    return GlobalAlloc(GPTR, bytes == 0 ? 1 : bytes);
}
void Free(void* block) {
    if (block) GlobalFree(block);
}

bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text) {
    std::size_t len = 0;
    while (len < n && bytes[len] != 0)
        ++len;
    text->clear();
    if (len == 0) return true;
    // Every ANSI code page gives the bytes below 0x80 their ASCII characters, and the names and
    // texts of a model mostly are ASCII: those need not go through the code page at all.
    std::size_t ascii = 0;
    while (ascii < len && static_cast<unsigned char>(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == len) {
        text->assign(bytes, bytes + len);
        return true;
    }
    // The conversion wants a terminated text; the bytes need not be terminated inside n.
    char small[256];
    std::string large;
    const char* terminated = small;
    if (len < sizeof small) {
        std::memcpy(small, bytes, len);
        small[len] = 0;
    } else {
        large.assign(bytes, len);
        terminated = large.c_str();
    }
    const int count = Sys_CodePageToWideBuf(CP_ACP, terminated, nullptr, 0);
    text->assign(static_cast<std::size_t>(count) + 1, u'\0');
    Sys_CodePageToWideBuf(CP_ACP, terminated, text->data(), count + 1);
    text->resize(static_cast<std::size_t>(count));
    return true;
}

int ReadWholeFile(const WCHAR* path, DWORD maxBytes, std::shared_ptr<const BYTE[]>* bytes,
                  DWORD* length, mdl::ModelIndex* index) {
    SlotLock lock(flavour::kSlotModelFile);
    return Mfm_ReadWholeFile(path, maxBytes, bytes, length, index);
}

bool GetDataFilePath(HANDLE printer, std::u16string* path) {
    alignas(DRIVER_INFO_2W) BYTE fixed[kDriverInfoBytes];
    std::unique_ptr<BYTE[]> large;
    BYTE* buffer = fixed;
    DWORD needed = 0;
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer, sizeof fixed, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W))
            return false;
        large.reset(new (std::nothrow) BYTE[needed]);
        buffer = large.get();
        if (!buffer || !GetPrinterDriverW(printer, nullptr, 2, buffer, needed, &needed))
            return false;
    }
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
    if (!info->pDataFile || !info->pDataFile[0]) return false;
    path->assign(info->pDataFile);
    return true;
}

bool GetDriverFolder(std::u16string* folder) {
    WCHAR buffer[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(buffer, sizeof buffer)) return false;
    folder->assign(buffer);
    return true;
}

HMODULE LoadDataLibrary(const std::u16string& path) {
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

void FreeDataLibrary(HMODULE module) {
    FreeLibrary(module);
}

void LoadResourceText(HMODULE module, UINT id, std::u16string* text) {
    WCHAR buffer[512] = {};
    const int n = LoadStringW(module, id, buffer, 512);
    text->assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int CountryPaperGroup() {
    return Sys_GetCountryPaperGroup(1);
}
int CountryPaperSeries(int flag) {
    return Sys_GetCountryPaperSeries(flag);
}
int CountryPaperSwitch() {
    return Sys_GetCountryPaperSwitch();
}
bool FormsFolder(std::u16string* folder) {
    WCHAR* text = Sys_GetFormsFolder();
    if (!text) return false;
    folder->assign(text);
    GlobalFree(text);
    return true;
}
bool ResourceLanguageNumber(int* number) {
    return Sys_GetResourceLanguageNumber(number) != 0;
}

}  // namespace mdlp
