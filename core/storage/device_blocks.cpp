// Parsers of the device-level blocks. Lengths come from stored bytes, so each is checked against
// what is left of the value in 64-bit arithmetic before anything is copied.
#include "core/storage/device_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/storage/device_blobs.h"
#include "ddm/doc_prop_split.h"
#include "plat/le_bytes.h"
#include "setting_table.h"

namespace {

bool HasTag(const BYTE* block, const char16_t (&tag)[8]) {
    // Reads the tag without a length check, so callers first make sure that a whole head is there.
    return std::memcmp(block, tag, kDpfTagBytes) == 0;
}

BYTE* Copy(const BYTE* data, DWORD length) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
    // An allocation failure gives null, which the parsers report as 0 without moving the cursor.
    if (block) std::memcpy(block, data, length);
    return block;
}

}  // namespace

DWORD Prd_FaxListBytes(DWORD count) {
    // Two addresses give 1442 + 2 * 742 = 2926 bytes.
    return static_cast<DWORD>(kFaxHeadSize + kFaxEntrySize * count);
}

int Prd_ParseNDevBlock(const BYTE** cursor, DWORD* remaining, BYTE* deviceRecord, HANDLE printer) {
    if (!cursor || !*cursor || !remaining || !deviceRecord || *remaining < kNDevHeadSize) return 0;
    const BYTE* block = *cursor;
    const DWORD version = le::Load32(block + kNDevVersionOffset);
    const std::uint64_t length = le::Load32(block + kNDevLengthOffset);
    // The subtraction cannot wrap, as the head size was checked above. Versions newer than the
    // current one are refused.
    if (!HasTag(block, kNDevTag) || version > kNDevVersion || length > *remaining - kNDevHeadSize) {
        return 0;
    }
    // An older record is shorter: what it lacks keeps the printer's defaults.
    if (version < kNDevVersion &&
        (!printer || !Prd_BuildDefaultDeviceRecord(printer, deviceRecord)))
        return 0;
    // Copies no more than the caller's buffer holds, while the cursor moves by the full stored
    // length: of a 4000-byte record 3884 bytes are copied and all 4000 are passed over.
    std::memcpy(deviceRecord, block + kNDevHeadSize,
                static_cast<std::size_t>(std::min<std::uint64_t>(length, kDeviceRecordSize)));
    // The copy may have brought an older version number in the first two bytes; this must come
    // after it so that the record names the current version.
    le::Store16(deviceRecord, static_cast<std::uint16_t>(kNDevVersion));  // setting 0x0701
    *cursor += kNDevHeadSize + length;
    *remaining -= static_cast<DWORD>(kNDevHeadSize + length);
    return 1;
}

int Prd_ParseTmbInfoBlock(const BYTE** cursor, DWORD* remaining, BYTE** data, DWORD* length) {
    if (!cursor || !*cursor || !remaining || !data || !length) return 0;
    *data = nullptr;
    *length = 0;
    if (*remaining < kTmbHeadSize) return 0;
    const BYTE* block = *cursor;
    const std::uint64_t stored = le::Load32(block + kTmbLengthOffset);
    if (!HasTag(block, kTmbTag) || stored > *remaining - kTmbHeadSize || stored > kMaxBlockBytes)
        return 0;
    const auto bytes = static_cast<DWORD>(stored);
    // An empty block is valid: *data stays null, the length stays 0 and the cursor still moves
    // past the head.
    if (bytes != 0) {
        *data = Copy(block + kTmbHeadSize, bytes);
        if (!*data) return 0;
    }
    *length = bytes;
    *cursor += kTmbHeadSize + bytes;
    *remaining -= kTmbHeadSize + bytes;
    return 1;
}

int Prd_ParseFaxListBlock(const BYTE** cursor, DWORD* remaining, BYTE** block) {
    if (!cursor || !*cursor || !remaining || !block) return 0;
    *block = nullptr;
    if (*remaining < kFaxHeadSize) return 0;
    const BYTE* head = *cursor;
    const DWORD count = le::Load16(head + kFaxCountOffset);
    // The list must be the last thing in the value. A count of 2 needs exactly 2926 bytes left;
    // 2925 or 2927 are refused.
    if (!HasTag(head, kFaxTag) || count > kMaxFaxAddresses ||
        Prd_FaxListBytes(count) != *remaining) {
        return 0;
    }
    *block = Copy(head, *remaining);
    // The copy includes the head, so it can be stored again as it is.
    if (!*block) return 0;
    *cursor += *remaining;
    *remaining = 0;
    return 1;
}
