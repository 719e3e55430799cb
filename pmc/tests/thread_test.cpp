// CPmcThread: the status machine, cancellation, the work that runs or never runs, and the
// object that outlives whichever of its owner and its thread lets go first.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "machine_test.h"
#include "plat/blocked.h"
#include "pmc_thread.h"

namespace {

using namespace NPmcResult;

constexpr int kPatienceMs = 10000;

// A runnable that tells when its work starts, may hold it until released, and counts its ends.
class Work final : public IPmcRunnable {
  public:
    explicit Work(bool holds = false) : m_holds(holds) {}
    void run() override {
        ++runs;
        started.set_value();
        if (m_holds) released.get_future().wait();
    }
    void destroy() override { ++destroys; }

    std::atomic<int> runs{0};
    std::atomic<int> destroys{0};
    std::promise<void> started;
    std::promise<void> released;

  private:
    bool m_holds;
};

class PmcThread : public MachineTest {};

TEST_F(PmcThread, NeverStartedThreadNeverRunsItsWork) {
    Work work;
    IPmcThread* thread = nullptr;
    ASSERT_EQ(pmc_create_thread_with_runnable(&work, &thread, IPmcThread::kOwnerDestroys),
              kSuccess);
    EXPECT_EQ(thread->get_status(), IPmcThread::kCreated);
    EXPECT_EQ(thread->get_runnable(), &work);
    thread->destroy();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kPatienceMs));
    EXPECT_EQ(work.runs, 0);
    EXPECT_EQ(work.destroys, 1);
}

TEST_F(PmcThread, StatusFollowsStartSuspendResumeAndStop) {
    Work work(/*holds=*/true);
    IPmcThread* thread = nullptr;
    ASSERT_EQ(pmc_create_thread_with_runnable(&work, &thread, IPmcThread::kOwnerDestroys),
              kSuccess);
    // Only a running thread is suspended, only a suspended one resumed.
    thread->suspend();
    thread->resume();
    EXPECT_EQ(thread->get_status(), IPmcThread::kCreated);
    thread->start();
    work.started.get_future().wait();
    EXPECT_EQ(thread->get_status(), IPmcThread::kRunning);
    thread->start();  // already running: nothing changes, the work runs once
    thread->resume();
    EXPECT_EQ(thread->get_status(), IPmcThread::kRunning);
    thread->suspend();
    EXPECT_EQ(thread->get_status(), IPmcThread::kSuspended);
    thread->resume();
    EXPECT_EQ(thread->get_status(), IPmcThread::kRunning);
    thread->suspend();
    thread->stop();  // a suspended thread is woken to see the stop
    EXPECT_EQ(thread->get_status(), IPmcThread::kStopRequested);
    work.released.set_value();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kPatienceMs));
    EXPECT_EQ(thread->get_status(), IPmcThread::kEnded);
    EXPECT_EQ(work.runs, 1);
    thread->destroy();
    EXPECT_EQ(work.destroys, 1);
}

// A subclass's own run, ended by stop through the cancellation flag it polls.
class Poller final : public CPmcThread {
  public:
    static Poller* Make() {
        auto* p = new Poller;
        EXPECT_EQ(p->_initialize(nullptr, kOwnerDestroys), kSuccess);
        return p;
    }
    void run() override {
        started.set_value();
        stopping.get_future().wait();
        sawCancel = is_cancelation() && _is_cancelation();
    }
    std::promise<void> started;
    std::promise<void> stopping;
    bool sawCancel = false;
};

TEST_F(PmcThread, SubclassRunSeesTheStop) {
    Poller* poller = Poller::Make();
    poller->start();
    poller->started.get_future().wait();
    poller->stop();
    poller->stop();  // once set, the flag stays and the status too
    EXPECT_EQ(poller->get_status(), IPmcThread::kStopRequested);
    poller->stopping.set_value();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kPatienceMs));
    EXPECT_TRUE(poller->sawCancel);
    EXPECT_EQ(poller->get_status(), IPmcThread::kEnded);
    poller->destroy();
}

// A thread that ends itself must leave its owner a live object to stop and let go of.
TEST_F(PmcThread, OwnerStopsAThreadThatAlreadyEndedItself) {
    Work work;
    IPmcThread* thread = nullptr;
    ASSERT_EQ(pmc_create_thread_with_runnable(&work, &thread, IPmcThread::kDestroysItself),
              kSuccess);
    EXPECT_EQ(thread->get_destroy_type(), IPmcThread::kDestroysItself);
    thread->start();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kPatienceMs));
    thread->stop();
    EXPECT_EQ(thread->get_status(), IPmcThread::kStopRequested);
    EXPECT_EQ(work.destroys, 0);
    thread->destroy();
    EXPECT_EQ(work.destroys, 1);
}

// The owner may let go while the work runs; the thread's own hold keeps the object until the
// work returns.
TEST_F(PmcThread, OwnerLetsGoWhileTheWorkRuns) {
    Work work(/*holds=*/true);
    IPmcThread* thread = nullptr;
    ASSERT_EQ(pmc_create_thread_with_runnable(&work, &thread, IPmcThread::kDestroysItself),
              kSuccess);
    thread->start();
    work.started.get_future().wait();
    thread->destroy();
    EXPECT_EQ(work.destroys, 0);
    work.released.set_value();
    ASSERT_TRUE(plat::WaitForThreadsEnded(kPatienceMs));
    EXPECT_EQ(work.destroys, 1);
}

TEST_F(PmcThread, FactoriesRefuseANullOutPointer) {
    EXPECT_EQ(pmc_create_thread(nullptr, IPmcThread::kOwnerDestroys), kInvalidArgument);
    IPmcThread* thread = nullptr;
    ASSERT_EQ(pmc_create_thread(&thread, IPmcThread::kOwnerDestroys), kSuccess);
    EXPECT_EQ(thread->get_runnable(), nullptr);
    thread->destroy();
}

}  // namespace
