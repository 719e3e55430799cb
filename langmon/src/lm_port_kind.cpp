// Port kinds: each port is classified once at OpenPortEx by its name, the spooler's port list
// and the registry (Standard TCP/IP and the maker's TCP/IP ports, USB, LPT with its direction
// and network redirection, COM, shares). The first rule that matches wins.
#include "lm_port_kind.h"

#include <cstring>
#include <iterator>

#include "lm_monitor.h"
#include "plat/le_bytes.h"

namespace lm {
namespace {

constexpr const char16_t* kStdTcpPortsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
constexpr const char16_t* kDpuTcpPortsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\QT TCP/IP DPU Port\\Ports";
constexpr const char16_t* kAdaptersKey = u"HARDWARE\\DESCRIPTION\\System\\MultifunctionAdapter";
constexpr char16_t kTcpMonitorPrefix[] = u"TCPMON.DLL";
constexpr DWORD kEnumPortsRetryMs = 300;
constexpr DWORD kEnumPortsDefaultSize = 3072;
constexpr int kPc98KeyboardBits = 0xD00;
constexpr DWORD kPortResourceWord = 0x10101;  // type 1 (port), shared, flags 1
// A port range counts as high when its start address is 256 or above.
constexpr uint64_t kLowestHighPort = 256;
constexpr DWORD kRedirectionBufferChars = 512;

// Folds ASCII letters alone, so the outcome does not depend on the locale. A text shorter than n
// fails at its terminator and is not read beyond it.
bool StartsNoCase(LPCWSTR text, const char16_t* prefix, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char16_t a = text[i], b = prefix[i];
        if (!a) return false;
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
        if (a != b) return false;
    }
    return true;
}

// Compares whole subkey names with regard to case, so a port that differs just in case is not
// found. An enumeration error ends the search like the end of the list.
bool IsSubkeyOf(const char16_t* keyPath, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    WCHAR subkey[256];
    for (DWORD i = 0; !found; ++i) {
        // The call replaces length with that of the name it found, so it has to be reset for each
        // subkey.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, subkey, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        found = lstrcmpW(subkey, name) == 0;
    }
    RegCloseKey(key);
    return found;
}

// The spooler's ports (level 2) in a heap block, or null.
BYTE* EnumSpoolerPorts(DWORD* count) {
    // Asks for the size, then fetches the list. The second round covers a list that grew between
    // the two calls. The caller frees the block, and the strings its entries point to are no
    // longer usable after that.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Sleep(kEnumPortsRetryMs);
        DWORD needed = 0;
        *count = 0;
        if (!EnumPortsW(nullptr, 2, nullptr, 0, &needed, count) &&
            GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            Sleep(kEnumPortsRetryMs);
            EnumPortsW(nullptr, 2, nullptr, 0, &needed, count);
        }
        // Without a reported size the fetch is still tried, with a block of 3072 bytes.
        if (needed == 0) needed = kEnumPortsDefaultSize;
        auto* ports = static_cast<BYTE*>(Lm_Alloc(needed));
        if (!ports) return nullptr;
        if (EnumPortsW(nullptr, 2, ports, needed, &needed, count)) return ports;
        Lm_FreeBlock(ports);
    }
    return nullptr;
}

// LPT1 to LPT9: the digit of the name.
WCHAR LptDigit(LPCWSTR portName) {
    // Valid just for names that Lm_IsLptPort accepts, which have at least four characters.
    return portName[3];
}

// Looks for the controller whose identifier carries the port's digit and tests its resources for a
// high port range. Anything missing or unreadable along the way counts as not bidirectional.
bool Pc98ParallelIsBidi(WCHAR digit) {
    HKEY adapters = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdaptersKey, 0, KEY_READ, &adapters) != ERROR_SUCCESS)
        return false;
    bool bidi = false;
    WCHAR adapter[64];
    for (DWORD i = 0;; ++i) {
        DWORD length = 64;
        if (RegEnumKeyExW(adapters, i, adapter, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        WCHAR path[160];
        wsprintfW(path, u"%s\\%s", adapter, u"ParallelController");
        HKEY controllers = nullptr;
        if (RegOpenKeyExW(adapters, path, 0, KEY_READ, &controllers) != ERROR_SUCCESS) continue;
        // Only the first adapter with a parallel controller is searched.
        WCHAR controller[64];
        for (DWORD j = 0; !bidi; ++j) {
            length = 64;
            if (RegEnumKeyExW(controllers, j, controller, &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            HKEY key = nullptr;
            if (RegOpenKeyExW(controllers, controller, 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            WCHAR identifier[32] = {};
            // One character less than the buffer holds, so the zeroed last one still ends the text
            // for the comparison.
            DWORD size = 64 - sizeof(WCHAR);
            WCHAR expected[] = u"PARALLEL0";
            // Index 8 is the final 0 of the pattern: for LPT2 the identifier has to be PARALLEL2.
            expected[8] = digit;
            BYTE data[256];
            DWORD dataSize = sizeof data;
            bidi = RegQueryValueExW(key, u"Identifier", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(identifier), &size) == ERROR_SUCCESS &&
                   lstrcmpW(identifier, expected) == 0 &&
                   RegQueryValueExW(key, u"Configuration Data", nullptr, nullptr, data,
                                    &dataSize) == ERROR_SUCCESS &&
                   Lm_ConfigurationHasHighPort(data, dataSize);
            RegCloseKey(key);
        }
        RegCloseKey(controllers);
        break;
    }
    RegCloseKey(adapters);
    return bidi;
}

}  // namespace

// Expects the raw registry value in little-endian order. Data too short for the header gives
// false.
bool Lm_ConfigurationHasHighPort(const BYTE* data, size_t length) {
    // Interface type, bus number, then the partial list: version, revision, count, and
    // descriptors of 16 bytes {type, share, flags, start (8 bytes), length}.
    constexpr size_t kCountAt = 12, kFirstAt = 16, kDescriptorSize = 16;
    if (length < kFirstAt) return false;
    uint32_t count = le::Load32(data + kCountAt);
    // The count comes from the data itself, so each descriptor is checked against the length. In
    // 48 bytes two descriptors fit, at 16 and 32; a count of 5 stops at the third. The 64-bit
    // index keeps the multiplication from wrapping.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = kFirstAt + i * kDescriptorSize;
        if (at + kDescriptorSize > length) return false;
        // One load compares type, share and flags together; the start address follows 4 bytes into
        // the descriptor.
        if (le::Load32(data + at) == kPortResourceWord &&
            le::Load64(data + at + 4) >= kLowestHighPort)
            return true;
    }
    return false;
}

// Before Vista the port is sought under the monitor's registry key, from Vista on in the spooler's
// list by its monitor name. If that list cannot be read, the answer is false.
bool Lm_IsStandardTcpPort(LPCWSTR portName) {
    if (!Lm_IsOsVistaOrLater()) return IsSubkeyOf(kStdTcpPortsKey, portName);
    DWORD count = 0;
    BYTE* block = EnumSpoolerPorts(&count);
    if (!block) return false;
    bool found = false;
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(block);
    for (DWORD i = 0; i < count && !found; ++i) {
        // Either name may be null in an entry, which is then passed over. The monitor name has to
        // match at its beginning only, while the port name must be equal, case included.
        found = ports[i].pMonitorName && ports[i].pPortName &&
                StartsNoCase(ports[i].pMonitorName, kTcpMonitorPrefix,
                             std::size(kTcpMonitorPrefix) - 1) &&
                lstrcmpW(ports[i].pPortName, portName) == 0;
    }
    Lm_FreeBlock(block);
    return found;
}

bool Lm_IsDpuTcpPort(LPCWSTR portName) {
    return IsSubkeyOf(kDpuTcpPortsKey, portName);
}

bool Lm_IsUsbPort(LPCWSTR name) {
    if (StartsNoCase(name, u"QTUSB", 5)) return true;
    // USB001 passes and gives 1, but USB1 is too short, and USB000 and USB129 are out of range.
    // Text after the digits is not looked at.
    if (lstrlenW(name) < 6 || !StartsNoCase(name, u"USB", 3)) return false;
    uint32_t value = 0;
    const WCHAR* p = name + 3;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<uint32_t>(*p - u'0');
        // Leaving as soon as 128 is passed also keeps a long row of digits from overflowing the
        // value.
        if (value > 128) return false;
    }
    return p != name + 3 && value >= 1;
}

bool Lm_IsLptPort(LPCWSTR name) {
    // Just the first digit is tested, so LPT1: and LPT10 pass as well.
    return lstrlenW(name) > 3 && StartsNoCase(name, u"LPT", 3) && name[3] >= u'1' &&
           name[3] <= u'9';
}

bool Lm_IsComPort(LPCWSTR name) {
    return lstrlenW(name) > 3 && StartsNoCase(name, u"COM", 3) && name[3] >= u'1' &&
           name[3] <= u'9';
}

bool Lm_IsShareName(LPCWSTR name) {
    if (name[0] != u'\\' || name[1] != u'\\') return false;
    int backslashes = 0;
    for (const WCHAR* p = name + 2; *p; ++p)
        backslashes += *p == u'\\';
    // One more backslash separates server and share. A bare server name has none and a deeper path
    // has two or more, so both are refused.
    return backslashes == 1;
}

// A registry value named after the port can declare it one-way through its lowest bit: 1 does so,
// 2 does not. Without monitor data or such a value the keyboard type decides, and just PC-98
// machines need the controller lookup.
bool Lm_IsBidiLptPort(LPCWSTR portName) {
    MONITORINIT** block = Globals().handleBlock;
    MONITORINIT* init = block ? *block : nullptr;
    if (init && init->pMonitorReg && init->pMonitorReg->fpOpenKey) {
        HANDLE key = nullptr;
        if (init->pMonitorReg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &key,
                                         init->hSpooler) == ERROR_SUCCESS) {
            DWORD value = 0, size = sizeof value, type = 0;
            LONG read = init->pMonitorReg->fpQueryValue(
                key, portName, &type, reinterpret_cast<BYTE*>(&value), &size, init->hSpooler);
            init->pMonitorReg->fpCloseKey(key, init->hSpooler);
            if (read == ERROR_SUCCESS && (value & 1)) return false;
        }
    }
    if ((GetKeyboardType(1) & kPc98KeyboardBits) != kPc98KeyboardBits) return true;
    return Pc98ParallelIsBidi(LptDigit(portName));
}

bool Lm_CheckSpoolerPortType(LmPortContext* context, SpoolerPortTest test) {
    DWORD count = 0;
    BYTE* block = EnumSpoolerPorts(&count);
    if (!block) return false;
    // A port absent from the list passes, whereas a list that cannot be read fails above.
    bool passes = true;
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(block);
    for (DWORD i = 0; i < count; ++i) {
        if (!ports[i].pPortName || lstrcmpW(ports[i].pPortName, context->portName) != 0) continue;
        // The type is compared as a whole, not bit by bit, so an LPT port listed as both readable
        // and writable does not pass.
        passes = test == SpoolerPortTest::kUsb ? ports[i].fPortType == 0
                                               : ports[i].fPortType == PORT_TYPE_WRITE;
        break;
    }
    Lm_FreeBlock(block);
    return passes;
}

// The TCP lookups come before the name patterns, so a TCP/IP port that someone named USB001 is
// still classed as TCP. Before Vista, a USB or LPT name that fails the spooler's type check falls
// through to the later rules.
void Lm_ClassifyPort(LmPortContext* context) {
    LPCWSTR name = context->portName;
    uint32_t kind = LMPORT_OPEN;
    bool vista = Lm_IsOsVistaOrLater();
    if (Lm_IsStandardTcpPort(name)) {
        kind |= LMPORT_STD_TCP | LMPORT_TWO_WAY;
    } else if (Lm_IsDpuTcpPort(name)) {
        kind |= LMPORT_DPU_TCP | LMPORT_TWO_WAY;
    } else if (Lm_IsUsbPort(name) &&
               (vista || Lm_CheckSpoolerPortType(context, SpoolerPortTest::kUsb))) {
        kind |= LMPORT_LOCAL | LMPORT_TWO_WAY;
    } else if (Lm_IsLptPort(name) &&
               (vista || Lm_CheckSpoolerPortType(context, SpoolerPortTest::kLpt))) {
        WCHAR remote[kRedirectionBufferChars];
        DWORD length = kRedirectionBufferChars;
        // Success means the LPT name is redirected to a network resource. Any error, even a buffer
        // too small for the remote name, leaves the port classed as local.
        if (WNetGetConnectionW(name, remote, &length) == NO_ERROR) {
            kind |= LMPORT_SHARE;
        } else {
            kind = LMPORT_OPEN | LMPORT_LOCAL;
            if (Lm_IsBidiLptPort(name)) kind |= LMPORT_TWO_WAY;
        }
    } else if (Lm_IsComPort(name)) {
        // COM ports get no LMPORT_TWO_WAY, so Lm_StartStatusPort returns at once without opening
        // them.
        kind |= LMPORT_COM;
    } else if (Lm_IsShareName(name)) {
        kind |= LMPORT_SHARE;
    } else {
        kind |= LMPORT_OTHER;
    }
    context->kind = kind;
}

}  // namespace lm
