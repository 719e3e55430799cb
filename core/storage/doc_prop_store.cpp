// Document-property files and the choice between a file and the printer's blobs. The file's
// name comes from the settings of a DEVMODE, so it is used only inside the user's driver data
// folder, the rule vqddm applies to the same files.
#include "core/storage/doc_prop_store.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/storage/device_blobs.h"
#include "ddm/doc_prop_split.h"
#include "ddm/shared/driver_data_path.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "setting_table.h"

namespace {

// The largest valid file: the three blocks at their longest.
constexpr std::uint64_t kMaxDocPropFile =
    kNDevHeadSize + kMaxBlockBytes + kTmbHeadSize + kMaxBlockBytes + kMaxBlockBytes;

bool Allowed(const WCHAR* fileName, std::u16string* full) {
    // Null and empty names are refused before the path rule is asked. Callers open the path
    // returned in full, not the name they were given.
    return fileName && *fileName && Dpf_AllowedPath(fileName, full);
}

bool WriteAll(HANDLE file, const void* data, DWORD length) {
    DWORD done = 0;
    // A length of 0 counts as written without touching the data pointer, which is how a missing
    // sheet gets through. A write that takes fewer bytes than asked is a failure.
    return length == 0 || (WriteFile(file, data, length, &done, nullptr) && done == length);
}

void Clear(BYTE** faxSendList, BYTE** sheet, DWORD* sheetLength) {
    if (faxSendList) {
        GlobalFree(*faxSendList);
        *faxSendList = nullptr;
    }
    if (sheet) {
        GlobalFree(*sheet);
        *sheet = nullptr;
    }
    if (sheetLength) *sheetLength = 0;
}

}  // namespace

int Prd_WriteDocPropFile(const WCHAR* fileName, const BYTE* faxSendList, DWORD faxLength,
                         const BYTE* deviceRecord, DWORD deviceLength, const BYTE* sheet,
                         DWORD sheetLength) {
    std::u16string full;
    if (!Allowed(fileName, &full) || !deviceRecord || (sheet && sheetLength == 0)) return 0;
    // Without a sheet the length is forced to 0, because it goes into the block's head below.
    if (!sheet) sheetLength = 0;
    // TRUNCATE_EXISTING fails when there is no such file, so this function never creates one; the
    // file has to exist beforehand. The share mode of 0 keeps other opens out until the handle
    // closes.
    FileHandle file(CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return 0;
    BYTE ndev[kNDevHeadSize] = {};
    std::memcpy(ndev, kNDevTag, kDpfTagBytes);
    le::Store32(ndev + kNDevVersionOffset, kNDevVersion);
    le::Store32(ndev + kNDevLengthOffset, deviceLength);
    BYTE tmb[kTmbHeadSize] = {};
    std::memcpy(tmb, kTmbTag, kDpfTagBytes);
    le::Store32(tmb + kTmbLengthOffset, sheetLength);
    // The order is the one Prd_ReadDocPropFile parses: record, sheet block, then the list. The
    // sheet's head is written even when there is no sheet, since the reader requires it, and the
    // first failed write skips the rest.
    const bool written = WriteAll(file.get(), ndev, sizeof ndev) &&
                         WriteAll(file.get(), deviceRecord, deviceLength) &&
                         WriteAll(file.get(), tmb, sizeof tmb) &&
                         WriteAll(file.get(), sheet, sheetLength) &&
                         (!faxSendList || WriteAll(file.get(), faxSendList, faxLength));
    return written ? 1 : 0;
}

int Prd_ReadDocPropFile(const WCHAR* fileName, BYTE** faxSendList, BYTE* deviceRecord, BYTE** sheet,
                        DWORD* sheetLength) {
    // Outputs are cleared before any check, so a refusal leaves no stale pointers with the caller.
    if (faxSendList) *faxSendList = nullptr;
    if (sheet) *sheet = nullptr;
    if (sheetLength) *sheetLength = 0;
    std::u16string full;
    if (!Allowed(fileName, &full) || !deviceRecord || (sheet && !sheetLength)) return 0;
    std::vector<BYTE> bytes;
    {
        // The inner scope closes the file before parsing starts; from there on only the copy in
        // bytes is used.
        FileHandle file(CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        // The size is checked before memory is taken for it, and the limit also keeps it within
        // the DWORD count that ReadFile takes.
        if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
            static_cast<std::uint64_t>(size.QuadPart) > kMaxDocPropFile) {
            return 0;
        }
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD done = 0;
        if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                         &done, nullptr) ||
                               done != bytes.size())) {
            return 0;
        }
    }
    // An empty file passes the reading step but leaves no bytes, and the first parser then refuses
    // it.
    const BYTE* cursor = bytes.data();
    auto remaining = static_cast<DWORD>(bytes.size());
    BYTE* data = nullptr;
    DWORD length = 0;
    // No printer is passed, so there are no defaults to lay an older record over and only the
    // current version loads from a file. If the second parser fails, data is still null and
    // nothing needs freeing.
    if (!Prd_ParseNDevBlock(&cursor, &remaining, deviceRecord, nullptr) ||
        !Prd_ParseTmbInfoBlock(&cursor, &remaining, &data, &length)) {
        return 0;
    }
    if (sheet) {
        *sheet = data;
        *sheetLength = length;
    } else {
        // The sheet block has to be parsed even when it is not wanted, because the list starts
        // behind it; the copy is then dropped.
        GlobalFree(data);
    }
    if (faxSendList && remaining != 0 && !Prd_ParseFaxListBlock(&cursor, &remaining, faxSendList)) {
        // The sheet may have been handed out already, so a refused list takes it back. The bytes
        // in deviceRecord stay overwritten.
        Clear(faxSendList, sheet, sheetLength);
        return 0;
    }
    return 1;
}

int Prd_SaveDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                    const BYTE* faxSendList, DWORD faxLength, const BYTE* deviceRecord,
                    const BYTE* sheet, DWORD sheetLength) {
    if (!deviceRecord || (sheet && sheetLength == 0)) return 0;
    if (!sheet) sheetLength = 0;
    // Tests the low 16 bits only: a length of 65,536 counts as 0 and is refused like an empty
    // list, while 2926 passes.
    if (faxSendList && (faxLength & 0xFFFF) == 0) return 0;
    // A file name takes precedence over the printer. On that route printer, model and kind are not
    // used, so the printer may be null.
    if (fileName && *fileName) {
        return Prd_WriteDocPropFile(fileName, faxSendList, faxLength, deviceRecord,
                                    kDeviceRecordSize, sheet, sheetLength);
    }
    if (!printer) return 0;
    // The sheet blob is stored only after the device blob succeeded, and 1 means that both were
    // written.
    return Prd_StoreNDevBlob(printer, model, kind, faxSendList, faxLength, deviceRecord,
                             kDeviceRecordSize) &&
                   Prd_StoreTmbInfoBlob(printer, model, kind, sheet, sheetLength)
               ? 1
               : 0;
}

int Prd_LoadDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                    BYTE** faxSendList, BYTE* deviceRecord, BYTE** sheet, DWORD* sheetLength) {
    if (!deviceRecord) return 0;
    // The same precedence as in Prd_SaveDocProp: when a file name is given, a file that cannot be
    // read is a failure and the printer's blobs are not tried instead.
    if (fileName && *fileName)
        return Prd_ReadDocPropFile(fileName, faxSendList, deviceRecord, sheet, sheetLength);
    if (!printer) return 0;
    if (Prd_LoadNDevBlob(printer, model, kind, faxSendList, deviceRecord) &&
        Prd_LoadTmbInfoBlob(printer, model, kind, sheet, sheetLength)) {
        return 1;
    }
    Clear(faxSendList, sheet, sheetLength);
    return 0;
}
