// A whole run over a Standard TCP/IP port, with the test as the spooler: the printer takes the
// jobs on a loopback socket, and Debian's snmpd plays its SNMP side, so that the monitor's poll
// thread reads the printer's device ID and walks its job table from the real agent. Each job
// is ended in the spooler when the table shows it finished, not at EndDocPort.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "inner_fixture.h"
#include "lm_model.h"
#include "lm_snmp.h"
#include "lm_status_connection.h"
#include "model_suite.h"
#include "plat/blocked.h"
#include "plat/clock.h"
#include "plat/library.h"
#include "plat/spooler.h"
#include "snmp_agent.h"
#include "spooler_side.h"
#include "status_manager_stand_in.h"
#include "tcp_printer.h"

namespace {

using namespace lm;

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

constexpr char16_t kPort[] = u"IP_127.0.0.1";
constexpr int kRealMs = 10000;
constexpr DWORD kJobsListedPeriodMs = 3000;
const std::string kUel = "\x1b%-12345X";
const std::string kNames = ".1.3.6.1.4.1.32473.8.59.6.1.1.3";
const std::string kStates = ".1.3.6.1.4.1.32473.8.59.6.1.1.9";

// The device-ID object of a printer of the chosen model.
std::string DeviceIdObject() {
    return std::string(".") + kOidDeviceId +
           " string MFG:Quoratek;MDL:" + Lm_Model().supportedModel + ";CMD:PJL,PCLXL;\n";
}

// The port monitor under the language monitor, as a raw TCP port monitor does it: a connection
// to the printer per document, ended when the printer has taken everything. The printer never
// answers on this connection; its status comes over SNMP.
uint16_t g_printerPort = 0;
int g_connection = -1;

BOOL WINAPI TcpOpenPort(HANDLE, LPWSTR, PHANDLE handle) {
    *handle = &g_connection;
    return TRUE;
}
BOOL WINAPI TcpStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
    if (g_connection < 0) g_connection = vqtest::TcpConnect(g_printerPort);
    if (g_connection >= 0) return TRUE;
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}
BOOL WINAPI TcpWritePort(HANDLE, LPBYTE buffer, DWORD size, LPDWORD written) {
    *written = 0;
    if (g_connection < 0 || !vqtest::TcpSend(g_connection, buffer, size)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    *written = size;
    return TRUE;
}
BOOL WINAPI TcpReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
    *read = 0;
    return TRUE;
}
BOOL WINAPI TcpEndDocPort(HANDLE) {
    if (g_connection >= 0) vqtest::TcpFinish(g_connection);
    g_connection = -1;
    return TRUE;
}
BOOL WINAPI TcpClosePort(HANDLE) {
    return TRUE;
}
BOOL WINAPI TcpSetPortTimeOuts(HANDLE, LPCOMMTIMEOUTS, DWORD) {
    return TRUE;
}
BOOL WINAPI TcpGetPrinterDataFromPort(HANDLE, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR, DWORD,
                                      LPDWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

MONITOR2 TcpPortMonitor() {
    MONITOR2 m{};
    m.cbSize = sizeof m;
    m.pfnOpenPort = TcpOpenPort;
    m.pfnStartDocPort = TcpStartDocPort;
    m.pfnWritePort = TcpWritePort;
    m.pfnReadPort = TcpReadPort;
    m.pfnEndDocPort = TcpEndDocPort;
    m.pfnClosePort = TcpClosePort;
    m.pfnSetPortTimeOuts = TcpSetPortTimeOuts;
    m.pfnGetPrinterDataFromPort = TcpGetPrinterDataFromPort;
    return m;
}

class StandardTcpRunTest : public EachModel<LangmonInnerTest> {
  protected:
    void SetUp() override {
        EachModel::SetUp();
        agent_ = vqtest::TestSnmpAgent();
        if (!agent_.available) return;
        ASSERT_NE(printer_.Port(), 0);
        g_printerPort = printer_.Port();
        g_connection = -1;
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        Lm_SnmpHooks().port = agent_.port;
        Lm_SnmpHooks().waitMs = 300;
        SetCommunity(agent_.community);
        Serve(DeviceIdObject());
        UseStatusManager();
        Start();
        ASSERT_TRUE(
            table_->pfnOpenPortEx(monitor_, nullptr, W(kPort), W(u"Office"), &port_, &underlying_))
            << GetLastError();
        ASSERT_NE(static_cast<LmPortContext*>(port_)->kind & LMPORT_STD_TCP, 0u);
    }
    void TearDown() override {
        if (agent_.available) {
            if (port_) table_->pfnClosePort(port_);
            Lm_SnmpHooks().port = kSnmpPort;
            Lm_SnmpHooks().waitMs = 1000;
        }
        Lm_SetModuleFolder(nullptr);
        if (statusManager_) FreeLibrary(statusManager_);
        EachModel::TearDown();
    }
    // The printer "Office" of the chosen model on the TCP/IP port, with bidirectional
    // support, whose status the status manager keeps: the stand-in is installed beside the
    // monitor, as vqstatus.DLL.
    void UseStatusManager() {
        ASSERT_EQ(plat::AddSpoolerPort({kPort, u"TCPMON.DLL", u"", 3, u"127.0.0.1"}), 0u);
        const std::u16string driver = Lm_Model().supportedDriverName;
        ASSERT_NO_FATAL_FAILURE(AddOfficePrinter(kPort, driver.c_str(), true));
        ASSERT_NO_FATAL_FAILURE(InstallStatusManager(driver, &statusManager_));
        // The monitor looks for it in its own folder, as if loaded from there.
        Lm_SetModuleFolder(u"C:\\Windows\\System32\\vqlangmon.dll");
    }
    void Serve(const std::string& data) { ASSERT_TRUE(vqtest::SetSnmpAgentData(agent_, data)); }
    // One spool job of "Office" through the monitor, as the spooler sends it.
    DWORD Print(const std::string& data) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(W(u"Office"), &printer, nullptr)) return 0;
        DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
        DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(printer);
        ClosePrinter(printer);
        EXPECT_TRUE(
            table_->pfnStartDocPort(port_, W(u"Office"), id, 1, reinterpret_cast<LPBYTE>(&doc)));
        EXPECT_EQ(OfferJobData(table_, port_, data), data.size());
        EXPECT_TRUE(table_->pfnEndDocPort(port_));
        return id;
    }
    static std::vector<DWORD> Controls(DWORD job) {
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        return commands;
    }

    vqtest::SnmpAgent agent_;
    vqtest::TcpPrinter printer_;
    MONITOR2 underlying_ = TcpPortMonitor();
    HANDLE port_ = nullptr;
    HMODULE statusManager_ = nullptr;
};

LM_EACH_MODEL(StandardTcpRunTest);

TEST_P(StandardTcpRunTest, JobsEndInTheSpoolerWhenThePrintersJobTableShowsThemFinished) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    plat::SetClockAutoAdvance(false);
    std::string table;
    std::vector<std::string> ids;
    for (int n = 0; n < 3; ++n) {
        const std::string data =
            kUel + "@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1 page " + std::to_string(n);
        const DWORD id = Print(data);
        // The printer has the job as one connection: the header with the status requests and
        // the job's identifier, then the application's data after its own UEL; no trailer.
        const std::vector<std::string> received = printer_.Received();
        ASSERT_EQ(received.size(), static_cast<size_t>(n + 1));
        const std::string& job = received.back();
        const std::string head = kUel +
                                 "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n"
                                 "@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n"
                                 "@PJL SET JOBATTR=\"@JCID=";
        ASSERT_EQ(job.substr(0, head.size()), head) << n;
        const size_t close = job.find("\"\r\n", head.size());
        ASSERT_NE(close, std::string::npos);
        const std::string jcid = job.substr(head.size(), close - head.size());
        // The GUID form: 24 to 32 hexadecimal digits, new for every job.
        EXPECT_GE(jcid.size(), 24u);
        EXPECT_LE(jcid.size(), 32u);
        EXPECT_EQ(jcid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << jcid;
        for (const std::string& before : ids)
            EXPECT_NE(before, jcid);
        ids.push_back(jcid);
        EXPECT_EQ(job.substr(close + 3), data.substr(kUel.size())) << n;

        // The poll thread's pass after EndDocPort found the job not in the table; it waits for
        // the next beside the connection's watch thread. Nothing ended the job yet.
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << n;
        EXPECT_TRUE(Controls(id).empty()) << n;

        // The printer lists the job under its identifier, finished; the next pass walks the
        // table, ends the job in the spooler, and with no job left the poll thread ends.
        const std::string row = std::to_string(n + 1);
        table +=
            kNames + "." + row + " string " + jcid + "\n" + kStates + "." + row + " integer 17\n";
        Serve(DeviceIdObject() + table);
        plat::AdvanceClock(kJobsListedPeriodMs);
        ASSERT_TRUE(plat::WaitForRunningThreads(1, kRealMs)) << n;
        EXPECT_EQ(Controls(id), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED}) << n;
    }
    plat::SetClockAutoAdvance(true);
    EXPECT_TRUE(table_->pfnClosePort(port_));
    port_ = nullptr;
    EXPECT_TRUE(plat::WaitForThreadsEnded(kRealMs));
}

}  // namespace
