// Values of the job header's command records. Settings come from the job's records through
// the settings access layer; a text field need not hold its terminator, so texts are read no
// further than the length the read reports. Texts that come from applications or users go out
// only when they cannot end the PJL line or value; otherwise the writer says nothing, as it
// does for a document name that fails its check.
#include "core/jobheader/pjl_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/jobheader/pjl_codes.h"
#include "core/services/capability_bits.h"
#include "core/services/flavour.h"
#include "core/services/protected_text.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "plat/owners.h"

namespace {

// One setting as the access layer answers it. `slot` holds a number in its first bytes; for a text
// the characters are reached through Ddm_SlotPointer, and `length` is their size in bytes, also
// for wide texts.
struct SettingRead {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
};

// Answers 1 or a negative code. Success has to be positive, because callers chain reads with `r >
// 0` and leave on `r < 0`.
int ReadSetting(WORD ddmid, const PjlJobContext* context, SettingRead* read) {
    if (!context) return kPjlUnreadable;
    const WORD result = Ddm_GetValue(ddmid, context->settings, context->printerRecord, &read->type,
                                     &read->length, &read->slot);
    if (result == kDdmOk) return 1;
    return result == kDdmOutsideTable ? kPjlUnknownSetting : kPjlUnreadable;
}

int ReadNumber(WORD ddmid, const PjlJobContext* context, WORD type, DWORD* value) {
    return Pjl_GetDdmidNumber(ddmid, context, type, value);
}

// Widens byte by byte without a code page, so it is right for 7-bit text alone; names and user
// texts must go through the converting writers.
std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

// The result is cut at 63 characters. The longest text built here, "UNFIXED:65535:65535", takes
// 19.
template <class... Args>
std::u16string Format(const char* format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return Ascii(text);
}

// The 8-bit text field (setting 329) as ANSI, bounded by its field.
int ReadAnsiText(WORD ddmid, const PjlJobContext* context, std::string* text) {
    SettingRead read;
    const int result = ReadSetting(ddmid, context, &read);
    if (result < 0) return result;
    if (read.type != kDdmText || read.length < 1) return kPjlUnreadable;
    const auto* bytes = static_cast<const char*>(Ddm_SlotPointer(&read.slot));
    // The last byte of the field is taken as the terminator's place and dropped; the resize then
    // cuts at an earlier NUL. A length of 5 holding "AB", NUL and two stray bytes copies 4 bytes
    // and ends as "AB".
    text->assign(bytes, static_cast<size_t>(read.length - 1));
    text->resize(std::strlen(text->c_str()));
    return 1;
}

// Everything a value writer needs for one record.
struct ValueCall {
    PjlWriterState* state;
    const WCHAR* prefix;
    WORD ddmid;
    PjlOut out;
    // Dereferenced without a test: Pjl_WriteSettingValue has refused a null state or context
    // before a ValueCall exists.
    const PjlJobContext* context() const { return state->context; }
    bool Has(DWORD bit) const { return Ddd_TestCapabilityBit(state->capabilities, bit) != 0; }
    // Answers the length of prefix and value together, or the first failure. An empty value still
    // writes the prefix, so a writer that wants no record must return 0 before it gets here.
    int Put(const std::u16string& value) const { return Pjl_PutPair(prefix, value.c_str(), out); }
};

int WriteGeneric(const ValueCall& c) {
    return Pjl_PutDdmidValue(c.prefix, c.ddmid, c.context(), c.out);
}

// The printer makes the copies itself ("1" copy in the header) only where the model and the
// driver interface say the job's collated copies are the printer's.
int WriteCopies(const ValueCall& c) {
    constexpr DWORD kPrinterCopiesInterface = 0x1010903;
    if (!c.Has(pjl_cap::kCopiesByPrinterA) || !c.Has(pjl_cap::kCopiesByPrinterB))
        return WriteGeneric(c);
    DWORD a = 0, b = 0, version = 0, collate = 0;
    // Each read runs only if the one before succeeded, so `r` ends as the first failure. That
    // failure fails the record instead of falling back to the plain copy count.
    int r = ReadNumber(setting::kOptionHardDisk, c.context(), kDdmUint32, &a);
    if (r > 0) r = ReadNumber(setting::kOption4123, c.context(), kDdmUint32, &b);
    if (r > 0) r = ReadNumber(setting::kInterfaceVersion, c.context(), kDdmUint32, &version);
    if (r > 0) r = ReadNumber(setting::kCollate, c.context(), kDdmInt16, &collate);
    if (r < 0) return r;
    // All four conditions must hold. With 5 copies, collate 1, both options 0 and a new enough
    // interface the header says 1; with collate 0 it says 5.
    if (a == 0 && b == 0 && version >= kPrinterCopiesInterface && collate == 1) return c.Put(u"1");
    return WriteGeneric(c);
}

// The text goes out with one job only: it is cleared in the job's settings once used.
int WriteOnceText(const ValueCall& c) {
    DWORD ownerData = 0;
    int r = ReadNumber(setting::kOwnerDataSwitch, c.context(), kDdmFlag32, &ownerData);
    if (r < 0) return r;
    std::string text;
    // While the owner-data switch is on, the text is neither written nor cleared, so it stays in
    // the settings.
    if (ownerData != 0) return 0;
    r = ReadAnsiText(setting::kOnceText, c.context(), &text);
    if (r < 0) return r;
    if (text.empty()) return 0;
    static const char kEmpty[] = "";
    const char* cleared = kEmpty;
    // A text value is passed as the address of a pointer, with its size in bytes, here 1 for the
    // terminator alone. Clearing comes before the check below, so a text that is refused there is
    // used up as well. `text` is a copy and survives the clearing.
    Ddm_SetValue(setting::kOnceText, c.context()->settings, c.context()->printerRecord, kDdmText,
                 sizeof kEmpty, &cleared);
    if (!Pjl_IsValueAnsi(text.c_str())) return 0;
    // The value is 8-bit text, so it cannot take the wide route of Put. Pjl_PutAnsi copies it as
    // it is, or converts it when the header is UTF-8.
    PjlAppender line(c.out);
    line.Add(Pjl_PutText(c.prefix, line.Next()));
    line.Add(Pjl_PutAnsi(text.c_str(), line.Next()));
    return line.Result();
}

struct PaperName {
    WORD code;
    const char* name;
};
// Codes up to 70 are the Windows DMPAPER numbers (8 is A3, 9 is A4); those from 257 lie above
// DMPAPER_USER, the range left to drivers. A code must stand here once, as the search takes the
// first match.
constexpr PaperName kPaperNames[] = {
    {8, "A3"},        {9, "A4"},         {11, "A5"},         {70, "A6"},       {12, "B4"},
    {13, "B5"},       {1, "INCH85_11"},  {14, "INCH85_13"},  {5, "INCH85_14"}, {3, "INCH11_17"},
    {6, "INCH55_85"}, {259, "INCH8_10"}, {260, "INCH12_18"}, {261, "SRA3"},    {257, "8KAI"},
    {258, "16KAI"},   {43, "HAGAKI"},
};
constexpr WORD kSefFeed = 2;  // short edge first

int WritePaperName(const ValueCall& c) {
    DWORD code = 0;
    const int r = ReadNumber(c.ddmid, c.context(), kDdmUint16, &code);
    if (r < 0) return r;
    // A custom paper has no name in the table and goes out as its size in millimetres. This test
    // must come before the table search, which would answer such a code with kPjlNotInModel.
    if (Ddm_IsCustomPaperCode(static_cast<WORD>(code))) {
        // The feed decides the order of the two numbers: a form 210 wide and 297 high gives
        // "UNFIXED:210:297" for short edge first and "UNFIXED:297:210" otherwise. Without a known
        // feed there is no right order, so the record fails with kPjlNotInModel.
        WORD feed = 0, width = 0, height = 0;
        const int hasFeed = Pjl_GetFeedSetting(c.context(), &feed);
        if (hasFeed < 0) return hasFeed;
        if (hasFeed == 0 ||
            !Pjl_GetCustomFormSize(c.context()->printer,
                                   Ddm_CustomPaperSlot(static_cast<WORD>(code)), &width, &height))
            return kPjlNotInModel;
        // The printer takes the size in the order the paper is fed.
        return feed == kSefFeed ? c.Put(Format("UNFIXED:%hu:%hu", width, height))
                                : c.Put(Format("UNFIXED:%hu:%hu", height, width));
    }
    for (const PaperName& paper : kPaperNames) {
        if (paper.code == code) return c.Put(Ascii(paper.name));
    }
    return kPjlNotInModel;
}

// The feed of setting 412 counts only for a tray that is fed by it; other papers follow 438.
int WriteFeedEdge(const ValueCall& c) {
    // Stays false for the record of the default feed, which skips the loop and reads its own
    // setting.
    bool trayFed = false;
    if (c.ddmid == setting::kCoverFeed) {
        // Three devices have their switch and tray in two runs of consecutive setting ids, so `i`
        // picks the matching pair. The loop ends at the first device whose switch is 1 and whose
        // tray is 4.
        for (WORD i = 0; i < 3 && !trayFed; ++i) {
            DWORD used = 0, feed = 0;
            int r = ReadNumber(setting::kCoverSetFromDevice + i, c.context(), kDdmUint16, &used);
            if (r > 0)
                r = ReadNumber(setting::kDeviceCoverTray + i, c.context(), kDdmUint16, &feed);
            if (r < 0) return r;
            trayFed = used == 1 && feed == 4;
        }
    }
    DWORD feed = 0;
    // The two settings are read at different widths: the cover feed as 16 bits, the default feed
    // as one byte.
    const int r = trayFed ? ReadNumber(setting::kCoverFeed, c.context(), kDdmUint16, &feed)
                          : ReadNumber(setting::kFeedDefault, c.context(), kDdmByte, &feed);
    if (r < 0) return r;
    // Any value but 2 counts as long edge first, 0 included.
    return c.Put(feed == kSefFeed ? u"SEF" : u"LEF");
}

int WriteWithoutLeadingZeros(const ValueCall& c) {
    std::u16string text;
    const int r = Pjl_GetDdmidText(c.ddmid, c.context(), &text);
    if (r < 0) return r;
    if (!Pjl_IsValueText(text.c_str())) return 0;
    // "00120" becomes "120". In a text of zeros alone the search finds nothing and answers npos;
    // the minimum turns that into the text's size, so "000" becomes empty and the record carries
    // its prefix alone.
    text.erase(0, std::min(text.find_first_not_of(u'0'), text.size()));
    return c.Put(text);
}

int WriteOwnerData(const ValueCall& c) {
    if (c.context()->ownerDataValid != 1) return 0;
    // The extra zero byte ends the text even when the owner data fills all 50 bytes.
    char owner[kPjlOwnerDataBytes + 1] = {};
    std::memcpy(owner, c.context()->ownerData, kPjlOwnerDataBytes);
    if (!Pjl_IsValueAnsi(owner)) return 0;
    PjlAppender line(c.out);
    line.Add(Pjl_PutText(c.prefix, line.Next()));
    line.Add(Pjl_PutAnsi(owner, line.Next()));
    return line.Result();
}

// The job's document name, in the short form the job attribute takes.
int WriteDocumentName(const ValueCall& c) {
    constexpr int kSingleByteLimit = 12;
    constexpr int kDoubleByteLimit = 24;
    static constexpr PjlPairRange kDoubleByteNames[] = {{0x8140, 0xFCFC}};
    const WCHAR* name = c.context()->documentName;
    std::string ansi;
    if (!name || !Pjl_ToAnsi(name, &ansi)) return 0;
    // Without this capability a single double-byte character makes the whole name fail. kPjlNoPair
    // is needed for that, since an empty pair list would let each pair pass.
    const bool doubleByte = c.Has(pjl_cap::kDoubleByteNames);
    PjlTextRule rule;
    rule.bytes = kPjlNameBytes;
    rule.pairs = doubleByte ? std::span<const PjlPairRange>(kDoubleByteNames)
                            : std::span<const PjlPairRange>(kPjlNoPair);
    rule.excludedBytes = kPjlValueEnders;
    // The whole name is checked, including the part that the cut below may drop. Empty and
    // all-blank names fail too, as the rule sets no flag.
    if (!Pjl_CheckTextRanges(ansi.c_str(), rule)) return 0;
    std::u16string text;
    // The two kinds of model treat a long name differently. With double-byte names it is cut at a
    // character boundary: 13 two-byte characters are 26 bytes, and 12 of them (24 bytes) stay.
    // Otherwise a name of 13 bytes or more is left out altogether.
    if (doubleByte) {
        Pjl_CutAnsiLength(name, kDoubleByteLimit, &text);
    } else {
        if (ansi.size() > static_cast<size_t>(kSingleByteLimit)) return 0;
        text = name;
    }
    return c.Put(text);
}

int WriteJobName(const ValueCall& c) {
    DWORD source = 0;
    const int r = ReadNumber(setting::kNameSource, c.context(), kDdmUint16, &source);
    if (r < 0) return r;
    // Source 1 takes the document name and 0 the job name stored in the settings; other values are
    // an error.
    if (source == 1) return WriteDocumentName(c);
    if (source != 0) return kPjlBadNameSource;
    const int written = WriteGeneric(c);
    // A job name that cannot be read is reported as kPjlNotInModel. Other results pass unchanged,
    // including 0 for a text that may not stand in a value.
    return written == kPjlUnreadable || written == kPjlUnknownSetting ? kPjlNotInModel : written;
}

// The pages of a page list: each value of 2 to 9998 once, ascending.
int WritePageList(const ValueCall& c) {
    std::vector<WORD> pages;
    for (WORD id = setting::kInsertPositionFirst; id <= setting::kInsertPositionLast; ++id) {
        DWORD page = 0;
        const int r = ReadNumber(id, c.context(), kDdmUint16, &page);
        if (r < 0) return r;
        // Values outside the range are skipped without an error, so an unused position holding 0
        // does no harm.
        if (page >= 2 && page <= 9998) pages.push_back(static_cast<WORD>(page));
    }
    if (pages.empty()) return 0;
    // std::unique removes equal neighbours only, so the sort must come first. Positions 7, 3, 0
    // and 7 give "3:7".
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    std::u16string list;
    for (WORD page : pages)
        list += (list.empty() ? u"" : u":") + Format("%hu", page);
    return c.Put(list);
}

int WriteUserName(const ValueCall& c) {
    constexpr int kUserNameLimit = 255;
    DWORD hidden = 0, known = 0;
    int r = ReadNumber(setting::kEmfSpooling, c.context(), kDdmFlag32, &hidden);
    if (r > 0) r = ReadNumber(setting::kUserKnown, c.context(), kDdmFlag32, &known);
    if (r < 0) return r;
    // The record is left out only for this pair of values; in the other cases it is written, if
    // need be with the substitute name below.
    if (hidden == 1 && known != 1) return 0;
    WCHAR buffer[257] = {};
    const WCHAR* user = Sys_GetUserName(buffer, 257);
    std::u16string checked;
    // A missing name, or one with a refused character, is replaced rather than dropped. A name
    // longer than 255 bytes is cut, not refused.
    if (!user || !Pjl_CopyCheckedAnsi(user, kUserNameLimit, &checked)) checked = u"UnknownUser";
    return c.Put(checked);
}

// The time the job waits for: today at the wanted hour and minute, or tomorrow when that time
// of today has passed. The calendar step goes through FILETIME so that months and years roll.
int WriteDelayedTime(const ValueCall& c) {
    // One day in FILETIME units of 100 nanoseconds: 864,000,000,000.
    constexpr ULONGLONG kDay = 24ull * 60 * 60 * 10000000;
    DWORD hour = 0, minute = 0;
    int r = ReadNumber(setting::kDelayHour, c.context(), kDdmByte, &hour);
    if (r > 0) r = ReadNumber(setting::kDelayMinute, c.context(), kDdmByte, &minute);
    if (r < 0) return r;
    SYSTEMTIME day = {};
    {
        SlotLock lock(flavour::Current().slotPjlDate);
        GetLocalTime(&day);
        // Compared as minutes of the day, and strictly: at 14:30 (870) a wanted 14:29 (869) means
        // tomorrow, while 14:30 itself stays today.
        if (day.wHour * 60u + day.wMinute > hour * 60u + minute) {
            FILETIME file = {};
            SystemTimeToFileTime(&day, &file);
            // The halves are joined to 64 bits so that a carry out of the low half reaches the
            // high one. Neither conversion applies a time zone, so adding a day to local time
            // moves the calendar date and nothing else.
            ULONGLONG ticks =
                (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) + file.dwLowDateTime + kDay;
            file.dwLowDateTime = static_cast<DWORD>(ticks);
            file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
            FileTimeToSystemTime(&file, &day);
        }
    }
    // The date comes from the clock, the hour and minute from the settings. On 31 December at
    // 23:50 a wanted 06:15 gives 1 January of the next year, 06:15.
    return c.Put(Format("%04d:%02d:%02d:%02d:%02d", day.wYear, day.wMonth, day.wDay,
                        static_cast<int>(hour), static_cast<int>(minute)));
}

// `error` is written only when the job type has to be read, so the caller must preset it to a
// positive value. A false answer can also mean a failed read; test `error` before relying on it.
bool IsFaxJob(const ValueCall& c, int* error) {
    const WORD faxClass = Pjl_GetFaxClass(c.state->model);
    if (faxClass == kFaxAlways) return true;
    if (faxClass != kFaxByJobType) return false;
    DWORD jobType = 0;
    *error = ReadNumber(setting::kJobType, c.context(), kDdmUint16, &jobType);
    return *error > 0 && jobType == kPjlJobTypeFax;
}

// Fax jobs carry their send time and their protected text; every other value is generic.
int WriteOther(const ValueCall& c) {
    int error = 1;
    const bool fax = IsFaxJob(c, &error);
    if (error < 0) return error;
    if (fax && c.ddmid == setting::kFaxTimeSwitch) {
        DWORD on = 0, hour = 0, minute = 0;
        int r = ReadNumber(setting::kFaxTimeSwitch, c.context(), kDdmUint16, &on);
        // Hour and minute are read only when the switch is 1, and go out as "09:05" for 9 and 5.
        // With another switch value the record falls through to the generic writer.
        if (r > 0 && on == 1) {
            r = ReadNumber(setting::kFaxHour, c.context(), kDdmUint16, &hour);
            if (r > 0) r = ReadNumber(setting::kFaxMinute, c.context(), kDdmUint16, &minute);
            if (r > 0)
                return c.Put(Format("%02d:%02d", static_cast<int>(hour), static_cast<int>(minute)));
        }
        // Catches a failure of any of the three reads, since `r` holds the last one made.
        if (r < 0) return r;
    } else if (fax && c.ddmid == setting::kFaxSecret) {
        std::u16string text;
        const int r = Pjl_GetDdmidText(c.ddmid, c.context(), &text);
        if (r < 0) return r;
        char16_t* protectedText = nullptr;
        // When the protection fails nothing is written, so the plain text does not reach the
        // header by this path.
        if (!Scr_ProtectString(1, text.c_str(), &protectedText)) return 0;
        // Takes ownership of the returned buffer and frees it on leaving, after Put has copied the
        // text into the output.
        GlobalPtr<char16_t> owner(protectedText);
        return c.Put(protectedText);
    }
    return WriteGeneric(c);
}

using ValueWriter = int (*)(const ValueCall&);
struct SpecialWriter {
    WORD ddmid;
    ValueWriter write;
};
// Settings whose value needs more than its stored type. Two settings may share a writer, which
// then tells them apart by `c.ddmid`. The first insert position stands for the whole run of
// positions, and the pjl_id entries are written without reading a setting under that id.
constexpr SpecialWriter kSpecialWriters[] = {
    {setting::kCopies, WriteCopies},
    {setting::kOnceText, WriteOnceText},
    {setting::kCoverPaper, WritePaperName},
    {setting::kInsertPaper, WritePaperName},
    {setting::kCoverFeed, WriteFeedEdge},
    {setting::kFeedDefault, WriteFeedEdge},
    {setting::kZeroPaddedText, WriteWithoutLeadingZeros},
    {setting::kOwnerDataSwitch, WriteOwnerData},
    {setting::kJobName, WriteJobName},
    {setting::kInsertPositionFirst, WritePageList},
    {pjl_id::kUserName, WriteUserName},
    {pjl_id::kDelayedTime, WriteDelayedTime},
    {pjl_id::kDocumentName, WriteDocumentName},
};

}  // namespace

// `type` is what the caller wants, not what is stored, and fixes how many bytes are copied: 4, 2
// or 1 for a number, a pointer for a text. `out` must have that much room. For numbers the stored
// type is not compared.
int Pjl_GetDdmidValue(WORD ddmid, const PjlJobContext* context, WORD type, void* out) {
    if (!out) return kPjlUnreadable;
    SettingRead read;
    const int result = ReadSetting(ddmid, context, &read);
    if (result < 0) return result;
    switch (type) {
        case kDdmFlag32:
        case kDdmInt32:
        case kDdmUint32:
        case kDdmLong32:
            std::memcpy(out, &read.slot, 4);
            return 1;
        case kDdmInt16:
        case kDdmUint16:
            std::memcpy(out, &read.slot, 2);
            return 1;
        case kDdmByte:
            std::memcpy(out, &read.slot, 1);
            return 1;
        // `out` receives a pointer to the characters, not a copy of them.
        case kDdmText: {
            if (read.type != kDdmText || read.length < 1) return kPjlUnreadable;
            const void* text = Ddm_SlotPointer(&read.slot);
            // The caller gets no length with the pointer, so a text is accepted only when its last
            // position is NUL. The length is in bytes: for a wide text of 10 bytes, character 4
            // must be 0.
            const bool terminated =
                ddmid == setting::kOnceText
                    ? static_cast<const char*>(text)[read.length - 1] == 0
                    : read.length >= 2 && static_cast<const WCHAR*>(text)[read.length / 2 - 1] == 0;
            if (!terminated) return kPjlUnreadable;
            std::memcpy(out, &text, sizeof text);
            return 1;
        }
        default:
            return kPjlUnreadable;
    }
}

int Pjl_GetDdmidNumber(WORD ddmid, const PjlJobContext* context, WORD type, DWORD* value) {
    // Zeroed first because the narrow types fill only one or two of the four bytes. `type` must
    // name a number, as kDdmText would copy a whole pointer in here. A 16-bit value comes back
    // unsigned: a stored -1 reads as 65535.
    DWORD number = 0;
    const int result = Pjl_GetDdmidValue(ddmid, context, type, &number);
    // On failure `value` is left as it was, which is why callers initialise their variables.
    if (result < 0) return result;
    *value = type == kDdmUint16 || type == kDdmInt16 ? (number & 0xFFFF)
             : type == kDdmByte                      ? (number & 0xFF)
                                                     : number;
    return 1;
}

int Pjl_GetDdmidText(WORD ddmid, const PjlJobContext* context, std::u16string* text) {
    if (!text) return kPjlUnreadable;
    // The one setting read as 8-bit text; it is widened here so that callers get the same kind of
    // string for each setting.
    if (ddmid == setting::kOnceText) {
        std::string ansi;
        const int r = ReadAnsiText(ddmid, context, &ansi);
        if (r < 0) return r;
        const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
        if (chars <= 0) return kPjlUnreadable;
        text->assign(static_cast<size_t>(chars), u'\0');
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, text->data(), chars);
        // The converted length includes the terminator, which the string must not keep as a
        // character.
        text->resize(static_cast<size_t>(chars) - 1);
        return 1;
    }
    SettingRead read;
    const int result = ReadSetting(ddmid, context, &read);
    if (result < 0) return result;
    if (read.type != kDdmText || read.length < 2) return kPjlUnreadable;
    const auto* chars = static_cast<const WCHAR*>(Ddm_SlotPointer(&read.slot));
    // The last character position is reserved for the terminator: 10 bytes are 5 characters, of
    // which at most 4 are taken. Unlike Pjl_GetDdmidValue, this accepts a field without its
    // terminator.
    const size_t limit = static_cast<size_t>(read.length) / 2 - 1;
    size_t n = 0;
    while (n < limit && chars[n] != 0)
        ++n;
    text->assign(chars, n);
    return 1;
}

int Pjl_IsTextSetting(WORD ddmid, const PjlJobContext* context) {
    SettingRead read;
    // A failed read answers 0 as well, so 0 does not prove that the setting is a number.
    return ReadSetting(ddmid, context, &read) > 0 && read.type == kDdmText ? 1 : 0;
}

int Pjl_PutDdmidValue(const WCHAR* prefix, WORD ddmid, const PjlJobContext* context, PjlOut out) {
    if (!prefix || !context) return kPjlMissingArgument;
    SettingRead read;
    const int result = ReadSetting(ddmid, context, &read);
    if (result < 0) return result;
    struct Width {
        WORD type;
        LONG size;
    };
    // A number whose stored length does not fit its type is refused before its bytes are used.
    // Text and float are not listed and pass on to the switch.
    static constexpr Width kWidths[] = {{kDdmFlag32, 4}, {kDdmInt16, 2},  {kDdmUint16, 2},
                                        {kDdmInt32, 4},  {kDdmUint32, 4}, {kDdmByte, 1},
                                        {kDdmLong32, 4}};
    for (const Width& w : kWidths) {
        if (w.type == read.type && w.size != read.length) return kPjlBadSize;
    }
    DWORD bits = 0;
    std::memcpy(&bits, &read.slot, 4);
    std::u16string value;
    switch (read.type) {
        case kDdmFlag32:
            // Exactly 1 is on; other non-zero values give OFF.
            value = bits == 1 ? u"ON" : u"OFF";
            break;
        case kDdmInt16:
            value = Format("%hd", static_cast<short>(bits));
            break;
        case kDdmUint16:
            value = Format("%hu", static_cast<unsigned short>(bits));
            break;
        case kDdmInt32:
        case kDdmLong32:  // a signed 32-bit number, written as one
            // The cast to LONG sets the sign at 32 bits before widening, because `long` can have
            // 64 bits: 0xFFFFFFFF gives -1, not 4294967295.
            value = Format("%ld", static_cast<long>(static_cast<LONG>(bits)));
            break;
        case kDdmUint32:
            value = Format("%lu", static_cast<unsigned long>(bits));
            break;
        case kDdmByte:
            // Masked and widened, so a byte prints as 0 to 255: 200 stays "200" instead of turning
            // negative.
            value = Format("%hd", static_cast<short>(bits & 0xFF));
            break;
        case kDdmText: {
            const int r = Pjl_GetDdmidText(ddmid, context, &value);
            if (r < 0) return r;
            // A quote or control character in the text drops the whole record, prefix included,
            // and this is not an error.
            if (!Pjl_IsValueText(value.c_str())) return 0;
            break;
        }
        case kDdmFloat:
            return kPjlBadValueType;
        default:
            return kPjlUnprintable;
    }
    return Pjl_PutPair(prefix, value.c_str(), out);
}

int Pjl_WriteSettingValue(PjlWriterState* state, const WCHAR* prefix, WORD ddmid, PjlOut out) {
    if (!state || !state->context || !prefix) return kPjlMissingArgument;
    const ValueCall call{state, prefix, ddmid, out};
    // The table is asked first; ids without an entry go to WriteOther, which handles the fax
    // records and then the generic form.
    for (const SpecialWriter& special : kSpecialWriters) {
        if (special.ddmid == ddmid) return special.write(call);
    }
    return WriteOther(call);
}

// Answers 1 with the feed set, 0 when the insert sheet's tray has no feed setting of its own, or a
// negative code. `feed` is written only with 1, so callers must test the result before using it.
int Pjl_GetFeedSetting(const PjlJobContext* context, WORD* feed) {
    constexpr DWORD kFedBy412 = 4;
    constexpr DWORD kFedBy413 = 264;
    DWORD source = 0, value = 0;
    int r = ReadNumber(setting::kInsertSheetTray, context, kDdmUint16, &source);
    if (r < 0) return r;
    if (source != kFedBy412 && source != kFedBy413) return 0;
    // The tray picks the setting: 4 reads the cover feed, 264 the insert feed.
    r = ReadNumber(source == kFedBy412 ? setting::kCoverFeed : setting::kInsertFeed, context,
                   kDdmUint16, &value);
    if (r < 0) return r;
    *feed = static_cast<WORD>(value);
    return 1;
}

int Pjl_GetCustomFormSize(HANDLE printer, WORD slot, WORD* widthMm, WORD* heightMm) {
    WCHAR name[48] = {};
    if (!widthMm || !heightMm || !Sys_FormatCustomPaperName(slot, name)) return 0;
    DWORD needed = 0;
    // Asks for the size first. With no buffer the call has to fail with ERROR_INSUFFICIENT_BUFFER;
    // another outcome, such as an unknown form, means there is no size to give.
    if (GetFormW(printer, name, 1, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W))
        return 0;
    // The block is larger than the structure, because the form's name is stored in it as well.
    std::vector<BYTE> block(needed);
    if (!GetFormW(printer, name, 1, block.data(), needed, &needed)) return 0;
    FORM_INFO_1W form;
    // Copied out because a byte vector is not declared with the structure's alignment. Of the copy
    // only Size is used; its name pointer still leads into `block`.
    std::memcpy(&form, block.data(), sizeof form);
    // Thousandths of a millimetre, rounded to tenths and then to whole millimetres.
    const auto toMm = [](LONG thousandths) {
        // Widened to 64 bits so that adding 50 cannot overflow. 215900 becomes 2159 tenths and
        // then 216 mm. The two steps can differ from a single rounding: 210450 becomes 2105 and
        // then 211, not 210.
        const LONGLONG tenths = (static_cast<LONGLONG>(thousandths) + 50) / 100;
        return (tenths + 5) / 10;
    };
    const LONGLONG width = toMm(form.Size.cx), height = toMm(form.Size.cy);
    // Both sizes must be positive and fit a WORD; otherwise the function fails with the outputs
    // untouched, and no truncated size goes out.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
    *widthMm = static_cast<WORD>(width);
    *heightMm = static_cast<WORD>(height);
    return 1;
}
