// Threads and critical sections: exit codes and STILL_ACTIVE, waitable thread handles, closing
// the handle of a running thread, suspended creation, thread ids, and re-entrant critical
// sections that keep other threads out until the owner has left as often as it entered.
#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "kernel_test_util.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/machine.h"

namespace {

using kernel_test::kBlockLimitMs;

// Runs Win32-style threads and critical sections and checks what both sides see. Several tests
// start RunJob on a Job whose event holds the routine still, so its state can be examined while it
// is known to be blocked. The plat::WaitForBlocked calls supply that certainty in place of sleeps,
// so they come before any check of what the other thread did. Jobs and critical sections live on
// the test's stack, so a test lets its threads finish with them before it returns.
class KernelThread : public MachineTest {};

// The test fills in go and exitCode before it creates the thread, so they can be plain fields.
// seenId and ran are atomic because the test reads them while the routine is still running.
struct Job {
    HANDLE go = nullptr;  // the routine waits for this before it returns
    DWORD exitCode = 0;
    std::atomic<DWORD> seenId{0};
    std::atomic<bool> ran{false};
    std::latch finished{1};  // counted down by a routine that goes on after RunJob
};

// Publishes the id and the flag before it blocks, so a test that has seen the thread waiting on go
// can rely on both. With a null go it returns at once.
DWORD WINAPI RunJob(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    job->seenId = GetCurrentThreadId();
    job->ran = true;
    if (job->go) WaitForSingleObject(job->go, INFINITE);
    return job->exitCode;
}

TEST_F(KernelThread, ExitCodeIsStillActiveUntilTheRoutineReturns) {
    // None of these codes equals STILL_ACTIVE (259), so the answers before and after the routine
    // returns can be told apart. The last one needs all 32 bits.
    for (DWORD code : {0u, 7u, 0xFFFFFFFFu}) {
        Job job;
        job.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        job.exitCode = code;
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, &id);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));  // the routine waits for go
        EXPECT_TRUE(job.ran);
        EXPECT_EQ(job.seenId, id);
        EXPECT_NE(id, GetCurrentThreadId());

        DWORD exitCode = 0;
        EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

        SetEvent(job.go);
        // The job is local to this pass of the loop, so the thread has to end before the pass
        // does.
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
        EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(exitCode, code);
        CloseHandle(thread);
        CloseHandle(job.go);
    }
}

TEST_F(KernelThread, ClosingTheHandleOfARunningThreadDetachesIt) {
    Job job;
    // The name lets the routine open a second handle to the same event.
    job.go = CreateEventW(nullptr, TRUE, FALSE, u"VqDetachGo");
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            RunJob(p);
            HANDLE go = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VqDetachGo");
            // The event is manual-reset and would stay signalled after SetEvent. The test's final
            // timeout therefore shows that the detached thread got as far as this reset.
            ResetEvent(go);  // touches the layer after its handle is gone
            CloseHandle(go);
            // Stands in for waiting on the thread, whose handle is closed by now. It is the
            // routine's last use of the job, which may be destroyed as soon as the test wakes.
            static_cast<Job*>(p)->finished.count_down();
            return 0;
        },
        &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_TRUE(CloseHandle(thread));
    DWORD exitCode = 0;
    EXPECT_FALSE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    SetEvent(job.go);
    job.finished.wait();
    EXPECT_EQ(WaitForSingleObject(job.go, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(job.go);
}

TEST_F(KernelThread, SuspendedThreadRunsOnlyAfterResume) {
    Job job;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // Blocked before its routine, and nothing has woken it since.
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_FALSE(job.ran);
    // The answer is the suspend count before the call: 1 here, and 0 below, once the thread has
    // ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);

    // A thread never resumed does not run its routine, even when the process state is reset.
    Job never;
    HANDLE parked = CreateThread(nullptr, 0, RunJob, &never, CREATE_SUSPENDED, nullptr);
    CloseHandle(parked);
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    // The parked thread has no handle left to resume it by. The reset ends it, and the wait that
    // follows keeps the job alive until it has gone.
    plat::ResetAll();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kBlockLimitMs));
    EXPECT_FALSE(never.ran);
}

TEST_F(KernelThread, RunningThreadsAreCountedUntilEachEnds) {
    Job first, second;
    first.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    second.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE a = CreateThread(nullptr, 0, RunJob, &first, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, RunJob, &second, 0, nullptr);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kBlockLimitMs));
    // Both wait: neither has ended, so one running is not reached.
    EXPECT_FALSE(plat::WaitForRunningThreads(1, 0));
    SetEvent(first.go);
    EXPECT_TRUE(plat::WaitForRunningThreads(1, kBlockLimitMs));
    EXPECT_FALSE(plat::WaitForThreadsEnded(0));
    // The second thread is still held by its own event, so a running count of one means this one
    // has ended and a zero timeout is enough.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    SetEvent(second.go);
    EXPECT_TRUE(plat::WaitForRunningThreads(0, kBlockLimitMs));
    for (HANDLE h : {a, b, first.go, second.go})
        CloseHandle(h);
}

TEST_F(KernelThread, BadThreadCallsFail) {
    Job job;
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &job, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A creation flag that is not accepted fails the call instead of being ignored; the check of
    // job.ran at the end confirms that no routine started.
    EXPECT_EQ(CreateThread(nullptr, 0, RunJob, &job, 0x10000, nullptr), nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD exitCode = 0;
    // An event is a valid handle of the wrong kind, and is answered like an invalid one.
    EXPECT_FALSE(GetExitCodeThread(event, &exitCode));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Failure is 0xFFFFFFFF, since 0 is a genuine suspend count.
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    CloseHandle(event);
    EXPECT_FALSE(job.ran);
}

TEST_F(KernelThread, ThreadAndProcessIds) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::set<DWORD> ids{mine};
    for (int i = 0; i < 8; ++i) {
        DWORD id = 0;
        // Each thread ends before the next starts, which gives its id every chance to be reused.
        // One repeat would leave 8 entries in the set instead of 9.
        std::thread([&] { id = GetCurrentThreadId(); }).join();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 9u);  // never reused, even after a thread ends
    for (DWORD id : ids) {
        EXPECT_NE(id, 0u);
        EXPECT_EQ(id % 4, 0u);
    }
}

TEST_F(KernelThread, CriticalSectionIsReentrantAndHeldUntilFullyLeft) {
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EXPECT_EQ(section.SpinCount, 4000u);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_EQ(section.RecursionCount, 3);
    EXPECT_EQ(section.OwningThread, GetCurrentThreadId());

    // Starts as TRUE so that the later check for FALSE proves the attempt was made and refused.
    std::atomic<BOOL> tried{TRUE};
    std::atomic<bool> entered{false};
    std::thread other([&] {
        tried = TryEnterCriticalSection(&section);
        LeaveCriticalSection(&section);  // not the owner: ignored
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    // Once the other thread is blocked here, its failed try and its stray leave are both behind
    // it.
    EXPECT_TRUE(plat::WaitForBlockedEnters(1, kBlockLimitMs));
    EXPECT_FALSE(tried);
    // Two leaves take the count from 3 to 1. Had the other thread's leave counted, they would have
    // released the section and let it in.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Still this thread's, once more: the other is still held out.
    EXPECT_EQ(section.OwningThread, GetCurrentThreadId());
    EXPECT_EQ(section.RecursionCount, 1);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(plat::WaitForBlockedEnters(1, 0));
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(section.OwningThread, 0u);
    DeleteCriticalSection(&section);
}

TEST_F(KernelThread, CriticalSectionExcludesOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    struct Shared {
        CRITICAL_SECTION* section;
        long counter = 0;
    } shared{&section};
    // Captures nothing, so it converts to the plain function pointer CreateThread takes; the
    // shared state travels through the parameter.
    auto work = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(s->section);
            // Entering twice means the first leave must not release the section, or another thread
            // could slip in between the two leaves.
            EnterCriticalSection(s->section);
            // Reading and writing are separate steps on a plain long, so two threads inside at
            // once could lose an increment. The total of 4 x 20000 = 80000 requires that none is
            // lost.
            long seen = s->counter;
            s->counter = seen + 1;
            LeaveCriticalSection(s->section);
            LeaveCriticalSection(s->section);
        }
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(shared.counter, 80000);
    for (HANDLE t : threads)
        CloseHandle(t);
    DeleteCriticalSection(&section);
}

}  // namespace

TEST(ThreadPriority, EachThreadKeepsItsOwnAndOnlyItsPseudoHandleIsTaken) {
    ASSERT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), 2));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 2);
    // Starts at a value other than THREAD_PRIORITY_NORMAL, so the check shows that the new thread
    // stored its own priority and did not inherit the 2 set above.
    int other = -1;
    std::thread([&] { other = GetThreadPriority(GetCurrentThread()); }).join();
    EXPECT_EQ(other, THREAD_PRIORITY_NORMAL);
    EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(0x1234), 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x1234)), THREAD_PRIORITY_ERROR_RETURN);
    // The calling thread outlives this test, and the first assertion relies on finding it at
    // normal priority.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}
