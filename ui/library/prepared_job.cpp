/*
 * Replays a stored print file through the spooler with a fresh header in front of the old body.
 * Ui_SendPreparedJobFile drives it: it opens the file and the printer, starts the document, has
 * Ui_FindJobBoundaries measure the file, then sends the new header, the copied byte range and,
 * where the stored ending is of another kind than the model wants, a new ending. The order of the
 * writes is the order of the bytes in the job, so the steps cannot change places. A failed search,
 * read or write ends the sequence and aborts the document already started.
 */
#include "ui/library/prepared_job.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobheader/job_info.h"
#include "core/jobheader/job_owner.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_header.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/capability_bits.h"
#include "core/settings/settings_access.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "ui/base/ui_utilities.h"

namespace {

constexpr DWORD kLineMost = 1024;
constexpr DWORD kTrailerWindow = 1024;
constexpr DWORD kCopyBlock = 512;
constexpr std::string_view kPrinterLanguageLine = "@PL>";
constexpr std::string_view kEnterLanguageLine = "@PJL ENTER LANGUAGE=";
constexpr std::string_view kJobInfoEndLine = "\n@PJL COMMENT KVJOBINFO END";
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr DWORD kJobInfoBufferBytes = 1025;

// The seek counts as done only when the position that comes back is the one asked for.
bool SeekTo(HANDLE file, DWORD offset) {
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
}

// At the end of a file ReadFile succeeds with fewer bytes than asked, so the count is compared as
// well and a short read is a failure.
bool ReadExactly(HANDLE file, void* buffer, DWORD size) {
    DWORD got = 0;
    return ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

bool Send(HANDLE printer, const void* bytes, DWORD size) {
    DWORD written = 0;
    return WritePrinter(printer, const_cast<void*>(bytes), size, &written) && written == size;
}

// The next line of the file from where it stands, its line feed included; false at the end
// of the file or for a line of 1024 characters that no line end follows.
bool ReadLine(HANDLE file, std::string* line) {
    line->clear();
    char c = 0;
    DWORD got = 0;
    // Reading byte by byte leaves the file exactly behind the line, so the next call goes on from
    // there.
    while (ReadFile(file, &c, 1, &got, nullptr) && got == 1) {
        line->push_back(c);
        if (c == '\n') return true;
        // The limit counts the characters before the line end, so a result may hold 1025
        // characters with LF or 1026 with CR LF. The line end is kept because Ui_FindJobBoundaries
        // adds up line sizes to get a file offset.
        if (line->size() == kLineMost) {
            // Only a line end may follow a line at the most: LF, or CR LF.
            if (!ReadFile(file, &c, 1, &got, nullptr) || got != 1) return false;
            if (c == '\r') {
                line->push_back(c);
                if (!ReadFile(file, &c, 1, &got, nullptr) || got != 1) return false;
            }
            if (c != '\n') return false;
            line->push_back(c);
            return true;
        }
    }
    // A last line without a line feed still counts; the call after it finds nothing and returns
    // false.
    return !line->empty();
}

// The answer is one of two kinds and never kEndKindEnterLanguage, so a file left with that kind
// gets its ending replaced.
DWORD WantedEndForm(ModelHandle* model) {
    DWORD words[2] = {};
    Ddd_GetCapabilityBits(model->model, words);
    return Ddd_TestCapabilityBit(words, pjl_cap::kWrappedAttributes) ? kEndKindJobInfo
                                                                     : kEndKindPrinterLanguage;
}

// Copies [from, to) of the file into the spool job in blocks.
bool CopyRange(HANDLE file, HANDLE printer, DWORD from, DWORD to) {
    if (!SeekTo(file, from)) return false;
    char block[kCopyBlock];
    for (DWORD at = from; at < to;) {
        // The last block is cut to what is left: from 300 to 1400 the blocks are 512, 512 and 76
        // bytes. An empty range sends nothing and succeeds.
        const DWORD size = std::min<DWORD>(kCopyBlock, to - at);
        if (!ReadExactly(file, block, size) || !Send(printer, block, size)) return false;
        at += size;
    }
    return true;
}

void ToAnsi(const WCHAR* text, char* out, size_t capacity) {
    out[0] = 0;
    if (!text) return;
    // The length -1 includes the terminator. A text that does not fit makes the conversion fail
    // and ends up empty, not shortened: with a capacity of 4, "abcd" needs 5 bytes and gives "".
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, static_cast<int>(capacity), nullptr, nullptr);
    if (n <= 0) out[0] = 0;
    out[capacity - 1] = 0;
}

// The owner's facts go to the hand-off, which gives nothing back for the header.
void HandOffOwner(BYTE* container, BYTE* printerRecord, const WCHAR* jobText,
                  const WCHAR* printerName) {
    // Zeroed first, so the user stays an empty string when GetUserNameW fails.
    JobOwnerRecord record{};
    ToAnsi(jobText, record.document, sizeof record.document);
    ToAnsi(Ddm_GetTypedText(container, printerRecord, setting::kFilteredAccount), record.account,
           sizeof record.account);
    ToAnsi(printerName, record.printer, sizeof record.printer);
    WCHAR user[kOwnerUserBytes] = {};
    DWORD chars = static_cast<DWORD>(std::size(user));
    if (GetUserNameW(user, &chars)) ToAnsi(user, record.user, sizeof record.user);
    JobOwnerDescriptor descriptor{};
    // The descriptor only points into the record, which therefore has to live until the hand-off
    // call has returned.
    descriptor.document = record.document;
    descriptor.account = record.account;
    descriptor.printer = record.printer;
    descriptor.user = record.user;
    descriptor.further = record.further;
    descriptor.version = 1;
    HANDLE handle = nullptr;
    Pjl_JobOwnerHandOff(&descriptor, &handle);
}

int WriteHeader(ModelHandle* model, BYTE* container, BYTE* printerRecord, HANDLE printer,
                const JobOwnerRecord* owner) {
    const int estimate = Pjl_EstimateHeaderSize(model->model, model->base);
    if (estimate < 0) return 0;
    // The three forced values go into a copy, so the caller's container keeps its own.
    std::vector<BYTE> copy(kSettingsContainerSize);
    std::memcpy(copy.data(), container, copy.size());
    // A registered form prints as itself: filtered, one page a sheet, no layout.
    for (const auto& [ddmid, value] : {std::pair<WORD, WORD>{setting::kFilteredMode, 1},
                                       {setting::kPageLayout, 0},
                                       {setting::kNupCount, 1}}) {
        if (Ddm_SetValue(ddmid, copy.data(), printerRecord, kDdmUint16, sizeof value, &value) !=
            kDdmOk)
            return 0;
    }
    PjlJobContext context{};
    context.settings = copy.data();
    context.printerRecord = printerRecord;
    // Without an owner the context stays marked as having no owner data. Ui_SendPreparedJobFile
    // passes null here and gives the owner to HandOffOwner instead.
    if (owner) {
        context.ownerDataValid = 1;
        std::memcpy(context.ownerData, owner, sizeof context.ownerData);
    }
    context.writeJobAttributes = 1;
    context.printer = printer;
    // The estimate only sizes the buffer, with one byte to spare; the count the writer returns
    // decides how much is sent.
    std::vector<char> header(static_cast<size_t>(estimate) + 1);
    const int written = Pjl_WriteJobHeader(model->model, model->base, &context, header.data(),
                                           static_cast<DWORD>(header.size()));
    return written >= 0 && Send(printer, header.data(), static_cast<DWORD>(written)) ? 1 : 0;
}

int WriteSized(HANDLE printer, int size, const std::function<int(char*, DWORD)>& write) {
    // A size of zero is a failure like a negative one, since a part that should be written cannot
    // be empty.
    if (size <= 0) return 0;
    std::vector<char> bytes(static_cast<size_t>(size) + 1);
    const int written = write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return written >= 0 && Send(printer, bytes.data(), static_cast<DWORD>(written)) ? 1 : 0;
}

int WriteEndOfJob(ModelHandle* model, HANDLE printer, DWORD form) {
    ModelFile* m = model->model;
    ModelFile* b = model->base;
    if (form == kEndKindPrinterLanguage) {
        return WriteSized(printer, Pjl_EndOfJobSize(m, b),
                          [&](char* out, DWORD n) { return Pjl_WriteEndOfJob(m, b, out, n); });
    }
    // kEndKindEnterLanguage describes a file that was read and is no form to write, so it ends
    // here with nothing sent.
    if (form != kEndKindJobInfo) return 0;
    // This form is three pieces in a fixed order: the universal exit, the job-information block
    // and the end-of-job line. Each is sent only when the one before it went out completely.
    if (!WriteSized(printer, Pjl_UelSize(),
                    [](char* out, DWORD n) { return Pjl_WriteUel(out, n); }))
        return 0;
    JobInfoWriter* writer = Jif_Create(1, 1);
    if (!writer) return 0;
    Jif_SetLineEnd(writer, 0);
    Jif_SetPdlType(writer, kJifPdlPeldo, "1.8.2");
    Jif_SetJobType(writer, kJifJobFormRegistration);
    char info[kJobInfoBufferBytes] = {};
    int more = 0;
    WORD status = 0;
    const DWORD length = Jif_Write(writer, info, sizeof info, &more, &status);
    Jif_Destroy(writer);
    if (!Send(printer, info, length)) return 0;
    return WriteSized(printer, Pjl_EndOfJobLineSize(m, b),
                      [&](char* out, DWORD n) { return Pjl_WriteEndOfJobLine(m, b, out, n); });
}

}  // namespace

// On 0 the outputs may already hold a body start or an end kind, so they mean something only after
// a 1.
int Ui_FindJobBoundaries(HANDLE file, DWORD* size, DWORD* bodyStart, DWORD* trailerStart,
                         DWORD* endKind) {
    *size = *bodyStart = *trailerStart = *endKind = 0;
    if (!SeekTo(file, 0)) return 0;
    std::string line;
    DWORD position = 0;
    for (;;) {
        if (!ReadLine(file, &line)) return 0;
        // The body begins right behind the matching line: header lines of 40, 60 and 25 bytes, the
        // third starting with "@PL>", give a body start of 125.
        position += static_cast<DWORD>(line.size());
        if (line.starts_with(kPrinterLanguageLine)) {
            *endKind = kEndKindPrinterLanguage;
            break;
        }
        if (line.starts_with(kEnterLanguageLine)) {
            *endKind = kEndKindEnterLanguage;
            break;
        }
    }
    *bodyStart = position;
    const DWORD fileSize = GetFileSize(file, nullptr);
    if (fileSize == INVALID_FILE_SIZE) return 0;
    // The tail of the file, scanned backwards; a zero byte ends the scan.
    const DWORD window = std::min(kTrailerWindow, fileSize);
    std::string tail(window, '\0');
    // For a file of 10000 bytes the window starts at 8976, and an exit found at k = 900 gives a
    // trailer start of 9876.
    if (!SeekTo(file, fileSize - window) || !ReadExactly(file, tail.data(), window)) return 0;
    // Going backwards meets the last exit first. A job-information end behind that exit is passed
    // on the way and has by then replaced the kind taken from the header line.
    for (DWORD k = window; k-- > 0;) {
        if (tail[k] == '\0') return 0;
        const std::string_view rest(tail.data() + k, window - k);
        if (rest.starts_with(kJobInfoEndLine)) *endKind = kEndKindJobInfo;
        if (rest.starts_with(kUniversalExit)) {
            *trailerStart = fileSize - window + k;
            *size = fileSize;
            return 1;
        }
    }
    return 0;
}

// The owner matters only to the header and wantedEndForm only to the end of job; an unknown part
// gives 0 and writes nothing.
int Ui_WritePreparedJobPart(ModelHandle* model, BYTE* container, BYTE* printerRecord,
                            HANDLE printer, const JobOwnerRecord* owner, int part,
                            DWORD wantedEndForm) {
    if (part == kPreparedHeader)
        return WriteHeader(model, container, printerRecord, printer, owner);
    if (part == kPreparedEndOfJob) return WriteEndOfJob(model, printer, wantedEndForm);
    return 0;
}

int Ui_SendPreparedJobFile(ModelHandle* model, BYTE* container, BYTE* printerRecord,
                           const WCHAR* path, const WCHAR* printerName, const WCHAR* jobText) {
    FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return kPreparedNoFile;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printerName), &printer, nullptr)) return kPreparedFailed;
    DOC_INFO_1W info{const_cast<WCHAR*>(Utl_FileNamePart(path)), nullptr, nullptr};
    bool started = false;
    // The steps run in a lambda called at once, so each early return still reaches the abort and
    // the close below.
    const auto sent = [&] {
        if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) return false;
        started = true;
        if (!StartPagePrinter(printer)) return false;
        DWORD size = 0, body = 0, trailer = 0, endKind = 0;
        // The document is already started here, so a file without usable boundaries ends in an
        // abort.
        if (!Ui_FindJobBoundaries(file.get(), &size, &body, &trailer, &endKind)) return false;
        const DWORD wanted = WantedEndForm(model);
        if (Ddm_GetTypedValue(container, printerRecord, setting::kOwnerDataSwitch, kDdmFlag32))
            HandOffOwner(container, printerRecord, jobText, printerName);
        if (!Ui_WritePreparedJobPart(model, container, printerRecord, printer, nullptr,
                                     kPreparedHeader, wanted))
            return false;
        // With a matching kind the copy runs to the end of the file and takes the old ending
        // along. Otherwise it stops before the last exit, and the new ending follows in its place.
        if (!CopyRange(file.get(), printer, body, endKind == wanted ? size : trailer)) return false;
        if (endKind != wanted && !Ui_WritePreparedJobPart(model, container, printerRecord, printer,
                                                          nullptr, kPreparedEndOfJob, wanted))
            return false;
        return EndPagePrinter(printer) && EndDocPrinter(printer);
    }();
    // Only a document that StartDocPrinterW accepted is aborted; the printer handle is closed
    // either way.
    if (!sent && started) AbortPrinter(printer);
    ClosePrinter(printer);
    return sent ? kPreparedSent : kPreparedFailed;
}
