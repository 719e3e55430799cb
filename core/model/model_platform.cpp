// Platform and core services of the model reader: global blocks for callers, numbered lock 0,
// ANSI conversion, the file copy through one read-only mapping, the spooler's data file, the
// driver folder, resource libraries loaded as data, the country and language facts, and the
// per-model configuration.
#include "core/model/model_platform.h"

#include <cstring>
#include <vector>

#include "core/model/model_data.h"
#include "core/services/config_file.h"
#include "core/services/flavour.h"
#include "core/services/sys_codepage.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/dme_map.h"

namespace mdlp {

namespace {

struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE v) : h(v) {}
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

}  // namespace

void* Alloc(std::size_t bytes) {
    return GlobalAlloc(GPTR, bytes == 0 ? 1 : bytes);
}
void Free(void* block) {
    if (block) GlobalFree(block);
}
void EnterModelLock() {
    Sys_EnterLock(flavour::kSlotModelFile);
}
void LeaveModelLock() {
    Sys_LeaveLock(flavour::kSlotModelFile);
}

bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text) {
    // The bytes need not be terminated inside n: convert a terminated copy.
    std::size_t len = 0;
    while (len < n && bytes[len] != 0)
        ++len;
    text->clear();
    if (len == 0) return true;
    std::vector<char> terminated(bytes, bytes + len);
    terminated.push_back(0);
    int count = 0;
    WCHAR* wide = Sys_CodePageToWideNew(CP_ACP, terminated.data(), &count);
    if (!wide) return false;
    text->assign(wide, static_cast<std::size_t>(count));
    GlobalFree(wide);
    return true;
}

int LoadFileCopy(const std::u16string& path, std::vector<BYTE>* copy) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE) return 1;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.h, &high);
    if (size == INVALID_FILE_SIZE || high != 0) return 1;
    copy->clear();
    if (size == 0) return 0;
    Handle mapping(CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.h) return 1;
    const void* view = MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
    if (!view) return 1;
    try {
        copy->assign(static_cast<const BYTE*>(view), static_cast<const BYTE*>(view) + size);
    } catch (...) {
        UnmapViewOfFile(view);
        return 4;
    }
    UnmapViewOfFile(view);
    return 0;
}

bool GetDataFilePath(HANDLE printer, std::u16string* path) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W)) return false;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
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

void AttachModelConfig(ModelHandle* handle) {
    Cfg_AttachModelConfig(handle);
    Dme_AttachFieldMap(handle);
}

void ReleaseModelConfig(ModelHandle* handle) {
    Cfg_FreeSpecialSettings(static_cast<SpecialSettings*>(handle->specialSettings));
    handle->specialSettings = nullptr;
    Dme_DestroyFieldMap(Dme_FieldMapOf(handle));
    handle->dmeFieldMap = nullptr;
}

}  // namespace mdlp
