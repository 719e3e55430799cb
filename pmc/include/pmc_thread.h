// vqpmc's threads: CPmcThread runs an IPmcRunnable or its own overridden run on an OS thread
// created suspended, steered by a status and a cancellation flag that run polls. Also the
// library's module loader, which its callers use to bind other modules at run time.
//
// A thread object is shared by its owner and its running thread: each holds it, and the object
// goes when both have let go. The owner lets go with destroy, at any time (before start the work
// then never runs); a running thread lets go when its work returns. So an owner may stop a
// thread that has already ended, and a thread of destroy type 1 may end before its owner does.
#pragma once

#include <windows.h>

#include <atomic>

#include "pmc_lock.h"
#include "pmc_result.h"

class IPmcRunnable {
  public:
    virtual void run() = 0;
    // Called when the thread object that owns the runnable goes.
    virtual void destroy() = 0;

  protected:
    ~IPmcRunnable() = default;
};

class IPmcThread {
  public:
    enum Status : int {
        kEnded = 1,  // no thread yet, or its work has returned
        kCreated = 0,
        kRunning = 3,
        kSuspended = 4,
        kStopRequested = 2,
    };
    enum Type : int {
        kOwnerDestroys = 0,
        kDestroysItself = 1,
    };

    virtual void destroy() = 0;
    virtual void run() = 0;
    virtual void start() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual Status get_status() = 0;
    virtual IPmcRunnable* get_runnable() = 0;
    virtual Type get_destroy_type() = 0;

  protected:
    ~IPmcThread() = default;
};

class CPmcThread : public IPmcThread {
  public:
    static NPmcResult::ECode create(IPmcRunnable* runnable, CPmcThread** out, Type type);
    static NPmcResult::ECode create(CPmcThread** out, Type type);

    void destroy() override;
    void run() override {}
    void start() override;
    void suspend() override;
    void resume() override;
    void stop() override;
    Status get_status() override;
    IPmcRunnable* get_runnable() override;
    Type get_destroy_type() override;

    void lock() const { m_lock.lock(); }
    void unlock() const { m_lock.unlock(); }

  protected:
    CPmcThread() = default;
    virtual ~CPmcThread();
    CPmcThread(const CPmcThread&) = delete;
    CPmcThread& operator=(const CPmcThread&) = delete;

    // Creates the OS thread suspended; -3 when it cannot be made.
    NPmcResult::ECode _initialize(IPmcRunnable* runnable, Type type);
    bool is_cancelation();
    bool _is_cancelation();
    void sleep(DWORD milliseconds);

  private:
    static DWORD WINAPI ThreadProc(LPVOID parameter);
    void Release();

    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    IPmcRunnable* m_runnable = nullptr;
    Status m_status = kEnded;
    Type m_type = kOwnerDestroys;
    CPmcCriticalSection m_lock;
    std::atomic<bool> m_cancel{false};  // written under the lock; _is_cancelation reads it bare
    bool m_discarded = false;           // let go before start: the work must not run
    std::atomic<int> m_holders{1};
};

NPmcResult::ECode pmc_create_thread_with_runnable(IPmcRunnable* runnable, IPmcThread** out,
                                                  IPmcThread::Type type);
NPmcResult::ECode pmc_create_thread(IPmcThread** out, IPmcThread::Type type);

namespace NPmcLibrarySearchStrategy {

enum EStrategy : int {
    kPlain = 1,
    kAlteredSearchPath = 2,
    // Any other value: plain first, then the altered search path.
};

}  // namespace NPmcLibrarySearchStrategy

// The module of an absolute path (drive letter or UNC); NULL for NULL, for any other name and
// when the load fails.
HMODULE pmc_load_library(const char* fileName, NPmcLibrarySearchStrategy::EStrategy strategy);
