// The trace log of a driver library: entry and exit lines of every exported entry point, and
// dumps of DEVMODEs and settings, switched on by the [LOG] section of the driver configuration
// file. Lines go to the library's trace file in the debug folder, or to the debugger output.
// With tracing off, an entry point pays one atomic load for it (TracedExport below).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "ddm/shared/export_guard.h"

// TraceFlags.
inline constexpr DWORD kTrcOn = 0x1;
inline constexpr DWORD kTrcEntryExit = 0x2;
inline constexpr DWORD kTrcDevmode = 0x4;        // DEVMODE fields and private values
inline constexpr DWORD kTrcDevmodeFields = 0x8;  // the dmFields bits
inline constexpr DWORD kTrcPublicIds = 0x10;     // settings 0x0001-0x0019
inline constexpr DWORD kTrcPrivateIds = 0x20;    // settings 0x0101-0x01d3
inline constexpr DWORD kTrcCategories = 0x1F0000;
inline constexpr DWORD kTrcDebugger = 0x80000000;

// Longest line (characters) and longest entry name or exit text.
inline constexpr int kTrcMaxLine = 513;
inline constexpr int kTrcMaxName = 508;
inline constexpr int kTrcMaxExtraDdmids = 256;

int Trc_ReadConfig();
int Trc_ReloadConfig();
// Trc_ReloadConfig with the driver folder's epoch already taken (before this call): the
// configuration is read again unless it was last read under the same epoch.
int Trc_ReloadConfigAt(std::uint64_t epoch);
int Trc_IsEnabled();
int Trc_ReadExtraDdmids();
WCHAR* Trc_GetDriverConfigPath();
int Trc_BuildLogPath(const WCHAR* fileName);
HANDLE Trc_OpenLogFile(const WCHAR* path);
int Trc_OpenLog();
int Trc_CloseLogFile();
int Trc_WriteLine(const WCHAR* text);
int Trc_Printf(const WCHAR* format, ...);
int Trc_Enter(const WCHAR* name);
int Trc_Leave(const WCHAR* format, ...);
int Trc_DumpDevmodeStandardFields(const WCHAR* header, const DEVMODEW* devmode);
int Trc_DumpPrivateValue(const WCHAR* header, const DEVMODEW* devmode, WORD ddmid);
int Trc_DumpDevmodeFields(const WCHAR* header, const DEVMODEW* devmode);
int Trc_DumpDdmidValue(WORD ddmid, const void* container, const void* printerData);
int Trc_DumpDdmids(DWORD category, const WCHAR* header, const void* container,
                   const void* printerData);

namespace trc_detail {

// The flags in the low half, kConfigRead once the configuration has been read.
inline constexpr std::uint64_t kConfigRead = std::uint64_t{1} << 32;
extern std::atomic<std::uint64_t> g_word;
bool LinesWantedSlow() noexcept;

template <class R>
DWORD ResultValue(R result) {
    // Pointer results show their low 32 bits ("0x%08X").
    if constexpr (std::is_pointer_v<R>)
        return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(result));
    else
        return static_cast<DWORD>(result);
}

}  // namespace trc_detail

// Entry and exit lines wanted: tracing on with entry and exit lines.
inline bool Trc_LinesWanted() noexcept {
    const std::uint64_t word = trc_detail::g_word.load(std::memory_order_acquire);
    if (word & trc_detail::kConfigRead) [[likely]]
        return (word & (kTrcOn | kTrcEntryExit)) == (kTrcOn | kTrcEntryExit);
    return trc_detail::LinesWantedSlow();
}

namespace vq {

// The body of an exported entry point, guarded and traced:
//   return vq::TracedExport(u"DrvStartDoc", u"DrvStartDoc RetValue = %d", FALSE, [&] {...});
// The exit format takes the result as its one argument; a body that throws answers `failure`,
// and the exit line shows it.
template <class R, class F>
R TracedExport(const WCHAR* name, const WCHAR* exitFormat, R failure, F&& body) noexcept {
    if (!Trc_LinesWanted()) [[likely]]
        return GuardedExport(failure, std::forward<F>(body));
    Trc_Enter(name);
    const R result = GuardedExport(failure, std::forward<F>(body));
    // The caller reads the entry's last error after it; writing the line must not change it.
    const DWORD error = GetLastError();
    Trc_Leave(exitFormat, trc_detail::ResultValue(result));
    SetLastError(error);
    return result;
}

// Entry points without a result: the exit line carries the bare name.
template <class F>
void TracedExportVoid(const WCHAR* name, F&& body) noexcept {
    if (!Trc_LinesWanted()) [[likely]] {
        GuardedExportVoid(std::forward<F>(body));
        return;
    }
    Trc_Enter(name);
    GuardedExportVoid(std::forward<F>(body));
    const DWORD error = GetLastError();
    Trc_Leave(u"%s", name);
    SetLastError(error);
}

}  // namespace vq
