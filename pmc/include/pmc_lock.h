// vqpmc's exported locks, which callers construct and call directly: a recursive critical
// section, a read/write lock that lets waiting readers in first when a writer leaves while a
// waiting writer holds back new readers, and a counting semaphore with a maximum.
#pragma once

#include <windows.h>

class CPmcCriticalSection {
  public:
    CPmcCriticalSection();
    ~CPmcCriticalSection();
    CPmcCriticalSection(const CPmcCriticalSection&) = delete;
    CPmcCriticalSection& operator=(const CPmcCriticalSection&) = delete;

    // Recursive: the owning thread may enter again, and leaves once per entry.
    void lock() const;
    void unlock() const;

  private:
    mutable CRITICAL_SECTION m_section;
};

// Holds a critical section for the scope it lives in. Where the section must be left before a
// callback or a wait, the hold lives in a block or a helper that ends there.
class CPmcSectionLock {
  public:
    explicit CPmcSectionLock(const CPmcCriticalSection& section) : m_section(section) {
        m_section.lock();
    }
    ~CPmcSectionLock() { m_section.unlock(); }
    CPmcSectionLock(const CPmcSectionLock&) = delete;
    CPmcSectionLock& operator=(const CPmcSectionLock&) = delete;

  private:
    const CPmcCriticalSection& m_section;
};

class CPmcSemaphore {
  public:
    enum EResult : int {
        kAcquired = 0,
        kTimeout = 1,
        kFailure = -1,
    };

    CPmcSemaphore(LONG initialCount, LONG maximumCount);
    ~CPmcSemaphore();
    CPmcSemaphore(const CPmcSemaphore&) = delete;
    CPmcSemaphore& operator=(const CPmcSemaphore&) = delete;

    EResult get(DWORD milliseconds);
    // False for a count of 0 (the semaphore is left alone) and when the release would pass the
    // maximum.
    bool release(LONG count);

  private:
    HANDLE m_semaphore = nullptr;
};

class CPmcReadWriteLock {
  public:
    CPmcReadWriteLock();
    ~CPmcReadWriteLock();
    CPmcReadWriteLock(const CPmcReadWriteLock&) = delete;
    CPmcReadWriteLock& operator=(const CPmcReadWriteLock&) = delete;

    void read_lock();
    void read_unlock();
    void write_lock();
    void write_unlock();

  private:
    CPmcCriticalSection m_section;
    HANDLE m_readers;
    HANDLE m_writers;
    LONG m_activeReaders = 0;
    LONG m_waitingReaders = 0;
    LONG m_waitingWriters = 0;
    bool m_writerActive = false;
};
