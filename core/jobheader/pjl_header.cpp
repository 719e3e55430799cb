// The PJL job header: UEL, the job mode and code set in UTF-8 mode, the date, time and document
// name comments, then the model's command records in their order with the job attributes at
// the anchor; and the trailer that ends the job. Every line ends in one LF. The header's size
// is bounded by the model's estimate, yet every byte is also checked against the caller's
// buffer, so a header the estimate misjudged fails rather than overrunning it.
#include "core/jobheader/pjl_header.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/job_attributes.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_commands.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

constexpr WCHAR kLineEnd[] = u"\n";
constexpr int kLineEndLength = 1;
constexpr WCHAR kComment[] = u"@PJL COMMENT ";
constexpr WCHAR kJobModeCommand[] = u"@PJL JOB MODE=";
constexpr const char* kEndOfJobWrapped = "@PJL EOJ";
constexpr const char* kEndOfJobBare = "@EOJO";
constexpr int kBookletPlaceholderWrapped = 38;
constexpr int kBookletPlaceholderBare = 20;

// Estimate parts: UEL, the code-set and comment lines with the texts behind them, and each
// attribute by whether the attributes are wrapped.
constexpr LONGLONG kCommentTexts = 3420 + 6842;
constexpr LONGLONG kFixedEstimate = 9 + 84 + 178 + (kCommentTexts + 3 * 13 + 1 + 6 + 5 + 5);
static_assert(kFixedEstimate == 10589);
// The document name has the room the estimate keeps for the comment texts that the date
// ("%02d/%02d/%04d") and the time ("%02d:%02d:%02d") leave; a longer name is cut there, so
// that no name makes the header outgrow its buffer and lose the job.
constexpr int kCommentNameBytes = static_cast<int>(kCommentTexts) - 10 - 8;
struct AttributeEstimate {
    DWORD bit;  // 0: always
    int wrapped;
    int bare;
};
constexpr AttributeEstimate kAttributeEstimates[] = {
    {pjl_cap::kBookletAttribute, 41, 23},
    {pjl_cap::kNupAttribute, 37, 18},
    {pjl_cap::kHostAddressAttribute, 47, 28},
    {pjl_cap::kHostNameAttribute, 66, 47},
    {0, 66, 47},
};
constexpr int kWrappedEstimate = 20;
constexpr int kFaxWrapped = 40;
constexpr int kFaxBare = 21;

struct Capabilities {
    DWORD words[2] = {};
    explicit Capabilities(ModelFile* model) { Ddd_GetCapabilityBits(model, words); }
    bool Has(DWORD bit) const { return Ddd_TestCapabilityBit(words, bit) != 0; }
};

bool CarriesFaxSizes(ModelFile* model) {
    const WORD faxClass = Pjl_GetFaxClass(model);
    return faxClass == kFaxAlways || faxClass == kFaxByJobType;
}

const char* EndOfJobText(ModelFile* model) {
    return Capabilities(model).Has(pjl_cap::kWrappedAttributes) ? kEndOfJobWrapped : kEndOfJobBare;
}

// A number the booklet test reads from the settings container alone; -1 when unreadable.
LONG ContainerValue(const PjlJobContext* context, WORD ddmid) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, context->settings, nullptr, &value) ? value : -1;
}

// Owns a command record for one step of a walk; its release is checked like its read.
class RecordSlot {
  public:
    RecordSlot() = default;
    RecordSlot(const RecordSlot&) = delete;
    RecordSlot& operator=(const RecordSlot&) = delete;
    ~RecordSlot() {
        if (record_) Ddd_FreeRecord(&record_, -1);
    }
    // kDddOk, kDddNotFound at the end of the list, or another reader result.
    int Read(PjlWriterState* state, WORD n) {
        return Ddd_GetRecordByIndex(0, state->model, state->base, ddd::kKindPjlCommand, n,
                                    &record_);
    }
    PjlCommandRecord* get() const { return static_cast<PjlCommandRecord*>(record_); }
    int Release() { return Ddd_FreeRecord(&record_, ddd::kKindPjlCommand); }

  private:
    ModelRecord* record_ = nullptr;
};

// Walks the command records from the first; `visit` answers 0 to go on, else the walk's end
// result. A record the model cannot give ends the walk with kPjlBadRecord; the end of the list
// with `atEnd`.
template <class Visit>
int WalkRecords(PjlWriterState* state, int atEnd, Visit visit) {
    for (DWORD n = 1; n <= std::numeric_limits<WORD>::max(); ++n) {
        RecordSlot slot;
        const int read = slot.Read(state, static_cast<WORD>(n));
        if (read == kDddNotFound) return atEnd;
        if (read != kDddOk) return kPjlBadRecord;
        const int visited = visit(slot.get());
        if (slot.Release() != kDddOk) return kPjlBadRecord;
        if (visited != 0) return visited;
    }
    return atEnd;
}

// 1 when the record is to be written, 0 when it is left out, or an error.
int Selected(PjlWriterState* state, PjlCommandRecord* record, PjlCommandTracker* tracker) {
    if (Pjl_IsDuplicateCommand(record, tracker, state->capabilityWord)) return 0;
    return Pjl_EvaluateConditions(record, state->context);
}

bool IsJobMode(const PjlCommandRecord* record) {
    return record->command && *record->command == kJobModeCommand;
}

// The job attributes in place of the anchor record.
int WriteAnchor(PjlWriterState* state, PjlOut out, DWORD headerLength, const WCHAR* lineEnd) {
    PjlJobContext* context = state->context;
    const auto has = [&](DWORD bit) { return Ddd_TestCapabilityBit(state->capabilities, bit); };
    PjlAppender anchor(out);
    const bool booklet = has(pjl_cap::kBookletByKind)
                             ? ContainerValue(context, setting::kBookletSelect) == 2
                             : ContainerValue(context, setting::kBooklet) == 1;
    if (booklet && ContainerValue(context, setting::kPageLayout) == 2 &&
        has(pjl_cap::kBookletAttribute) && ContainerValue(context, setting::kSignatureMode) == 1) {
        const int written = Pjl_WriteBktpAttr(state, anchor.Next());
        if (!anchor.Add(written)) return anchor.Result();
        if (written > 0) {
            // The placeholder is filled in later at this offset; a known value needs no fill.
            context->bookletOffset = context->bookletValue == 0 ? headerLength : 0;
            anchor.Add(Pjl_PutText(lineEnd, anchor.Next()));
        }
    }
    if (context->writeJobAttributes)
        anchor.Add(Pjl_WriteJobAttributes(state, anchor.Next(), lineEnd));
    const WORD faxClass = Pjl_GetFaxClass(state->model);
    bool destinations = faxClass == kFaxAlways;
    if (faxClass == kFaxByJobType) {
        DWORD jobType = 0, faxKit = 0;
        int r = Pjl_GetDdmidValue(setting::kJobType, context, kDdmUint16, &jobType);
        if (r > 0) r = Pjl_GetDdmidValue(setting::kOptionFaxKit, context, kDdmUint32, &faxKit);
        if (!anchor.Add(r < 0 ? r : 0)) return anchor.Result();
        destinations = (jobType & 0xFFFF) == kPjlJobTypeFax && faxKit != 0;
    }
    if (destinations)
        anchor.Add(
            Pjl_WriteFaxDestinations(context, state->model, state->base, anchor.Next(), lineEnd));
    return anchor.Result();
}

// Frees the extension library however the header ends.
struct HelperRelease {
    PjlWriterState* state;
    ~HelperRelease() { Pjl_ReleaseHelperLibrary(state); }
};

}  // namespace

int Pjl_WriteJobHeader(ModelFile* model, ModelFile* base, PjlJobContext* context, char* output,
                       DWORD capacity, FaxOneTimeFile* oneTimeFile) {
    if (!output || capacity == 0) return kPjlNoRoom;
    output[0] = 0;
    if (!model || !context) return kPjlMissingArgument;
    context->bookletOffset = 0;
    PjlWriterState state{context, model, base, nullptr, 0, {}, oneTimeFile};
    Ddd_GetCapabilityBits(model, state.capabilities);
    state.capabilityWord = state.capabilities[0];
    HelperRelease release{&state};

    WORD os = 0;
    if (Sys_GetOsCode(&os) == 1 && os != kOs9x4) Pjl_SetStringCodeMode(kPjlStringCodeUtf8);
    PjlCommandTracker tracker{};
    DWORD filtered = 0;
    if (const int r = Pjl_GetDdmidValue(setting::kFilteredMode, context, kDdmUint16, &filtered);
        r < 0)
        return r;
    if ((filtered & 0xFFFF) == 1) tracker.modeBits |= kPjlFilteredMode;
    WCHAR lineEnd[2];
    if (const int r = Pjl_WriteLineEnd(model, base, lineEnd, 2); r < 0) return r;

    PjlAppender header(Pjl_Output(output, capacity));
    header.Add(Pjl_PutUel(header.Next()));
    const bool utf8 = Pjl_GetStringCodeMode() == kPjlStringCodeUtf8;
    if (utf8) {
        header.Add(Pjl_WriteJobModeLine(&state, header.Next(), &tracker, lineEnd));
        header.Add(Pjl_PutPair(u"@PJL SET STRINGCODESET=", u"UTF8", header.Next()));
        header.Add(Pjl_PutText(lineEnd, header.Next()));
    }
    header.Add(Pjl_WriteCommentLines(model, base, header.Next(), context, lineEnd));
    if (header.Result() < 0) return header.Result();

    const int walked = WalkRecords(&state, 0, [&](PjlCommandRecord* record) {
        // The tracker remembers one command only, and filtered records after the job-mode line
        // replace it; the job mode must still go out once.
        if (utf8 && IsJobMode(record)) return 0;
        const int selected = Selected(&state, record, &tracker);
        if (selected <= 0) return selected;
        if (Pjl_IsAnchorRecord(record)) {
            header.Add(
                WriteAnchor(&state, header.Next(), static_cast<DWORD>(header.Total()), lineEnd));
        } else {
            const int written = Pjl_WriteCommandRecord(&state, record, header.Next());
            if (header.Add(written) && written > 0) header.Add(Pjl_PutText(lineEnd, header.Next()));
        }
        return header.Result() < 0 ? header.Result() : 0;
    });
    return walked < 0 ? walked : header.Result();
}

int Pjl_WriteJobModeLine(PjlWriterState* state, PjlOut out, PjlCommandTracker* tracker,
                         const WCHAR* lineEnd) {
    if (!state || !tracker || !lineEnd) return kPjlMissingArgument;
    PjlAppender line(out);
    const int walked = WalkRecords(state, kPjlNotInModel, [&](PjlCommandRecord* record) {
        const int selected = Selected(state, record, tracker);
        if (selected <= 0) return selected;
        if (!IsJobMode(record)) return 0;
        const int written = Pjl_WriteCommandRecord(state, record, line.Next());
        if (line.Add(written) && written > 0) line.Add(Pjl_PutText(lineEnd, line.Next()));
        // The main walk meets this record again and must leave it out.
        constexpr std::u16string_view command = kJobModeCommand;
        command.copy(tracker->command, command.size());
        tracker->command[command.size()] = 0;
        tracker->tracked = 1;
        return 1;
    });
    return walked < 0 ? walked : line.Result();
}

int Pjl_WriteCommentLines(ModelFile*, ModelFile*, PjlOut out, const PjlJobContext* context,
                          const WCHAR* lineEnd) {
    if (!context || !lineEnd) return kPjlMissingArgument;
    char text[32];
    SYSTEMTIME now = {};
    PjlAppender lines(out);
    GetLocalTime(&now);
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
    lines.Add(Pjl_PutPair(kComment, u"DATE=", lines.Next()));
    lines.Add(Pjl_PutAnsi(text, lines.Next()));
    lines.Add(Pjl_PutText(lineEnd, lines.Next()));
    GetLocalTime(&now);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    lines.Add(Pjl_PutPair(kComment, u"TIME=", lines.Next()));
    lines.Add(Pjl_PutAnsi(text, lines.Next()));
    lines.Add(Pjl_PutText(lineEnd, lines.Next()));
    if (Pjl_IsCommentName(context->documentName)) {
        std::u16string name;
        Pjl_CutTextLength(context->documentName, kCommentNameBytes, &name);
        lines.Add(Pjl_PutPair(kComment, u"DNAME=", lines.Next()));
        lines.Add(Pjl_PutText(name.c_str(), lines.Next()));
        lines.Add(Pjl_PutText(lineEnd, lines.Next()));
    }
    return lines.Result();
}

int Pjl_IsCommentName(const WCHAR* documentName) {
    std::string ansi;
    if (!documentName || !Pjl_ToAnsi(documentName, &ansi)) return 0;
    PjlTextRule rule;
    rule.bytes = kPjlNameBytes;
    rule.excludedBytes = kPjlValueEnders;
    return Pjl_CheckTextRanges(ansi.c_str(), rule);
}

int Pjl_IsBktpSuppressed(const DWORD capabilities[2], const PjlJobContext* context) {
    if (!context || !Ddd_TestCapabilityBit(capabilities, pjl_cap::kNoBookletForAccountJobs))
        return 0;
    DWORD jobType = 0;
    return Pjl_GetDdmidValue(setting::kJobType, context, kDdmUint16, &jobType) > 0 &&
                   (jobType & 0xFFFF) == kPjlJobTypeAccount
               ? 1
               : 0;
}

int Pjl_WriteBktpAttr(const PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    if (Pjl_IsBktpSuppressed(state->capabilities, state->context)) return 0;
    const bool wrapped =
        Ddd_TestCapabilityBit(state->capabilities, pjl_cap::kWrappedAttributes) != 0;
    const unsigned value = state->context->bookletValue;
    char text[48];
    if (value != 0) {
        std::snprintf(text, sizeof text, wrapped ? "@PJL SET JOBATTR=\"@BKTP=%u\"" : "@BKTP=%u",
                      value);
    } else {
        // Room for the attribute once its value is known.
        const int spaces = wrapped ? kBookletPlaceholderWrapped : kBookletPlaceholderBare;
        std::memset(text, ' ', static_cast<size_t>(spaces));
        text[spaces] = 0;
    }
    return Pjl_PutAnsi(text, out);
}

int Pjl_EstimateHeaderSize(ModelFile* model, ModelFile*) {
    const auto baseSize =
        static_cast<LONG>(Ddd_GetAttributeNumber(model, ddd::kAttrPjlBaseSize, 4, 0));
    if (baseSize <= 0) return kPjlNoSizes;
    const Capabilities caps(model);
    const bool wrapped = caps.Has(pjl_cap::kWrappedAttributes);
    LONGLONG size = baseSize + kFixedEstimate + (wrapped ? kWrappedEstimate : 0);
    for (const AttributeEstimate& a : kAttributeEstimates) {
        if (a.bit == 0 || caps.Has(a.bit)) size += wrapped ? a.wrapped : a.bare;
    }
    if (CarriesFaxSizes(model)) {
        const int fax = Pjl_FaxHeaderSize(model);
        if (fax < 0) return fax;
        size += fax;
    }
    return size <= std::numeric_limits<int>::max() ? static_cast<int>(size) : kPjlNoSizes;
}

WORD Pjl_GetFaxClass(ModelFile* model) {
    // Ddd_GetFaxClass asks an opened model; the header has the model's files only.
    BYTE stored = 0;
    if (Ddd_ReadAttribute(model, ddd::kAttrFaxClass, 1, 0, &stored) != kDddOk) return kFaxNone;
    return stored <= kFaxByJobType - 1 ? static_cast<WORD>(stored + 1) : kFaxNone;
}

int Pjl_FaxHeaderSize(ModelFile* model) {
    const DWORD a = Ddd_GetAttributeNumber(model, ddd::kAttrFaxFactorA, 2, 0);
    const DWORD b = Ddd_GetAttributeNumber(model, ddd::kAttrFaxFactorB, 2, 0);
    if (a == 0 || b == 0) return kPjlNoSizes;
    const bool wrapped = Capabilities(model).Has(pjl_cap::kWrappedAttributes);
    const LONGLONG size = static_cast<LONGLONG>(a) * b + (wrapped ? kFaxWrapped : kFaxBare);
    return size <= std::numeric_limits<int>::max() ? static_cast<int>(size) : kPjlNoSizes;
}

int Pjl_EndOfJobSize(ModelFile* model, ModelFile*) {
    return kLineEndLength + 1 + 8 + static_cast<int>(std::strlen(EndOfJobText(model))) + 5;
}

int Pjl_WriteEndOfJob(ModelFile* model, ModelFile* base, char* output, DWORD capacity) {
    const PjlOut out = Pjl_Output(output, capacity);
    const int uel = Pjl_PutUel(out);
    if (uel < 0) return uel;
    const PjlOut rest = Pjl_After(out, uel);
    const int line = Pjl_WriteEndOfJobLine(model, base, rest.at, static_cast<DWORD>(rest.room));
    return line < 0 ? line : uel + line;
}

int Pjl_EndOfJobLineSize(ModelFile* model, ModelFile*) {
    return kLineEndLength + static_cast<int>(std::strlen(EndOfJobText(model))) + 5;
}

int Pjl_WriteEndOfJobLine(ModelFile* model, ModelFile* base, char* output, DWORD capacity) {
    WCHAR lineEnd[2];
    if (const int r = Pjl_WriteLineEnd(model, base, lineEnd, 2); r < 0) return r;
    PjlAppender line(Pjl_Output(output, capacity));
    line.Add(Pjl_PutAnsi(EndOfJobText(model), line.Next()));
    line.Add(Pjl_PutText(lineEnd, line.Next()));
    return line.Result();
}

int Pjl_UelSize() {
    return 1 + 8 + 5;
}

int Pjl_WriteUel(char* output, DWORD capacity) {
    return Pjl_PutUel(Pjl_Output(output, capacity));
}

int Pjl_WriteLineEnd(ModelFile*, ModelFile*, WCHAR* buffer, DWORD chars) {
    if (!buffer || chars < 2) return kPjlNoRoom;
    buffer[0] = kLineEnd[0];
    buffer[1] = 0;
    return kLineEndLength;
}
