// The printer's resident fonts as the model describes them: a metrics block for each device-font
// record, the width reader over it, the entry GDI is offered for each font (its IFIMETRICS,
// widths and kerning pairs in one block) and the short record text output and substitution
// read. Widths and vertical metrics are in thousandths of the em.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelFile;

// Bytes before the metrics base that the reader skips, and the fixed part behind them.
inline constexpr DWORD kFontMetricsHead = 6;
inline constexpr DWORD kFontMetricsFixed = 81;
inline constexpr DWORD kFontExtraMetricsSize = 52;
// Offsets are held in 16 bits, so no metrics block is longer.
inline constexpr DWORD kFontMetricsMaximum = 0xFFFF;
inline constexpr int kFontNameChars = 32;
inline constexpr int kXlFontNameBytes = 16;
inline constexpr WORD kDefaultSymbolSet = 590;
inline constexpr DWORD kDeviceFontEntryVersion = 0x10000;
inline constexpr FWORD kFontUnitsPerEm = 1000;

// Offsets of the fixed part, from the metrics base.
namespace fontmetrics {
inline constexpr DWORD kAspectY = 0x04, kAspectX = 0x06, kAscent = 0x08, kDescentBase = 0x0A;
inline constexpr DWORD kLineSpacingBase = 0x0C, kItalic = 0x0E, kUnderline = 0x0F;
inline constexpr DWORD kStrikeOut = 0x10, kWeight = 0x11, kCharSet = 0x13;
inline constexpr DWORD kPitchAndFamily = 0x18, kAverageWidth = 0x19, kMaximumWidth = 0x1B;
inline constexpr DWORD kFirstCode = 0x1D, kLastCode = 0x1E, kDefaultOffset = 0x1F;
inline constexpr DWORD kBreakOffset = 0x20, kTotalSize = 0x23, kNames = 0x27;
inline constexpr DWORD kExtraMetrics = 0x35, kDirectWidths = 0x39, kKerning = 0x41;
inline constexpr DWORD kIdentifier = 0x49, kExtendedWidths = 0x4D;
// Extra metrics fields.
inline constexpr DWORD kLowestPpem = 8, kCapHeight = 14, kXHeight = 16, kStrikeOutBase = 18;
inline constexpr DWORD kItalicAngle = 22, kSuperscriptY = 24, kSubscriptY = 26;
inline constexpr DWORD kSuperscriptSize = 28, kSubscriptSize = 30, kUnderscoreSize = 34;
inline constexpr DWORD kStrikeOutSize = 46;
}  // namespace fontmetrics

// The width reader over one metrics block. Every read is 16 bits at base + cursor + offset; with
// a nonzero limit a read at or past it answers 0 and clears `ok`.
struct FontMetricsReader {
    const BYTE* base;
    DWORD cursor;
    DWORD limit;
    DWORD ok;
    WORD faceOffset;
    WORD identifierOffset;
    const char* face;  // null when the limit is set and the offset is not below it
    const char* family;
    WORD identifier;    // parsed as hexadecimal; 0xFFFF for other text or an offset outside
    WORD variableSize;  // the total size field less the extra-metrics offset
    WORD extraOffset;   // 81 when the field is 0
    WORD proportional;  // bit 0 of the pitch-and-family byte
    WORD averageWidth;
    WORD firstCode;
    WORD lastCode;
    WORD directOffset;
    WORD extendedOffset;
    WORD extendedFirst;
    WORD rangeEntries;
    WORD rangeCount;
    WORD segmentHead;
    WORD segmentCount;
    WORD segmentEntries;
    WORD pairCount;
    WORD pairEntries;
};
static_assert(offsetof(FontMetricsReader, faceOffset) == 20);
static_assert(offsetof(FontMetricsReader, face) == 24 && offsetof(FontMetricsReader, family) == 32);
static_assert(offsetof(FontMetricsReader, identifier) == 40);
static_assert(offsetof(FontMetricsReader, pairEntries) == 72 && sizeof(FontMetricsReader) == 80);

// One per device-font record, in record order.
struct DeviceFontInfo {
    WCHAR face[kFontNameChars];
    char xlName[kXlFontNameBytes + 1];
    BYTE usable;  // 0 for a record whose offsets or lengths fail their checks
    WORD symbolSet;
    DWORD id;
    BYTE pitchAndFamily;
    BYTE charSet;
    WORD weight;
    BYTE italic;
};
static_assert(offsetof(DeviceFontInfo, xlName) == 64 && offsetof(DeviceFontInfo, usable) == 81);
static_assert(offsetof(DeviceFontInfo, symbolSet) == 82 && offsetof(DeviceFontInfo, id) == 84);
static_assert(offsetof(DeviceFontInfo, pitchAndFamily) == 88);
static_assert(offsetof(DeviceFontInfo, weight) == 90 && offsetof(DeviceFontInfo, italic) == 92);
static_assert(sizeof(DeviceFontInfo) == 96);

// The fixed head of an offered font's block; the IFIMETRICS, kerning pairs and the copy of the
// model's metrics block follow at the offsets it names, counted from its start.
struct DeviceFontEntry {
    DWORD version;
    DWORD totalSize;
    DWORD ifiOffset;
    DWORD kerningCount;
    DWORD kerningOffset;  // 0 without pairs
    DWORD recordSize;
    DWORD recordOffset;
    DWORD id;
    BYTE extraMetrics[kFontExtraMetricsSize];
    DWORD readerOk;
    FontMetricsReader reader;  // over the record copy
    WORD widths[256];
};
static_assert(offsetof(DeviceFontEntry, extraMetrics) == 32);
static_assert(offsetof(DeviceFontEntry, readerOk) == 84 && offsetof(DeviceFontEntry, reader) == 88);
static_assert(offsetof(DeviceFontEntry, widths) == 168 && sizeof(DeviceFontEntry) == 680);
static_assert(sizeof(DeviceFontEntry) % 8 == 0);

inline IFIMETRICS* Fnt_EntryMetrics(DeviceFontEntry* entry) {
    return reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(entry) + entry->ifiOffset);
}

// 1 when every offset, count and length of the block (head included, `size` bytes) lies inside
// it: the fixed part, both names and the id text with their terminators, the extra metrics,
// the direct table, the default character, the kerning pairs and every extended table.
int Fnt_CheckMetrics(const BYTE* block, DWORD size);

// 0, or -1 when either pointer is null.
int Fnt_OpenMetrics(const BYTE* base, FontMetricsReader* reader, DWORD limit);
// Width in thousandths of the em, or -1 when the code has none.
SHORT Fnt_GetCharWidth(FontMetricsReader* reader, WORD code);

// The model's metrics block of device-font record n (1-based), copied into a zero-filled global
// block, with the name buffer and symbol set taken from its values.
struct FontRecordCopy {
    BYTE* bytes;
    DWORD size;
};
// The name buffer and symbol set carried from one record to the next.
struct FontNameState {
    char xlName[kXlFontNameBytes];
    WORD symbolSet;
};
void Fnt_InitNameState(FontNameState* state);
int Fnt_ReadFontRecord(ModelFile* file, ModelFile* base, WORD n, FontNameState* names,
                       FontRecordCopy* copy);
void Fnt_FreeFontRecord(FontRecordCopy* copy);
// Takes a record's values into the name state: a wide name (padded with spaces to its 16 bytes)
// and a symbol set, when the record has at least two values.
void Fnt_TakeRecordValues(const void* record, FontNameState* names);

// The entry block of an offered font from `heap` (the Pdev's), or null; the block is checked
// first.
DeviceFontEntry* Fnt_BuildDeviceFontEntry(HANDLE heap, const BYTE* block, DWORD size);
// The bytes an entry of this block takes; 0 for a block that fails its checks.
DWORD Fnt_MeasureDeviceFontEntry(const BYTE* block, DWORD size);
// The short record of any device-font block (usable 0 when the block fails its checks).
void Fnt_FillDeviceFontInfo(const BYTE* block, DWORD size, const FontNameState& names,
                            DeviceFontInfo* info);

// The device-font tables a Pdev keeps, allocated from its heap: the entries of the offered
// fonts, and the short record and model record number of every device-font record.
struct DeviceFontTables {
    DWORD offeredCount;
    DeviceFontEntry** entries;
    DWORD recordCount;
    DeviceFontInfo** infos;
    DWORD* recordNumbers;
};

// 1 with the tables of the model's device fonts; 0 leaves none.
int Fnt_LoadDeviceFonts(HANDLE heap, ModelFile* file, ModelFile* base, DeviceFontTables* tables);
void Fnt_FreeDeviceFonts(HANDLE heap, DeviceFontTables* tables);
