// Device and sheet blobs in the printer data or the per-user store. A blob is written whole
// (its size value last) and parsed by the block parsers when it is read.
#include "core/storage/device_blobs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/settings/feature_defaults.h"
#include "core/storage/chunked_data.h"
#include "core/storage/user_store.h"
#include "ddm/doc_prop_split.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "setting_table.h"

namespace {

constexpr const WCHAR* kNDevName = u"N_Dev";
constexpr const WCHAR* kNDevSizeName = u"N_DevSize";
constexpr const WCHAR* kTmbName = u"TMBInfo";
constexpr const WCHAR* kTmbSizeName = u"TMBInfoSize";
constexpr const WCHAR* kFaxName = u"FaxSendList";
constexpr const WCHAR* kFaxSizeName = u"FaxSendListSize";

int WriteBlob(HANDLE printer, ModelHandle* model, int kind, const std::vector<BYTE>& bytes,
              const WCHAR* baseName, const WCHAR* sizeName) {
    const auto length = static_cast<DWORD>(bytes.size());
    if (kind == kStorePrinterData)
        return Prd_WriteChunkedData(printer, bytes.data(), length, baseName, sizeName);
    if (kind == kStorePerUser)
        return Prd_WriteUserBlob(printer, model, bytes.data(), length, baseName, sizeName);
    return 0;
}

GlobalPtr<BYTE> ReadBlob(HANDLE printer, ModelHandle* model, int kind, const WCHAR* baseName,
                         const WCHAR* sizeName, DWORD* length) {
    BYTE* data = nullptr;
    *length = 0;
    // The results can go unread here: both readers leave data null when they fail, so an empty
    // owner is the failure sign the callers test.
    if (kind == kStorePrinterData)
        Prd_ReadChunkedData(printer, &data, length, baseName, sizeName);
    else if (kind == kStorePerUser)
        Prd_ReadUserBlob(printer, model, &data, length, baseName, sizeName);
    return GlobalPtr<BYTE>(data);
}

void Append(std::vector<BYTE>* bytes, const void* data, std::size_t length) {
    const auto* p = static_cast<const BYTE*>(data);
    bytes->insert(bytes->end(), p, p + length);
}

// A fax send list as the caller hands it over: one whole, valid block.
bool ValidFaxList(const BYTE* block, DWORD length) {
    const BYTE* cursor = block;
    DWORD remaining = length;
    BYTE* copy = nullptr;
    // The parser moves its cursor and length, so it works on local copies. Its output block is
    // needed only for the check and is freed at once; after a refusal it is null, which GlobalFree
    // accepts.
    const int valid = Prd_ParseFaxListBlock(&cursor, &remaining, &copy);
    GlobalFree(copy);
    return valid == 1;
}

}  // namespace

int Prd_WriteUserBlob(HANDLE printer, ModelHandle* model, const BYTE* data, DWORD length,
                      const WCHAR* baseName, const WCHAR* sizeName) {
    if (!baseName || !sizeName || (!data && length != 0)) return 0;
    // The size value is not touched unless the data went in, because the size is what later
    // vouches for the data.
    if (!Usr_WritePrinterValue(printer, model, data, length, REG_BINARY, nullptr, baseName))
        return 0;
    return Usr_WritePrinterValue(printer, model, reinterpret_cast<const BYTE*>(&length),
                                 sizeof length, REG_DWORD, nullptr, sizeName);
}

int Prd_ReadUserBlob(HANDLE printer, ModelHandle* model, BYTE** data, DWORD* length,
                     const WCHAR* baseName, const WCHAR* sizeName) {
    if (!data || !length) return 0;
    *data = nullptr;
    *length = 0;
    if (!baseName || !sizeName) return 0;
    // Both values through one opening of the printer's key.
    HKEY opened = nullptr;
    const int found = Usr_OpenPrinterKeyToRead(printer, model, nullptr, &opened);
    // The key gets its owner before the result is looked at, so each return below closes it.
    const KeyPtr key(opened);
    if (found != kUsrRead) return 0;
    DWORD size = 0, type = 0;
    BYTE* sizeValue = nullptr;
    const int sizeRead = Usr_ReadKeyValueAlloc(key.get(), sizeName, &sizeValue, &size, &type);
    // Owned before the checks, so a size value of the wrong type or width is freed as well.
    GlobalPtr<BYTE> sizeOwner(sizeValue);
    // The width must be proven to be four bytes before Load32 reads them.
    if (sizeRead != kUsrRead || type != REG_DWORD || size != sizeof(DWORD)) return 0;
    const DWORD expected = le::Load32(sizeValue);
    BYTE* value = nullptr;
    if (Usr_ReadKeyValueAlloc(key.get(), baseName, &value, &size, &type) != kUsrRead) {
        GlobalFree(value);
        return 0;
    }
    // size now holds the length of the data itself. With a size value of 100 and only 96 bytes of
    // data, the value is refused and freed, and the caller's outputs stay null and 0.
    if (size != expected) {
        GlobalFree(value);
        return 0;
    }
    *data = value;
    *length = size;
    return 1;
}

int Prd_StoreNDevBlob(HANDLE printer, ModelHandle* model, int kind, const BYTE* faxSendList,
                      DWORD faxLength, const BYTE* deviceRecord, DWORD deviceLength) {
    // A record shorter than the full 3884 bytes is accepted; the head carries its real length, and
    // the parser copies just that many bytes.
    if (!printer || !deviceRecord || deviceLength > kDeviceRecordSize) return 0;
    // The list is checked before anything is built or written, since a list the parser refuses
    // would make the whole blob fail for a caller that asks for the list.
    if (faxSendList && !ValidFaxList(faxSendList, faxLength)) return 0;
    // The vector starts zeroed, so head bytes not set below are stored as 0.
    std::vector<BYTE> bytes(kNDevHeadSize);
    std::memcpy(bytes.data(), kNDevTag, kDpfTagBytes);
    le::Store32(bytes.data() + kNDevVersionOffset, kNDevVersion);
    le::Store32(bytes.data() + kNDevLengthOffset, deviceLength);
    // The list has no offset of its own: it begins where the record's length ends. With a
    // 3884-byte record and a list of two addresses (1442 + 2 * 742 = 2926 bytes), 2926 bytes
    // remain after the record, exactly what the list parser demands.
    Append(&bytes, deviceRecord, deviceLength);
    if (faxSendList) Append(&bytes, faxSendList, faxLength);
    return WriteBlob(printer, model, kind, bytes, kNDevName, kNDevSizeName);
}

int Prd_LoadNDevBlob(HANDLE printer, ModelHandle* model, int kind, BYTE** faxSendList,
                     BYTE* deviceRecord) {
    if (faxSendList) *faxSendList = nullptr;
    if (!printer || !deviceRecord) return 0;
    DWORD length = 0;
    // The owner must outlive the parsing, because the cursor points into this block; what the
    // parsers hand out are copies.
    GlobalPtr<BYTE> blob = ReadBlob(printer, model, kind, kNDevName, kNDevSizeName, &length);
    if (!blob) return 0;
    const BYTE* cursor = blob.get();
    if (!Prd_ParseNDevBlock(&cursor, &length, deviceRecord, printer)) return 0;
    // The record parser has already taken its part off length, so anything left must be the list.
    // A caller that passes no faxSendList never has the rest examined. When the list is refused,
    // deviceRecord has already been filled although the result is 0.
    if (faxSendList && length != 0 && !Prd_ParseFaxListBlock(&cursor, &length, faxSendList))
        return 0;
    return 1;
}

int Prd_StoreTmbInfoBlob(HANDLE printer, ModelHandle* model, int kind, const BYTE* data,
                         DWORD length) {
    if (!printer) return 0;
    // A null pointer overrides whatever length came with it, so the head says 0 and the block is
    // stored empty.
    if (!data) length = 0;
    // The upper limit is the one Prd_ParseTmbInfoBlock applies, so a block too long to load again
    // is not stored.
    if ((data && length == 0) || length > kMaxBlockBytes) return 0;
    std::vector<BYTE> bytes(kTmbHeadSize);
    std::memcpy(bytes.data(), kTmbTag, kDpfTagBytes);
    le::Store32(bytes.data() + kTmbLengthOffset, length);
    if (data) Append(&bytes, data, length);
    return WriteBlob(printer, model, kind, bytes, kTmbName, kTmbSizeName);
}

int Prd_LoadTmbInfoBlob(HANDLE printer, ModelHandle* model, int kind, BYTE** data, DWORD* length) {
    if (!data) return 1;
    *data = nullptr;
    if (!length) return 0;
    *length = 0;
    if (!printer) return 0;
    DWORD stored = 0;
    GlobalPtr<BYTE> blob = ReadBlob(printer, model, kind, kTmbName, kTmbSizeName, &stored);
    if (!blob) return 0;
    const BYTE* cursor = blob.get();
    // The parser's result is passed on as it is. Success with a null *data means an empty block,
    // so callers must go by the length.
    return Prd_ParseTmbInfoBlock(&cursor, &stored, data, length);
}

int Prd_ReadFaxSendList(HANDLE printer, BYTE** data, DWORD* length) {
    // This list is a value of its own in the printer data, apart from the one that may follow the
    // record in the device blob.
    return Prd_ReadChunkedData(printer, data, length, kFaxName, kFaxSizeName);
}

int Prd_BuildDefaultDeviceRecord(HANDLE printer, BYTE* deviceRecord) {
    if (!printer || !deviceRecord) return 0;
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return 0;
    // The defaults are filled in for a whole settings container, in which the DeviceRecord follows
    // the driver's DEVMODE part; only that stretch is copied out.
    std::vector<BYTE> container(kSettingsContainerSize);
    const int filled = Ddm_FillDefaults(model, container.data(), nullptr, kNoPrinterName);
    // The model is closed before the result is tested, so a failed fill does not leave it open.
    Ddd_CloseModel(model);
    if (!filled) return 0;
    std::memcpy(deviceRecord, container.data() + kDriverDevmodeSize, kDeviceRecordSize);
    return 1;
}
