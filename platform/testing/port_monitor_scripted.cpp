// A port monitor that tests script: each port takes writes whole, in part or not at all, fails
// with a chosen error, serves reply bytes in chosen chunks, answers device-control codes and
// records every call, so that a language monitor above it can be driven as the spooler drives
// it, from one thread or several.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "plat/machine.h"
#include "plat/print_monitor.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace {

// Device-control codes whose answers the port builds from its device ID.
constexpr DWORD kQueryDeviceId = 0x16000C;
constexpr DWORD kQueryDeviceIdWithLength = 0x220414;

struct Port {
    std::u16string name;
    plat::PortScript script;
    plat::PortRecord record;
    size_t replyAt = 0;
};

struct Ports {
    std::mutex lock;
    std::vector<std::unique_ptr<Port>> ports;  // never shrinks while handles may be held
};

Ports& All() {
    static Ports* ports = new Ports;
    return *ports;
}

Port* FindLocked(std::u16string_view name) {
    for (auto& port : All().ports)
        if (plat::CompareNoCase(port->name, name) == 0) return port.get();
    All().ports.push_back(std::make_unique<Port>());
    All().ports.back()->name = std::u16string(name);
    return All().ports.back().get();
}

void RestoreTable();

void Reset() {
    std::lock_guard guard(All().lock);
    All().ports.clear();
    RestoreTable();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

Port* FromHandle(HANDLE handle) {
    return static_cast<Port*>(handle);
}

BOOL WINAPI OpenPort(HANDLE, LPWSTR pName, PHANDLE pHandle) {
    if (!pName || !pHandle) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(All().lock);
    Port* port = FindLocked(pName);
    port->record.calls.push_back("OpenPort");
    if (port->script.openError) return Fail(port->script.openError);
    port->record.open = true;
    *pHandle = port;
    return TRUE;
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    // Levels 1 to 3 all begin with the document name.
    std::string document;
    if (pDocInfo && *reinterpret_cast<LPWSTR*>(pDocInfo))
        document = plat::ToUtf8(*reinterpret_cast<LPWSTR*>(pDocInfo));
    port->record.calls.push_back("StartDocPort " + std::to_string(JobId) + " " +
                                 std::to_string(Level) + " " + document);
    if (port->script.startError) return Fail(port->script.startError);
    port->record.started = true;
    return TRUE;
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    plat::PortWriteAnswer answer;
    if (!port->script.writes.empty()) {
        answer = port->script.writes.front();
        port->script.writes.pop_front();
    }
    DWORD taken = std::min(cbBuf, answer.accept);
    port->record.writtenCount += taken;
    if (port->script.countOnly) {
        // Copies the bytes as a port driver does into its transfer buffer, without keeping them.
        static thread_local BYTE sink[65536];
        for (DWORD at = 0; at < taken; at += sizeof sink)
            memcpy(sink, pBuffer + at, std::min<DWORD>(sizeof sink, taken - at));
        if (taken) port->record.lastByte = sink[(taken - 1) % sizeof sink];
    } else {
        port->record.written.insert(port->record.written.end(), pBuffer, pBuffer + taken);
        port->record.calls.push_back("WritePort " + std::to_string(cbBuf) + " " +
                                     std::to_string(taken));
    }
    if (pcbWritten) *pcbWritten = taken;
    if (answer.error) return Fail(answer.error);
    return TRUE;
}

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    DWORD error = 0;
    if (!port->script.readErrors.empty()) {
        error = port->script.readErrors.front();
        port->script.readErrors.pop_front();
    }
    DWORD count = 0;
    if (!error) {
        size_t left = port->script.replies.size() - port->replyAt;
        count = static_cast<DWORD>(std::min<size_t>({left, cbBuffer, port->script.replyChunk}));
        if (count) memcpy(pBuffer, port->script.replies.data() + port->replyAt, count);
        port->replyAt += count;
    }
    if (pcbRead) *pcbRead = count;
    port->record.calls.push_back("ReadPort " + std::to_string(cbBuffer) + " " +
                                 std::to_string(count));
    return error ? Fail(error) : TRUE;
}

BOOL WINAPI EndDocPort(HANDLE hPort) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    port->record.calls.push_back("EndDocPort");
    port->record.started = false;
    return TRUE;
}

BOOL WINAPI ClosePort(HANDLE hPort) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    port->record.calls.push_back("ClosePort");
    port->record.open = false;
    return TRUE;
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR lpInBuffer,
                                   DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                   LPDWORD lpcbReturned) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    char code[16];
    snprintf(code, sizeof code, "%X", ControlID);
    port->record.calls.push_back(std::string("Control ") + code + " " + std::to_string(cbInBuffer) +
                                 " " + std::to_string(cbOutBuffer));
    const BYTE* in = reinterpret_cast<const BYTE*>(lpInBuffer);
    port->record.controlInputs.emplace_back(in, in ? in + cbInBuffer : in);
    std::vector<BYTE> answer;
    if (ControlID == kQueryDeviceId) {
        answer.assign(port->script.deviceId.begin(), port->script.deviceId.end());
    } else if (ControlID == kQueryDeviceIdWithLength) {
        // The USB class answer: a big-endian length that counts itself, then the text.
        size_t total = port->script.deviceId.size() + 2;
        answer = {static_cast<BYTE>(total >> 8), static_cast<BYTE>(total)};
        answer.insert(answer.end(), port->script.deviceId.begin(), port->script.deviceId.end());
    } else if (auto it = port->script.controls.find(ControlID); it != port->script.controls.end()) {
        answer = it->second;
    }
    DWORD count = std::min<DWORD>(cbOutBuffer, static_cast<DWORD>(answer.size()));
    if (count && lpOutBuffer) memcpy(lpOutBuffer, answer.data(), count);
    if (lpcbReturned) *lpcbReturned = lpOutBuffer ? count : 0;
    return TRUE;
}

BOOL WINAPI SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD) {
    std::lock_guard guard(All().lock);
    Port* port = FromHandle(hPort);
    port->record.calls.push_back("SetPortTimeOuts");
    if (!lpCTO) return Fail(ERROR_INVALID_PARAMETER);
    port->record.timeouts.push_back(*lpCTO);
    return TRUE;
}

MONITOR2 MakeTable(bool withTimeOuts) {
    MONITOR2 table{};
    table.cbSize = sizeof(MONITOR2);
    table.pfnOpenPort = OpenPort;
    table.pfnStartDocPort = StartDocPort;
    table.pfnWritePort = WritePort;
    table.pfnReadPort = ReadPort;
    table.pfnEndDocPort = EndDocPort;
    table.pfnClosePort = ClosePort;
    table.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
    if (withTimeOuts) table.pfnSetPortTimeOuts = SetPortTimeOuts;
    return table;
}

MONITOR2 g_table = MakeTable(true);
int g_handleBlock = 0;

void RestoreTable() {
    g_table = MakeTable(true);
}

}  // namespace

namespace plat {

void ScriptPort(std::u16string_view name, PortScript script) {
    std::lock_guard guard(All().lock);
    Port* port = FindLocked(name);
    port->script = std::move(script);
    port->replyAt = 0;
    g_table.pfnSetPortTimeOuts = port->script.noTimeOuts ? nullptr : SetPortTimeOuts;
}

void AddPortWrites(std::u16string_view name, const std::vector<PortWriteAnswer>& answers) {
    std::lock_guard guard(All().lock);
    Port* port = FindLocked(name);
    port->script.writes.insert(port->script.writes.end(), answers.begin(), answers.end());
}

void AddPortReplies(std::u16string_view name, const std::vector<BYTE>& bytes) {
    std::lock_guard guard(All().lock);
    Port* port = FindLocked(name);
    port->script.replies.insert(port->script.replies.end(), bytes.begin(), bytes.end());
}

PortRecord ReadPortRecord(std::u16string_view name) {
    std::lock_guard guard(All().lock);
    return FindLocked(name)->record;
}

MONITOR2* ScriptedPortMonitor() {
    return &g_table;
}

HANDLE ScriptedPortMonitorHandle() {
    return &g_handleBlock;
}

}  // namespace plat
