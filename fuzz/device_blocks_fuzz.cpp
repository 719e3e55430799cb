// libFuzzer target over the parsers of the device-level blocks: the input is a document-property
// file or a stored device blob. It is read as the file reader reads it (no printer, so only
// current device blocks), again as a printer's blob (older blocks over a default record), and
// whole as a fax send list. The heap and the default record are plain stand-ins here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/storage/device_blobs.h"
#include "setting_table.h"

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}

int Prd_BuildDefaultDeviceRecord(HANDLE, BYTE* deviceRecord) {
    std::memset(deviceRecord, 0x5A, kDeviceRecordSize);
    return 1;
}

namespace {

void ReadAsStored(const std::uint8_t* data, std::size_t size, HANDLE printer) {
    std::vector<BYTE> record(kDeviceRecordSize);
    const BYTE* cursor = data;
    auto remaining = static_cast<DWORD>(size);
    if (!Prd_ParseNDevBlock(&cursor, &remaining, record.data(), printer)) return;
    const BYTE* afterDevice = cursor;
    const DWORD leftAfterDevice = remaining;
    BYTE* sheet = nullptr;
    DWORD sheetLength = 0;
    if (Prd_ParseTmbInfoBlock(&cursor, &remaining, &sheet, &sheetLength)) {
        if (sheet) std::memset(sheet, 0, sheetLength);  // every byte handed out is there
        GlobalFree(sheet);
        BYTE* fax = nullptr;
        if (remaining != 0 && Prd_ParseFaxListBlock(&cursor, &remaining, &fax)) GlobalFree(fax);
    }
    // A stored device blob: the fax send list follows the device block directly.
    BYTE* fax = nullptr;
    DWORD left = leftAfterDevice;
    if (left != 0 && Prd_ParseFaxListBlock(&afterDevice, &left, &fax)) GlobalFree(fax);
}

}  // namespace

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    ReadAsStored(data, size, nullptr);
    int printer = 0;
    ReadAsStored(data, size, &printer);
    const BYTE* cursor = data;
    auto remaining = static_cast<DWORD>(size);
    BYTE* fax = nullptr;
    if (Prd_ParseFaxListBlock(&cursor, &remaining, &fax)) GlobalFree(fax);
    return 0;
}
