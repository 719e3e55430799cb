// Status refresh and the status defaults. The device ID is the one question every printer
// answers: its model decides whether the port's printer is supported, its status block feeds
// the status variables. A printer that stops answering resets them to "unknown" once, and only
// after several silent refreshes over a while; its jobs are then released, never deleted unless
// the spooler is cancelling, as the printer may well have printed them.
#include "lm_refresh.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "lm_device_id.h"
#include "lm_job_status.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_port_io.h"
#include "lm_port_status.h"
#include "lm_reply_parser.h"
#include "lm_snmp.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "lm_text.h"
#include "lm_vocabulary.h"

namespace lm {
namespace {

constexpr DWORD kDeviceIdBuffer = 2047;
constexpr DWORD kDeviceIdWithLengthBuffer = 2049;
constexpr size_t kDeviceIdText = 2048;
constexpr size_t kMaxSpaceRun = 256;
constexpr DWORD kAttemptPauseMs = 1000;
constexpr int kAttemptsInJob = 3;
constexpr DWORD kCancelPulseMs = 100;
constexpr DWORD kReadSize = 1023;
constexpr DWORD kUsbReadSize = 1024;
constexpr int kMaxReplyReads = 256;

constexpr uint32_t kNoErrorPattern[4] = {0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF};
constexpr uint32_t kNoPaperPattern[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 8};
constexpr size_t kPrinterStatusSlot = Lm_StatusSlot("PrinterStatus");

// The error variables of the reset and the PrinterStatus bits that keep each, a column per
// word. The reset runs after every PJL reply: its rows are columns of constants tested all at
// once, and name their variables by slot.
constexpr size_t kErrorRows = 9;
constexpr size_t kErrorSlots[kErrorRows] = {
    Lm_StatusSlot("ErrPaperJam"),   Lm_StatusSlot("ErrPaperSizeError"),
    Lm_StatusSlot("ErrNoPaper2"),   Lm_StatusSlot("ErrCoverOpen"),
    Lm_StatusSlot("ErrHWError"),    Lm_StatusSlot("ErrSupplies"),
    Lm_StatusSlot("ErrBinError"),   Lm_StatusSlot("ErrPeriodicChange"),
    Lm_StatusSlot("ErrOtherError"),
};
constexpr uint32_t kKeptBy[3][kErrorRows] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0x12000},
    {0x8, 0, 0, 0, 0x80, 0x80000000, 0x40004010, 0, 0},
    {0x10000, 0x40000, 0x44840000, 0x8000, 0, 0x26002, 0, 0x80800, 0},
};
constexpr size_t kNoPaperRow = 2;
// What the printer itself reports while it answers (ErrCoverOpen, ErrSupplies,
// ErrPeriodicChange); unknown (all ones) while it does not.
constexpr uint32_t kPrinterReportedRows = (1u << 3) | (1u << 5) | (1u << 7);
// Forced in this order while the printer does not answer.
constexpr size_t kPrinterReported[] = {Lm_StatusSlot("ErrCoverOpen"), Lm_StatusSlot("ErrSupplies"),
                                       Lm_StatusSlot("ErrPeriodicChange")};
// Forcing one of them leaves its row's default.
static_assert((kPrinterReportedRows & (1u << kNoPaperRow)) == 0);

constexpr uint64_t SlotsOfRows(uint32_t rows) {
    uint64_t slots = 0;
    for (size_t i = 0; i < kErrorRows; ++i)
        if (rows & (1u << i)) slots |= uint64_t{1} << kErrorSlots[i];
    return slots;
}
constexpr uint32_t kAllRows = (1u << kErrorRows) - 1;
constexpr uint64_t kAllRowSlots = SlotsOfRows(kAllRows);
constexpr uint64_t kUnreportedRowSlots = SlotsOfRows(kAllRows & ~kPrinterReportedRows);
#if defined(VQ_CHECKS)
constexpr bool kCompareHeldDefaults = true;
#else
constexpr bool kCompareHeldDefaults = false;
#endif

// The rows none of whose bits PrinterStatus has, a row at a time in line: most columns are
// zero and drop out.
uint32_t RowsWithoutBits(const uint32_t words[3]) {
    return [&]<size_t... Row>(std::index_sequence<Row...>) {
        return (
            (static_cast<uint32_t>(((words[0] & kKeptBy[0][Row]) | (words[1] & kKeptBy[1][Row]) |
                                    (words[2] & kKeptBy[2][Row])) == 0)
             << Row) |
            ...);
    }
    (std::make_index_sequence<kErrorRows>{});
}

// The port's variable at a slot with its data, allocated zeroed when missing.
inline LmStatusVariable* HeldAt(LmStatusVariable* table, uint64_t model, size_t slot) {
    LmStatusVariable* r = Lm_TableSlot(table, model, slot);
    if (!r || r->data) return r;
    if (r->size == 0 || r->size == kVariableSize) return nullptr;
    r->data = Lm_Alloc(r->size);
    return r->data ? r : nullptr;
}

// The store-if-changed rule, the one- and two-word variables compared in line.
template <size_t Bytes>
bool StoreWords(LmStatusVariable* r, const uint32_t* pattern) {
    if (memcmp(r->data, pattern, Bytes) == 0) return false;
    memcpy(r->data, pattern, Bytes);
    return true;
}

bool StoreDefault(LmStatusVariable* r, const uint32_t* pattern) {
    switch (r->size) {
        case sizeof(uint32_t):
            return StoreWords<sizeof(uint32_t)>(r, pattern);
        case sizeof(uint64_t):
            return StoreWords<sizeof(uint64_t)>(r, pattern);
        default:
            return Lm_StoreIfChanged(r, pattern, false) != 0;
    }
}

// Whether the record at a slot still holds the default the reset left there: nothing wrote it
// since, as every writer of the reset's variables marks what it writes. Checked builds compare
// the bytes all the same.
bool HoldsDefault(const LmPortContext* c, size_t slot, [[maybe_unused]] const uint32_t* pattern) {
    if (!(c->defaultSlots & (uint64_t{1} << slot))) return false;
#if defined(VQ_CHECKS)
    const LmStatusVariable& r = c->statusVariables[slot];
    if (!r.data || r.size > sizeof kNoErrorPattern || memcmp(r.data, pattern, r.size) != 0) {
        std::fprintf(stderr, "status variable %s changed without its mark\n", r.name);
        std::abort();
    }
#endif
    return true;
}

// One row of the reset: its variable back to its default when the row is among `rows`.
template <size_t Row>
void ResetRow(LmPortContext* c, uint32_t rows, bool publish) {
    constexpr size_t slot = kErrorSlots[Row];
    constexpr const uint32_t* pattern = Row == kNoPaperRow ? kNoPaperPattern : kNoErrorPattern;
    if (!(rows & (1u << Row)) || HoldsDefault(c, slot, pattern)) return;
    LmStatusVariable* r = HeldAt(c->statusVariables, c->modelMask, slot);
    if (!r || r->size > sizeof kNoErrorPattern) return;
    if (StoreDefault(r, pattern) && publish) Lm_MarkChanged(c, r);
    c->defaultSlots |= uint64_t{1} << slot;
}

// Under the port lock: the job entries change PrinterStatus's printing bit under it, without
// the port mutex the refresh holds.
bool ReadPrinterStatus(LmPortContext* c, uint32_t words[3]) {
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_TableSlot(c->statusVariables, c->modelMask, kPrinterStatusSlot);
    if (!r || !r->data) {
        memset(words, 0, 3 * sizeof(uint32_t));
        return false;
    }
    memcpy(words, r->data, 3 * sizeof(uint32_t));
    return true;
}

bool AnsweringAndSupported(const LmPortContext* c, const uint32_t words[3]) {
    return !(c->state & LMSTATE_NO_ANSWER) && !(words[1] & LMPS1_NOT_ANSWERING) &&
           (c->modelMask & Lm_Model().supportedModelMask) != 0;
}

bool SetPrinterStatus(LmPortContext* c, uint32_t w1, uint32_t w2, uint32_t w3) {
    const uint32_t words[3] = {w1, w2, w3};
    return Lm_SetStatusVariable(c, "PrinterStatus", words, sizeof words) != 0;
}

void Publish(LmPortContext* c) {
    status_ports::PublishStatusVariables(c);
}

// PrinterStatus {0, word 2, word 3}, published, with both resets and the port status.
void ShowStatus(LmPortContext* c, uint32_t word2, bool keepBit) {
    uint32_t words[3];
    ReadPrinterStatus(c, words);
    uint32_t word3 = keepBit ? words[2] & LMPS2_STANDBY : 0;
    SetPrinterStatus(c, 0, word2, word3);
    Publish(c);
    Lm_ResetStatusDefaults(c, true);
    Lm_ResetDisplayVariables(c, true);
    status_ports::PublishPortStatus(c);
}

bool FlowControlled(const LmPortContext* c) {
    return (c->portMode & kPortModeFlowControlled) != 0;
}

// Counts a refresh without an answer; true once the printer counts as silent.
bool SilentLongEnough(LmPortContext* c) {
    DWORD now = GetTickCount();
    if (c->silentRefreshes++ == 0) c->firstSilentTick = now;
    return c->silentRefreshes >= kSilentAfterRefreshes &&
           now - c->firstSilentTick >= kSilentAfterMs;
}

void Answered(LmPortContext* c) {
    c->silentRefreshes = 0;
    c->firstSilentTick = 0;
}

// The jobs of a printer that went silent: the spooler is told they are done, and a job is
// deleted only when the spooler is cancelling it anyway.
void EndJobsOfSilentPrinter(LmPortContext* c) {
    if (!c->jobListHead) return;
    bool cancelling = (c->state & LMSTATE_JOB_CANCELLED_BY_SPOOLER) != 0;
    if (cancelling) {
        Lm_UpdateJobStatus(c, kJobStatusCancelled, true);
        Sleep(kCancelPulseMs);
        if (!(c->state & LMSTATE_DATA_SENT)) Lm_UpdateJobStatus(c, kJobStatusCancelled, false);
    }
    Lm_FinishJobs(c, cancelling);
}

void MarkSilent(LmPortContext* c) {
    c->state |= LMSTATE_NO_ANSWER;
    if (!(c->state & LMSTATE_IN_JOB)) c->portMode = 0;
    c->state &= ~LMSTATE_PRINTER_KNOWN;
}

// Steps of a device-ID refresh when no answer came.
BOOL SilentPrinter(LmPortContext* c) {
    if (!SilentLongEnough(c)) return FALSE;
    Lm_DropPending(c);
    if (!(c->state & LMSTATE_NO_ANSWER)) {
        ShowStatus(c, LMPS1_NOT_ANSWERING, true);
        bool sendingUnseen = FlowControlled(c) && (c->state & LMSTATE_IN_JOB) && !c->writingMark;
        if (!sendingUnseen && !(c->state & LMSTATE_HEADER_PENDING)) EndJobsOfSilentPrinter(c);
    }
    MarkSilent(c);
    return FALSE;
}

// A supported printer's answer; FALSE for one of another model.
BOOL ApplyAnswer(LmPortContext* c, const char* text, bool fallback) {
    c->state &= ~LMSTATE_NO_ANSWER;
    Answered(c);
    char* copy = Lm_DupText(text);
    BOOL supported = copy && Lm_CheckSupportedModel(c, copy);
    Lm_FreeBlock(copy);
    if (supported) {
        if (!(c->state & LMSTATE_PRINTER_KNOWN)) {
            c->state |= LMSTATE_PRINTER_KNOWN;
            LmPortLock lock(c);
            Lm_MarkStatusVariablesChanged(c);
        }
        Lm_ApplyDeviceId(text, c);
        return TRUE;
    }
    uint32_t words[3];
    ReadPrinterStatus(c, words);
    uint32_t kept = words[2] & LMPS2_STANDBY;
    if (words[0] != 0 || words[1] != LMPS1_NOT_SUPPORTED || words[2] != kept)
        ShowStatus(c, LMPS1_NOT_SUPPORTED, true);
    if (fallback) Lm_ApplyDeviceIdFallback(text, c);
    c->state &= ~LMSTATE_PRINTER_KNOWN;
    return FALSE;
}

// The IEEE 1284 modes of an old system's parallel port are set back once per attempt, as its
// port driver otherwise keeps answering the device ID it read at start-up.
void RenegotiateModes(LmPortContext* c) {
    auto control = c->underlying.pfnGetPrinterDataFromPort;
    if (!control) return;
    DWORD returned = 0;
    if (c->modeQueryPending) {
        uint16_t masks[2] = {};
        if (control(c->underlyingPort, kCodeQueryModes, nullptr, nullptr, 0,
                    reinterpret_cast<LPWSTR>(masks), sizeof masks, &returned) &&
            returned >= sizeof masks) {
            c->readMask = masks[0];
            c->writeMask = masks[1];
            c->modeQueryPending = 0;
        }
    }
    uint16_t none[2] = {};
    uint16_t kept[2] = {c->readMask, c->writeMask};
    control(c->underlyingPort, kCodeNegotiate, nullptr, reinterpret_cast<LPWSTR>(none), sizeof none,
            nullptr, 0, &returned);
    control(c->underlyingPort, kCodeNegotiate, nullptr, reinterpret_cast<LPWSTR>(kept), sizeof kept,
            nullptr, 0, &returned);
}

// The maker's USB port driver answers the device ID with a length prefix.
bool StartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
    for (; *prefix; ++text, ++prefix) {
        char16_t a = *text;
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
        if (a != *prefix) return false;
    }
    return true;
}

// One device-ID question to the port driver; the text (NUL-terminated) or false.
bool AskDeviceId(LmPortContext* c, char* text) {
    auto control = c->underlying.pfnGetPrinterDataFromPort;
    if (!control) return false;
    BYTE buffer[kDeviceIdWithLengthBuffer + 1] = {};
    DWORD returned = 0;
    bool withLength = StartsWithNoCase(c->portName, u"QTUSB");
    LmPortLock lock(c);
    BOOL ok = withLength
                  ? control(c->underlyingPort, kCodeUsbDeviceId, nullptr, nullptr, 0,
                            reinterpret_cast<LPWSTR>(buffer), kDeviceIdWithLengthBuffer, &returned)
                  : control(c->underlyingPort, kCodeDeviceId, nullptr, nullptr, 0,
                            reinterpret_cast<LPWSTR>(buffer), kDeviceIdBuffer, &returned);
    lock.Unlock();
    if (!ok || returned == 0) return false;
    const BYTE* start = buffer;
    size_t length = returned;
    if (withLength) {
        if (returned < 3) return false;
        size_t prefixed = size_t{buffer[0]} << 8 | buffer[1];
        length = returned - 2;
        if (prefixed >= 2 && prefixed - 2 < length) length = prefixed - 2;
        start = buffer + 2;
    }
    if (length >= kDeviceIdText) length = kDeviceIdText - 1;
    memcpy(text, start, length);
    text[length] = 0;
    return true;
}

}  // namespace

bool Lm_IsAnsweringAndSupported(LmPortContext* c) {
    uint32_t words[3];
    ReadPrinterStatus(c, words);
    return AnsweringAndSupported(c, words);
}

bool Lm_IsDeviceIdComplete(const char* text, size_t length) {
    size_t n = strnlen(text, length);
    size_t run = 0;
    for (size_t i = 0; i < n; ++i) {
        run = text[i] == ' ' ? run + 1 : 0;
        if (run > kMaxSpaceRun) return false;
    }
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n > 0 && text[n - 1] == ';';
}

BOOL Lm_CheckSupportedModel(LmPortContext* c, const char* deviceId) {
    if (!deviceId) return FALSE;
    const char* model = nullptr;
    size_t modelLength = 0;
    for (const char* p = deviceId; *p;) {
        while (*p == ' ')
            ++p;
        const char* colon = strchr(p, ':');
        if (!colon) break;
        const char* semicolon = strchr(colon, ';');
        size_t keyLength = static_cast<size_t>(colon + 1 - p);
        if ((keyLength == 6 && memcmp(p, "MODEL:", 6) == 0) ||
            (keyLength == 4 && memcmp(p, "MDL:", 4) == 0)) {
            model = colon + 1;
            modelLength = semicolon ? static_cast<size_t>(semicolon - model) : strlen(model);
            break;
        }
        if (!semicolon) break;
        p = semicolon + 1;
    }
    if (!model) return FALSE;
    char text[kDeviceIdText];
    if (modelLength >= sizeof text) modelLength = sizeof text - 1;
    memcpy(text, model, modelLength);
    text[modelLength] = 0;
    uint64_t mask = Lm_FindSupportedModel(text);
    LmPortLock lock(c);
    bool changed = c->modelMask != mask;
    c->modelMask = mask;
    bool idle = !(c->state & LMSTATE_IN_JOB) && !c->jobListHead;
    if (changed && idle)
        for (LmStatusConnection* n = c->connections; n; n = n->next)
            Lm_SendStatusVariables(c, n);
    lock.Unlock();
    return mask != 0;
}

BOOL Lm_RefreshStatus(LmPortContext* c) {
    if (!(c->kind & (LMPORT_TWO_WAY | LMPORT_ASKED_FOR_STATUS))) return TRUE;
    if (c->kind & LMPORT_STD_TCP) return Lm_RefreshNetworkStatus(c);
    bool startedHere = false;
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (!Lm_StartStatusPort(c)) {
            // The port itself cannot be reached: no answer, by the same rule as a silent one.
            if (!SilentLongEnough(c)) return FALSE;
            Lm_DropPending(c);
            if (!(c->state & LMSTATE_NO_ANSWER)) {
                ShowStatus(c, LMPS1_NOT_ANSWERING, true);
                EndJobsOfSilentPrinter(c);
            }
            c->portMode = 0;
            c->state &= ~LMSTATE_PRINTER_KNOWN;
            c->state |= LMSTATE_NO_ANSWER;
            return FALSE;
        }
        startedHere = c->startedForStatus != 0;
    }
    int attempts = (c->state & LMSTATE_IN_JOB) ? kAttemptsInJob : 1;
    bool answered = false;
    bool busyWriting = false;
    char* text = static_cast<char*>(Lm_Alloc(kDeviceIdText));
    for (int i = 0; text && i < attempts && !answered; ++i) {
        if (i) Sleep(kAttemptPauseMs);
        if (Lm_IsLptPort(c->portName) && !c->writingMark && !Lm_IsOsXpOrLater())
            RenegotiateModes(c);
        if (FlowControlled(c) && c->writingMark) {
            answered = busyWriting = true;
            break;
        }
        answered = AskDeviceId(c, text);
    }
    BOOL result = FALSE;
    if (busyWriting) {
        // The printer is taking the job's data: it answers, and its status is as it was.
        result = (c->state & LMSTATE_PRINTER_KNOWN) ? TRUE : FALSE;
    } else if (!answered) {
        result = SilentPrinter(c);
    } else if (Lm_IsDeviceIdComplete(text, kDeviceIdText)) {
        result = ApplyAnswer(c, text, true);
    }
    Lm_FreeBlock(text);
    if (startedHere) {
        Lm_EndUnderlyingPort(c);
        c->state &= ~LMSTATE_PORT_STARTED;
        c->startedForStatus = 0;
    }
    return result;
}

BOOL Lm_RefreshNetworkStatus(LmPortContext* c) {
    char* address = Lm_GetPortAddress(c->portName);
    char text[kSnmpTextSize] = {};
    int answered = address ? Lm_SnmpGetDeviceId(address, text) : 0;
    Lm_FreeBlock(address);
    if (answered && text[0]) {
        if (!Lm_IsDeviceIdComplete(text, sizeof text)) {
            c->state &= ~LMSTATE_NO_ANSWER;
            Answered(c);
            return FALSE;
        }
        return ApplyAnswer(c, text, false);
    }
    if (!SilentLongEnough(c)) return FALSE;
    Lm_DropPending(c);
    if (!(c->state & LMSTATE_NO_ANSWER)) ShowStatus(c, LMPS1_NOT_ANSWERING, false);
    MarkSilent(c);
    return FALSE;
}

BOOL Lm_ReadReplies(LmPortContext* c) {
    if (!(c->kind & LMPORT_TWO_WAY)) return TRUE;
    bool usb = Lm_IsUsbPort(c->portName);
    bool startedHere = false;
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (!Lm_StartStatusPort(c)) {
            if (usb) {
                c->state |= LMSTATE_NO_ANSWER;
                c->portMode = 0;
            }
            return FALSE;
        }
        startedHere = c->startedForStatus != 0;
    }
    BYTE buffer[kUsbReadSize + 1];
    DWORD size = usb ? kUsbReadSize : kReadSize;
    // A printer that keeps talking must not hold the port for ever.
    for (int reads = 0; reads < kMaxReplyReads; ++reads) {
        DWORD read = 0;
        if (!Lm_ReadUnderlyingPort(c, buffer, size, &read) || read == 0) break;
        buffer[read] = 0;
        uint32_t flags = 0;
        if (Lm_ParseReplyRead(c, reinterpret_cast<const char*>(buffer), read, &flags, true) ==
            PJL_REPLY_STOP)
            break;
    }
    if (startedHere) {
        Lm_EndUnderlyingPort(c);
        c->state &= ~LMSTATE_PORT_STARTED;
        c->startedForStatus = 0;
    }
    return TRUE;
}

void Lm_ResetStatusDefaults(LmPortContext* c, bool publish) {
    LmPortLock lock(c);
    uint32_t words[3];
    ReadPrinterStatus(c, words);
    const bool answering = AnsweringAndSupported(c, words);
    LmStatusVariable* const table = c->statusVariables;
    const uint64_t model = c->modelMask;
    // When every variable the reset may touch still holds its default, whatever PrinterStatus
    // keeps leaves nothing to do; checked builds go through the rows to compare the bytes.
    const uint64_t touched = answering ? kUnreportedRowSlots : kAllRowSlots;
    if (kCompareHeldDefaults || (c->defaultSlots & touched) != touched) {
        uint32_t rows = RowsWithoutBits(words);
        if (answering) rows &= ~kPrinterReportedRows;
        // The rows in their order, each naming its slot and pattern at build time.
        [&]<size_t... Row>(std::index_sequence<Row...>) {
            (ResetRow<Row>(c, rows, publish), ...);
        }
        (std::make_index_sequence<kErrorRows>{});
    }
    bool forced = false;
    if (!answering) {
        auto force = [&](size_t slot) {
            LmStatusVariable* r = HeldAt(table, model, slot);
            if (!r || r->size != sizeof(uint32_t)) return;
            forced = true;
            // Every reply of a printer not known comes here. With no connection to send to, a
            // record already holding unknown and published, its data kept, would leave its
            // publication just as it is now: the mark and the pass over it are skipped.
            const uint64_t bit = uint64_t{1} << slot;
            if (publish && !c->connections && !r->changed && (c->defaultSlots & bit) &&
                (r->flags & LMVAR_KEEP_DATA) && r->publishKind == LMVAR_PUBLISH_ALL &&
                memcmp(r->data, &kNoErrorPattern[0], sizeof(uint32_t)) == 0)
                return;
            memcpy(r->data, &kNoErrorPattern[0], sizeof(uint32_t));
            Lm_MarkChanged(c, r);
            c->defaultSlots |= bit;  // its row's default
        };
        [&]<size_t... I>(std::index_sequence<I...>) {
            (force(kPrinterReported[I]), ...);
        }
        (std::make_index_sequence<std::size(kPrinterReported)>{});
    }
    if (publish || forced) status_ports::PublishStatusVariables(c);
}

void Lm_ResetDisplayVariables(LmPortContext* c, bool publish) {
    LmPortLock lock(c);
    bool changed = false;
    if (!Lm_IsAnsweringAndSupported(c)) {
        for (const char* name : {"IconState", "TonerRemain", "CRURemain"}) {
            LmStatusVariable* r = Lm_GetStatusVariable(name, c->statusVariables, c, true);
            if (!r || r->size != sizeof(uint32_t)) continue;
            Lm_StoreIfChanged(r, &kNoErrorPattern[0], true);
            Lm_MarkChanged(c, r);
            changed = true;
        }
        if (LmStatusVariable* r =
                Lm_GetStatusVariable("PrinterDisplay", c->statusVariables, c, false)) {
            // A new block, so that a publication still holding the old one is not changed.
            void* zeros = Lm_Alloc(r->size);
            if (zeros) {
                Lm_FreeBlock(r->data);
                r->data = zeros;
                Lm_MarkChanged(c, r);
                changed = true;
            }
        }
        if (LmStatusVariable* r =
                Lm_FindStatusVariable("PrinterBinConfig", c->statusVariables, c)) {
            const LmModel& model = Lm_Model();
            uint8_t table[kMaxBinConfigSize] = {};
            uint32_t count = model.feederCount;
            memcpy(table, &count, sizeof count);
            for (uint32_t i = 0; i < count; ++i) {
                BinConfigEntry e = Lm_DefaultBinConfigEntry(model, i);
                memcpy(table + 4 + i * sizeof e, &e, sizeof e);
            }
            Lm_ReplaceStatusData(r, table, Lm_BinConfigSize(model));
            Lm_MarkChanged(c, r);
            changed = true;
        }
    }
    if (publish || changed) status_ports::PublishStatusVariables(c);
}

void Lm_SetPrinterStatusIdle(LmPortContext* c, bool publish) {
    bool local = (c->kind & (LMPORT_LOCAL | LMPORT_TWO_WAY)) != 0;
    SetPrinterStatus(c, 0, local ? LMPS1_IDLE_LOCAL : LMPS1_IDLE_OTHER, 0);
    if (!publish) return;
    LmPortLock lock(c);
    if (LmStatusVariable* r = Lm_StatusVariableAt(c, kPrinterStatusSlot)) Lm_MarkChanged(c, r);
    status_ports::PublishStatusVariables(c);
    lock.Unlock();
    status_ports::PublishPortStatus(c);
}

void Lm_UpdatePortOpenStatus(LmPortContext* c) {
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_GetStatusVariable("PrinterExtStatus", c->statusVariables, c, true);
    if (r) {
        uint32_t value = 0;
        memcpy(&value, r->data, sizeof value);
        value = (c->kind & LMPORT_OPEN) ? 1 : value & ~uint32_t{0x7};
        if (c->kind & LMPORT_TWO_WAY) value |= 0x6;
        memcpy(r->data, &value, sizeof value);
        if (c->connections) {
            Lm_MarkChanged(c, r);
            status_ports::PublishStatusVariables(c);
        }
    }
    const bool publish = r && c->connections;
    lock.Unlock();
    if (publish) status_ports::PublishPortStatus(c);
}

void Lm_ClearJobStatus(LmPortContext* c) {
    Lm_SetStatusNumber(c, "JobStatus", 0);
}

}  // namespace lm
