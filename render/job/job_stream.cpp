// The job's brackets in the stream. The PJL header is built by the core's header writer from
// the settings snapshot taken when output began, so that escapes changing the settings later in
// the job do not change what the header announced; its end is the PJL end of job, or with model
// mask 0x40000 the UEL, the job-information comment and the end-of-job line.
#include "render/job/job_stream.h"
#include "ddm/shared/model_vocabulary.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/jobheader/pjl_header.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "render/device/dma_binding.h"
#include "render/device/fax_data.h"
#include "render/device/model_accessors.h"
#include "render/device/pdev.h"
#include "render/job/escape_port.h"
#include "render/job/job_booklet_count.h"
#include "render/job/job_information.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "setting_ids.h"

namespace {

// Emits what surrounds a job's pages. Rdr_WriteJobStart writes the PJL header, the stream header
// line, the session opening and a start note in that order; Rdr_EndJob writes a closing note,
// closes the data source and the session, then writes the PJL end. The bytes leave through
// pdev->xl, and a failed step comes back as a non-zero result. Form-creation jobs get neither PJL
// nor a session, but still the stream header line. The PJL header reads the snapshot in
// jobSettings, while form mode and error reporting follow pdev->settings. Building a header also
// hands pdev->jobIdentity's file records to the header code, and the delete functions use them at
// the job's end.
constexpr BYTE kMeasureInch = 0;
constexpr BYTE kErrorReportOn = 3;
constexpr BYTE kSourceDefault = 0;
constexpr BYTE kDataOrgLittleEndian = 1;

constexpr WORD kFormCreation = 1;
constexpr LONG kJobTypeToFile = 5;
constexpr DWORD kPrintToFileFlag = 0x10000000;
constexpr size_t kPrinterFlagWordOffset = 8;
constexpr DWORD kOsMajorFallback = 5;
constexpr int kUserNameChars = 64;
constexpr int kNoteTextBytes = 261;
constexpr int kNamesBytes = 261;
constexpr SHORT kA4Width = 2100;
constexpr SHORT kA4Length = 2970;
constexpr BYTE kMediaSizeA4 = 2;

// Reads pdev->settings, not the jobSettings snapshot. Job start, session begin and job end all ask
// here, so the answer must stay the same through the job for the brackets to match.
bool CreatesForm(Pdev* pdev) {
    return static_cast<WORD>(Ddm_GetTypedValue(pdev->settings, pdev->printerData,
                                               setting::kFormMode, kDdmUint16)) == kFormCreation;
}

// A piece of the PJL end built in a heap buffer of its announced size, written and freed.
template <class Size, class Write>
int WritePjlPiece(Pdev* pdev, Size size, Write write) {
    // An announced size of 0 means there is nothing to write and counts as success; a negative one
    // is an error. Both return before a buffer exists.
    const int announced = size();
    if (announced < 0) return -1;
    if (announced == 0) return 0;
    char* buffer = static_cast<char*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, announced));
    if (!buffer) return -1;
    // `write` may use fewer bytes than were announced, so the length it returns decides how much
    // goes out. A negative length becomes -1 without a write, and the buffer is freed either way.
    const int length = write(buffer, static_cast<DWORD>(announced));
    const int result =
        length < 0 ? -1 : Xl_WriteBytes(&pdev->xl, static_cast<DWORD>(length), buffer);
    HeapFree(pdev->heap, 0, buffer);
    return result;
}

// The print-to-file job names its output file; one that cannot be opened aborts the job after
// its header.
void CheckOutputFile(Pdev* pdev) {
    if (Ddm_GetEffectiveInt(pdev->jobSettings, pdev->printerData, setting::kJobType) !=
        kJobTypeToFile)
        return;
    DWORD flags = 0;
    // Copied bytewise because the flag word is read at a byte offset inside an untyped record; the
    // copy makes no demand on its alignment.
    std::memcpy(&flags, pdev->printerData + kPrinterFlagWordOffset, sizeof flags);
    if (!(flags & kPrintToFileFlag)) return;
    WCHAR path[MAX_PATH + 1] = {};
    WORD type = 0;
    LONG length = 0;
    ULONGLONG raw = 0;  // a text comes back as a pointer into the record
    const WCHAR* text = nullptr;
    if (Ddm_GetEffectiveValue(setting::kOneTimeFile, pdev->jobSettings, pdev->printerData, &type,
                              &length, &raw) == 0) {
        // Copies as many bytes as a pointer has, so a 32-bit build takes the low half of `raw`. If
        // the query fails, `text` stays null and the fallback setting below is tried.
        std::memcpy(&text, &raw, sizeof text);
    }
    if (text && text[0]) {
        lstrcpynW(path, text, MAX_PATH + 1);
    } else if (const WCHAR* fallback = Ddm_GetTypedText(pdev->jobSettings, pdev->printerData,
                                                        setting::kFaxAnswerFile)) {
        lstrcpynW(path, fallback, MAX_PATH + 1);
    }
    // Opening with OPEN_EXISTING tests that the file is already there and readable; nothing is
    // written to it here. When neither setting gave a name, `path` is still empty, the open fails
    // and the job is marked aborted.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The abort is just a flag: this function returns nothing, so Rdr_WriteJobHeader goes on
        // to write the header.
        pdev->jobState.jobFlags |= kJobAborted;
        return;
    }
    CloseHandle(file);
}

// Estimates the size, fills a PjlJobContext from the Pdev and has the core write the header into
// one buffer, which then goes to the stream. The context borrows its pointers (`once`, `faxRange`,
// the document name), so they must outlive the call to Pjl_WriteJobHeader.
int BuildAndWriteHeader(Pdev* pdev, WORD destination) {
    const int size = Pjl_EstimateHeaderSize(pdev->modelFile, pdev->baseFile);
    if (size < 0) return -1;
    // One byte more than the capacity given to the header writer; with zeroed memory the text
    // stays terminated even when the estimate is used up.
    char* buffer = static_cast<char*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, size + 1));
    if (!buffer) return -1;
    PjlJobContext context{};
    context.settings = pdev->jobSettings;
    // The driver makes the copies itself: a header asking the printer for them too would
    // multiply them.
    BYTE* once = nullptr;
    if (pdev->jobOptions.driverCopies) {
        // The copy count is changed in a scratch copy, so the snapshot keeps the real number for
        // later readers. `sizeof` relies on jobSettings being an array inside the Pdev; as a
        // pointer it would copy a few bytes only.
        once = static_cast<BYTE*>(HeapAlloc(pdev->heap, 0, sizeof pdev->jobSettings));
        if (!once) {
            HeapFree(pdev->heap, 0, buffer);
            return -1;
        }
        std::memcpy(once, pdev->jobSettings, sizeof pdev->jobSettings);
        if (Ddm_SetValueOfType(once, pdev->printerData, setting::kCopies, kDdmInt16, 1) != 0) {
            HeapFree(pdev->heap, 0, once);
            HeapFree(pdev->heap, 0, buffer);
            return -1;
        }
        context.settings = once;
    }
    context.printerRecord = pdev->printerData;
    context.documentName = pdev->jobOptions.documentName;
    context.writeJobAttributes = 1;
    context.printer = pdev->printer;
    context.bookletValue = Rdr_BookletSideCount(pdev);
    FaxDestinationRange faxRange{};
    if (Rdr_FaxHeaderRange(pdev, destination, &faxRange)) context.faxRange = &faxRange;
    WCHAR user[kUserNameChars + 1] = {};
    if (Sys_GetUserName(user, kUserNameChars + 1)) {
        user[kUserNameChars] = 0;
        lstrcpynW(context.hostText, user, kPjlHostChars);
    }
    // Has to follow the settings, printer record and document name set above, because
    // Rdr_BuildJobOwner takes them from the context, and to come before the header is written,
    // since the record goes into context.ownerData.
    if (Ddm_GetTypedValue(pdev->jobSettings, pdev->printerData, setting::kOwnerDataSwitch,
                          kDdmFlag32))
        if (pdev->jobIdentity) pdev->jobIdentity->owner = Rdr_BuildJobOwner(pdev, &context);
    // Without a job identity there is nowhere to keep the fax file's state, and the header writer
    // gets null.
    FaxOneTimeFile* oneTimeFile = pdev->jobIdentity ? &pdev->jobIdentity->oneTimeFile : nullptr;
    const int length = Pjl_WriteJobHeader(pdev->modelFile, pdev->baseFile, &context, buffer,
                                          static_cast<DWORD>(size), oneTimeFile);
    const int result =
        length < 0 ? -1 : Xl_WriteBytes(&pdev->xl, static_cast<DWORD>(length), buffer);
    // `once` can be freed only now: context.settings pointed at it while the header was being
    // written.
    if (once) HeapFree(pdev->heap, 0, once);
    HeapFree(pdev->heap, 0, buffer);
    return result;
}

// The job-information comment, piece by piece; a job without its writer goes on without it.
int WriteJobInformation(Pdev* pdev) {
    const DWORD size = Rdr_JobInfoBufferSize();
    char* piece = static_cast<char*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, size));
    if (!piece) return -1;
    int result = 0;
    // Stops when the writer clears `more`, when a write fails, or on a length of 0 or less. The
    // last case leaves `result` at 0, so missing information does not fail the job's end.
    for (int more = 1; more && result == 0;) {
        const int length = Rdr_JobInfoWritePiece(pdev, piece, &more);
        // A line that fits no piece would never be written: the comment ends there.
        if (length <= 0) break;
        result = Xl_WriteBytes(&pdev->xl, static_cast<DWORD>(length), piece);
    }
    HeapFree(pdev->heap, 0, piece);
    return result;
}

// Wide text to the system code page, cut to fit `bytes` with its terminator.
void ToAnsi(const WCHAR* text, char* out, int bytes) {
    // Terminated before anything else, so null or empty text gives an empty string.
    out[0] = 0;
    if (!text || !text[0]) return;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr);
    if (n <= 0) {
        // Too long for the buffer: what was converted stays, ended in place.
        out[bytes - 1] = 0;
    }
}

// "[document][port]", both brackets empty when the printer's information cannot be read.
void NamesPart(Pdev* pdev, char* out, int bytes) {
    char document[kNamesBytes] = {};
    char port[kNamesBytes] = {};
    ToAnsi(pdev->jobOptions.documentName, document, sizeof document);
    DWORD needed = 0;
    // The first call passes no buffer and serves to learn the size. If it reports none, or the
    // second call fails, the port bracket stays empty; the document name was filled before and
    // does not depend on the printer.
    GetPrinterW(pdev->printer, 5, nullptr, 0, &needed);
    if (needed) {
        BYTE* info = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, needed));
        if (info && GetPrinterW(pdev->printer, 5, info, needed, &needed)) {
            ToAnsi(reinterpret_cast<PRINTER_INFO_5W*>(info)->pPortName, port, sizeof port);
        }
        if (info) HeapFree(pdev->heap, 0, info);
    }
    // Cut to `bytes` including the terminator. With the 262 bytes Rdr_WriteEventNote passes, 261
    // characters fit, so a document name of 258 characters uses them up with its brackets and
    // leaves no room for the port.
    std::snprintf(out, bytes, "[%s][%s]", document, port);
}

}  // namespace

DWORD Rdr_GetInterfaceVersion(Pdev* pdev, void* container, void* printerRecord) {
    if (!pdev || !container || !printerRecord) return kInterfaceVersionFirst;
    const DWORD v = static_cast<DWORD>(
        Ddm_GetEffectiveInt(container, printerRecord, setting::kInterfaceVersion));
    if (v < kInterfaceVersionFirst) return kInterfaceVersionFirst;
    if (v > kInterfaceVersionLast) return kInterfaceVersionLast;
    return v;
}

// The PJL header has to come first, since it is read before the printer enters PCL XL, and the
// stream header line must precede the first operator. A form-creation job writes that line alone:
// Rdr_BeginSession then succeeds without output. The first failing step ends the start.
int Rdr_WriteJobStart(Pdev* pdev, WORD destination) {
    const bool form = CreatesForm(pdev);
    if (!form && Rdr_WriteJobHeader(pdev, TRUE, destination) != 0) return -1;
    if (Rdr_WriteStreamHeader(pdev) != 0) return -1;
    if (Rdr_BeginSession(pdev) != 0) return -1;
    if (!form && Rdr_NoteJobStart(pdev) != 0) return -1;
    return 0;
}

int Rdr_WriteJobHeader(Pdev* pdev, BOOL start, WORD destination) {
    if (!pdev) return -1;
    if (start) {
        // Done before choosing between a prepared and a built header, so both kinds of job are
        // checked.
        CheckOutputFile(pdev);
        BYTE* prepared = nullptr;
        DWORD length = 0, placeholder = 0;
        if (Rdr_PreparedJobHeader(pdev, destination, &prepared, &length, &placeholder)) {
            // A placeholder the count does not fit keeps its spaces: the header stays whole.
            if (pdev->jobOptions.bookletOption1328)
                Rdr_FillBookletAttr(pdev->modelFile, pdev->baseFile, Rdr_BookletSideCount(pdev),
                                    placeholder, prepared, length);
            // The prepared bytes are sent as they are and not freed here; filling in the booklet
            // count changed them in place and left `length` as it was.
            return Xl_WriteBytes(&pdev->xl, length, prepared);
        }
        return BuildAndWriteHeader(pdev, destination);
    }
    ModelFile* model = pdev->modelFile;
    ModelFile* base = pdev->baseFile;
    // The UEL goes first because it takes the printer out of PCL XL; the information and the
    // end-of-job line follow. A failure in one piece keeps the later ones from being sent.
    if (pdev->jobOptions.modelMask40000) {
        int result = WritePjlPiece(
            pdev, [] { return Pjl_UelSize(); },
            [](char* out, DWORD capacity) { return Pjl_WriteUel(out, capacity); });
        if (result != 0) return -1;
        if (WriteJobInformation(pdev) != 0) return -1;
        return WritePjlPiece(
            pdev, [&] { return Pjl_EndOfJobLineSize(model, base); },
            [&](char* out, DWORD capacity) {
                return Pjl_WriteEndOfJobLine(model, base, out, capacity);
            });
    }
    return WritePjlPiece(
        pdev, [&] { return Pjl_EndOfJobSize(model, base); },
        [&](char* out, DWORD capacity) { return Pjl_WriteEndOfJob(model, base, out, capacity); });
}

int Rdr_DeleteFaxFile(Pdev* pdev) {
    if (!pdev || !pdev->jobIdentity) return 0;
    FaxOneTimeFile* file = &pdev->jobIdentity->oneTimeFile;
    if (!(file->flags & (kFaxOneTimeFound | kFaxOneTimeEnded))) {
        // No header read it (the job ended early, or its header was prepared elsewhere): the
        // file the job's settings name goes all the same, since it was meant for this job.
        PjlJobContext context{};
        // The snapshot exists once output has begun; for a job that ended before that, the current
        // settings are the ones that name the file.
        context.settings =
            (pdev->jobState.jobFlags & kJobOutputBegun) ? pdev->jobSettings : pdev->settings;
        context.printerRecord = pdev->printerData;
        // The search is limited to fax jobs, so an ordinary job whose settings still carry a file
        // name does not have that file looked up for deletion.
        if (pdev->directFax || Pjl_IsFaxAttributeJob(&context) > 0)
            Fax_FindOneTimeFile(&context, file);
    }
    return Fax_DeleteOneTimeFile(file) < 0 ? -1 : 0;
}

// Settings, printer record and document name come from the context, not from the Pdev, so the
// owner record matches its header, including the one-copy settings of a job whose copies the
// driver makes. The code file's state lives in jobIdentity and is thus shared by later headers.
void* Rdr_BuildJobOwner(Pdev* pdev, PjlJobContext* context) {
    if (!pdev || !context || !pdev->jobIdentity) return nullptr;
    JobOwnerSource source{};
    source.resources = Sys_GetResourceModule();
    source.printer = pdev->printer;
    source.model = pdev->model;
    source.settings = context->settings;
    source.printerRecord = context->printerRecord;
    source.documentName = context->documentName;
    source.codeFile = &pdev->jobIdentity->ownerCodes;
    return Pjl_BuildJobOwnerRecord(&source, context->ownerData);
}

void Rdr_FreeJobOwner(Pdev* pdev) {
    // The hand-off gives no handle to give back: the reference is only forgotten.
    if (pdev->jobIdentity) pdev->jobIdentity->owner = nullptr;
}

int Rdr_DeleteOwnerCodes(Pdev* pdev) {
    if (!pdev || !pdev->jobIdentity) return 0;
    return Pjl_DeleteOwnerCodeFile(&pdev->jobIdentity->ownerCodes) < 0 ? -1 : 0;
}

int Rdr_WriteStreamHeader(Pdev* pdev) {
    // Each of the three low bytes becomes one number: 0x020103 is written as 2.1.3. The leading
    // ")" of the line declares little-endian binary data, in step with kDataOrgLittleEndian in the
    // data source opening.
    const DWORD v = Rdr_GetInterfaceVersion(pdev, pdev->settings, pdev->printerData);
    char text[128];
    int n = std::snprintf(text, sizeof text, ") HP-PCL XL;2;1;KVRQL2-%d.%d.%d,",
                          static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                          static_cast<int>(v & 0xFF));
    if (Xl_WriteBytes(&pdev->xl, static_cast<DWORD>(n), text) != 0) return -1;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Version 5.0 is reported if the system does not answer.
    DWORD major = kOsMajorFallback;
    DWORD minor = 0;
    if (GetVersionExW(&version)) {
        major = version.dwMajorVersion & 0xFFFF;
        minor = version.dwMinorVersion & 0xFFFF;
    }
    // Both system numbers are printed in hexadecimal, so 10.0 appears as "WINNT-a.0". The final %c
    // writes character 10, the line feed that ends the stream header; the piece written above has
    // none, and both together form one line.
    n = std::snprintf(text, sizeof text, "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-",
                      static_cast<unsigned>(major), static_cast<unsigned>(minor), "RQL2DRV-", 2, 6,
                      12, 1, 10);
    return Xl_WriteBytes(&pdev->xl, static_cast<DWORD>(n), text);
}

int Rdr_BeginSession(Pdev* pdev) {
    if (CreatesForm(pdev)) return 0;
    return Rdr_BeginSessionAndSource(pdev);
}

// Results are ORed, so a failed step does not keep the later closing steps from being tried, yet
// the job's end still reports the failure. The note comes first, while the session is still open.
int Rdr_EndJob(Pdev* pdev) {
    int result = Rdr_WriteEventNote(pdev, u"EndJob", kNoteElapsed);
    result |= Rdr_EndSessionAndSource(pdev);
    // Without its writer the job goes on without the information.
    Rdr_JobInfoSetJobItems(pdev);
    // A form-creation job had no PJL header and so gets no PJL end. The destination matters only
    // for a start header, hence 0.
    if (!CreatesForm(pdev)) result |= Rdr_WriteJobHeader(pdev, FALSE, 0);
    return result;
}

// Builds one quoted comment from up to four parts in fixed order: time stamp, names, elapsed time,
// text. Parts not asked for by `flags` stay empty and add nothing.
int Rdr_WriteEventNote(Pdev* pdev, const WCHAR* text, DWORD flags) {
    if (!pdev) return -1;
    if (flags & kNoteRestartClock) {
        // With null text the call just restarts the clock and the stream is untouched; with text a
        // note follows, and its elapsed time counts from this moment.
        pdev->eventClock = GetTickCount();
        if (!text) return 0;
    }
    char stamp[64] = {};
    char names[kNamesBytes + 8] = {};
    if (flags & kNoteStampAndNames) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        std::snprintf(stamp, sizeof stamp, "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth,
                      now.wDay, now.wHour, now.wMinute, now.wSecond);
        NamesPart(pdev, names, kNamesBytes + 1);
    }
    // Every page boundary writes a note: it is put together by hand, as printf would cost more
    // than the rest of an empty page's boundary.
    char elapsed[32] = {};
    if (flags & kNoteElapsed) {
        // The unsigned subtraction stays right when the tick counter wraps: started at 0xFFFFFFFB
        // and read at 5, it gives 10 ms.
        const long ms = static_cast<long>(GetTickCount() - pdev->eventClock);
        elapsed[0] = '[';
        // to_chars adds no terminator. The four bytes held back take "ms]" and its zero, which the
        // memcpy below copies along.
        char* end = std::to_chars(elapsed + 1, elapsed + sizeof elapsed - 4, ms).ptr;
        std::memcpy(end, "ms]", 4);
    }
    char body[kNoteTextBytes] = {};
    ToAnsi(text, body, sizeof body);
    // Sized for the full parts plus 4. As their terminators are dropped, the two quotes and the
    // final zero fit even when every part is full; a new part must be added to this sum too.
    char note[sizeof stamp + sizeof names + sizeof elapsed + sizeof body + 4];
    char* at = note;
    *at++ = '"';
    for (const char* part : {stamp, names, elapsed, body}) {
        const size_t length = std::strlen(part);
        std::memcpy(at, part, length);
        at += length;
    }
    *at++ = '"';
    *at = 0;
    return Xl_Comment(&pdev->xl, note);
}

int Rdr_NoteJobStart(Pdev* pdev) {
    return Rdr_WriteEventNote(pdev, u"", kNoteStampAndNames);
}

int Rdr_ResetTransformState(Pdev* pdev, BOOL flag) {
    if (!pdev || !pdev->xl.ctmState) return -1;
    int result = 0;
    const JobOptions& options = pdev->jobOptions;
    // The cached state is discarded and the modes are set before the reset below, which runs in
    // both cases. Posters, booklets and reverse order pass 1 as the imposed mode. A failed
    // invalidation does not skip the reset, but makes the result -1.
    if (flag || options.formOverlay) {
        result |= Gfx_InvalidateXlState(pdev->xl.ctmState);
        const LONG imposed = options.poster || options.booklet || options.reverseOrder ? 1 : 0;
        Gfx_SetCtmStateModes(pdev->xl.ctmState, 1, imposed);
    }
    result |= Gfx_ResetCtmState(pdev->xl.ctmState);
    return result == 0 ? 0 : -1;
}

// `bit` is added to 0xFFFF0000, so bit 5 is tested as 0xFFFF0005. It must not exceed 0xFFFF, or
// the sum wraps round to a small number.
int Rdr_TestModelBit(Pdev* pdev, DWORD bit, int* set) {
    if (!pdev || !set) return -1;
    *set = Ddd_TestCapabilityBit(pdev->capabilities, 0xFFFF0000 + bit) ? 1 : 0;
    return 0;
}

int Rdr_GetTrayMediaSource(ModelFile* model, ModelFile* base, WORD tray, BYTE* mediaSource) {
    if (!mediaSource) return -1;
    const DWORD value = tray;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(0, model, base, ddd::kPseudoTray, &value, &kind, &record) != 0)
        return -1;
    // Takes over the record so that it is released on both outcomes of the lookup below.
    const mdl::RecordPtr owned(record);
    return Rdr_GetTrayMediaByte(record, mediaSource) == 0 ? 0 : -1;
}

int Rdr_GetPaperMediaSize(const PaperBlock* paper, const ModelRecord* record, BYTE* code,
                          WORD* width, WORD* length) {
    if (!paper || !code || !width || !length) return -1;
    *code = static_cast<BYTE>(kMediaCodeByDimensions);
    *width = static_cast<WORD>(paper->width);
    *length = static_cast<WORD>(paper->length);
    // The outputs already hold the by-dimensions code with the block's size. A failure from here
    // on leaves them so, and callers must go by the return value.
    const WORD mediaCode = Rdr_GetPaperMediaCode(record);
    BYTE rangeKind = 0;
    SizePairValue minimum, maximum;
    if (Rdr_GetPaperSizeRange(record, &rangeKind, &minimum, &maximum) != 0) return -1;
    const bool variable = minimum.width != maximum.width || minimum.height != maximum.height;
    // A size range whose minimum and maximum differ marks a variable paper. It must carry the
    // by-dimensions code; one with a code of its own is refused. A block of 2100 by 2970 becomes
    // the A4 code with zero sizes, while 2100 by 2960 keeps its dimensions.
    if (variable) {
        if (mediaCode != kMediaCodeByDimensions) return -1;
        if (paper->width == kA4Width && paper->length == kA4Length) {
            *code = kMediaSizeA4;
            *width = *length = 0;
        }
        return 0;
    }
    // A fixed paper with its own code is named by that code, and the zero sizes tell that no
    // dimensions apply.
    if (mediaCode != kMediaCodeByDimensions) {
        *code = static_cast<BYTE>(mediaCode);
        *width = *length = 0;
    }
    return 0;
}

int Rdr_SendOptionComment(Pdev* pdev) {
    const JobOptions& options = pdev->jobOptions;
    // -1 in either option means there is no pair to report; that counts as success.
    if (options.optionBitA == -1 || options.optionBitB == -1) return 0;
    return Xl_CommentSr(&pdev->xl, static_cast<DWORD>(options.optionBitA),
                        static_cast<DWORD>(options.optionBitB));
}

int Rdr_EndPageOutput(Pdev* pdev) {
    if (Xl_CommentCc(&pdev->xl) != 0) return -1;
    // No PageCopies: a blank page prints once.
    return Xl_EndPage(&pdev->xl, 0);
}

int Rdr_BeginSessionAndSource(Pdev* pdev) {
    // Units are counted per inch, so a print quality of 600 gives 600 units to the inch across;
    // the other direction has its own setting.
    const WORD unitsX = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kPrintQuality));
    const WORD unitsY = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kYResolution));
    const BYTE report =
        Ddm_GetTypedValue(pdev->settings, pdev->printerData, setting::kErrorReport, kDdmFlag32)
            ? kErrorReportOn
            : 0;
    if (Xl_BeginSession(&pdev->xl, unitsX, unitsY, kMeasureInch, report) != 0) return -1;
    return Xl_OpenDataSource(&pdev->xl, kSourceDefault, kDataOrgLittleEndian);
}

// The reverse of Rdr_BeginSessionAndSource: the data source closes inside the session. Skipping
// depends on jobOptions.formCreation, whereas the begin asks the form-mode setting, so the two
// must agree for the brackets to pair up.
int Rdr_EndSessionAndSource(Pdev* pdev) {
    if (pdev->jobOptions.formCreation) return 0;
    if (Xl_CloseDataSource(&pdev->xl) != 0) return -1;
    return Xl_EndSession(&pdev->xl);
}
