// Port I/O through the underlying monitor's MONITOR2 entries, copied into the port context at
// OpenPortEx. Flow-controlled ports write only while the printer reports room for two blocks;
// the maker's TCP/IP ports send job data 80 bytes late so the job's end can still be seen
// whole; PJL commands that the port does not take wait in the pending buffer.
#include "lm_port_io.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lm_refresh.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr DWORD kComPortSettleMs = 100;
// Slept once before the status is asked for again when a flow-controlled port has too little room.
// A retrying caller pays it on each attempt that is still short.
constexpr DWORD kFlowControlWaitMs = 200;
constexpr DWORD kChunk = 4096;
constexpr int kBufferedAttempts = 50;
constexpr DWORD kBufferedRetryMs = 1000;
constexpr DWORD kDrainPauseMs = 1100;
// In bytes: a first pass that discards more than this is followed by a wait and a second pass.
constexpr DWORD kDrainSecondPassAfter = 4500;
constexpr DWORD kDrainSecondPassWaitMs = 4000;
// A printer that keeps talking must not hold the drain for ever.
constexpr DWORD kDrainMaxBytes = 65536;
constexpr DWORD kDrainMaxReads = 256;
// Counted in bytes, as the spooler and registry calls want it, so it covers 130 wide characters.
constexpr DWORD kAddressBytes = 260;
constexpr char16_t kStatusDocName[] = u"VUDORU Doc";
constexpr DWORD kStatusJobId = 0xFFFFFFFF;

// With the first two fields at their maximum and a constant of 10, a read returns what has already
// arrived or waits up to 10 ms for a first byte. Writes get 10 seconds in total.
const COMMTIMEOUTS kUsbTimeouts = {0xFFFFFFFF, 0xFFFFFFFF, 10, 0, 10000};
// A read ends after a 10 ms gap between bytes or 1001 ms in all; the default set below allows 100
// ms in all. Zero write fields mean that writes have no time-out.
const COMMTIMEOUTS kPc98LptTimeouts = {10, 0, 1001, 0, 0};
const COMMTIMEOUTS kDefaultTimeouts = {10, 0, 100, 0, 0};

bool IsUsb(const LmPortContext* c) {
    return Lm_IsUsbPort(c->portName);
}

bool FlowControlled(const LmPortContext* c) {
    return (c->portMode & kPortModeFlowControlled) != 0;
}

void SetUsbTimeouts(LmPortContext* c) {
    if (!c->underlying.pfnSetPortTimeOuts) return;
    COMMTIMEOUTS t = kUsbTimeouts;
    c->underlying.pfnSetPortTimeOuts(c->underlyingPort, &t, 0);
}

// Opens the port outside any print job, under a made-up job id and a level 3 document that carries
// just a name. The caller keeps LMSTATE_PORT_STARTED, since this function does not touch it.
BOOL StartWithStatusDocument(LmPortContext* c) {
    DOC_INFO_3W doc{};
    doc.pDocName = const_cast<LPWSTR>(kStatusDocName);
    return Lm_StartUnderlyingPort(c, c->printerName, kStatusJobId, 3,
                                  reinterpret_cast<LPBYTE>(&doc));
}

// The look-ahead window keeps the last 80 bytes offered for the job's end to be checked.
void UpdateLookAhead(LmPortContext* c, const BYTE* data, DWORD length) {
    // Large enough for a full window and one chunk. Longer data takes the other branch, where its
    // own last 80 bytes replace the window and the old content no longer matters.
    char joined[kLookAheadSize + kChunk];
    size_t have = 0;
    if (length <= kChunk) {
        memcpy(joined, c->lookAhead, c->lookAheadLength);
        have = c->lookAheadLength;
        memcpy(joined + have, data, length);
        have += length;
    } else {
        memcpy(joined, data + length - kLookAheadSize, kLookAheadSize);
        have = kLookAheadSize;
    }
    // With 80 bytes in the window and 30 new ones, have is 110 and the copy starts at offset 30:
    // the oldest 30 bytes drop out.
    size_t keep = std::min<size_t>(have, kLookAheadSize);
    memcpy(c->lookAhead, joined + have - keep, keep);
    // The terminator lands at index 80 when the window is full, so the array must hold one byte
    // more than kLookAheadSize.
    c->lookAhead[keep] = 0;
    c->lookAheadLength = static_cast<uint32_t>(keep);
    c->lookAheadValid = 1;
}

// Writes through the core write, up to 50 attempts a second apart until some bytes go out.
BOOL WriteWithRetries(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    *written = 0;
    for (int attempt = 0; attempt < kBufferedAttempts; ++attempt) {
        if (attempt) Sleep(kBufferedRetryMs);
        DWORD n = 0;
        // A TRUE result with no bytes is what a flow-controlled port without room gives. Progress
        // is therefore judged by n, and a partial write counts as success: the caller has to deal
        // with the rest.
        BOOL ok = Lm_WritePort(c, data, length, &n);
        if (n) {
            *written = n;
            return TRUE;
        }
        // A USB failure ends the attempts at once. Other ports are tried up to 50 times, which
        // means 49 seconds of sleeping before FALSE is returned.
        if (!ok && IsUsb(c)) return FALSE;
    }
    return FALSE;
}

}  // namespace

// USB time-outs are set after the start, whether or not it succeeded. The last error is kept
// across that call so that the caller still sees the one StartDocPort left.
BOOL Lm_StartUnderlyingPort(LmPortContext* c, LPWSTR printerName, DWORD jobId, DWORD level,
                            LPBYTE docInfo) {
    if (c->kind & LMPORT_COM) Sleep(kComPortSettleMs);
    BOOL ok = c->underlying.pfnStartDocPort(c->underlyingPort, printerName, jobId, level, docInfo);
    if (IsUsb(c)) {
        DWORD error = GetLastError();
        SetUsbTimeouts(c);
        SetLastError(error);
    }
    return ok;
}

BOOL Lm_EndUnderlyingPort(LmPortContext* c) {
    BOOL ok = c->underlying.pfnEndDocPort(c->underlyingPort);
    if (c->kind & LMPORT_COM) Sleep(kComPortSettleMs);
    return ok;
}

BOOL Lm_StartStatusPort(LmPortContext* c) {
    // A port already started, or one that cannot answer, needs nothing done and counts as success.
    // TRUE therefore does not prove that this call opened the port; startedForStatus records that.
    if ((c->state & LMSTATE_PORT_STARTED) || !(c->kind & LMPORT_TWO_WAY)) return TRUE;
    if (!StartWithStatusDocument(c)) return FALSE;
    c->state |= LMSTATE_PORT_STARTED;
    c->startedForStatus = 1;
    // USB ports already got their own time-outs in Lm_StartUnderlyingPort, and the general ones
    // would overwrite them.
    if (!IsUsb(c)) Lm_SetPortTimeouts(c);
    return TRUE;
}

BOOL Lm_SetPortTimeouts(LmPortContext* c) {
    if (!c->underlying.pfnSetPortTimeOuts) return FALSE;
    bool pc98Lpt = Lm_IsLptPort(c->portName) && (GetKeyboardType(1) & 0xD00) == 0xD00;
    COMMTIMEOUTS t = pc98Lpt ? kPc98LptTimeouts : kDefaultTimeouts;
    return c->underlying.pfnSetPortTimeOuts(c->underlyingPort, &t, 0);
}

BOOL Lm_ReadUnderlyingPort(LmPortContext* c, BYTE* buffer, DWORD size, DWORD* read) {
    *read = 0;
    BOOL ok = c->underlying.pfnReadPort(c->underlyingPort, buffer, size, read);
    // A USB printer with nothing to say fails the read with ERROR_GEN_FAILURE: that is an
    // empty read, never the buffer's old bytes taken as data.
    if (!ok && Lm_IsOsXpOrLater() && IsUsb(c) && *read == 0 &&
        GetLastError() == ERROR_GEN_FAILURE) {
        *read = 0;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    return ok;
}

// Callers must look at the count as well as the result, because a port short of room yields TRUE
// with nothing written and writeFailed set. The last error on return is that of the write itself,
// put back after the bookkeeping.
BOOL Lm_WritePort(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    c->lastWriteError = 0;
    c->writeFailed = 0;
    *written = 0;
    if (FlowControlled(c)) {
        auto lowOnRoom = [c] {
            // The zero test comes first because the block size is a divisor. With 4 KB blocks,
            // 8191 free bytes make one whole block and count as low, while 8192 make two and pass.
            return c->bufferBlockKb == 0 || c->freeBufferBytes / (c->bufferBlockKb * 1024u) < 2 ||
                   c->freeBufferBlocks < 2;
        };
        if (lowOnRoom()) {
            c->writingMark = 0;
            Sleep(kFlowControlWaitMs);
            Lm_RefreshStatus(c);
            // After the refresh the block count alone decides, not the byte count tested before
            // it.
            if (c->freeBufferBlocks < 2) {
                c->writeFailed = 1;
                return TRUE;
            }
            c->writingMark = 1;
        }
    }
    BOOL ok =
        c->underlying.pfnWritePort(c->underlyingPort, const_cast<BYTE*>(data), length, written);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && IsUsb(c)) {
        c->writeFailed = 1;
        c->lastWriteError = error;
    }
    if (FlowControlled(c) && (c->state & LMSTATE_IN_JOB)) {
        // Inside a job, a time-out marks the port as writing just as sent bytes do.
        if (*written || error == ERROR_TIMEOUT) c->writingMark = 1;
    }
    SetLastError(error);
    return ok;
}

// Reports failure for a reset connection or a cancelled job alone. Any other error gives TRUE with
// the count reached, and a time-out is left in lastWriteError. That field is set after the write
// because Lm_WritePort clears it on entry.
BOOL Lm_WriteWholeLookAhead(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    DWORD n = 0;
    BOOL ok = Lm_WritePort(c, data, length, &n);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_TIMEOUT) c->lastWriteError = error;
    if (error == WSAECONNRESET || error == ERROR_PRINT_CANCELLED) {
        c->lastWriteError = error;
        *written = n;
        SetLastError(error);
        return FALSE;
    }
    UpdateLookAhead(c, data, length);
    *written = n;
    return TRUE;
}

// Offers at most 4096 bytes per call, so for 10000 bytes the count returned is 4096 or less and
// the caller must offer the rest again. The result is TRUE even when the write failed.
BOOL Lm_WriteChunkedLookAhead(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    DWORD offered = std::min(length, kChunk);
    DWORD n = 0;
    BOOL ok = Lm_WritePort(c, data, offered, &n);
    if (!ok && GetLastError() == ERROR_TIMEOUT) c->lastWriteError = ERROR_TIMEOUT;
    UpdateLookAhead(c, data, offered);
    // Taking off no more than is left keeps the unsigned count from wrapping: 100 bytes free and
    // 300 written leave 0.
    c->freeBufferBytes -= std::min(c->freeBufferBytes, n);
    *written = n;
    return TRUE;
}

// Here the window holds bytes that have not been sent yet, unlike in the two strategies above,
// where it copies data already offered. The holdingBack flag records that difference for
// Lm_FlushHoldBack.
BOOL Lm_WriteHoldBack(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    // The window and the new data, of which all but the newest 80 bytes go out now.
    c->holdingBack = 1;
    DWORD window = c->lookAheadLength;
    uint64_t total = static_cast<uint64_t>(window) + length;
    *written = 0;
    // Data that still fits is only stored, yet reported as written, because the window now owns
    // it. A window of 50 and 20 new bytes become 70, and nothing reaches the port.
    if (total <= kLookAheadSize) {
        memcpy(c->lookAhead + window, data, length);
        c->lookAheadLength = static_cast<uint32_t>(total);
        *written = length;
        return TRUE;
    }
    auto* joined = static_cast<BYTE*>(Lm_Alloc(static_cast<size_t>(total)));
    if (!joined) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    memcpy(joined, c->lookAhead, window);
    memcpy(joined + window, data, length);
    // A full window and 200 new bytes make 280, of which 200 are to go. If the port takes just
    // 150, bytes 150 to 229 become the window and 230 - 80 = 150 is reported, so the spooler
    // offers the last 50 again.
    DWORD toSend = static_cast<DWORD>(total - kLookAheadSize);
    DWORD sent = 0;
    BOOL ok = Lm_WritePort(c, joined, toSend, &sent);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // The window becomes the (at most 80) bytes after those sent; the spooler is told of the
    // bytes sent and of those the window newly holds.
    DWORD keep = static_cast<DWORD>(std::min<uint64_t>(total - sent, kLookAheadSize));
    memcpy(c->lookAhead, joined + sent, keep);
    c->lookAheadLength = keep;
    uint64_t accounted = static_cast<uint64_t>(sent) + keep;
    *written = accounted > window ? static_cast<DWORD>(accounted - window) : 0;
    Lm_FreeBlock(joined);
    SetLastError(error);
    return ok;
}

BOOL Lm_FlushHoldBack(LmPortContext* c) {
    BOOL ok = TRUE;
    // Without this test a window filled by the other strategies would be sent to the printer a
    // second time.
    if (!c->holdingBack) return TRUE;
    DWORD offset = 0;
    // A port that takes nothing for a moment is asked again, as for PJL commands, so that
    // the job's last bytes are not lost to one busy answer.
    while (offset < c->lookAheadLength) {
        DWORD n = 0;
        ok = WriteWithRetries(c, reinterpret_cast<BYTE*>(c->lookAhead) + offset,
                              c->lookAheadLength - offset, &n);
        if (!ok) break;
        offset += n;
    }
    // The window is emptied after a failure too, so unsent bytes are dropped, the next job starts
    // with none of them, and the result is the one trace of the loss.
    c->lookAheadLength = 0;
    c->holdingBack = 0;
    return ok;
}

// The new block is filled before the old one is freed, so a failed allocation or a total beyond 32
// bits returns FALSE with buffer and count unchanged.
BOOL Lm_AppendPending(BYTE** buffer, uint32_t* count, const BYTE* data, DWORD length) {
    if (length == 0) return TRUE;
    uint64_t total = static_cast<uint64_t>(*count) + length;
    if (total > 0xFFFFFFFFu) return FALSE;
    auto* grown = static_cast<BYTE*>(Lm_Alloc(static_cast<size_t>(total)));
    if (!grown) return FALSE;
    if (*count) memcpy(grown, *buffer, *count);
    memcpy(grown + *count, data, length);
    Lm_FreeBlock(*buffer);
    *buffer = grown;
    *count = static_cast<uint32_t>(total);
    return TRUE;
}

void Lm_DropPendingPrefix(BYTE** buffer, uint32_t* count, DWORD sent) {
    if (sent >= *count) {
        Lm_FreeBlock(*buffer);
        *buffer = nullptr;
        *count = 0;
        return;
    }
    // The ranges overlap, hence memmove. With 100 bytes pending and 30 sent, the remaining 70 move
    // to the front of the same block.
    memmove(*buffer, *buffer + sent, *count - sent);
    *count -= sent;
}

void Lm_DropPending(LmPortContext* c) {
    Lm_FreeBlock(c->pending);
    c->pending = nullptr;
    c->pendingCount = 0;
}

// Pending bytes go before new ones so that commands arrive in the order they were issued. With
// keep set, FALSE can still mean that the data was queued, and offering it again would queue it
// twice. The count covers new bytes sent now, not pending ones.
BOOL Lm_WriteBuffered(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written, bool keep,
                      bool knownPrinterOnly) {
    *written = 0;
    if (knownPrinterOnly && (!(c->kind & LMPORT_TWO_WAY) || !(c->state & LMSTATE_PRINTER_KNOWN)))
        return FALSE;
    bool startedHere = false;
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (!StartWithStatusDocument(c)) return FALSE;
        c->state |= LMSTATE_PORT_STARTED;
        // Remembers that the port was opened here, so that the end below closes it again but
        // leaves alone a port some job or status query had already started.
        startedHere = true;
    }
    BOOL result = FALSE;
    DWORD error = ERROR_SUCCESS;
    bool sendNew = true;
    if (c->pendingCount) {
        DWORD sent = 0;
        if (!WriteWithRetries(c, c->pending, c->pendingCount, &sent)) {
            error = GetLastError();
            if (keep) Lm_AppendPending(&c->pending, &c->pendingCount, data, length);
            sendNew = false;
        } else if (sent < c->pendingCount) {
            // The port took part of the backlog, so the new data has to wait behind the rest. This
            // path returns FALSE with the last error set to success.
            Lm_DropPendingPrefix(&c->pending, &c->pendingCount, sent);
            if (keep) Lm_AppendPending(&c->pending, &c->pendingCount, data, length);
            sendNew = false;
        } else {
            Lm_DropPending(c);
        }
    }
    if (sendNew && length == 0) {
        // Only what was pending had to go.
        result = TRUE;
    } else if (sendNew) {
        DWORD sent = 0;
        if (!WriteWithRetries(c, data, length, &sent)) {
            error = GetLastError();
            if (keep) Lm_AppendPending(&c->pending, &c->pendingCount, data, length);
        } else {
            // The tail of a partly sent command is queued even when keep is false, since the
            // printer already has its beginning and the rest must come next.
            Lm_AppendPending(&c->pending, &c->pendingCount, data + sent, length - sent);
            *written = sent;
            result = TRUE;
        }
    }
    if (*written == 1) c->lastOneByteWriteTick = GetTickCount();
    if (startedHere) {
        Lm_EndUnderlyingPort(c);
        c->state &= ~LMSTATE_PORT_STARTED;
    }
    if (FlowControlled(c)) c->freeBufferBytes -= std::min(c->freeBufferBytes, *written);
    SetLastError(error);
    return result;
}

BOOL Lm_DrainReplies(bool pauseFirst, LmPortContext* c) {
    bool usb = IsUsb(c);
    BYTE buffer[1025];
    DWORD chunk = usb ? 1024 : 1023;
    bool startedHere = false;
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (!StartWithStatusDocument(c)) return FALSE;
        if (!usb) Lm_SetPortTimeouts(c);
        // The start is noted in this local alone, not in the context's state, and is undone before
        // returning.
        startedHere = true;
    }
    // Both passes share these totals, so the limits hold for the whole drain. With pauses of 1100
    // ms, 256 reads amount to about 282 seconds of sleeping.
    DWORD total = 0, reads = 0;
    auto drain = [&] {
        for (;;) {
            if (total >= kDrainMaxBytes || reads >= kDrainMaxReads) return;
            if (pauseFirst) Sleep(kDrainPauseMs);
            DWORD n = 0;
            ++reads;
            // An empty or failed read both mean that the printer has nothing more for now, and
            // they end the pass.
            if (!Lm_ReadUnderlyingPort(c, buffer, chunk, &n) || n == 0) return;
            total += n;
        }
    };
    drain();
    if (total > kDrainSecondPassAfter) {
        Sleep(kDrainSecondPassWaitMs);
        drain();
    }
    if (startedHere) Lm_EndUnderlyingPort(c);
    // TRUE also when a limit stopped the drain, so replies may still be queued.
    return TRUE;
}

char* Lm_GetPortAddress(LPCWSTR portName) {
    if (!portName) return nullptr;
    WCHAR answer[kAddressBytes / sizeof(WCHAR) + 1] = {};
    if (Lm_IsOsVistaOrLater()) {
        WCHAR name[300];
        // The prefix takes 9 characters, so 256 more and the terminator come to 266 and fit the
        // 300 of name.
        if (lstrlenW(portName) > 256) return nullptr;
        wsprintfW(name, u",XcvPort %ls", portName);
        HANDLE xcv = nullptr;
        if (!OpenPrinterW(name, &xcv, nullptr)) return nullptr;
        DWORD needed = 0, status = 0;
        BOOL ok = XcvDataW(xcv, u"IPAddress", nullptr, 0, reinterpret_cast<BYTE*>(answer),
                           kAddressBytes, &needed, &status);
        ClosePrinter(xcv);
        // XcvData reports twice: its result covers the call, status the port monitor's own answer.
        // Both have to succeed.
        if (!ok || status != ERROR_SUCCESS) return nullptr;
    } else {
        std::u16string key =
            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
        key += portName;
        HKEY port = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &port) != ERROR_SUCCESS)
            return nullptr;
        DWORD size = kAddressBytes;
        LONG read = RegQueryValueExW(port, u"IPAddress", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(answer), &size);
        if (read != ERROR_SUCCESS || answer[0] == 0) {
            // The first query overwrote size with the length it found, so it is set again before
            // the host name is tried.
            size = kAddressBytes;
            read = RegQueryValueExW(port, u"HostName", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(answer), &size);
        }
        RegCloseKey(port);
        if (read != ERROR_SUCCESS) return nullptr;
    }
    // Registry text need not end in a null. The queries fill at most 130 characters, and the array
    // has one more for this terminator.
    answer[kAddressBytes / sizeof(WCHAR)] = 0;
    return Lm_WideToAnsi(answer);
}

}  // namespace lm
