// The language monitor's codes, each named once: the condition codes the printer's binary status
// block maps to, the bits of the status words it publishes (PrinterStatus, PrinterExtStatus,
// JobStatus), the refresh categories a status manager asks by, the answers of "Refresh:" and
// the device-control codes the monitor sends through the port. The tables that define what
// a code does (the status rows, the port-status table) stay with their topics and use these
// names where the logic tests a code.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lm {

// Condition codes (0-39) of the binary status block, as its class tables give them and the
// interpretation steps move them. Named where a step tests or sets them; the port-status
// meaning of each is that of its PrinterStatus row.
enum : uint32_t {
    LMCOND_NONE = 0,
    LMCOND_JOB_CANCELLED = 4,        // JobStatus's cancelled bit stands while it does
    LMCOND_HARDWARE_ERROR = 7,       // ErrHWError carries the detail
    LMCOND_PAPER_JAM = 9,            // any jam bit lowers a higher code to this one
    LMCOND_SUPPLY_OUT = 10,          // supply state 1
    LMCOND_SUPPLY_LOW = 12,          // supply state 2
    LMCOND_COVER_OPEN = 14,          // an open cover lowers a higher code to this one
    LMCOND_PAPER_PROBLEM = 18,       // ErrNoPaper2 names the feeder
    LMCOND_PAPER_OUT_STRAIGHT = 19,  // the same, the current feeder feeding straight
    LMCOND_OTHER_ERROR_FIRST = 22,   // 22-30: ErrOtherError carries which
    LMCOND_OTHER_ERROR_LAST = 30,
    LMCOND_INTERVENTION = 31,    // the printer waits for its operator
    LMCOND_HOST_BUSY = 32,       // the highest code while the host state is busy
    LMCOND_STANDBY = 34,         // the highest code of a jobless printer not online
    LMCOND_JOB_OVER_FIRST = 35,  // 35-39: the printer has ended its job
    LMCOND_TONER_LOW = 36,       // supply state 3
    LMCOND_READY = 39,           // supply state 0
    LMCOND_JOB_OVER_LAST = 39,
};

// The host-state byte of the block.
enum : uint8_t {
    LMHOST_ONLINE = 1,
    LMHOST_BUSY = 2,
};

// PrinterStatus word 1: what the monitor knows of the printer itself.
enum : uint32_t {
    LMPS1_NOT_ANSWERING = 0x100,  // the printer was declared silent
    LMPS1_NOT_SUPPORTED = 0x200,  // the printer is not of the model served
    LMPS1_IDLE_OTHER = 0x400,
    LMPS1_IDLE_LOCAL = 0x800,
};

// PrinterStatus word 2: the printer's condition, one bit per status row.
enum : uint32_t {
    LMPS2_STANDBY = 0x8,          // LMCOND_STANDBY's
    LMPS2_HOST_BUSY = 0x200,      // LMCOND_HOST_BUSY's
    LMPS2_INTERVENTION = 0x1000,  // LMCOND_INTERVENTION's
};
// A printer in one of these states takes no status request and no command of the monitor's.
inline constexpr uint32_t kPrinterBusyBits = LMPS2_INTERVENTION | LMPS2_HOST_BUSY;

// PrinterExtStatus bits.
enum : uint32_t {
    LMEXT_POLLING = 0x10,  // a poll thread watches the port
};

// JobStatus bits.
enum : uint32_t {
    kJobStatusStarted = 0x1,
    kJobStatusPaused = 0x2,
    kJobStatusCancelled = 0x4,
    kJobStatusEndClears = 0x107,
};

// Refresh categories of the status variables: a status manager's "RefreshStatus" names
// variables, and the OR of their categories is its request.
enum : uint32_t {
    LMREFRESH_STATUS = 0x1,       // the printer's condition, supplies and covers
    LMREFRESH_CONFIG = 0x2,       // trays, options, memory, model
    LMREFRESH_PANEL = 0x4,        // the operator panel's settings
    LMREFRESH_DISPLAY = 0x8,      // the panel's text: the printer is asked
    LMREFRESH_EXT_STATUS = 0x10,  // PrinterExtStatus alone: published, nothing read
};

// Answers of the value queries that control polling ("Wake Up", "Stop Polling", "Suspend") and
// of "Refresh:".
constexpr LONG kQueryNothing = -19;  // nothing done, or nothing to answer
constexpr LONG kRefreshNotAnswering = -37;
constexpr LONG kQueryBusy = -38;  // the port or the printer is busy
constexpr LONG kRefreshOtherModel = -80;

// Device-control codes the monitor sends through the port.
constexpr DWORD kCodeCancel = 7;
constexpr DWORD kCodeParallelReset = 0x160008;
constexpr DWORD kCodeDeviceId = 0x16000C;
constexpr DWORD kCodeQueryModes = 0x160014;
constexpr DWORD kCodeNegotiate = 0x160018;
constexpr DWORD kCodeQueryCapabilities = 0x160024;
constexpr DWORD kCodeUsbDeviceId = 0x220414;  // the device ID with its length in front

}  // namespace lm
