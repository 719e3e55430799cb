// The page store over the channel's temporary file: contiguous pages of a store group, the
// record chain that links each page's records by forward distances, and the replay readers.
// Readers trust nothing they read back: every offset, length and distance is checked against
// the page's span in the file before it is followed.
#include "render/output/page_store.h"

#include <cstring>

#include "plat/le_bytes.h"
#include "render/output/output_channel.h"

namespace {

// Stores a group's pages one after another in a temporary file and reads them back. Two arrays,
// indexed by page minus first page, hold the caller's record and the page's file offsets; one
// RecordChain, shared by writing and reading, tracks the position within a page. Storing runs from
// open through begin, raw writes and records, to end, which fixes the offsets. Replay of an ended
// page alternates raw data, a record's header and its bytes until the page end is reported.
constexpr DWORD kMaxArrayCapacity = 0xFFFF;
constexpr WORD kOneWriteRecordBytes = 128;

bool HoldsFile(const SpoolTempFile& file) {
    return file.file != INVALID_HANDLE_VALUE || file.path[0];
}

// The file's size, or -1 when it cannot be used.
LONG StoreSize(OutputChannel* channel) {
    return Out_TempFileSize(&channel->storeFile);
}

// A page below the first page wraps to a huge unsigned index, which fails the array's capacity
// check: page 3 of a group starting at 5 gives 0xFFFFFFFE.
bool OffsetEntry(const OutputChannel* channel, DWORD page, PageOffsetEntry* entry) {
    return Out_ArrayGet(&channel->offsets, page - channel->firstPage, entry) == 0;
}

// An idle chain refuses further reads, so after a bad offset or short read nothing more of the
// page is handed out until a new begin.
void FailRead(RecordChain* chain) {
    chain->state = kChainIdle;
}

// A record's header as the chain lays it down: the distance to the next record is set when that
// one is written.
void PutRecordHeader(BYTE* header, WORD type, WORD length) {
    le::Store16(header + offsetof(StoreRecordHeader, type), type);
    le::Store16(header + offsetof(StoreRecordHeader, length), length);
    le::Store32(header + offsetof(StoreRecordHeader, distance), 0);
}

// A record of a page being stored goes into the channel's buffer behind the page's raw bytes
// when it fits there, so that the page reaches the file in one write with the bytes the record
// chain would have written: its place is where the buffer's bytes end in the file, and the
// distance to it is set in the record before it while that one is still in the buffer. False,
// with nothing done, where the chain must write to the file itself.
bool BufferRecord(OutputChannel* channel, WORD type, WORD length, const void* data) {
    RecordChain& chain = channel->chain;
    const LONG size = Out_TempFileSize(&channel->storeFile);
    const DWORD total = sizeof(StoreRecordHeader) + DWORD{length};
    // The room test subtracts fill, so fill must not exceed kOutBufferSize. The last test keeps
    // file positions within a positive LONG.
    if (channel->mode != kOutPageStore || chain.state != kChainWriting || channel->failed ||
        (!data && length) || size < 0 || total > kOutBufferSize - channel->fill ||
        ULONGLONG{static_cast<DWORD>(size)} + channel->fill + total > 0x7FFFFFFF) {
        return false;
    }
    // With 1000 bytes in the file and 100 in the buffer the record will sit at 1100. If the last
    // record is at 1040 it is still buffered, at index 40, and gets the distance 60.
    const DWORD start = static_cast<DWORD>(size) + channel->fill;
    const bool previousBuffered =
        chain.firstRecord != kNoStoreRecord && chain.lastRecord >= static_cast<DWORD>(size);
    // A previous record already in the file has to be patched there. Once one record has reached
    // the file, the page's later records find it there and take the file path too.
    if (chain.firstRecord != kNoStoreRecord && !previousBuffered) return false;
    if (previousBuffered) {
        le::Store32(channel->buffer + (chain.lastRecord - static_cast<DWORD>(size)) +
                        offsetof(StoreRecordHeader, distance),
                    start - chain.lastRecord);
    } else {
        chain.firstRecord = start;
    }
    BYTE* header = channel->buffer + channel->fill;
    PutRecordHeader(header, type, length);
    if (length) std::memcpy(header + sizeof(StoreRecordHeader), data, length);
    channel->fill += total;
    chain.lastRecord = start;
    chain.writeEnd = start + total;
    return true;
}

}  // namespace

int Out_ArrayInit(GrowArray* array) {
    if (!array) return -1;
    *array = GrowArray{};
    return 0;
}

// Frees a block the array already holds, so the array must have been initialised first. The
// capacity also becomes the growth step: 10 elements grow to 20, then 30.
int Out_ArrayAlloc(GrowArray* array, WORD elementSize, WORD capacity) {
    if (!array || elementSize == 0 || capacity == 0) return -1;
    Out_ArrayFree(array);
    array->data = GlobalAlloc(GPTR, static_cast<SIZE_T>(elementSize) * capacity);
    if (!array->data) return -1;
    array->capacity = capacity;
    array->elementSize = elementSize;
    array->step = capacity;
    return 0;
}

// The old block is freed only after the copy, so a failed allocation leaves the array as it was.
// Added elements are zero.
int Out_ArrayGrow(GrowArray* array) {
    if (!array || !array->data) return -1;
    DWORD capacity = DWORD{array->capacity} + array->step;
    // Capacity is kept in a WORD, so the sum is made in a DWORD: a step of 0x6000 reaches 0xC000,
    // and the next sum, 0x12000, is refused instead of wrapping.
    if (array->step == 0 || capacity > kMaxArrayCapacity) return -1;
    void* data = GlobalAlloc(GPTR, static_cast<SIZE_T>(array->elementSize) * capacity);
    if (!data) return -1;
    std::memcpy(data, array->data, static_cast<size_t>(array->elementSize) * array->capacity);
    GlobalFree(array->data);
    array->data = data;
    array->capacity = static_cast<WORD>(capacity);
    return 0;
}

int Out_ArrayCapacity(const GrowArray* array) {
    return array ? array->capacity : -1;
}

int Out_ArrayElementSize(const GrowArray* array) {
    return array ? array->elementSize : -1;
}

// Copies elementSize bytes whatever the caller's type, so the element must be at least that large.
int Out_ArrayPut(GrowArray* array, DWORD index, const void* element) {
    if (!array || !array->data || !element || index >= array->capacity) return -1;
    std::memcpy(static_cast<BYTE*>(array->data) + size_t{index} * array->elementSize, element,
                array->elementSize);
    return 0;
}

int Out_ArrayGet(const GrowArray* array, DWORD index, void* element) {
    if (!array || !array->data || !element || index >= array->capacity) return -1;
    std::memcpy(element, static_cast<const BYTE*>(array->data) + size_t{index} * array->elementSize,
                array->elementSize);
    return 0;
}

int Out_ArrayFree(GrowArray* array) {
    if (!array) return -1;
    if (array->data) GlobalFree(array->data);
    *array = GrowArray{};
    return 0;
}

int Out_ArrayClear(GrowArray* array, DWORD index) {
    if (!array || !array->data || index >= array->capacity) return -1;
    std::memset(static_cast<BYTE*>(array->data) + size_t{index} * array->elementSize, 0,
                array->elementSize);
    return 0;
}

// Offset 0 is a real place for a record, at the front of an empty file, so the absence of one
// needs its own marker.
int Out_ChainInit(RecordChain* chain) {
    if (!chain) return -1;
    *chain = RecordChain{};
    chain->firstRecord = kNoStoreRecord;
    return 0;
}

int Out_ChainBeginWrite(RecordChain* chain) {
    if (!chain || chain->state != kChainIdle) return -1;
    Out_ChainInit(chain);
    chain->state = kChainWriting;
    return 0;
}

// Appends at the end of the file, so raw bytes still in the channel's buffer must be flushed
// before the call. lastRecord tells the next call which header to patch.
int Out_ChainWriteRecord(RecordChain* chain, SpoolTempFile* file, WORD type, WORD length,
                         const void* data) {
    if (!chain || chain->state != kChainWriting || (!data && length)) return -1;
    LONG offset = Out_TempFileSeekEnd(file);
    if (offset < 0) return -1;
    DWORD start = static_cast<DWORD>(offset);
    if (chain->firstRecord == kNoStoreRecord) {
        chain->firstRecord = start;
    } else {
        BYTE distance[4];
        // Records at 100 and 160 put the distance 60 into the header at 100. The seek back to
        // start is needed because the patch leaves the file position inside the earlier record.
        le::Store32(distance, start - chain->lastRecord);
        if (Out_TempFileSeek(file, chain->lastRecord + offsetof(StoreRecordHeader, distance)) < 0 ||
            Out_TempFileWrite(file, distance, sizeof distance) != sizeof distance ||
            Out_TempFileSeek(file, start) < 0) {
            return -1;
        }
    }
    // A small record goes out with its header in one write.
    BYTE record[sizeof(StoreRecordHeader) + kOneWriteRecordBytes];
    BYTE* header = record;
    PutRecordHeader(header, type, length);
    chain->lastRecord = start;
    chain->writeEnd = start + sizeof(StoreRecordHeader) + length;
    if (length <= kOneWriteRecordBytes) {
        if (length) std::memcpy(record + sizeof(StoreRecordHeader), data, length);
        const DWORD total = sizeof(StoreRecordHeader) + length;
        if (Out_TempFileWrite(file, record, total) != static_cast<LONG>(total)) return -1;
    } else if (Out_TempFileWrite(file, header, sizeof(StoreRecordHeader)) !=
                   sizeof(StoreRecordHeader) ||
               Out_TempFileWrite(file, data, length) != length) {
        return -1;
    }
    return Out_TempFileSize(file) == static_cast<LONG>(chain->writeEnd) ? 0 : -1;
}

// The last record keeps distance 0, which the reader takes as the end of the chain. A page without
// records returns kNoStoreRecord.
DWORD Out_ChainEndWrite(RecordChain* chain) {
    if (!chain) return kNoStoreRecord;
    DWORD first = chain->firstRecord;
    Out_ChainInit(chain);
    return first;
}

// The first raw span runs to the first record or, with none, to the page's end. A chain already
// reading may be restarted on another page; one being written may not.
int Out_ChainBeginRead(RecordChain* chain, const PageOffsetEntry& page) {
    if (!chain || chain->state == kChainWriting) return -1;
    Out_ChainInit(chain);
    chain->readPosition = page.start;
    chain->spanEnd = page.firstRecord == kNoStoreRecord ? page.end : page.firstRecord;
    chain->pageEnd = page.end;
    chain->state = kChainReading;
    return 0;
}

// Hands out raw bytes up to the next record and then returns 0, the cue to read a header. With 80
// bytes left and a maxLength of 200 it returns 80, then 0.
LONG Out_ChainReadData(RecordChain* chain, SpoolTempFile* file, DWORD maxLength, void* out) {
    if (!chain || chain->state != kChainReading || (!out && maxLength)) return -1;
    DWORD available = chain->spanEnd - chain->readPosition;
    DWORD count = maxLength < available ? maxLength : available;
    if (count == 0) return 0;
    if (Out_TempFileSeek(file, chain->readPosition) < 0 ||
        Out_TempFileRead(file, out, count) != static_cast<LONG>(count)) {
        FailRead(chain);
        return -1;
    }
    chain->readPosition += count;
    return static_cast<LONG>(count);
}

int Out_ChainReadHeader(RecordChain* chain, SpoolTempFile* file, StoreRecordHeader* header) {
    if (!chain || !header || chain->state != kChainReading) return -1;
    if (chain->readPosition != chain->spanEnd) return -1;
    if (chain->readPosition == chain->pageEnd) {
        chain->state = kChainIdle;
        return kReplayPageEnd;
    }
    DWORD start = chain->readPosition;
    BYTE raw[sizeof(StoreRecordHeader)];
    if (ULONGLONG{start} + sizeof raw > chain->pageEnd || Out_TempFileSeek(file, start) < 0 ||
        Out_TempFileRead(file, raw, sizeof raw) != sizeof raw) {
        FailRead(chain);
        return -1;
    }
    header->type = le::Load16(raw + offsetof(StoreRecordHeader, type));
    header->length = le::Load16(raw + offsetof(StoreRecordHeader, length));
    header->distance = le::Load32(raw + offsetof(StoreRecordHeader, distance));
    // A record's data, and the next record's header, must lie inside the page.
    ULONGLONG dataEnd = ULONGLONG{start} + sizeof raw + header->length;
    // A zero distance marks the last record, so raw bytes behind it run to the page's end. The
    // sums are 64-bit so that a huge distance cannot wrap round to a small offset.
    ULONGLONG next = header->distance ? ULONGLONG{start} + header->distance : chain->pageEnd;
    // A next record placed before the end of this one's data is refused too, so each header moves
    // the reader forward and a damaged chain cannot loop.
    if (dataEnd > chain->pageEnd || next < dataEnd ||
        (header->distance && next + sizeof raw > chain->pageEnd)) {
        FailRead(chain);
        return -1;
    }
    // The position now stands at the record's data. The caller must take exactly the header's
    // length with Out_ChainReadBytes, or Out_ChainReadData would return the rest as raw bytes.
    chain->readPosition = start + sizeof raw;
    chain->spanEnd = static_cast<DWORD>(next);
    return 0;
}

LONG Out_ChainReadBytes(RecordChain* chain, SpoolTempFile* file, DWORD length, void* out) {
    if (!chain || chain->state != kChainReading || (!out && length)) return -1;
    if (ULONGLONG{chain->readPosition} + length > chain->pageEnd) {
        FailRead(chain);
        return -1;
    }
    if (length == 0) return 0;
    if (Out_TempFileSeek(file, chain->readPosition) < 0 ||
        Out_TempFileRead(file, out, length) != static_cast<LONG>(length)) {
        FailRead(chain);
        return -1;
    }
    chain->readPosition += length;
    return static_cast<LONG>(length);
}

int Out_ChainEndRead(RecordChain* chain) {
    if (!chain) return -1;
    return Out_ChainInit(chain);
}

int Out_PageStoreReset(OutputChannel* channel) {
    if (!channel) return -1;
    channel->firstPage = 0;
    channel->pageCount = 0;
    Out_ArrayFree(&channel->pages);
    Out_ArrayFree(&channel->offsets);
    Out_ChainInit(&channel->chain);
    // A file still held here belongs to a job that did not close its group; it goes now.
    if (HoldsFile(channel->storeFile)) Out_TempFileDelete(&channel->storeFile);
    return Out_TempFileInit(&channel->storeFile, 0, channel->resourceModule);
}

int Out_PageStoreRelease(OutputChannel* channel) {
    return Out_PageStoreReset(channel);
}

// recordSize is fixed for the group, and later page record calls must pass the same size. If the
// file cannot be created, both arrays are given back.
int Out_PageStoreOpen(OutputChannel* channel, WORD firstPage, WORD recordSize, WORD capacity) {
    if (!channel) return -1;
    channel->firstPage = firstPage;
    channel->pageCount = 0;
    Out_ChainInit(&channel->chain);
    if (Out_ArrayAlloc(&channel->pages, recordSize, capacity) != 0 ||
        Out_ArrayAlloc(&channel->offsets, sizeof(PageOffsetEntry), capacity) != 0 ||
        Out_TempFileCreate(&channel->storeFile) != 0) {
        Out_ArrayFree(&channel->pages);
        Out_ArrayFree(&channel->offsets);
        return -1;
    }
    return 0;
}

int Out_PageStoreClose(OutputChannel* channel) {
    if (!channel) return -1;
    channel->pageCount = 0;
    Out_ArrayFree(&channel->pages);
    Out_ArrayFree(&channel->offsets);
    Out_ChainInit(&channel->chain);
    return Out_TempFileDelete(&channel->storeFile);
}

int Out_PageStoreIsOpen(const OutputChannel* channel) {
    if (!channel) return -1;
    return Out_TempFileIsOpen(&channel->storeFile) == 1 ? 1 : 0;
}

// Accepts only the next page in order: with firstPage 5 and two pages stored, only page 7. The
// mode changes last, so a failure on the way leaves the channel's destination unchanged.
int Out_BeginStoredPage(OutputChannel* channel, DWORD page) {
    if (!channel || page != DWORD{channel->firstPage} + channel->pageCount) return -1;
    // Bytes already buffered belong to the old destination and must leave under the old mode,
    // before the file's size is taken as the page's start.
    int result = Out_Flush(channel);
    DWORD index = page - channel->firstPage;
    while (index >= DWORD{channel->pages.capacity} || index >= DWORD{channel->offsets.capacity}) {
        GrowArray& full =
            index >= DWORD{channel->pages.capacity} ? channel->pages : channel->offsets;
        if (Out_ArrayGrow(&full) != 0) return -1;
    }
    LONG size = StoreSize(channel);
    if (size < 0 || Out_ArrayClear(&channel->pages, index) != 0) return -1;
    PageOffsetEntry entry{static_cast<DWORD>(size), static_cast<DWORD>(size), kNoStoreRecord};
    if (Out_ArrayPut(&channel->offsets, index, &entry) != 0) return -1;
    if (Out_ChainBeginWrite(&channel->chain) != 0) return -1;
    channel->mode = kOutPageStore;
    return result;
}

int Out_WriteStoreRecord(OutputChannel* channel, WORD type, WORD length, const void* data) {
    if (!channel || Out_TempFileSeekEnd(&channel->storeFile) < 0) return -1;
    if (BufferRecord(channel, type, length, data)) return 0;
    // Raw bytes written before the record must precede it in the file.
    if (Out_Flush(channel) != 0) return -1;
    return Out_ChainWriteRecord(&channel->chain, &channel->storeFile, type, length, data);
}

int Out_EndStoredPage(OutputChannel* channel) {
    if (!channel) return -1;
    // The buffer's raw bytes and records must be in the file before its size is taken as the
    // page's end.
    int result = Out_Flush(channel);
    if (channel->mode != kOutPageStore || channel->chain.state != kChainWriting) return -1;
    DWORD index = DWORD{channel->pageCount};
    PageOffsetEntry entry;
    LONG size = StoreSize(channel);
    if (size < 0 || Out_ArrayGet(&channel->offsets, index, &entry) != 0) return -1;
    entry.end = static_cast<DWORD>(size);
    entry.firstRecord = Out_ChainEndWrite(&channel->chain);
    if (Out_ArrayPut(&channel->offsets, index, &entry) != 0) return -1;
    channel->mode = kOutPrinter;
    // Counting the page last makes it replayable only once its offsets are complete.
    ++channel->pageCount;
    return result;
}

// Only the capacity bounds the index, so a page still being stored can be reached;
// Rdr_EndStoredPage relies on this to add the colours before the page is counted.
int Out_PutPageRecord(OutputChannel* channel, DWORD page, DWORD size, const void* record) {
    if (!channel || page < channel->firstPage || size != channel->pages.elementSize) return -1;
    return Out_ArrayPut(&channel->pages, page - channel->firstPage, record);
}

int Out_GetPageRecord(OutputChannel* channel, DWORD page, DWORD size, void* record) {
    if (!channel || page < channel->firstPage || size != channel->pages.elementSize) return -1;
    return Out_ArrayGet(&channel->pages, page - channel->firstPage, record);
}

LONG Out_PageStoreAppend(OutputChannel* channel, DWORD length, const void* bytes) {
    if (!channel || Out_TempFileSeekEnd(&channel->storeFile) < 0) return -1;
    return Out_TempFileWrite(&channel->storeFile, bytes, length);
}

// Only ended pages can be replayed: with firstPage 5 and three pages stored, pages 5 to 7.
int Out_BeginReplayPage(OutputChannel* channel, DWORD page) {
    if (!channel || page < channel->firstPage ||
        page >= DWORD{channel->firstPage} + channel->pageCount) {
        return -1;
    }
    PageOffsetEntry entry;
    LONG size = StoreSize(channel);
    if (size < 0 || !OffsetEntry(channel, page, &entry)) return -1;
    bool recordsInside = entry.firstRecord == kNoStoreRecord ||
                         (entry.firstRecord >= entry.start &&
                          ULONGLONG{entry.firstRecord} + sizeof(StoreRecordHeader) <= entry.end);
    // The chain's reader builds on these bounds: it subtracts offsets without checking the page's
    // start and end again.
    if (entry.start > entry.end || entry.end > static_cast<DWORD>(size) || !recordsInside) {
        return -1;
    }
    return Out_ChainBeginRead(&channel->chain, entry);
}

LONG Out_ReadReplayData(OutputChannel* channel, DWORD maxLength, void* out) {
    if (!channel) return -1;
    return Out_ChainReadData(&channel->chain, &channel->storeFile, maxLength, out);
}

// kReplayPageEnd leaves the header untouched, so the result must be tested before the header is
// used.
int Out_ReadReplayRecord(OutputChannel* channel, StoreRecordHeader* header) {
    if (!channel) return -1;
    return Out_ChainReadHeader(&channel->chain, &channel->storeFile, header);
}

LONG Out_ReadReplayBytes(OutputChannel* channel, DWORD length, void* out) {
    if (!channel) return -1;
    return Out_ChainReadBytes(&channel->chain, &channel->storeFile, length, out);
}
