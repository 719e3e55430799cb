// Fax attributes of the job header. The one-time file and the send list are outside input: the
// file is taken only when the driver made it in the user's own driver folder, only its whole PJL
// lines go into the header, and a destination text goes out only when it cannot end a PJL line
// or value. The destination lines end in CR LF, unlike the rest of the header, as the printer's
// fax parser expects.
#include "core/jobheader/fax_attributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/capability_bits.h"
#include "core/services/protected_text.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/storage/device_blobs.h"
#include "core/storage/device_blocks.h"
#include "ddm/shared/driver_data_path.h"

namespace {

constexpr char16_t kAnswerFilePrefix[] = u"QTF";
constexpr char16_t kAnswerFileExtension[] = u".tmp";
constexpr char16_t kFaxListTag[] = u"DFAX001";

struct ValueName {
    DWORD value;
    const char16_t* name;
};
constexpr ValueName kResolutions[] = {{2, u"400"}, {3, u"600"}};
constexpr const char16_t* kDefaultResolution = u"200";
constexpr ValueName kFineness[] = {
    {0, u"NORMAL"}, {1, u"FINE"}, {2, u"SUPERFINE"}, {3, u"ULTRAFINE"}};
constexpr ValueName kReports[] = {{0, u"OFF"}, {1, u"ONERROR"}, {2, u"ON"}};

template <size_t N>
const char16_t* NameOf(const ValueName (&table)[N], DWORD value, const char16_t* other) {
    for (const ValueName& v : table) {
        if (v.value == value) return v.name;
    }
    return other;
}

// The fax settings lines are always wrapped, whatever the model says of other attributes.
int PutWrapped(const char16_t* key, const char16_t* value, PjlOut out) {
    PjlAppender line(out);
    line.Add(Pjl_PutText(u"@PJL SET JOBATTR=\"", line.Next()));
    line.Add(Pjl_PutPair(key, value, line.Next()));
    line.Add(Pjl_PutText(u"\"", line.Next()));
    return line.Result();
}

// Reads a fax job's setting for a settings line: 1 with the value, 0 when not a fax job.
int FaxSetting(PjlWriterState* state, WORD ddmid, DWORD* value) {
    if (!state || !state->context) return kPjlMissingArgument;
    const int fax = Pjl_IsFaxAttributeJob(state->context);
    if (fax <= 0) return fax;
    const int r = Pjl_GetDdmidNumber(ddmid, state->context, kDdmUint16, value);
    return r < 0 ? r : 1;
}

WORD ReadU16(const BYTE* at) {
    return static_cast<WORD>(at[0] | at[1] << 8);
}

// A wide text field of an entry, read no further than the field.
std::u16string FieldText(const BYTE* entry, DWORD offset, DWORD bytes) {
    std::u16string text;
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
        const char16_t c = ReadU16(entry + offset + i);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

bool ToAnsi(const std::u16string& text, std::string* ansi) {
    return Pjl_ToAnsi(text.c_str(), ansi);
}

// A protected text as ANSI (its Base64 form); false when it cannot be protected.
bool ProtectedAnsi(const std::u16string& text, std::string* ansi) {
    char16_t* result = nullptr;
    if (!Scr_ProtectString(1, text.c_str(), &result)) return false;
    std::unique_ptr<char16_t, decltype(&GlobalFree)> owner(result, &GlobalFree);
    return Pjl_ToAnsi(result, ansi);
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The name GetTempFileNameW gives the driver's answer files: "QTF", one to four hexadecimal
// digits and ".tmp".
bool IsAnswerFileName(std::u16string_view name) {
    constexpr std::u16string_view prefix = kAnswerFilePrefix, extension = kAnswerFileExtension;
    if (name.size() < prefix.size() + 1 + extension.size() ||
        name.size() > prefix.size() + 4 + extension.size())
        return false;
    const auto sameNoCase = [](std::u16string_view a, std::u16string_view b) {
        return lstrcmpiW(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
    };
    if (!sameNoCase(name.substr(0, prefix.size()), prefix) ||
        !sameNoCase(name.substr(name.size() - extension.size()), extension))
        return false;
    const std::u16string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    return std::all_of(digits.begin(), digits.end(), IsHexDigit);
}

// The file the job's settings name: setting 375 when it is set (`named`), else the answer file
// of setting 1799. 1, or a setting's error.
int OneTimeFileName(const PjlJobContext* context, std::u16string* name, bool* named) {
    int r = Pjl_GetDdmidText(setting::kOneTimeFile, context, name);
    if (r < 0) return r;
    if (named) *named = !name->empty();
    if (name->empty()) r = Pjl_GetDdmidText(setting::kFaxAnswerFile, context, name);
    return r < 0 ? r : 1;
}

// At most 9600 bytes of the file, its text up to the first NUL; opened without sharing, so that
// nothing changes it while it is read.
bool ReadOneTimeText(const std::u16string& path, std::string* ansi, bool* opened) {
    *opened = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    *opened = true;
    std::string bytes(kFaxOneTimeTextBytes, '\0');
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), kFaxOneTimeTextBytes, &read, nullptr);
    CloseHandle(file);
    if (!ok) return false;
    bytes.resize(read);
    ansi->assign(bytes.c_str());
    return true;
}

constexpr std::string_view kPjlLinePrefix = "@PJL ";

// A line the printer takes as one PJL command: the prefix, and no control character that could
// end the header early (ESC starts the UEL) or split the command. Trail bytes of the double-byte
// code pages lie at 0x40 and above, so a byte test cannot mistake half of a character.
bool IsPjlLine(std::string_view line) {
    return line.starts_with(kPjlLinePrefix) && std::none_of(line.begin(), line.end(), [](char c) {
               const auto b = static_cast<unsigned char>(c);
               return b < 0x20 || b == 0x7F;
           });
}

// The one-time text's PJL lines, each ended by the header's line end but the last, which the
// job attributes end like every other item. A line ends in LF or CR LF; empty lines carry
// nothing. Lines left out are traced by number only: the text may carry the sender's codes.
int PutPjlLines(std::string_view text, const WCHAR* lineEnd, PjlOut out) {
    PjlAppender lines(out);
    bool first = true;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!IsPjlLine(line)) {
            Trc_Printf(u"Fax one-time file: line %d is no PJL line and is left out", number);
            continue;
        }
        if ((!first && !lines.Add(Pjl_PutText(lineEnd, lines.Next()))) ||
            !lines.Add(Pjl_PutAnsi(std::string(line).c_str(), lines.Next())))
            break;
        first = false;
    }
    return lines.Result();
}

}  // namespace

int Pjl_IsFaxAttributeJob(const PjlJobContext* context) {
    DWORD jobType = 0, faxKit = 0;
    int r = Pjl_GetDdmidNumber(setting::kJobType, context, kDdmUint16, &jobType);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kOptionFaxKit, context, kDdmFlag32, &faxKit);
    if (r < 0) return r;
    return jobType == kPjlJobTypeFax && faxKit != 0 ? 1 : 0;
}

int Pjl_WriteFaxResolutionLine(PjlWriterState* state, PjlOut out) {
    DWORD value = 0;
    const int r = FaxSetting(state, setting::kFaxResolution, &value);
    if (r <= 0) return r;
    return Pjl_PutPair(u"@PJL SET RESOLUTION=", NameOf(kResolutions, value, kDefaultResolution),
                       out);
}

int Pjl_WriteFareAttr(PjlWriterState* state, PjlOut out) {
    DWORD value = 0;
    const int r = FaxSetting(state, setting::kFaxResolution, &value);
    if (r <= 0) return r;
    return PutWrapped(u"@FARE=", NameOf(kFineness, value, u"NORMAL"), out);
}

int Pjl_WriteTrreAttr(PjlWriterState* state, PjlOut out) {
    DWORD value = 0;
    const int r = FaxSetting(state, setting::kFaxReport, &value);
    if (r <= 0) return r;
    return PutWrapped(u"@TRRE=", NameOf(kReports, value, u"OFF"), out);
}

int Pjl_WriteTxheAttr(PjlWriterState* state, PjlOut out) {
    DWORD value = 0;
    const int r = FaxSetting(state, setting::kFaxHeader, &value);
    if (r <= 0) return r;
    return PutWrapped(u"@TXHE=", value == 1 ? u"ON" : u"OFF", out);
}

bool Fax_OneTimeFilePath(const std::u16string& name, std::u16string* full) {
    if (!full || !Dpf_AllowedPath(name, full)) return false;
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    const std::u16string_view rest = std::u16string_view(*full).substr(folder.size());
    return rest.find(u'\\') == std::u16string_view::npos && IsAnswerFileName(rest);
}

int Fax_ConsumeOneTimeFile(const std::u16string& name, std::string* ansi) {
    std::u16string path;
    if (!ansi || !Fax_OneTimeFilePath(name, &path)) return 0;
    bool opened = false;
    const bool read = ReadOneTimeText(path, ansi, &opened);
    // The file is meant for one job: it goes whether or not its text is used.
    if (opened) DeleteFileW(path.c_str());
    return read ? 1 : 0;
}

int Fax_FindOneTimeFile(const PjlJobContext* context, FaxOneTimeFile* job) {
    if (!context || !job) return kPjlMissingArgument;
    if (job->flags & (kFaxOneTimeFound | kFaxOneTimeEnded)) return 1;
    std::u16string name;
    if (const int r = OneTimeFileName(context, &name, nullptr); r < 0) return r;
    job->flags |= kFaxOneTimeFound;
    std::u16string path;
    if (!name.empty() && Fax_OneTimeFilePath(name, &path) && path.size() < kFaxOneTimePathChars)
        std::memcpy(job->path, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return 1;
}

int Fax_ReadOneTimeFile(const PjlJobContext* context, FaxOneTimeFile* job, std::string* ansi) {
    if (!ansi) return kPjlMissingArgument;
    ansi->clear();
    if (const int r = Fax_FindOneTimeFile(context, job); r < 0) return r;
    if (!(job->flags & (kFaxOneTimeRead | kFaxOneTimeEnded))) {
        job->flags |= kFaxOneTimeRead;
        std::string text;
        bool opened = false;
        if (job->path[0] && ReadOneTimeText(job->path, &text, &opened)) {
            std::memcpy(job->text, text.c_str(), text.size() + 1);
            job->flags |= kFaxOneTimeText;
        }
    }
    if (!(job->flags & kFaxOneTimeText)) return 0;
    ansi->assign(job->text);
    return 1;
}

int Fax_DeleteOneTimeFile(FaxOneTimeFile* job) {
    if (!job || (job->flags & kFaxOneTimeEnded)) return 0;
    int result = 0;
    if (job->path[0]) result = DeleteFileW(job->path) ? 1 : -1;
    // The text may carry the sender's codes: nothing of it outlives the job.
    std::memset(job, 0, sizeof *job);
    job->flags = kFaxOneTimeEnded;
    return result;
}

int Pjl_WriteFaxFileContents(PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    PjlJobContext* context = state->context;
    const int fax = Pjl_IsFaxAttributeJob(context);
    if (fax <= 0) return fax;
    std::u16string name;
    bool named = false;
    if (const int r = OneTimeFileName(context, &name, &named); r < 0) return r;
    if (named) {
        // The job's answer file becomes the one the application named.
        const WCHAR* text = name.c_str();
        Ddm_SetValue(setting::kFaxAnswerFile, context->settings, context->printerRecord, kDdmText,
                     static_cast<LONG>((name.size() + 1) * sizeof(WCHAR)), &text);
    }
    std::string ansi;
    if (state->oneTimeFile) {
        const int r = Fax_ReadOneTimeFile(context, state->oneTimeFile, &ansi);
        if (r <= 0) return r;
    } else if (name.empty() || !Fax_ConsumeOneTimeFile(name, &ansi)) {
        return 0;
    }
    WCHAR lineEnd[2];
    if (const int r = Pjl_WriteLineEnd(state->model, state->base, lineEnd, 2); r < 0) return r;
    return PutPjlLines(ansi, lineEnd, out);
}

BYTE* Fax_GetSendList(HANDLE printer, void*, DWORD length, const BYTE* source, WORD* count) {
    if (count) *count = 0;
    BYTE* block = nullptr;
    if (source) {
        if (length < kFaxListHeadBytes) return nullptr;
        block = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
        if (!block) return nullptr;
        std::memcpy(block, source, length);
    } else if (!Prd_ReadFaxSendList(printer, &block, &length) || !block) {
        return nullptr;
    }
    // The count is trusted by every later copy, so the block must hold its entries.
    WORD entries = length >= kFaxListHeadBytes ? ReadU16(block + kFaxListCountOffset) : 0;
    if (length < kFaxListHeadBytes || std::memcmp(block, kFaxListTag, sizeof kFaxListTag) != 0 ||
        kFaxListHeadBytes + static_cast<ULONGLONG>(entries) * kFaxEntryBytes > length) {
        GlobalFree(block);
        return nullptr;
    }
    // A list is stored and copied with a 16-bit length, which holds 86 entries; the rest of a
    // longer list could never reach the printer, so the copy ends there rather than refusing
    // the whole list and leaving the fax without a destination.
    if (entries > kMaxFaxAddresses) {
        Trc_Printf(u"The fax send list holds %u entries: entries %u to %u are left out",
                   static_cast<unsigned>(entries), static_cast<unsigned>(kMaxFaxAddresses + 1),
                   static_cast<unsigned>(entries));
        entries = static_cast<WORD>(kMaxFaxAddresses);
        std::memcpy(block + kFaxListCountOffset, &entries, sizeof entries);
    }
    if (count) *count = entries;
    return block;
}

int Fax_FreeSendList(BYTE* block) {
    if (block) GlobalFree(block);
    return 1;
}

int Fax_CopySendListHeader(const BYTE* block, BYTE* head) {
    if (!block || !head) return 0;
    std::memcpy(head, block, kFaxListHeadBytes);
    return 1;
}

int Fax_CopySendListEntry(const BYTE* block, WORD index, BYTE* entry) {
    if (!block || !entry || index >= ReadU16(block + kFaxListCountOffset)) return 0;
    std::memcpy(entry, block + kFaxListHeadBytes + static_cast<size_t>(index) * kFaxEntryBytes,
                kFaxEntryBytes);
    return 1;
}

int Fax_FormatNumberList(const WCHAR* list, std::u16string* formatted) {
    constexpr size_t kMaxFormatted = 80;
    if (!list || !formatted) return 0;
    formatted->clear();
    const std::u16string_view text(list);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view piece = text.substr(start, end - start);
        const bool last = end == text.size();
        if (piece.empty() && last) break;
        if (piece.empty() || piece.size() > 2) return 0;
        formatted->append(4 - piece.size(), u'0');
        formatted->append(piece);
        start = end + 1;
    }
    return formatted->size() <= kMaxFormatted ? 1 : 0;
}

int Fax_BuildDestinationAttrs(int mode, const BYTE* entry, const FaxLineSettings* settings,
                              DWORD bufferSize, int wrap, int, char* output, int* length) {
    constexpr size_t kFirstPartLimit = 128;
    constexpr size_t kTextItemsLimit = 47;  // items 5 and 6 together stay below it
    int scratch = 0;
    if (!length) length = &scratch;
    *length = -1;
    if (!entry || !settings) return 0;
    std::string text;
    size_t counted = 0;  // protected texts count with their plain length
    const auto item = [&](const std::string& t, size_t plain) {
        text += "{" + t + "}";
        counted += plain + 2;
    };
    std::string number;
    if (!ToAnsi(FieldText(entry, fax_entry::kNumber, fax_entry::kNumberBytes), &number)) return 0;
    char digits[32];
    if (ReadU16(entry + fax_entry::kKind) == 1) {
        text = "'" + number + "'";
        counted = text.size();
    } else {
        const WORD line = ReadU16(entry + fax_entry::kLine);
        std::string prefix;
        WORD flag = settings->noLineFlag;
        if (line == 2 || line == 1) {
            if (!ToAnsi(line == 2 ? settings->firstPrefix : settings->secondPrefix, &prefix))
                return 0;
            flag = line == 2 ? settings->firstFlag : settings->secondFlag;
        }
        text = prefix + number;
        counted = text.size();
        const WORD subItem = ReadU16(entry + fax_entry::kSubItemKind);
        if (subItem == 2) {
            std::u16string list;
            std::string listAnsi;
            if (!Fax_FormatNumberList(
                    FieldText(entry, fax_entry::kItem1List, fax_entry::kItem1ListBytes).c_str(),
                    &list) ||
                !ToAnsi(list, &listAnsi))
                return 0;
            std::snprintf(digits, sizeof digits, "%d%04d%d", 1,
                          ReadU16(entry + fax_entry::kItem1Number),
                          ReadU16(entry + fax_entry::kItem1Flag) == 1 ? 1 : 0);
            item(digits + listAnsi, std::strlen(digits) + listAnsi.size());
        } else if (subItem == 1) {
            std::snprintf(digits, sizeof digits, "%d%04d", 4,
                          ReadU16(entry + fax_entry::kItem4Number));
            const std::u16string code =
                FieldText(entry, fax_entry::kItem4Code, fax_entry::kItem4CodeBytes);
            std::string plain, sent;
            if (!ToAnsi(code, &plain)) return 0;
            sent = plain;
            if (!code.empty() && mode == kFaxModeProtected && !ProtectedAnsi(code, &sent)) return 0;
            item(digits + sent, std::strlen(digits) + plain.size());
        }
        std::snprintf(digits, sizeof digits, "%d%d", 2, flag != 0 ? 1 : 0);
        item(digits, std::strlen(digits));
        static constexpr int kItem3Values[] = {0, 2, 4};
        const WORD code3 = ReadU16(entry + fax_entry::kItem3Code);
        if (code3 > 2) return 0;
        std::snprintf(digits, sizeof digits, "%d%d", 3, kItem3Values[code3]);
        item(digits, std::strlen(digits));
        if (counted > kFirstPartLimit) return 0;
        const size_t firstPart = counted;
        const std::u16string item5 =
            FieldText(entry, fax_entry::kItem5Text, fax_entry::kItem5Bytes);
        const std::u16string item6 =
            FieldText(entry, fax_entry::kItem6Text, fax_entry::kItem6Bytes);
        std::string plain, sent;
        if (!item5.empty()) {
            if (!ToAnsi(item5, &plain)) return 0;
            item("5" + plain, 1 + plain.size());
        }
        if (!item6.empty()) {
            if (!ToAnsi(item6, &plain)) return 0;
            sent = plain;
            if (mode == kFaxModeProtected && !ProtectedAnsi(item6, &sent)) return 0;
            item("6" + sent, 1 + plain.size());
        }
        if (counted - firstPart >= kTextItemsLimit) return 0;
    }
    // Texts from the send list must not end the value or the line.
    if (!Pjl_IsValueAnsi(text.c_str())) return 0;
    std::string line = wrap ? "@PJL SET JOBATTR=\"" : "";
    line += mode == kFaxModeProtected ? "@FAEN=" : "@FANU=";
    line += text;
    if (wrap) line += "\"";
    line += "\r\n";
    if (line.size() >= bufferSize) {  // the terminator needs its byte too
        *length = 0;
        return 0;
    }
    *length = static_cast<int>(line.size());
    if (output) std::memcpy(output, line.c_str(), line.size() + 1);
    return 1;
}

int Pjl_WriteFaxDestinationRange(const PjlJobContext* context, ModelFile* model, ModelFile*,
                                 PjlOut out) {
    if (!context || !context->faxRange || !model) return kPjlMissingArgument;
    constexpr DWORD kLineBuffer = 512;
    DWORD count = 0;
    int r = Pjl_GetDdmidNumber(setting::kFaxDestinationCount, context, kDdmUint16, &count);
    if (r < 0) return r;
    const FaxDestinationRange& range = *context->faxRange;
    if (range.first > range.last || range.last >= count) return kPjlNotInModel;
    FaxLineSettings settings{};
    DWORD lineSetting = 0, firstFlag = 0, secondFlag = 0, noLineFlag = 0;
    r = Pjl_GetDdmidNumber(setting::kFaxLineSetting, context, kDdmUint16, &lineSetting);
    if (r > 0) r = Pjl_GetDdmidText(setting::kFaxFirstLinePrefix, context, &settings.firstPrefix);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kFaxFirstLineFlag, context, kDdmUint16, &firstFlag);
    if (r > 0) r = Pjl_GetDdmidText(setting::kFaxSecondLinePrefix, context, &settings.secondPrefix);
    if (r > 0)
        r = Pjl_GetDdmidNumber(setting::kFaxSecondLineFlag, context, kDdmUint16, &secondFlag);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kFaxNoLineFlag, context, kDdmUint16, &noLineFlag);
    if (r < 0) return r;
    settings.lineSetting = static_cast<WORD>(lineSetting);
    settings.firstFlag = static_cast<WORD>(firstFlag);
    settings.secondFlag = static_cast<WORD>(secondFlag);
    settings.noLineFlag = static_cast<WORD>(noLineFlag);
    BYTE head[kFaxListHeadBytes];
    if (!Fax_CopySendListHeader(range.sendList, head)) return kPjlNotInModel;
    if (ReadU16(head + kFaxListCountOffset) != count) return 0;
    DWORD caps[2] = {};
    Ddd_GetCapabilityBits(model, caps);
    const int mode = Ddd_TestCapabilityBit(caps, pjl_cap::kFaxEncryptedEntries) ? kFaxModeProtected
                                                                                : kFaxModePlain;
    const int wrap = Ddd_TestCapabilityBit(caps, pjl_cap::kWrappedAttributes) ? 1 : 0;
    PjlAppender lines(out);
    for (DWORD i = range.first; i <= range.last; ++i) {
        BYTE entry[kFaxEntryBytes];
        char line[kLineBuffer];
        int length = 0;
        if (!Fax_CopySendListEntry(range.sendList, static_cast<WORD>(i), entry) ||
            !Fax_BuildDestinationAttrs(mode, entry, &settings, kLineBuffer, wrap, 0, line,
                                       &length) ||
            !lines.Add(Pjl_PutAnsi(line, lines.Next())))
            return kPjlNotInModel;
    }
    return lines.Result();
}

int Pjl_WriteFaxDestinations(const PjlJobContext* context, ModelFile* model, ModelFile* base,
                             PjlOut out, const WCHAR*) {
    if (!context || !context->faxRange) return 0;
    return Pjl_WriteFaxDestinationRange(context, model, base, out);
}
