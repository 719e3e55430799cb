// Device fonts from the model's metrics blocks. A block comes from the model file, so every
// offset, count and length in it is checked against the block before anything is read through
// it; a block that fails is left out, never read past.
#include "render/font/device_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/device/model_accessors.h"

namespace fm = fontmetrics;

namespace {

// The sets that KerningCodePage maps to the double-byte code pages 932, 949, 936 and 950.
constexpr BYTE kDoubleByteCharSets[] = {0x80, 0x81, 0x86, 0x88};
constexpr BYTE kShiftJisCharSet = 0x80;
constexpr DWORD kBaseFlInfo = FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS | FM_INFO_ARB_XFORMS;
static_assert(kBaseFlInfo == 0x82010);
// One FONTSIM header followed by three FONTDIFFs, for bold, italic and bold italic. BuildMetrics
// lays them out in that order and MeasureEntry counts them by this size.
constexpr DWORD kFontSimBytes = sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
static_assert(kFontSimBytes == 72);
constexpr char kFirstXlName[kXlFontNameBytes + 1] = "Courier         ";
constexpr UINT kWesternCodePage = 1252;

bool DoubleByte(BYTE charSet) {
    return std::find(std::begin(kDoubleByteCharSets), std::end(kDoubleByteCharSets), charSet) !=
           std::end(kDoubleByteCharSets);
}

// Rounds up to a multiple of four, so a part that follows a text starts aligned: 13 gives 16, and
// 16 stays 16.
DWORD Align4(DWORD n) {
    return (n + 3) & ~DWORD{3};
}

// Plain little-endian reads of a checked block, from the metrics base.
struct Block {
    const BYTE* base;
    DWORD size;  // bytes from the base
    // The readers below do not check anything themselves; an offset must have passed Holds or
    // HoldsText, or lie in the fixed part, before it is used. Composing words from bytes also
    // allows odd offsets.
    BYTE U8(DWORD at) const { return base[at]; }
    WORD U16(DWORD at) const { return static_cast<WORD>(base[at] | base[at + 1] << 8); }
    DWORD U32(DWORD at) const { return U16(at) | static_cast<DWORD>(U16(at + 2)) << 16; }
    SHORT S16(DWORD at) const { return static_cast<SHORT>(U16(at)); }
    // Written with a subtraction because `at + length` could wrap: 0xFFFFFFFE plus 4 would give 2
    // and seem to fit.
    bool Holds(DWORD at, DWORD length) const { return at <= size && length <= size - at; }
    // A zero-terminated text that ends inside the block.
    bool HoldsText(DWORD at) const {
        return at < size && std::memchr(base + at, 0, size - at) != nullptr;
    }
    const char* Text(DWORD at) const { return reinterpret_cast<const char*>(base + at); }
    // An offset of zero means the extra metrics follow directly after the fixed part.
    DWORD ExtraOffset() const {
        const DWORD at = U32(fm::kExtraMetrics);
        return at ? at : kFontMetricsFixed;
    }
};

// Accepts a block only if every table the builders follow lies inside it, and sets `out` only on
// success. Code that makes a builder read something new has to extend these checks too.
bool CheckedBlock(const BYTE* block, DWORD size, Block* out) {
    if (!block || size < kFontMetricsHead + kFontMetricsFixed || size > kFontMetricsMaximum)
        return false;
    // All offsets in the block count from the metrics base, which lies behind the head, so the
    // head is taken off the size as well.
    const Block b{block + kFontMetricsHead, size - kFontMetricsHead};
    const DWORD names = b.U32(fm::kNames);
    if (!b.HoldsText(names)) return false;
    // The family name has no offset of its own; it begins right after the face name's terminator.
    const DWORD family = names + static_cast<DWORD>(std::strlen(b.Text(names))) + 1;
    if (!b.HoldsText(family) || !b.HoldsText(b.U32(fm::kIdentifier))) return false;
    if (!b.Holds(b.ExtraOffset(), kFontExtraMetricsSize)) return false;
    const DWORD first = b.U8(fm::kFirstCode), last = b.U8(fm::kLastCode);
    if (first > last) return false;
    if (const DWORD direct = b.U32(fm::kDirectWidths)) {
        // One word for each code, both ends included: codes 32 to 126 need 95 words, or 190 bytes.
        // An offset of zero means there is no such table, here and for the tables below.
        if (!b.Holds(direct, 2 * (last - first + 1))) return false;
        // The default character is an index from the first code, and FillWidths reads its width
        // from the direct table, so it must fall inside it.
        if (b.U8(fm::kDefaultOffset) > last - first) return false;
    }
    if (const DWORD kerning = b.U32(fm::kKerning)) {
        // A count word comes first, then 4 bytes a pair: 10 pairs take 2 + 40 bytes.
        if (!b.Holds(kerning, 2) || !b.Holds(kerning + 2, 4 * DWORD{b.U16(kerning)})) return false;
    }
    if (const DWORD area = b.U32(fm::kExtendedWidths)) {
        // 18 bytes reach to the end of the last of three offsets, at 6, 10 and 14.
        if (!b.Holds(area, 18)) return false;
        if (const DWORD ranges = b.U32(area + 6)) {
            if (!b.Holds(ranges, 2) || !b.Holds(ranges + 2, 6 * DWORD{b.U16(ranges)})) return false;
        }
        if (const DWORD segments = b.U32(area + 10)) {
            if (!b.Holds(segments, 6)) return false;
            const DWORD count = b.U16(segments + 4);
            if (!b.Holds(segments + 6, 8 * count)) return false;
            for (DWORD i = 0; i < count; ++i) {
                const DWORD entry = segments + 6 + 8 * i;
                const DWORD low = b.U16(entry), high = b.U16(entry + 2);
                // Each 8-byte segment entry names its first and last code and the offset of a
                // separate width table, which must hold a word for every code between them.
                if (low > high || !b.Holds(b.U32(entry + 4), 2 * (high - low + 1))) return false;
            }
        }
        if (const DWORD pairs = b.U32(area + 14)) {
            if (!b.Holds(pairs, 2) || !b.Holds(pairs + 2, 4 * DWORD{b.U16(pairs)})) return false;
        }
    }
    *out = b;
    return true;
}

WORD Read16(FontMetricsReader* r, DWORD offset) {
    const DWORD at = r->cursor + offset;
    // A limit of 0 turns the check off. Otherwise a read outside answers 0 and clears `ok`, which
    // stays cleared for the caller to see. Testing `at >= limit` first keeps the subtraction from
    // wrapping.
    if (r->limit && (at >= r->limit || r->limit - at < 2)) {
        r->ok = 0;
        return 0;
    }
    return static_cast<WORD>(r->base[at] | r->base[at + 1] << 8);
}

DWORD Read32(FontMetricsReader* r, DWORD offset) {
    return Read16(r, offset) | static_cast<DWORD>(Read16(r, offset + 2)) << 16;
}

BYTE Read8(FontMetricsReader* r, DWORD offset) {
    // Goes through a two-byte read, so the byte after the wanted one must also lie below the
    // limit.
    return static_cast<BYTE>(Read16(r, offset));
}

// The text as hexadecimal in 16 bits; 0xFFFF for another character.
WORD ParseHex16(const char* text, DWORD room) {
    WORD value = 0;
    for (; room && *text; ++text, --room) {
        const char c = *text;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0xFFFF;
        // Older digits leave at the top, so only the last four count: "1A2B" gives 0x1A2B, "12345"
        // gives 0x2345. An empty text gives 0.
        value = static_cast<WORD>(value << 4 | digit);
    }
    return value;
}

// Wide form of an ANSI name, at most kFontNameChars characters; answers its length.
int WideName(const char* text, WCHAR* out) {
    WCHAR buffer[2 * kFontNameChars + 1] = {};
    // The length answered includes the terminator, hence the n - 1 below. A text too long for the
    // buffer makes the conversion fail with 0, which yields an empty name rather than a cut one.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 2 * kFontNameChars);
    int length = n > 0 ? n - 1 : 0;
    length = std::min(length, kFontNameChars);
    std::memcpy(out, buffer, length * sizeof(WCHAR));
    // The caller's array needs room for kFontNameChars + 1 characters, as this terminator may land
    // in the last of them.
    out[length] = 0;
    return length;
}

WCHAR WesternChar(BYTE c) {
    WCHAR w = 0;
    const char in = static_cast<char>(c);
    // A byte the code page cannot convert stands for itself, so the result is never left unset.
    return MultiByteToWideChar(kWesternCodePage, 0, &in, 1, &w, 1) == 1 ? w : c;
}

// The code page of a character set for the kerning pairs' bytes.
UINT KerningCodePage(BYTE charSet) {
    switch (charSet) {
        case 0x80:
            return 932;
        case 0x81:
            return 949;
        case 0x86:
            return 936;
        case 0x88:
            return 950;
        case 0xA1:
            return 1253;
        case 0xA2:
            return 1254;
        case 0xBA:
            return 1257;
        case 0xCC:
            return 1251;
        case 0xEE:
            return 1250;
        default:
            return kWesternCodePage;
    }
}

// The sizes of an entry's parts and the converted names. It is worked out once and then used for
// the allocation and by the builders, which must write exactly what is counted here.
struct Measure {
    int faceLength;
    int familyLength;
    WCHAR face[kFontNameChars + 1];
    WCHAR family[kFontNameChars + 1];
    DWORD ifiSize;
    DWORD kerningCount;
    DWORD kerningBytes;
    DWORD total;
};

Measure MeasureEntry(const Block& b, DWORD size) {
    Measure m{};
    const DWORD names = b.U32(fm::kNames);
    m.faceLength = WideName(b.Text(names), m.face);
    m.familyLength =
        WideName(b.Text(names + static_cast<DWORD>(std::strlen(b.Text(names))) + 1), m.family);
    // Each name is counted with its terminator and rounded up: 7 characters need 16 bytes, 8
    // characters need 18 and take 20. BuildMetrics repeats this sum for cjThis, so a change
    // belongs in both.
    m.ifiSize = sizeof(IFIMETRICS) + kFontSimBytes + Align4(2 * m.faceLength + 2) +
                Align4(2 * m.familyLength + 2);
    const DWORD kerning = b.U32(fm::kKerning);
    m.kerningCount = kerning ? b.U16(kerning) : 0;
    // Six bytes a pair and one more pair that closes the list: 10 pairs take 66 bytes, and an
    // empty table still takes 6.
    m.kerningBytes = kerning ? 6 * m.kerningCount + 6 : 0;
    // The entry ends with a full copy of the block, head included, which accounts for the last
    // `size`.
    m.total = sizeof(DeviceFontEntry) + m.ifiSize + m.kerningBytes + size;
    return m;
}

void FillWidths(const Block& b, WORD* widths) {
    const DWORD first = b.U8(fm::kFirstCode), last = b.U8(fm::kLastCode);
    // A value with its top bit set is not a usable advance and becomes 0.
    auto entry = [](WORD w) { return (w & 0x8000) ? WORD{0} : w; };
    if (const DWORD direct = b.U32(fm::kDirectWidths)) {
        // Codes outside the direct table get the default character's width, so all 256 places are
        // filled.
        const WORD fallback = entry(b.U16(direct + 2 * b.U8(fm::kDefaultOffset)));
        std::fill(widths, widths + 256, fallback);
        for (DWORD c = first; c <= last; ++c)
            widths[c] = entry(b.U16(direct + 2 * (c - first)));
        return;
    }
    WORD maximum = b.U16(fm::kMaximumWidth);
    // These 256 places are indexed by single bytes, so in a double-byte set they get half of the
    // maximum: 1000 becomes 500.
    if (DoubleByte(b.U8(fm::kCharSet))) maximum >>= 1;
    std::fill(widths, widths + 256, maximum);
}

void FillPanose(BYTE family, bool fixed, USHORT weight, PANOSE* p) {
    *p = PANOSE{};
    // The high nibble is the Windows font family. Roman and "don't care" add nothing to the zeroed
    // structure, and an unlisted family is marked as having no fit.
    switch (family & 0xF0) {
        case 0x00:
        case 0x10:
            break;
        case 0x20:
            p->bSerifStyle = PAN_SERIF_NORMAL_SANS;
            break;
        case 0x30:
            p->bProportion = 3;
            break;
        case 0x40:
            p->bFamilyType = PAN_FAMILY_SCRIPT;
            break;
        case 0x50:
            p->bFamilyType = PAN_FAMILY_DECORATIVE;
            break;
        default:
            p->bFamilyType = p->bSerifStyle = PAN_NO_FIT;
            break;
    }
    // Maps the Windows weight onto the PANOSE steps: 400 gives 5 and 700 gives 8. The caller has
    // already replaced weights above 1000.
    p->bWeight = static_cast<BYTE>(weight / 100 + 1);
    // Comes after the switch so that a fixed pitch overrides the proportion the family may have
    // set.
    if (fixed) p->bProportion = PAN_PROP_MONOSPACED;
}

// The IFIMETRICS with its names and simulations at `at`; answers the bytes written.
DWORD BuildMetrics(const Block& b, const Measure& m, const WORD* widths, BYTE* at) {
    auto* ifi = reinterpret_cast<IFIMETRICS*>(at);
    const BYTE* extra = b.base + b.ExtraOffset();
    auto x16 = [extra](DWORD field) {
        return static_cast<SHORT>(extra[field] | extra[field + 1] << 8);
    };
    const BYTE charSet = b.U8(fm::kCharSet);
    const BYTE pitch = b.U8(fm::kPitchAndFamily);
    // The low nibble names the pitch for the metrics GDI lays text out by.
    const bool fixed = (pitch & 0x0F) == 0;
    const DWORD faceBytes = Align4(2 * m.faceLength + 2);
    const DWORD familyBytes = Align4(2 * m.familyLength + 2);

    // The parts follow one another as IFIMETRICS, face name, family name, simulations. The sum has
    // to equal the measured ifiSize, or the entry is rejected at the end of its build.
    ifi->cjThis = sizeof(IFIMETRICS) + faceBytes + familyBytes + kFontSimBytes;
    ifi->dpwszFaceName = sizeof(IFIMETRICS);
    ifi->dpwszFamilyName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + faceBytes);
    // Both point at the terminator of the family name and so read as empty strings without taking
    // any space.
    ifi->dpwszStyleName = ifi->dpwszUniqueName =
        ifi->dpwszFamilyName + static_cast<PTRDIFF>(2 * m.familyLength);
    ifi->dpFontSim = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + faceBytes + familyBytes);
    std::memcpy(at + ifi->dpwszFaceName, m.face, 2 * (m.faceLength + 1));
    std::memcpy(at + ifi->dpwszFamilyName, m.family, 2 * (m.familyLength + 1));

    ifi->flInfo = kBaseFlInfo;
    if (fixed) {
        ifi->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
        // A fixed-pitch double-byte font has half-width and full-width glyphs, so it cannot claim
        // one constant width; it is marked as DBCS fixed pitch instead.
        if (DoubleByte(charSet))
            ifi->flInfo = (ifi->flInfo & ~DWORD{FM_INFO_CONSTANT_WIDTH}) |
                          FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH;
    }
    ifi->jWinCharSet = charSet;
    // Keeps the family nibble but rewrites the pitch nibble with the GDI constants, as the block's
    // own encoding has 0 for fixed.
    ifi->jWinPitchAndFamily =
        static_cast<BYTE>((pitch & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    const WORD weight = b.U16(fm::kWeight);
    // A weight of 0 or above 1000 is replaced by normal, which also keeps the PANOSE step computed
    // from it in range.
    ifi->usWinWeight = weight == 0 || weight > 1000 ? FW_NORMAL : weight;
    if (b.U8(fm::kUnderline)) ifi->fsSelection |= FM_SEL_UNDERSCORE;
    if (b.U8(fm::kStrikeOut)) ifi->fsSelection |= FM_SEL_STRIKEOUT;
    ifi->fsType = 2;
    ifi->fwdUnitsPerEm = kFontUnitsPerEm;
    ifi->fwdLowestPPEm = x16(fm::kLowestPpem);
    const SHORT ascent = b.S16(fm::kAscent);
    const SHORT descentBase = b.S16(fm::kDescentBase);
    ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ascent;
    ifi->fwdWinDescender = static_cast<FWORD>(descentBase - ascent + kFontUnitsPerEm);
    // GDI wants the Windows descender positive below the baseline and the other two negative,
    // hence the changed sign.
    ifi->fwdMacDescender = ifi->fwdTypoDescender = static_cast<FWORD>(-ifi->fwdWinDescender);
    const int gap = b.S16(fm::kLineSpacingBase) - descentBase;
    // A line spacing smaller than the glyph cell would give a negative gap; it is held at 0.
    ifi->fwdMacLineGap = ifi->fwdTypoLineGap = static_cast<FWORD>(std::max(gap, 0));
    const DWORD first = b.U8(fm::kFirstCode), last = b.U8(fm::kLastCode);
    FWORD average = static_cast<FWORD>(b.U16(fm::kAverageWidth));
    if (average == 0) {
        DWORD sum = 0;
        const DWORD count = last - first + 1;
        for (DWORD c = first; c <= last; ++c)
            sum += widths[c];
        // Mean of the widths already filled in, rounded to the nearest: a sum of 1001 over 3 codes
        // gives (1001 + 1) / 3 = 334. The block check ensures first <= last, so the count is at
        // least 1.
        average = static_cast<FWORD>((sum + count / 2) / count);
    }
    ifi->fwdAveCharWidth = average;
    // The maximum is raised to the average if the block gives a smaller one.
    ifi->fwdMaxCharInc = std::max(static_cast<FWORD>(b.U16(fm::kMaximumWidth)), average);
    ifi->fwdCapHeight = x16(fm::kCapHeight);
    ifi->fwdXHeight = x16(fm::kXHeight);
    ifi->fwdSubscriptYSize = x16(fm::kSubscriptSize);
    ifi->fwdSubscriptYOffset = x16(fm::kSubscriptY);
    ifi->fwdSuperscriptYSize = x16(fm::kSuperscriptSize);
    ifi->fwdSuperscriptYOffset = x16(fm::kSuperscriptY);
    ifi->fwdUnderscoreSize = x16(fm::kUnderscoreSize);
    ifi->fwdUnderscorePosition = static_cast<FWORD>(-(x16(fm::kUnderscoreSize) / 2));
    ifi->fwdStrikeoutSize = x16(fm::kStrikeOutSize);
    const SHORT strikeBase = x16(fm::kStrikeOutBase);
    // A base above 880 is quartered, any other halved: 900 gives 225 and 880 gives 440.
    ifi->fwdStrikeoutPosition =
        static_cast<FWORD>(strikeBase > 880 ? strikeBase / 4 : strikeBase / 2);
    ifi->chFirstChar = static_cast<BYTE>(first);
    ifi->chLastChar = static_cast<BYTE>(last);
    // The default and break characters are stored as distances from the first code: first code 32
    // and distance 14 give code 46.
    ifi->chDefaultChar = static_cast<BYTE>(first + b.U8(fm::kDefaultOffset));
    ifi->chBreakChar = static_cast<BYTE>(first + b.U8(fm::kBreakOffset));
    ifi->wcDefaultChar = WesternChar(ifi->chDefaultChar);
    ifi->wcBreakChar = WesternChar(ifi->chBreakChar);
    // Shift-JIS replaces the values just set: the default becomes the half-width middle dot, 0xA5
    // in the code page and U+FF65 in Unicode, and the break character a space.
    if (charSet == kShiftJisCharSet) {
        ifi->chDefaultChar = 0xA5;
        ifi->wcDefaultChar = 0xFF65;
        ifi->chBreakChar = ifi->wcBreakChar = 0x20;
        ifi->wcFirstChar = 0;
        ifi->wcLastChar = 0xFFE5;
    } else {
        // Every byte value is converted, not just first to last, because Unicode order differs
        // from code page order: in 1252 the bytes 0x80 to 0x9F include characters far above
        // U+00FF.
        WCHAR low = 0xFFFF, high = 0;
        for (int c = 0; c < 256; ++c) {
            const WCHAR w = WesternChar(static_cast<BYTE>(c));
            low = std::min(low, w);
            high = std::max(high, w);
        }
        ifi->wcFirstChar = low;
        ifi->wcLastChar = high;
    }
    ifi->ptlBaseline = {1, 0};
    ifi->ptlAspect = {b.U16(fm::kAspectX), b.U16(fm::kAspectY)};
    ifi->lItalicAngle = x16(fm::kItalicAngle);
    // The caret is upright for an angle of 0; any other angle gets the same fixed slant, whatever
    // its size.
    ifi->ptlCaret = ifi->lItalicAngle == 0 ? POINTL{0, 1} : POINTL{1, 2};
    ifi->rclFontBox = {0, ifi->fwdTypoAscender, ifi->fwdMaxCharInc, ifi->fwdTypoDescender};
    std::memcpy(ifi->achVendId, "Unkn", 4);
    ifi->cKerningPairs = m.kerningCount;
    FillPanose(ifi->jWinPitchAndFamily, fixed, ifi->usWinWeight, &ifi->panose);

    // The three offsets count from the FONTSIM itself, not from the IFIMETRICS.
    auto* sim = reinterpret_cast<FONTSIM*>(at + ifi->dpFontSim);
    sim->dpBold = sizeof(FONTSIM);
    sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
    sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
    // The differences start from the finished regular metrics, so this part has to stay below the
    // lines that set weight, widths, caret and PANOSE.
    FONTDIFF plain{};
    plain.bWeight = ifi->panose.bWeight;
    plain.usWinWeight = ifi->usWinWeight;
    plain.fsSelection = static_cast<FSHORT>(ifi->fsSelection);
    plain.fwdAveCharWidth = ifi->fwdAveCharWidth;
    plain.fwdMaxCharInc = ifi->fwdMaxCharInc;
    plain.ptlCaret = ifi->ptlCaret;
    FONTDIFF bold = plain, italic = plain, boldItalic = plain;
    // Emboldening adds one PANOSE step, 300 to the weight and one unit to the widths: weight 400
    // becomes 700 and an average of 500 becomes 501.
    for (FONTDIFF* d : {&bold, &boldItalic}) {
        d->bWeight = static_cast<BYTE>(d->bWeight + 1);
        d->usWinWeight = static_cast<USHORT>(d->usWinWeight + 300);
        d->fsSelection = static_cast<FSHORT>(d->fsSelection | FM_SEL_BOLD);
        d->fwdAveCharWidth = static_cast<FWORD>(d->fwdAveCharWidth + 1);
        d->fwdMaxCharInc = static_cast<FWORD>(d->fwdMaxCharInc + 1);
    }
    // Bold italic is changed by both loops and so carries both selections; the slanted caret
    // replaces the one copied from the regular font.
    for (FONTDIFF* d : {&italic, &boldItalic}) {
        d->fsSelection = static_cast<FSHORT>(d->fsSelection | FM_SEL_ITALIC);
        d->ptlCaret = {1, 3};
    }
    std::memcpy(reinterpret_cast<BYTE*>(sim) + sim->dpBold, &bold, sizeof bold);
    std::memcpy(reinterpret_cast<BYTE*>(sim) + sim->dpItalic, &italic, sizeof italic);
    std::memcpy(reinterpret_cast<BYTE*>(sim) + sim->dpBoldItalic, &boldItalic, sizeof boldItalic);
    return ifi->cjThis;
}

DWORD BuildKerning(const Block& b, const Measure& m, BYTE* at) {
    const DWORD kerning = b.U32(fm::kKerning);
    if (!kerning) return 0;
    BYTE charSet = b.U8(fm::kCharSet);
    if (charSet == 1 || charSet == 2) charSet = 0;
    const UINT codePage = KerningCodePage(charSet);
    auto* pairs = reinterpret_cast<FD_KERNINGPAIR*>(at);
    for (DWORD i = 0; i < m.kerningCount; ++i) {
        // A record is two character bytes and a signed 16-bit adjustment, 4 bytes behind the
        // 2-byte count; record 3 therefore starts 14 bytes into the table.
        const DWORD record = kerning + 2 + 4 * i;
        const char first = static_cast<char>(b.U8(record));
        const char second = static_cast<char>(b.U8(record + 1));
        // Zeroed for each pair, so no character of the pair before can remain.
        FD_KERNINGPAIR pair{};
        MultiByteToWideChar(codePage, 0, &first, 1, &pair.wcFirst, 1);
        MultiByteToWideChar(codePage, 0, &second, 1, &pair.wcSecond, 1);
        pair.fwdKern = b.S16(record + 2);
        std::memcpy(pairs + i, &pair, sizeof pair);
    }
    // GDI finds the end of the pairs by a zero entry. It is part of kerningBytes but not of
    // kerningCount.
    std::memset(pairs + m.kerningCount, 0, sizeof(FD_KERNINGPAIR));
    return m.kerningBytes;
}

}  // namespace

int Fnt_CheckMetrics(const BYTE* block, DWORD size) {
    Block b{};
    return CheckedBlock(block, size, &b) ? 1 : 0;
}

// Prepares a reader over a block it does not copy: the name pointers lead into `base`, which must
// outlive the reader. The answer is -1 only for null arguments; a read beyond the limit shows up
// as `ok` cleared, so a caller who needs certainty has to look at that as well.
int Fnt_OpenMetrics(const BYTE* base, FontMetricsReader* r, DWORD limit) {
    if (!base || !r) return -1;
    *r = FontMetricsReader{};
    r->base = base;
    r->limit = limit;
    r->ok = 1;
    // Texts end at their terminator or at the limit, whichever comes first.
    const DWORD bound = limit ? limit : kFontMetricsMaximum;
    r->faceOffset = static_cast<WORD>(Read32(r, fm::kNames));
    // With the names' offset outside the limit, both name pointers stay null from the reset above.
    if (!limit || r->faceOffset < limit) {
        r->face = reinterpret_cast<const char*>(base + r->faceOffset);
        r->family = r->face + strnlen(r->face, bound - r->faceOffset) + 1;
    }
    r->identifierOffset = static_cast<WORD>(Read32(r, fm::kIdentifier));
    r->identifier = limit && r->identifierOffset >= limit
                        ? WORD{0xFFFF}
                        : ParseHex16(reinterpret_cast<const char*>(base + r->identifierOffset),
                                     bound - r->identifierOffset);
    const WORD extra = static_cast<WORD>(Read32(r, fm::kExtraMetrics));
    r->extraOffset = extra ? extra : static_cast<WORD>(kFontMetricsFixed);
    r->variableSize = static_cast<WORD>(Read16(r, fm::kTotalSize) - r->extraOffset);
    r->proportional = Read8(r, fm::kPitchAndFamily) & 1;
    r->averageWidth = Read16(r, fm::kAverageWidth);
    r->firstCode = Read8(r, fm::kFirstCode);
    r->lastCode = Read8(r, fm::kLastCode);
    r->directOffset = static_cast<WORD>(Read32(r, fm::kDirectWidths));
    r->extendedOffset = static_cast<WORD>(Read32(r, fm::kExtendedWidths));
    // The area holds the first extended code and the offsets of three tables; one whose offset is
    // 0 keeps a count of 0, which makes Fnt_GetCharWidth pass over it.
    if (r->extendedOffset) {
        const WORD area = r->extendedOffset;
        r->extendedFirst = Read16(r, area);
        if (const WORD ranges = static_cast<WORD>(Read32(r, area + 6u))) {
            r->rangeCount = Read16(r, ranges);
            r->rangeEntries = static_cast<WORD>(ranges + 2);
        }
        if (const WORD segments = static_cast<WORD>(Read32(r, area + 10u))) {
            r->segmentHead = Read16(r, segments);
            r->segmentCount = Read16(r, segments + 4u);
            r->segmentEntries = static_cast<WORD>(segments + 6);
        }
        if (const WORD pairs = static_cast<WORD>(Read32(r, area + 14u))) {
            r->pairCount = Read16(r, pairs);
            r->pairEntries = static_cast<WORD>(pairs + 2);
        }
    }
    return 0;
}

SHORT Fnt_GetCharWidth(FontMetricsReader* r, WORD c) {
    if (!r || !r->base) return -1;
    r->cursor = 0;
    // Reset for each lookup, so that `ok` afterwards speaks of this character alone. A failed read
    // gives width 0 with `ok` cleared, not -1.
    r->ok = 1;
    // Codes in the direct range are answered by the direct table alone; the extended tables are
    // not tried even when it has no width for them.
    if (c >= r->firstCode && c <= r->lastCode) {
        if (!r->directOffset) return -1;
        const WORD w = Read16(r, r->directOffset + 2u * (c - r->firstCode));
        return w == 0xFFFF ? SHORT{-1} : static_cast<SHORT>(w);
    }
    if (!r->extendedOffset) return -1;
    if (r->pairCount) {
        DWORD low = 0, high = r->pairCount - 1u;
        auto code = [&](DWORD i) { return Read16(r, r->pairEntries + 4 * i); };
        auto width = [&](DWORD i) {
            return static_cast<SHORT>(Read16(r, r->pairEntries + 4 * i + 2));
        };
        SHORT found = -1;
        bool matched = false;
        // A binary search, so the pairs must be in ascending order of code. It narrows to one
        // index that is tested after the loop: looking for 30 in 10, 20, 30, the middle 20 is too
        // small, low becomes 2 and the loop ends with the match still unread.
        while (low < high) {
            const DWORD middle = (low + high) / 2;
            const WORD at = code(middle);
            if (at == c) {
                found = width(middle);
                matched = true;
                break;
            }
            if (at < c)
                low = middle + 1;
            else
                high = middle;
        }
        if (!matched && code(low) == c) {
            found = width(low);
            matched = true;
        }
        // A pair with a negative width does not end the lookup; the ranges and then the segments
        // are still asked.
        if (matched && found >= 0) return found;
    }
    for (DWORD i = 0; i < r->rangeCount; ++i) {
        const DWORD entry = r->rangeEntries + 6 * i;
        // One width holds for the whole range. The first range containing the code decides, and if
        // its width is negative only the segments remain.
        if (Read16(r, entry) <= c && c <= Read16(r, entry + 2)) {
            const SHORT w = static_cast<SHORT>(Read16(r, entry + 4));
            if (w >= 0) return w;
            break;
        }
    }
    for (DWORD i = 0; i < r->segmentCount; ++i) {
        const DWORD entry = r->segmentEntries + 8 * i;
        const WORD low = Read16(r, entry);
        // Unlike a range, a segment has a width for each code, found at the distance from its
        // first: code 0x105 in a segment from 0x100 reads the word 10 bytes into its table.
        if (low <= c && c <= Read16(r, entry + 2))
            return static_cast<SHORT>(Read16(r, Read32(r, entry + 4) + 2u * (c - low)));
    }
    return -1;
}

void Fnt_InitNameState(FontNameState* state) {
    // The name is a field of fixed length padded with spaces; the literal's terminator is not
    // copied.
    std::memcpy(state->xlName, kFirstXlName, kXlFontNameBytes);
    state->symbolSet = kDefaultSymbolSet;
}

void Fnt_TakeRecordValues(const void* record, FontNameState* names) {
    const auto* r = static_cast<const ModelRecord*>(record);
    WORD count = 0;
    // A record with fewer than two values leaves the state alone, so the name and symbol set of
    // the record before carry over.
    if (Ddd_CountRecordValues(r, &count) != kDddOk || count < 2) return;
    DWORD size = 0;
    WORD type = 0;
    const void* value = nullptr;
    if (Ddd_GetRecordValue(r, 1, &size, &type, &value) == kDddOk && type == ddd::kTypeText &&
        value) {
        const auto* wide = static_cast<const WCHAR*>(value);
        ULONG written = 0;
        ULONG length = 0;
        while (wide[length])
            ++length;
        // The output is limited to the field and gets no terminator; `written` tells where the
        // padding has to begin.
        EngUnicodeToMultiByteN(names->xlName, kXlFontNameBytes, &written, wide,
                               length * sizeof(WCHAR));
        // Spaces fill the rest, so nothing of the name before stays behind a shorter one.
        written = std::min<ULONG>(written, kXlFontNameBytes);
        std::memset(names->xlName + written, ' ', kXlFontNameBytes - written);
    }
    // Reset before the read, so a symbol set is not inherited from the record before; a missing
    // value, one of another type or a 0 leaves the default. The name, by contrast, is kept when
    // its value is missing.
    names->symbolSet = kDefaultSymbolSet;
    if (Ddd_GetRecordValue(r, 2, &size, &type, &value) == kDddOk && type == ddd::kTypeUint16 &&
        value) {
        WORD symbolSet = 0;
        std::memcpy(&symbolSet, value, sizeof symbolSet);
        if (symbolSet) names->symbolSet = symbolSet;
    }
}

int Fnt_ReadFontRecord(ModelFile* file, ModelFile* base, WORD n, FontNameState* names,
                       FontRecordCopy* copy) {
    if (!names || !copy) return 0;
    *copy = FontRecordCopy{};
    ModelRecord* record = nullptr;
    if (Ddd_GetRecordByIndex(1, file, base, ddd::kKindDeviceFont, n, &record) != kDddOk || !record)
        return 0;
    const DWORD size = Rdr_GetFontMetricsSize(record);
    const std::vector<BYTE>* metrics = Ddd_GetFontMetrics(record);
    BYTE* bytes = nullptr;
    // The two sizes the model gives must agree before the copy is made; otherwise `bytes` stays
    // null and the record is answered as unreadable.
    if (size && metrics && metrics->size() == size) {
        bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
        if (bytes) std::memcpy(bytes, metrics->data(), size);
    }
    // Runs even when no metrics were copied, so the name state moves on with each record found. It
    // must come before the record is freed.
    Fnt_TakeRecordValues(record, names);
    if (Ddd_FreeRecord(&record, -1) != kDddOk || !bytes) {
        if (bytes) GlobalFree(bytes);
        return 0;
    }
    // The copy now belongs to the caller, who releases it with Fnt_FreeFontRecord. On every
    // failure path the structure stays empty.
    copy->bytes = bytes;
    copy->size = size;
    return 1;
}

void Fnt_FreeFontRecord(FontRecordCopy* copy) {
    if (copy && copy->bytes) GlobalFree(copy->bytes);
    // Emptying the structure makes a second call do nothing.
    if (copy) *copy = FontRecordCopy{};
}

DWORD Fnt_MeasureDeviceFontEntry(const BYTE* block, DWORD size) {
    Block b{};
    if (!CheckedBlock(block, size, &b)) return 0;
    return MeasureEntry(b, size).total;
}

DeviceFontEntry* Fnt_BuildDeviceFontEntry(HANDLE heap, const BYTE* block, DWORD size) {
    Block b{};
    if (!heap || !CheckedBlock(block, size, &b)) return nullptr;
    const Measure m = MeasureEntry(b, size);
    // Zeroed memory matters: kerningOffset stays 0 for a font without pairs, and the padding
    // behind the names is defined. The caller has to free the entry from the same heap.
    auto* entry = static_cast<DeviceFontEntry*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, m.total));
    if (!entry) return nullptr;
    BYTE* const start = reinterpret_cast<BYTE*>(entry);
    entry->version = kDeviceFontEntryVersion;
    entry->totalSize = m.total;
    entry->ifiOffset = sizeof(DeviceFontEntry);
    entry->kerningCount = m.kerningCount;
    entry->recordSize = size;
    entry->id = std::strtoul(b.Text(b.U32(fm::kIdentifier)), nullptr, 16);
    std::memcpy(entry->extraMetrics, b.base + b.ExtraOffset(), kFontExtraMetricsSize);
    // Must precede BuildMetrics, which averages these widths when the block gives no average of
    // its own.
    FillWidths(b, entry->widths);
    DWORD written = sizeof(DeviceFontEntry);
    written += BuildMetrics(b, m, entry->widths, start + written);
    if (m.kerningBytes) {
        entry->kerningOffset = written;
        written += BuildKerning(b, m, start + written);
    }
    entry->recordOffset = written;
    std::memcpy(start + written, block, size);
    written += size;
    // The reader is opened on the entry's own copy of the block, so it remains valid after the
    // caller releases the original.
    entry->readerOk = Fnt_OpenMetrics(start + entry->recordOffset + kFontMetricsHead,
                                      &entry->reader, size - kFontMetricsHead) == 0;
    // Cross-checks the builders against MeasureEntry; an entry whose parts do not add up to the
    // measured total is given back to the heap and not returned.
    if (written != m.total) {
        HeapFree(heap, 0, entry);
        return nullptr;
    }
    return entry;
}

void Fnt_FillDeviceFontInfo(const BYTE* block, DWORD size, const FontNameState& names,
                            DeviceFontInfo* info) {
    *info = DeviceFontInfo{};
    std::memcpy(info->xlName, names.xlName, kXlFontNameBytes);
    info->symbolSet = names.symbolSet;
    Block b{};
    // The name and symbol set are already filled in at this point, so a font with a rejected block
    // is still described, with `usable` left at 0.
    if (!CheckedBlock(block, size, &b)) return;
    info->usable = 1;
    WCHAR face[kFontNameChars + 1] = {};
    WideName(b.Text(b.U32(fm::kNames)), face);
    std::memcpy(info->face, face, sizeof info->face);
    // The field ends one character earlier than the local array, so a name of full length loses
    // its last character to the terminator.
    info->face[kFontNameChars - 1] = 0;
    info->id = std::strtoul(b.Text(b.U32(fm::kIdentifier)), nullptr, 16);
    info->pitchAndFamily = b.U8(fm::kPitchAndFamily);
    info->charSet = b.U8(fm::kCharSet);
    info->weight = b.U16(fm::kWeight);
    info->italic = b.U8(fm::kItalic);
}
