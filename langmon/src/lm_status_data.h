// What the monitor keeps in each port context of the printer's own reports: the page and
// coverage accounting of the reply parser, the "LM_" block that printer-data queries read and the
// table of "LM_" values pointing into it. The input-tray table has room for the larger model's
// feeders; a query reads the rows of the model's own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "lm_model.h"

namespace lm {

// The coverage accounting of the job being reported, cleared as one block by the job
// publication.
struct LmCoverage {
    uint32_t colourPagesTotal;
    uint32_t monoPagesTotal;
    uint32_t yellowCoverageSum;
    uint32_t magentaCoverageSum;
    uint32_t cyanCoverageSum;
    uint32_t blackCoverageSum;
    uint32_t yellowCoverage;
    uint32_t magentaCoverage;
    uint32_t cyanCoverage;
    uint32_t blackCoverage;
    uint32_t lastColourPages;
    uint32_t skipNextPageCounts;  // 1: the next page group's counts are the old job's
};
static_assert(sizeof(LmCoverage) == 48);

// One row of LmInputTrayTable as a printer-data query reads it.
struct LmInputTrayRow {
    uint32_t trayNumber;  // 1-based position among present trays
    uint32_t trayKind;
    uint32_t zero;
    uint32_t mediaTypeCode;
    uint32_t paperCode;
    int32_t length;  // along the feed, 0.1 mm
    int32_t width;   // across the feed, 0.1 mm
    uint32_t mediaDirection;
};
static_assert(sizeof(LmInputTrayRow) == 32);

struct LmInputTrayTable {
    uint32_t count;
    LmInputTrayRow rows[kMaxFeederCount];
};
static_assert(sizeof(LmInputTrayTable) == 4 + 32 * kMaxFeederCount);

// The "LM_" values of the port.
struct LmDataBlock {
    char sysName[64];
    uint32_t memorySizeInKByte;
    uint32_t memorySizeInMByte;
    uint16_t ramDisk;
    uint16_t duplexModule;
    LmInputTrayTable inputTray;
};
static_assert(offsetof(LmDataBlock, memorySizeInKByte) == 64);
static_assert(offsetof(LmDataBlock, ramDisk) == 72 && offsetof(LmDataBlock, inputTray) == 76);

// A row of the "LM_" value table: the data the value name answers with.
struct LmValueRow {
    const char16_t* name;  // null ends the table
    const void* data;      // "GetTime" holds its tick here
    uint32_t size;
};

enum : uint32_t {
    LMVALUE_GET_TIME,
    LMVALUE_SYS_NAME,
    LMVALUE_MEMORY_KB,
    LMVALUE_MEMORY_MB,
    LMVALUE_RAM_DISK,
    LMVALUE_DUPLEX_MODULE,
    LMVALUE_INPUT_TRAY,
    kLmValueRowCount,  // the terminator's index
};

// PrinterStatus: three status words.
struct PrinterStatusValue {
    uint32_t word[3];
};
static_assert(sizeof(PrinterStatusValue) == 12);

}  // namespace lm
