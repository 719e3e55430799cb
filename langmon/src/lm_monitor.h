// The language monitor's monitor-wide state and its per-port record, shared by every topic of
// the monitor. The monitor sits above the port monitor that owns a port (the underlying
// monitor) and forwards the port traffic to that monitor's MONITOR2 entries.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "lm_status_data.h"

namespace lm {

// LmPortKind: fixed for a port at OpenPortEx.
enum : uint32_t {
    LMPORT_OPEN = 0x01,
    LMPORT_TWO_WAY = 0x04,
    LMPORT_LOCAL = 0x02,
    // No port of this monitor has it, but a port with it would be polled and asked for status.
    LMPORT_ASKED_FOR_STATUS = 0x08,
    LMPORT_COM = 0x10,
    LMPORT_OTHER = 0x20,
    LMPORT_SHARE = 0x40,
    LMPORT_DPU_TCP = 0x80,
    LMPORT_STD_TCP = 0x100,
};

// LmPortState bits shared by the whole monitor.
enum : uint32_t {
    LMSTATE_IN_JOB = 0x1,
    LMSTATE_POLL_ENABLED = 0x2,
    LMSTATE_POLL_RUNNING = 0x4,
    LMSTATE_DATA_SENT = 0x10,
    LMSTATE_HEADER_PENDING = 0x20,
    LMSTATE_PORT_STARTED = 0x40,
    LMSTATE_PRINTER_KNOWN = 0x80,
    LMSTATE_JOB_CANCELLED = 0x200,
    LMSTATE_NO_JOB = 0x1000,
    LMSTATE_NO_ANSWER = 0x2000,
    LMSTATE_JOB_DELETING = 0x100000,
    LMSTATE_JOB_CANCELLED_BY_SPOOLER = 0x800000,
    LMSTATE_MANAGER_ENDED = 0x4000000,
    LMSTATE_CLOSING = 0x40000000,
};

// State bits private to job wrapping: the job's records were finished early (the spooler was
// told, or the job deleted), and the job was missing from the spooler when its information was
// filled.
constexpr uint32_t kStateJobsFinished = 0x40000;
constexpr uint32_t kStateJobMissing = 0x10000000;

// The port mode bit that makes writes wait for room in the printer's receive buffer.
constexpr int32_t kPortModeFlowControlled = 0x2;

constexpr uint32_t kPortContextSignature = 0x4F50;  // "PO" in memory order
constexpr DWORD kPortMutexWaitMs = 30000;
// No wait that holds, or keeps coming back for, the port mutex lasts longer than this: the job
// is finished or given up after it.
constexpr DWORD kBoundedWaitMs = 120000;
constexpr size_t kJobControlIdSize = 81;
constexpr SIZE_T kLmThreadStackSize = 16384;
constexpr size_t kLookAheadSize = 80;
constexpr size_t kLogFolderSize = 256;

struct LmJobRecord;
struct LmStatusConnection;

// Stream-scan states: what the first data of a job showed.
enum : int32_t {
    kScanNotYet = 0,
    kScanPostScript = 1,
    kScanApplicationJob = 2,
    kScanNothing = -1,
};

// The progress records of the printer's jobs, published per job.
struct LmJobInfoQueue {
    uint32_t count;
    struct LmJobInfoNode* first;
};
static_assert(sizeof(LmJobInfoQueue) == 16);

struct LmStatusVariable;

struct LmPortContext {
    uint32_t signature;
    uint32_t allocationSize;
    LmPortContext* next;
    LPWSTR portName;  // stored at the end of this allocation
    // Read and changed by the spooler's threads and the port's own threads.
    std::atomic<uint32_t> state;
    LPWSTR printerName;  // owned; null when none was given
    DWORD jobId;
    DWORD docInfoLevel;
    BYTE* docInfo;  // owned copy
    HANDLE underlyingPort;
    std::atomic<uint32_t> kind;       // fixed at OpenPortEx but for the open bit ClosePort clears
    LmStatusConnection* connections;  // owned list, one per printer of the port
    // Taken out by their own watch threads, which may still be ending: joined and freed at close.
    LmStatusConnection* retiredConnections;
    LmStatusConnection* jobConnection;  // of the current job: one of the list, or null
    LmJobInfoQueue* jobInfoQueue;       // owned
    LmStatusVariable* statusVariables;  // owned copy of the template, with the data it holds
    // A bit per slot of statusVariables, set with the record's changed flag (Lm_MarkChanged):
    // publication visits only these records. A set bit may outlive its flag, never the reverse.
    uint64_t changedSlots;
    // A bit per slot whose record holds the value the status defaults reset gave it: the reset's
    // variables are written by marking writers only, and marking the record, or publication
    // freeing its data, clears the bit.
    uint64_t defaultSlots;
    LmJobRecord* jobListHead;  // owned list, oldest first
    LmJobRecord* jobListTail;
    uint32_t pendingCount;
    BYTE* pending;       // owned: PJL commands and trailers not yet taken by the port
    char* partialReply;  // owned: reply text carried to the next read
    HANDLE portMutex;
    HANDLE pollEvent;   // auto reset; lives as long as the port, so no waker races its close
    HANDLE closeEvent;  // manual reset, set by ClosePort
    HANDLE
    pollThread;  // the last poll thread started: joined before the next or when the port goes
    DWORD lastEndDocTick;
    DWORD lastOneByteWriteTick;  // 0xFFFFFFFF when none
    uint64_t modelMask;
    MONITOR2 underlying;            // copied at OpenPortEx
    std::atomic<int32_t> portMode;  // read by the port's threads
    int32_t writingMark;
    CRITICAL_SECTION* portLock;  // owned
    int32_t portLockDepth;
    HANDLE pollExitEvent;  // manual reset
    int32_t startedForStatus;
    int32_t modeQueryPending;
    uint16_t readMask;
    uint16_t writeMask;
    char jobControlId[kJobControlIdSize];
    int32_t lookAheadValid;
    char lookAhead[kLookAheadSize + 1];
    uint32_t lookAheadLength;
    // The window holds job bytes not yet sent (the hold-back strategy), not a copy of sent ones.
    int32_t holdingBack;
    DWORD lastWriteError;
    int32_t writeFailed;
    int32_t jobEndCount;
    int32_t partialWrite;  // a USB write took part of what it was offered
    BYTE partialNextByte;
    uint32_t partialRemaining;
    uint32_t freeBufferBytes;
    uint8_t bufferBlockKb;
    int8_t freeBufferBlocks;
    // What the printer reports of itself, kept for the status interpretation and the reply
    // parser.
    struct LmReplyState* replyState;  // owned
    // owned: the job-progress block a job's information gave up, kept for the next START or END
    uint8_t* spareJobInfo;
    uint32_t pageCounter;
    LmCoverage coverage;
    LmDataBlock lmData;
    LmValueRow valueTable[kLmValueRowCount + 1];
    int32_t isPostScriptJob;
    int32_t releasePending;  // EndDocPort has run and the jobs wait for the printer's job end
    int32_t jobEndSeen;
    int32_t idleReports;
    int32_t ignoreNextJobName;
    int32_t releaseToggle;
    // Job wrapping.
    std::atomic<int32_t>
        inJobCall;        // a job entry is at work on the port: the poll thread keeps off
    int32_t dataOffered;  // WritePort has been given data in this job
    std::atomic<int32_t> hadJob;
    int32_t jobManager;  // the job-management service is installed (taken at StartDocPort)
    int32_t streamScan;  // kScan*
    char streamId[kJobControlIdSize];
    int32_t uelSeen;
    int32_t enterSeen;
    int32_t idFromStream;
    int32_t leadingUel;  // the job's first data began with a UEL
    std::atomic<int32_t> portSeverity;
    int32_t savedPriority;
    DWORD raisedThreadId;  // 0: no thread's priority was raised
    // Status refresh: refreshes in a row without an answer, and the tick of the first.
    int32_t silentRefreshes;
    DWORD firstSilentTick;
    // Polling: the flags the printer-data queries and the poll threads share.
    std::atomic<int32_t> pollingFlag;  // "Wake Up" asked for polling
    // The Wake Ups that asked for polling, counted under the port lock: a poll thread ending
    // compares it, under that lock, with what it saw when it decided to end.
    std::atomic<uint32_t> wakeUps;
    // wakeUps when a Stop Polling or a Suspend last took polling back: a Wake Up before it is
    // not one to poll on for.
    std::atomic<uint32_t> wakeUpsStopped;
    std::atomic<int32_t> suspendFlag;       // "Suspend" asked the poll thread to end
    std::atomic<int32_t> sendStatusOff;     // the printer is to be told to stop unsolicited status
    std::atomic<int32_t> jobWatch;          // the running poll thread is the job-watch form
    std::atomic<int32_t> inRefresh;         // a "Refresh:" query asked the printer
    std::atomic<int32_t> resetReadPending;  // a parallel reset: the next device-ID read retries
    int32_t connectionRefreshCount;         // the poll thread's pass counter
    int32_t deviceIdRead;                   // the device ID was read in this poll pass
    // Tests see the name right after the fixed part.
};

// One loaded monitor.
struct LmMonitorGlobals {
    HANDLE heap;
    CRITICAL_SECTION lock;
    int32_t lockDepth;
    bool lockReady;
    DWORD osMajor;
    DWORD osMinor;
    LmPortContext* ports;
    int32_t debug;
    char logFolder[kLogFolderSize];  // empty, or an absolute folder ending in a backslash
    char tracePath[kLogFolderSize + 32];
    CRITICAL_SECTION traceLock;
    bool traceLockReady;
    uint32_t waitingJobMask;
    HANDLE portStatusLock;      // unnamed: only this monitor serialises its SetPortW calls
    MONITORINIT** handleBlock;  // its address is the monitor handle
};

LmMonitorGlobals& Globals();

// Load and unload of the library: the private heap and the monitor-wide lock.
BOOL Lm_ProcessAttach();
void Lm_ProcessDetach();

// Zero-filled blocks of the monitor's private heap.
void* Lm_Alloc(size_t bytes);
BOOL Lm_FreeBlock(void* block);

bool Lm_IsOsXpOrLater();
bool Lm_IsOsVistaOrLater();

// Port contexts.
// The port lock this thread took first and still holds, and how often it has taken it since:
// the many nested takings under one held lock (a read's replies, their publication) are counts
// taken in line, not platform calls.
struct LmHeldPortLock {
    const LmPortContext* port;
    int32_t depth;
};
extern constinit thread_local LmHeldPortLock tHeldPortLock;
void Lm_LockPortOuter(LmPortContext* context);
void Lm_UnlockPortOuter(LmPortContext* context);

inline void Lm_LockPort(LmPortContext* context) {
    LmHeldPortLock& held = tHeldPortLock;
    if (context && held.port == context) {
        ++held.depth;
        ++context->portLockDepth;
        return;
    }
    Lm_LockPortOuter(context);
}

inline void Lm_UnlockPort(LmPortContext* context) {
    LmHeldPortLock& held = tHeldPortLock;
    if (context && held.port == context && held.depth > 1) {
        --held.depth;
        --context->portLockDepth;
        return;
    }
    Lm_UnlockPortOuter(context);
}
// The port lock (with no port, the monitor-wide lock) while this owner holds it. Unlock lets it
// go early, before a publication, a wait or a call out of the monitor that must not run under
// it, and Lock takes it again; the end of the scope lets go of what is still held.
class LmPortLock {
  public:
    explicit LmPortLock(LmPortContext* context) : context_(context) { Lm_LockPort(context_); }
    ~LmPortLock() { Unlock(); }
    LmPortLock(const LmPortLock&) = delete;
    LmPortLock& operator=(const LmPortLock&) = delete;

    void Lock() {
        if (held_) return;
        Lm_LockPort(context_);
        held_ = true;
    }
    void Unlock() {
        if (!held_) return;
        Lm_UnlockPort(context_);
        held_ = false;
    }

  private:
    LmPortContext* context_;
    bool held_ = true;
};

LmPortContext* Lm_FindPortContext(LmPortContext* list, LPCWSTR portName);
LmPortContext* Lm_CreatePortContext(LPCWSTR portName, LPCWSTR printerName);
BOOL Lm_FreePortContext(LmPortContext* context);
// Ends the port's poll thread, if one was started, and joins it. Called with no lock held, as
// the thread may be waiting for one.
void Lm_StopPollThread(LmPortContext* context);
bool Lm_IsListed(LmPortContext* context);

// Port kinds.
void Lm_ClassifyPort(LmPortContext* context);
bool Lm_IsStandardTcpPort(LPCWSTR portName);
bool Lm_IsDpuTcpPort(LPCWSTR portName);
bool Lm_IsUsbPort(LPCWSTR portName);
bool Lm_IsLptPort(LPCWSTR portName);
bool Lm_IsComPort(LPCWSTR portName);
bool Lm_IsBidiLptPort(LPCWSTR portName);
bool Lm_IsShareName(LPCWSTR portName);
enum class SpoolerPortTest { kUsb, kLpt };
bool Lm_CheckSpoolerPortType(LmPortContext* context, SpoolerPortTest test);

// The port mutex, never taken on share ports: waits at most 30000 ms and goes on after a
// time-out, as the port's users must not hang on a thread that holds it too long.
bool Lm_TakePortMutex(LmPortContext* context);
void Lm_ReleasePortMutex(LmPortContext* context, bool taken);

// The port mutex while this owner holds it; a share's owner never takes it. Release lets it go
// early, where the holder must not keep it across a pause, a wait for another thread or a call
// out of the monitor, and Take takes it again when not held; what is held at the end of the
// scope is released then, so no early return keeps the port. A release leaves the thread's last
// error as the answer set it.
class LmPortMutex {
  public:
    enum Start { kTake, kNotYet };
    explicit LmPortMutex(LmPortContext* context, Start start = kTake) : context_(context) {
        if (start == kTake) Take();
    }
    ~LmPortMutex() { Release(); }
    LmPortMutex(const LmPortMutex&) = delete;
    LmPortMutex& operator=(const LmPortMutex&) = delete;

    bool Take() {
        if (!taken_) taken_ = Lm_TakePortMutex(context_);
        return taken_;
    }
    // The mutex came to this thread by a wait of its own, among other objects.
    void Adopt() { taken_ = true; }
    void Release() {
        if (!taken_) return;
        const DWORD error = GetLastError();
        Lm_ReleasePortMutex(context_, true);
        SetLastError(error);
        taken_ = false;
    }
    bool Taken() const { return taken_; }

  private:
    LmPortContext* context_;
    bool taken_ = false;
};

// Settings of the job-management service's key: the log folder and the debug switch.
BOOL Lm_ReadJobManagerValue(const char* valueName, BYTE* buffer, DWORD size);
BOOL Lm_ReadEventLogFolder(char* buffer, DWORD size);
BOOL Lm_ReadRunMode(int32_t* debug);

}  // namespace lm
