// Making the job-control identifier. The computer-name form is kind, the first five bytes of
// the name, a CRC-16/ARC of the whole name and the tick count, in upper-case hexadecimal; the
// reply parser recognises it by its leading "03". The GUID form writes each byte of the GUID
// as two digits, so that two GUIDs never give one text.
#include "lm_job_id.h"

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
    snprintf(p, 9, "%08X", GetTickCount());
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
