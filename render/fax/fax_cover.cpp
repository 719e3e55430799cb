// The cover's items and stream. Texts travel in the system code page: lines are split by their
// bytes, a double-byte character never across two lines, and each character's advance comes
// from the device font's width of its code (a lead byte and its trail byte are one code). The
// stream's own length is what the build answers; the size estimate counts an advance per byte
// and so overshoots for double-byte texts.
#include "render/fax/fax_cover.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/device/pdev.h"
#include "render/font/device_fonts.h"
#include "setting_ids.h"

namespace {

// Item kinds.
constexpr SHORT kKindSetting = 0;  // table 1: the cover's title
// A string row takes its text from the resource named in the row itself, whatever table it stands
// in, so captions are printed even when the value beside them is empty.
constexpr SHORT kKindString = 1;
constexpr SHORT kKindName = 2;
constexpr SHORT kKindMarkA = 3;
// In the recipient table this gives the entry's company, in the sender table the sender's address:
// a kind has its meaning only together with its table.
constexpr SHORT kKindCompany = 4;
constexpr SHORT kKindMarkB = 5;
constexpr SHORT kKindSenderPhone = 6;
constexpr SHORT kKindNumberLabel = 7;
// The recipient's number or the sender's fax number, and the one kind whose text may be set
// smaller than its row says.
constexpr SHORT kKindNumber = 8;
constexpr SHORT kKindShortHead = 9;
constexpr SHORT kKindLongHead = 10;

constexpr SHORT kAlignRight = 1;
constexpr SHORT kAscentUp = 2;
constexpr int kResourceChars = 50;
constexpr int kAnsiItemBytes = 258;
// Counted in bytes of the system code page, not in characters.
constexpr int kSmallestWideSize = 52;  // a number this long is set smaller
constexpr double kPointMillimetres = 25.4 / 72;
// The share of the em by which a row marked kAscentUp is lifted.
constexpr double kAscentEm = 0.86;
constexpr double kNumberFieldMillimetres = 107;
constexpr double kPointInMillimetres = 0.35277777777777775;

// Mark texts of the cover settings: value 1 or 2 gives the first or second string.
constexpr SHORT kMarkAStrings[] = {1770, 1771};
constexpr SHORT kMarkBStrings[] = {1772, 1773};
// An entry of this kind gives neither the number label nor the number, so both rows drop out
// together.
constexpr WORD kEntryKindNumberOnly = 1;
// The entry's line word 2 selects firstPrefix and 1 selects secondPrefix; with any other value the
// number goes out without a prefix.
constexpr WORD kLineFirst = 2;
constexpr WORD kLineSecond = 1;

using Row = CoverItemDescriptor;

// The tables, variant A (design 0) and B; each ends with kind 11.
constexpr Row kEnd{11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Sizes are tenths of a point and positions tenths of a millimetre: 100 is 10 points, 1750 is 175
// mm. Each table has to end with kEnd, as the loops over it stop only at that kind.
constexpr Row kTitleA[] = {
    {1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}, kEnd};
// Differs from variant A in the caption's string and in the title's x.
constexpr Row kTitleB[] = {
    {1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}, kEnd};
// When one destination text stands for all recipients, only the string row and the name row give a
// text here; the other rows stay empty and produce no items.
constexpr Row kRecipientA[] = {
    {1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},   {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},    {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},  kEnd};
// Has no mark rows, so markA and markB have no effect unless the design is 0.
constexpr Row kRecipientB[] = {
    {1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},   {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},  kEnd};
constexpr Row kSenderA[] = {
    {1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},   kEnd};
// Same layout as variant A; only the three string numbers differ, so a position changed in one
// table usually has to change in the other.
constexpr Row kSenderB[] = {
    {1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},   kEnd};
constexpr Row kMessageA[] = {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
                             {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
                             {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
                             {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
                             kEnd};
constexpr Row kMessageB[] = {{1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
                             {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
                             {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
                             {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
                             kEnd};

// The most lines the tables can give: every row's line count, summed, fits the item list.
constexpr int LinesOf(const Row* table) {
    // A row with fewer than two lines still counts as one, because Rdr_PlaceCoverText makes one
    // item of it without splitting.
    int n = 0;
    for (; table->kind != kEnd.kind; ++table)
        n += table->lines < 2 ? 1 : table->lines;
    return n;
}
// Variant A gives 2 + 8 + 11 + 19 = 40 lines and fills the list exactly, so another row or line
// here needs a larger kCoverItemCount. Without the check, Rdr_PlaceCoverText would silently drop
// the items at the end.
static_assert(LinesOf(kTitleA) + LinesOf(kRecipientA) + LinesOf(kSenderA) + LinesOf(kMessageA) ==
              kCoverItemCount);
// Variant B gives 2 + 6 + 11 + 19 = 38 lines, fewer because it lacks the two mark rows.
static_assert(LinesOf(kTitleB) + LinesOf(kRecipientB) + LinesOf(kSenderB) + LinesOf(kMessageB) <=
              kCoverItemCount);

// The order must match the table array in EachRow, which casts its index to this type.
enum class Table { kTitle, kRecipient, kSender, kMessage };

// A text field that may fill its room without a terminator, as a terminated copy.
template <size_t N>
void Field(const WCHAR (&field)[N], WCHAR* out) {
    // A full field has no terminator, so the search is bounded by N; out therefore needs room for
    // N + 1 characters.
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    std::memcpy(out, field, n * sizeof(WCHAR));
    out[n] = 0;
}

// The offset counts bytes and chars counts characters, terminator included, so at most chars - 1
// are copied. Characters are read with memcpy because the entry is a packed byte block and the
// offset need not be aligned.
void EntryText(const FaxRecipient* r, DWORD offset, DWORD chars, WCHAR* out) {
    DWORD n = 0;
    for (; n + 1 < chars; ++n) {
        WCHAR c;
        std::memcpy(&c, r->entry + offset + 2 * n, sizeof c);
        if (!c) break;
        out[n] = c;
    }
    out[n] = 0;
}

WORD EntryWord(const FaxRecipient* r, DWORD offset) {
    WORD w;
    std::memcpy(&w, r->entry + offset, sizeof w);
    return w;
}

// The text is emptied first, so without a resource module the row counts as having no text and is
// skipped. The buffer must hold kResourceChars + 1 characters; longer strings are cut.
void ResourceText(SHORT id, WCHAR* out) {
    out[0] = 0;
    if (HMODULE module = Sys_GetResourceModule())
        LoadStringW(module, static_cast<UINT>(id), out, kResourceChars + 1);
}

// The text of a row; empty when the row gives none. Room: the longest source text.
constexpr size_t kTextRoom = kFaxLongHeadChars;

// Chooses the source by table and kind together. Leaving the text empty is how a row is switched
// off: Rdr_BuildCoverItems places only rows with a text. The recipient's entry is read only when
// the cover is not addressed to all by one text.
void TextOfRow(Table table, const Row& row, const FaxRecipient* r, const FaxCoverSettings* c,
               const FaxSenderSettings* s, WCHAR* out) {
    out[0] = 0;
    const bool oneForAll = c->destinationField == 1;
    if (row.kind == kKindString) return ResourceText(row.stringId, out);
    switch (table) {
        case Table::kTitle:
            if (row.kind == kKindSetting) Field(c->title, out);
            return;
        case Table::kRecipient:
            if (row.kind == kKindName) {
                if (oneForAll)
                    Field(c->recipient, out);
                else
                    EntryText(r, fax_entry::kName, fax_entry::kNameChars, out);
                return;
            }
            // Company, marks and number belong to a single recipient, so they are left out when
            // one text names them all.
            if (oneForAll) return;
            switch (row.kind) {
                case kKindMarkA:
                    if (c->markA == 1 || c->markA == 2)
                        ResourceText(kMarkAStrings[c->markA - 1], out);
                    return;
                case kKindCompany:
                    EntryText(r, fax_entry::kCompany, fax_entry::kCompanyChars, out);
                    return;
                case kKindMarkB:
                    if (c->markB == 1 || c->markB == 2)
                        ResourceText(kMarkBStrings[c->markB - 1], out);
                    return;
                case kKindNumberLabel:
                case kKindNumber: {
                    if (EntryWord(r, fax_entry::kKind) == kEntryKindNumberOnly) return;
                    // The label is its own kind rather than a string row because it has to vanish
                    // along with the number; string rows were answered before the switch.
                    if (row.kind == kKindNumberLabel) return ResourceText(row.stringId, out);
                    WCHAR number[kCoverItemChars];
                    // The entry gives this field's size in bytes, while EntryText wants
                    // characters.
                    EntryText(r, fax_entry::kNumber, fax_entry::kNumberBytes / 2, number);
                    out[0] = 0;
                    // The prefix is written first and the number appended: a prefix "9" and the
                    // number "555" give "9555". With no prefix the text is still empty here, so
                    // the append yields the number alone.
                    if (c->numberPrefix == 1) {
                        const WORD line = EntryWord(r, fax_entry::kLine);
                        if (line == kLineFirst) Field(s->firstPrefix, out);
                        if (line == kLineSecond) Field(s->secondPrefix, out);
                    }
                    lstrcatW(out, number);
                    return;
                }
                default:
                    return;
            }
        case Table::kSender:
            // Sender texts come from the cover settings and do not depend on the recipient.
            if (row.kind == kKindName) Field(c->senderName, out);
            if (row.kind == kKindCompany) Field(c->senderAddress, out);
            if (row.kind == kKindSenderPhone) Field(c->senderPhone, out);
            if (row.kind == kKindNumber) Field(c->senderFax, out);
            return;
        case Table::kMessage:
            // Both heads come from the recipient record itself, not its entry, and are printed
            // even when one text stands for all recipients.
            if (row.kind == kKindShortHead) Field(r->shortHead, out);
            if (row.kind == kKindLongHead) Field(r->longHead, out);
            return;
    }
}

// ANSI bytes of a wide text in the system code page; -1 when it cannot be converted.
int ToAnsi(const WCHAR* text, char* out, int capacity) {
    if (!text[0]) return 0;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, capacity, nullptr, nullptr);
    // The converted count includes the terminator, which is taken off; 0 from the call means
    // failure, for instance a buffer too small. So 0 from this function means an empty text and -1
    // an error.
    return n > 0 ? n - 1 : -1;
}

// The bytes carry no terminator and the conversion adds none for an explicit length, so it is
// written here. One place in the kCoverItemChars buffer is kept for it, and a failed conversion
// leaves an empty line.
void CopyLine(const char* bytes, int length, WCHAR* out) {
    const int n =
        length > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, length, out, kCoverItemChars - 1) : 0;
    out[n > 0 ? n : 0] = 0;
}

// Each table in order, each row with a text.
template <class Visit>
void EachRow(SHORT design, Visit visit) {
    // Design 0 takes variant A and every other value variant B. The order of the tables is also
    // the order of the items in the stream.
    const Row* tables[] = {design == 0 ? kTitleA : kTitleB, design == 0 ? kRecipientA : kRecipientB,
                           design == 0 ? kSenderA : kSenderB, design == 0 ? kMessageA : kMessageB};
    for (int t = 0; t < 4; ++t)
        for (const Row* row = tables[t]; row->kind != kEnd.kind; ++row)
            visit(static_cast<Table>(t), *row);
}

// Big-endian numbers into a bounded buffer; one failure spoils the rest.
class StreamWriter {
  public:
    StreamWriter(BYTE* buffer, DWORD capacity) : out_(buffer), capacity_(capacity) {}
    void Bytes(const void* bytes, DWORD n) {
        // used_ never exceeds capacity_, so the subtraction cannot wrap, where used_ + n could. A
        // write that does not fit is dropped whole and so is everything after it, which lets
        // callers test only Result at the end.
        if (!ok_ || n > capacity_ - used_) {
            ok_ = false;
            return;
        }
        std::memcpy(out_ + used_, bytes, n);
        used_ += n;
    }
    // The array reference accepts only two-letter literals at compile time; their terminator is
    // not written.
    void Tag(const char (&tag)[3]) { Bytes(tag, 2); }
    void U8(BYTE v) { Bytes(&v, 1); }
    void U16(WORD v) {
        // High byte first: 0x1234 goes out as 12 34.
        const BYTE b[2] = {static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
        Bytes(b, 2);
    }
    void U32(DWORD v) {
        U16(static_cast<WORD>(v >> 16));
        U16(static_cast<WORD>(v));
    }
    void F32(double v) {
        const float f = static_cast<float>(v);
        // The float's bits are copied into an integer so that U32 can put them in big-endian
        // order: 1.0 goes out as 3F 80 00 00.
        DWORD bits;
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    // Gives the bytes written, or -1 once any write has failed.
    int Result() const { return ok_ ? static_cast<int>(used_) : -1; }

  private:
    BYTE* out_;
    DWORD capacity_;
    DWORD used_ = 0;
    bool ok_ = true;
};

// The metrics of a cover font: the device-font record whose number (the first word of its
// metrics block) the model names for the font.
class CoverFont {
  public:
    ~CoverFont() { Ddd_FreeRecord(&record_, ddd::kKindDeviceFont); }
    bool Open(const CoverFontSource* source, SHORT font) {
        // Items mostly share a font: the record found for the last one serves them all, where
        // searching the model again for each item read and decoded every record before it.
        const int element = font == 2 ? 1 : 0;
        if (record_ && element == element_) return true;
        Ddd_FreeRecord(&record_, ddd::kKindDeviceFont);
        // Forgotten before the search, so that a failed search or failed metrics are not taken for
        // an open font by the next call.
        element_ = -1;
        WORD id = 0;
        if (Ddd_ReadAttribute(source->model, kAttrCoverFonts, sizeof id, element, &id) != kDddOk)
            return false;
        // Record numbers start at 1, and the first one that cannot be read ends the search as a
        // failure.
        for (WORD n = 1;; ++n) {
            ModelRecord* record = nullptr;
            const int read = Ddd_GetRecordByIndex(1, source->model, source->base,
                                                  ddd::kKindDeviceFont, n, &record);
            if (read != kDddOk || !record) return false;
            const std::vector<BYTE>* metrics = Ddd_GetFontMetrics(record);
            // The id is stored low byte first: bytes 34 12 match 0x1234. The size test comes
            // first, so the block has a head and at least one byte for the reader.
            if (metrics && metrics->size() > kFontMetricsHead &&
                (metrics->at(0) | metrics->at(1) << 8) == id) {
                // The matching record is kept rather than freed, since the reader is opened on
                // bytes inside its metrics block.
                record_ = record;
                word_ = id;
                if (Fnt_OpenMetrics(metrics->data() + kFontMetricsHead, &reader_,
                                    static_cast<DWORD>(metrics->size() - kFontMetricsHead)) != 0)
                    return false;
                element_ = element;
                return true;
            }
            Ddd_FreeRecord(&record, ddd::kKindDeviceFont);
        }
    }
    WORD Word() const { return static_cast<WORD>(word_ | 0x2); }
    // Takes one code per character, a double-byte one as lead byte times 256 plus trail byte. The
    // encoder treats a negative width as a failure.
    SHORT Width(WORD code) { return Fnt_GetCharWidth(&reader_, code); }

  private:
    static constexpr WORD kAttrCoverFonts = 27;
    ModelRecord* record_ = nullptr;
    int element_ = -1;  // the attribute's element record_ was found by, once its metrics opened
    WORD word_ = 0;
    FontMetricsReader reader_{};
};

}  // namespace

// Breaks at CR LF and wherever the next character would pass width bytes, not at words. Text
// beyond maximum lines is dropped and still counts as success; 0 means a null argument or a failed
// conversion.
int Rdr_SplitCoverText(const WCHAR* text, int width, int maximum, CoverLines* lines) {
    if (!text || !lines) return 0;
    lines->count = 0;
    maximum = std::min<int>(maximum, static_cast<int>(std::size(lines->lines)));
    char ansi[2 * kTextRoom + 2];
    const int length = ToAnsi(text, ansi, sizeof ansi);
    if (length < 0) return 0;
    const int room = std::min(width, kCoverLineBytes);
    char line[kCoverLineBytes + 1];
    int used = 0;
    // The line is stored before the count is tested, so maximum must be at least 1; the caller in
    // this file passes 2 or more.
    auto finish = [&] {
        CopyLine(line, used, lines->lines[lines->count++]);
        used = 0;
        return lines->count < maximum;
    };
    for (int i = 0; i < length;) {
        // Only the pair breaks a line; a lone CR or LF is copied like any other byte. An empty
        // line is kept: "AB", a break, another break and "C" give "AB", "" and "C".
        if (ansi[i] == '\r' && i + 1 < length && ansi[i + 1] == '\n') {
            i += 2;
            if (!finish()) return 1;
            continue;
        }
        // A double-byte character moves as a unit: with a width of 40 and 39 bytes used, it starts
        // the next line. A full line is closed only when another character arrives, so 40 bytes
        // followed by a break leave no blank line.
        const int n = IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) && i + 1 < length ? 2 : 1;
        if (used + n > room && !finish()) return 1;
        std::memcpy(line + used, ansi + i, n);
        used += n;
        i += n;
    }
    // A text that ends in a line break gets no extra empty line.
    if (used > 0 && lines->count < maximum) finish();
    return 1;
}

void Rdr_PlaceCoverText(const WCHAR* text, const CoverItemDescriptor& row, CoverItemList* list) {
    if (!text || !list) return;
    CoverLines split{};
    if (row.lines < 2) {
        // One line keeps the first 128 characters: an item holds no more.
        split.count = 1;
        lstrcpynW(split.lines[0], text, kCoverItemChars);
    } else if (!Rdr_SplitCoverText(text, row.width, row.lines, &split)) {
        return;
    }
    // Alignment and ascent below use the row's own size, not the reduced size of a long number.
    const double points = row.size / 10.0;
    SHORT size = row.size;
    if (row.kind == kKindNumber) {
        char ansi[2 * kTextRoom + 2];
        const int whole = ToAnsi(text, ansi, sizeof ansi);
        // A long number is set at the size at which its half-em bytes fill the number field.
        if (whole >= kSmallestWideSize)
            size = static_cast<SHORT>(
                std::trunc(kNumberFieldMillimetres / whole * 2 / kPointInMillimetres * 10));
    }
    // Empty lines become items too; each line's y comes from its index, so a blank line keeps its
    // height.
    for (int k = 0; k < split.count && list->count < kCoverItemCount; ++k) {
        CoverTextItem& item = list->items[list->count++];
        char ansi[kAnsiItemBytes + 2];
        const int n = std::max(ToAnsi(split.lines[k], ansi, sizeof ansi), 0);
        double x = row.x;
        // The width is estimated at half an em per byte: 10 bytes at 10 points take 17.6 mm, so x
        // moves left by 176 tenths of a millimetre.
        if (row.right == kAlignRight) x -= std::trunc(points * kPointMillimetres * 0.5 * n * 10);
        double y = row.y + k * row.pitch;
        if (row.ascent == kAscentUp) y -= std::trunc(points * kPointMillimetres * kAscentEm * 10);
        item.x = static_cast<WORD>(x);
        item.y = static_cast<WORD>(y);
        item.size = size;
        item.font = row.font;
        lstrcpynW(item.text, split.lines[k], kCoverItemChars);
    }
}

// On success the caller owns the list and releases it with GlobalFree; on 0 there is nothing to
// release. The allocation is zeroed, so the count starts at 0.
int Rdr_BuildCoverItems(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                        const FaxSenderSettings* sender, CoverItemList** list) {
    if (!recipient || !cover || !sender || !list) return 0;
    *list = static_cast<CoverItemList*>(GlobalAlloc(GPTR, sizeof(CoverItemList)));
    if (!*list) return 0;
    EachRow(cover->design, [&](Table table, const Row& row) {
        // Holds the longest source text, or a prefix with its number appended, and the terminator.
        WCHAR text[kTextRoom + kCoverItemChars + 1];
        TextOfRow(table, row, recipient, cover, sender, text);
        if (text[0]) Rdr_PlaceCoverText(text, row, *list);
    });
    return 1;
}

int Rdr_CoverStreamSize(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                        const FaxSenderSettings* sender) {
    CoverItemList* list = nullptr;
    if (!Rdr_BuildCoverItems(recipient, cover, sender, &list)) return -1;
    // The fixed head that Rdr_EncodeCoverStream writes before the first item: 2 + 3 + 7 + 7 bytes.
    // All sizes in this function mirror that encoder and must change with it.
    int size = 19;
    SHORT font = -1, pointSize = 0;
    for (int i = 0; i < list->count; ++i) {
        const CoverTextItem& item = list->items[i];
        // A font change is a tag and a word, 4 bytes; a size change is a tag and six floats, 26
        // bytes.
        if (item.font != font) size += 4;
        if (item.size != pointSize) size += 26;
        font = item.font;
        pointSize = item.size;
        char ansi[kAnsiItemBytes + 2];
        // A text has 15 fixed bytes, then a byte and a 4-byte advance for each code: "ABC" counts
        // 30. Empty items are counted at 15 though the encoder writes no text for them.
        size += 15 + 5 * std::max(ToAnsi(item.text, ansi, sizeof ansi), 0);
    }
    GlobalFree(list);
    return size;
}

int Rdr_EncodeCoverStream(const CoverItemList* list, const CoverFontSource* fonts, BYTE* buffer,
                          DWORD capacity) {
    if (!list || !fonts || !buffer) return -1;
    StreamWriter out(buffer, capacity);
    out.Tag("AR");
    out.Tag("AK");
    out.U8(0x02);
    out.Tag("AL");
    out.U8(0x01);
    out.U32(13);
    out.Tag("AM");
    out.U8(0x02);
    out.U8(0x04);
    const BYTE zeros[3] = {};
    out.Bytes(zeros, sizeof zeros);
    // Positions in tenths of a millimetre become dots by resolution / 254, sizes in tenths of a
    // point by resolution / 720.
    const double rx = fonts->resolutionX, ry = fonts->resolutionY;
    CoverFont font;
    // Starting values no table row uses, so the first item always writes its font and size; later
    // items write them only on a change.
    SHORT fontNumber = -1, size = 0;
    for (int i = 0; i < list->count; ++i) {
        const CoverTextItem& item = list->items[i];
        if (!font.Open(fonts, item.font)) return -1;
        if (item.font != fontNumber) {
            out.Tag("DA");
            out.U16(font.Word());
        }
        if (item.size != size) {
            out.Tag("Db");
            // Size 100 at 600 dpi gives 83.33 dots; the vertical scale is negated.
            for (double v : {item.size * rx / 720, 0.0, 0.0, -(item.size * ry / 720), 0.0, 0.0})
                out.F32(v);
        }
        fontNumber = item.font;
        size = item.size;
        char ansi[kAnsiItemBytes + 2];
        const int length = ToAnsi(item.text, ansi, sizeof ansi);
        if (length < 0) return -1;
        // The check comes after the font and size were written and remembered, so skipping the
        // text leaves the stream and the remembered state in step.
        if (length == 0) continue;
        float advances[kAnsiItemBytes];
        WORD n = 0;
        // Each pass uses one or two bytes and gives one advance, so n can be less than length;
        // both counts go into the stream. A lead byte at the very end counts as a code of its own.
        for (int b = 0; b < length; ++n) {
            WORD code = static_cast<BYTE>(ansi[b]);
            if (IsDBCSLeadByte(static_cast<BYTE>(ansi[b])) && b + 1 < length) {
                code = static_cast<WORD>(code << 8 | static_cast<BYTE>(ansi[b + 1]));
                b += 2;
            } else {
                ++b;
            }
            const SHORT w = font.Width(code);
            if (w < 0) return -1;
            // Widths are thousandths of an em: 500 at size 100 and 600 dpi advances 41.67 dots.
            advances[n] =
                static_cast<float>(w * static_cast<double>(item.size) / 1000 * rx / 72 / 10);
        }
        out.Tag("Dd");
        out.F32(item.x * rx / 254);
        out.F32(item.y * ry / 254);
        out.U8(0x02);
        out.U16(n);
        for (WORD k = 0; k < n; ++k)
            out.F32(advances[k]);
        out.U16(static_cast<WORD>(length));
        out.Bytes(ansi, static_cast<DWORD>(length));
    }
    return out.Result();
}

// Returns the stream's length, or -1 on any failure, a buffer too small included. The resolutions
// are the effective print quality for x and the y resolution setting for y.
int Rdr_BuildCoverStream(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                         const FaxSenderSettings* sender, Pdev* pdev, BYTE* buffer,
                         DWORD capacity) {
    if (!pdev) return -1;
    CoverItemList* list = nullptr;
    if (!Rdr_BuildCoverItems(recipient, cover, sender, &list)) return -1;
    const CoverFontSource fonts{
        pdev->modelFile, pdev->baseFile,
        Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kPrintQuality),
        Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kYResolution)};
    const int length = Rdr_EncodeCoverStream(list, &fonts, buffer, capacity);
    GlobalFree(list);
    return length;
}

// The buffer must hold kDocumentNameRecordBytes. An empty name gives 0, meaning no record, as
// distinct from -1 for a failure.
int Rdr_EncodeDocumentNameRecord(const WCHAR* name, BYTE* buffer) {
    if (!buffer) return -1;
    if (!name || !name[0]) return 0;
    char ansi[kDocumentNameRecordBytes];
    int length = WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr);
    if (length <= 0) return -1;
    // The terminator is taken off and the name held to 255 bytes, so the record is at most 4 + 255
    // + 24 + 1 = 284 bytes.
    length = std::min(length - 1, 255);
    StreamWriter out(buffer, kDocumentNameRecordBytes);
    out.Tag("Eg");
    out.U16(static_cast<WORD>(length));
    out.Bytes(ansi, static_cast<DWORD>(length));
    for (double v : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0})
        out.F32(v);
    out.U8(0);
    return out.Result();
}

int Rdr_BuildDocumentNameRecord(Pdev* pdev, BYTE* buffer) {
    if (!pdev || !buffer) return -1;
    WORD type = 0;
    LONG size = 0;
    // The setting's value is a pointer carried in a 64-bit integer; its bytes are copied out at
    // pointer size. The string is only read here, not released.
    ULONGLONG raw = 0;
    const WCHAR* path = nullptr;
    if (Ddm_GetEffectiveValue(setting::kFaxCoverDocument, pdev->settings, pdev->printerData, &type,
                              &size, &raw) == 0)
        std::memcpy(&path, &raw, sizeof path);
    if (!path) return 0;
    // The file's name without its folder and extension.
    const WCHAR* name = path;
    // The last separator wins, and a colon counts as one, so "C:name.txt" also loses its drive.
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') name = p + 1;
    WCHAR bare[MAX_PATH + 1] = {};
    lstrcpynW(bare, name, MAX_PATH + 1);
    // Only the last extension goes: "b.c.txt" becomes "b.c". A name such as ".txt" becomes empty
    // and yields no record.
    const size_t dot = std::u16string_view(bare).rfind(u'.');
    if (dot != std::u16string_view::npos) bare[dot] = 0;
    return Rdr_EncodeDocumentNameRecord(bare, buffer);
}
