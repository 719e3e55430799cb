// The values in which the monitor's two deliverables differ, one record per printer model:
// vqlangmon serves the Vellumo 7480 and vqlangmon2 the Vellumo 5260. Each deliverable chooses
// its record at its start (process attach); a program that runs the monitor's code without
// either start (the tests of the inner parts, benchmarks and fuzz targets) works as vqlangmon.
// This header is the one place that holds the two models' values; the rest reads the record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lm {

// One entry of PrinterBinConfig as the status manager and the driver read it.
struct BinConfigEntry {
    uint16_t feeder;
    uint16_t trayClass;
    uint16_t paperSize;
    int8_t direction;
    uint8_t mediaType;
    uint8_t zero[4];
};
static_assert(sizeof(BinConfigEntry) == 12);
static_assert(offsetof(BinConfigEntry, paperSize) == 4 && offsetof(BinConfigEntry, direction) == 6);
static_assert(offsetof(BinConfigEntry, mediaType) == 7);

// A row of the supported-model table: the model text of the printer's device ID, the driver
// names whose printers talk to that model, and the model's bit of the model mask.
struct SupportedModelRow {
    const char* deviceIdModel;       // null ends the table
    const char16_t* driverNames[2];  // null ends the list
    uint64_t modelMask;
};

// Room for the larger model's feeders: the bypass and four trays.
inline constexpr uint32_t kMaxFeederCount = 5;

struct LmModel {
    const char* deliverable;  // the library that serves the model
    const SupportedModelRow* supportedModels;
    // The model's own row of that table, named where one model is meant.
    const char* supportedModel;
    const char16_t* supportedDriverName;
    uint64_t supportedModelMask;
    // The monitor a printer names when the spooler gives none.
    const char16_t* defaultMonitorName;
    uint32_t feederCount;
    uint16_t feeders[kMaxFeederCount];
    // Tray class of each feeder in the default table: the bypass, then the trays.
    uint16_t defaultTrayClass[kMaxFeederCount];
};

inline constexpr char kModel7480Name[] = "Z901q for Vellumo 7480";
inline constexpr char16_t kModel7480Driver[] = u"QT Z901q for Vellumo 7480 PCL 6";
inline constexpr SupportedModelRow kModel7480Table[] = {
    {kModel7480Name, {kModel7480Driver, nullptr}, 0x1},
    {nullptr, {nullptr, nullptr}, 0},
};
inline constexpr LmModel kModel7480{
    .deliverable = "vqlangmon",
    .supportedModels = kModel7480Table,
    .supportedModel = kModel7480Name,
    .supportedDriverName = kModel7480Driver,
    .supportedModelMask = 0x1,
    .defaultMonitorName = u"Quillsentinel Language Monitor for QT Z901q for Vellumo 7480 PCL 6",
    .feederCount = 5,
    .feeders = {2001, 1, 2, 3, 4},
    .defaultTrayClass = {2001, 3, 3, 3, 3},
};

inline constexpr char kModel5260Name[] = "Z901q for Vellumo 5260";
inline constexpr char16_t kModel5260Driver[] = u"QT Z901q for Vellumo 5260 PCL 6";
inline constexpr SupportedModelRow kModel5260Table[] = {
    {kModel5260Name, {kModel5260Driver, nullptr}, 0x2},
    {nullptr, {nullptr, nullptr}, 0},
};
inline constexpr LmModel kModel5260{
    .deliverable = "vqlangmon2",
    .supportedModels = kModel5260Table,
    .supportedModel = kModel5260Name,
    .supportedDriverName = kModel5260Driver,
    .supportedModelMask = 0x2,
    .defaultMonitorName = u"Quillsentinel Language Monitor for QT Z901q for Vellumo 5260 PCL 6",
    .feederCount = 4,
    .feeders = {2001, 1, 2, 3},
    .defaultTrayClass = {2001, 1, 3, 3},
};

static_assert(kModel7480.feederCount <= kMaxFeederCount &&
              kModel5260.feederCount <= kMaxFeederCount);

// PrinterBinConfig: a u32 count, then one entry per feeder.
constexpr uint32_t Lm_BinConfigSize(const LmModel& model) {
    return 4 + model.feederCount * sizeof(BinConfigEntry);
}
inline constexpr uint32_t kMaxBinConfigSize = 4 + kMaxFeederCount * sizeof(BinConfigEntry);
static_assert(Lm_BinConfigSize(kModel7480) == 64 && Lm_BinConfigSize(kModel5260) == 52);

// The default PrinterBinConfig entry of feeder position `i`: the bypass has no paper size and
// no direction; a tray has paper size 9 and direction -7 (0xF9).
constexpr BinConfigEntry Lm_DefaultBinConfigEntry(const LmModel& model, uint32_t i) {
    if (i == 0) return {model.feeders[0], model.defaultTrayClass[0], 0xFFFF, -1, 0, {}};
    return {model.feeders[i], model.defaultTrayClass[i], 9, -7, 0, {}};
}

// Both deliverables name their logs alike.
inline constexpr char kEventSource[] = "Vellumo M4410 LanguageMonitor";
inline constexpr char kTraceFileName[] = "QTPJMSM4410LM.log";

// The record the deliverable chose at its start; vqlangmon's until then.
const LmModel& Lm_Model();
// The deliverable's start, before any other thread of the monitor runs.
void Lm_ChooseModel(const LmModel& model);

}  // namespace lm
