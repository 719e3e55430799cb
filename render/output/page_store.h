// The page store: whole pages kept back in the channel's temporary file for replay in another
// order or more than once (booklets, posters, reverse order, copies, colour decided late). Raw
// stream bytes go straight to the file, interleaved with typed records chained by forward
// distances; only a small record and an offset entry per page live in memory.
#pragma once

#include <windows.h>

#include "render/colour/colour_set.h"
#include "render/output/spool_temp_file.h"

struct OutputChannel;

// A zero-filled global-memory array that grows by a fixed step of elements.
struct GrowArray {
    WORD capacity;
    WORD elementSize;
    WORD step;
    void* data;
};

int Out_ArrayInit(GrowArray* array);
int Out_ArrayAlloc(GrowArray* array, WORD elementSize, WORD capacity);
int Out_ArrayGrow(GrowArray* array);
int Out_ArrayCapacity(const GrowArray* array);
int Out_ArrayElementSize(const GrowArray* array);
int Out_ArrayPut(GrowArray* array, DWORD index, const void* element);
int Out_ArrayGet(const GrowArray* array, DWORD index, void* element);
int Out_ArrayFree(GrowArray* array);
int Out_ArrayClear(GrowArray* array, DWORD index);

inline constexpr size_t kPaperBlockSize = 32;

// What the replay needs of one stored page.
struct PageRecord {
    BYTE paperBlock[kPaperBlockSize];  // the document paper block of the page's settings
    LONG landscape;
    ColourSet colours;
    LONG colourState;
};
static_assert(sizeof(PageRecord) == 116 && offsetof(PageRecord, landscape) == 32);
static_assert(offsetof(PageRecord, colours) == 36 && offsetof(PageRecord, colourState) == 112);
inline constexpr size_t kPageRecordInfoSize = offsetof(PageRecord, colours);

inline constexpr DWORD kNoStoreRecord = 0xFFFFFFFF;

// Where one stored page lies in the file.
struct PageOffsetEntry {
    DWORD start;
    DWORD end;
    DWORD firstRecord;  // kNoStoreRecord until the page has records
};
static_assert(sizeof(PageOffsetEntry) == 12 && offsetof(PageOffsetEntry, end) == 4);
static_assert(offsetof(PageOffsetEntry, firstRecord) == 8);

enum StoreRecordType : WORD {
    kStoreBeginPage = 0,
    kStoreEndPage = 1,
    kStoreEnd = 2,
    kStoreCtm = 3,
};

// Header of a record in the store file, followed by its data.
struct StoreRecordHeader {
    WORD type;
    WORD length;
    DWORD distance;  // from this record's start to the next one's; 0 for a page's last record
};
static_assert(sizeof(StoreRecordHeader) == 8 && offsetof(StoreRecordHeader, length) == 2);
static_assert(offsetof(StoreRecordHeader, distance) == 4);

enum ChainState : LONG { kChainIdle = 0, kChainReading = 1, kChainWriting = 2 };

// Writer and reader state of the record chain of the page being stored or replayed.
struct RecordChain {
    LONG state;
    DWORD firstRecord;  // writing
    DWORD lastRecord;
    DWORD writeEnd;
    DWORD readPosition;  // reading
    DWORD spanEnd;
    DWORD pageEnd;
};
static_assert(sizeof(RecordChain) == 28 && offsetof(RecordChain, readPosition) == 16);

inline constexpr int kReplayPageEnd = 3;

int Out_PageStoreReset(OutputChannel* channel);
int Out_PageStoreRelease(OutputChannel* channel);
int Out_PageStoreOpen(OutputChannel* channel, WORD firstPage, WORD recordSize, WORD capacity);
int Out_PageStoreClose(OutputChannel* channel);
int Out_PageStoreIsOpen(const OutputChannel* channel);
int Out_BeginStoredPage(OutputChannel* channel, DWORD page);
int Out_WriteStoreRecord(OutputChannel* channel, WORD type, WORD length, const void* data);
int Out_EndStoredPage(OutputChannel* channel);
int Out_PutPageRecord(OutputChannel* channel, DWORD page, DWORD size, const void* record);
int Out_GetPageRecord(OutputChannel* channel, DWORD page, DWORD size, void* record);
LONG Out_PageStoreAppend(OutputChannel* channel, DWORD length, const void* bytes);

int Out_BeginReplayPage(OutputChannel* channel, DWORD page);
LONG Out_ReadReplayData(OutputChannel* channel, DWORD maxLength, void* out);
int Out_ReadReplayRecord(OutputChannel* channel, StoreRecordHeader* header);
LONG Out_ReadReplayBytes(OutputChannel* channel, DWORD length, void* out);

int Out_ChainInit(RecordChain* chain);
int Out_ChainBeginWrite(RecordChain* chain);
int Out_ChainWriteRecord(RecordChain* chain, SpoolTempFile* file, WORD type, WORD length,
                         const void* data);
DWORD Out_ChainEndWrite(RecordChain* chain);
int Out_ChainBeginRead(RecordChain* chain, const PageOffsetEntry& page);
LONG Out_ChainReadData(RecordChain* chain, SpoolTempFile* file, DWORD maxLength, void* out);
int Out_ChainReadHeader(RecordChain* chain, SpoolTempFile* file, StoreRecordHeader* header);
LONG Out_ChainReadBytes(RecordChain* chain, SpoolTempFile* file, DWORD length, void* out);
int Out_ChainEndRead(RecordChain* chain);
