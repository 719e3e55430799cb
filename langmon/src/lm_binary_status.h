// The binary status block of the device ID's "STS:" key: 48 bytes whose fields are read
// big-endian straight from the wire at their offsets, mapped into the port's status variables,
// its "LM_" values and the receive-buffer figures of the write path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lm_status_data.h"

namespace lm {

struct LmPortContext;

constexpr size_t kStatusBlockSize = 48;

// Offsets into the block.
enum : size_t {
    STS_STATUS_CODE = 0,  // u32: class << 8 | index
    STS_HW_ERROR = 4,     // u32
    STS_HOST_STATE = 8,
    STS_MEMORY = 9,  // units of 32 MB
    STS_COVER = 10,  // u16, kCoversClosed when every cover is closed
    STS_TONER = 18,
    STS_SUPPLY = 19,
    STS_DRUM_1 = 20,
    STS_DRUM_2 = 22,
    STS_TRAYS = 24,  // u16 per feeder, in feeder order
    STS_CURRENT_FEEDER = 34,
    STS_CURRENT_PAPER = 35,
    STS_TRAY_FLAGS = 36,  // u16: RAM disk bit 11, class flags bits 12-15
    STS_OPTIONS = 37,
    STS_JAM = 38,  // u32
    STS_BUFFER_BLOCK_KB = 42,
    STS_FREE_BLOCKS = 43,
};
constexpr uint16_t kCoversClosed = 0x0021;
static_assert(STS_TRAYS + 2 * kMaxFeederCount <= STS_CURRENT_FEEDER);
static_assert(STS_FREE_BLOCKS < kStatusBlockSize);

// Option numbers of PrinterOptConfig.
enum : uint16_t {
    LMOPT_DUPLEX = 1,
    LMOPT_REMOVED_BY_CONFIG = 1001,
    LMOPT_STATUS_3001 = 3001,
    LMOPT_OUTTRAY2 = 6001,
    LMOPT_STATUS_7001 = 7001,
};

struct LmOptionEntry {
    uint16_t option;
    uint16_t value;
    uint32_t extra;
};
static_assert(sizeof(LmOptionEntry) == 8);

// The condition code (0-39) of the block's status code.
uint32_t Lm_MapStatusCode(const uint8_t* block);

// The whole interpretation under the port lock; non-zero when any variable changed.
uint32_t Lm_ApplyBinaryStatus(const uint8_t* block, LmPortContext* context);

// The steps, each taking the condition code as it stands and giving it back as it leaves it.
uint32_t Lm_DecodeBinConfig(const uint8_t* block, LmPortContext* context, uint32_t* code);
uint32_t Lm_ApplySupplyErrors(const uint8_t* block, LmPortContext* context, uint32_t* code);
uint32_t Lm_ApplyPrinterStatus(const uint8_t* block, LmPortContext* context, uint32_t code);

// PrinterStatus words and icon of a condition code: zeros and icon 0 for a code without a row.
struct LmStatusRow {
    uint32_t code;
    PrinterStatusValue status;
    uint32_t icon;
};
LmStatusRow Lm_StatusRowOf(uint32_t code);

// PrinterOptConfig: 1 when the list changed.
uint32_t Lm_SetOption(uint16_t option, uint16_t value, uint32_t extra, LmPortContext* context);
uint32_t Lm_RemoveOption(uint16_t option, uint16_t value, LmPortContext* context);

// The port's "LM_" value table as it stands before the first status read, and its binding to
// the port's data with the tick of this read.
void Lm_InitLmValueTable(LmPortContext* context);
void Lm_BindLmValueTable(LmPortContext* context);

}  // namespace lm
