// The job-management service link through StartDocPort and EndDocPort of both builds: a test
// service (a thread of the test with its window, mutex, mapping and answers to restart
// requests) installed in the machine's service table.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "langmon_fixture.h"
#include "plat/blocked.h"
#include "plat/services.h"
#include "plat/spooler.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

constexpr int kRealMs = 10000;
constexpr UINT kEndDoc = 0x8002;
constexpr UINT kRestart = 0x8004;

// The service: its window receives the monitor's messages on its own thread, which answers a
// restart request as told.
class TestJobService {
  public:
    enum class Answer { kAllow, kOver, kSilent };
    struct Message {
        UINT message;
        std::u16string atomName;
        DWORD jobId;
    };

    TestJobService(Answer answer, DWORD processId) : answer_(answer) {
        plat::InstallService(u"RiZADAzoruzu", processId);
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        got_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        thread_ = std::thread([this] { Run(); });
        WaitForSingleObject(ready_, INFINITE);
    }
    ~TestJobService() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
        CloseHandle(got_);
        if (mapping_) CloseHandle(mapping_);
        if (mutex_) CloseHandle(mutex_);
    }
    // The list of pre-processed jobs, as `count` entries in a mapping of `size` bytes.
    void List(std::vector<DWORD> jobs, bool valid, DWORD count, DWORD size) {
        mutex_ = CreateMutexW(nullptr, FALSE, u"QT_FILEMAPPING_MUTEX");
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                      u"QT_JOBPROCESS_FILEMAPPING");
        auto* view = static_cast<DWORD*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
        view[0] = valid ? 1 : 0;
        view[1] = count;
        for (size_t i = 0; i < jobs.size() && 2 + 2 * i < size / 4; ++i)
            view[2 + 2 * i] = jobs[i];
        UnmapViewOfFile(view);
    }
    std::vector<Message> Messages() {
        std::lock_guard guard(lock_);
        return messages_;
    }
    // Blocks until the service has handled one more message.
    void AwaitMessage() { WaitForSingleObject(got_, INFINITE); }
    DWORD eventOpenError = 0;  // the error of an open with more than the rights to signal

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    void Run() {
        threadId_ = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"RiZADAzoruzu";
        RegisterClassW(&wc);
        HWND window = CreateWindowExW(0, u"RiZADAzoruzu", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
        SetEvent(ready_);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == kRestart || msg.message == kEndDoc) Handle(msg);
            DispatchMessageW(&msg);
        }
        DestroyWindow(window);
        UnregisterClassW(u"RiZADAzoruzu", nullptr);
    }
    void Handle(const MSG& msg) {
        Message m{msg.message, u"", static_cast<DWORD>(msg.lParam)};
        if (msg.message == kRestart) {
            WCHAR name[256] = {};
            GetGlobalAtomName(static_cast<ATOM>(msg.wParam), name);
            m.atomName = name;
            std::string id = std::to_string(m.jobId);
            std::u16string suffix(id.begin(), id.end());
            HANDLE any = OpenEventW(EVENT_ALL_ACCESS, FALSE, (u"KvLM_ALLOW" + suffix).c_str());
            eventOpenError = any ? 0 : GetLastError();
            if (any) CloseHandle(any);
            {
                std::lock_guard guard(lock_);
                messages_.push_back(m);
            }
            const char16_t* prefix = answer_ == Answer::kAllow ? u"KvLM_ALLOW" : u"KvLM_OVER";
            if (answer_ != Answer::kSilent) {
                HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, (prefix + suffix).c_str());
                if (e) SetEvent(e), CloseHandle(e);
            }
        } else {
            std::lock_guard guard(lock_);
            messages_.push_back(m);
        }
        SetEvent(got_);
    }
    static void GetGlobalAtomName(ATOM atom, WCHAR* name) { GlobalGetAtomNameW(atom, name, 256); }

    Answer answer_;
    HANDLE ready_ = nullptr;
    HANDLE got_ = nullptr;
    HANDLE mutex_ = nullptr;
    HANDLE mapping_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::vector<Message> messages_;
};

class JobManagerTest : public LangmonTest {
  protected:
    void SetUp() override {
        LangmonTest::SetUp();
        AddPrinter(u"LPT1:", u"Other driver");
        table_ = Start();
        port_ = Open(table_, u"LPT1:");
    }
    void TearDown() override {
        if (port_) table_->pfnClosePort(port_);
        LangmonTest::TearDown();
    }
    // RunStatus in the service's version key.
    static void SetRunStatus(DWORD value) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quoratek\\VEVARIrivuzi", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExW(key, u"CurrentVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1.0"), 8);
        RegCloseKey(key);
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quoratek\\VEVARIrivuzi\\1.0", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExW(key, u"RunStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
    BOOL StartDoc(DWORD job) {
        DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
        return table_->pfnStartDocPort(port_, W(u"Office"), job, 1, reinterpret_cast<LPBYTE>(&doc));
    }
    static bool Deleted(DWORD job) {
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        return std::find(commands.begin(), commands.end(), DWORD{JOB_CONTROL_DELETE}) !=
               commands.end();
    }

    HANDLE port_ = nullptr;
};

TEST_P(JobManagerTest, ListedJobPrintsAndItsEndIsPosted) {
    TestJobService service(TestJobService::Answer::kSilent, GetCurrentProcessId());
    DWORD job = SpoolJob();
    service.List({77, job}, true, 2, 4096);
    ASSERT_TRUE(StartDoc(job)) << GetLastError();
    ASSERT_TRUE(table_->pfnEndDocPort(port_));
    service.AwaitMessage();
    auto messages = service.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kEndDoc);
    EXPECT_EQ(messages[0].jobId, job);
    EXPECT_FALSE(Deleted(job));
    // The manager is asked only to connect, the service only for its status, and as the spooler.
    auto calls = plat::ServiceCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "OpenSCManagerW ServicesActive 1");
    EXPECT_EQ(calls[1], "OpenServiceW RiZADAzoruzu 4");
    auto identity = plat::ImpersonationCalls();
    ASSERT_GE(identity.size(), 2u);
    EXPECT_EQ(identity[0], "RevertToPrinterSelf");
    EXPECT_EQ(identity[1], "ImpersonatePrinterClient");
}

TEST_P(JobManagerTest, UnlistedJobsWaitForTheServicesAnswer) {
    // Not listed: beyond the counted entries, or in a list that is not valid.
    struct Case {
        TestJobService::Answer answer;
        bool valid;
        DWORD count;
        bool prints;
    };
    for (Case k : {Case{TestJobService::Answer::kAllow, true, 1, true},
                   Case{TestJobService::Answer::kOver, true, 1, false},
                   Case{TestJobService::Answer::kAllow, false, 2, true},
                   Case{TestJobService::Answer::kOver, false, 2, false}}) {
        // Either answer comes: the clock stands still until it has, so the monitor never gives
        // up on the service and drops the atom and events while the service still reads them.
        plat::SetClockAutoAdvance(false);
        {
            TestJobService service(k.answer, GetCurrentProcessId());
            DWORD job = SpoolJob();
            service.List({5, job}, k.valid, k.count, 4096);
            EXPECT_EQ(StartDoc(job), k.prints ? TRUE : FALSE);
            if (!k.prints) {
                EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
            }
            EXPECT_EQ(Deleted(job), !k.prints);
            auto messages = service.Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].message, kRestart);
            EXPECT_EQ(messages[0].atomName, u"Office");
            EXPECT_EQ(messages[0].jobId, job);
            // The answer events open only for waiting and signalling.
            EXPECT_EQ(service.eventOpenError, DWORD{ERROR_ACCESS_DENIED});
            if (k.prints) table_->pfnEndDocPort(port_);
        }
        EXPECT_EQ(plat::GlobalAtomCount(), 0u);
    }
}

TEST_P(JobManagerTest, SilentServiceTimesOutAndTheJobIsDeleted) {
    TestJobService service(TestJobService::Answer::kSilent, GetCurrentProcessId());
    DWORD job = SpoolJob();
    service.List({}, true, 0, 4096);
    EXPECT_FALSE(StartDoc(job));
    EXPECT_TRUE(Deleted(job));
}

// The service may hold its list for up to ten minutes and take up to a thousand minutes to
// prepare a job; the job waits for it that long and no longer.
TEST_P(JobManagerTest, AJobWaitsForABusyServiceAsLongAsTheServiceMayTake) {
    constexpr DWORD kListHeldMs = 600000;
    constexpr DWORD kPreparingMs = 60000000;
    plat::SetClockAutoAdvance(false);
    TestJobService service(TestJobService::Answer::kSilent, GetCurrentProcessId());
    service.List({}, true, 0, 4096);
    HANDLE list = OpenMutexW(SYNCHRONIZE, FALSE, u"QT_FILEMAPPING_MUTEX");
    ASSERT_NE(list, nullptr);
    for (bool answered : {true, false}) {
        const DWORD job = SpoolJob();
        ASSERT_EQ(WaitForSingleObject(list, 0), WAIT_OBJECT_0);
        std::atomic<bool> done{false};
        BOOL started = FALSE;
        std::thread spooler([&] {
            started = StartDoc(job);
            done = true;
        });
        // The job waits on the list, then on the answer.
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
        plat::AdvanceClock(kListHeldMs - 1);
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
        EXPECT_FALSE(done);
        ReleaseMutex(list);
        service.AwaitMessage();
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
        plat::AdvanceClock(kPreparingMs - 1);
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kRealMs));
        EXPECT_FALSE(done);
        if (answered) {
            const std::string id = std::to_string(job);
            HANDLE allow =
                OpenEventW(EVENT_MODIFY_STATE, FALSE,
                           (u"KvLM_ALLOW" + std::u16string(id.begin(), id.end())).c_str());
            ASSERT_NE(allow, nullptr);
            SetEvent(allow);
            CloseHandle(allow);
        } else {
            plat::AdvanceClock(1);
        }
        spooler.join();
        EXPECT_EQ(started, answered ? TRUE : FALSE);
        EXPECT_EQ(Deleted(job), !answered);
        if (answered) table_->pfnEndDocPort(port_);
    }
    CloseHandle(list);
}

TEST_P(JobManagerTest, EventsThatAlreadyExistAreRefused) {
    TestJobService service(TestJobService::Answer::kAllow, GetCurrentProcessId());
    DWORD job = SpoolJob();
    service.List({}, true, 0, 4096);
    std::string id = std::to_string(job);
    HANDLE squatter = CreateEventW(nullptr, FALSE, TRUE,
                                   (u"KvLM_ALLOW" + std::u16string(id.begin(), id.end())).c_str());
    EXPECT_FALSE(StartDoc(job));
    EXPECT_TRUE(Deleted(job));
    EXPECT_TRUE(service.Messages().empty());
    CloseHandle(squatter);
}

TEST_P(JobManagerTest, ACountBeyondTheViewIsNotAList) {
    // The service's answer comes: with the clock advancing on its own, a service thread slow to
    // run would see the monitor give up on it first, and no request would be recorded.
    plat::SetClockAutoAdvance(false);
    TestJobService service(TestJobService::Answer::kOver, GetCurrentProcessId());
    DWORD job = SpoolJob();
    // The view holds one page: a count of a million entries would read far past it.
    service.List({job}, true, 1000000, 16);
    EXPECT_FALSE(StartDoc(job));
    ASSERT_EQ(service.Messages().size(), 1u);
    EXPECT_EQ(service.Messages()[0].message, kRestart);
}

TEST_P(JobManagerTest, RunStatusDecidesWithoutAMappingOrAWindowOfTheService) {
    struct Case {
        bool mapping;
        DWORD servicePid;  // 0: the test's own process
        int runStatus;     // -1: no value
        bool prints;
    };
    for (Case k : {Case{false, 0, 0, true}, Case{false, 0, 1, false}, Case{false, 0, -1, false},
                   Case{true, 4242, 0, true}, Case{true, 4242, 1, false}}) {
        if (k.runStatus >= 0) SetRunStatus(static_cast<DWORD>(k.runStatus));
        TestJobService service(TestJobService::Answer::kAllow,
                               k.servicePid ? k.servicePid : GetCurrentProcessId());
        DWORD job = SpoolJob();
        if (k.mapping) service.List({}, true, 0, 4096);
        EXPECT_EQ(StartDoc(job), k.prints ? TRUE : FALSE) << k.runStatus << " " << k.mapping;
        // A window of another process than the service's is not the service's.
        EXPECT_TRUE(service.Messages().empty());
        if (k.prints) table_->pfnEndDocPort(port_);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quoratek\\VEVARIrivuzi\\1.0", 0,
                          KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, u"RunStatus");
            RegCloseKey(key);
        }
    }
}

TEST_P(JobManagerTest, WithoutTheServiceJobsPrintAndNothingIsPosted) {
    DWORD job = SpoolJob();
    ASSERT_TRUE(StartDoc(job));
    ASSERT_TRUE(table_->pfnEndDocPort(port_));
    EXPECT_FALSE(Deleted(job));
    EXPECT_TRUE(plat::ImpersonationCalls().size() >= 2u);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, JobManagerTest, ::testing::Values(1, 2));

}  // namespace
