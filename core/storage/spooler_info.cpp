// Fetching spooler answers of unknown size: one call to learn the size, one to fill it.
#include "core/storage/spooler_info.h"

namespace {

// Whatever the sizing call returns other than ERROR_INSUFFICIENT_BUFFER with a nonzero size ends
// in null; the two public functions merely bind their own spooler call and level to this shared
// path.
template <class Call>
BYTE* Fetch(Call call) {
    DWORD needed = 0;
    if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (!block) return nullptr;
    // If the data grew after the sizing call, this one fails and the block is released.
    if (!call(block, needed, &needed)) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

}  // namespace

BYTE* Prd_GetPrinterInfo(HANDLE printer, DWORD level) {
    return Fetch([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, level, buffer, size, needed);
    });
}

BYTE* Prd_GetDriverInfo(HANDLE printer, DWORD level) {
    return Fetch([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
    });
}
