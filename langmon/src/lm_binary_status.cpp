// The binary status block of the device ID mapped into the port's status variables. Fields are
// read big-endian from the wire bytes at their offsets; converting the block in place would move
// the single bytes that lie inside the converted words.
#include "lm_binary_status.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "lm_monitor.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "lm_vocabulary.h"

namespace lm {
namespace {

uint16_t Be16(const uint8_t* b, size_t offset) {
    return static_cast<uint16_t>(b[offset] << 8 | b[offset + 1]);
}

uint32_t Be32(const uint8_t* b, size_t offset) {
    return uint32_t{b[offset]} << 24 | uint32_t{b[offset + 1]} << 16 |
           uint32_t{b[offset + 2]} << 8 | b[offset + 3];
}

// Condition codes by status class: one code for every index, or a code per index (0 beyond).
struct ClassRow {
    int every;  // -1: by index
    const uint8_t* codes;
    size_t count;
};
constexpr uint8_t kClass4[] = {4, 4, 4, 5};
constexpr uint8_t kClass5[] = {0};
constexpr uint8_t kClass8[] = {10, 12};
constexpr uint8_t kClass10[] = {14, 14};
constexpr uint8_t kClass11[] = {16, 17, 18, 16, 20, 21, 22, 23, 24, 25, 26, 27, 27, 28, 29, 30};
constexpr uint8_t kClass13[] = {0, 31, 31, 33, 38, 38, 33};
constexpr uint8_t kClass14[] = {34, 34, 34, 34, 34};
constexpr uint8_t kClass15[] = {35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 36, 39, 12};
constexpr uint8_t kClass16[] = {33, 39, 39};
template <size_t N>
constexpr ClassRow ByIndex(const uint8_t (&codes)[N]) {
    return {-1, codes, N};
}
constexpr ClassRow kClasses[] = {
    {7, nullptr, 0},   {7, nullptr, 0},   {7, nullptr, 0},  {0, nullptr, 0},   ByIndex(kClass4),
    ByIndex(kClass5),  ByIndex(kClass5),  {9, nullptr, 0},  ByIndex(kClass8),  {0, nullptr, 0},
    ByIndex(kClass10), ByIndex(kClass11), {31, nullptr, 0}, ByIndex(kClass13), ByIndex(kClass14),
    ByIndex(kClass15), ByIndex(kClass16),
};
static_assert(std::size(kClasses) == 17);
static_assert(std::size(kClass15) == 17);

constexpr LmStatusRow kStatusRows[] = {
    {7, {{0, 0x80, 0}}, 1},      {9, {{0, 0, 0x10000}}, 1},    {10, {{0, 0, 0x2000}}, 1},
    {12, {{0, 0, 0x4000}}, 1},   {14, {{0, 0, 0x8000}}, 1},    {16, {{0, 0, 0x40000000}}, 1},
    {17, {{0, 0, 0x40000}}, 1},  {18, {{0, 0, 0x4000000}}, 1}, {19, {{0, 0, 0x800000}}, 1},
    {20, {{0, 0, 0x200000}}, 1}, {21, {{0x1000, 0, 0}}, 1},    {22, {{0x2000, 0, 0}}, 1},
    {23, {{0x2000, 0, 0}}, 1},   {24, {{0x2000, 0, 0}}, 1},    {25, {{0, 0, 0x400000}}, 1},
    {26, {{0, 0, 0x100000}}, 1}, {27, {{0x2000, 0, 0}}, 1},    {28, {{0x10000, 0, 0}}, 1},
    {29, {{0x10000, 0, 0}}, 1},  {30, {{0x10000, 0, 0}}, 1},   {31, {{0, 0, 0x1000}}, 1},
    {32, {{0, 0, 0x200}}, 2},    {33, {{0, 0, 0x10}}, 2},      {34, {{0, 0, 0x8}}, 0},
    {35, {{0, 0, 0x800}}, 2},    {36, {{0, 0, 0x2}}, 2},       {38, {{0, 0, 0x40}}, 0},
    {39, {{0, 0, 0x1}}, 0},
};
constexpr uint32_t Word2Of(uint32_t code) {
    for (const LmStatusRow& row : kStatusRows)
        if (row.code == code) return row.status.word[2];
    return 0;
}
// The bits the monitor tests by name are those of their conditions' rows.
static_assert(Word2Of(LMCOND_INTERVENTION) == LMPS2_INTERVENTION);
static_assert(Word2Of(LMCOND_HOST_BUSY) == LMPS2_HOST_BUSY);
static_assert(Word2Of(LMCOND_STANDBY) == LMPS2_STANDBY);

// Tray words and the current-feeder bytes index these tables.
constexpr int16_t kPaperSizeCodes[32] = {-1,   8,    9,    11,  12,   13, 1,  4,  41, 5,  1234,
                                         58,   1236, 7,    6,   43,   69, 20, 37, 28, 27, 31,
                                         1237, 91,   1239, 256, 1238, 73, 77, 75, 71, 0};
constexpr int8_t kDirections[4] = {-3, -3, 0, -2};
constexpr uint8_t kMediaTypes[32] = {15, 0,  2,  6,  1,  15, 4,  5,  23, 15, 13,
                                     12, 24, 19, 3,  7,  27, 29, 25, 26, 33, 28,
                                     31, 35, 32, 15, 34, 36, 37, 15, 38, 19};
constexpr uint8_t kTrayMediaCodes[32] = {0, 1, 2, 0, 3, 0, 0, 0, 0, 0, 4,
                                         0, 0, 5, 0, 0, 8, 0, 6, 7, 0, 9};
constexpr uint8_t kMediaDirections[32] = {3, 3, 3, 2, 3, 2, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2,
                                          2, 2, 2, 2, 2, 3, 2, 2, 2, 3, 3, 3, 2, 2, 0, 0};
constexpr uint16_t kClassFlagMasks[5] = {0, 0x1000, 0x2000, 0x4000, 0x8000};
static_assert(std::size(kClassFlagMasks) >= kMaxFeederCount);

struct PaperRow {
    uint16_t sizeCode;
    uint32_t paperCode;
    int32_t length;
    int32_t width;
};
constexpr PaperRow kPapers[] = {
    {65535, 10000, -1, -1},
    {8, 24, 4200, 2970},
    {9, 25, 2970, 2100},
    {11, 26, 1480, 2100},
    {12, 45, 3640, 2570},
    {13, 46, 1820, 2570},
    {1, 1, 2794, 2159},
    {4, 10001, 4318, 2794},
    {41, 10002, 3302, 2159},
    {5, 2, 3556, 2159},
    {1234, 10012, 4530, 3280},
    {58, 10009, 4572, 3048},
    {1236, 10011, 4572, 3200},
    {7, 10014, 1842, 2667},
    {6, 10, 2159, 1397},
    {43, 10003, 1000, 1480},
    {69, 10017, 1480, 2000},
    {20, 5, 1048, 2413},
    {37, 12, 984, 1905},
    {28, 66, 1620, 2290},
    {27, 70, 1100, 2200},
    {31, 10017, 1620, 1140},
    {1237, 10017, 980, 1480},
    {91, 10017, 1050, 2350},
    {1239, 10017, 1200, 2350},
    {256, 10004, -1, -1},
    {1238, 10017, -1, -1},
    {73, 10017, 2350, 1200},
    {71, 71, 0, 0},
    {0, 0, 0, 0},
};

PaperRow PaperOf(uint16_t sizeCode) {
    for (const PaperRow& p : kPapers)
        if (p.sizeCode == sizeCode) return p;
    return {sizeCode, 0, 0, 0};
}

constexpr uint16_t kBypassFeeder = 2001;
constexpr uint32_t kNoFeederIndex = 7;
constexpr uint16_t kNoPaperSize = 0xFFFF;

uint16_t PaperSizeCode(uint32_t index) {
    return index < 32 ? static_cast<uint16_t>(kPaperSizeCodes[index]) : kNoPaperSize;
}

bool HasJobs(const LmPortContext* context) {
    return context->jobListHead != nullptr;
}

// Under the port lock: replaces PrinterStatus when it differs, or always when the port does
// not poll (each read then stands for itself).
uint32_t StorePrinterStatus(LmPortContext* context, const PrinterStatusValue& value) {
    LmStatusVariable* r =
        Lm_GetStatusVariable("PrinterStatus", context->statusVariables, context, false);
    if (!r) return 0;
    bool always = (context->state & LMSTATE_POLL_ENABLED) == 0;
    uint32_t stored = Lm_StoreIfChanged(r, &value, always);
    if (stored) Lm_MarkChanged(context, r);
    return stored;
}

}  // namespace

uint32_t Lm_MapStatusCode(const uint8_t* block) {
    uint32_t code = Be32(block, STS_STATUS_CODE);
    uint32_t statusClass = code >> 8;
    uint32_t index = code & 0xFF;
    if (statusClass >= std::size(kClasses)) return LMCOND_NONE;
    const ClassRow& row = kClasses[statusClass];
    if (row.every >= 0) return static_cast<uint32_t>(row.every);
    if (index >= row.count) return LMCOND_NONE;
    return static_cast<uint32_t>(row.codes[index]);
}

LmStatusRow Lm_StatusRowOf(uint32_t code) {
    for (const LmStatusRow& row : kStatusRows)
        if (row.code == code) return row;
    return {code, {{0, 0, 0}}, 0};
}

namespace {

// Rebuilds PrinterOptConfig without the entries equal to `removed` (when given) and with `added`
// (when given) placed after the first entry whose option is not below it while the next one's
// is: the order the status tools list the options in.
uint32_t RebuildOptions(LmPortContext* context, const LmOptionEntry* removed,
                        const LmOptionEntry* added) {
    LmPortLock lock(context);
    uint32_t changed = 0;
    LmStatusVariable* r =
        Lm_GetStatusVariable("PrinterOptConfig", context->statusVariables, context, false);
    if (!r) return 0;
    uint32_t stored = 0;
    const LmOptionEntry* old = nullptr;
    if (r->data) {
        memcpy(&stored, r->data, sizeof(stored));
        old = reinterpret_cast<const LmOptionEntry*>(static_cast<const uint8_t*>(r->data) + 4);
    }
    auto same = [](const LmOptionEntry& a, const LmOptionEntry& b) {
        return a.option == b.option && a.value == b.value;
    };
    bool present = false;
    for (uint32_t i = 0; added && i < stored; ++i)
        present = present || (same(old[i], *added) && old[i].extra == added->extra);
    if (!present) {
        size_t bytes = 4 + (size_t{stored} + 1) * sizeof(LmOptionEntry);
        auto* block = static_cast<uint8_t*>(Lm_Alloc(bytes));
        if (block) {
            auto* list = reinterpret_cast<LmOptionEntry*>(block + 4);
            uint32_t count = 0;
            for (uint32_t i = 0; i < stored; ++i)
                if (!removed || !same(old[i], *removed)) list[count++] = old[i];
            if (added) {
                uint32_t at = count;
                for (uint32_t i = 0; i + 1 < count; ++i) {
                    if (list[i].option >= added->option && list[i + 1].option < added->option) {
                        at = i + 1;
                        break;
                    }
                }
                memmove(&list[at + 1], &list[at], (count - at) * sizeof(LmOptionEntry));
                list[at] = *added;
                ++count;
            }
            memcpy(block, &count, sizeof(count));
            uint32_t size = 4 + count * static_cast<uint32_t>(sizeof(LmOptionEntry));
            // A list never stored is stored even when empty: its readers learn there is none.
            if (Lm_ReplaceStatusData(r, block, size)) {
                Lm_MarkChanged(context, r);
                changed = 1;
            }
            Lm_FreeBlock(block);
        }
    }
    return changed;
}

}  // namespace

uint32_t Lm_SetOption(uint16_t option, uint16_t value, uint32_t extra, LmPortContext* context) {
    const LmOptionEntry added{option, value, extra};
    return RebuildOptions(context, nullptr, &added);
}

uint32_t Lm_RemoveOption(uint16_t option, uint16_t value, LmPortContext* context) {
    const LmOptionEntry removed{option, value, 0};
    return RebuildOptions(context, &removed, nullptr);
}

uint32_t Lm_DecodeBinConfig(const uint8_t* block, LmPortContext* context, uint32_t* code) {
    const LmModel& model = Lm_Model();
    uint8_t config[kMaxBinConfigSize] = {};
    uint32_t count = 0;
    auto* entries = reinterpret_cast<BinConfigEntry*>(config + 4);
    uint8_t paperIndex[kMaxFeederCount] = {};
    uint8_t mediaIndex[kMaxFeederCount] = {};
    uint16_t classFlags = Be16(block, STS_TRAY_FLAGS);
    for (uint32_t i = 0; i < model.feederCount; ++i) {
        uint16_t word = Be16(block, STS_TRAYS + 2 * i);
        uint32_t presence = word >> 14;
        if (presence == 0) continue;
        BinConfigEntry& e = entries[count];
        e.feeder = model.feeders[i];
        if (e.feeder == kBypassFeeder) {
            e.trayClass = kBypassFeeder;
        } else if (classFlags & kClassFlagMasks[count]) {
            e.trayClass = 6;
        } else {
            e.trayClass = presence == 2 ? 1 : 3;
        }
        paperIndex[count] = word & 0x3F;
        mediaIndex[count] = (word >> 7) & 0x1F;
        e.paperSize = PaperSizeCode(paperIndex[count]);
        e.direction = kDirections[(word >> 12) & 0x3];
        e.mediaType = kMediaTypes[mediaIndex[count]];
        ++count;
    }
    memcpy(config, &count, sizeof(count));

    LmInputTrayTable& trays = context->lmData.inputTray;
    trays = LmInputTrayTable{};
    trays.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        LmInputTrayRow& row = trays.rows[i];
        PaperRow paper = PaperOf(entries[i].paperSize);
        row.trayNumber = i + 1;
        row.trayKind = i == 0 ? 5 : i == 1 ? 3 : 4;
        row.mediaTypeCode = kTrayMediaCodes[mediaIndex[i]];
        row.paperCode = paper.paperCode;
        row.length = paper.length;
        row.width = paper.width;
        row.mediaDirection = paperIndex[i] < 32 ? kMediaDirections[paperIndex[i]] : 0;
    }

    uint32_t changed = 0;
    LmPortLock lock(context);
    if (LmStatusVariable* r =
            Lm_GetStatusVariable("PrinterBinConfig", context->statusVariables, context, false)) {
        if (Lm_ReplaceStatusData(r, config, 4 + count * sizeof(BinConfigEntry),
                                 Lm_BinConfigSize(model))) {
            Lm_MarkChanged(context, r);
            changed = 1;
        }
    }

    // The current feeder; with no tray present there is none to name or to test.
    uint32_t feederIndex = block[STS_CURRENT_FEEDER] >> 5;
    uint16_t feeder = feederIndex < model.feederCount ? model.feeders[feederIndex] : 0;
    const BinConfigEntry* current = count ? &entries[0] : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].feeder == feeder) {
            current = &entries[i];
            break;
        }
    }
    if (HasJobs(context)) {
        if (LmStatusVariable* r =
                Lm_GetStatusVariable("CurrentFeeder", context->statusVariables, context, true)) {
            uint32_t value = feederIndex == kNoFeederIndex || !current ? 0 : current->feeder;
            memcpy(r->data, &value, sizeof(value));
            Lm_MarkChanged(context, r);
            changed = 1;
        }
    }
    uint8_t noPaper[8] = {};
    uint16_t noPaperFeeder = current ? current->feeder : 0;
    uint16_t noPaperSize = current ? PaperSizeCode(block[STS_CURRENT_PAPER]) : kNoPaperSize;
    memcpy(noPaper, &noPaperFeeder, 2);
    memcpy(noPaper + 2, &noPaperSize, 2);
    noPaper[4] = kMediaTypes[block[STS_CURRENT_FEEDER] & 0x1F];
    changed |= Lm_SetStatusVariable(context, "ErrNoPaper2", noPaper, sizeof(noPaper));
    if (*code == LMCOND_PAPER_PROBLEM && current && current->direction == 0)
        *code = LMCOND_PAPER_OUT_STRAIGHT;
    return changed;
}

uint32_t Lm_ApplySupplyErrors(const uint8_t* block, LmPortContext* context, uint32_t* code) {
    uint32_t changed = 0;
    if (*code == LMCOND_HARDWARE_ERROR)
        changed |= Lm_SetStatusNumber(context, "ErrHWError", Be32(block, STS_HW_ERROR));
    uint8_t supply = block[STS_SUPPLY];
    uint8_t s = 0;
    switch (supply & 0x3) {
        case 0:
            s = 1;
            break;
        case 1:
            s = 2;
            break;
        default:
            s = (supply & 0x4) ? 3 : 0;
            break;
    }
    constexpr uint32_t kSupplyCodes[4] = {LMCOND_READY, LMCOND_SUPPLY_OUT, LMCOND_SUPPLY_LOW,
                                          LMCOND_TONER_LOW};
    if (*code > kSupplyCodes[s]) *code = kSupplyCodes[s];
    const uint8_t supplies[4] = {0, 0, 0, s};
    changed |= Lm_SetStatusVariable(context, "ErrSupplies", supplies, sizeof(supplies));
    changed |= Lm_SetStatusNumber(context, "ErrPeriodicChange", 0);
    if (*code >= LMCOND_OTHER_ERROR_FIRST && *code <= LMCOND_OTHER_ERROR_LAST) {
        constexpr uint32_t kOther[] = {1, 2, 3, 0, 0, 4, 5, 6, 7};
        static_assert(std::size(kOther) == LMCOND_OTHER_ERROR_LAST - LMCOND_OTHER_ERROR_FIRST + 1);
        changed |=
            Lm_SetStatusNumber(context, "ErrOtherError", kOther[*code - LMCOND_OTHER_ERROR_FIRST]);
    }
    LmPortLock lock(context);
    context->bufferBlockKb = block[STS_BUFFER_BLOCK_KB];
    context->freeBufferBlocks = static_cast<int8_t>(block[STS_FREE_BLOCKS]);
    // Negative free blocks leave no room; the product is taken in a width that cannot wrap.
    int64_t bytes = int64_t{context->freeBufferBlocks} * context->bufferBlockKb * 1024;
    context->freeBufferBytes = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
    return changed;
}

uint32_t Lm_ApplyPrinterStatus(const uint8_t* block, LmPortContext* context, uint32_t code) {
    Lm_BindLmValueTable(context);
    if (code >= LMCOND_JOB_OVER_FIRST && code <= LMCOND_JOB_OVER_LAST) {
        context->jobEndSeen = 1;
        if (context->releasePending) {
            if (!context->pollEvent || context->releaseToggle == 0) {
                status_ports::ReleaseAllJobs(context);
                context->releasePending = 0;
                context->releaseToggle = 1;
            } else {
                context->releaseToggle = 0;
            }
        }
        // Jobs the printer has long finished while the spooler still lists them are finished
        // at the third idle report.
        if (HasJobs(context) && (context->state & LMSTATE_IN_JOB) == 0) {
            if (++context->idleReports >= 3) {
                status_ports::FinishJobs(context, 1);
                context->idleReports = 0;
            }
        } else {
            context->idleReports = 0;
        }
    }
    if (code == LMCOND_HARDWARE_ERROR) context->jobEndSeen = 1;
    uint8_t hostState = block[STS_HOST_STATE];
    if (hostState != LMHOST_ONLINE && code != LMCOND_STANDBY && !HasJobs(context)) {
        if (hostState == LMHOST_BUSY) {
            if (code > LMCOND_HOST_BUSY) code = LMCOND_HOST_BUSY;
            context->jobEndSeen = 1;
        } else if (code > LMCOND_STANDBY) {
            code = LMCOND_STANDBY;
        }
    }
    if (code == LMCOND_JOB_CANCELLED) {
        status_ports::UpdateJobStatus(context, kJobStatusCancelled, TRUE);
    } else if (context->state & LMSTATE_POLL_RUNNING) {
        status_ports::UpdateJobStatus(context, kJobStatusCancelled, FALSE);
    }
    LmStatusRow row = Lm_StatusRowOf(code);
    uint32_t changed = StorePrinterStatus(context, row.status);
    changed |= Lm_SetStatusNumber(context, "IconState", row.icon);
    return changed;
}

uint32_t Lm_ApplyBinaryStatus(const uint8_t* block, LmPortContext* context) {
    LmPortLock lock(context);
    uint32_t code = Lm_MapStatusCode(block);
    uint32_t changed = 0;

    uint32_t mb = uint32_t{block[STS_MEMORY]} * 32;
    context->lmData.memorySizeInMByte = mb;
    context->lmData.memorySizeInKByte = mb * 1024;
    if (block[STS_MEMORY] != 0) changed |= Lm_SetStatusNumber(context, "PrinterMemory", mb * 1024);

    uint32_t cover = Be16(block, STS_COVER) ^ kCoversClosed;
    changed |= Lm_SetStatusNumber(context, "ErrCoverOpen", cover);
    if (cover != 0 && code > LMCOND_COVER_OPEN) code = LMCOND_COVER_OPEN;

    const uint8_t toner[4] = {0, 0, 0, static_cast<uint8_t>(block[STS_TONER] & 0x7F)};
    changed |= Lm_SetStatusVariable(context, "TonerRemain", toner, sizeof(toner));
    const uint8_t drum[4] = {static_cast<uint8_t>(block[STS_DRUM_1] & 0x7F),
                             static_cast<uint8_t>(block[STS_DRUM_2] & 0x7F), 0, 0};
    changed |= Lm_SetStatusVariable(context, "CRURemain", drum, sizeof(drum));

    uint32_t jam = Be32(block, STS_JAM) & 0x0FFFFFFF;
    changed |= Lm_SetStatusNumber(context, "ErrPaperJam", jam);
    if (jam != 0 && code > LMCOND_PAPER_JAM) code = LMCOND_PAPER_JAM;

    changed |= Lm_DecodeBinConfig(block, context, &code);

    constexpr struct {
        uint8_t bit;
        uint16_t option;
    } kOptionBits[] = {{0x1, LMOPT_DUPLEX}, {0x2, LMOPT_STATUS_7001}, {0x4, LMOPT_STATUS_3001}};
    uint8_t options = block[STS_OPTIONS];
    for (const auto& o : kOptionBits) {
        changed |= (options & o.bit) ? Lm_SetOption(o.option, o.option, 0, context)
                                     : Lm_RemoveOption(o.option, o.option, context);
    }
    context->lmData.duplexModule = (options & 0x1) ? 1 : 0;
    context->lmData.ramDisk = (block[STS_TRAY_FLAGS] & 0x8) ? 1 : 0;

    changed |= Lm_ApplySupplyErrors(block, context, &code);
    changed |= Lm_ApplyPrinterStatus(block, context, code);
    return changed;
}

namespace {

constexpr uint32_t kInputTrayFirstSize = 100;

}  // namespace

void Lm_InitLmValueTable(LmPortContext* context) {
    LmValueRow* t = context->valueTable;
    LmDataBlock& d = context->lmData;
    t[LMVALUE_GET_TIME] = {u"GetTime", nullptr, 0xFFFFFFFF};
    t[LMVALUE_SYS_NAME] = {u"LM_SysName", d.sysName, sizeof(d.sysName)};
    t[LMVALUE_MEMORY_KB] = {u"LM_MemorySizeInKByte", &d.memorySizeInKByte, 4};
    t[LMVALUE_MEMORY_MB] = {u"LM_MemorySizeInMByte", &d.memorySizeInMByte, 4};
    t[LMVALUE_RAM_DISK] = {u"LM_RamDisk", &d.ramDisk, 2};
    t[LMVALUE_DUPLEX_MODULE] = {u"LM_DuplexModule", &d.duplexModule, 2};
    t[LMVALUE_INPUT_TRAY] = {
        u"LM_InputTray", &d.inputTray,
        std::min<uint32_t>(kInputTrayFirstSize,
                           4 + Lm_Model().feederCount * sizeof(LmInputTrayRow))};
    t[kLmValueRowCount] = {nullptr, nullptr, 0};
}

void Lm_BindLmValueTable(LmPortContext* context) {
    Lm_InitLmValueTable(context);
    LmValueRow* t = context->valueTable;
    t[LMVALUE_GET_TIME].data = reinterpret_cast<const void*>(uintptr_t{GetTickCount()});
    t[LMVALUE_GET_TIME].size = 4;
    t[LMVALUE_INPUT_TRAY].size = 4 + context->lmData.inputTray.count * 32;
}

}  // namespace lm
