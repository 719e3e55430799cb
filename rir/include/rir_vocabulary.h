// The codes of the RIR interface and the printer's values vqpsw compares, each named once: what
// a caller passes and gets besides vqpmc's results (commands, address kinds, job and
// character-set kinds, vqpsw's own answers), and the Host Resources, Printer MIB and private
// values that the option cache and the information collector read from a printer.
#pragma once

#include <windows.h>

#include <cstdint>

namespace NRir {

// ---- What a caller passes and gets ---------------------------------------------------------

constexpr char kCmdSetCommunityGetOption[] = "CmdSetCommunityGetOption";
constexpr char kCmdSetCommunityFind[] = "CmdSetCommunityFind";

// RIRInit's answer when its session cannot be allocated.
constexpr int kSessionAllocationFailed = 3;
// A 16-bit entry's answer for a NULL handle: -2, 0xFFFE as callers read 16 bits.
constexpr SHORT kInvalidHandle16 = -2;

// The protocol arguments are vqpmc's network-address protocols (IP 1, IPX 2); an address text
// that is neither is this.
constexpr int kUnusableAddress = 0;

// The kind argument of RIRGetNumberOfJobInfo.
enum EJobKind : int {
    kAllJobs = 0,
    kJobsNotHeld = 1,
    kHeldJobs = 2,
};

// The kind argument of RIRGetCharSet: the Printer MIB's current localization, or the maker's.
enum ECharSetKind : int {
    kPrinterMibCharSet = 0,
    kPrivateCharSet = 1,
};
constexpr int kCharSetKinds = 2;

// ---- What a printer answers ----------------------------------------------------------------

// hrDeviceStatus running(2).
constexpr LONG kDeviceRunning = 2;
// The hrDeviceIndex whose description is the ROM version, and the two devices whose running
// the option cache keeps as flags.
constexpr LONG kRomVersionDevice = 2;
constexpr LONG kDevice105 = 105;
constexpr LONG kDevice108 = 108;
// prtInputType sheetFeedManual(5), the multi-sheet inserter.
constexpr LONG kSheetFeedManual = 5;
// prtOutputOffsetStacking on(3).
constexpr LONG kOffsetStackingOn = 3;
// prtMediaPathType longEdgeBindingDuplex(3) and shortEdgeBindingDuplex(4).
constexpr LONG kLongEdgeDuplex = 3;
constexpr LONG kShortEdgeDuplex = 4;
// The dimension unit micrometers(4) and the capacity unit sheets(8).
constexpr LONG kMicrometres = 4;
constexpr LONG kSheets = 8;
// prtMarkerSuppliesType toner(3).
constexpr std::int32_t kTonerSupply = 3;
// The private job selector of jobs the printer keeps for later release.
constexpr std::int32_t kHeldSelector = 17;

}  // namespace NRir
