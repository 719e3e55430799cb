// CPmcThread over the platform's threads. The object is held by its owner and, from the moment
// its OS thread exists, by that thread; the last to let go frees it, so neither a self-ending
// thread nor an owner that stops or destroys late ever reaches freed memory.
#include "pmc_thread.h"

#include <new>

using NPmcResult::ECode;

NPmcResult::ECode CPmcThread::create(IPmcRunnable* runnable, CPmcThread** out, Type type) {
    if (!out) return NPmcResult::kInvalidArgument;
    *out = nullptr;
    auto* thread = new (std::nothrow) CPmcThread;
    if (!thread) return NPmcResult::kOutOfMemory;
    if (ECode code = thread->_initialize(runnable, type); code != NPmcResult::kSuccess) {
        thread->destroy();
        return code;
    }
    *out = thread;
    return NPmcResult::kSuccess;
}

NPmcResult::ECode CPmcThread::create(CPmcThread** out, Type type) {
    return create(nullptr, out, type);
}

NPmcResult::ECode CPmcThread::_initialize(IPmcRunnable* runnable, Type type) {
    m_holders.fetch_add(1);  // the OS thread's hold, taken before it can run
    m_thread = CreateThread(nullptr, 0, &ThreadProc, this, CREATE_SUSPENDED, &m_threadId);
    if (!m_thread) {
        m_holders.fetch_sub(1);
        return NPmcResult::kOutOfMemory;
    }
    const CPmcSectionLock hold(m_lock);
    m_status = kCreated;
    m_runnable = runnable;
    m_type = type;
    m_cancel = false;
    return NPmcResult::kSuccess;
}

DWORD WINAPI CPmcThread::ThreadProc(LPVOID parameter) {
    auto* self = static_cast<CPmcThread*>(parameter);
    bool discarded = false;
    IPmcRunnable* runnable = nullptr;
    {
        const CPmcSectionLock hold(self->m_lock);
        discarded = self->m_discarded;
        runnable = self->m_runnable;
    }
    if (!discarded) {
        if (runnable)
            runnable->run();
        else
            self->run();
    }
    {
        const CPmcSectionLock hold(self->m_lock);
        self->m_status = kEnded;
    }
    // Release may free the object with its lock, so it comes after the lock is left.
    self->Release();
    return 0;
}

void CPmcThread::Release() {
    if (m_holders.fetch_sub(1) == 1) delete this;
}

CPmcThread::~CPmcThread() {
    if (m_thread) CloseHandle(m_thread);
    if (m_runnable) m_runnable->destroy();
}

void CPmcThread::destroy() {
    {
        const CPmcSectionLock hold(m_lock);
        // A thread never started still waits suspended; it is let go to end without its work.
        if (m_thread && m_status == kCreated) {
            m_discarded = true;
            m_status = kEnded;
            ResumeThread(m_thread);
        }
    }
    Release();
}

void CPmcThread::start() {
    const CPmcSectionLock hold(m_lock);
    if (m_status == kCreated) {
        ResumeThread(m_thread);
        m_status = kRunning;
    }
}

void CPmcThread::suspend() {
    // Only the status changes: the work pauses itself where it reads the status, not midway
    // through a call that may hold a lock.
    const CPmcSectionLock hold(m_lock);
    if (m_status == kRunning) m_status = kSuspended;
}

void CPmcThread::resume() {
    const CPmcSectionLock hold(m_lock);
    if (m_status == kSuspended) {
        ResumeThread(m_thread);
        m_status = kRunning;
    }
}

void CPmcThread::stop() {
    const CPmcSectionLock hold(m_lock);
    if (!m_cancel) {
        if (m_status == kSuspended) ResumeThread(m_thread);
        m_status = kStopRequested;
        m_cancel = true;
    }
}

IPmcThread::Status CPmcThread::get_status() {
    const CPmcSectionLock hold(m_lock);
    return m_status;
}

IPmcRunnable* CPmcThread::get_runnable() {
    return m_runnable;
}

IPmcThread::Type CPmcThread::get_destroy_type() {
    return m_type;
}

bool CPmcThread::is_cancelation() {
    const CPmcSectionLock hold(m_lock);
    return m_cancel;
}

bool CPmcThread::_is_cancelation() {
    return m_cancel;
}

void CPmcThread::sleep(DWORD milliseconds) {
    Sleep(milliseconds);
}

NPmcResult::ECode pmc_create_thread_with_runnable(IPmcRunnable* runnable, IPmcThread** out,
                                                  IPmcThread::Type type) {
    if (!out) return NPmcResult::kInvalidArgument;
    *out = nullptr;
    CPmcThread* thread = nullptr;
    ECode code = CPmcThread::create(runnable, &thread, type);
    if (code == NPmcResult::kSuccess) *out = thread;
    return code;
}

NPmcResult::ECode pmc_create_thread(IPmcThread** out, IPmcThread::Type type) {
    return pmc_create_thread_with_runnable(nullptr, out, type);
}
