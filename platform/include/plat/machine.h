// Services of our Windows layer that have no Windows name: the machine root that holds the
// virtual Windows namespace and every persistent store, path mapping, UTF-16 helpers and the
// reset of process-wide state between tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace plat {

// The folder on disk that stands for the machine: drive C: is <root>/c, the registry and the
// spooler live in <root>/system. Taken from VQ_MACHINE_ROOT, else a folder under the user's
// data directory.
std::string MachineRoot();
void SetMachineRoot(const std::string& hostFolder);
// Changes with every SetMachineRoot, so that what is kept per root (the stores' connections)
// can tell it is still current without copying the root.
uint64_t MachineRootGeneration();

// Maps a Windows path ("C:\Windows\x.dll", "\x", "relative\x") to a host path inside the
// machine root. Existing components are found case-insensitively; components that do not exist
// yet are kept as given. Refuses (answers false with a Win32 error) a path that leaves the
// root through "..", passes a symbolic link, names a network share or holds characters Windows
// forbids in names.
bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error);

// The absolute, normalised Windows form of a path ("C:\A\B"), resolved against the current
// directory; false with a Win32 error where MapPath would refuse it lexically.
bool FullWindowsPath(std::u16string_view windowsPath, std::u16string* full, DWORD* error);

// The process's current directory in Windows form, "C:\" until changed.
std::u16string CurrentDirectory();
void SetCurrentDirectoryPath(std::u16string_view fullWindowsPath);

// The simulated user this process runs as: the HKEY_CURRENT_USER hive, the spooler's job owner
// and GetUserNameW answer for this user. Defaults to $USER (else "user").
std::u16string CurrentUser();
void SetCurrentUser(std::u16string_view name);

// UTF-16 helpers for tools and tests; invalid sequences become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(const WCHAR* text);
std::u16string FromUtf8(std::string_view text);
size_t WideLength(const WCHAR* text);
// The layer's one rule for a caller's text that Windows bounds: its characters when it ends
// within `limit` characters, else nullopt (null text too). Nothing past the bound is read, and a
// longer text is refused rather than cut, so that no call stores less than it was given; each
// call answers a refusal with the error Windows documents for it.
std::optional<std::u16string_view> BoundedWide(const WCHAR* text, size_t limit);

// The case folding of Windows names (registry keys, file names, form names): ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic and full-width Latin fold to upper case.
WCHAR FoldCase(WCHAR c);
// The text with every character folded: the key under which a name is found in any case.
std::u16string FoldedText(std::u16string_view text);
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Every module of the layer with process-wide state registers a reset; tests call ResetAll.
// A library that can be unloaded (a driver library carrying such state) unregisters its reset
// as it goes, so that no reset is left pointing into unmapped code.
void RegisterReset(void (*reset)());
void UnregisterReset(void (*reset)());
void ResetAll();

// Kernel objects behind HANDLEs. CloseHandle drops the table's reference; an operation that
// is waiting on an object keeps its own reference, so closing never pulls it away mid-wait.
struct KernelObject {
    virtual ~KernelObject() = default;
};
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace plat
