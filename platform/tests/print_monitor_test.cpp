// The spooler around a print monitor: its ports and their status, the ",XcvPort" data, the
// registry callbacks of MONITORINIT, and the scripted underlying port monitor.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/facts.h"
#include "plat/print_monitor.h"
#include "plat/script.h"

namespace {

using PrintMonitorTest = MachineTest;

// Drops const so that literals fit the LPWSTR parameters of the API. The characters stay
// read-only, so a result may only go to calls that do not write through it.
LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

// Lists the ports at level 2 in two calls: one without a buffer to learn the size, one to fill it.
// The returned structures are copies, but their string pointers are not, so `storage` must outlive
// them, and passing it in again invalidates the names of an earlier result.
std::vector<PORT_INFO_2W> Ports(std::vector<BYTE>* storage) {
    DWORD needed = 0, count = 0;
    // With no ports the size query may succeed outright. When it fails, the only accepted reason
    // is a buffer that is too small.
    if (!EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
    storage->assign(needed, 0);
    EXPECT_TRUE(EnumPortsW(nullptr, 2, storage->data(), needed, &needed, &count));
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(storage->data());
    return std::vector<PORT_INFO_2W>(ports, ports + count);
}

}  // namespace

TEST_F(PrintMonitorTest, PortsAreListedWithMonitorAndTypeInTheOrderAdded) {
    ASSERT_EQ(plat::AddSpoolerPort({u"USB001", u"USB Monitor", u"Virtual USB", 0, u""}), 0u);
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.5", u"TCPMON.DLL", u"Standard TCP/IP Port",
                                    PORT_TYPE_WRITE | PORT_TYPE_READ, u"10.0.0.5"}),
              0u);
    // The name differs from the first port only in case, so it counts as a duplicate. The size of
    // 2 below shows that the refused call added nothing.
    EXPECT_EQ(plat::AddSpoolerPort({u"usb001", u"", u"", 0, u""}),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    std::vector<BYTE> storage;
    auto ports = Ports(&storage);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(std::u16string(ports[0].pPortName), u"USB001");
    EXPECT_EQ(ports[0].fPortType, 0u);
    EXPECT_EQ(std::u16string(ports[1].pMonitorName), u"TCPMON.DLL");
    EXPECT_EQ(ports[1].fPortType, static_cast<DWORD>(PORT_TYPE_WRITE | PORT_TYPE_READ));
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    // The count of 1 limits the failure to the next enumeration. If it lasted longer, the size
    // query inside Ports() below would report the wrong error.
    plat::FailEnumPorts(ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(Ports(&storage).size(), 2u);
    auto calls = plat::SpoolerPortCalls();
    ASSERT_FALSE(calls.empty());
    // The log keeps the level and the buffer size of a call, so the first entry is the size query
    // made by Ports(): level 2 with 0 bytes.
    EXPECT_EQ(calls.front(), "EnumPortsW 2 0");
}

TEST_F(PrintMonitorTest, SetPortKeepsTheStatusOfAListedPort) {
    ASSERT_EQ(plat::AddSpoolerPort({u"LPT1:", u"Local Port", u"", PORT_TYPE_WRITE, u""}), 0u);
    PORT_INFO_3W info{7, W(u"Paper jam"), 2};
    // The port was added as "LPT1:" and is set as "lpt1:", so the status must be found again under
    // the original spelling.
    EXPECT_TRUE(SetPortW(nullptr, W(u"lpt1:"), 3, reinterpret_cast<LPBYTE>(&info)));
    plat::SpoolerPortStatus status;
    ASSERT_EQ(plat::ReadSpoolerPortStatus(u"LPT1:", &status), 0u);
    EXPECT_EQ(status.status, 7u);
    EXPECT_EQ(status.text, u"Paper jam");
    EXPECT_EQ(status.severity, 2u);
    EXPECT_FALSE(SetPortW(nullptr, W(u"LPT2:"), 3, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
    EXPECT_FALSE(SetPortW(nullptr, W(u"LPT1:"), 1, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PrintMonitorTest, SetPortTakesNamesAndStatusTextsUpTo256CharactersAndReadsNoFurther) {
    const std::u16string longest(256, u'P');
    ASSERT_EQ(plat::AddSpoolerPort({longest, u"Local Port", u"", PORT_TYPE_WRITE, u""}), 0u);
    // Unterminated buffers one character past the bound: nothing after it may be read.
    std::vector<char16_t> tooLongName(257, u'P');
    // Both vectors hold 257 characters and no terminating zero, so a length check has to stop by
    // its bound and cannot search for the end.
    std::vector<char16_t> tooLongStatus(257, u'S');
    std::u16string longestStatus(256, u'S');
    // The accepted case comes first and gives the port its 256-character status. The refused cases
    // then run against that state, and the last one names the same port.
    struct Case {
        const char* what;
        LPWSTR port;
        LPWSTR status;
        bool ok;
    } cases[] = {
        {"longest name and status", W(longest.c_str()), W(longestStatus.c_str()), true},
        {"empty name", W(u""), W(u"Ready"), false},
        {"name past the bound", tooLongName.data(), W(u"Ready"), false},
        {"status past the bound", W(longest.c_str()), tooLongStatus.data(), false},
    };
    for (const Case& c : cases) {
        PORT_INFO_3W info{1, c.status, 0};
        EXPECT_EQ(SetPortW(nullptr, c.port, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE, c.ok)
            << c.what;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
        }
    }
    plat::SpoolerPortStatus status;
    ASSERT_EQ(plat::ReadSpoolerPortStatus(longest, &status), 0u);
    // Still the text of the first case: a refused status leaves the old one in place, not a
    // version cut to 256 characters.
    EXPECT_EQ(status.text, longestStatus);
}

TEST_F(PrintMonitorTest, XcvDataAnswersThePortAddress) {
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.5", u"TCPMON.DLL", u"", 3, u"10.0.0.5"}), 0u);
    HANDLE xcv = nullptr;
    EXPECT_FALSE(OpenPrinterW(W(u",XcvPort IP_10.0.0.9"), &xcv, nullptr));
    ASSERT_TRUE(OpenPrinterW(W(u",XcvPort IP_10.0.0.5"), &xcv, nullptr));
    BYTE out[260] = {};
    DWORD needed = 0, status = 99;
    // Two results are checked apart: the call itself succeeds, while the outcome of the request
    // arrives in `status`. The preset 99 makes sure that the later 0 was really written.
    ASSERT_TRUE(XcvDataW(xcv, u"IPAddress", nullptr, 0, out, 4, &needed, &status));
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, 18u);
    ASSERT_TRUE(XcvDataW(xcv, u"IPAddress", nullptr, 0, out, sizeof out, &needed, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"10.0.0.5");
    EXPECT_TRUE(ClosePrinter(xcv));
    // The handle is already closed, yet the last entry is the data request, so ClosePrinter leaves
    // no entry in this log.
    EXPECT_EQ(plat::SpoolerPortCalls().back(), "XcvDataW IP_10.0.0.5 IPAddress");
}

TEST_F(PrintMonitorTest, MonitorInitReadsTheMonitorsOwnKey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\LM", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"LPT1:", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0);
    RegCloseKey(key);
    // Built from the monitor name alone, "LM", which is also the last part of the key path created
    // above. That match is what lets the callbacks find the value.
    plat::MonitorInit init(u"LM");
    MONITORINIT* m = init.get();
    EXPECT_EQ(m->cbSize, sizeof(MONITORINIT));
    ASSERT_NE(m->hSpooler, nullptr);
    HANDLE own = nullptr;
    // An empty subkey name opens the monitor's root key itself. The callbacks take hSpooler along
    // with the key, and a handle opened by fpOpenKey is given back through fpCloseKey.
    ASSERT_EQ(m->pMonitorReg->fpOpenKey(m->hckRegistryRoot, u"", KEY_READ, &own, m->hSpooler), 0);
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(m->pMonitorReg->fpQueryValue(own, u"LPT1:", &type, reinterpret_cast<BYTE*>(&value),
                                           &size, m->hSpooler),
              0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(m->pMonitorReg->fpCloseKey(own, m->hSpooler), 0);
}

TEST_F(PrintMonitorTest, ScriptedPortTakesWritesAsScriptedAndServesRepliesInChunks) {
    plat::PortScript script;
    // Each write call uses up one pair of bytes accepted and error. A nonzero error makes the call
    // fail but does not cancel its bytes: the third pair fails with 2 bytes taken.
    script.writes = {{3, 0}, {0, ERROR_TIMEOUT}, {2, WSAECONNRESET}};
    script.replies = {'@', 'P', 'J', 'L', '\n'};
    script.replyChunk = 2;
    // Matched to reads by position: the first two succeed and the third fails. Reads beyond the
    // list succeed.
    script.readErrors = {0, 0, ERROR_GEN_FAILURE};
    script.deviceId = "MFG:Q;MDL:Z;";
    plat::ScriptPort(u"USB001", script);
    MONITOR2* mon = plat::ScriptedPortMonitor();
    HANDLE port = nullptr;
    ASSERT_TRUE(mon->pfnOpenPort(plat::ScriptedPortMonitorHandle(), W(u"USB001"), &port));
    BYTE data[] = {1, 2, 3, 4, 5};
    DWORD written = 99;
    EXPECT_TRUE(mon->pfnWritePort(port, data, 5, &written));
    EXPECT_EQ(written, 3u);
    EXPECT_FALSE(mon->pfnWritePort(port, data, 5, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(mon->pfnWritePort(port, data, 5, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAECONNRESET));
    EXPECT_EQ(written, 2u);
    // The three scripted pairs are used up, so this write is taken whole.
    EXPECT_TRUE(mon->pfnWritePort(port, data, 5, &written));
    EXPECT_EQ(written, 5u);
    BYTE in[8];
    DWORD read = 0;
    EXPECT_TRUE(mon->pfnReadPort(port, in, sizeof in, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_TRUE(mon->pfnReadPort(port, in, sizeof in, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_FALSE(mon->pfnReadPort(port, in, sizeof in, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // The failed read consumed nothing. Five reply bytes in chunks of 2 come out as 2, 2, an
    // error, then the remaining 1, which is the newline.
    EXPECT_TRUE(mon->pfnReadPort(port, in, sizeof in, &read));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(in[0], '\n');

    char id[32] = {};
    DWORD got = 0;
    // The answer is made of bytes although the parameter is an LPWSTR, hence the cast and a size
    // given in bytes.
    EXPECT_TRUE(mon->pfnGetPrinterDataFromPort(port, 0x220414, nullptr, nullptr, 0,
                                               reinterpret_cast<LPWSTR>(id), sizeof id, &got));
    // The 12 characters of the ID follow a two-byte length, high byte first, that counts itself:
    // 12 + 2 = 14, stored as 0 and 14.
    EXPECT_EQ(got, 14u);
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(id[1], 14);
    EXPECT_EQ(std::string(id + 2, 12), "MFG:Q;MDL:Z;");
    COMMTIMEOUTS timeouts{10, 0, 100, 0, 0};
    EXPECT_TRUE(mon->pfnSetPortTimeOuts(port, &timeouts, 0));
    EXPECT_TRUE(mon->pfnClosePort(port));

    plat::PortRecord record = plat::ReadPortRecord(u"usb001");
    // The record outlives the close and is found whatever the case of the name. It joins the
    // accepted bytes of every write, 3 + 0 + 2 + 5 = 10, including the 2 from the failed one. Each
    // write passed the buffer from its start, so every run begins with 1 again.
    EXPECT_EQ(record.written, (std::vector<BYTE>{1, 2, 3, 1, 2, 1, 2, 3, 4, 5}));
    ASSERT_EQ(record.timeouts.size(), 1u);
    EXPECT_EQ(record.timeouts[0].ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(record.calls.front(), "OpenPort");
    EXPECT_EQ(record.calls.back(), "ClosePort");
    EXPECT_FALSE(record.open);
}

TEST_F(PrintMonitorTest, WinsockStartsAreCountedUntilCleanedUp) {
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    // Only the two successful starts count; the refused request for version 1.0 does not. Two
    // cleanups therefore balance them and the third fails.
    EXPECT_EQ(plat::WinsockStarts(), 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
}

TEST_F(PrintMonitorTest, KeyboardAndDeviceRedirectionsAreMachineFacts) {
    EXPECT_EQ(GetKeyboardType(0), 4);
    EXPECT_EQ(GetKeyboardType(1), 0);
    plat::SetKeyboardType(7, 0xD01);
    EXPECT_EQ(GetKeyboardType(1), 0xD01);

    WCHAR remote[512];
    DWORD length = 512;
    EXPECT_EQ(WNetGetConnectionW(u"LPT1", remote, &length),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
    plat::SetDeviceConnection(u"LPT1", u"\\\\server\\printer");
    // The name matches without regard to case or the trailing colon. `length` is not set again
    // after the failed lookup, so that call must have left it large enough.
    EXPECT_EQ(WNetGetConnectionW(u"lpt1:", remote, &length), 0u);
    EXPECT_EQ(std::u16string(remote), u"\\\\server\\printer");
    length = 4;
    EXPECT_EQ(WNetGetConnectionW(u"LPT1", remote, &length), static_cast<DWORD>(ERROR_MORE_DATA));
    // The length is in characters and includes the zero: 16 for \\server\printer plus 1 is 17.
    EXPECT_EQ(length, 17u);
}

TEST_F(PrintMonitorTest, CoCreateGuidHandsOutScriptedThenFreshGuids) {
    GUID first{0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    plat::ScriptGuids({first});
    GUID a{}, b{}, c{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    EXPECT_TRUE(a == first);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    ASSERT_EQ(CoCreateGuid(&c), S_OK);
    EXPECT_FALSE(b == c);
    // The top four bits of Data3 hold the GUID version, and 4 marks a randomly generated one. The
    // scripted GUID, whose Data3 is 0x0708, would give 0 here.
    EXPECT_EQ(b.Data3 >> 12, 4);
    plat::FailNextCoCreateGuid(E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateGuid(&a), E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateGuid(&a), S_OK);
}

TEST_F(PrintMonitorTest, ACountingPortKeepsNeitherBytesNorCalls) {
    plat::PortScript script;
    script.countOnly = true;
    plat::ScriptPort(u"LPT1:", script);
    MONITOR2* mon = plat::ScriptedPortMonitor();
    HANDLE port = nullptr;
    ASSERT_TRUE(mon->pfnOpenPort(plat::ScriptedPortMonitorHandle(), W(u"LPT1:"), &port));
    std::vector<BYTE> data(200000, 0x33);
    // The differing last byte shows that the port looked at the end of the block, not just at its
    // size.
    data.back() = 0x44;
    DWORD written = 0;
    ASSERT_TRUE(mon->pfnWritePort(port, data.data(), static_cast<DWORD>(data.size()), &written));
    EXPECT_EQ(written, data.size());
    auto record = plat::ReadPortRecord(u"LPT1:");
    EXPECT_TRUE(record.written.empty());
    EXPECT_EQ(record.writtenCount, data.size());
    EXPECT_EQ(record.lastByte, 0x44);
    // The port is still open when the record is read, and the write is missing from the calls
    // while the open is there.
    EXPECT_EQ(record.calls, std::vector<std::string>{"OpenPort"});
    mon->pfnClosePort(port);
}
