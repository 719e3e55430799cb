// The spooler around a print monitor, for tests: the MONITORINIT it hands the monitor, the
// ports it lists and the status the monitor gives them (kept in the spooler store), and a
// scripted underlying port monitor whose MONITOR2 a language monitor forwards to. Every call of
// the spooler's port calls and of the scripted monitor is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/print_monitor.h"
#include "win/registry.h"
#include "win/types.h"

namespace plat {

// What the spooler hands InitializePrintMonitor2: the registry callbacks reach the machine's
// registry below HKLM "SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor name>", which
// is created on demand. The record lives as long as this object.
class MonitorInit {
  public:
    explicit MonitorInit(std::u16string_view monitorName);
    ~MonitorInit();
    MonitorInit(const MonitorInit&) = delete;
    MonitorInit& operator=(const MonitorInit&) = delete;
    MONITORINIT* get() { return &init_; }

  private:
    MONITORINIT init_{};
    MONITORREG reg_{};
    HKEY root_ = nullptr;
};

// A port the spooler lists (EnumPortsW level 2), with the address its monitor answers to
// XcvDataW "IPAddress".
struct SpoolerPort {
    std::u16string name;
    std::u16string monitor;
    std::u16string description;
    DWORD type = PORT_TYPE_WRITE;
    std::u16string ipAddress;
};
// ERROR_ALREADY_EXISTS for a port already listed (names compare without case).
DWORD AddSpoolerPort(const SpoolerPort& port);

// The status a monitor last gave the port (SetPortW level 3); ERROR_NOT_FOUND for a port not
// listed.
struct SpoolerPortStatus {
    DWORD status = 0;
    std::u16string text;
    DWORD severity = 0;
};
DWORD ReadSpoolerPortStatus(std::u16string_view port, SpoolerPortStatus* status);

// The next `count` EnumPortsW calls fail with `error`.
void FailEnumPorts(DWORD error, int count);

// EnumPortsW, SetPortW and XcvDataW in the order made: "EnumPortsW <level> <cbBuf>",
// "SetPortW <port> <level>", "XcvDataW <port> <data name>".
std::vector<std::string> SpoolerPortCalls();

// --- The scripted underlying port monitor.

constexpr DWORD kPortTakesAll = 0xFFFFFFFF;
// How the port answers one write: it takes at most `accept` of the bytes offered and then,
// with a nonzero error, fails with it (the bytes it took still count as written).
struct PortWriteAnswer {
    DWORD accept = kPortTakesAll;
    DWORD error = 0;
};

// A port's behaviour, set before or while the monitor uses it. Writes and reads not scripted
// take everything and read what replies are left.
struct PortScript {
    DWORD openError = 0;   // OpenPort fails with it
    DWORD startError = 0;  // every StartDocPort fails with it
    std::deque<PortWriteAnswer> writes;
    std::vector<BYTE> replies;         // what the printer has to say, served in order
    DWORD replyChunk = kPortTakesAll;  // at most this many reply bytes per read
    std::deque<DWORD> readErrors;      // a read takes the first: nonzero fails it, empty
    std::string deviceId;              // the device ID (0x16000C; 0x220414 with its prefix)
    std::map<DWORD, std::vector<BYTE>> controls;  // answers of other device-control codes
    bool noTimeOuts = false;                      // the monitor has no pfnSetPortTimeOuts
    // Writes are copied and counted as a port driver's would be, neither their bytes nor their
    // calls kept: a job of any size costs no memory.
    bool countOnly = false;
};

// Replaces the script of the port (named as the monitor opens it).
void ScriptPort(std::u16string_view port, PortScript script);
// Adds to a port's script while it is in use.
void AddPortWrites(std::u16string_view port, const std::vector<PortWriteAnswer>& answers);
void AddPortReplies(std::u16string_view port, const std::vector<BYTE>& bytes);

// What the port saw. Calls: "OpenPort", "StartDocPort <job> <level> <document>",
// "WritePort <offered> <taken>", "ReadPort <size> <read>", "EndDocPort", "ClosePort",
// "SetPortTimeOuts", "Control <code in hex> <in bytes> <out size>".
struct PortRecord {
    std::vector<BYTE> written;
    uint64_t writtenCount = 0;  // every byte taken, also with countOnly
    BYTE lastByte = 0;
    std::vector<std::string> calls;
    std::vector<COMMTIMEOUTS> timeouts;
    std::vector<std::vector<BYTE>> controlInputs;
    bool open = false;
    bool started = false;
};
PortRecord ReadPortRecord(std::u16string_view port);

// The scripted monitor's table (every entry a port monitor of the spooler serves) and the
// monitor handle its entries take.
MONITOR2* ScriptedPortMonitor();
HANDLE ScriptedPortMonitorHandle();

}  // namespace plat
