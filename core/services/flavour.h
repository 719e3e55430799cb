// The values in which the two driver libraries differ inside the core they share: the table of
// their numbered locks, two string ids, the name of their trace log and whether the core asks
// for the job-owner component. Each library chooses its record at its start (vqprnui's
// DllInitialize, vqrender's process attach); a program that runs the core without either start
// (the tools, benchmarks and fuzz targets) works as the interface library. This header is the
// one place that holds the two libraries' values; everything else reads them from the record.
#pragma once

#include <windows.h>

namespace flavour {

// A slot that the library's table does not have: taking it does nothing.
inline constexpr int kNoSlot = -1;

struct Record {
    int lockSlotCount;
    // Slots of the core's own values.
    int slotPjlDate;
    int slotOsVersion;
    int slotCountry;
    // Slots that only the library's own code takes.
    int slotFirstUse;  // the first use of document properties without a sheet
    int slotTempFileLog;
    int slotFontSubstitution;
    int slotBitReversal;
    int slotDictionary;
    // Strings of the resource module: the language number, and the text between a model's name
    // and an account job's text in the job-owner record.
    UINT resourceLanguageStringId;
    UINT accountJoinStringId;
    const WCHAR* traceLogName;  // in the log folder, from its separator on
    bool probesJobOwnerTool;    // whether the job-owner component can be created is asked
};

// The two slots numbered alike in both tables.
inline constexpr int kSlotModelFile = 0;
inline constexpr int kSlotModule = 1;

inline constexpr Record kInterface{
    .lockSlotCount = 7,
    .slotPjlDate = 4,
    .slotOsVersion = 5,
    .slotCountry = 6,
    .slotFirstUse = 3,
    .slotTempFileLog = kNoSlot,
    .slotFontSubstitution = kNoSlot,
    .slotBitReversal = kNoSlot,
    .slotDictionary = kNoSlot,
    .resourceLanguageStringId = 5146,
    .accountJoinStringId = 5144,
    .traceLogName = u"\\DDI_PRNUI_TRACE_LOG.txt",
    .probesJobOwnerTool = true,
};

inline constexpr Record kRenderer{
    .lockSlotCount = 9,
    .slotPjlDate = 6,
    .slotOsVersion = 7,
    .slotCountry = 8,
    .slotFirstUse = kNoSlot,
    .slotTempFileLog = 2,
    .slotFontSubstitution = 3,
    .slotBitReversal = 4,
    .slotDictionary = 5,
    .resourceLanguageStringId = 17,
    .accountJoinStringId = 12,
    .traceLogName = u"\\DDI_UM_TRACE_LOG.txt",
    .probesJobOwnerTool = false,
};

// Room for the larger of the two tables.
inline constexpr int kMaxLockSlotCount = 9;
static_assert(kInterface.lockSlotCount <= kMaxLockSlotCount &&
              kRenderer.lockSlotCount <= kMaxLockSlotCount);

// The slots of each library's own code, named where that code takes them.
inline constexpr int kSlotFirstUse = kInterface.slotFirstUse;
inline constexpr int kSlotTempFileLog = kRenderer.slotTempFileLog;
inline constexpr int kSlotDictionary = kRenderer.slotDictionary;

// Ids of the library's own string table, alike in both.
inline constexpr UINT kDictionaryFileStringId = 32766;
inline constexpr UINT kResourceModuleStringId = 32767;

// The record the library chose at its start; the interface library's until then.
const Record& Current();
// The library's start, before it creates a lock slot: the slots are numbered by the record.
void Choose(const Record& record);

}  // namespace flavour
