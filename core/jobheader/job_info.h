// The job-information comment: "@PJL COMMENT KVJOBINFO " lines that summarise a job for the
// printer's accounting (kind, copies, layout, finishing, page counts and one line per page).
// The renderer fills a JobInfoWriter while the job runs and has it written at the job's end
// in pieces that fit its buffer; the page records live in a store of blocks of at most 64000
// bytes. Writers and stores are run-time library blocks (malloc and free).
#pragma once

#include <windows.h>

#include <cstddef>

// Items of the comment, in output order; 26-32 are the fields of a PAGEINFO line.
enum JifItem : int {
    kJifVersion = 1,
    kJifBegin = 2,
    kJifPdlType = 3,
    kJifJobType = 4,
    kJifStoredJobType = 5,
    kJifJobCopies = 6,
    kJifPageCopies = 7,
    kJifDuplexType = 8,
    kJifNup = 9,
    kJifPoster = 10,
    kJifBookletType = 11,  // type and threshold
    kJifOutTray = 12,      // tray and bin number
    kJifPageOrder = 13,
    kJifStaple = 14,
    kJifPunch = 15,  // holes and position
    kJifFold = 16,
    kJifSlipSheet = 17,
    kJifTonerSave = 18,
    kJifPhysicalPages = 19,
    kJifLogicalPages = 20,
    kJifEstimatedSheets = 21,
    kJifPageInfoBegin = 22,
    kJifPageInfo = 23,
    kJifPageInfoEnd = 24,
    kJifEnd = 25,
    kJifFieldSize = 26,
    kJifFieldMode = 27,
    kJifFieldColors = 28,
    kJifFieldInTray = 29,
    kJifFieldDuplex = 30,
    kJifFieldOrientation = 31,
    kJifFieldPos = 32,
};
inline constexpr int kJifLastItem = kJifEnd;
inline constexpr int kJifLastField = kJifFieldPos;

// Values of the indexed items and fields, as indexes of their name tables.
inline constexpr DWORD kJifPdlPeldo = 1;
inline constexpr DWORD kJifPdlPclXl = 3;
inline constexpr LONG kJifJobPrint = 0;
inline constexpr LONG kJifJobDirectFax = 1;
inline constexpr LONG kJifJobFormRegistration = 3;
inline constexpr DWORD kJifStoredImmediate = 0;
inline constexpr DWORD kJifStoredSecurity = 1;
inline constexpr DWORD kJifStoredProof = 2;
inline constexpr DWORD kJifStoredDelay = 3;
inline constexpr DWORD kJifStoredPersonalBox = 5;
inline constexpr LONG kJifSidesSimplex = 0;  // DUPLEXTYPE and a page's DUPLEX
inline constexpr LONG kJifSidesDuplex = 1;
inline constexpr LONG kJifSidesTumble = 2;
inline constexpr DWORD kJifNoBooklet = 0;
inline constexpr DWORD kJifBookletNoneDivide = 1;
inline constexpr DWORD kJifBookletAutoDivide = 2;
inline constexpr DWORD kJifBookletManualDivide = 3;
inline constexpr DWORD kJifFirstToLast = 0;
inline constexpr DWORD kJifLastToFirst = 1;
inline constexpr LONG kJifModeUnknown = 0;
inline constexpr LONG kJifModeColor = 1;
inline constexpr LONG kJifModeMonochrome = 2;
inline constexpr LONG kJifModeEmpty = 3;

// Status bits of a write.
inline constexpr WORD kJifIncomplete = 0x0001;  // a required item or a page's size is missing
// A line did not fit even an empty buffer of the capacity given: calling again with the same
// capacity writes nothing more.
inline constexpr WORD kJifLineTooWide = 0x0002;

inline constexpr size_t kJifSizeChars = 15;
struct JobInfoPageRecord {
    LONG mode;                     // MODE index
    LONG colors;                   // COLORS
    DWORD inTray;                  // INTRAY
    LONG duplex;                   // DUPLEX index
    LONG orientation;              // ORIENTATION index
    DWORD pos;                     // POS
    char size[kJifSizeChars + 1];  // SIZE text, ANSI
};
static_assert(offsetof(JobInfoPageRecord, colors) == 4);
static_assert(offsetof(JobInfoPageRecord, inTray) == 8);
static_assert(offsetof(JobInfoPageRecord, duplex) == 12);
static_assert(offsetof(JobInfoPageRecord, orientation) == 16);
static_assert(offsetof(JobInfoPageRecord, pos) == 20);
static_assert(offsetof(JobInfoPageRecord, size) == 24);
static_assert(sizeof(JobInfoPageRecord) == 40);

inline constexpr DWORD kJifBlockBytes = 64000;

struct JobInfoPageBlock {
    BYTE* data;
    DWORD capacity;  // records
    DWORD used;
};

struct JobInfoPageStore {
    JobInfoPageBlock* blocks;
    DWORD blocksAllocated;
    DWORD blocksInUse;
    DWORD capacity;  // records in all blocks
    DWORD count;
    DWORD recordSize;
    DWORD growth;   // records added when the store is full
    DWORD current;  // 1-based; 0: none
    BYTE* currentBlock;
    DWORD currentInBlock;
};

inline constexpr size_t kJifVersionChars = 64;
struct JobInfoWriter {
    JobInfoPageStore* pages;
    DWORD pdlType;
    char pdlVersion[kJifVersionChars + 1];
    LONG jobType;
    DWORD values[kJifLastItem + 1][2];  // items 5-21; the second value of items 11, 12, 15
    char lineEnd[3];
    DWORD lineEndLength;
    DWORD enabled[kJifLastField + 1];  // items 1-25 and fields 26-32
    int nextItem;                      // 0: the first write has not run
    DWORD currentPage;                 // of item 23, 1-based
    DWORD pageCount;
    WORD status;
};

JobInfoWriter* Jif_Create(DWORD initialRecords, DWORD growth);
void Jif_Destroy(JobInfoWriter* writer);
void Jif_SetPdlType(JobInfoWriter* writer, DWORD index, const char* version);
void Jif_SetJobType(JobInfoWriter* writer, LONG type);
void Jif_SetLineEnd(JobInfoWriter* writer, int crlf);
// Stores an item's values (items 5-21) and enables it; 0 for another item.
int Jif_SetItem(JobInfoWriter* writer, int item, DWORD value, DWORD second = 0);

// Page records: appends one and makes it current (1, or 0 when memory fails); the setters
// write a field of the current record and enable item 23 and the field (0 without a record).
int Jif_AddPage(JobInfoWriter* writer);
DWORD Jif_GetWriterPageCount(const JobInfoWriter* writer);
int Jif_SetPageSize(JobInfoWriter* writer, const char* size);
int Jif_SetPageField(JobInfoWriter* writer, int field, LONG value);

// A page's SIZE text from the sheet's width and length in tenths of a millimetre: the shorter
// side first, millimetres with one decimal ("210.0X297.0"), and a leading "*" for a sheet that
// went out without a standard media size.
void Jif_FormatPageSize(LONG width, LONG length, int custom, char out[kJifSizeChars + 1]);
// The INTRAY number of a tray code of the settings.
inline constexpr DWORD kJifTrayUnknown = 32768;
DWORD Jif_InTrayNumber(WORD tray);

// The lines that fit `capacity` bytes: the bytes written; `more` 1 when it must be called again
// with a fresh buffer; `status` the status bits.
DWORD Jif_Write(JobInfoWriter* writer, char* output, DWORD capacity, int* more, WORD* status);
// One item's line (prefix, text and line end) into `line` of `capacity` bytes: its length, or
// -1 when it does not fit. `hasSize` tells whether a PAGEINFO line carried a size.
int Jif_WriteItem(const JobInfoWriter* writer, char* line, DWORD capacity, int item, DWORD page,
                  int* hasSize);
// The fields of page `page`'s PAGEINFO line: their length, or -1 when they do not fit.
int Jif_WritePageInfo(const JobInfoWriter* writer, char* buffer, DWORD capacity, DWORD page,
                      int* hasSize);

// The page store.
JobInfoPageStore* Jif_CreatePageStore(DWORD capacity, DWORD recordSize, DWORD growth);
int Jif_AllocPageBlocks(JobInfoPageStore* store, DWORD records);
void Jif_FreePageStore(JobInfoPageStore* store);
int Jif_AddPageRecord(JobInfoPageStore* store);
DWORD Jif_GetPageCount(const JobInfoPageStore* store);
DWORD Jif_GetCurrentPageIndex(const JobInfoPageStore* store);
BYTE* Jif_GetCurrentPageRecord(const JobInfoPageStore* store);
int Jif_CopyCurrentPageRecord(const JobInfoPageStore* store, void* out);
// 1 with record `index` (1-based) current, or none for index 0; an index above the count
// answers 0 and changes nothing.
int Jif_SeekPage(JobInfoPageStore* store, DWORD index);
