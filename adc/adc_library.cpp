// The library bindings. The RIR entries are bound lazily, each at its first use after a load;
// the answers for a missing library or entry are the table's, so a partial RIR build degrades
// to "not supported" instead of crashing.
#include "adc_library.h"

#include <cstring>

namespace adc {
namespace {

// Binds two optional DLLs at run time and forwards calls to their entries. A given path is first
// reduced to a file directly in the module's folder, and a refused path stays empty, so nothing is
// loaded for it. An RIR call goes through Resolve, which loads the library and looks up the entry
// under the object's lock, then runs the entry with the lock released. Port-address calls go
// through Ask, which holds one process-wide lock during the call as well. The name table is
// indexed by the Entry enum, so both must keep the same order.
constexpr const char* kRirEntryNames[AdcRirLibrary::kEntryCount] = {
    "RIRInit",
    "RIRUnInit",
    "RIRFindDeviceSNMP",
    "RIRFindAddFilter",
    "RIRFindClearFilter",
    "RIRGetDeviceNext",
    "RIRInitDevice",
    "RIRIsSupportedOID",
    "RIRRefreshOptions",
    "RIRGetOptionValueBoolean",
    "RIRGetOptionValueInteger",
    "RIRGetOptionValueUInteger",
    "RIRGetOptionValueString",
    "RIRTransportAvailable",
    "RIRCommandString",
    "RIRGetNumberOfInputTrayInfo",
    "RIRGetInputTrayInfo",
};

// Statically initialised, so the first binding of a process never races its creation.
std::mutex g_portLock;
std::atomic<int> g_portBindings{0};

// Adc_MapRirResult turns this -1 into kAdcFailed, the same as a general failure of the library.
constexpr int kNotAvailable = -1;

char Lower(char c) {
    // Folds ASCII letters only, so the comparison does not depend on the locale, and other bytes
    // must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithFolder(const char* path, const char* folder) {
    for (; *folder; ++folder, ++path)
        if (Lower(*path) != Lower(*folder)) return false;
    return true;
}

bool HasParentStep(const char* path) {
    for (const char* p = path; (p = std::strstr(p, "..")) != nullptr; p += 2) {
        const bool startsStep = p == path || p[-1] == '\\' || p[-1] == '/';
        const bool endsStep = p[2] == '\0' || p[2] == '\\' || p[2] == '/';
        // Both sides must be a separator or an end of the text: "..\x.dll" is refused, while
        // "a..b.dll" is an ordinary file name.
        if (startsStep && endsStep) return true;
    }
    return false;
}

template <class Fn>
Fn As(FARPROC proc) {
    return reinterpret_cast<Fn>(proc);
}

}  // namespace

// The output is empty for any refusal, and that is the only sign of it. The folder and the name
// are joined without adding a separator, so ModuleFolder has to end with one.
void ResolveLibraryPath(const char* given, char (&out)[MAX_PATH]) {
    out[0] = '\0';
    if (!given || !*given || HasParentStep(given)) return;
    const char* folder = ModuleFolder();
    const size_t length = std::strlen(given);
    if (length > 1 && given[1] == ':') {
        if (length >= MAX_PATH || !StartsWithFolder(given, folder)) return;
        // With the folder C:\P\, c:\p\x.dll is accepted and C:\P\sub\x.dll is not, because no
        // separator may follow the folder.
        if (std::strpbrk(given + std::strlen(folder), "\\/")) return;
        std::memcpy(out, given, length + 1);
        return;
    }
    // Without a drive only a bare file name passes, so relative folders and network paths are
    // refused.
    if (std::strpbrk(given, "\\/:")) return;
    const size_t folderLength = std::strlen(folder);
    // The sum must stay below MAX_PATH, since the terminator needs the last place.
    if (folderLength + length >= MAX_PATH) return;
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, given, length + 1);
}

AdcLibrary::AdcLibrary(const char* path) {
    ResolveLibraryPath(path, path_);
}

AdcLibrary::~AdcLibrary() {
    if (module_) FreeLibrary(module_);
}

// A failed load leaves module_ null, so the next call tries again.
bool AdcLibrary::EnsureLoaded() {
    if (!module_ && path_[0]) {
        ActivationScope scope;
        // The altered search looks for the library's own dependencies in that library's folder
        // first, which requires the full path built above.
        module_ = LoadLibraryExA(path_, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ResetEntries();
    }
    return module_ != nullptr;
}

void AdcLibrary::Unload() {
    if (!module_) return;
    // Cached entries are dropped before the code they point to goes away.
    ResetEntries();
    FreeLibrary(module_);
    module_ = nullptr;
}

// Unload clears module_, so the base destructor finds nothing left to free.
AdcRirLibrary::~AdcRirLibrary() {
    Unload();
}

bool AdcRirLibrary::EnsureLoaded() {
    std::lock_guard guard(lock_);
    return AdcLibrary::EnsureLoaded();
}

void AdcRirLibrary::Unload() {
    std::lock_guard guard(lock_);
    AdcLibrary::Unload();
}

// Takes no lock of its own: the load and unload paths call it while holding lock_, which cannot be
// taken twice.
void AdcRirLibrary::ResetEntries() {
    for (FARPROC& entry : entries_)
        entry = nullptr;
}

FARPROC AdcRirLibrary::Resolve(Entry entry) {
    std::lock_guard guard(lock_);
    // The base version is named on purpose, since this class's EnsureLoaded would take lock_ a
    // second time and hang.
    if (!AdcLibrary::EnsureLoaded()) return nullptr;
    // A failed lookup stays null and is repeated at the next call.
    if (!entries_[entry]) entries_[entry] = GetProcAddress(module_, kRirEntryNames[entry]);
    return entries_[entry];
}

int AdcRirLibrary::Init(RirHandle* out) {
    FARPROC fn = Resolve(kInit);
    return Store(fn ? As<int (*)(RirHandle*)>(fn)(out) : kNotAvailable);
}

// With the library unloaded this call would load it again, so sessions are to be ended before
// Unload.
void AdcRirLibrary::UnInit(RirHandle handle) {
    if (FARPROC fn = Resolve(kUnInit)) As<void (*)(RirHandle)>(fn)(handle);
}

int AdcRirLibrary::FindDeviceSnmp(RirHandle handle, const char* address, int protocol,
                                  ULONG timeoutMs, ULONG retries, int* found) {
    FARPROC fn = Resolve(kFindDeviceSnmp);
    using Fn = int (*)(RirHandle, const char*, int, ULONG, ULONG, int*);
    return Store(fn ? As<Fn>(fn)(handle, address, protocol, timeoutMs, retries, found)
                    : kNotAvailable);
}

int AdcRirLibrary::FindAddFilter(RirHandle handle, const char* filter) {
    FARPROC fn = Resolve(kFindAddFilter);
    return Store(fn ? As<int (*)(RirHandle, const char*)>(fn)(handle, filter) : kNotAvailable);
}

void AdcRirLibrary::FindClearFilter(RirHandle handle) {
    if (FARPROC fn = Resolve(kFindClearFilter)) As<void (*)(RirHandle)>(fn)(handle);
}

int16_t AdcRirLibrary::GetDeviceNext(RirHandle handle, char* address, char* modelName,
                                     char* reserved, char* sysObjectId) {
    FARPROC fn = Resolve(kGetDeviceNext);
    using Fn = int16_t (*)(RirHandle, char*, char*, char*, char*);
    // The fallback here is 0 and not kNotAvailable, because -1 would read as true to a caller that
    // tests for nonzero.
    return fn ? As<Fn>(fn)(handle, address, modelName, reserved, sysObjectId) : 0;
}

int AdcRirLibrary::InitDevice(RirHandle handle, const char* address, int protocol, ULONG timeoutMs,
                              ULONG retries) {
    FARPROC fn = Resolve(kInitDevice);
    using Fn = int (*)(RirHandle, const char*, int, ULONG, ULONG);
    return Store(fn ? As<Fn>(fn)(handle, address, protocol, timeoutMs, retries) : kNotAvailable);
}

int16_t AdcRirLibrary::IsSupportedOid(RirHandle handle, const char* oid) {
    // A library without the model check cannot tell that the printer is the driver's model, so
    // it supports none.
    FARPROC fn = Resolve(kIsSupportedOid);
    return fn ? As<int16_t (*)(RirHandle, const char*)>(fn)(handle, oid) : 0;
}

int AdcRirLibrary::RefreshOptions(RirHandle handle) {
    FARPROC fn = Resolve(kRefreshOptions);
    return Store(fn ? As<int (*)(RirHandle)>(fn)(handle) : kNotAvailable);
}

int AdcRirLibrary::GetOptionValueBoolean(RirHandle handle, const char* name, int16_t index,
                                         int16_t* out) {
    FARPROC fn = Resolve(kGetOptionValueBoolean);
    using Fn = int (*)(RirHandle, const char*, int16_t, int16_t*);
    return Store(fn ? As<Fn>(fn)(handle, name, index, out) : kNotAvailable);
}

int AdcRirLibrary::GetOptionValueInteger(RirHandle handle, const char* name, int16_t index,
                                         LONG* out) {
    FARPROC fn = Resolve(kGetOptionValueInteger);
    using Fn = int (*)(RirHandle, const char*, int16_t, LONG*);
    return Store(fn ? As<Fn>(fn)(handle, name, index, out) : kNotAvailable);
}

int AdcRirLibrary::GetOptionValueUInteger(RirHandle handle, const char* name, int16_t index,
                                          ULONG* out) {
    FARPROC fn = Resolve(kGetOptionValueUInteger);
    using Fn = int (*)(RirHandle, const char*, int16_t, ULONG*);
    return Store(fn ? As<Fn>(fn)(handle, name, index, out) : kNotAvailable);
}

// The entry is given no capacity, so the caller must provide room for the longest value it asks
// for.
int AdcRirLibrary::GetOptionValueString(RirHandle handle, const char* name, int16_t index,
                                        char* out) {
    FARPROC fn = Resolve(kGetOptionValueString);
    using Fn = int (*)(RirHandle, const char*, int16_t, char*);
    return Store(fn ? As<Fn>(fn)(handle, name, index, out) : kNotAvailable);
}

int16_t AdcRirLibrary::TransportAvailable(int protocol) {
    FARPROC fn = Resolve(kTransportAvailable);
    // With no library both transports count as absent, which TryPortAddress reports as having no
    // network.
    return fn ? As<int16_t (*)(int)>(fn)(protocol) : 0;
}

int AdcRirLibrary::CommandString(RirHandle handle, const char* command, const char* value) {
    FARPROC fn = Resolve(kCommandString);
    using Fn = int (*)(RirHandle, const char*, const char*);
    return fn ? As<Fn>(fn)(handle, command, value) : kNotAvailable;
}

int AdcRirLibrary::GetNumberOfInputTrayInfo(RirHandle handle, int* count) {
    FARPROC fn = Resolve(kGetNumberOfInputTrayInfo);
    return Store(fn ? As<int (*)(RirHandle, int*)>(fn)(handle, count) : kNotAvailable);
}

int AdcRirLibrary::GetInputTrayInfo(RirHandle handle, int index, void* record) {
    FARPROC fn = Resolve(kGetInputTrayInfo);
    // The record is untyped in the interface, so the caller has to pass storage for one
    // RIRInputTrayInfo.
    return Store(fn ? As<int (*)(RirHandle, int, RIRInputTrayInfo*)>(fn)(
                          handle, index, static_cast<RIRInputTrayInfo*>(record))
                    : kNotAvailable);
}

AdcPortAddressLibrary::AdcPortAddressLibrary(const char* path) : AdcLibrary(path) {
    g_portBindings.fetch_add(1);
    std::lock_guard guard(g_portLock);
    // Loads at once instead of at the first question; a failure is not reported here, and Ask
    // tries again.
    EnsureLoaded();
}

AdcPortAddressLibrary::~AdcPortAddressLibrary() {
    // Must run here, since the base destructor would free the library without waiting for its
    // threads.
    Unload();
    g_portBindings.fetch_sub(1);
}

void AdcPortAddressLibrary::Unload() {
    if (!module_) return;
    {
        // The library's own threads must end before its code goes.
        std::lock_guard guard(g_portLock);
        if (FARPROC wait = GetProcAddress(module_, "WaitForRunningThreads")) As<void (*)()>(wait)();
    }
    HMODULE module = module_;
    {
        std::lock_guard guard(g_portLock);
        ResetEntries();
        // Cleared under the lock, so a later Ask sees no module and loads again instead of using
        // the one about to be freed.
        module_ = nullptr;
    }
    FreeLibrary(module);
}

void AdcPortAddressLibrary::ResetEntries() {
    getAddress_ = getIpAddress_ = waitForThreads_ = nullptr;
}

// Answers the transport number, or 0 when the library, the entry or a known kind is missing. The
// address buffer must hold kAddressSize bytes, because its last byte is written after the call.
int AdcPortAddressLibrary::Ask(const char* entry, FARPROC* cache, const char* port, char* address) {
    // The library's answer kinds, in the order of the transports they stand for.
    constexpr int kTransportOfKind[] = {1, 2, 4, 3};
    std::lock_guard guard(g_portLock);
    if (!EnsureLoaded()) return 0;
    if (!*cache) *cache = GetProcAddress(module_, entry);
    if (!*cache) return 0;
    // Emptied first, so a call that writes nothing leaves the empty text and not an earlier
    // address.
    address[0] = '\0';
    const int kind = As<int (*)(const char*, char*)>(*cache)(port, address);
    address[kAddressSize - 1] = '\0';
    // Kind 0 gives 1, which is IP, and kind 1 gives 2, which is IPX; kind 2 gives 4 and kind 3
    // gives 3. A negative kind or one above 3 gives 0.
    return kind >= 0 && kind < 4 ? kTransportOfKind[kind] : 0;
}

int AdcPortAddressLibrary::GetAddressFromPort(const char* port, char* address) {
    return Ask("GetAddressFromPort", &getAddress_, port, address);
}

int AdcPortAddressLibrary::GetIpAddressFromPort(const char* port, char* address) {
    return Ask("GetIPAddressFromPort", &getIpAddress_, port, address);
}

}  // namespace adc
