// Making, storing and formatting the printer identifier. The digest is MD5; two identifiers
// made in the same second for printers of the same name are therefore equal, which is also
// what lets two processes that make one at once agree on it.
#include "core/storage/printer_id.h"

#include <cstring>
#include <vector>

#include "core/services/md5.h"
#include "plat/le_bytes.h"

namespace {

// Makes a 16-byte identifier from the clock and the printer's name, keeps it as printer data and
// turns it into hexadecimal text. Usr_EnsurePrnId ties these together: it reads, and when that
// fails it creates, stores and reads once more. Creating writes nothing to the printer and storing
// leaves a non-empty value in place, so the identifier handed out is the one the spooler returns,
// not the one just computed.
constexpr WCHAR kPrnIdName[] = u"PRNID";
// FILETIME counts 100 ns from 1601; this many of them lie before 1970-01-01 00:00 UTC.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;
constexpr ULONGLONG kFileTimePerSecond = 10000000ull;

// The printer data functions take the value name as a non-const pointer.
LPWSTR ValueName() {
    return const_cast<LPWSTR>(kPrnIdName);
}

// A clock set before 1970 gives 0, because the unsigned subtraction would wrap. 116444736010000000
// ticks give 1.
ULONGLONG SecondsSince1970() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return ticks < kUnixEpochAsFileTime ? 0 : (ticks - kUnixEpochAsFileTime) / kFileTimePerSecond;
}

}  // namespace

int Usr_CreatePrnId(HANDLE printer, BYTE* id) {
    if (!printer || !id) return 0;
    DWORD needed = 0;
    // Without a buffer the call is meant to fail and report the size it needs.
    if (GetPrinterW(printer, 1, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_1W)) {
        return 0;
    }
    // The block also holds the text that pName points to, so it has to live until the name is
    // digested.
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer, 1, info.data(), needed, &needed)) return 0;
    const auto* level1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
    if (!level1->pName) return 0;

    BYTE seconds[8];
    le::Store64(seconds, SecondsSince1970());
    md5::Digest digest;
    digest.Add(seconds, sizeof seconds);
    digest.Add(level1->pName, lstrlenW(level1->pName) * sizeof(WCHAR));
    static_assert(md5::kDigestBytes == kPrnIdBytes);
    std::memcpy(id, digest.Finish().data(), kPrnIdBytes);
    return 1;
}

DWORD Usr_QueryPrnId(HANDLE printer, BYTE* id) {
    if (!printer || !id) return ERROR_INVALID_PARAMETER;
    // A local buffer keeps `id` unchanged when the read fails.
    BYTE value[kPrnIdBytes] = {};
    DWORD type = 0, needed = 0;
    const DWORD error = GetPrinterDataW(printer, ValueName(), &type, value, sizeof value, &needed);
    if (error == ERROR_SUCCESS) std::memcpy(id, value, kPrnIdBytes);
    return error;
}

int Usr_ReadPrnId(HANDLE printer, BYTE* id) {
    return Usr_QueryPrnId(printer, id) == ERROR_SUCCESS ? 1 : 0;
}

int Usr_StorePrnId(HANDLE printer, const BYTE* id) {
    if (!printer || !id) return 0;
    DWORD type = 0, needed = 0;
    // With no room offered, ERROR_MORE_DATA means that a value of at least one byte exists.
    if (GetPrinterDataW(printer, ValueName(), &type, nullptr, 0, &needed) == ERROR_MORE_DATA)
        return 1;
    return SetPrinterDataW(printer, ValueName(), REG_BINARY, const_cast<LPBYTE>(id), kPrnIdBytes) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int Usr_FormatPrnIdHex(const BYTE* id, WCHAR* text, DWORD length) {
    if (!id || !text || length == 0) return 0;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    WCHAR full[kPrnIdTextChars];
    for (DWORD i = 0; i < kPrnIdBytes; ++i) {
        // High half first: 0xA5 becomes "A5".
        full[2 * i] = static_cast<WCHAR>(kDigits[id[i] >> 4]);
        full[2 * i + 1] = static_cast<WCHAR>(kDigits[id[i] & 0xF]);
    }
    full[kPrnIdTextChars - 1] = 0;
    std::memcpy(text, full, (length < kPrnIdTextChars ? length : kPrnIdTextChars) * sizeof(WCHAR));
    return 1;
}

int Usr_EnsurePrnId(HANDLE printer, BYTE* id) {
    if (Usr_ReadPrnId(printer, id)) return 1;
    BYTE made[kPrnIdBytes];
    if (!Usr_CreatePrnId(printer, made) || !Usr_StorePrnId(printer, made)) return 0;
    return Usr_ReadPrnId(printer, id);
}
