// The status-manager bridge and the poll threads of both builds, with real threads: the watch
// thread of a connection reacting to the manager's notifications and the named events, the
// poll thread started and stopped through the control names, and a stress of opening and
// closing ports against job events and notifications (run under ThreadSanitizer in CI).
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "langmon_fixture.h"
#include "lm_job_wrap.h"
#include "lm_poll.h"
#include "lm_printer_data.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_vocabulary.h"
#include "plat/blocked.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

constexpr int kRealMs = 10000;

class StatusBridgeTest : public LangmonTest {
  protected:
    void SetUp() override {
        LangmonTest::SetUp();
        UseStatusManager(u"USB001");
        table_ = Start();
    }
    void TearDown() override {
        if (port_) table_->pfnClosePort(port_);
        LangmonTest::TearDown();
    }
    lm::LmPortContext* C() { return static_cast<lm::LmPortContext*>(port_); }
    int32_t Query(const char16_t* name) {
        int32_t answer = 0x7777;
        DWORD returned = 0;
        table_->pfnGetPrinterDataFromPort(port_, 0, W(name), nullptr, 0,
                                          reinterpret_cast<LPWSTR>(&answer), 4, &returned);
        return answer;
    }
    // Opens the port and makes the connection of "Office" through a refresh; its watch thread
    // has registered and waits.
    void Connect() {
        port_ = Open(table_, u"USB001");
        Query(u"Refresh:Office");
        ASSERT_NE(C()->connections, nullptr);
        ASSERT_NE(C()->connections->manager, nullptr);
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
        ASSERT_NE(StandIn<HANDLE (*)(int)>("StatusStandIn_Event")(0), nullptr);
    }

    HANDLE port_ = nullptr;
};

TEST_P(StatusBridgeTest, StatusStartDropsTheConnectionAndTheNextRefreshLinksAgain) {
    Connect();
    EXPECT_EQ(StandIn<int (*)()>("StatusStandIn_Opened")(), 1);
    HANDLE start = CreateEventW(nullptr, FALSE, FALSE, u"Global\\QTQSAPSDB:START_STATUS");
    SetEvent(start);
    ASSERT_TRUE(plat::WaitForThreadsEnded(kRealMs));
    EXPECT_EQ(C()->connections, nullptr);
    Query(u"Refresh:Office");
    ASSERT_NE(C()->connections, nullptr);
    EXPECT_EQ(StandIn<int (*)()>("StatusStandIn_Opened")(), 2);
    CloseHandle(start);
}

TEST_P(StatusBridgeTest, NotificationsKeepOrDropTheConnection) {
    struct Case {
        const char* what;
        const char16_t* port;  // the manager's "Port" answer
        DWORD terminate;
        int event;  // 0 Port, 2 TerminateManager, -1 the printer-deleted event
        bool kept;
        bool ended;
    };
    for (Case k :
         {Case{"same port", u"USB001", 0, 0, true, false},
          Case{"foreign port", u"LPT7:", 0, 0, false, false},
          Case{"terminate", u"", 1, 2, false, true}, Case{"deleted", u"", 0, -1, false, false}}) {
        StandIn<void (*)()>("StatusStandIn_Reset")();
        Connect();
        StandIn<void (*)(const char16_t*, DWORD)>("StatusStandIn_SetPort")(k.port, k.terminate);
        HANDLE event = k.event >= 0
                           ? StandIn<HANDLE (*)(int)>("StatusStandIn_Event")(k.event)
                           : CreateEventW(nullptr, FALSE, FALSE, u"QTQSAPPWD:DEL_PRN:Office");
        SetEvent(event);
        if (k.kept) {
            // Read, answered, and waiting again.
            ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs)) << k.what;
            EXPECT_NE(C()->connections, nullptr) << k.what;
        } else {
            ASSERT_TRUE(plat::WaitForThreadsEnded(kRealMs)) << k.what;
            EXPECT_EQ(C()->connections, nullptr) << k.what;
        }
        EXPECT_EQ((C()->state & lm::LMSTATE_MANAGER_ENDED) != 0, k.ended) << k.what;
        if (k.event < 0) CloseHandle(event);
        table_->pfnClosePort(port_);
        port_ = nullptr;
    }
}

TEST_P(StatusBridgeTest, PrinterExtStatusClearsManagerEnded) {
    Connect();
    C()->state |= lm::LMSTATE_MANAGER_ENDED;
    SetEvent(StandIn<HANDLE (*)(int)>("StatusStandIn_Event")(3));
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
    EXPECT_FALSE(C()->state & lm::LMSTATE_MANAGER_ENDED);
}

TEST_P(StatusBridgeTest, WakeUpPollsUntilStopPolling) {
    Connect();
    ASSERT_EQ(Query(u"Wake Up"), 0);
    EXPECT_TRUE(C()->state & lm::LMSTATE_POLL_RUNNING);
    EXPECT_EQ(Query(u"Stop Polling"), 0);
    // The thread sees the flag gone at its next pass and lets go.
    ASSERT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Query(u"Stop Polling"), lm::kQueryNothing);
}

TEST_P(StatusBridgeTest, ThePollThreadPassesEveryFourSecondsOutOfAJob) {
    Connect();
    plat::SetClockAutoAdvance(false);
    ASSERT_EQ(Query(u"Wake Up"), 0);
    // The watch thread and the poll thread, waiting on the poll event.
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs));
    size_t calls = plat::ReadPortRecord(u"USB001").calls.size();
    plat::AdvanceClock(3999);
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs));
    EXPECT_EQ(plat::ReadPortRecord(u"USB001").calls.size(), calls);
    plat::AdvanceClock(1);
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs));
    EXPECT_GT(plat::ReadPortRecord(u"USB001").calls.size(), calls);
    plat::SetClockAutoAdvance(true);
    EXPECT_EQ(Query(u"Stop Polling"), 0);
    ASSERT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
}

// Control names that come while the poll thread ends find it still running. A Wake Up starts
// no thread: the ending one must poll on for it, or the Wake Up is answered and lost (and with
// its flag left set, every later one too); a Stop Polling after it takes it back.
TEST_P(StatusBridgeTest, ControlNamesWhileThePollThreadEndsAreHeededInTheirOrder) {
    const struct {
        std::vector<const char16_t*> names;
        bool polling;
    } kCases[] = {{{u"Wake Up"}, true}, {{u"Wake Up", u"Stop Polling"}, false}};
    for (const auto& k : kCases) {
        Connect();
        plat::SetClockAutoAdvance(false);
        ASSERT_EQ(Query(u"Wake Up"), 0);
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs));
        // Polling stopped, the thread wakes and, finding nothing to watch, waits for the port
        // mutex to end: the watch thread and the poll thread are blocked again.
        ASSERT_EQ(WaitForSingleObject(C()->portMutex, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(Query(u"Stop Polling"), 0);
        SetEvent(C()->pollEvent);
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs));
        {
            // With the mutex it ends, and is held at the port lock by the first step of its end.
            lm::LmPortLock lock(C());
            ReleaseMutex(C()->portMutex);
            ASSERT_TRUE(plat::WaitForBlockedEnters(1, kRealMs));
            for (const char16_t* name : k.names)
                EXPECT_EQ(Query(name), 0);
        }
        // The thread lets the mutex go once it has ended or polls on.
        ASSERT_EQ(WaitForSingleObject(C()->portMutex, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ((C()->state & lm::LMSTATE_POLL_RUNNING) != 0, k.polling) << k.names.size();
        EXPECT_EQ(C()->pollingFlag.load(), k.polling ? 1 : 0) << k.names.size();
        ReleaseMutex(C()->portMutex);
        plat::SetClockAutoAdvance(true);
        EXPECT_EQ(Query(u"Stop Polling"), k.polling ? 0 : lm::kQueryNothing);
        SetEvent(C()->pollEvent);
        ASSERT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
        table_->pfnClosePort(port_);
        port_ = nullptr;
    }
}

// The job-watch thread of a printer in trouble, and control names that come while it watches
// or as it ends: a Wake Up finds a thread running and starts none, so when the watch ends the
// thread must poll on for it, or the Wake Up is answered and lost (and with its flag left set,
// every later one too); a Stop Polling or a Suspend after it takes it back. The watch heeds no
// Suspend out of a job, and one left standing would end the next Wake Up's thread at once.
TEST_P(StatusBridgeTest, ControlNamesWhileTheJobWatchRunsAreHeededWhenItEnds) {
    const struct {
        bool atTheEnd;  // the names come while the watch's end is held at the port lock
        std::vector<const char16_t*> names;
        bool polling;
    } kCases[] = {{false, {u"Wake Up"}, true},
                  {true, {u"Wake Up"}, true},
                  {false, {u"Wake Up", u"Stop Polling"}, false},
                  {true, {u"Wake Up", u"Stop Polling"}, false},
                  {true, {u"Wake Up", u"Suspend"}, false},
                  {true, {u"Suspend"}, false},
                  {true, {u"Suspend", u"Wake Up"}, true}};
    HANDLE jobEvent = CreateEventW(nullptr, FALSE, FALSE, u"Global\\PWDJOBEVENT:Office");
    for (const auto& k : kCases) {
        std::string what = k.atTheEnd ? "at the end:" : "while watching:";
        for (const char16_t* name : k.names)
            for (const char16_t* ch = name; *ch; ++ch)
                what += static_cast<char>(*ch);
        Connect();
        plat::SetClockAutoAdvance(false);
        const DWORD id = SpoolJob();
        ASSERT_NE(id, 0u);
        // The printer never answers its device ID: every job event refreshes it, and the last,
        // kSilentAfterMs after the first, finds it silent, an error on the port, and starts the
        // job-watch thread for the waiting job. It waits on the poll event beside the watch
        // thread.
        for (int i = 0; i < lm::kSilentAfterRefreshes; ++i) {
            if (i) plat::AdvanceClock(lm::kSilentAfterMs / (lm::kSilentAfterRefreshes - 1));
            ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs)) << what;
            SetEvent(jobEvent);
            ASSERT_TRUE(
                plat::WaitForBlockedWaits(i + 1 < lm::kSilentAfterRefreshes ? 1 : 2, kRealMs))
                << what;
        }
        ASSERT_TRUE(C()->state & lm::LMSTATE_POLL_RUNNING) << what;
        ASSERT_EQ(C()->jobWatch.load(), 1) << what;
        if (!k.atTheEnd)
            for (const char16_t* name : k.names)
                EXPECT_EQ(Query(name), 0) << what;
        // No job waits any more: at its next look the watch ends, and waits for the port mutex
        // to do so.
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(W(u"Office"), &printer, nullptr));
        ASSERT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_DELETE));
        ClosePrinter(printer);
        ASSERT_EQ(WaitForSingleObject(C()->portMutex, INFINITE), WAIT_OBJECT_0);
        plat::AdvanceClock(lm::kJobWatchPeriodMs);
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << what;
        {
            // With the mutex it ends, and is held at the port lock by the first step of its end.
            lm::LmPortLock lock(C());
            ReleaseMutex(C()->portMutex);
            ASSERT_TRUE(plat::WaitForBlockedEnters(1, kRealMs)) << what;
            // A Suspend waits for the thread's end, which cannot come under the lock: the
            // clock runs its wait out.
            if (k.atTheEnd)
                for (const char16_t* name : k.names) {
                    plat::SetClockAutoAdvance(name == std::u16string_view(u"Suspend"));
                    EXPECT_EQ(Query(name), 0) << what;
                    plat::SetClockAutoAdvance(false);
                }
        }
        // The thread lets the mutex go once it has ended or polls on.
        ASSERT_EQ(WaitForSingleObject(C()->portMutex, INFINITE), WAIT_OBJECT_0);
        const bool running = (C()->state & lm::LMSTATE_POLL_RUNNING) != 0;
        EXPECT_EQ(running, k.polling) << what;
        EXPECT_EQ(C()->pollingFlag.load(), k.polling ? 1 : 0) << what;
        EXPECT_EQ(C()->jobWatch.load(), 0) << what;
        ReleaseMutex(C()->portMutex);
        if (running) {
            // It polls the printer every four seconds, as a thread a Wake Up started would.
            ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << what;
            const size_t calls = plat::ReadPortRecord(u"USB001").calls.size();
            plat::AdvanceClock(lm::kPollPeriodIdleMs);
            ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << what;
            EXPECT_GT(plat::ReadPortRecord(u"USB001").calls.size(), calls) << what;
            plat::SetClockAutoAdvance(true);
            EXPECT_EQ(Query(u"Stop Polling"), 0) << what;
            SetEvent(C()->pollEvent);
            ASSERT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0) << what;
        }
        // Polling taken back or ended, the next Wake Up starts a thread that polls: neither the
        // Wake Up's flag nor a Suspend is left over from the watch.
        plat::SetClockAutoAdvance(false);
        EXPECT_EQ(Query(u"Wake Up"), 0) << what;
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << what;
        EXPECT_TRUE(C()->state & lm::LMSTATE_POLL_RUNNING) << what;
        plat::SetClockAutoAdvance(true);
        EXPECT_EQ(Query(u"Stop Polling"), 0) << what;
        SetEvent(C()->pollEvent);
        ASSERT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0) << what;
        table_->pfnClosePort(port_);
        port_ = nullptr;
    }
    CloseHandle(jobEvent);
}

// The spooler takes the printer off the port while its job runs: the refresh ends the printer's
// connection, and neither the port nor the job keeps a pointer to it for the job's end.
TEST_P(StatusBridgeTest, APrinterLeavingThePortMidJobTakesItsConnectionFromTheJob) {
    Connect();
    DWORD id = SpoolJob();
    DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
    ASSERT_TRUE(
        table_->pfnStartDocPort(port_, W(u"Office"), id, 1, reinterpret_cast<LPBYTE>(&doc)));
    ASSERT_NE(C()->jobListHead, nullptr);
    ASSERT_EQ(C()->jobListHead->connection, C()->connections);
    // Within a job a refresh is refused as busy; stale printer values refresh the connections.
    // The poll thread reads the printer under the port mutex: holding it, as a job call would,
    // keeps the values the clock has aged stale until the query has seen them.
    ASSERT_EQ(WaitForSingleObject(C()->portMutex, INFINITE), WAIT_OBJECT_0);
    plat::DeletePrinterByName(u"Office");
    plat::AdvanceClock(lm::kLmDataStaleMs);
    Query(u"LM_SysName");
    ReleaseMutex(C()->portMutex);
    // The poll thread may finish the job, whose printer is gone, at any time: the list is read
    // as the monitor's own threads read it, under the port lock.
    lm::Lm_LockPort(C());
    EXPECT_EQ(C()->connections, nullptr);
    EXPECT_EQ(C()->jobConnection, nullptr);
    for (lm::LmJobRecord* job = C()->jobListHead; job; job = job->next)
        EXPECT_EQ(job->connection, nullptr);
    lm::Lm_UnlockPort(C());
    EXPECT_TRUE(table_->pfnEndDocPort(port_));
    EXPECT_TRUE(table_->pfnClosePort(port_));
    port_ = nullptr;
}

// Ports open and close, each with a job and polling, while another thread keeps setting the job
// event and the manager's notifications.
TEST_P(StatusBridgeTest, OpenAndCloseAgainstJobEventsAndNotifications) {
    HANDLE job = CreateEventW(nullptr, FALSE, FALSE, u"Global\\PWDJOBEVENT:Office");
    HANDLE start = CreateEventW(nullptr, FALSE, FALSE, u"Global\\QTQSAPSDB:START_STATUS");
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto event = StandIn<HANDLE (*)(int)>("StatusStandIn_Event");
    std::thread notifier([&] {
        for (int i = 0; WaitForSingleObject(done, 0) == WAIT_TIMEOUT && i < 20000; ++i) {
            SetEvent(job);
            if (i % 7 == 0) SetEvent(start);
            if (HANDLE e = event(i % 4 == 2 ? 3 : i % 4)) SetEvent(e);
        }
    });
    for (int round = 0; round < 12; ++round) {
        port_ = Open(table_, u"USB001");
        Query(u"Refresh:Office");
        DWORD id = SpoolJob();
        DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
        if (table_->pfnStartDocPort(port_, W(u"Office"), id, 1, reinterpret_cast<LPBYTE>(&doc))) {
            BYTE data[64] = {'x'};
            DWORD written = 0;
            table_->pfnWritePort(port_, data, sizeof data, &written);
            table_->pfnEndDocPort(port_);
        }
        Query(u"Wake Up");
        Query(round % 2 ? u"Suspend" : u"LM_SysName");
        ASSERT_TRUE(table_->pfnClosePort(port_));
        port_ = nullptr;
    }
    SetEvent(done);
    notifier.join();
    EXPECT_TRUE(plat::WaitForThreadsEnded(kRealMs));
    CloseHandle(job);
    CloseHandle(start);
    CloseHandle(done);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, StatusBridgeTest, ::testing::Values(1, 2));

}  // namespace
