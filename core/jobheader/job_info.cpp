// The job-information comment and its page-record store. The text is made one line at a time
// and copied only when the whole line fits, so a caller with a small buffer gets whole lines
// and resumes at the first one that did not fit. Page records sit in blocks of at most 64000
// bytes so that a long job never needs one large allocation.
#include "core/jobheader/job_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The blank at the end separates the prefix from the item text that Jif_WriteItem appends
// directly. The prefix is 23 characters long.
constexpr char kPrefix[] = "@PJL COMMENT KVJOBINFO ";
constexpr size_t kLineBytes = 512;  // longer than any line the items make

// In this and the following name tables the position is the code: the stored number is used
// directly as the index. Inserting or reordering a name therefore changes what existing callers'
// numbers print. For example, value 2 in the PDL table prints POSTSCRIPT.
constexpr const char* kPdlTypes[] = {"UNKNOWN", "PELDO", "POSTSCRIPT", "PCLXL"};
constexpr const char* kJobTypes[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
constexpr const char* kStoredJobTypes[] = {"IMMEDIATE", "SECURITY",  "PROOF",
                                           "DELAY",     "QUICKCOPY", "PERSONALBOX"};
// Serves both the job's DUPLEXTYPE item and the DUPLEX field of a page, so a change here alters
// both.
constexpr const char* kDuplexTypes[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
constexpr const char* kBookletTypes[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
constexpr const char* kOutTrays[] = {"MAINTRAY", "SIDETRAY", "OUTBIN", "BOOKLETTRAY", "FOLDERTRAY"};
// The position of OUTBIN in the table above. ItemText treats this entry apart because its name is
// followed by a bin number, so the two must stay in step.
constexpr DWORD kOutTrayBin = 2;
constexpr const char* kPageOrders[] = {"1TON", "NTO1"};
constexpr const char* kStaples[] = {"NOSTAPLE",  "TOPLEFT",     "TOPDUAL",    "TOPRIGHT",
                                    "RIGHTDUAL", "BOTTOMRIGHT", "BOTTOMDUAL", "BOTTOMLEFT",
                                    "LEFTDUAL",  "SADDLE"};
constexpr const char* kPunchHoles[] = {"NOPUNCH", "UNKNOWN", "TWO", "THREE", "FOUR"};
constexpr const char* kPunchPositions[] = {"TOP", "LEFT", "RIGHT", "BOTTOM"};
constexpr const char* kFolds[] = {"NOFOLD",          "BIFOLDINSIDE",   "BIFOLDOUTSIDE",
                                  "ZFOLDLEFT",       "ZFOLDRIGHT",     "TRIZFOLDINSIDE",
                                  "TRIZFOLDOUTSIDE", "TRICFOLDINSIDE", "TRICFOLDOUTSIDE"};
constexpr const char* kSlipSheets[] = {"NOSLIPSHEET", "EMPTY", "COPY"};
constexpr const char* kOnOff[] = {"OFF", "ON"};
constexpr const char* kModes[] = {"UNKNOWN", "COLOR", "MONOCHROME", "EMPTY"};
constexpr const char* kOrientations[] = {"UNKNOWN", "PORTRAIT", "LANDSCAPE", "REVPORTRAIT",
                                         "REVLANDSCAPE"};

// The printer's tray numbers of the trays a job names, by their codes (bins of the standard
// range and the model's own codes).
struct TrayNumber {
    WORD tray;
    DWORD number;
};
// Several codes may share one number: 2 and 261 both give 3. The numbers are not positions in the
// table, so the codes have to be searched for.
constexpr TrayNumber kTrayNumbers[] = {
    {7, 0},   {1, 1},   {272, 1}, {3, 2},   {271, 2},   {2, 3},     {261, 3},
    {257, 4}, {262, 4}, {4, 5},   {260, 5}, {265, 201}, {266, 202}, {267, 203},
};

// Takes a 64-bit signed index so that both DWORD and LONG values arrive unchanged. A LONG of -1
// stays negative and a DWORD of 0xFFFFFFFF becomes 4294967295; both fall outside the table and
// give null.
template <size_t N>
const char* Name(const char* const (&table)[N], LONGLONG index) {
    return index >= 0 && index < static_cast<LONGLONG>(N) ? table[index] : nullptr;
}

template <class... Args>
std::string Format(const char* format, Args... args) {
    char text[160];
    // snprintf returns the length the full text would have had, not what it stored. The minimum
    // below keeps the copy inside the buffer: a result of 200 gives a string of 159 characters.
    const int n = std::snprintf(text, sizeof text, format, args...);
    return n > 0 ? std::string(text, std::min(static_cast<size_t>(n), sizeof text - 1))
                 : std::string();
}

// "KEY=NAME" with the name from a table; empty when the index lies outside it.
template <size_t N>
std::string Named(const char* format, const char* const (&table)[N], LONGLONG index) {
    const char* name = Name(table, index);
    return name ? Format(format, name) : std::string();
}

// The value is judged as a signed number, so 0 and anything from 0x80000000 up give an empty text
// instead of a count.
std::string Positive(const char* format, DWORD value) {
    const auto n = static_cast<LONG>(value);
    return n > 0 ? Format(format, static_cast<int>(n)) : std::string();
}

// A record's size text, read no further than its field.
std::string SizeText(const JobInfoPageRecord& record) {
    return std::string(record.size, strnlen(record.size, kJifSizeChars));
}

// Reads a page by moving the store's current position there and back, because the store only
// copies its current record. The writer is const, but the store behind its pointer is briefly
// changed, so two threads must not use one store at the same time.
bool ReadPage(const JobInfoWriter* writer, DWORD page, JobInfoPageRecord* record) {
    JobInfoPageStore* store = writer->pages;
    if (!store) return false;
    // May be 0 when no record is current. Seeking to 0 clears the position, so that state is
    // restored as well.
    const DWORD current = store->current;
    // Page 0 has to be refused first, since Jif_SeekPage accepts it as a request to clear the
    // position.
    const bool found =
        page != 0 && Jif_SeekPage(store, page) && Jif_CopyCurrentPageRecord(store, record);
    Jif_SeekPage(store, current);  // the renderer goes on filling its current record
    return found;
}

// Joins the enabled fields of one page with colons, for instance
// SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[1]. The enabled flags belong to the writer and not to
// the page: once a field is set for one page it is printed for the others too, from whatever their
// records hold. hasSize tells Jif_Write whether this page carried a size.
std::string PageFields(const JobInfoWriter* writer, DWORD page, int* hasSize) {
    *hasSize = 0;
    JobInfoPageRecord r{};
    if (!ReadPage(writer, page, &r)) return std::string();
    const auto on = [&](int field) { return writer->enabled[field] != 0; };
    std::string fields;
    // Skips empty fields, which Named returns for a value outside its table, so that no doubled or
    // leading colon appears.
    const auto add = [&](const std::string& field) {
        if (field.empty()) return;
        if (!fields.empty()) fields += ':';
        fields += field;
    };
    const std::string size = SizeText(r);
    if (on(kJifFieldSize) && !size.empty()) {
        add("SIZE[" + size + "]");
        *hasSize = 1;
    }
    if (on(kJifFieldMode)) {
        add(Named("MODE[%s]", kModes, r.mode));
        // A color count is printed only beside the color mode, and a negative count leaves it out.
        if (r.mode == kJifModeColor && on(kJifFieldColors) && r.colors >= 0)
            add(Format("COLORS[%d]", static_cast<int>(r.colors)));
    }
    if (on(kJifFieldInTray)) add(Format("INTRAY[%u]", static_cast<unsigned>(r.inTray)));
    if (on(kJifFieldDuplex)) add(Named("DUPLEX[%s]", kDuplexTypes, r.duplex));
    if (on(kJifFieldOrientation)) add(Named("ORIENTATION[%s]", kOrientations, r.orientation));
    if (on(kJifFieldPos)) add(Format("POS[%lu]", static_cast<unsigned long>(r.pos)));
    return fields;
}

// Builds the part of a line between the prefix and the line end. Stored values are checked here,
// not when they are set: one that a table or Positive rejects yields an empty text. Only the page
// item uses the page number and hasSize.
std::string ItemText(const JobInfoWriter* w, int item, DWORD page, int* hasSize) {
    const DWORD v = w->values[item][0], second = w->values[item][1];
    switch (item) {
        case kJifVersion:
            return "VERSION=1.1.0";
        case kJifBegin:
            return "BEGIN";
        case kJifPdlType: {
            const char* pdl = Name(kPdlTypes, w->pdlType);
            if (!pdl) return std::string();
            // The version is measured with a bound, as its field may be filled to the last
            // character. The temporary string lives until the whole call has finished, so its
            // pointer stays valid while Format reads it.
            return Format(
                "PDLTYPE=PDL[%s]:VERSION[%s]", pdl,
                std::string(w->pdlVersion, strnlen(w->pdlVersion, kJifVersionChars)).c_str());
        }
        case kJifJobType:
            return Named("JOBTYPE=%s", kJobTypes, w->jobType);
        case kJifStoredJobType:
            return Named("STOREDJOBTYPE=%s", kStoredJobTypes, v);
        case kJifJobCopies:
            return Positive("JOBCOPIES=%d", v);
        case kJifPageCopies:
            return Positive("PAGECOPIES=%d", v);
        case kJifDuplexType:
            return Named("DUPLEXTYPE=%s", kDuplexTypes, v);
        case kJifNup:
            return Positive("NUP=%d", v);
        case kJifPoster:
            return Positive("POSTER=%d", v);
        case kJifBookletType: {
            const char* type = Name(kBookletTypes, v);
            if (!type) return std::string();
            // The threshold goes with the two dividing types, 2 and 3, and only when positive.
            // Values 2 and 5 give BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]; values 1 and 5 give
            // BOOKLETTYPE=TYPE[NONEDIVIDE].
            if (v >= 2 && static_cast<LONG>(second) > 0)
                return Format("BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", type, static_cast<int>(second));
            return Format("BOOKLETTYPE=TYPE[%s]", type);
        }
        case kJifOutTray: {
            // A bin is named together with its number: values 2 and 3 give OUTTRAY=OUTBIN3.
            // Without a positive number the text is empty.
            if (v != kOutTrayBin) return Named("OUTTRAY=%s", kOutTrays, v);
            return static_cast<LONG>(second) > 0
                       ? Format("OUTTRAY=%s%d", kOutTrays[kOutTrayBin], static_cast<int>(second))
                       : std::string();
        }
        case kJifPageOrder:
            return Named("PAGEORDER=%s", kPageOrders, v);
        case kJifStaple:
            return Named("STAPLE=%s", kStaples, v);
        case kJifPunch: {
            const char* holes = Name(kPunchHoles, v);
            if (!holes) return std::string();
            // NOPUNCH has no position, so the second value is ignored here. For the other entries
            // a position outside its table empties the whole text.
            if (v == 0) return Format("PUNCH=HOLES[%s]", holes);
            const char* position = Name(kPunchPositions, second);
            return position ? Format("PUNCH=HOLES[%s]:POSITION[%s]", holes, position)
                            : std::string();
        }
        case kJifFold:
            return Named("FOLD=%s", kFolds, v);
        case kJifSlipSheet:
            return Named("SLIPSHEET=%s", kSlipSheets, v);
        case kJifTonerSave:
            return Named("TONERSAVE=%s", kOnOff, v);
        case kJifPhysicalPages:
            return Format("PHYSICALPAGES=%lu", static_cast<unsigned long>(v));
        case kJifLogicalPages:
            return Format("LOGICALPAGES=%lu", static_cast<unsigned long>(v));
        case kJifEstimatedSheets:
            return Format("ESTIMATEDSHEETS=%lu", static_cast<unsigned long>(v));
        case kJifPageInfoBegin:
            return "PAGEINFOBEGIN";
        case kJifPageInfo:
            return "PAGEINFO=" + PageFields(w, page, hasSize);
        case kJifPageInfoEnd:
            return "PAGEINFOEND";
        case kJifEnd:
            return "END";
        default:
            return std::string();
    }
}

// A list of item numbers, of which only the first `count` are meaningful. The shorter list leaves
// its remaining slots at zero, so a loop must stop at the count.
struct RequiredItems {
    int items[5];
    int count;
};
// What each job type must carry; item 23 stands for the pages and their size field.
constexpr RequiredItems kRequiredForPrint = {
    {kJifPdlType, kJifJobType, kJifJobCopies, kJifPageCopies, kJifPageInfo}, 5};
constexpr RequiredItems kRequiredForOthers = {{kJifPdlType, kJifJobType, kJifPageInfo}, 3};

// Tests whether the items were set at all, not whether their values can be printed. The size flag
// only shows that some page got a size; Jif_Write finds single pages without one while it writes
// them.
bool RequiredMissing(const JobInfoWriter* w) {
    const RequiredItems& required =
        w->jobType == kJifJobPrint ? kRequiredForPrint : kRequiredForOthers;
    for (int i = 0; i < required.count; ++i) {
        if (!w->enabled[required.items[i]]) return true;
    }
    return !w->enabled[kJifFieldSize];
}

// Counts the pages that reached paper: a record of an EMPTY page was never printed.
DWORD PhysicalPages(const JobInfoWriter* w) {
    DWORD pages = 0;
    // Pages are numbered from 1, and pageCount must already be up to date, which is why Jif_Write
    // sets it before calling this. Pages in the modes COLOR, EMPTY and MONOCHROME count as 2.
    for (DWORD i = 1; i <= w->pageCount; ++i) {
        JobInfoPageRecord r{};
        if (ReadPage(w, i, &r) && r.mode != kJifModeEmpty) ++pages;
    }
    return pages;
}

// The record that the page setters fill, or null when no page is current. The cast relies on the
// record size Jif_Create gave the store. The pointer leads into a block that Jif_AddPageRecord may
// replace, so it must not be kept across an added page.
JobInfoPageRecord* CurrentRecord(JobInfoWriter* writer) {
    return writer && writer->pages
               ? reinterpret_cast<JobInfoPageRecord*>(Jif_GetCurrentPageRecord(writer->pages))
               : nullptr;
}

// At least 1, because Jif_CreatePageStore refuses a record size of zero or one larger than a
// block. With blocks of 64000 bytes and records of 40 bytes the result would be 1600.
DWORD RecordsPerBlock(const JobInfoPageStore* store) {
    return kJifBlockBytes / store->recordSize;
}

// Makes room for `more` entries in the block table.
bool GrowBlockTable(JobInfoPageStore* store, DWORD more) {
    const ULONGLONG wanted = static_cast<ULONGLONG>(store->blocksAllocated) + more;
    // The sum is made in 64 bits and limited so that the table's byte size also fits a 32-bit
    // size_t.
    if (wanted > 0xFFFFFFFFull / sizeof(JobInfoPageBlock)) return false;
    auto* table = static_cast<JobInfoPageBlock*>(
        std::calloc(static_cast<size_t>(wanted), sizeof(JobInfoPageBlock)));
    if (!table) return false;
    if (store->blocks) {
        std::memcpy(table, store->blocks, store->blocksAllocated * sizeof(JobInfoPageBlock));
        std::free(store->blocks);
    }
    store->blocks = table;
    return true;
}

}  // namespace

// The zeroed writer starts with no items enabled and with nextItem at 0, which Jif_Write takes as
// its first call. The caller owns the result and releases it with Jif_Destroy. Null means that an
// allocation failed or the store could not be made.
JobInfoWriter* Jif_Create(DWORD initialRecords, DWORD growth) {
    auto* writer = static_cast<JobInfoWriter*>(std::calloc(1, sizeof(JobInfoWriter)));
    if (!writer) return nullptr;
    writer->pages = Jif_CreatePageStore(initialRecords, sizeof(JobInfoPageRecord), growth);
    if (!writer->pages) {
        std::free(writer);
        return nullptr;
    }
    // These three items need no value from the caller, so no setter has to enable them.
    writer->enabled[kJifVersion] = writer->enabled[kJifBegin] = writer->enabled[kJifEnd] = 1;
    Jif_SetLineEnd(writer, 0);
    return writer;
}

void Jif_Destroy(JobInfoWriter* writer) {
    if (!writer) return;
    Jif_FreePageStore(writer->pages);
    std::free(writer);
}

// The index is stored unchecked; ItemText prints nothing for one outside its table. The version is
// cut at kJifVersionChars, and null leaves it empty.
void Jif_SetPdlType(JobInfoWriter* writer, DWORD index, const char* version) {
    if (!writer) return;
    writer->pdlType = index;
    // Cleared first so that no characters of an earlier, longer version remain behind a shorter
    // one.
    std::memset(writer->pdlVersion, 0, sizeof writer->pdlVersion);
    if (version) std::strncpy(writer->pdlVersion, version, kJifVersionChars);
    writer->enabled[kJifPdlType] = 1;
}

void Jif_SetJobType(JobInfoWriter* writer, LONG type) {
    if (!writer) return;
    writer->jobType = type;
    writer->enabled[kJifJobType] = 1;
}

void Jif_SetLineEnd(JobInfoWriter* writer, int crlf) {
    if (!writer) return;
    // Both literals are exactly 3 bytes with their terminator; the added zero in the second makes
    // the fixed-size copy valid for it. Writers go by lineEndLength, not by the terminator.
    std::memcpy(writer->lineEnd, crlf ? "\r\n" : "\n\0", 3);
    writer->lineEndLength = crlf ? 2 : 1;
}

// Takes the items from the stored job type to the estimated sheets and returns 0 for others. The
// second value matters only to the booklet, output tray and punch items. The physical page count
// is replaced by Jif_Write when it starts.
int Jif_SetItem(JobInfoWriter* writer, int item, DWORD value, DWORD second) {
    if (!writer || item < kJifStoredJobType || item > kJifEstimatedSheets) return 0;
    writer->values[item][0] = value;
    writer->values[item][1] = second;
    writer->enabled[item] = 1;
    return 1;
}

// Takes both sides in tenths and puts the shorter first, so portrait and landscape sheets give the
// same text: 2970 by 2100 becomes 210.0X297.0. A custom size gets a leading asterisk. The rest of
// `out` is filled with zeros.
void Jif_FormatPageSize(LONG width, LONG length, int custom, char out[kJifSizeChars + 1]) {
    const LONG shorter = std::min(width, length);
    const LONG longer = std::max(width, length);
    char text[48];
    std::snprintf(text, sizeof text, "%s%ld.%ldX%ld.%ld", custom ? "*" : "",
                  static_cast<long>(shorter / 10), static_cast<long>(shorter % 10),
                  static_cast<long>(longer / 10), static_cast<long>(longer % 10));
    // Sheets of paper need at most 14 characters; the record holds 15.
    const size_t chars = std::min(std::strlen(text), kJifSizeChars);
    std::memset(out, 0, kJifSizeChars + 1);
    std::memcpy(out, text, chars);
}

// Returns the first match, for example 2 for tray 271 and 201 for tray 265, or kJifTrayUnknown for
// a code the table lacks.
DWORD Jif_InTrayNumber(WORD tray) {
    for (const TrayNumber& t : kTrayNumbers)
        if (t.tray == tray) return t.number;
    return kJifTrayUnknown;
}

// The added page becomes the current one, and the page setters work on that. It therefore has to
// be called before the size and fields of a page are set.
int Jif_AddPage(JobInfoWriter* writer) {
    return writer && writer->pages ? Jif_AddPageRecord(writer->pages) : 0;
}

DWORD Jif_GetWriterPageCount(const JobInfoWriter* writer) {
    return writer ? Jif_GetPageCount(writer->pages) : 0;
}

int Jif_SetPageSize(JobInfoWriter* writer, const char* size) {
    JobInfoPageRecord* record = CurrentRecord(writer);
    if (!record || !size) return 0;
    std::memset(record->size, 0, sizeof record->size);
    // A longer text is cut at kJifSizeChars. SizeText reads the field with the same bound, so it
    // does not depend on a terminator.
    std::strncpy(record->size, size, kJifSizeChars);
    writer->enabled[kJifPageInfo] = writer->enabled[kJifFieldSize] = 1;
    return 1;
}

// Values are stored unchecked and judged when the page is printed. The size field has no case here
// and returns 0, as it is text and goes through Jif_SetPageSize.
int Jif_SetPageField(JobInfoWriter* writer, int field, LONG value) {
    JobInfoPageRecord* record = CurrentRecord(writer);
    if (!record) return 0;
    switch (field) {
        case kJifFieldMode:
            record->mode = value;
            break;
        case kJifFieldColors:
            record->colors = value;
            break;
        case kJifFieldInTray:
            record->inTray = static_cast<DWORD>(value);
            break;
        case kJifFieldDuplex:
            record->duplex = value;
            break;
        case kJifFieldOrientation:
            record->orientation = value;
            break;
        case kJifFieldPos:
            record->pos = static_cast<DWORD>(value);
            break;
        default:
            return 0;
    }
    writer->enabled[kJifPageInfo] = writer->enabled[field] = 1;
    return 1;
}

// Writes the page's fields without prefix or line end. The result is the length without the
// terminator, although the terminator needs room too; -1 means a null argument or too small a
// buffer, and the buffer is then left untouched.
int Jif_WritePageInfo(const JobInfoWriter* writer, char* buffer, DWORD capacity, DWORD page,
                      int* hasSize) {
    int size = 0;
    if (!hasSize) hasSize = &size;
    if (!writer || !buffer) return -1;
    const std::string fields = PageFields(writer, page, hasSize);
    if (fields.size() + 1 > capacity) return -1;
    std::memcpy(buffer, fields.c_str(), fields.size() + 1);
    return static_cast<int>(fields.size());
}

// Makes one complete line without looking at the enabled flags; Jif_Write does that. With a line
// feed as line end, an N-up value of 4 gives a line of 29 characters, so the capacity must be at
// least 30 for the terminator.
int Jif_WriteItem(const JobInfoWriter* writer, char* line, DWORD capacity, int item, DWORD page,
                  int* hasSize) {
    int size = 0;
    if (!hasSize) hasSize = &size;
    *hasSize = 0;
    if (!writer || !line) return -1;
    const std::string text = kPrefix + ItemText(writer, item, page, hasSize) +
                             std::string(writer->lineEnd, writer->lineEndLength);
    if (text.size() + 1 > capacity) return -1;
    std::memcpy(line, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// Fills the output with whole lines and returns the byte count, with no terminator. When `more` is
// 1 the caller passes on what it got and calls again; nextItem and currentPage hold the place.
// With lines of 29 bytes and a capacity of 70, two lines go out, 58 bytes, and the third starts
// the next call.
DWORD Jif_Write(JobInfoWriter* writer, char* output, DWORD capacity, int* more, WORD* status) {
    int noMore = 0;
    WORD noStatus = 0;
    if (!more) more = &noMore;
    if (!status) status = &noStatus;
    *more = 0;
    if (!writer) return 0;
    // Done as the text starts. The pages must be in the store by now, since the page loop later
    // stops at the count taken here.
    if (writer->nextItem == 0) {
        if (RequiredMissing(writer)) writer->status |= kJifIncomplete;
        writer->pageCount = Jif_GetPageCount(writer->pages);
        writer->values[kJifPhysicalPages][0] = PhysicalPages(writer);
        if (writer->pageCount > 0)
            writer->enabled[kJifPhysicalPages] = writer->enabled[kJifPageInfoBegin] =
                writer->enabled[kJifPageInfoEnd] = 1;
        writer->nextItem = kJifVersion;
        writer->currentPage = 1;
    }
    // This flag describes the current call alone, so a retry with a larger buffer starts clear.
    // The incomplete flag is kept from call to call.
    writer->status &= static_cast<WORD>(~kJifLineTooWide);
    DWORD written = 0;
    char line[kLineBytes];
    for (; writer->nextItem <= kJifLastItem; ++writer->nextItem) {
        const int item = writer->nextItem;
        if (!writer->enabled[item]) continue;
        const bool pages = item == kJifPageInfo;
        // An item other than the pages passes once and leaves by the break at the end, before
        // currentPage is raised. The page item runs through the remaining pages and writes nothing
        // when there are none.
        for (; !pages || writer->currentPage <= writer->pageCount; ++writer->currentPage) {
            int hasSize = 0;
            const int length =
                Jif_WriteItem(writer, line, sizeof line, item, writer->currentPage, &hasSize);
            if (length < 0) break;  // cannot happen: no item is as long as the line buffer
            // The sum is 64 bits wide so that it cannot wrap. Returning from here leaves both
            // counters on the line that did not fit, so the next call makes that line again.
            if (written + static_cast<ULONGLONG>(length) > capacity || !output) {
                // Nothing was written and the line exceeds the whole buffer, so repeating the call
                // with the same capacity would make no progress. The flag lets the caller tell
                // this from an ordinary full buffer.
                if (written == 0 && static_cast<DWORD>(length) > capacity)
                    writer->status |= kJifLineTooWide;
                *more = 1;
                *status = writer->status;
                return written;
            }
            std::memcpy(output + written, line, static_cast<size_t>(length));
            written += static_cast<DWORD>(length);
            if (pages && !hasSize) writer->status |= kJifIncomplete;
            if (!pages) break;
        }
        // The loop ended one past the last page; the items that follow and a later run expect 1.
        if (pages) writer->currentPage = 1;
    }
    // Everything is written, so a further call begins the text again from its first item.
    writer->nextItem = kJifVersion;
    writer->currentPage = 1;
    *status = writer->status;
    return written;
}

// A growth of 0 fixes the store at its first capacity. A capacity of 0 is accepted and allocates
// no block until the first record is added.
JobInfoPageStore* Jif_CreatePageStore(DWORD capacity, DWORD recordSize, DWORD growth) {
    if (recordSize == 0 || recordSize > kJifBlockBytes) return nullptr;
    auto* store = static_cast<JobInfoPageStore*>(std::calloc(1, sizeof(JobInfoPageStore)));
    if (!store) return nullptr;
    store->recordSize = recordSize;
    store->growth = growth;
    // Blocks made before a failure are already entered in the store, so freeing the store releases
    // them too.
    if (!Jif_AllocPageBlocks(store, capacity)) {
        Jif_FreePageStore(store);
        return nullptr;
    }
    if (store->blocksAllocated > 0) store->blocksInUse = 1;
    return store;
}

// Adds room for exactly `records` more, in full blocks and a shorter last one. With 1600 records
// per block, 3500 gives blocks of 1600, 1600 and 300.
int Jif_AllocPageBlocks(JobInfoPageStore* store, DWORD records) {
    if (!store) return 0;
    if (records == 0) return 1;
    if (static_cast<ULONGLONG>(store->capacity) + records > 0xFFFFFFFFull) return 0;
    const DWORD perBlock = RecordsPerBlock(store);
    const DWORD blocks = records / perBlock + (records % perBlock ? 1 : 0);
    if (!GrowBlockTable(store, blocks)) return 0;
    for (DWORD i = 0; i < blocks; ++i) {
        // Blocks before the last are full, and so is the last when the division leaves no
        // remainder; without that test, 3200 records would end in a block of 0.
        const DWORD n = i + 1 < blocks || records % perBlock == 0 ? perBlock : records % perBlock;
        BYTE* data = static_cast<BYTE*>(std::calloc(n, store->recordSize));
        if (!data) return 0;  // the blocks so far belong to the store and go with it
        store->blocks[store->blocksAllocated++] = JobInfoPageBlock{data, n, 0};
        // Raised block by block together with blocksAllocated, so the totals match the blocks that
        // exist even if a later allocation fails.
        store->capacity += n;
    }
    return 1;
}

void Jif_FreePageStore(JobInfoPageStore* store) {
    if (!store) return;
    for (DWORD i = 0; i < store->blocksAllocated; ++i)
        std::free(store->blocks[i].data);
    std::free(store->blocks);
    std::free(store);
}

int Jif_AddPageRecord(JobInfoPageStore* store) {
    if (!store) return 0;
    if (store->count >= store->capacity) {
        // Enlarges a short last block to a whole one first, then adds whole blocks.
        const DWORD perBlock = RecordsPerBlock(store);
        // The records to add in this round. With 1600 per block, a capacity of 1000 and a growth
        // of 1000, the last block takes 600 and a new block gets the remaining 400.
        DWORD step = store->growth;
        if (step == 0 || static_cast<ULONGLONG>(store->capacity) + step > 0xFFFFFFFFull) return 0;
        if (store->blocksAllocated > 0) {
            JobInfoPageBlock& last = store->blocks[store->blocksAllocated - 1];
            if (last.capacity < perBlock) {
                // The addition cannot wrap: the last block is no larger than the store's capacity,
                // and that plus the step was checked above.
                const DWORD grown = std::min<DWORD>(perBlock, last.capacity + step);
                BYTE* data = static_cast<BYTE*>(std::calloc(grown, store->recordSize));
                if (!data) return 0;
                std::memcpy(data, last.data, static_cast<size_t>(last.used) * store->recordSize);
                // The current position may point into the block about to be freed. It is moved
                // first, so it stays valid even if the allocation below fails and no page is
                // added.
                if (store->currentBlock == last.data) store->currentBlock = data;
                std::free(last.data);
                step -= grown - last.capacity;
                store->capacity += grown - last.capacity;
                last.data = data;
                last.capacity = grown;
            }
        }
        if (step > 0 && !Jif_AllocPageBlocks(store, step)) return 0;
        // A store created with capacity 0 has no block in use yet, and the index below would wrap
        // without this.
        if (store->blocksInUse == 0) store->blocksInUse = 1;
    }
    // The last block in use, or the next allocated one when it is full.
    JobInfoPageBlock* block = &store->blocks[store->blocksInUse - 1];
    if (block->used == block->capacity) {
        // The count of blocks in use is also the index of the next one, so it must stay below the
        // number allocated.
        if (store->blocksInUse >= store->blocksAllocated) return 0;
        block = &store->blocks[store->blocksInUse++];
    }
    const DWORD inBlock = block->used++;
    // Fields that are never set read as zero; an unset mode, for example, prints as UNKNOWN.
    std::memset(block->data + static_cast<size_t>(inBlock) * store->recordSize, 0,
                store->recordSize);
    ++store->count;
    // Page numbers start at 1, so the new count is also the new page's number. The block and the
    // place in it must change along with it, since reading the current record uses those two.
    store->current = store->count;
    store->currentBlock = block->data;
    store->currentInBlock = inBlock;
    return 1;
}

DWORD Jif_GetPageCount(const JobInfoPageStore* store) {
    return store ? store->count : 0;
}

DWORD Jif_GetCurrentPageIndex(const JobInfoPageStore* store) {
    return store ? store->current : 0;
}

// The pointer leads into the store's own memory and is good only until a record is added or the
// store is freed. Null means that no page is current.
BYTE* Jif_GetCurrentPageRecord(const JobInfoPageStore* store) {
    if (!store || store->current == 0 || !store->currentBlock) return nullptr;
    return store->currentBlock + static_cast<size_t>(store->currentInBlock) * store->recordSize;
}

// `out` must have room for the store's record size, which is not passed here.
int Jif_CopyCurrentPageRecord(const JobInfoPageStore* store, void* out) {
    const BYTE* record = Jif_GetCurrentPageRecord(store);
    if (!record || !out) return 0;
    std::memcpy(out, record, store->recordSize);
    return 1;
}

// Makes page `index` current, counting from 1; 0 clears the position. A failed seek leaves the
// position as it was.
int Jif_SeekPage(JobInfoPageStore* store, DWORD index) {
    if (!store || index > store->count) return 0;
    if (index == 0) {
        store->current = 0;
        store->currentBlock = nullptr;
        store->currentInBlock = 0;
        return 1;
    }
    // Walks the used counts instead of dividing, as blocks may differ in size. With 1600 and 400
    // records used, page 1700 leaves 100 after the first block and is record 99, counted from 0,
    // of the second.
    DWORD rest = index;
    for (DWORD i = 0; i < store->blocksInUse; ++i) {
        const JobInfoPageBlock& block = store->blocks[i];
        if (rest <= block.used) {
            store->current = index;
            store->currentBlock = block.data;
            store->currentInBlock = rest - 1;
            return 1;
        }
        rest -= block.used;
    }
    return 0;
}
