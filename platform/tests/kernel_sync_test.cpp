// Events, mutexes, semaphores and the waits on them: what a waiter gets back, which waiters a
// signal releases, names shared by a second create, ownership rules and counts, with the error
// codes the driver checks.
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel_test_util.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/clock.h"

namespace {

using kernel_test::kBlockLimitMs;

// Checks the kernel objects and waits on them, from single-threaded state checks with zero
// timeouts to threads that really block. The threaded tests share one pattern: start the waiters,
// use WaitForBlockedWaits to learn that they sleep, signal, join, and only then read the final
// result. That order matters, since a signal sent too early would test a wait that finds its
// object ready instead of one that is woken. Results start at 0xDEAD, a value none of the expected
// answers has, so an unfinished wait can be told from a finished one.
class KernelSync : public MachineTest {};

// Typed as DWORD to match what the wait functions return, so the comparisons below need no cast.
constexpr DWORD kTimeout = WAIT_TIMEOUT;

// Host threads blocked on one handle until released; counts how many got through.
struct Waiters {
    // Atomic because several waiters may add to it at once; the total is final only after the
    // threads are joined.
    std::atomic<int> released{0};
    std::vector<std::thread> threads;

    // The threads keep a pointer to this struct, so it must stay at its address until they have
    // ended.
    Waiters(HANDLE object, int count) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, object] {
                // Only a plain success counts, so a failed or abandoned wait shows up as a missing
                // release.
                if (WaitForSingleObject(object, INFINITE) == WAIT_OBJECT_0) ++released;
            });
        }
    }
    // Joining blocks until each remaining waiter gets through, so enough signals must have been
    // sent by then. Without the join, destroying a running std::thread would end the program.
    ~Waiters() {
        for (auto& t : threads)
            t.join();
    }
};

TEST_F(KernelSync, InitialStateAndResetKind) {
    struct Case {
        BOOL manual, initial;
        DWORD first, second;
    } const cases[] = {
        {FALSE, FALSE, kTimeout, kTimeout},
        {FALSE, TRUE, WAIT_OBJECT_0, kTimeout},  // an auto-reset event is consumed by the wait
        {TRUE, FALSE, kTimeout, kTimeout},
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
    };
    for (const auto& c : cases) {
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(event, nullptr);
        // The two waits in a row tell the kinds apart: the first answer shows the initial state,
        // the second whether the first wait used it up.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << c.manual << c.initial;
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.manual << c.initial;
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST_F(KernelSync, AutoResetEventReleasesOneWaiterPerSignal) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    int released = 0;
    {
        Waiters waiters(event, 3);
        EXPECT_TRUE(plat::WaitForBlockedWaits(3, kBlockLimitMs));
        // After each signal every waiter has looked again, and all but one sleep on.
        for (size_t left : {2u, 1u}) {
            ASSERT_TRUE(SetEvent(event));
            // Waiting for the count to drop to 2, then 1, also proves that the signal was taken
            // before the next is sent. An auto-reset event holds only one signal, so two quick
            // SetEvent calls could merge and leave a waiter asleep.
            EXPECT_TRUE(plat::WaitForBlockedWaits(left, kBlockLimitMs)) << left;
        }
        ASSERT_TRUE(SetEvent(event));
        for (auto& t : waiters.threads)
            t.join();
        // The destructor joins whatever is left in the vector, and joining a thread twice throws,
        // so the finished threads are removed here.
        waiters.threads.clear();
        released = waiters.released;
    }
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), kTimeout);  // every signal was consumed
    CloseHandle(event);
}

TEST_F(KernelSync, ManualResetEventReleasesAllWaitersAndStaysSet) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int released = 0;
    {
        Waiters waiters(event, 3);
        EXPECT_TRUE(plat::WaitForBlockedWaits(3, kBlockLimitMs));
        // A single signal is enough for all three, unlike the auto-reset case, and the event is
        // still set for the wait after the block.
        ASSERT_TRUE(SetEvent(event));
        for (auto& t : waiters.threads)
            t.join();
        waiters.threads.clear();
        released = waiters.released;
    }
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), kTimeout);
    CloseHandle(event);
}

TEST_F(KernelSync, NamedEventIsOpenedBySecondCreateAndByOpenEvent) {
    // A stale error is planted so that the check below proves a fresh create sets the code to
    // ERROR_SUCCESS itself.
    SetLastError(ERROR_FILE_NOT_FOUND);
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"VqJobDone");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    HANDLE second = CreateEventW(nullptr, FALSE, TRUE, u"VqJobDone");  // kind and state ignored
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second create asked for a set event, so a timeout here shows that its initial state had
    // no effect.
    EXPECT_EQ(WaitForSingleObject(first, 0), kTimeout);

    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VqJobDone");
    ASSERT_NE(opened, nullptr);
    SetEvent(opened);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still manual reset

    // Names are case-sensitive, and a name belongs to one kind of object.
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, u"vqjobdone");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(other, 0), kTimeout);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VqPortLock");
    // A name held by another kind of object gives ERROR_INVALID_HANDLE, while an unknown name
    // gives ERROR_FILE_NOT_FOUND, so a caller can tell the two apart.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"VqPortLock"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VqPortLock"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"NoSuchEvent"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The name lives as long as a handle to its object.
    for (HANDLE h : {first, second, opened})
        CloseHandle(h);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VqJobDone"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CloseHandle(other);
    CloseHandle(mutex);
}

TEST_F(KernelSync, MutexOwnershipRules) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // The mutex is now held twice, once from creation and once from this wait, so two releases are
    // needed before another thread can have it.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // the owner enters again

    std::atomic<DWORD> otherWait{0xDEAD};
    // Starts as TRUE, the opposite of the expected answer, so the check cannot pass before the
    // thread has stored its result.
    std::atomic<BOOL> otherRelease{TRUE};
    std::atomic<DWORD> otherError{0};
    std::thread other([&] {
        otherRelease = ReleaseMutex(mutex);
        // The last error is kept per thread, so it must be read here and carried out; the main
        // thread would see its own.
        otherError = GetLastError();
        otherWait = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    // Once the other thread blocks in its wait, it has already stored the refused release and its
    // error, so both can be checked.
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));

    // Still held once: the other looked again, if woken at all, and sleeps on.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_EQ(otherWait, 0xDEADu);
    EXPECT_TRUE(ReleaseMutex(mutex));
    other.join();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);

    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));  // nobody owns it now
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

TEST_F(KernelSync, MutexOfAnEndedThreadIsAbandoned) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VqAbandoned");
    // The thread takes the mutex and ends without releasing it; the join makes sure it has ended
    // before the next wait looks.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    // An abandoned wait still grants ownership, so it needs a release like any other. The mark is
    // reported once: the next wait after that release answers WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));  // the new owner owns it normally
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(KernelSync, SemaphoreCountsAndLimits) {
    // Starts at 2 of at most 3. Two waits bring the count to 0, and the third finds nothing.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), kTimeout);

    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    previous = -1;
    // A release that does not fit is refused whole: no part of the 3 is added and the previous
    // count is not written, so the -1 stays.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, &previous));  // 1 + 3 > 3
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));  // the count was left at 1
    EXPECT_EQ(previous, 1);
    // The count is at its maximum of 3, and adding 0x7FFFFFFF would overflow a signed 32-bit sum;
    // a limit check that wrapped to a negative number would let this through.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0x7FFFFFFF, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(semaphore);

    // The maximum must be at least 1 and the initial count between 0 and the maximum; each row
    // breaks one of these.
    struct Bad {
        LONG initial, maximum;
    } const bad[] = {{0, 0}, {-1, 5}, {6, 5}, {0, -1}};
    for (const auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreW(nullptr, b.initial, b.maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(KernelSync, WaitAnyAnswersTheLowestSignalledIndex) {
    HANDLE events[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                        CreateEventW(nullptr, FALSE, TRUE, nullptr),
                        CreateEventW(nullptr, FALSE, TRUE, nullptr)};
    // Only the event whose index is returned is consumed. Event 1 is taken here, event 2 by the
    // next call, and the third call finds none set.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), kTimeout);

    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    std::thread([&] { WaitForSingleObject(mutex, 0); }).join();
    HANDLE mixed[2] = {events[0], mutex};
    // The unset event at index 0 is passed over, and the abandoned mutex at index 1 is reported as
    // the abandoned base plus its index. The wait also takes ownership, hence the release.
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex);
    for (HANDLE h : events)
        CloseHandle(h);
    CloseHandle(mutex);
}

TEST_F(KernelSync, WaitAllTakesEverythingAtOnceOrNothing) {
    HANDLE a = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE all[3] = {a, b, semaphore};

    // Only b is unset, which is enough to hold back the whole wait.
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), kTimeout);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // the failed wait consumed nothing
    // The check above used up a's signal, so it is set again; now b alone keeps the waiter
    // blocked.
    SetEvent(a);

    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForMultipleObjects(3, all, TRUE, INFINITE); });
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_EQ(result, 0xDEADu);
    SetEvent(b);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), kTimeout);  // all three were taken

    // The same handle twice is an invalid parameter for a wait on all objects, though a wait on
    // any accepts repeats, as BadWaitsFail shows.
    HANDLE twice[2] = {a, a};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (HANDLE h : all)
        CloseHandle(h);
}

TEST_F(KernelSync, BadWaitsFail) {
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    // In the third row the first event is set, so a wait on any that stopped at the first ready
    // object would succeed; the failure shows that the closed handle behind it counts as well.
    struct Case {
        DWORD count;
        HANDLE handles[2];
        DWORD error;
    } const cases[] = {
        {1, {closed}, ERROR_INVALID_HANDLE},
        {1, {nullptr}, ERROR_INVALID_HANDLE},
        {2, {event, closed}, ERROR_INVALID_HANDLE},
        {0, {event}, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        for (BOOL all : {FALSE, TRUE}) {
            SetLastError(0);
            EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, all, INFINITE), WAIT_FAILED);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // One more than the limit. The event is manual-reset and set, so the wait on exactly the
    // maximum succeeds at index 0 and only the extra handle makes the second call fail.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, event);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, tooMany.data(), FALSE, 0),
              WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE, 0),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
}

TEST_F(KernelSync, ClosingAHandleDuringAWaitKeepsTheObjectForTheWaiter) {
    HANDLE waited = CreateEventW(nullptr, FALSE, FALSE, u"VqPollExit");
    // This second handle is the way to signal the event after the waited one is closed.
    HANDLE setter = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"VqPollExit");
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(waited, INFINITE); });
    // The handle may be closed only once the wait has begun; closed earlier, it would make the
    // wait itself fail.
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    EXPECT_TRUE(CloseHandle(waited));
    SetEvent(setter);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(setter);
}

TEST_F(KernelSync, TimedWaitForASignalThatComesInTime) {
    plat::UseVirtualClock(FILETIME{0, 0x01DA0000});
    plat::SetClockAutoAdvance(false);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, 30000); });
    EXPECT_TRUE(plat::WaitForBlockedWaits(1, kBlockLimitMs));
    // Leaves 1000 of the 30000 ms, so the wait must end by the signal and not by its deadline.
    // With auto-advance off, nothing else moves the clock here.
    plat::AdvanceClock(29000);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(event);
}

}  // namespace
