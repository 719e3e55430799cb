// The exported locks over the platform's critical sections and semaphores. The read/write lock
// keeps its counts under its critical section and waits on its semaphores only after leaving
// it, so a waiter never blocks the one who would let it in.
#include "pmc_lock.h"

namespace {

// Far above any number of threads that can wait at once.
constexpr LONG kMaxWaiters = 0x100000;

}  // namespace

CPmcCriticalSection::CPmcCriticalSection() {
    InitializeCriticalSection(&m_section);
}

CPmcCriticalSection::~CPmcCriticalSection() {
    DeleteCriticalSection(&m_section);
}

void CPmcCriticalSection::lock() const {
    EnterCriticalSection(&m_section);
}

void CPmcCriticalSection::unlock() const {
    LeaveCriticalSection(&m_section);
}

CPmcSemaphore::CPmcSemaphore(LONG initialCount, LONG maximumCount)
    : m_semaphore(CreateSemaphoreW(nullptr, initialCount, maximumCount, nullptr)) {}

CPmcSemaphore::~CPmcSemaphore() {
    if (m_semaphore) CloseHandle(m_semaphore);
}

CPmcSemaphore::EResult CPmcSemaphore::get(DWORD milliseconds) {
    if (!m_semaphore) return kFailure;
    switch (WaitForSingleObject(m_semaphore, milliseconds)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            return kAcquired;
        case WAIT_TIMEOUT:
            return kTimeout;
        default:
            return kFailure;
    }
}

bool CPmcSemaphore::release(LONG count) {
    if (count == 0 || !m_semaphore) return false;
    return ReleaseSemaphore(m_semaphore, count, nullptr) != FALSE;
}

CPmcReadWriteLock::CPmcReadWriteLock()
    : m_readers(CreateSemaphoreW(nullptr, 0, kMaxWaiters, nullptr)),
      m_writers(CreateSemaphoreW(nullptr, 0, kMaxWaiters, nullptr)) {}

CPmcReadWriteLock::~CPmcReadWriteLock() {
    if (m_readers) CloseHandle(m_readers);
    if (m_writers) CloseHandle(m_writers);
}

void CPmcReadWriteLock::read_lock() {
    bool wait = false;
    {
        const CPmcSectionLock hold(m_section);
        wait = m_writerActive || m_waitingWriters > 0;
        if (wait)
            ++m_waitingReaders;
        else
            ++m_activeReaders;
    }
    if (wait) WaitForSingleObject(m_readers, INFINITE);
}

void CPmcReadWriteLock::read_unlock() {
    const CPmcSectionLock hold(m_section);
    if (m_activeReaders > 0 && --m_activeReaders == 0 && m_waitingWriters > 0) {
        --m_waitingWriters;
        m_writerActive = true;
        ReleaseSemaphore(m_writers, 1, nullptr);
    }
}

void CPmcReadWriteLock::write_lock() {
    bool wait = false;
    {
        const CPmcSectionLock hold(m_section);
        wait = m_activeReaders > 0 || m_writerActive;
        if (wait)
            ++m_waitingWriters;
        else
            m_writerActive = true;
    }
    if (wait) WaitForSingleObject(m_writers, INFINITE);
}

void CPmcReadWriteLock::write_unlock() {
    const CPmcSectionLock hold(m_section);
    if (m_writerActive) {
        m_writerActive = false;
        if (m_waitingReaders > 0) {
            // Every waiting reader comes in at once: readers are preferred when a writer leaves.
            ReleaseSemaphore(m_readers, m_waitingReaders, nullptr);
            m_activeReaders += m_waitingReaders;
            m_waitingReaders = 0;
        } else if (m_waitingWriters > 0) {
            --m_waitingWriters;
            m_writerActive = true;
            ReleaseSemaphore(m_writers, 1, nullptr);
        }
    }
}
