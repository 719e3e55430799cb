// The job-owner record and its hand-off. The fax code file sits beside the job's answer file,
// which names it; since the answer file's name comes from the job's settings, the code file is
// read (and deleted) only when that name is the driver's own answer file in the user's driver
// data folder. A running job reads it once for all its headers and deletes it at its end.
#include "core/jobheader/job_owner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_header.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_data.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/flavour.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "core/storage/spooler_info.h"
#include "ddm/shared/driver_data_path.h"
#include "plat/owners.h"

namespace {

// Builds a job's owner record: fixed-size ANSI fields for printer, port, user, document, account
// and fax codes, plus a descriptor that points into them. Pjl_BuildJobOwnerRecord allocates the
// record, Pjl_FillJobOwnerRecord fills both from the job's source and settings, and the result
// goes to Pjl_JobOwnerHandOff. The job type and the filtered mode decide the kind and which texts
// are looked up. Fax codes come either from a one-time read that consumes the file, or from an
// OwnerCodeFile shared by the job's calls, which Pjl_DeleteOwnerCodeFile ends.
constexpr char kUnknownUser[] = "UnknownUser";
constexpr WCHAR kCodeFileExtension[] = u".cw";
// Two codes of 33 bytes, 32 characters and a NUL: the first starts at byte 0, the second at byte
// 33.
constexpr size_t kCodeFileBytes = 66;
constexpr size_t kCodePathChars = 260;
constexpr int kResourceChars = 255;
// Owner kinds whose name comes from the kOwnerUser setting; the next table lists those that take
// it from kOwnerInput. Other kinds fall back to the source's user name or the system's.
constexpr WORD kOwnerKindsByUser[] = {1, 4};
constexpr WORD kOwnerKindsByInput[] = {5, 6};

// The context borrows the source's pointers, so it must not outlive the source.
PjlJobContext ContextOf(const JobOwnerSource* source) {
    PjlJobContext context{};
    context.settings = source->settings;
    context.printerRecord = source->printerRecord;
    context.printer = source->printer;
    return context;
}

// Copies an ANSI text into a field of `size` bytes, at most size - 1 of them.
void PutField(char* field, size_t size, const std::string& text) {
    // Clearing the whole field first terminates a shortened text and removes what an earlier,
    // longer one left. The size must be at least 1, or size - 1 below would wrap.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// On a null text or a failed conversion the field stays untouched, so callers that need it empty
// must clear it themselves. An empty text counts as success.
bool PutWide(char* field, size_t size, const WCHAR* text) {
    std::string ansi;
    if (!text || !Pjl_ToAnsi(text, &ansi)) return false;
    PutField(field, size, ansi);
    return true;
}

bool Contains(const WORD* begin, const WORD* end, DWORD value) {
    for (const WORD* v = begin; v != end; ++v) {
        if (*v == value) return true;
    }
    return false;
}

// Text of a code in bytes [from, from + 33) up to its first NUL, at most 32 characters.
void TakeCode(const BYTE* bytes, size_t from, char* code) {
    std::memset(code, 0, kOwnerCodeBytes);
    for (size_t i = 0; i < kOwnerCodeChars && bytes[from + i] != 0; ++i)
        code[i] = static_cast<char>(bytes[from + i]);
}

// The code file beside a fax job's answer file, when the answer file is the driver's.
bool CodeFilePath(const WCHAR* answer, std::u16string* full) {
    std::u16string answerFile;
    if (!Fax_OneTimeFilePath(answer, &answerFile)) return false;
    // The extension is appended to the full answer file name, not swapped for its own, and the
    // finished name is checked again before use.
    const std::u16string name = answerFile + kCodeFileExtension;
    return name.size() < kCodePathChars && Dpf_AllowedPath(name, full);
}

// The two codes of the file; opened without sharing, and deleted when closed if asked.
bool ReadCodes(const std::u16string& full, bool consume, char* firstCode, char* secondCode) {
    // With consume set, the file disappears at CloseHandle, so it is gone even when the read
    // failed.
    const DWORD flags = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_SYSTEM |
                        (consume ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    HANDLE file =
        CreateFileW(full.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The zeroed buffer lets a short file end its codes early: with 10 bytes, the first code has
    // at most 10 characters and the second is empty.
    BYTE bytes[kCodeFileBytes] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes, sizeof bytes, &read, nullptr);
    CloseHandle(file);
    if (!ok) return false;
    TakeCode(bytes, 0, firstCode);
    TakeCode(bytes, kOwnerCodeChars + 1, secondCode);
    return true;
}

}  // namespace

int Pjl_JobOwnerHandOff(const JobOwnerDescriptor*, HANDLE* handle) {
    if (handle) *handle = nullptr;
    return 1;
}

// One-time read for callers without an OwnerCodeFile: the file is opened for deletion on close, so
// the codes cannot be fetched from it again.
int Pjl_ReadOwnerCodeFile(const WCHAR* path, char* firstCode, char* secondCode) {
    if (!path || !firstCode || !secondCode) return 0;
    std::u16string full;
    if (!CodeFilePath(path, &full)) return 0;
    return ReadCodes(full, true, firstCode, secondCode) ? 1 : 0;
}

int Pjl_ReadJobOwnerCodes(const WCHAR* path, OwnerCodeFile* job, char* firstCode,
                          char* secondCode) {
    if (!job || !firstCode || !secondCode) return 0;
    if (!(job->flags & (kOwnerCodesRead | kOwnerCodesEnded))) {
        // Set before the attempt, so a failure is remembered too and later calls answer 0 without
        // touching the disk. The structure must start out zeroed.
        job->flags |= kOwnerCodesRead;
        std::u16string full;
        // The length is checked before reading and leaves room for the terminator. The path is
        // stored after a successful read, so the later deletion touches just a file whose codes
        // were taken.
        if (path && CodeFilePath(path, &full) && full.size() < std::size(job->path) &&
            ReadCodes(full, false, job->firstCode, job->secondCode)) {
            std::memcpy(job->path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
            job->flags |= kOwnerCodesKept;
        }
    }
    if (!(job->flags & kOwnerCodesKept)) return 0;
    std::memcpy(firstCode, job->firstCode, kOwnerCodeBytes);
    std::memcpy(secondCode, job->secondCode, kOwnerCodeBytes);
    return 1;
}

// Answers 1 when the file was deleted, -1 when deletion failed, and 0 when there was no stored
// path or the job had already ended.
int Pjl_DeleteOwnerCodeFile(OwnerCodeFile* job) {
    if (!job || (job->flags & kOwnerCodesEnded)) return 0;
    int result = 0;
    if (job->path[0]) result = DeleteFileW(job->path) ? 1 : -1;
    // The codes are the sender's: nothing of them outlives the job.
    std::memset(job, 0, sizeof *job);
    // Set after the clearing, which wipes the flags as well; it stops a later header from reading
    // the file again.
    job->flags = kOwnerCodesEnded;
    return result;
}

int Pjl_GetOwnerUserName(const JobOwnerSource* source, char* user) {
    if (!source || !user) return 0;
    const PjlJobContext context = ContextOf(source);
    DWORD kind = 0;
    // A negative answer fails the lookup, and the record's filler then writes its placeholder
    // name.
    if (Pjl_GetDdmidNumber(setting::kOwnerKind, &context, kDdmUint16, &kind) < 0) return 0;
    std::u16string text;
    if (Contains(std::begin(kOwnerKindsByUser), std::end(kOwnerKindsByUser), kind) ||
        Contains(std::begin(kOwnerKindsByInput), std::end(kOwnerKindsByInput), kind)) {
        const WORD ddmid = kind == 1 || kind == 4 ? setting::kOwnerUser : setting::kOwnerInput;
        if (Pjl_GetDdmidText(ddmid, &context, &text) < 0) return 0;
    } else if (source->userName) {
        text = source->userName;
    } else {
        WCHAR buffer[257] = {};
        const WCHAR* name = Sys_GetUserName(buffer, 257);
        if (!name) return 0;
        text = name;
    }
    return PutWide(user, kOwnerUserBytes, text.c_str()) ? 1 : 0;
}

// The source's own names come first, and the spooler is asked just for what is missing. If that
// query fails the answer is 0, but a name already written stays in its field.
int Pjl_GetOwnerPrinterPort(const JobOwnerSource* source, char* printer, char* port) {
    if (!source || !printer || !port) return 0;
    const bool hasPrinter = PutWide(printer, kOwnerPrinterBytes, source->printerName);
    const bool hasPort = PutWide(port, kOwnerPortBytes, source->portName);
    if (!hasPrinter) std::memset(printer, 0, kOwnerPrinterBytes);
    if (!hasPort) std::memset(port, 0, kOwnerPortBytes);
    if (hasPrinter && hasPort) return 1;
    GlobalPtr<BYTE> info(Prd_GetPrinterInfo(source->printer, 2));
    if (!info) return 0;
    // The level 2 strings lie in the same buffer as the structure, so they must be converted
    // before info releases it.
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!hasPrinter) PutWide(printer, kOwnerPrinterBytes, level2->pPrinterName);
    if (!hasPort) PutWide(port, kOwnerPortBytes, level2->pPortName);
    return 1;
}

// Joins the feature's name, a resource string and the setting's value: "Code", ": " and "0042"
// would give "Code: 0042". A missing name or join string fails the whole text.
int Pjl_GetOwnerModelText(const JobOwnerSource* source, JobOwnerRecord* record) {
    if (!source || !record || !source->model) return 0;
    int error = 0;
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* feature = nullptr;
    if (!Ddd_GetFeatureInfo(source->model, setting::kZeroPaddedText, &style, &count, &name,
                            &feature, &error))
        return 0;
    // Copied before the feature is freed, so the text does not depend on the model's memory.
    std::u16string text = name ? name : u"";
    Ddd_FreeFeatureInfo(feature);
    WCHAR join[kResourceChars + 1] = {};
    if (text.empty() || !source->resources ||
        LoadStringW(source->resources, flavour::Current().accountJoinStringId, join,
                    kResourceChars + 1) <= 0)
        return 0;
    text += join;
    const PjlJobContext context = ContextOf(source);
    std::u16string value;
    if (Pjl_GetDdmidText(setting::kZeroPaddedText, &context, &value) < 0) return 0;
    text += value;
    return PutWide(record->account, kOwnerAccountBytes, text.c_str()) ? 1 : 0;
}

int Pjl_GetOwnerAccountText(const JobOwnerSource* source, JobOwnerRecord* record) {
    if (!source || !record || !source->model) return 0;
    const PjlJobContext context = ContextOf(source);
    DWORD value = 0;
    if (Pjl_GetDdmidNumber(setting::kOutputBin, &context, kDdmUint16, &value) < 0) return 0;
    int error = 0;
    ModelRecord* item = Ddd_GetValueTarget(source->model, setting::kOutputBin, value, &error);
    if (!item) return 0;
    const ModelText* name = Ddd_GetRecordName(item);
    std::u16string text = name && *name ? **name : std::u16string();
    Ddd_FreeRecord(&item, -1);
    // Keeps the name up to its first carriage return: "Tray 1\rLeft" becomes "Tray 1". Without
    // one, find gives npos and the whole name stays.
    text = text.substr(0, text.find(u'\r'));
    return PutWide(record->account, kOwnerAccountBytes, text.c_str()) ? 1 : 0;
}

int Pjl_FillJobOwnerRecord(const JobOwnerSource* source, JobOwnerRecord* record,
                           JobOwnerDescriptor* descriptor) {
    if (!source || !record || !descriptor) return 0;
    std::memset(record, 0, sizeof *record);
    JobOwnerRecord& r = *record;
    // The result is ignored on purpose of the flow: a missing printer or port leaves an empty
    // field and does not stop the record.
    Pjl_GetOwnerPrinterPort(source, r.printer, r.port);
    if (!Pjl_GetOwnerUserName(source, r.user)) PutField(r.user, kOwnerUserBytes, kUnknownUser);
    if (source->documentName) PutWide(r.document, kOwnerDocumentBytes, source->documentName);

    const PjlJobContext context = ContextOf(source);
    // A missing setting and a failed lookup both read as 0, so an unreadable job type is handled
    // as type 0.
    const auto number = [&](WORD ddmid, WORD type) {
        DWORD value = 0;
        return Pjl_GetDdmidNumber(ddmid, &context, type, &value) > 0 ? value : 0;
    };
    JobOwnerDescriptor& d = *descriptor;
    d = JobOwnerDescriptor{};
    d.version = 1;
    const DWORD jobType = number(setting::kJobType, kDdmUint16);
    if (jobType == kPjlJobTypeFax) {
        d.fax = 1;
        d.kind =
            number(setting::kFaxTimeSwitch, kDdmUint16) == 1 ? kOwnerKindTimedFax : kOwnerKindFax;
        std::u16string answerFile;
        if (Pjl_GetDdmidText(setting::kFaxAnswerFile, &context, &answerFile) < 0) return 0;
        const int codes =
            source->codeFile ? Pjl_ReadJobOwnerCodes(answerFile.c_str(), source->codeFile,
                                                     r.firstCode, r.secondCode)
                             : Pjl_ReadOwnerCodeFile(answerFile.c_str(), r.firstCode, r.secondCode);
        // A fax without its codes gets no record at all, unlike a missing user or document.
        if (!codes) return 0;
        d.firstCode = r.firstCode;
        d.secondCode = r.secondCode;
    } else if (number(setting::kFilteredMode, kDdmUint16) == 1) {
        d.kind = kOwnerKindFiltered;
        std::u16string account;
        if (Pjl_GetDdmidText(setting::kFilteredAccount, &context, &account) > 0)
            PutWide(r.account, kOwnerAccountBytes, account.c_str());
        d.account = r.account;
    } else {
        // Indexed by job type, so the order matters: 2 gives the proof kind, 3 the account kind,
        // and a type of 5 or more falls back to kOwnerKindOther.
        static constexpr DWORD kKinds[] = {kOwnerKindOther, kOwnerKindSecure, kOwnerKindProof,
                                           kOwnerKindAccount, kOwnerKindDelayed};
        d.kind = jobType < std::size(kKinds) ? kKinds[jobType] : kOwnerKindOther;
        if (jobType == kPjlJobTypeAccount) {
            if (!Pjl_GetOwnerModelText(source, &r)) return 0;
        } else {
            // For these types the account text is optional; on failure the field stays empty from
            // the clearing above.
            Pjl_GetOwnerAccountText(source, &r);
        }
        if (d.kind == kOwnerKindDelayed) {
            d.hour = static_cast<BYTE>(number(setting::kDelayHour, kDdmByte));
            d.minute = static_cast<BYTE>(number(setting::kDelayMinute, kDdmByte));
        }
        d.timeFlag = number(setting::kStaple, kDdmUint16) != 0 ? 1 : 0;
        d.account = r.account;
    }
    // These pointers lead into the caller's record, so the descriptor is usable just while that
    // record lives. The failure returns above leave it partly filled.
    d.port = r.port;
    d.document = r.document;
    d.printer = r.printer;
    d.user = r.user;
    d.further = r.further;
    return 1;
}

HANDLE Pjl_BuildJobOwnerRecord(const JobOwnerSource* source, const void* ownerData) {
    if (!source || !ownerData) return nullptr;
    struct Freer {
        void operator()(JobOwnerRecord* r) const { std::free(r); }
    };
    // Released on every return path, which means the hand-off has to finish with the descriptor's
    // texts before it returns.
    std::unique_ptr<JobOwnerRecord, Freer> record(
        static_cast<JobOwnerRecord*>(std::calloc(1, sizeof(JobOwnerRecord))));
    JobOwnerDescriptor descriptor{};
    if (!record || !Pjl_FillJobOwnerRecord(source, record.get(), &descriptor)) return nullptr;
    HANDLE handle = nullptr;
    Pjl_JobOwnerHandOff(&descriptor, &handle);
    return handle;
}
