// The fax page of the document sheets of fax class 4, in its two layouts (template 6011 with
// capability bit 41), and the procedures of dialogs 53 and 54 of the Main page.
#include "ui/pages/fax_page.h"

#include <string>

#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/message_dispatch.h"
#include "win/commdlg.h"
#include "win/prsht.h"
#include "win/registry.h"

// Passes the messages of dialogs 52, 53 and 54 to the shared dialog contract and supplies the
// handlers and tables behind page 52. At activation the page's own handler enables or greys two
// controls from the current settings. A click on the phonebook button prepares a folder, writes
// its path under a registry key, then loads a DLL from the driver folder and hands it the same key
// name, so folder and key come before the call. Two entries share the same items and differ in the
// dialog template.
INT_PTR CALLBACK Ui_FaxPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 52, kKindTabPage);
}

INT_PTR CALLBACK Ui_Dialog53Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 53, kKindModalDialog);
}

INT_PTR CALLBACK Ui_Dialog54Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 54, kKindModalDialog);
}

namespace {

constexpr WORD kPhonebookAllowed = 4125;
constexpr WORD kJobType = 334;
constexpr LONG kFaxJob = 5;
constexpr int kJobTypeControl = 1090;
constexpr UINT kPhonebookTail = 9367;
constexpr UINT kRegistryKey = 9368;
constexpr UINT kFaxFolder = 9369;
constexpr UINT kFrontEndLibrary = 9370;
constexpr int kTextChars = 260;

// The export is called through this type without any check, so the arguments and the calling
// convention here must agree with the DLL.
typedef void(WINAPI* PFN_uiPhonebook)(HWND owner, const WCHAR* keyName);

// An id without a string gives an empty result, because the buffer starts zeroed and the return
// value of LoadStringW is not needed. Text beyond 260 characters is cut.
std::u16string LoadText(UINT id) {
    WCHAR text[kTextChars + 1] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, kTextChars + 1);
    return text;
}

// Existence is asked of the file system by the full path; the current directory is the whole
// process's and is never used for it.
void EnsureFolder(const std::u16string& path) {
    // CreateDirectoryW makes one level only, so callers pass parents before children. An empty
    // path, as CutAtLastBackslash gives when no parent is left, ends here.
    if (path.empty() || Utl_IsFolderAccessible(path.c_str())) return;
    CreateDirectoryW(path.c_str(), nullptr);
}

// A trailing backslash counts as the last one: "X:\A\B\" gives "X:\A\B", and a second cut gives
// "X:\A".
std::u16string CutAtLastBackslash(const std::u16string& path) {
    const size_t at = path.rfind(u'\\');
    return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}

// A file name without a folder, so the library can only come from the driver folder.
bool BareFileName(const std::u16string& name) {
    return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos && name != u"." &&
           name != u"..";
}

// The control is made visible in either case and only its enabled state varies. An id the template
// lacks is passed over.
void ShowEnabled(HWND dialog, int id, bool enabled) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    EnableWindow(control, enabled ? TRUE : FALSE);
    ShowWindow(control, SW_SHOW);
}

}  // namespace

int Ui_PreparePhonebookFolder(std::u16string* folder) {
    if (!folder) return 0;
    WCHAR windows[kTextChars + 1] = {};
    const UINT length = GetWindowsDirectoryW(windows, kTextChars);
    std::u16string base;
    // GetWindowsDirectoryW returns 0 on failure and the size it needs when the buffer is too
    // small, so a length above 260 means there is no path to use.
    if (length > 0 && length <= kTextChars) {
        // Only the drive letter is kept: "C:\Windows" leaves "C", and the resource text has to
        // continue from the colon.
        base.assign(1, windows[0]);
        base += LoadText(kFaxFolder);
        // The folder's parents first: the copy cut at its last backslash and at the one before.
        const std::u16string inner = CutAtLastBackslash(base);
        EnsureFolder(CutAtLastBackslash(inner));
        EnsureFolder(inner);
    } else {
        // Without the Windows folder the phonebook lives in the user's own folder, never in a
        // folder found through the current directory.
        for (int id : {CSIDL_PERSONAL, CSIDL_PROFILE}) {
            WCHAR own[MAX_PATH] = {};
            // A folder that is known but does not exist answers S_FALSE, so the test for S_OK
            // moves on to the next candidate.
            if (SHGetFolderPathW(nullptr, id, nullptr, 0, own) != S_OK) continue;
            base = own;
            if (!base.empty() && base.back() != u'\\') base += u'\\';
            break;
        }
        // The caller's string is still untouched at this point.
        if (base.empty()) return 0;
    }
    // The base has to exist before the folder below it can be created.
    EnsureFolder(base);
    *folder = base + LoadText(kPhonebookTail);
    EnsureFolder(*folder);
    const std::u16string keyName = LoadText(kRegistryKey);
    HKEY key = nullptr;
    if (!keyName.empty() && RegCreateKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0,
                                            KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        // The null name writes the key's default value. The size is in bytes and includes the
        // terminating null: a path of 20 characters is stored as 42 bytes.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                       static_cast<DWORD>((folder->size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    // The 1 says that a path was composed; failures to create the folder or write the key are not
    // reflected in it.
    return 1;
}

INT_PTR Ui_FaxPageOnNotify(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                           const DialogItem*, const void*) {
    // The settings are read again at each activation, so a job type changed on another page shows
    // when the user returns here.
    if (message != WM_NOTIFY || !lParam || !context ||
        reinterpret_cast<const NMHDR*>(lParam)->code != static_cast<UINT>(PSN_SETACTIVE))
        return 0;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    LONG allowed = 0, jobType = 0;
    if (!Sht_GetContextSettings(context, &settings, &printerData) ||
        Ddm_GetInt(kPhonebookAllowed, settings, printerData, &allowed) != 1)
        return 0;
    ShowEnabled(context->window, kPhonebookButton, allowed != 0);
    // The phonebook button is already set by now and keeps that state if the job type cannot be
    // read.
    if (Ddm_GetInt(kJobType, settings, printerData, &jobType) != 1) return 0;
    ShowEnabled(context->window, kJobTypeControl, jobType == kFaxJob);
    return 0;
}

INT_PTR Ui_FaxPhonebookButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    if (message != WM_COMMAND)
        return Ctl_PushButtonBehaviour(context, message, wParam, lParam, item, typeData);
    if (!context || LOWORD(wParam) != kPhonebookButton || HIWORD(wParam) != BN_CLICKED) return 0;
    std::u16string folder;
    // A folder or key that cannot be made does not stop the call: the phonebook may still open.
    Ui_PreparePhonebookFolder(&folder);
    const std::u16string libraryName = LoadText(kFrontEndLibrary);
    WCHAR driverFolder[MAX_PATH + 1] = {};
    // The size goes in as bytes, 522 for the 261 characters, not as a character count.
    if (!BareFileName(libraryName) || !Sys_GetDriverFolder(driverFolder, sizeof driverFolder))
        return 0;
    std::u16string path = driverFolder;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += libraryName + u".DLL";
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library) return 0;
    auto phonebook = reinterpret_cast<PFN_uiPhonebook>(GetProcAddress(library, "uiPhonebook"));
    if (!phonebook) {
        FreeLibrary(library);
        return 0;
    }
    const std::u16string keyName = LoadText(kRegistryKey);
    // The function's code lives in the library, so FreeLibrary may only follow once the call has
    // returned.
    phonebook(context->window, keyName.c_str());
    FreeLibrary(library);
    return 1;
}

namespace {

// The button carries no action of its own because Ui_FaxPhonebookButton handles the click itself
// and leaves only other messages to the push button code.
constexpr ButtonAction kPhonebookAction = {kButtonNothing, nullptr};
const DialogItem kFaxPageItems[] = {
    {kDialogItself, 0, nullptr, 0, Ui_FaxPageOnNotify, nullptr, kNoStringId, kNoStringId, nullptr},
    {kPhonebookButton, 0, nullptr, kControlPushButton, Ui_FaxPhonebookButton, &kPhonebookAction,
     kNoStringId, kNoStringId, nullptr},
};
// The 2 is the row count of kFaxPageItems, here and in the variant, and must change with that
// table.
const DialogLayout kFaxPageLayout = {kFaxPageItems, 2, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogLayout kFaxPageVariantLayout = {kFaxPageItems, 2,       kTabPageHelpContext,
                                            nullptr,       nullptr, 0};

// The index 52 must stay the same in the descriptors, the entries and the call in Ui_FaxPageProc.
const DialogDescriptor kFaxPageDescriptor = {517, Ui_FaxPageProc, 52, kNoStringId, 0, nullptr, 0};
const DialogDescriptor kFaxPageVariantDescriptor = {6011, Ui_FaxPageProc, 52, kNoStringId,
                                                    0,    nullptr,        0};

}  // namespace

const DialogEntry kFaxPageEntry = {52, &kFaxPageLayout, &kFaxPageDescriptor};
const DialogEntry kFaxPageVariantEntry = {52, &kFaxPageVariantLayout, &kFaxPageVariantDescriptor};
