// The answer file is made only in the user's own driver data folder, where the renderer takes
// such files from (never at a drive root, as a missing Windows directory would otherwise give),
// and a failed temporary name stops the hand-off before anything is written. A one-time file
// counts only when it is one the driver made there. The front-end library is named by a
// resource text that must be a bare file name; it is loaded from the driver folder alone.
#include "ui/library/fax_front_end.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/jobheader/fax_attributes.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/driver_data_path.h"
#include "setting_ids.h"
#include "ui/library/document_events.h"
#include "ui/library/job_devmode_build.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/user_windows.h"

namespace {

constexpr BYTE kFaxJobType = 5;
constexpr WORD kFrontEndMode = 0x1011;  // printer-level bit: the front end runs in mode 2
constexpr DWORD kModeFull = 2;
constexpr UINT kStringWorkFolder = 9367;
constexpr UINT kStringRegistryKey = 9368;
constexpr UINT kStringFaxFolder = 9369;
constexpr UINT kStringLibrary = 9370;

std::u16string LoadText(UINT id) {
    WCHAR buffer[MAX_PATH] = {};
    LoadStringW(Sys_GetResourceModule(), id, buffer, MAX_PATH);
    return buffer;
}

// Each folder is made when it cannot be entered; the current folder is kept.
void EnsureFolder(const std::u16string& folder) {
    if (folder.empty()) return;
    if (!SetCurrentDirectoryW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
}

// The folder and each folder above it, made where missing.
bool MakeFolders(const std::u16string& folder) {
    for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos;
         at = folder.find(u'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool BareFileName(const std::u16string& name) {
    return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos && name != u"." &&
           name != u"..";
}

class WindowDisabled {
  public:
    WindowDisabled() : window_(GetActiveWindow()) {
        if (window_) EnableWindow(window_, FALSE);
    }
    ~WindowDisabled() {
        if (window_) EnableWindow(window_, TRUE);
    }
    HWND Window() const { return window_; }

  private:
    HWND window_;
};

// A one-time file that is not the driver's own counts as one that cannot be opened.
int CheckOneTimeFile(const WCHAR* name) {
    std::u16string full;
    if (!Fax_OneTimeFilePath(name, &full)) return kUiFailed;
    HANDLE file = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kUiFailed;
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size != INVALID_FILE_SIZE && size > 0 ? 1 : kUiFailed;
}

}  // namespace

int Ui_StartDocFax(HDC dc, HANDLE printer, const DOCINFOW*) {
    if (!dc) return kUiFailed;
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r) return 1;
    LONG type = 0, kit = 0;
    Ddm_GetInt(setting::kJobType, r->jobSettings, r->printerSettings, &type);
    Ddm_GetInt(setting::kOptionFaxKit, r->jobSettings, r->printerSettings, &kit);
    if ((type & 0xFF) != kFaxJobType || kit == 0) return 1;

    WCHAR current[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    WCHAR windows[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    std::u16string faxFolder;
    if (length >= 1 && length <= MAX_PATH) {
        faxFolder = std::u16string(windows, 1) + LoadText(kStringFaxFolder);
        std::u16string grandparent = faxFolder;
        for (int i = 0; i < 2; ++i) {
            const size_t cut = grandparent.rfind(u'\\');
            grandparent = cut == std::u16string::npos ? u"" : grandparent.substr(0, cut);
        }
        EnsureFolder(grandparent);
        EnsureFolder(faxFolder);
    }
    const std::u16string workFolder = faxFolder + LoadText(kStringWorkFolder);
    EnsureFolder(workFolder);
    SetCurrentDirectoryW(current);
    const std::u16string keyName = LoadText(kStringRegistryKey);
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, keyName.c_str(), &key) == ERROR_SUCCESS) {
        std::vector<WCHAR> value(261, 0);
        std::copy_n(workFolder.begin(), std::min<size_t>(workFolder.size(), 260), value.begin());
        RegSetValueW(key, nullptr, REG_SZ, value.data(), 522);
        RegCloseKey(key);
    }

    const WindowDisabled disabled;
    const WCHAR* oneTime = Ddm_GetTypedText(r->jobSettings, nullptr, setting::kOneTimeFile);
    if (oneTime && oneTime[0]) return CheckOneTimeFile(oneTime);

    // Without a front end nothing gives the fax its details, and the renderer drops a fax job
    // without an answer file at its first page: the document goes on as a print.
    const auto withoutFrontEnd = [r] {
        r->plainPrint = 1;
        Ui_ApplyPlainPrint(r, r->jobSettings);
        return 1;
    };
    const std::u16string libraryName = LoadText(kStringLibrary);
    WCHAR folder[MAX_PATH + 1] = {};
    if (!BareFileName(libraryName) || !Sys_GetDriverFolder(folder, sizeof folder))
        return withoutFrontEnd();
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += libraryName + u".DLL";
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library) return withoutFrontEnd();
    auto start = reinterpret_cast<PFN_StartDocFax>(GetProcAddress(library, "StartDocFax"));
    if (!start) {
        FreeLibrary(library);
        return withoutFrontEnd();
    }
    std::vector<BYTE> buffer(kFaxAnswerBytes, 0);
    std::copy_n(reinterpret_cast<const BYTE*>(keyName.c_str()),
                std::min<size_t>(keyName.size() * sizeof(WCHAR), kFaxAnswerBytes - 2),
                buffer.begin());
    LONG full = 0;
    Ddm_GetInt(kFrontEndMode, r->jobSettings, r->printerSettings, &full);
    const DWORD mode = full ? kModeFull : 0;
    int result = 1;
    if (!start(Sys_GetResourceModule(), disabled.Window(), buffer.data(), mode)) {
        result = kUiFailed;
    } else {
        const std::u16string own = Dpf_DriverDataFolder();
        WCHAR name[MAX_PATH + 1] = {};
        // The unique number 0 makes the file itself, so no other can be there under its name.
        if (!MakeFolders(own) || !GetTempFileNameW(own.c_str(), u"QTF", 0, name)) {
            result = kUiFailed;
        } else {
            const WCHAR* text = name;
            Ddm_SetValue(
                setting::kFaxAnswerFile, r->jobSettings, r->printerSettings, kDdmText,
                static_cast<LONG>((std::char_traits<char16_t>::length(name) + 1) * sizeof(WCHAR)),
                &text);
            HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      TRUNCATE_EXISTING, 0, nullptr);
            DWORD written = 0;
            if (file == INVALID_HANDLE_VALUE ||
                !WriteFile(file, buffer.data(), kFaxAnswerBytes, &written, nullptr) ||
                written != kFaxAnswerBytes)
                result = kUiFailed;
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    }
    FreeLibrary(library);
    return result;
}
