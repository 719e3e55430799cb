// The trace log. Its state is process-wide and guarded by one lock, so lines of threads tracing
// at once never interleave and a dump stays in one piece. Tracing must never fail a driver call:
// a trace file that cannot be opened or written turns tracing off for the rest of the process.
// Dumps show protected and personal texts as a fixed mask; only texts that name the printer,
// form, model, stamp or font are written in the clear.
#include "core/services/trace_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "core/services/config_file.h"
#include "core/services/flavour.h"
#include "core/services/folder_epoch.h"
#include "core/services/sys_codepage.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "value_access.h"

std::atomic<std::uint64_t> trc_detail::g_word{0};

namespace {

constexpr const WCHAR* kConfigFileName = u"vqdrv.cfg";
constexpr const WCHAR* kLogSection = u"LOG";
constexpr const WCHAR* kExtraDdmidKey = u"LOGOUT.DDMID=";
constexpr int kMaxLogValue = 10;  // characters of "Log"; longer values switch tracing off
constexpr int kFormatBuffer = 1025;
constexpr const WCHAR* kMask = u"********";
constexpr const WCHAR* kDashes =
    u"---------------------------------------------------------------------";
static_assert(std::char_traits<char16_t>::length(kDashes) == 69);

// Texts that name the printer, form, model, stamp or a font: the rest may hold what a user typed
// (names, numbers, codes, paths) or a protected value, and is masked in dumps.
constexpr WORD kClearTexts[] = {0x0001, 0x0013, 0x0103, 0x0129, 0x012a, 0x0131, 0x0166};

// The trace lock exists from static initialisation on, so no caller ever finds it missing.
class TraceLock {
  public:
    TraceLock() { InitializeCriticalSectionAndSpinCount(&section_, 4000); }
    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};
TraceLock g_lock;

class Locked {
  public:
    Locked() { g_lock.Enter(); }
    ~Locked() { g_lock.Leave(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

struct TraceState {
    WORD extra[kTrcMaxExtraDdmids] = {};
    int extraCount = 0;
    WCHAR path[MAX_PATH + 1] = {};
    bool pathBuilt = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    LONG extraRefs = 0;
    bool failed = false;  // the file could not be written: off for the process
};
TraceState g_state;
// The driver folder's epoch the configuration was last read under; 0 when not known.
std::uint64_t g_readAt = 0;

// What that read stood on: the file's mark, or, where the file was missing, the folder's, under
// which no name in the folder has come or gone. After a change elsewhere in the folder the read
// still holds while its basis does; the trace configuration is mostly missing.
struct ReadBasis {
    std::u16string path;
    bool missing = false;
    FileMark mark;
};
std::optional<ReadBasis> g_basis;

// The basis of a read about to be made; none where the file or the folder has not settled.
std::optional<ReadBasis> TakeBasis(const WCHAR* path) {
    if (const std::optional<FileMark> file = Sys_SettledFileMark(path))
        return ReadBasis{path, false, *file};
    // The folder first: a name that comes after it moves the folder's mark.
    const std::optional<FileMark> folder = Sys_SettledFolderMark();
    if (!folder || GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() != ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    return ReadBasis{path, true, *folder};
}

bool Holds(const ReadBasis& basis, const WCHAR* path) {
    if (basis.path != path) return false;
    return (basis.missing ? Sys_SettledFolderMark() : Sys_SettledFileMark(path)) == basis.mark;
}

DWORD Flags() {
    return static_cast<DWORD>(trc_detail::g_word.load(std::memory_order_acquire));
}
void SetFlags(DWORD flags) {
    trc_detail::g_word.store(trc_detail::kConfigRead | (g_state.failed ? 0 : flags),
                             std::memory_order_release);
}
bool ToDebugger() {
    return (Flags() & kTrcDebugger) != 0;
}
bool FlagsSet(DWORD bits) {
    return Trc_IsEnabled() && (Flags() & bits) == bits;
}

void CloseFile() {
    if (g_state.file != INVALID_HANDLE_VALUE) CloseHandle(g_state.file);
    g_state.file = INVALID_HANDLE_VALUE;
    g_state.extraRefs = 0;
}

void TurnOff() {
    g_state.failed = true;
    CloseFile();
    SetFlags(0);
}

bool OpenFile() {
    if (!Trc_BuildLogPath(flavour::Current().traceLogName)) return false;
    g_state.file = Trc_OpenLogFile(g_state.path);
    return g_state.file != INVALID_HANDLE_VALUE;
}

// One line and its line ends (the exit line adds an empty line), written as one piece.
int WriteLineEnded(const WCHAR* text, int lineEnds) {
    Locked lock;
    if (g_state.failed) return 0;
    if (ToDebugger()) {
        WCHAR line[kTrcMaxLine + 3];
        lstrcpynW(line, text, kTrcMaxLine + 1);
        lstrcatW(line, lineEnds == 2 ? u"\n\n" : u"\n");
        OutputDebugStringW(line);
        return 1;
    }
    // A 513-character line takes at most 4 bytes a character in any code page we convert to.
    char bytes[4 * (kTrcMaxLine + 1) + 2];
    Sys_WideToCodePageBuf(0, text, bytes, sizeof(bytes) - 2);
    DWORD length = static_cast<DWORD>(lstrlenA(bytes));
    for (int i = 0; i < lineEnds; ++i)
        bytes[length++] = '\n';
    const bool opened = g_state.file == INVALID_HANDLE_VALUE;
    if (opened && !OpenFile()) {
        TurnOff();
        return 0;
    }
    DWORD written = 0;
    if (!WriteFile(g_state.file, bytes, length, &written, nullptr) || written != length) {
        TurnOff();
        return 0;
    }
    if (opened) CloseFile();
    return 1;
}

int FormatInto(WCHAR* out, const WCHAR* format, va_list arguments) {
    return format ? wvsprintfW(out, format, arguments) : -1;
}

bool IsClearText(WORD ddmid) {
    for (WORD id : kClearTexts) {
        if (id == ddmid) return true;
    }
    return false;
}

// A text field's characters, bounded by the field, or the mask.
void DumpText(WORD ddmid, const BYTE* field, std::int32_t length, WCHAR* out, int capacity) {
    if (!IsClearText(ddmid)) {
        lstrcpynW(out, kMask, capacity);
        return;
    }
    const int chars = length / 2 > 0 ? length / 2 - 1 : 0;
    const int keep = chars < capacity - 1 ? chars : capacity - 1;
    std::memcpy(out, field, keep * sizeof(WCHAR));
    out[keep] = 0;
}

const BYTE* SectionBase(std::uint16_t section, const void* container, const void* printerData) {
    const auto* c = static_cast<const BYTE*>(container);
    switch (section) {
        case kSectionDriverDevmode:
            return c;
        case kSectionDeviceRecord:
            return c ? c + kDriverDevmodeSize : nullptr;
        default:
            return static_cast<const BYTE*>(printerData);
    }
}

struct ReadValue {
    std::uint16_t type = 0;
    std::int32_t length = 0;
    BYTE value[8] = {};
    const BYTE* text = nullptr;  // the field of a text
};

bool ReadSetting(WORD ddmid, const void* container, const void* printerData, ReadValue* out) {
    std::uint16_t section = 0;
    if (Ddm_ReadSetting(Ddmid{ddmid}, container, printerData, &out->type, &out->length, out->value,
                        &section) != kDdmOk) {
        return false;
    }
    if (out->type == kDdmText) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out->value, sizeof(offset));
        out->text = SectionBase(section, container, printerData) + offset;
    }
    return true;
}

LONG ValueToInt(const ReadValue& v) {
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    std::memcpy(&u32, v.value, 4);
    std::memcpy(&u16, v.value, 2);
    switch (v.type) {
        case kDdmFlag32:
        case kDdmInt32:
        case kDdmUint32:
        case kDdmLong32:
            return static_cast<LONG>(u32);
        case kDdmInt16:
            return static_cast<SHORT>(u16);
        case kDdmUint16:
            return u16;
        case kDdmByte:
            return v.value[0];
        default:
            return 0;
    }
}

// A DEVMODE from a caller is read only as far as it says it reaches.
void CopyBounded(const DEVMODEW* devmode, void* copy, size_t capacity, size_t reach) {
    std::memset(copy, 0, capacity);
    std::memcpy(copy, devmode, reach < capacity ? reach : capacity);
}

void WriteHeader(const WCHAR* header, const WCHAR* fallback) {
    Trc_Printf(u"%s", header ? header : fallback);
}

class LogReference {
  public:
    LogReference() : open_(Trc_OpenLog() != 0) {}
    ~LogReference() {
        if (open_) Trc_CloseLogFile();
    }
    LogReference(const LogReference&) = delete;
    LogReference& operator=(const LogReference&) = delete;

  private:
    bool open_;
};

// A DEVMODE dump runs with its switch on, holding the lock and a log reference throughout so
// that it stays in one piece; a missing DEVMODE gives its one line and 0.
template <class Body>
int DumpDevmode(DWORD bits, const DEVMODEW* devmode, const WCHAR* missingLine, Body&& body) {
    if (!FlagsSet(kTrcOn | bits)) return 1;
    Locked lock;
    LogReference log;
    if (!devmode) {
        Trc_Printf(u"%s", missingLine);
        return 0;
    }
    return body();
}

void ResetTraceState() {
    Locked lock;
    // The platform's reset has already dropped every handle.
    g_state = TraceState{};
    trc_detail::g_word.store(0, std::memory_order_release);
}
struct ResetRegistrar {
    ResetRegistrar() { plat::RegisterReset(&ResetTraceState); }
    ~ResetRegistrar() { plat::UnregisterReset(&ResetTraceState); }
} g_resetRegistrar;

}  // namespace

bool trc_detail::LinesWantedSlow() noexcept {
    Trc_IsEnabled();
    return (Flags() & (kTrcOn | kTrcEntryExit)) == (kTrcOn | kTrcEntryExit);
}

namespace {
int ReadExtraDdmidsFrom(const WCHAR* text);
}  // namespace

int Trc_ReadConfig() {
    Locked lock;
    g_readAt = 0;
    WCHAR value[261] = u"0";
    GlobalPtr<WCHAR> path(Trc_GetDriverConfigPath());
    // The file is mostly missing: one look finds that, and nothing else is asked of it.
    GlobalPtr<WCHAR> section(path ? Cfg_ReadSection(path.get(), kLogSection) : nullptr);
    if (section) GetPrivateProfileStringW(kLogSection, u"Log", u"0", value, 261, path.get());
    DWORD flags = 0;
    if (lstrlenW(value) > kMaxLogValue || !Sys_ParseNumberText(value, &flags)) {
        SetFlags(0);
        return 0;
    }
    SetFlags(flags);
    return ReadExtraDdmidsFrom(section.get());
}

int Trc_ReloadConfig() {
    return Trc_ReloadConfigAt(Sys_DriverFolderEpoch());
}

int Trc_ReloadConfigAt(std::uint64_t epoch) {
    Locked lock;
    // The file lies in the driver folder: unchanged with the folder, it would read the same.
    if (epoch != 0 && g_readAt == epoch) return 1;
    GlobalPtr<WCHAR> path(epoch != 0 ? Trc_GetDriverConfigPath() : nullptr);
    // Unchanged since the last read by name, or by the mark that read stood on.
    if (path && g_readAt != 0 &&
        (Sys_UnchangedSince(path.get(), g_readAt) || (g_basis && Holds(*g_basis, path.get())))) {
        g_readAt = epoch;
        return 1;
    }
    std::optional<ReadBasis> basis = path ? TakeBasis(path.get()) : std::nullopt;
    Trc_ReadConfig();
    g_readAt = epoch;
    g_basis = std::move(basis);
    return 1;
}

int Trc_IsEnabled() {
    if (!(trc_detail::g_word.load(std::memory_order_acquire) & trc_detail::kConfigRead)) {
        Locked lock;
        if (!(trc_detail::g_word.load(std::memory_order_acquire) & trc_detail::kConfigRead))
            Trc_ReadConfig();
    }
    return (Flags() & kTrcOn) ? 1 : 0;
}

int Trc_ReadExtraDdmids() {
    Locked lock;
    GlobalPtr<WCHAR> path(Trc_GetDriverConfigPath());
    GlobalPtr<WCHAR> text(path ? Cfg_ReadSection(path.get(), kLogSection) : nullptr);
    return ReadExtraDdmidsFrom(text.get());
}

namespace {

// The extra identifiers of the [LOG] section's text, with the lock held.
int ReadExtraDdmidsFrom(const WCHAR* text) {
    g_state.extraCount = 0;
    if (!text) return 0;
    GlobalPtr<WCHAR> found[kTrcMaxExtraDdmids];
    int count = 0;
    for (int start = 1; count < kTrcMaxExtraDdmids; ++count) {
        WCHAR* value = nullptr;
        const int line = Cfg_FindKeyLine(start, 0, text, kExtraDdmidKey, &value);
        if (!line) break;
        found[count].reset(value);
        start = line + 1;
    }
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        if (!Sys_ParseNumberText(found[i].get(), &id) || id > 0xFFFF) continue;
        const auto end = g_state.extra + g_state.extraCount;
        if (std::find(g_state.extra, end, static_cast<WORD>(id)) == end)
            g_state.extra[g_state.extraCount++] = static_cast<WORD>(id);
    }
    return 1;
}

}  // namespace

WCHAR* Trc_GetDriverConfigPath() {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof(folder))) return nullptr;
    const int length = lstrlenW(folder) + lstrlenW(kConfigFileName);
    if (length > MAX_PATH) return nullptr;
    auto* path =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
    if (!path) return nullptr;
    lstrcpyW(path, folder);
    lstrcatW(path, kConfigFileName);
    return path;
}

int Trc_BuildLogPath(const WCHAR* fileName) {
    Locked lock;
    if (g_state.pathBuilt) return 1;
    if (!fileName) return 0;
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_CreateDebugLogFolder(folder)) return 0;
    if (lstrlenW(folder) + lstrlenW(fileName) > MAX_PATH) return 0;
    lstrcpyW(g_state.path, folder);
    lstrcatW(g_state.path, fileName);
    g_state.pathBuilt = true;
    return 1;
}

HANDLE Trc_OpenLogFile(const WCHAR* path) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, nullptr, FILE_END);
    return file;
}

int Trc_OpenLog() {
    Locked lock;
    if (!Trc_IsEnabled() || ToDebugger()) return 1;
    if (g_state.file != INVALID_HANDLE_VALUE) {
        ++g_state.extraRefs;
        return 1;
    }
    if (OpenFile()) return 1;
    TurnOff();
    return 0;
}

int Trc_CloseLogFile() {
    Locked lock;
    if (g_state.extraRefs > 0) {
        --g_state.extraRefs;
        return 1;
    }
    if (g_state.file == INVALID_HANDLE_VALUE) return 1;
    const BOOL closed = CloseHandle(g_state.file);
    g_state.file = INVALID_HANDLE_VALUE;
    return closed ? 1 : 0;
}

int Trc_WriteLine(const WCHAR* text) {
    if (!text || lstrlenW(text) > kTrcMaxLine) return 0;
    return WriteLineEnded(text, 1);
}

int Trc_Printf(const WCHAR* format, ...) {
    if (!Trc_IsEnabled()) return 1;
    WCHAR line[kFormatBuffer];
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatInto(line, format, arguments);
    va_end(arguments);
    if (length < 0 || length > kTrcMaxLine) return 0;
    return Trc_WriteLine(line);
}

int Trc_Enter(const WCHAR* name) {
    if (!Trc_LinesWanted()) return 1;
    if (!name || lstrlenW(name) > kTrcMaxName) return 0;
    WCHAR line[kTrcMaxLine + 1] = u"IN <<";
    lstrcatW(line, name);
    WriteLineEnded(line, 1);
    return 1;
}

int Trc_Leave(const WCHAR* format, ...) {
    if (!Trc_LinesWanted()) return 1;
    WCHAR text[kFormatBuffer];
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatInto(text, format, arguments);
    va_end(arguments);
    if (length < 0 || length > kTrcMaxName) return 0;
    WCHAR line[kTrcMaxLine + 1] = u"OUT>>";
    lstrcatW(line, text);
    // The empty line after each exit is a line end of its own, not part of the 513 characters.
    WriteLineEnded(line, 2);
    return 1;
}

int Trc_DumpDevmodeStandardFields(const WCHAR* header, const DEVMODEW* devmode) {
    return DumpDevmode(kTrcDevmode, devmode, u"lpdevmode = NULL", [&] {
        DEVMODEW d;
        CopyBounded(devmode, &d, sizeof(d), devmode->dmSize);
        WCHAR deviceName[CCHDEVICENAME + 1] = {}, formName[CCHFORMNAME + 1] = {};
        std::memcpy(deviceName, d.dmDeviceName, sizeof(d.dmDeviceName));
        std::memcpy(formName, d.dmFormName, sizeof(d.dmFormName));
        WriteHeader(header, u"\n<PublicDevmode>");
        Trc_Printf(u"dmDeviceName       =%s", deviceName);
        Trc_Printf(u"dmSpecVersion      =%d", d.dmSpecVersion);
        Trc_Printf(u"dmDriverVersion    =%d", d.dmDriverVersion);
        Trc_Printf(u"dmSize             =%d", d.dmSize);
        Trc_Printf(u"dmDriverExtra      =%d", d.dmDriverExtra);
        Trc_Printf(u"dmFields           =%X", d.dmFields);
        Trc_Printf(u"dmOrientation      =%d", static_cast<WORD>(d.dmOrientation));
        Trc_Printf(u"dmPaperSize        =%d", static_cast<WORD>(d.dmPaperSize));
        Trc_Printf(u"dmPaperLength      =%d", static_cast<WORD>(d.dmPaperLength));
        Trc_Printf(u"dmPaperWidth       =%d", static_cast<WORD>(d.dmPaperWidth));
        Trc_Printf(u"dmScale            =%d", static_cast<WORD>(d.dmScale));
        Trc_Printf(u"dmCopies           =%d", static_cast<WORD>(d.dmCopies));
        Trc_Printf(u"dmDefaultSource    =%d", static_cast<WORD>(d.dmDefaultSource));
        Trc_Printf(u"dmPrintQuality     =%d", static_cast<WORD>(d.dmPrintQuality));
        Trc_Printf(u"dmColor            =%d", static_cast<WORD>(d.dmColor));
        Trc_Printf(u"dmDuplex           =%d", static_cast<WORD>(d.dmDuplex));
        Trc_Printf(u"dmYResolution      =%d", static_cast<WORD>(d.dmYResolution));
        Trc_Printf(u"dmTTOption         =%d", static_cast<WORD>(d.dmTTOption));
        Trc_Printf(u"dmCollate          =%d", static_cast<WORD>(d.dmCollate));
        Trc_Printf(u"dmFormName         =%s", formName);
        Trc_Printf(u"dmLogPixels        =%d", d.dmLogPixels);
        Trc_Printf(u"dmBitsPerPel       =%d", d.dmBitsPerPel);
        Trc_Printf(u"dmPelsWidth        =%d", d.dmPelsWidth);
        Trc_Printf(u"dmPelsHeight       =%d", d.dmPelsHeight);
        Trc_Printf(u"dmDisplayFlags     =%d", d.dmDisplayFlags);
        Trc_Printf(u"dmDisplayFrequency =%d", d.dmDisplayFrequency);
        Trc_Printf(u"dmICMMethod        =%d", d.dmICMMethod);
        Trc_Printf(u"dmICMIntent        =%d", d.dmICMIntent);
        Trc_Printf(u"dmMediaType        =%d", d.dmMediaType);
        Trc_Printf(u"dmDitherType       =%d", d.dmDitherType);
        Trc_Printf(u"dmReserved1        =%d", d.dmReserved1);
        Trc_Printf(u"dmReserved2        =%d", d.dmReserved2);
        Trc_Printf(u"dmPanningWidth     =%d", d.dmPanningWidth);
        Trc_Printf(u"dmPanningHeight    =%d", d.dmPanningHeight);
        return 1;
    });
}

int Trc_DumpPrivateValue(const WCHAR* header, const DEVMODEW* devmode, WORD ddmid) {
    return DumpDevmode(kTrcDevmode, devmode, u"lpdevmode = NULL", [&] {
        WriteHeader(header, u"\n<PrivateDevmode>");
        // The DEVMODE alone holds only the driver's DEVMODE part.
        const int row = Ddm_FindRangeIndex(Ddmid{ddmid});
        if (row < 0 || kDdmidRanges[row].section != kSectionDriverDevmode) return 0;
        BYTE copy[kDriverDevmodeSize];
        CopyBounded(devmode, copy, sizeof(copy),
                    static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra);
        ReadValue v;
        if (!ReadSetting(ddmid, copy, nullptr, &v)) return 0;
        if (v.type == kDdmText) {
            WCHAR text[kTrcMaxName] = {};
            DumpText(ddmid, v.text, v.length, text, static_cast<int>(std::size(text)));
            Trc_Printf(u"FunctionID:%d(0x%X)       = %s", ddmid, ddmid, text);
        } else {
            Trc_Printf(u"FunctionID:%d(0x%X)       = %d", ddmid, ddmid, ValueToInt(v));
        }
        return 1;
    });
}

int Trc_DumpDevmodeFields(const WCHAR* header, const DEVMODEW* devmode) {
    return DumpDevmode(kTrcDevmodeFields, devmode, u"lpDevmode = NULL", [&] {
        struct FieldBit {
            DWORD bit;
            const WCHAR* name;
        };
        static constexpr FieldBit kBits[] = {
            {0x1, u"dmOrientation"},
            {0x2, u"dmPaperSize"},
            {0x4, u"dmPaperLength"},
            {0x8, u"dmPaperWidth"},
            {0x10, u"dmScale"},
            {0x20, u"dmPosition"},
            {0x40, u"dmNup"},
            {0x100, u"dmCopies"},
            {0x200, u"dmDefaultSource"},
            {0x400, u"dmPrintQuality"},
            {0x800, u"dmColor"},
            {0x1000, u"dmDuplex"},
            {0x2000, u"dmYResolution"},
            {0x4000, u"dmTTOption"},
            {0x8000, u"dmCollate"},
            {0x10000, u"dmFormName"},
            {0x20000, u"dmLogPixels"},
            {0x40000, u"dmBitsPerPel"},
            {0x80000, u"dmPelsWidth"},
            {0x100000, u"dmPelsheight"},
            {0x200000, u"dmDisplayFlags"},
            {0x400000, u"dmDisplayFrequen"},
            {0x800000, u"dmICMMetHod"},
            {0x1000000, u"dmICMintent"},
            {0x2000000, u"dmMediaType"},
            {0x4000000, u"dmDitherType"},
            {0x8000000, u"dmPanningWidth"},
            {0x10000000, u"dmPanningHeight"},
        };
        static_assert(std::size(kBits) == 28);
        DEVMODEW d;
        CopyBounded(devmode, &d, sizeof(d), devmode->dmSize);
        WriteHeader(header, u"\n<dmFields>");
        for (const FieldBit& f : kBits)
            Trc_Printf(u"%s = %s", f.name, (d.dmFields & f.bit) ? u"ON" : u"OFF");
        return 1;
    });
}

int Trc_DumpDdmidValue(WORD ddmid, const void* container, const void* printerData) {
    if (ddmid == 0) return 1;
    ReadValue v;
    if (!ReadSetting(ddmid, container, printerData, &v)) return 0;
    const LONG n = ValueToInt(v);
    switch (v.type) {
        case kDdmFlag32:
        case kDdmLong32:
        case kDdmInt16:
            return Trc_Printf(u"[0x%04x] = [%d]", ddmid, n);
        case kDdmUint16:
            return Trc_Printf(u"[0x%04x] = [0x%02x]", ddmid, n);
        case kDdmInt32:
            return Trc_Printf(u"[0x%04x] = [%ld]", ddmid, n);
        case kDdmUint32:
            return Trc_Printf(u"[0x%04x] = [0x%04x]", ddmid, n);
        case kDdmByte:
            return Trc_Printf(u"[0x%04x] = [0x%x]", ddmid, n);
        case kDdmText: {
            WCHAR text[kTrcMaxName] = {};
            DumpText(ddmid, v.text, v.length, text, static_cast<int>(std::size(text)));
            return Trc_Printf(u"[0x%04x] = [%s]", ddmid, text);
        }
        default:
            return Trc_Printf(u"???");
    }
}

int Trc_DumpDdmids(DWORD category, const WCHAR* header, const void* container,
                   const void* printerData) {
    if ((!container && !printerData) || !Trc_IsEnabled()) return 1;
    Locked lock;
    const DWORD flags = Flags();
    const bool publicIds = flags & kTrcPublicIds, privateIds = flags & kTrcPrivateIds;
    if (!publicIds && !privateIds && g_state.extraCount == 0) return 1;
    if ((flags & kTrcCategories) && !(flags & kTrcCategories & category)) return 1;
    LogReference log;
    if (header) Trc_Printf(u"%s", header);
    Trc_Printf(u"%s", kDashes);
    if (publicIds) {
        for (WORD id = 0x0001; id <= 0x0019; ++id)
            Trc_DumpDdmidValue(id, container, printerData);
    }
    if (privateIds) {
        for (WORD id = 0x0101; id <= 0x01d3; ++id)
            Trc_DumpDdmidValue(id, container, printerData);
    }
    for (int i = 0; i < g_state.extraCount; ++i)
        Trc_DumpDdmidValue(g_state.extra[i], container, printerData);
    Trc_Printf(u"%s", kDashes);
    return 1;
}
