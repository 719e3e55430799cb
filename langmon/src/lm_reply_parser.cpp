// The PJL status reply parser: a table of reply commands, each with a handler over the reply's
// lines, and tables of the keywords those lines start with. A reply split across reads is
// carried on and finished by the handler of its command; unknown text is thrown away up to its
// form feed; a reply that stops growing is given up.
#include "lm_reply_parser.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

#include "lm_binary_status.h"
#include "lm_monitor.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "lm_text.h"
#include "lm_vocabulary.h"

namespace lm {

using ReplyHandler = int (*)(const char* text, const char** cursor, LmReplyState* state,
                             LmPortContext* context, uint32_t* replyFlags);

struct PjlReplyCommand {
    std::string_view text;
    ReplyHandler handler;
};

namespace {

constexpr char kFormFeed = '\f';
constexpr size_t kJobInfoSlot = Lm_StatusSlot("PrintingJobInfo2");
constexpr size_t kDisplaySlot = Lm_StatusSlot("PrinterDisplay");
constexpr uint32_t kJobKeep = LMVAR_KEEP_DATA;

// A keyword carries its first eight bytes as a word, so that a line long enough is matched
// against most keywords by one comparison.
constexpr uint64_t HeadWord(std::string_view text) {
    uint64_t word = 0;
    for (size_t i = 0; i < text.size() && i < 8; ++i) {
        const size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
        word |= uint64_t{static_cast<unsigned char>(text[i])} << shift;
    }
    return word;
}

constexpr uint64_t HeadMask(size_t size) {
    return HeadWord(std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", size < 8 ? size : 8));
}

struct Keyword {
    constexpr Keyword(std::string_view t, ReplyHandler h)
        : text(t), handler(h), head(HeadWord(t)), mask(HeadMask(t.size())) {}
    std::string_view text;
    ReplyHandler handler;
    uint64_t head;
    uint64_t mask;
};

// Compares in line: the tables' texts are short and most texts differ in their first bytes.
bool StartsWith(const char* text, std::string_view prefix) {
    for (char c : prefix) {
        if (*text++ != c) return false;
    }
    return true;
}

// The end of the line text starts on: its LF, or null while the line is incomplete.
const char* LineEnd(const char* text) {
    return strchr(text, '\n');
}

template <size_t N>
const Keyword* FindKeyword(const Keyword (&table)[N], const char* text) {
    // A whole line of eight bytes or more is read a word at a time.
    const char* lf = LineEnd(text);
    if (lf && lf - text >= 8) {
        const auto length = static_cast<size_t>(lf - text);
        uint64_t head = 0;
        memcpy(&head, text, sizeof(head));
        for (const Keyword& k : table) {
            if ((head & k.mask) != k.head) continue;
            const size_t n = k.text.size();
            if (n <= 8 || (n <= length && memcmp(text + 8, k.text.data() + 8, n - 8) == 0))
                return &k;
        }
        return nullptr;
    }
    for (const Keyword& k : table)
        if (text[0] == k.text[0] && StartsWith(text, k.text)) return &k;
    return nullptr;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number at text, stopping at the first non-digit; saturates rather than wraps.
uint32_t Decimal(const char* text) {
    uint64_t v = 0;
    for (; IsDigit(*text); ++text) {
        v = v * 10 + static_cast<uint64_t>(*text - '0');
        if (v > 0xFFFFFFFF) return 0xFFFFFFFF;
    }
    return static_cast<uint32_t>(v);
}

// The value of a line: after its '=', or in an inquiry reply the line after the keyword's.
// Null when the line has no separator.
const char* ValueOf(const char* text, const LmReplyState* state) {
    if (state->modeFlags & kReplyModeInquiry) {
        const char* lf = LineEnd(text);
        return lf ? lf + 1 : nullptr;
    }
    for (const char* p = text; *p && *p != '\n'; ++p)
        if (*p == '=') return p + 1;
    return nullptr;
}

LmStatusVariable* JobInfoVariable(LmPortContext* context) {
    return Lm_TableSlot(context->statusVariables, context->modelMask, kJobInfoSlot);
}

void PutU32(uint8_t* block, size_t offset, uint32_t value) {
    memcpy(block + offset, &value, sizeof(value));
}

uint32_t GetU32(const uint8_t* block, size_t offset) {
    uint32_t value = 0;
    memcpy(&value, block + offset, sizeof(value));
    return value;
}

// ---- line handlers ----

int SkipLine(const char* text, const char** cursor, LmReplyState*, LmPortContext*, uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    return 1;
}

constexpr size_t kDisplayUnits = 64;
constexpr size_t kDisplayShown = 32;
struct DisplayValue {
    uint32_t length;  // always 16: the panel's line length
    char16_t units[kDisplayUnits];
};
static_assert(sizeof(DisplayValue) == 132);

int Display(const char* text, const char** cursor, LmReplyState*, LmPortContext* context,
            uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    if (!Lm_StatusVariableAt(context, kDisplaySlot)) return 0;
    *cursor = lf + 1;
    if (text[0] != '=' || text[1] != '"') return 1;
    const char* start = text + 2;
    const char* end = start;
    while (end != lf && *end != '\r')
        ++end;
    // The panel's own lines are short: they convert in place; a longer one in a heap block.
    int bytes = static_cast<int>(end - start);
    char16_t local[128];
    char16_t* wide = local;
    if (bytes > static_cast<int>(std::size(local))) {
        wide = static_cast<char16_t*>(Lm_Alloc(static_cast<size_t>(bytes) * sizeof(char16_t)));
        if (!wide) return 1;
    }
    int units = bytes ? MultiByteToWideChar(CP_UTF8, 0, start, bytes, wide, bytes) : 0;
    if (bytes && units <= 0) {
        if (wide != local) Lm_FreeBlock(wide);
        return 1;
    }
    // The character before the line end is the closing quote.
    size_t n = units > 0 ? static_cast<size_t>(units) - 1 : 0;
    if (n > kDisplayShown) n = kDisplayShown;
    DisplayValue value{};
    value.length = 16;
    memcpy(value.units, wide, n * sizeof(char16_t));
    if (wide != local) Lm_FreeBlock(wide);
    // The second half of the panel framed by these two marks is blank on the printer's panel.
    if (value.units[16] == 0xE001 && value.units[31] == 0xE002) {
        for (size_t i = 16; i < 32; ++i)
            value.units[i] = u' ';
    }
    Lm_SetStatusVariableAt(context, kDisplaySlot, &value, sizeof(value));
    return 1;
}

// A fresh zeroed job buffer in the state, the previous one freed.
void NewJobBuffer(LmReplyState* state, LmPortContext* context, const LmStatusVariable* variable) {
    // A buffer the state still holds, or the one the last job's information gave up, is
    // cleared rather than freed and allocated again: every job's START and END take one.
    if (!state->jobInfo && context->spareJobInfo && variable->size == kJobInfoSize) {
        state->jobInfo = context->spareJobInfo;
        state->jobInfoSize = kJobInfoSize;
        context->spareJobInfo = nullptr;
    }
    if (state->jobInfo && state->jobInfoSize == variable->size) {
        memset(state->jobInfo, 0, state->jobInfoSize);
        return;
    }
    if (state->jobInfoSize) Lm_FreeBlock(state->jobInfo);
    state->jobInfo = static_cast<uint8_t*>(Lm_Alloc(variable->size));
    state->jobInfoSize = state->jobInfo ? variable->size : 0;
}

int JobStart(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
             uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    LmPortLock lock(context);
    if (LmStatusVariable* v = JobInfoVariable(context)) {
        NewJobBuffer(state, context, v);
        // Or-ed, not added: a second START in one reply must not carry into the end bit.
        state->jobFlags =
            (state->jobFlags & ~uint32_t{LMVAR_JOB_ENDED}) | LMVAR_JOB_STARTED | kJobKeep;
    }
    lock.Unlock();
    *cursor = lf + 1;
    return 1;
}

int JobEnd(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
           uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    LmPortLock lock(context);
    context->pageCounter = 0;
    LmStatusVariable* v = JobInfoVariable(context);
    if (v && v->data) {
        NewJobBuffer(state, context, v);
        const LmJobInfoNode* first = context->jobInfoQueue ? context->jobInfoQueue->first : nullptr;
        uint32_t flags = v->flags & ~kJobKeep;
        if (first && first->snapshot) flags |= kJobKeep;
        state->jobFlags = flags | LMVAR_JOB_ENDED;
    }
    lock.Unlock();
    *cursor = lf + 1;
    return 1;
}

LmStatusVariable* NewSnapshot(uint8_t* data, uint32_t flags) {
    auto* s = static_cast<LmStatusVariable*>(Lm_Alloc(sizeof(LmStatusVariable)));
    if (!s) return nullptr;
    s->data = data;
    s->flags = flags;
    s->changed = 1;
    return s;
}

void LinkNode(LmJobInfoQueue* queue, LmJobInfoNode* node) {
    LmJobInfoNode** tail = &queue->first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    ++queue->count;
}

// The variable takes the state's job buffer and flags; its old data goes, and no snapshot of
// the queue refers to it any more.
void TakeJobInfo(LmReplyState* state, LmPortContext* context, LmStatusVariable* v) {
    if (v->data && context->jobInfoQueue) {
        for (LmJobInfoNode* n = context->jobInfoQueue->first; n; n = n->next)
            if (n->snapshot && n->snapshot->data == v->data) n->snapshot->data = nullptr;
    }
    if (v->data && !context->spareJobInfo && v->size == kJobInfoSize) {
        context->spareJobInfo = static_cast<uint8_t*>(v->data);
    } else {
        Lm_FreeBlock(v->data);
    }
    v->data = state->jobInfo;
    v->flags = state->jobFlags;
    Lm_MarkChanged(context, v);
    state->jobInfo = nullptr;
    state->jobInfoSize = 0;
}

// Hands the state's job buffer, with the job id, to the job-information variable and the queue
// as the job's start or end; 0 when memory ran out.
int HandOverJobInfo(LmReplyState* state, LmPortContext* context, LmStatusVariable* v, DWORD jobId) {
    uint8_t* info = state->jobInfo;
    PutU32(info, kJobInfoJobId, jobId);
    LmJobInfoQueue* queue = context->jobInfoQueue;
    if (!queue) return 0;
    bool ended = state->jobFlags & LMVAR_JOB_ENDED;
    bool started = state->jobFlags & LMVAR_JOB_STARTED;
    if (v->data && ended) {
        TakeJobInfo(state, context, v);
        context->pageCounter = 0;
        context->coverage.skipNextPageCounts = 1;
        return 1;
    }
    if (started && !ended && (v->flags & LMVAR_JOB_STARTED) && !(v->flags & LMVAR_JOB_ENDED)) {
        // A second job started while the first is still reported: it waits in the queue.
        LmStatusVariable* s = NewSnapshot(info, state->jobFlags);
        auto* node = s ? static_cast<LmJobInfoNode*>(Lm_Alloc(sizeof(LmJobInfoNode))) : nullptr;
        if (!node) {
            Lm_FreeBlock(s);
            return 0;
        }
        node->snapshot = s;
        LinkNode(queue, node);
        state->jobInfo = nullptr;
        state->jobInfoSize = 0;
        return 1;
    }
    // The first job reported: the queue starts again with a copy of its record. A queue holding
    // only an earlier job's own copy takes the new record into that copy's blocks.
    LmJobInfoNode* only = queue->first;
    if (only && !only->next && only->snapshot && only->snapshot->data &&
        only->snapshot->data != v->data) {
        LmStatusVariable* s = only->snapshot;
        void* copy = s->data;
        memcpy(copy, info, kJobInfoSize);
        *s = LmStatusVariable{};
        s->data = copy;
        s->flags = state->jobFlags;
        s->changed = 1;
        queue->count = 1;
        context->pageCounter = 0;
        TakeJobInfo(state, context, v);
        return 1;
    }
    auto* copy = static_cast<uint8_t*>(Lm_Alloc(kJobInfoSize));
    LmStatusVariable* s = copy ? NewSnapshot(copy, state->jobFlags) : nullptr;
    auto* node = s ? static_cast<LmJobInfoNode*>(Lm_Alloc(sizeof(LmJobInfoNode))) : nullptr;
    context->pageCounter = 0;
    if (!node) {
        Lm_FreeBlock(s);
        Lm_FreeBlock(copy);
        TakeJobInfo(state, context, v);
        return 0;
    }
    memcpy(copy, info, kJobInfoSize);
    Lm_ClearJobInfoQueue(context);
    TakeJobInfo(state, context, v);
    node->snapshot = s;
    LinkNode(queue, node);
    return 1;
}

// The job's information handed to the spooler's job; 0 when the queue could not take it.
int CommitJobInfo(LmReplyState* state, LmPortContext* context, DWORD jobId) {
    LmPortLock lock(context);
    LmStatusVariable* v = JobInfoVariable(context);
    bool ended = v && v->data && state->jobInfo && (state->jobFlags & LMVAR_JOB_ENDED);
    int taken = 1;
    if (v && state->jobInfo) taken = HandOverJobInfo(state, context, v, jobId);
    lock.Unlock();
    // The status manager's readers see the job's end before the next job's start.
    if (ended && taken) Sleep(100);
    return taken;
}

constexpr size_t kJobNameLength = 32;
constexpr char kSpoolerJobPrefix[] = "\"MSJOB ";

int JobName(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
            uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    const char* value = ValueOf(text, state);
    if (!value) return 1;
    DWORD jobId = 0;
    if (StartsWith(value, kSpoolerJobPrefix)) {
        jobId = Decimal(value + sizeof(kSpoolerJobPrefix) - 1);
    } else {
        if (context->isPostScriptJob && context->ignoreNextJobName) {
            context->ignoreNextJobName = 0;
            return 1;
        }
        if (value[0] != '"' && !StartsWith(value, "03")) return 0;
        // Job-control identifiers are compared whole: those of the GUID form run to 32.
        char name[kJobNameLength + 1] = {};
        const char* p = value[0] == '"' ? value + 1 : value;
        for (size_t i = 0; i < kJobNameLength && p != lf && *p != '"' && *p != '\r'; ++i, ++p)
            name[i] = *p;
        uint32_t mode = (state->jobFlags & LMVAR_JOB_ENDED) ? 2 : 1;
        jobId = status_ports::FindJobByName(name, mode, context);
        if (!jobId) return 1;
    }
    return CommitJobInfo(state, context, jobId);
}

int ColourPages(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
                uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    LmPortLock lock(context);
    LmCoverage& c = context->coverage;
    const char* value = ValueOf(text, state);
    if (c.skipNextPageCounts != 1 && value) {
        uint32_t pages = Decimal(value);
        c.colourPagesTotal += pages;
        c.lastColourPages = pages;
    }
    return 1;
}

int MonoPages(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
              uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    LmPortLock lock(context);
    LmCoverage& c = context->coverage;
    const char* value = ValueOf(text, state);
    if (c.skipNextPageCounts == 1) {
        c.skipNextPageCounts = 0;
    } else if (value) {
        uint32_t pages = Decimal(value);
        c.monoPagesTotal += pages;
        c.cyanCoverageSum += c.lastColourPages * c.cyanCoverage;
        c.magentaCoverageSum += c.lastColourPages * c.magentaCoverage;
        c.yellowCoverageSum += c.lastColourPages * c.yellowCoverage;
        c.blackCoverageSum += (pages + c.lastColourPages) * c.blackCoverage;
        c.yellowCoverage = c.magentaCoverage = c.cyanCoverage = c.blackCoverage = 0;
        c.lastColourPages = 0;
    }
    return 1;
}

int Coverage(const char* text, const char** cursor, LmReplyState*, LmPortContext* context,
             uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    LmPortLock lock(context);
    LmCoverage& c = context->coverage;
    if (c.skipNextPageCounts != 1 && text[0] == ' ' && text[1] != '\n' && text[2] != '\n') {
        uint32_t* colour = nullptr;
        switch (text[1]) {
            case 'C':
                colour = &c.cyanCoverage;
                break;
            case 'M':
                colour = &c.magentaCoverage;
                break;
            case 'Y':
                colour = &c.yellowCoverage;
                break;
            case 'K':
                colour = &c.blackCoverage;
                break;
            default:
                break;
        }
        if (colour) *colour = Decimal(text + 3);
    }
    return 1;
}

int Cancelled(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
              uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    *cursor = lf + 1;
    const char* value = ValueOf(text, state);
    LmPortLock lock(context);
    if (!value || *value == '\r' || *value == '\n') {
        if (context->isPostScriptJob) {
            context->ignoreNextJobName = 1;
        } else {
            status_ports::UpdateJobStatus(context, kJobStatusCancelled, TRUE);
        }
    } else if (StartsWith(value, "HOST_CALCELED") || StartsWith(value, "HOST_CANCELED")) {
        // The printer's firmware has sent both spellings.
        context->jobEndSeen = 1;
        status_ports::FinishJobs(context, 1);
    }
    return 1;
}

// ---- variable handlers ----

struct ValueName {
    std::string_view text;
    uint32_t value;
};

// Stores the number the value names into the variable; the entry is taken either way.
template <size_t N>
int StoreNamedValue(const char* text, const LmReplyState* state, LmPortContext* context,
                    size_t variable, const ValueName (&names)[N]) {
    const char* value = ValueOf(text, state);
    if (!value) return 1;
    for (const ValueName& n : names) {
        if (StartsWith(value, n.text)) {
            Lm_SetStatusNumberAt(context, variable, n.value);
            break;
        }
    }
    return 1;
}

constexpr ValueName kPaperTypes[] = {
    {"NORMAL", 16}, {"HEAVY", 18}, {"OHP", 2},      {"CARD", 3},    {"RECYCLE", 16},
    {"COATED", 17}, {"LABEL", 6},  {"ENVELOPE", 7}, {"MLIGHT", 11}, {"COATED2", 17},
    {"SHEAVY", 18}, {"NOSEL", 14}, {"USER", 19},
};
constexpr ValueName kOnOff[] = {{"ON", 1}, {"OFF", 0}};
constexpr ValueName kFeedDirections[] = {{"SHORT", 0}, {"LONG", 1}};
constexpr ValueName kOutBins[] = {{"OUTTRAY1", 1}, {"OUTTRAY2", 2}};

bool EntryComplete(const char* text, const LmReplyState* state) {
    if (state->modeFlags & kReplyModeInquiry) return true;  // the whole reply is there
    return LineEnd(text) != nullptr;
}

int Paper(const char* text, const char**, LmReplyState* state, LmPortContext* context, uint32_t*) {
    if (!EntryComplete(text, state)) return 0;
    if (StartsWith(text, "TYPE")) {
        const char* digits = text + 4;
        static constexpr size_t kTrayVariables[] = {
            Lm_StatusSlot("OppPaperType1"), Lm_StatusSlot("OppPaperType2"),
            Lm_StatusSlot("OppPaperType3"), Lm_StatusSlot("OppPaperType4")};
        size_t variable = Lm_StatusSlot("OppPaperType");
        if (IsDigit(*digits)) {
            uint32_t tray = Decimal(digits);
            if (tray == 5) return 1;  // the fifth tray has no variable
            if (tray >= 1 && tray <= 4) variable = kTrayVariables[tray - 1];
        }
        return StoreNamedValue(text, state, context, variable, kPaperTypes);
    }
    if (StartsWith(text, "SORT"))
        return StoreNamedValue(text, state, context, Lm_StatusSlot("OppPaperSort"), kOnOff);
    return 1;
}

int InTray(const char* text, const char**, LmReplyState* state, LmPortContext* context, uint32_t*) {
    if (!EntryComplete(text, state)) return 0;
    if (StartsWith(text, "MTDIR"))
        return StoreNamedValue(text, state, context, Lm_StatusSlot("OppIntrayMTDir"),
                               kFeedDirections);
    return 1;
}

int PowerSaveTime(const char* text, const char**, LmReplyState* state, LmPortContext* context,
                  uint32_t*) {
    if (!EntryComplete(text, state)) return 0;
    if (text[0] == '2') return 1;  // the second timer has no variable
    const char* value = ValueOf(text, state);
    if (value && IsDigit(*value))
        Lm_SetStatusNumberAt(context, Lm_StatusSlot("OppPowerSaveTime"), Decimal(value));
    return 1;
}

int OutBin(const char* text, const char**, LmReplyState* state, LmPortContext* context, uint32_t*) {
    if (!EntryComplete(text, state)) return 0;
    return StoreNamedValue(text, state, context, Lm_StatusSlot("OppOuttray"), kOutBins);
}

int TakeEntry(const char* text, const char**, LmReplyState* state, LmPortContext*, uint32_t*) {
    return EntryComplete(text, state) ? 1 : 0;
}

constexpr Keyword kVariableKeywords[] = {
    {"COPIES", TakeEntry},       {"ORIENTATION", TakeEntry},
    {"RET", TakeEntry},          {"ECONOMODE", TakeEntry},
    {"INTRAY", InTray},          {"POWERSAVETIME", PowerSaveTime},
    {"POWERSAVE", TakeEntry},    {"PAPER", Paper},
    {"TIMEOUT", TakeEntry},      {"DUPLEX", TakeEntry},
    {"BINDPOSITION", TakeEntry}, {"OUTBIN", OutBin},
};

// ---- configuration handlers ----

// The start of the entry after the one text is in, past its TAB-led continuation lines; null
// while the text ends before it is known.
const char* NextEntry(const char* text) {
    const char* lf = LineEnd(text);
    while (lf) {
        const char* next = lf + 1;
        if (*next == '\0') return nullptr;
        if (*next != '\t') return next;
        lf = LineEnd(next);
    }
    return nullptr;
}

int ConfigDuplex(const char* text, const char**, LmReplyState*, LmPortContext* context, uint32_t*) {
    if (!LineEnd(text)) return 0;
    Lm_SetOption(LMOPT_DUPLEX, LMOPT_DUPLEX, 0, context);
    return 1;
}

int ConfigInTray(const char* text, const char**, LmReplyState*, LmPortContext* context, uint32_t*) {
    const char* lf = LineEnd(text);
    if (!lf) return 0;
    if (!IsDigit(text[0]) || strncmp(text + 1, "TYPE", 4) != 0) return 1;
    uint32_t tray = Decimal(text);
    const char* value = nullptr;
    for (const char* p = text; *p && p != lf; ++p) {
        if (*p == '=') {
            value = p + 1;
            break;
        }
    }
    if (!value) return 1;
    uint16_t trayClass = 0;
    if (StartsWith(value, "LARGE")) trayClass = 3;
    if (StartsWith(value, "NORMAL")) trayClass = 2;
    if (!trayClass) return 1;
    LmPortLock lock(context);
    LmStatusVariable* v = Lm_StatusVariableAt(context, Lm_StatusSlot("PrinterBinConfig"));
    if (v && v->data) {
        auto* block = static_cast<uint8_t*>(v->data);
        uint32_t count = GetU32(block, 0);
        if (count > Lm_Model().feederCount) count = Lm_Model().feederCount;
        for (uint32_t i = 0; i < count; ++i) {
            BinConfigEntry e;
            memcpy(&e, block + 4 + i * sizeof(e), sizeof(e));
            if (e.feeder != tray || e.trayClass == trayClass) continue;
            e.trayClass = trayClass;
            memcpy(block + 4 + i * sizeof(e), &e, sizeof(e));
            Lm_MarkChanged(context, v);
        }
    }
    return 1;
}

// The output trays: a second output tray is OUTTRAY2 named anywhere in the entry, on its line or
// on a continuation line, whichever layout the printer uses.
int ConfigOutTrays(const char* text, const char**, LmReplyState*, LmPortContext* context,
                   uint32_t*) {
    const char* end = NextEntry(text);
    if (!end) return 0;
    bool second = false;
    for (const char* p = text; p + 8 <= end && !second; ++p)
        second = strncmp(p, "OUTTRAY2", 8) == 0;
    if (second) {
        Lm_SetOption(LMOPT_OUTTRAY2, LMOPT_OUTTRAY2, 0, context);
    } else {
        Lm_RemoveOption(LMOPT_OUTTRAY2, LMOPT_OUTTRAY2, context);
    }
    return 1;
}

int SkipEntry(const char* text, const char**, LmReplyState*, LmPortContext*, uint32_t*) {
    return LineEnd(text) ? 1 : 0;
}

constexpr Keyword kConfigKeywords[] = {
    {"INTRAY", ConfigInTray}, {"DUPLEX", ConfigDuplex}, {"OUT TRAYS", ConfigOutTrays},
    {"PAPER", SkipEntry},     {"LANGUAGES", SkipEntry}, {"USTATUS", SkipEntry},
    {"MEMORY", SkipEntry},
};

constexpr Keyword kStatusKeywords[] = {
    {"CODE", SkipLine}, {"DISPLAY", Display}, {"ONLINE", SkipLine}};
constexpr Keyword kEndOfJobKeywords[] = {{"END", SkipLine}, {"NAME", JobName}, {"PAGE", SkipLine}};
// The lines of every page's report first: a job's start and end come once.
constexpr Keyword kJobKeywords[] = {
    {"COVERAGE", Coverage}, {"COLORPAGE", ColourPages},
    {"BWPAGE", MonoPages},  {"START", JobStart},
    {"END", JobEnd},        {"NAME", JobName},
    {"PAGE", SkipLine},     {"CANCELED", Cancelled},
    {"RESULT", Cancelled},
};

// No keyword is the start of another, so that the order of a table decides nothing but speed.
template <size_t N>
constexpr bool KeywordsTellApart(const Keyword (&table)[N]) {
    for (const Keyword& a : table)
        for (const Keyword& b : table)
            if (&a != &b && b.text.starts_with(a.text)) return false;
    return true;
}
static_assert(KeywordsTellApart(kJobKeywords));

// ---- command handlers ----

template <size_t N>
int KeywordLines(const Keyword (&table)[N], const char* text, const char** cursor,
                 LmReplyState* state, LmPortContext* context, uint32_t* replyFlags) {
    const char* p = text;
    while (*p && *p != kFormFeed) {
        const Keyword* k = FindKeyword(table, p);
        if (!k) break;
        const char* next = p;
        if (!k->handler(p + k->text.size(), &next, state, context, replyFlags)) break;
        // Progress: what is left may read as the text carried before without being it.
        state->hasPending = 0;
        p = next;
    }
    *cursor = p;
    return *p == kFormFeed ? PJL_REPLY_COMPLETE : PJL_REPLY_MORE;
}

template <size_t N>
int Entries(const Keyword (&table)[N], const char* text, const char** cursor, LmReplyState* state,
            LmPortContext* context, uint32_t* replyFlags) {
    const char* p = text;
    while (*p && *p != kFormFeed) {
        if (const Keyword* k = FindKeyword(table, p)) {
            const char* unused = p;
            int taken = k->handler(p + k->text.size(), &unused, state, context, replyFlags);
            if (!taken && !state->discarding) break;
            if (taken) state->hasPending = 0;
        }
        const char* next = NextEntry(p);
        if (!next) break;
        state->hasPending = 0;
        p = next;
    }
    *cursor = p;
    return *p == kFormFeed ? PJL_REPLY_COMPLETE : PJL_REPLY_MORE;
}

int StatusReply(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
                uint32_t* replyFlags) {
    return KeywordLines(kStatusKeywords, text, cursor, state, context, replyFlags);
}

int EndOfJobReply(const char* text, const char** cursor, LmReplyState* state,
                  LmPortContext* context, uint32_t* replyFlags) {
    return KeywordLines(kEndOfJobKeywords, text, cursor, state, context, replyFlags);
}

int JobReply(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
             uint32_t* replyFlags) {
    return KeywordLines(kJobKeywords, text, cursor, state, context, replyFlags);
}

int PageReply(const char* text, const char** cursor, LmReplyState*, LmPortContext* context,
              uint32_t*) {
    *cursor = text;
    uint32_t page = Decimal(text);
    const char* lf = LineEnd(text);
    if (page != 0 && lf && lf[1] == kFormFeed) {
        LmPortLock lock(context);
        LmStatusVariable* v = JobInfoVariable(context);
        if (v && v->data) {
            auto* info = static_cast<uint8_t*>(v->data);
            Lm_MarkChanged(context, v);
            if (GetU32(info, kJobInfoPages) == 0) context->pageCounter = 0;
            if (page != context->pageCounter) {
                // A number below the last one is a restart of the count, never a loss.
                uint32_t added = page > context->pageCounter ? page - context->pageCounter : page;
                PutU32(info, kJobInfoPages, GetU32(info, kJobInfoPages) + added);
                context->pageCounter = page;
            }
        }
        lock.Unlock();
        *cursor = lf + 1;
        return PJL_REPLY_COMPLETE;
    }
    return *text == kFormFeed ? PJL_REPLY_COMPLETE : PJL_REPLY_MORE;
}

constexpr size_t kPageCountSkip = 10;  // "PAGECOUNT="

int PageCountReply(const char* text, const char** cursor, LmReplyState*, LmPortContext* context,
                   uint32_t*) {
    *cursor = text;
    const char* lf = LineEnd(text);
    if (lf && lf[1] == kFormFeed) {
        size_t length = static_cast<size_t>(lf - text);
        if (length > kPageCountSkip && IsDigit(text[kPageCountSkip])) {
            LmPortLock lock(context);
            Lm_SetStatusNumberAt(context, Lm_StatusSlot("PageCount"),
                                 Decimal(text + kPageCountSkip));
        }
        *cursor = lf + 1;
        return PJL_REPLY_COMPLETE;
    }
    if (*text == kFormFeed) return PJL_REPLY_COMPLETE;
    // Any other layout is passed over to its form feed.
    if (const char* ff = lf ? strchr(lf, kFormFeed) : nullptr) {
        *cursor = ff;
        return PJL_REPLY_COMPLETE;
    }
    return PJL_REPLY_MORE;
}

int VariablesReply(const char* text, const char** cursor, LmReplyState* state,
                   LmPortContext* context, uint32_t* replyFlags) {
    int result = Entries(kVariableKeywords, text, cursor, state, context, replyFlags);
    if (result == PJL_REPLY_COMPLETE && replyFlags) *replyFlags |= kReplyFlagVariables;
    return result;
}

int InquiryReply(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
                 uint32_t* replyFlags) {
    const char* ff = strchr(text, kFormFeed);
    if (!ff) {
        *cursor = text;
        return PJL_REPLY_MORE;
    }
    state->modeFlags |= kReplyModeInquiry;
    const char* p = text;
    for (const Keyword& k : kVariableKeywords) {
        if (!StartsWith(p, k.text)) continue;
        p += k.text.size();
        const char* unused = p;
        k.handler(p, &unused, state, context, replyFlags);
    }
    state->modeFlags &= ~kReplyModeInquiry;
    *cursor = ff;
    return PJL_REPLY_COMPLETE;
}

int ConfigReply(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
                uint32_t* replyFlags) {
    if (state->lastResult == PJL_REPLY_COMPLETE) {
        Lm_RemoveOption(LMOPT_REMOVED_BY_CONFIG, LMOPT_REMOVED_BY_CONFIG, context);
        Lm_RemoveOption(LMOPT_DUPLEX, LMOPT_DUPLEX, context);
    }
    return Entries(kConfigKeywords, text, cursor, state, context, replyFlags);
}

constexpr char kInquiry[] = "@PJL INQUIRE";

constexpr PjlReplyCommand kEmptyCommand = {{}, nullptr};

// The rest of a reply is carried from read to read, in the port's partial reply and as the
// state's pending text. Their blocks hold at least this much, so that the rest of a read of
// the port's size fits the block the last one left, and no read allocates.
constexpr size_t kCarriedBlock = 2048;

// Copies text into *block, reused when its capacity (at least kCarriedBlock, or the length of
// the text it holds) takes it; false when memory runs out.
bool CarryText(char** block, const char* text, size_t length) {
    if (*block) {
        const size_t held = strlen(*block) + 1;
        if (length + 1 <= (held > kCarriedBlock ? held : kCarriedBlock)) {
            memcpy(*block, text, length + 1);
            return true;
        }
        Lm_FreeBlock(*block);
    }
    *block = static_cast<char*>(Lm_Alloc(length + 1 > kCarriedBlock ? length + 1 : kCarriedBlock));
    if (!*block) return false;
    memcpy(*block, text, length + 1);
    return true;
}

}  // namespace

constexpr std::string_view kPjlPrefix = "@PJL ";

constexpr PjlReplyCommand PjlReplyCommandTable[] = {
    {"@PJL INFO STATUS", StatusReply},       {"@PJL USTATUS EOJ", EndOfJobReply},
    {"@PJL USTATUS DEVICE", StatusReply},    {"@PJL USTATUS JOB", JobReply},
    {"@PJL USTATUS PAGE", PageReply},        {"@PJL INFO PAGECOUNT", PageCountReply},
    {"@PJL INFO VARIABLES", VariablesReply}, {kInquiry, InquiryReply},
    {"@PJL INFO CONFIG", ConfigReply},
};

constexpr bool CommandsTellApart() {
    for (const PjlReplyCommand& a : PjlReplyCommandTable) {
        if (!a.text.starts_with(kPjlPrefix) || a.text.size() <= kPjlPrefix.size()) return false;
        for (const PjlReplyCommand& b : PjlReplyCommandTable)
            if (&a != &b && b.text.starts_with(a.text)) return false;
    }
    return true;
}
static_assert(CommandsTellApart());

namespace {

// Each command's bytes after the prefix as a head word and mask: a whole line is matched
// against the table a word at a time, its rest compared only for the command whose head it has.
struct CommandHead {
    uint64_t head;
    uint64_t mask;
};
constexpr size_t kCommandCount = std::size(PjlReplyCommandTable);

constexpr auto kCommandHeads = [] {
    std::array<CommandHead, kCommandCount> heads{};
    for (size_t i = 0; i < kCommandCount; ++i) {
        const std::string_view rest = PjlReplyCommandTable[i].text.substr(kPjlPrefix.size());
        heads[i] = {HeadWord(rest), HeadMask(rest.size())};
    }
    return heads;
}();

// A line this long holds a whole word after the prefix, its line feed the word's last byte at
// most; no command is shorter.
constexpr size_t kHeadLine = kPjlPrefix.size() + sizeof(uint64_t) - 1;
constexpr bool CommandsFillTheHead() {
    for (const PjlReplyCommand& c : PjlReplyCommandTable)
        if (c.text.size() < kHeadLine) return false;
    return true;
}
static_assert(CommandsFillTheHead());

// The command the whole line at text (ending at its line feed lf) starts with, or null.
const PjlReplyCommand* FindCommand(const char* text, const char* lf) {
    const auto length = static_cast<size_t>(lf - text);
    if (length < kHeadLine || memcmp(text, kPjlPrefix.data(), kPjlPrefix.size()) != 0)
        return nullptr;
    const char* after = text + kPjlPrefix.size();
    uint64_t head = 0;
    memcpy(&head, after, sizeof head);
    constexpr size_t kCompared = kPjlPrefix.size() + sizeof head;
    for (size_t i = 0; i < kCommandCount; ++i) {
        if ((head & kCommandHeads[i].mask) != kCommandHeads[i].head) continue;
        const std::string_view command = PjlReplyCommandTable[i].text;
        // Several commands share a head ("USTATUS "): their few remaining bytes are compared in
        // line, most stopping at the first.
        if (command.size() <= kCompared ||
            (command.size() <= length && StartsWith(text + kCompared, command.substr(kCompared))))
            return &PjlReplyCommandTable[i];
    }
    return nullptr;
}

}  // namespace

namespace {

// Moves to the first form feed: 5 there, 6 at the end of the text.
int DiscardToFormFeed(const char* text, const char** cursor, LmReplyState* state) {
    const char* ff = strchr(text, kFormFeed);
    if (!ff) {
        *cursor = text + strlen(text);
        return PJL_REPLY_MORE;
    }
    state->discarding = 0;
    *cursor = ff;
    return PJL_REPLY_COMPLETE;
}

int Dispatch(const char* text, const char** cursor, LmReplyState* state, LmPortContext* context,
             uint32_t* replyFlags) {
    *cursor = text;
    if (state->discarding) {
        if (*text == '\0') return PJL_REPLY_COMPLETE;
        return DiscardToFormFeed(text, cursor, state);
    }
    if (state->lastResult == PJL_REPLY_MORE && state->currentCommand &&
        state->currentCommand->handler)
        return state->currentCommand->handler(text, cursor, state, context, replyFlags);
    // Only a whole line is a command's; an unfinished one that may become one waits for its end.
    const char* lf = LineEnd(text);
    if (!lf && *text == '@') return PJL_REPLY_MORE;
    if (const PjlReplyCommand* command = lf ? FindCommand(text, lf) : nullptr) {
        state->currentCommand = command;
        // A new reply, whatever the parse before it answered.
        state->lastResult = PJL_REPLY_COMPLETE;
        const char* body = command->handler == InquiryReply ? text + sizeof(kInquiry) : lf + 1;
        return command->handler(body, cursor, state, context, replyFlags);
    }
    state->discarding = 1;
    return DiscardToFormFeed(text, cursor, state);
}

}  // namespace

void Lm_ResetReplyState(LmPortContext* context, LmReplyState* state, bool dropJobBuffer) {
    if (!state) return;
    // Without hasPending the text is not compared; a block of the carried size stays for the
    // next incomplete reply.
    if (state->pendingText && strlen(state->pendingText) >= kCarriedBlock) {
        Lm_FreeBlock(state->pendingText);
        state->pendingText = nullptr;
    }
    if (state->pendingText) state->pendingText[0] = '\0';
    state->hasPending = 0;
    state->currentCommand = &kEmptyCommand;
    state->lastResult = PJL_REPLY_COMPLETE;
    state->discarding = 0;
    state->modeFlags = 0;
    state->jobFlags = 0;
    state->repeatSeen = 0;
    if (!dropJobBuffer || !state->jobInfo) return;
    // The buffer may have been handed to the variable or to the queue's first snapshot.
    const LmStatusVariable* v = context ? JobInfoVariable(context) : nullptr;
    const LmJobInfoNode* first =
        context && context->jobInfoQueue ? context->jobInfoQueue->first : nullptr;
    bool used = (v && v->data == state->jobInfo) ||
                (first && first->snapshot && first->snapshot->data == state->jobInfo);
    if (!used) Lm_FreeBlock(state->jobInfo);
    state->jobInfo = nullptr;
    state->jobInfoSize = 0;
}

bool Lm_CreateReplyState(LmPortContext* context) {
    auto* state = static_cast<LmReplyState*>(Lm_Alloc(sizeof(LmReplyState)));
    if (!state) return false;
    context->replyState = state;
    Lm_ResetReplyState(context, state, true);
    return true;
}

void Lm_FreeReplyState(LmPortContext* context) {
    if (!context->replyState) return;
    Lm_ResetReplyState(context, context->replyState, true);
    Lm_FreeBlock(context->replyState->pendingText);
    Lm_FreeBlock(context->replyState);
    context->replyState = nullptr;
}

void Lm_ClearJobInfoQueue(LmPortContext* context) {
    LmJobInfoQueue* queue = context->jobInfoQueue;
    if (!queue) return;
    const LmStatusVariable* v = JobInfoVariable(context);
    const void* kept = v ? v->data : nullptr;
    for (LmJobInfoNode* node = queue->first; node;) {
        LmJobInfoNode* next = node->next;
        if (node->snapshot) {
            if (node->snapshot->data != kept) Lm_FreeBlock(node->snapshot->data);
            Lm_FreeBlock(node->snapshot);
        }
        Lm_FreeBlock(node);
        node = next;
    }
    queue->first = nullptr;
    queue->count = 0;
}

int Lm_ParsePjlReplies(const char* text, const char** cursor, LmPortContext* context,
                       uint32_t* replyFlags, bool publish) {
    LmReplyState* state = context->replyState;
    *cursor = text;
    if (!state) return PJL_REPLY_STOP;
    int result = Dispatch(text, cursor, state, context, replyFlags);
    LmPortLock lock(context);
    state->lastResult = static_cast<uint32_t>(result);
    int answer = PJL_REPLY_STOP;
    if (result == PJL_REPLY_COMPLETE) {
        if (publish) {
            status_ports::PublishStatusVariables(context);
            status_ports::ResetStatusDefaults(context, 1);
            status_ports::PublishPortStatus(context);
        }
        Lm_ResetReplyState(context, state, publish);
        if (**cursor == kFormFeed) ++*cursor;
        answer = PJL_REPLY_CONSUMED;
    } else if (result == PJL_REPLY_MORE && state->discarding) {
        answer = PJL_REPLY_MORE;
    } else if (result == PJL_REPLY_MORE) {
        const char* rest = *cursor;
        const size_t restLength = strlen(rest);
        bool repeated = state->hasPending && state->repeatSeen && state->pendingText &&
                        strcmp(rest, state->pendingText) == 0;
        if (repeated || restLength > kMaxPendingReply) {
            // Given up: the rest of this reply is thrown away up to its form feed.
            Lm_ResetReplyState(context, state, true);
            state->discarding = 1;
            if (DiscardToFormFeed(rest, cursor, state) == PJL_REPLY_COMPLETE) {
                state->lastResult = PJL_REPLY_COMPLETE;
                Lm_ResetReplyState(context, state, true);
                ++*cursor;
                answer = PJL_REPLY_CONSUMED;
            } else {
                state->lastResult = PJL_REPLY_MORE;
                answer = repeated ? PJL_REPLY_INCOMPLETE : PJL_REPLY_MORE;
            }
        } else {
            state->repeatSeen = state->hasPending ? 1 : 0;
            state->hasPending = CarryText(&state->pendingText, rest, restLength) ? 1 : 0;
            answer = PJL_REPLY_INCOMPLETE;
        }
    }
    return answer;
}

int Lm_ParseReplyRead(LmPortContext* context, const char* bytes, size_t count, uint32_t* replyFlags,
                      bool publish) {
    char* carriedBlock = context->partialReply;
    size_t carried = carriedBlock ? strlen(carriedBlock) : 0;
    size_t fresh = bytes ? strnlen(bytes, count) : 0;
    // A read of the port's own size is joined on the stack; only a longer one takes a block.
    char local[2048];
    size_t need = carried + fresh + 1;
    char* text = need <= sizeof(local) ? local : static_cast<char*>(Lm_Alloc(need));
    if (!text) return PJL_REPLY_STOP;
    if (carried) memcpy(text, carriedBlock, carried);
    if (fresh) memcpy(text + carried, bytes, fresh);
    text[carried + fresh] = '\0';
    context->partialReply = nullptr;
    int result = PJL_REPLY_CONSUMED;
    const char* p = text;
    // A read is parsed under one taking of the port lock: the handlers' own takings of it are
    // then the cheap nested ones, and another thread sees the read's replies applied whole.
    LmPortLock lock(context);
    while (*p) {
        const char* cursor = p;
        result = Lm_ParsePjlReplies(p, &cursor, context, replyFlags, publish);
        if (result == PJL_REPLY_CONSUMED) {
            p = cursor;
            continue;
        }
        if (result == PJL_REPLY_INCOMPLETE && *cursor) {
            // The block carried here takes the rest when it fits.
            if (CarryText(&carriedBlock, cursor, strlen(cursor))) {
                context->partialReply = carriedBlock;
                carriedBlock = nullptr;
            }
        }
        break;
    }
    if (carriedBlock) Lm_FreeBlock(carriedBlock);
    lock.Unlock();
    if (text != local) Lm_FreeBlock(text);
    return result;
}

}  // namespace lm

namespace lm {

// The START, END and NAME steps for a job the printer reported without a PJL reply (its job
// table over SNMP): the same buffer, flags and queue as the reply handlers use.
void Lm_BeginJobInfo(LmPortContext* context) {
    const char* cursor = nullptr;
    uint32_t flags = 0;
    if (context->replyState) JobStart("\n", &cursor, context->replyState, context, &flags);
}

void Lm_EndJobInfo(LmPortContext* context) {
    const char* cursor = nullptr;
    uint32_t flags = 0;
    if (context->replyState) JobEnd("\n", &cursor, context->replyState, context, &flags);
}

void Lm_CommitJobInfo(LmPortContext* context, uint32_t jobId) {
    if (context->replyState) CommitJobInfo(context->replyState, context, jobId);
}

}  // namespace lm
