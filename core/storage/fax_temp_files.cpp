// Direct-fax temporary files. Registry and file failures are silent: a record that cannot be
// written is missing, a file that cannot be deleted stays. The records are the user's own
// registry values and could name any file, so the purge opens and deletes only files where the
// sheets create theirs: directly in the user's temporary folder, or in the user's driver data
// folder by the rule every reader of a document-property file keeps; the record of any other
// file stays while its owner lives.
#include "core/storage/fax_temp_files.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "ddm/doc_prop_split.h"
#include "ddm/shared/driver_data_path.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"

namespace {

constexpr DWORD kMaxValueNameChars = 259;  // longer names are skipped
constexpr DWORD kFileNameChars = sizeof(DFaxInfo::fileName) / sizeof(WCHAR);
constexpr int kMaxParentChain = 1024;  // against a cycle in the window table
constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000;
constexpr size_t kShortHeadOffset = 18, kLongHeadOffset = 100;

std::u16string EntryName(unsigned long n) {
    WCHAR name[32];
    wsprintfW(name, u"%s%lu", kFaxTempValuePrefix, n);
    return name;
}

// The entry of a value that belongs to the list; false for other values and unreadable ones.
bool ReadEntry(HKEY key, const WCHAR* name, DFaxInfo* info) {
    if (!Fax_IsTempFileValueName(name)) return false;
    BYTE bytes[sizeof(DFaxInfo)];
    DWORD type = 0, size = sizeof bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        size != sizeof bytes)
        return false;
    std::memcpy(info->fileName, bytes, sizeof info->fileName);
    info->fileName[kFileNameChars - 1] = 0;
    info->window = le::Load64(bytes + offsetof(DFaxInfo, window));
    info->instance = le::Load64(bytes + offsetof(DFaxInfo, instance));
    return true;
}

// The name of the value at `index`; false at the end of the values. `*skip` is set for names
// too long to take.
bool ValueNameAt(HKEY key, DWORD index, WCHAR (&name)[kMaxValueNameChars + 1], bool* skip) {
    DWORD length = kMaxValueNameChars + 1;
    const LONG r = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    *skip = r != ERROR_SUCCESS;
    return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
}

// Directly in the user's temporary folder: its folder part is that folder, and its name is a
// plain name.
bool InTempFolder(const WCHAR* path) {
    WCHAR temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return false;
    std::u16string folder(temp);
    if (folder.back() != u'\\') folder.push_back(u'\\');
    const std::u16string_view file(path);
    if (file.size() <= folder.size()) return false;
    const std::u16string head(file.substr(0, folder.size()));
    if (lstrcmpiW(head.c_str(), folder.c_str()) != 0) return false;
    const std::u16string_view name = file.substr(folder.size());
    return name != u"." && name != u".." && name.find_first_of(u"\\/:") == name.npos;
}

// Where the sheets make their files: the temporary folder, and the driver data folder, which
// holds the document-property files the sheets register on OK. `*file` is the name to open and
// delete: a name in the driver data folder as that folder's rule resolved it.
bool SheetsOwnFile(const WCHAR* path, std::u16string* file) {
    if (InTempFolder(path)) {
        file->assign(path);
        return true;
    }
    return Dpf_AllowedPath(path, file);
}

bool OwnerAlive(const DFaxInfo& info) {
    const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(info.window));
    return IsWindow(window) &&
           static_cast<ULONGLONG>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == info.instance;
}

bool YoungerThanAWeek(HANDLE file) {
    FILETIME written{}, now{};
    if (!GetFileTime(file, nullptr, nullptr, &written)) return false;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG w = ULONGLONG{written.dwHighDateTime} << 32 | written.dwLowDateTime;
    const ULONGLONG t = ULONGLONG{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return w > t || (t - w) < kFaxTempFileKeepSeconds * kFileTimeUnitsPerSecond;
}

// Whether the entry goes; the file `*deleteFile` names goes with it when that is not empty.
bool IsStale(const DFaxInfo& info, std::u16string* deleteFile) {
    deleteFile->clear();
    std::u16string name;
    // A file elsewhere is never looked at, so its record is judged by its owner alone: kept
    // while the owner may still need it, dropped (the file left alone) once the owner is gone.
    if (!SheetsOwnFile(info.fileName, &name)) return !OwnerAlive(info);
    const FileHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return true;
    if (OwnerAlive(info) || YoungerThanAWeek(file.get())) return false;
    *deleteFile = std::move(name);
    return true;
}

std::u16string WithSuffix(const WCHAR* root, const WCHAR* suffix) {
    std::u16string path(root);
    if (!path.empty() && path.back() != u'\\') path.push_back(u'\\');
    if (suffix) path.append(suffix);
    return path;
}

}  // namespace

int Fax_IsTempFileValueName(const WCHAR* name) {
    if (!name) return 0;
    for (const WCHAR* p = kFaxTempValuePrefix; *p; ++p, ++name)
        if (*name != *p) return 0;
    return 1;
}

void Fax_AddTempFileRecord(const WCHAR* keyPath, const WCHAR* fileName, HWND window,
                           HINSTANCE instance) {
    // A name that does not fit would be recorded cut, naming another file.
    if (!keyPath || !fileName || static_cast<DWORD>(lstrlenW(fileName)) >= kFileNameChars) return;
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &created, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const KeyPtr key(created);
    const auto windowValue = static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(window));
    const auto instanceValue = static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(instance));
    WCHAR name[kMaxValueNameChars + 1];
    bool skip = false;
    for (DWORD index = 0; ValueNameAt(key.get(), index, name, &skip); ++index) {
        DFaxInfo info{};
        if (skip || !ReadEntry(key.get(), name, &info)) continue;
        if (lstrcmpiW(info.fileName, fileName) == 0 && info.window == windowValue &&
            info.instance == instanceValue)
            return;
    }
    for (unsigned long n = 1; n != 0; ++n) {
        const std::u16string entry = EntryName(n);
        if (RegQueryValueExW(key.get(), entry.c_str(), nullptr, nullptr, nullptr, nullptr) !=
            ERROR_FILE_NOT_FOUND)
            continue;
        BYTE bytes[sizeof(DFaxInfo)] = {};
        std::memcpy(bytes, fileName, (lstrlenW(fileName) + 1) * sizeof(WCHAR));
        le::Store64(bytes + offsetof(DFaxInfo, window), windowValue);
        le::Store64(bytes + offsetof(DFaxInfo, instance), instanceValue);
        RegSetValueExW(key.get(), entry.c_str(), 0, REG_BINARY, bytes, sizeof bytes);
        return;
    }
}

void Fax_PurgeTempFiles(const WCHAR* keyPath) {
    if (!keyPath) return;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS)
        return;
    const KeyPtr key(opened);
    WCHAR name[kMaxValueNameChars + 1];
    bool skip = false;
    DWORD index = 0;
    while (ValueNameAt(key.get(), index, name, &skip)) {
        DFaxInfo info{};
        std::u16string deleteFile;
        if (skip || !ReadEntry(key.get(), name, &info) || !IsStale(info, &deleteFile) ||
            RegDeleteValueW(key.get(), name) != ERROR_SUCCESS) {
            ++index;
            continue;
        }
        if (!deleteFile.empty()) DeleteFileW(deleteFile.c_str());
        index = 0;  // the values after the deleted one have moved
    }
}

int Fax_BuildTempFileKeyPath(ModelHandle* model, int which, const WCHAR* suffix, WCHAR* path,
                             DWORD length) {
    if (!model || !path || length == 0) return 0;
    WCHAR* root = nullptr;
    const int r = Ddd_GetRegistryKeyPath(model->model, which, &root);
    const std::u16string full = r == kDddOk && root && *root ? WithSuffix(root, suffix) : u"";
    Ddd_FreeBlock(root);
    if (full.empty() || full.size() >= length) return 0;
    std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    return 1;
}

namespace {

// Purges both of the model's lists, leaving the second one's key in `b`; false when their keys
// cannot be named.
bool PurgeModelTempFileLists(ModelHandle* model, WCHAR (&b)[MAX_PATH]) {
    WCHAR a[MAX_PATH];
    if (!Fax_BuildTempFileKeyPath(model, 0, kFaxListASuffix, a, MAX_PATH) ||
        !Fax_BuildTempFileKeyPath(model, 1, kFaxListBSuffix, b, MAX_PATH))
        return false;
    Fax_PurgeTempFiles(a);
    Fax_PurgeTempFiles(b);
    return true;
}

}  // namespace

void Fax_CleanTempFileLists(ModelHandle* model, const WCHAR* rootA, const WCHAR* rootB) {
    if (model) {
        WCHAR b[MAX_PATH];
        PurgeModelTempFileLists(model, b);
        return;
    }
    if (!rootA || !rootB) return;
    Fax_PurgeTempFiles(WithSuffix(rootA, kFaxListASuffix).c_str());
    Fax_PurgeTempFiles(WithSuffix(rootB, kFaxListBSuffix).c_str());
}

void Fax_RegisterTempFile(ModelHandle* model, HWND window, const WCHAR* fileName) {
    WCHAR b[MAX_PATH];
    if (!PurgeModelTempFileLists(model, b)) return;
    HWND top = window;
    for (int i = 0; i < kMaxParentChain; ++i) {
        HWND parent = GetParent(top);
        if (!parent) break;
        top = parent;
    }
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    Fax_AddTempFileRecord(b, fileName, top, instance);
}

int Fax_BuildSendListBlock(int count, const SheetFaxList* list, BYTE* block) {
    if (!list || !block) return 0;
    std::memcpy(block, kFaxTag, kDpfTagBytes);
    le::Store16(block + kFaxCountOffset, static_cast<WORD>(count > 0 ? count : 0));
    std::memcpy(block + kShortHeadOffset, list->shortHead, sizeof list->shortHead);
    std::memcpy(block + kLongHeadOffset, list->longHead, sizeof list->longHead);
    if (count <= 0) return 1;
    std::unique_ptr<const void*[]> taken(new (std::nothrow) const void*[count]);
    if (!taken) return 0;
    ListNode* next = nullptr;
    const void* data = Lst_First(list->entries, &next);
    for (int i = 0; i < count; ++i) {
        if (!data) return 0;
        taken[i] = data;
        data = i + 1 < count ? Lst_Next(next, &next) : nullptr;
    }
    // The destinations go into the block last first.
    for (int i = 0; i < count; ++i)
        std::memcpy(block + kFaxHeadSize + static_cast<size_t>(i) * kFaxEntrySize,
                    taken[count - 1 - i], kFaxEntrySize);
    return 1;
}
