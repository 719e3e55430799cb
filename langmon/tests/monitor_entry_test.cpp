// The monitor's entry and its ports, through the MONITOR2 entries of both builds against the
// scripted underlying port monitor.
#include <algorithm>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "langmon_fixture.h"
#include "plat/facts.h"
#include "plat/script.h"
#include "plat/spooler.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Builds, LangmonTest, ::testing::Values(1, 2));

TEST_P(LangmonTest, InitializeChecksMonitorInitAndGivesTheEightEntries) {
    plat::MonitorInit init(u"LM");
    HANDLE handle = nullptr;
    MONITORINIT bad = *init.get();
    bad.pMonitorReg = nullptr;
    SetLastError(0);
    EXPECT_EQ(init_(&bad, &handle), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    bad = *init.get();
    bad.hSpooler = nullptr;
    EXPECT_EQ(init_(&bad, &handle), nullptr);

    MONITOR2* table = Start();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cbSize, 160u);
    EXPECT_NE(table->pfnOpenPortEx, nullptr);
    EXPECT_NE(table->pfnStartDocPort, nullptr);
    EXPECT_NE(table->pfnWritePort, nullptr);
    EXPECT_NE(table->pfnReadPort, nullptr);
    EXPECT_NE(table->pfnEndDocPort, nullptr);
    EXPECT_NE(table->pfnClosePort, nullptr);
    EXPECT_NE(table->pfnGetPrinterDataFromPort, nullptr);
    EXPECT_NE(table->pfnShutdown, nullptr);
    EXPECT_EQ(table->pfnEnumPorts, nullptr);
    EXPECT_EQ(table->pfnOpenPort, nullptr);
    EXPECT_EQ(table->pfnSetPortTimeOuts, nullptr);
    EXPECT_EQ(table->pfnXcvOpenPort, nullptr);
    EXPECT_EQ(table->pfnSendRecvBidiDataFromPort, nullptr);
    table->pfnShutdown(monitor_);
}

TEST_P(LangmonTest, PortsOpenOnceByNameAndWinsockFollowsTheOpenPorts) {
    MONITOR2* table = Start();
    ASSERT_NE(table, nullptr);
    HANDLE handle = nullptr;
    EXPECT_FALSE(table->pfnOpenPortEx(monitor_, plat::ScriptedPortMonitorHandle(), W(u"NExx:"),
                                      nullptr, &handle, plat::ScriptedPortMonitor()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINT_MONITOR));
    HANDLE nexx = Open(table, u"nexx:");
    HANDLE lpt = Open(table, u"LPT1:");
    EXPECT_EQ(plat::WinsockStarts(), 1);
    EXPECT_FALSE(table->pfnOpenPortEx(monitor_, plat::ScriptedPortMonitorHandle(), W(u"lpt1:"),
                                      nullptr, &handle, plat::ScriptedPortMonitor()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_TRUE(plat::ReadPortRecord(u"LPT1:").open);

    plat::PortScript refusing;
    refusing.openError = ERROR_ACCESS_DENIED;
    plat::ScriptPort(u"COM1:", refusing);
    EXPECT_FALSE(table->pfnOpenPortEx(monitor_, plat::ScriptedPortMonitorHandle(), W(u"COM1:"),
                                      nullptr, &handle, plat::ScriptedPortMonitor()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(table->pfnClosePort(lpt));
    EXPECT_FALSE(plat::ReadPortRecord(u"LPT1:").open);
    EXPECT_EQ(plat::WinsockStarts(), 1);
    EXPECT_TRUE(table->pfnClosePort(nexx));
    EXPECT_EQ(plat::WinsockStarts(), 0);
    // A handle no longer listed is passed over.
    EXPECT_TRUE(table->pfnClosePort(lpt));
    EXPECT_FALSE(table->pfnClosePort(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The same name opens again once closed.
    EXPECT_TRUE(table->pfnClosePort(Open(table, u"lpt1:")));
}

TEST_P(LangmonTest, AHoldBackPortSendsTheLast80BytesAtTheJobsEnd) {
    // The clock stands still, as in the USB write tests below: the job's poll thread holds the
    // port mutex for its passes.
    plat::SetClockAutoAdvance(false);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\"
                              u"QT TCP/IP DPU Port\\Ports\\DPU_1",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    RegCloseKey(key);
    UseStatusManager(u"DPU_1");
    MONITOR2* table = Start();
    HANDLE port = Open(table, u"DPU_1");
    DOC_INFO_1W doc{W(u"Job"), nullptr, W(u"RAW")};
    ASSERT_TRUE(table->pfnStartDocPort(port, W(u"Office"), 5, 1, reinterpret_cast<LPBYTE>(&doc)));
    std::vector<BYTE> job(1000);
    for (size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<BYTE>(i);
    DWORD written = 0;
    ASSERT_TRUE(table->pfnWritePort(port, job.data(), 1000, &written));
    EXPECT_EQ(written, 1000u);
    EXPECT_EQ(plat::ReadPortRecord(u"DPU_1").written.size(), 920u);
    ASSERT_TRUE(table->pfnEndDocPort(port));
    EXPECT_EQ(plat::ReadPortRecord(u"DPU_1").written, job);
    // The held bytes reach the port before the job's document ends (the poll thread's status
    // documents come and go beside it).
    auto calls = plat::ReadPortRecord(u"DPU_1").calls;
    auto start = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("StartDocPort 5 ", 0) == 0;
    });
    ASSERT_NE(start, calls.end());
    auto end = std::find(start, calls.end(), "EndDocPort");
    ASSERT_NE(end, calls.end());
    EXPECT_NE(std::find(start, end, "WritePort 80 80"), end);
    EXPECT_TRUE(table->pfnClosePort(port));

    // A one-way port holds nothing back: its job passes as it comes.
    HANDLE com = Open(table, u"COM1:");
    ASSERT_TRUE(table->pfnStartDocPort(com, W(u"Office"), 6, 1, reinterpret_cast<LPBYTE>(&doc)));
    ASSERT_TRUE(table->pfnWritePort(com, job.data(), 50, &written));
    EXPECT_EQ(written, 50u);
    EXPECT_EQ(plat::ReadPortRecord(u"COM1:").written,
              std::vector<BYTE>(job.begin(), job.begin() + 50));
    ASSERT_TRUE(table->pfnEndDocPort(com));
    EXPECT_TRUE(table->pfnClosePort(com));
}

TEST_P(LangmonTest, TheSpoolerLoopsOnWritesThatTookNothing) {
    // The clock stands still, as in the USB write tests below: the job's poll thread holds the
    // port mutex for its passes.
    plat::SetClockAutoAdvance(false);
    UseStatusManager(u"LPT1:");
    MONITOR2* table = Start();
    plat::PortScript script;
    script.writes = {{0, 0}, {0, ERROR_TIMEOUT}, {10, 0}};
    plat::ScriptPort(u"LPT1:", script);
    HANDLE port = Open(table, u"LPT1:");
    DOC_INFO_1W doc{W(u"Job"), nullptr, W(u"RAW")};
    ASSERT_TRUE(table->pfnStartDocPort(port, W(u"Office"), 9, 1, reinterpret_cast<LPBYTE>(&doc)));
    std::vector<BYTE> job(25, 0x41);
    size_t sent = 0;
    int calls = 0;
    while (sent < job.size() && calls < 10) {
        DWORD written = 0;
        ASSERT_TRUE(table->pfnWritePort(port, job.data() + sent,
                                        static_cast<DWORD>(job.size() - sent), &written));
        sent += written;
        ++calls;
    }
    EXPECT_EQ(calls, 4);
    ASSERT_TRUE(table->pfnEndDocPort(port));
    // The look-ahead copy of the last bytes is never sent again at the end: the job is followed
    // by the trailer only.
    auto bytes = plat::ReadPortRecord(u"LPT1:").written;
    ASSERT_GT(bytes.size(), job.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 25), job);
    EXPECT_EQ(std::string(bytes.begin() + 25, bytes.begin() + 40), "@PJL EOJ NAME=\"");
    EXPECT_TRUE(table->pfnClosePort(port));
}

TEST_P(LangmonTest, ResetConnectionEndsTheWriteWithItsError) {
    MONITOR2* table = Start();
    plat::PortScript script;
    script.writes = {{0, WSAECONNRESET}};
    plat::ScriptPort(u"USB001", script);
    HANDLE port = Open(table, u"USB001");
    DWORD written = 7;
    BYTE data[4] = {};
    EXPECT_FALSE(table->pfnWritePort(port, data, 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAECONNRESET));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(table->pfnClosePort(port));
}

TEST_P(LangmonTest, ReadPortStartsTheStatusDocumentAndAUsbGenFailureIsAnEmptyRead) {
    MONITOR2* table = Start();
    plat::PortScript script;
    script.readErrors = {ERROR_GEN_FAILURE};
    script.replies = {'O', 'K'};
    plat::ScriptPort(u"USB001", script);
    HANDLE port = Open(table, u"USB001");
    BYTE buffer[1000];
    memset(buffer, 0xEE, sizeof buffer);
    DWORD read = 99;
    ASSERT_TRUE(table->pfnReadPort(port, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    ASSERT_TRUE(table->pfnReadPort(port, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 2u);
    auto record = plat::ReadPortRecord(u"USB001");
    EXPECT_EQ(record.calls[1], "StartDocPort 4294967295 3 VUDORU Doc");
    EXPECT_FALSE(record.started);
    // A USB start sets the USB time-outs.
    ASSERT_FALSE(record.timeouts.empty());
    EXPECT_EQ(record.timeouts[0].WriteTotalTimeoutConstant, 10000u);
    EXPECT_EQ(record.timeouts[0].ReadTotalTimeoutConstant, 10u);

    // During a job the port is read as the job started it, and stays started.
    DOC_INFO_1W job{W(u"Job"), nullptr, W(u"RAW")};
    ASSERT_TRUE(table->pfnStartDocPort(port, W(u"Office"), 3, 1, reinterpret_cast<LPBYTE>(&job)));
    size_t calls = plat::ReadPortRecord(u"USB001").calls.size();
    ASSERT_TRUE(table->pfnReadPort(port, buffer, sizeof buffer, &read));
    record = plat::ReadPortRecord(u"USB001");
    ASSERT_EQ(record.calls.size(), calls + 1);
    EXPECT_EQ(record.calls.back().rfind("ReadPort", 0), 0u);
    EXPECT_TRUE(record.started);
    ASSERT_TRUE(table->pfnEndDocPort(port));

    plat::PortScript busy;
    busy.startError = ERROR_ACCESS_DENIED;
    plat::ScriptPort(u"USB001", busy);
    EXPECT_FALSE(table->pfnReadPort(port, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_TRUE(table->pfnClosePort(port));
}

TEST_P(LangmonTest, SpoolerThreadsDriveSeveralPortsAtOnce) {
    // The reader waits for the port mutex while the first port's job holds it, at most 30 s of
    // the test's clock: advancing on its own, that clock would run the wait out whenever the job
    // takes a few milliseconds longer, and the reader would start inside the job.
    plat::SetClockAutoAdvance(false);
    MONITOR2* table = Start();
    ASSERT_NE(table, nullptr);
    const char16_t* ports[] = {u"LPT1:", u"USB001", u"COM1:"};
    HANDLE handles[3];
    for (int i = 0; i < 3; ++i) {
        plat::PortScript script;
        // Every other write takes nothing, so each thread loops as the spooler does.
        for (int w = 0; w < 40; ++w)
            script.writes.push_back({w % 2 ? plat::kPortTakesAll : 0, 0});
        script.replies.assign(64, 'R');
        plat::ScriptPort(ports[i], script);
        handles[i] = Open(table, ports[i]);
    }
    std::latch ready(4);
    std::vector<BYTE> job(2000);
    for (size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<BYTE>(i * 7);
    auto print = [&](int i) {
        ready.arrive_and_wait();
        DOC_INFO_1W doc{W(u"Job"), nullptr, W(u"RAW")};
        EXPECT_TRUE(table->pfnStartDocPort(handles[i], W(u"Office"), 10 + i, 1,
                                           reinterpret_cast<LPBYTE>(&doc)));
        size_t sent = 0;
        while (sent < job.size()) {
            DWORD written = 0;
            DWORD piece = static_cast<DWORD>(std::min<size_t>(300, job.size() - sent));
            EXPECT_TRUE(table->pfnWritePort(handles[i], job.data() + sent, piece, &written));
            sent += written;
        }
        EXPECT_TRUE(table->pfnEndDocPort(handles[i]));
    };
    // A status reader on the first port meanwhile, which the port mutex keeps apart from its
    // job.
    auto read = [&] {
        ready.arrive_and_wait();
        BYTE buffer[16];
        for (int r = 0; r < 4; ++r) {
            DWORD got = 0;
            EXPECT_TRUE(table->pfnReadPort(handles[0], buffer, sizeof buffer, &got));
        }
    };
    std::thread a(print, 0), b(print, 1), c(print, 2), d(read);
    a.join();
    b.join();
    c.join();
    d.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plat::ReadPortRecord(ports[i]).written, job) << i;
        EXPECT_TRUE(table->pfnClosePort(handles[i]));
    }
    // The reader's starts never fell inside the job: each start has its end before the next.
    int open = 0;
    for (const auto& call : plat::ReadPortRecord(ports[0]).calls) {
        if (call.rfind("StartDocPort", 0) == 0) {
            EXPECT_EQ(open++, 0) << call;
        }
        if (call == "EndDocPort") --open;
    }
    EXPECT_EQ(plat::WinsockStarts(), 0);
}

TEST_P(LangmonTest, AUsbJobTheSpoolerDeletesAfterAPartialWriteIsTakenWithoutSending) {
    // The poll thread the job starts holds the port mutex for its passes: with the clock
    // advancing on its own, a pass slow to run would run out the write's wait for the mutex.
    plat::SetClockAutoAdvance(false);
    UseStatusManager(u"USB001");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(W(u"Office"), &printer, nullptr));
    DOC_INFO_1W doc{W(u"Job"), nullptr, W(u"RAW")};
    DWORD jobs[2];
    for (DWORD& job : jobs) {
        job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(job, 0u);
        ASSERT_TRUE(EndDocPrinter(printer));
    }
    ASSERT_EQ(plat::SetSpoolJobStatus(jobs[0], JOB_STATUS_PRINTING | JOB_STATUS_DELETING), 0u);

    MONITOR2* table = Start();
    plat::PortScript script;
    script.writes = {{30, 0}, {30, 0}};
    // A printer of another model that answers: its silence would withhold the jobs, and a
    // supported model's would be wrapped.
    script.deviceId = "MFG:Other;MDL:Other;";
    plat::ScriptPort(u"USB001", script);
    HANDLE port = Open(table, u"USB001");
    std::vector<BYTE> data(100, 0x5A);
    // The job being deleted: after 30 of 100 bytes the spooler offers only 20 more.
    ASSERT_TRUE(
        table->pfnStartDocPort(port, W(u"Office"), jobs[0], 1, reinterpret_cast<LPBYTE>(&doc)));
    DWORD written = 0;
    ASSERT_TRUE(table->pfnWritePort(port, data.data(), 100, &written));
    EXPECT_EQ(written, 30u);
    ASSERT_TRUE(table->pfnWritePort(port, data.data(), 20, &written));
    EXPECT_EQ(written, 20u);
    ASSERT_TRUE(table->pfnWritePort(port, data.data(), 100, &written));
    EXPECT_EQ(written, 100u);
    EXPECT_EQ(plat::ReadPortRecord(u"USB001").written.size(), 30u);
    ASSERT_TRUE(table->pfnEndDocPort(port));

    // A job not being deleted keeps printing whatever the spooler offers.
    ASSERT_TRUE(
        table->pfnStartDocPort(port, W(u"Office"), jobs[1], 1, reinterpret_cast<LPBYTE>(&doc)));
    ASSERT_TRUE(table->pfnWritePort(port, data.data(), 100, &written));
    EXPECT_EQ(written, 30u);
    ASSERT_TRUE(table->pfnWritePort(port, data.data(), 20, &written));
    EXPECT_EQ(written, 20u);
    EXPECT_EQ(plat::ReadPortRecord(u"USB001").written.size(), 80u);
    ASSERT_TRUE(table->pfnEndDocPort(port));
    EXPECT_TRUE(table->pfnClosePort(port));
    ClosePrinter(printer);
}

TEST_P(LangmonTest, AUsbTimeOutPausesASecondBeforeTheSpoolerTriesAgain) {
    // The poll thread the job starts holds the port mutex for its passes: with the clock
    // advancing on its own, a pass slow to run would run out the write's wait for the mutex.
    plat::SetClockAutoAdvance(false);
    UseStatusManager(u"USB001");
    MONITOR2* table = Start();
    plat::PortScript script;
    script.writes = {{0, ERROR_TIMEOUT}};
    script.deviceId = "MFG:Other;MDL:Other;";  // answers the refresh at its first attempt
    plat::ScriptPort(u"USB001", script);
    HANDLE port = Open(table, u"USB001");
    DOC_INFO_1W doc{W(u"Job"), nullptr, W(u"RAW")};
    ASSERT_TRUE(
        table->pfnStartDocPort(port, W(u"Office"), SpoolJob(), 1, reinterpret_cast<LPBYTE>(&doc)));
    BYTE data[10] = {};
    DWORD written = 0;
    ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(table->pfnWritePort(port, data, 10, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetTickCount64() - start, 1000u);
    start = GetTickCount64();
    ASSERT_TRUE(table->pfnWritePort(port, data, 10, &written));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(GetTickCount64() - start, 0u);
    ASSERT_TRUE(table->pfnEndDocPort(port));
    EXPECT_TRUE(table->pfnClosePort(port));
}
