// The spooler's ports as a monitor sees them: the list with each port's monitor and type, the
// status a monitor gives a port, and a port monitor's data reached through ",XcvPort" handles.
// Ports live in the spooler store; the calls are recorded for tests.
#include <mutex>

#include "plat/machine.h"
#include "spooler_store.h"
#include "test_hooks.h"
#include "win/errors.h"
#include "win/print_monitor.h"

namespace plat::spool {
namespace {

// The trailing space belongs to the prefix, so ",XcvPort LPT1:" leaves "LPT1:" as the port. The
// prefix is compared before folding, so its case must match exactly.
constexpr std::u16string_view kXcvPortPrefix = u",XcvPort ";
constexpr size_t kMaxPortName = 256;

// `lock` guards every other field. `enumError` means something only while `enumFailures` is above
// zero.
struct CallRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    DWORD enumError = 0;
    int enumFailures = 0;
};

// Allocated once and never deleted, so a call made while the process's statics are being destroyed
// still finds a live record.
CallRecord& Calls() {
    static CallRecord* record = new CallRecord;
    return *record;
}

// Takes the lock itself; a caller already holding it would deadlock, as std::mutex is not
// recursive.
void Record(std::string call) {
    std::lock_guard guard(Calls().lock);
    Calls().calls.push_back(std::move(call));
}

// `enumError` may keep its old value, because EnumPortsW reads it only while failures are left.
void ResetPortCalls() {
    std::lock_guard guard(Calls().lock);
    Calls().calls.clear();
    Calls().enumFailures = 0;
}

// The constructor of the one global instance runs at static initialization, which registers the
// reset without an explicit call.
struct Registrar {
    Registrar() { RegisterReset(ResetPortCalls); }
} g_registrar;

// False for an empty text as well as one past the bound. `out` is written only on success, so
// callers can still record it as an empty name.
bool BoundedPortName(LPCWSTR text, std::u16string* out) {
    const auto bounded = plat::BoundedWide(text, kMaxPortName);
    if (!bounded || bounded->empty()) return false;
    out->assign(*bounded);
    return true;
}

struct PortRow {
    std::u16string name;
    std::u16string monitor;
    std::u16string description;
    DWORD type = 0;
};

}  // namespace

// Gives the port folded, the form `ports.key` holds, and writes `portKey` only on success. The
// prefix alone succeeds with an empty key, which PortListed then has to turn down.
bool XcvPortName(LPCWSTR printerName, std::u16string* portKey) {
    std::u16string name;
    if (!BoundedPortName(printerName, &name) || !name.starts_with(kXcvPortPrefix)) return false;
    *portKey = FoldedText(std::u16string_view(name).substr(kXcvPortPrefix.size()));
    return true;
}

// A failing store also answers false, so a caller cannot tell it from a port that is not there.
bool PortListed(const std::u16string& portKey) {
    return WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
               Stmt s(t, "SELECT 1 FROM ports WHERE key = ?1");
               return s.Text(1, portKey).Find(ERROR_NOT_FOUND);
           }) == ERROR_SUCCESS;
}

}  // namespace plat::spool

namespace plat::hooks {

using namespace spool;

DWORD AddPort(std::u16string_view name, std::u16string_view monitor,
              std::u16string_view description, DWORD type, std::u16string_view ipAddress) {
    if (name.empty() || name.size() > kMaxPortName) return ERROR_INVALID_PARAMETER;
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt s(t,
               "INSERT INTO ports(key, name, monitor, description, type, ip_address, status,"
               " status_text, severity) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, '', 0)"
               " ON CONFLICT(key) DO NOTHING");
        s.Text(1, FoldedText(name)).Text(2, name).Text(3, monitor);
        s.Text(4, description).Int(5, type).Text(6, ipAddress);
        // A conflict changes no row, and that is what becomes ERROR_ALREADY_EXISTS. The key is
        // folded, so two names that fold alike are one port, and the first one's data stays.
        return s.Change(ERROR_ALREADY_EXISTS);
    });
}

// The three results are written only when the port is found; on any error they keep what the
// caller had in them.
DWORD ReadPortStatus(std::u16string_view port, DWORD* status, std::u16string* text,
                     DWORD* severity) {
    return WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
        Stmt s(t, "SELECT status, status_text, severity FROM ports WHERE key = ?1");
        if (DWORD failed = s.Text(1, FoldedText(port)).Find(ERROR_NOT_FOUND)) return failed;
        *status = static_cast<DWORD>(s.ColInt(0));
        *text = s.ColText(1);
        *severity = static_cast<DWORD>(s.ColInt(2));
        return ERROR_SUCCESS;
    });
}

// Only calls that pass EnumPortsW's argument checks use up a failure. With a count of 2, the next
// two such calls fail with `error` and the third reads the ports.
void FailEnumPorts(DWORD error, int count) {
    std::lock_guard guard(Calls().lock);
    Calls().enumError = error;
    Calls().enumFailures = count;
}

// Returns a copy made under the lock, so a test can walk it while other threads go on recording.
std::vector<std::string> PortCalls() {
    std::lock_guard guard(Calls().lock);
    return Calls().calls;
}

}  // namespace plat::hooks

using namespace plat::spool;

extern "C" {

BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
    // Recorded before any check, so refused calls are seen too: level 2 with no buffer gives
    // "EnumPortsW 2 0".
    Record("EnumPortsW " + std::to_string(Level) + " " + std::to_string(cbBuf));
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName) return Fail(ERROR_INVALID_NAME);  // another server
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    {
        std::lock_guard guard(Calls().lock);
        if (Calls().enumFailures > 0) {
            --Calls().enumFailures;
            return Fail(Calls().enumError);
        }
    }
    std::vector<PortRow> rows;
    DWORD error = WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
        Stmt s(t, "SELECT name, monitor, description, type FROM ports ORDER BY rowid");
        while (s.Row())
            rows.push_back(
                {s.ColText(0), s.ColText(1), s.ColText(2), static_cast<DWORD>(s.ColInt(3))});
        // Row() ends the loop on a failure just as it does after the last row; without this a
        // broken read would pass for a shorter list.
        return s.error();
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    // The fixed part is one record per port, so the rows must all be read before packing. With 3
    // ports it is 3 * sizeof(PORT_INFO_2W), and record i goes into slot i.
    BOOL ok =
        PackAnswer(pPort, cbBuf, pcbNeeded, sizeof(PORT_INFO_2W) * rows.size(), [&](Packer& p) {
            for (size_t i = 0; i < rows.size(); ++i) {
                PORT_INFO_2W info{};
                info.pPortName = p.Str(rows[i].name);
                info.pMonitorName = p.Str(rows[i].monitor);
                info.pDescription = p.Str(rows[i].description);
                info.fPortType = rows[i].type;
                p.Fixed(i, info);
            }
        });
    // A buffer that is too small leaves the count at the 0 set on entry.
    if (ok) *pcReturned = static_cast<DWORD>(rows.size());
    return ok;
}

BOOL WINAPI SetPortW(LPWSTR pName, LPWSTR pPortName, DWORD dwLevel, LPBYTE pPortInfo) {
    std::u16string port;
    // The name is read ahead of the checks so the record can show it; a name that is refused is
    // recorded as empty.
    bool named = BoundedPortName(pPortName, &port);
    Record("SetPortW " + plat::ToUtf8(port) + " " + std::to_string(dwLevel));
    if (pName && *pName) return Fail(ERROR_INVALID_NAME);
    if (!named || !pPortInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (dwLevel != 3) return Fail(ERROR_INVALID_LEVEL);
    const auto* info = reinterpret_cast<const PORT_INFO_3W*>(pPortInfo);
    std::u16string text;
    // A null status text is stored as an empty one, clearing the text of an earlier status. One
    // past the bound is refused, not cut.
    if (info->pszStatus) {
        const auto status = plat::BoundedWide(info->pszStatus, kMaxPortName);
        if (!status) return Fail(ERROR_INVALID_PARAMETER);
        text.assign(*status);
    }
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt s(t, "UPDATE ports SET status = ?2, status_text = ?3, severity = ?4 WHERE key = ?1");
        s.Text(1, FoldedText(port)).Int(2, info->dwStatus).Text(3, text).Int(4, info->dwSeverity);
        // Status, text and severity are replaced together; if no port has the key, nothing changes
        // and the call fails.
        return s.Change(ERROR_UNKNOWN_PORT);
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Answers on two channels: FALSE with a last error for a bad handle, bad arguments or a failed
// read of the store, and TRUE with the monitor's own result in `pdwStatus`. A caller must look at
// both.
BOOL WINAPI XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                     PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded,
                     PDWORD pdwStatus) {
    (void)pInputData;
    (void)cbInputData;
    auto handle = FindHandle(hXcv);
    std::u16string dataName;
    bool named = BoundedPortName(pszDataName, &dataName);
    Record("XcvDataW " + (handle ? plat::ToUtf8(handle->xcvPort) : std::string("?")) + " " +
           plat::ToUtf8(dataName));
    // Only a handle opened by an ",XcvPort" name carries a port; printer and server handles are
    // refused here.
    if (!handle || handle->xcvPort.empty()) return Fail(ERROR_INVALID_HANDLE);
    if (!named || !pcbOutputNeeded || !pdwStatus) return Fail(ERROR_INVALID_PARAMETER);
    // The data a port monitor answers here is its port's address; other names it does not know.
    if (dataName != u"IPAddress") {
        *pdwStatus = ERROR_INVALID_PARAMETER;
        return TRUE;
    }
    std::u16string address;
    DWORD error = WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
        Stmt s(t, "SELECT ip_address FROM ports WHERE key = ?1");
        // The handle holds just the port's key, so the port is looked up anew on each call for the
        // address.
        if (DWORD failed = s.Text(1, handle->xcvPort).Find(ERROR_NOT_FOUND)) return failed;
        address = s.ColText(0);
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    // Counted in bytes with the terminating null: an address of 9 characters needs (9 + 1) * 2 =
    // 20, and an empty one needs 2.
    DWORD needed = static_cast<DWORD>((address.size() + 1) * sizeof(WCHAR));
    *pcbOutputNeeded = needed;
    // A null buffer counts as too small, whatever its stated size, so a first call without one
    // learns the size to allocate.
    if (!pOutputData || cbOutputData < needed) {
        *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
        return TRUE;
    }
    // `needed` includes the null that c_str() guarantees, so the caller gets a terminated string.
    memcpy(pOutputData, address.c_str(), needed);
    *pdwStatus = ERROR_SUCCESS;
    return TRUE;
}
}
