// The values that differ between the monitor's two builds, one per printer model: the build
// defines VQ_LANGMON_MODEL as 1 (vqlangmon) or 2 (vqlangmon2). Everything else of the monitor
// is the same source.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef VQ_LANGMON_MODEL
#error "VQ_LANGMON_MODEL must be 1 or 2"
#endif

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

#if VQ_LANGMON_MODEL == 1
inline constexpr char kSupportedModel[] = "Z901q for Vellumo 7480";
inline constexpr char16_t kSupportedDriverName[] = u"QT Z901q for Vellumo 7480 PCL 6";
inline constexpr uint64_t kSupportedModelMask = 0x1;
inline constexpr SupportedModelRow kSupportedModels[] = {
    {kSupportedModel, {kSupportedDriverName, nullptr}, kSupportedModelMask},
    {nullptr, {nullptr, nullptr}, 0},
};
inline constexpr char16_t kDefaultMonitorName[] =
    u"Quillsentinel Language Monitor for QT Z901q for Vellumo 7480 PCL 6";
inline constexpr uint16_t kFeeders[] = {2001, 1, 2, 3, 4};
// Tray class of each feeder in the default table: the bypass, then the trays.
inline constexpr uint16_t kDefaultTrayClass[] = {2001, 3, 3, 3, 3};
#elif VQ_LANGMON_MODEL == 2
inline constexpr char kSupportedModel[] = "Z901q for Vellumo 5260";
inline constexpr char16_t kSupportedDriverName[] = u"QT Z901q for Vellumo 5260 PCL 6";
inline constexpr uint64_t kSupportedModelMask = 0x2;
inline constexpr SupportedModelRow kSupportedModels[] = {
    {kSupportedModel, {kSupportedDriverName, nullptr}, kSupportedModelMask},
    {nullptr, {nullptr, nullptr}, 0},
};
inline constexpr char16_t kDefaultMonitorName[] =
    u"Quillsentinel Language Monitor for QT Z901q for Vellumo 5260 PCL 6";
inline constexpr uint16_t kFeeders[] = {2001, 1, 2, 3};
inline constexpr uint16_t kDefaultTrayClass[] = {2001, 1, 3, 3};
#else
#error "VQ_LANGMON_MODEL must be 1 or 2"
#endif

inline constexpr uint32_t kFeederCount = sizeof(kFeeders) / sizeof(kFeeders[0]);
static_assert(sizeof(kDefaultTrayClass) == sizeof(kFeeders));
// PrinterBinConfig: a u32 count, then one entry per feeder.
inline constexpr uint32_t kBinConfigSize = 4 + kFeederCount * sizeof(BinConfigEntry);
static_assert(kBinConfigSize == (VQ_LANGMON_MODEL == 1 ? 64 : 52));

// The default PrinterBinConfig entry of feeder position `i`: the bypass has no paper size and
// no direction; a tray has paper size 9 and direction -7 (0xF9).
constexpr BinConfigEntry DefaultBinConfigEntry(uint32_t i) {
    if (i == 0) return {kFeeders[0], kDefaultTrayClass[0], 0xFFFF, -1, 0, {}};
    return {kFeeders[i], kDefaultTrayClass[i], 9, -7, 0, {}};
}

// Both builds name their logs alike.
inline constexpr char kEventSource[] = "Vellumo M4410 LanguageMonitor";
inline constexpr char kTraceFileName[] = "QTPJMSM4410LM.log";

}  // namespace lm
