// Making the job-control identifier. The computer-name form is kind, the first five bytes of
// the name, a CRC-16/ARC of the whole name and the tick count, in upper-case hexadecimal; the
// reply parser recognises it by its leading "03". The tick field is never given out twice in
// the process. The GUID form writes each byte of the GUID as two digits, so that two GUIDs
// never give one text.
#include "lm_job_id.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "lm_monitor.h"

namespace lm {
namespace {

constexpr DWORD kComputerNameBufferSize = 255;
constexpr char kNoName[] = "********";
constexpr size_t kNameBytes = 5;

// CRC-16/ARC as two 16-entry tables for the high and low four bits of the index.
constexpr WORD kCrcHigh[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                               0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
constexpr WORD kCrcLow[16] = {0x0000, 0xC0C1, 0xC181, 0x0140, 0xC301, 0x03C0, 0x0280, 0xC241,
                              0xC601, 0x06C0, 0x0780, 0xC741, 0x0500, 0xC5C1, 0xC481, 0x0440};

// The table entries are those of the reflected polynomial 0xA001.
constexpr WORD CrcEntry(unsigned index) {
    WORD r = static_cast<WORD>(index);
    for (int bit = 0; bit < 8; ++bit)
        r = static_cast<WORD>((r & 1) ? (r >> 1) ^ 0xA001 : r >> 1);
    return r;
}
static_assert([] {
    for (unsigned i = 0; i < 256; ++i)
        if ((kCrcHigh[i >> 4] ^ kCrcLow[i & 0xF]) != CrcEntry(i)) return false;
    return true;
}());

// The tick field, never the same twice in this process: jobs started within one millisecond
// would otherwise share an identifier, and the printer's replies could not tell them apart. A
// tick not after the last one given out (the same millisecond, or the count wrapped) gives the
// next number after it.
std::atomic<uint64_t> g_lastStamp{0};  // bit 32 set once a stamp was given out
constexpr uint64_t kStampGiven = uint64_t{1} << 32;
constexpr DWORD kHalfRange = 0x80000000;

DWORD NextStamp() {
    const DWORD tick = GetTickCount();
    uint64_t last = g_lastStamp.load();
    for (;;) {
        const DWORD previous = static_cast<DWORD>(last);
        const DWORD ahead = tick - previous;
        const DWORD stamp =
            (last & kStampGiven) && (ahead == 0 || ahead >= kHalfRange) ? previous + 1 : tick;
        if (g_lastStamp.compare_exchange_weak(last, kStampGiven | stamp)) return stamp;
    }
}

}  // namespace

WORD Lm_Crc16Arc(const BYTE* bytes, size_t length) {
    WORD crc = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned index = (bytes[i] ^ crc) & 0xFF;
        crc = static_cast<WORD>((kCrcHigh[index >> 4] ^ kCrcLow[index & 0xF]) ^ (crc >> 8));
    }
    return crc;
}

void Lm_BuildJobControlId(char* out, const char* name, BYTE kind) {
    size_t nameLength = name ? strlen(name) : 0;
    char* p = out;
    p += snprintf(p, 3, "%02X", kind);
    for (size_t i = 0; i < kNameBytes; ++i) {
        BYTE b = i < nameLength ? static_cast<BYTE>(name[i]) : 0;
        p += snprintf(p, 3, "%02X", b);
    }
    const char* checked = nameLength ? name : kNoName;
    size_t checkedLength = nameLength ? nameLength : sizeof kNoName - 1;
    p += snprintf(p, 5, "%04X", Lm_Crc16Arc(reinterpret_cast<const BYTE*>(checked), checkedLength));
    snprintf(p, 9, "%08X", NextStamp());
}

void Lm_MakeHostJobControlId(char* out) {
    DWORD size = kComputerNameBufferSize;
    auto* name = static_cast<char*>(Lm_Alloc(size));
    bool read = name && GetComputerNameA(name, &size);
    // Windows reports a short buffer as either error, with the size it needs.
    if (name && !read &&
        (GetLastError() == ERROR_INSUFFICIENT_BUFFER || GetLastError() == ERROR_BUFFER_OVERFLOW)) {
        Lm_FreeBlock(name);
        name = static_cast<char*>(Lm_Alloc(size));
        read = name && GetComputerNameA(name, &size);
    }
    Lm_BuildJobControlId(out, read ? name : nullptr, 3);
    Lm_FreeBlock(name);
}

BOOL Lm_MakeGuidJobControlId(char* out) {
    out[0] = 0;
    GUID guid;
    if (CoCreateGuid(&guid) != S_OK) return FALSE;
    char text[kGuidJobControlIdLength + 1];
    int n = snprintf(text, sizeof text, "%08X%04X%04X", guid.Data1, guid.Data2, guid.Data3);
    for (BYTE b : guid.Data4)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X", b);
    memcpy(out, text, sizeof text);
    return TRUE;
}

}  // namespace lm
