// The exported locks: the read/write lock's order of entry when a writer leaves, the critical
// section's exclusion and the semaphore's answers.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine_test.h"
#include "plat/blocked.h"
#include "pmc_lock.h"

namespace {

// The code fixes the order in which threads reach a lock and then checks who gets in. A helper
// thread is started, the test waits until that thread is really blocked, and just then takes the
// next step, so no order rests on sleeping. This limit in milliseconds is how long such a wait may
// take before the test fails; it does not slow down a run that goes well.
constexpr int kPatienceMs = 10000;

class PmcLock : public MachineTest {};

TEST_F(PmcLock, WaitingReaderEntersBeforeWaitingWriterWhenTheWriterLeaves) {
    CPmcReadWriteLock rw;
    // Both helper threads write to the list, so it needs a lock apart from the one under test.
    std::mutex orderLock;
    std::vector<std::string> order;
    auto note = [&](const char* who) {
        std::lock_guard lock(orderLock);
        order.push_back(who);
    };

    // With the write lock held here, reader and writer both have to queue.
    rw.write_lock();
    std::promise<void> readerIn, readerMayLeave;
    std::thread reader([&] {
        rw.read_lock();
        note("reader");
        readerIn.set_value();
        readerMayLeave.get_future().wait();
        rw.read_unlock();
    });
    // The reader must be waiting before the writer starts, so that both are known to be in the
    // queue at the release.
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kPatienceMs));
    std::thread writer([&] {
        rw.write_lock();
        note("writer");
        rw.write_unlock();
    });
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kPatienceMs));

    rw.write_unlock();
    // The reader signals from inside the lock and stays there until told to leave, which gives
    // time to see that the writer is still shut out.
    readerIn.get_future().wait();
    // The second writer still waits while the reader is inside.
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kPatienceMs));
    readerMayLeave.set_value();
    reader.join();
    writer.join();
    EXPECT_EQ(order, (std::vector<std::string>{"reader", "writer"}));
}

TEST_F(PmcLock, WaitingWriterHoldsBackNewReaders) {
    CPmcReadWriteLock rw;
    rw.read_lock();
    std::promise<void> writerIn;
    std::thread writer([&] {
        rw.write_lock();
        writerIn.set_value();
        rw.write_unlock();
    });
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, kPatienceMs));
    std::promise<void> lateReaderIn;
    std::thread lateReader([&] {
        rw.read_lock();
        lateReaderIn.set_value();
        rw.read_unlock();
    });
    // The lock is held by a reader alone, yet the new reader blocks. It is the waiting writer that
    // keeps it out; otherwise a steady stream of readers could starve writers.
    ASSERT_TRUE(plat::WaitForBlockedWaits(2, kPatienceMs));
    rw.read_unlock();
    writer.join();
    lateReader.join();
}

TEST_F(PmcLock, CriticalSectionIsRecursiveAndExcludesOthers) {
    CPmcCriticalSection section;
    section.lock();
    section.lock();
    // Two locks and one unlock leave the section held once, so the other thread must block. It
    // gets in after the second unlock.
    section.unlock();
    std::thread other([&] {
        section.lock();
        section.unlock();
    });
    ASSERT_TRUE(plat::WaitForBlockedEnters(1, kPatienceMs));
    section.unlock();
    other.join();
}

TEST_F(PmcLock, SemaphoreAnswers) {
    // The count starts at 0 and may reach 2. A wait of 0 does not block, so it reads as a question
    // whether a unit is free.
    CPmcSemaphore semaphore(0, 2);
    EXPECT_EQ(semaphore.get(0), CPmcSemaphore::kTimeout);
    EXPECT_FALSE(semaphore.release(0));
    EXPECT_EQ(semaphore.get(0), CPmcSemaphore::kTimeout);  // release(0) added nothing
    // Both units are added at once, which reaches the maximum. The refused release after it
    // changes nothing: exactly two gets succeed.
    EXPECT_TRUE(semaphore.release(2));
    EXPECT_FALSE(semaphore.release(1));  // past the maximum
    EXPECT_EQ(semaphore.get(0), CPmcSemaphore::kAcquired);
    EXPECT_EQ(semaphore.get(0), CPmcSemaphore::kAcquired);
    EXPECT_EQ(semaphore.get(0), CPmcSemaphore::kTimeout);

    CPmcSemaphore broken(3, 1);  // initial count above the maximum: no semaphore
    // The constructor cannot report the failure, so it shows at use, with a code that differs from
    // a timeout.
    EXPECT_EQ(broken.get(0), CPmcSemaphore::kFailure);
    EXPECT_FALSE(broken.release(1));
}

}  // namespace
