// Scores are one byte per device font. The table's choice stands when it names a device font of
// a fitting character set; the scores decide otherwise, and only where the settings let them.
#include "render/font/substitution.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/storage/font_sub_table.h"
#include "render/font/device_fonts.h"

namespace {

using Group = std::vector<std::u16string>;
using List = std::vector<Group>;

constexpr WCHAR kVertical = u'@';
// Up to this many device fonts are scored in an array inside Scores; only a longer list costs a
// global allocation.
constexpr DWORD kStackScores = 80;
constexpr SHORT kTrueTypeAsDevice = 3;
constexpr SHORT kSubstituteByTableOnly = 2;
constexpr SHORT kSubstituteByTableOrScore = 0;
// Font weights are capped here before scoring, so the penalty of one point per 100 units of
// difference stays small beside the italic and weight bonuses.
constexpr USHORT kHeaviest = 1000;

// The names of a group are interchangeable. They are matched by prefix in either direction, so the
// short Helv also covers Helvetica and longer faces that begin with it.
const Group kMincho = {u"KV リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝"};
const Group kPMincho = {u"KV リョービ P本明朝-L", u"ＭＳ Ｐ明朝"};
const Group kGothic = {u"KV リョービ ゴシック-B", u"平成角ゴシック", u"ＭＳ ゴシック"};
const Group kPGothic = {u"KV リョービ Pゴシック-B", u"ＭＳ Ｐゴシック"};
const Group kArial = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"};
const Group kCourier = {u"Courier New", u"CS Courier", u"Courier"};
const Group kTimes = {u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman",
                      u"TimesRoman",      u"Times",          u"TmsRmn",  u"Varitimes",
                      u"Dutch",           u"TimesNewRomanPS"};

Group Vertical(const Group& group) {
    Group out;
    for (const std::u16string& name : group)
        out.push_back(kVertical + name);
    return out;
}

// A face belongs to the first group that matches, so the order inside a list matters. The lists
// are built on the first call and never change afterwards, which keeps a reference to a list or
// group valid after the lock is released. The index is not checked here;
// Fnt_SelectSubstitutionList keeps it within 0 to 2.
const List& ListOf(int kind) {
    static const List lists[] = {
        {kMincho, Vertical(kMincho), kGothic, Vertical(kGothic), kArial, kCourier, kTimes},
        {kMincho,
         kPMincho,
         Vertical(kMincho),
         Vertical(kPMincho),
         kGothic,
         kPGothic,
         Vertical(kGothic),
         Vertical(kPGothic),
         kArial,
         kCourier,
         kTimes,
         {u"Bookman Old Style", u"ITC Bookman", u"Bookman"},
         {u"Century", u"Classic"},
         {u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook",
          u"New Century SchoolBook", u"CenturySchoolBook"},
         {u"Book Antiqua", u"Modern", u"Bookman Antiqua", u"Zapf Calligraphic", u"ZapfCalligraphic",
          u"Paratino"}},
        {kArial, kCourier, kTimes},
    };
    return lists[kind];
}

// The current list, process-wide; none selected reads as list 1.
int g_current = 1;
// Read and written under the lock, as g_current is. Until a list has been selected,
// Fnt_GetSubstitutionEntry sets g_current to 1.
bool g_selected = false;

int Lock() {
    return flavour::kRenderer.slotFontSubstitution;
}

// Folds the ASCII capitals only; full-width letters, as in the Japanese face names, compare as
// they are.
WCHAR Fold(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c;
}

// A terminator in both texts ends the comparison as equal before n is reached; a terminator in one
// alone makes that text the smaller.
int CompareFolded(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const WCHAR x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

size_t Length(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// The lengths must agree first: over the five characters of Arial alone, Arial Black would compare
// equal.
bool EqualIgnoringCase(const WCHAR* a, const WCHAR* b) {
    return Length(a) == Length(b) && CompareFolded(a, b, Length(a)) == 0;
}

bool Vertical(const WCHAR* face) {
    return face[0] == kVertical;
}

// One byte per device font; the fonts a step looks at are those holding one score.
class Scores {
  public:
    // Both branches start with all scores at zero, which the scoring steps rely on. A failed
    // allocation leaves scores_ null, so a caller has to test Ready before it touches a score.
    explicit Scores(DWORD count) : count_(count) {
        if (count <= kStackScores) {
            scores_ = stack_;
            std::memset(stack_, 0, sizeof stack_);
        } else {
            block_ = static_cast<BYTE*>(GlobalAlloc(GPTR, count));
            scores_ = block_;
        }
    }
    ~Scores() {
        if (block_) GlobalFree(block_);
    }
    // A copy would point into the other object's stack_ or free the same block twice.
    Scores(const Scores&) = delete;
    Scores& operator=(const Scores&) = delete;
    bool Ready() const { return scores_ != nullptr; }
    BYTE& operator[](DWORD i) { return scores_[i]; }
    BYTE Best() const { return count_ ? *std::max_element(scores_, scores_ + count_) : 0; }
    // max_element gives the first of equal maxima, so a tie goes to the device font with the
    // lowest index. Needs a count above zero.
    WORD FirstBest() const {
        return static_cast<WORD>(std::max_element(scores_, scores_ + count_) - scores_);
    }

  private:
    DWORD count_;
    BYTE stack_[kStackScores];
    BYTE* block_ = nullptr;
    BYTE* scores_ = nullptr;
};

// Covers the character set values 0, 1 and 2 (ANSI, default and symbol), which ScoreCharset treats
// as fitting one another.
bool Western(BYTE charSet) {
    return charSet <= SYMBOL_CHARSET;
}

// Adds 16 to the leading fonts whose character set fits; fonts below the current best are already
// out of the running. When none fits, the best score does not rise, and
// Fnt_LookupSubstitutionTable reads that as a failed match.
void ScoreCharset(const SubstitutionFonts& fonts, const TrueTypeFace& font, Scores& scores) {
    const BYTE best = scores.Best();
    for (DWORD i = 0; i < fonts.count; ++i) {
        const DeviceFontInfo* device = fonts.infos[i];
        if (scores[i] != best || !device->usable) continue;
        const bool fits =
            Western(device->charSet) ? Western(font.charSet) : device->charSet == font.charSet;
        if (fits) scores[i] = static_cast<BYTE>(scores[i] + 16);
    }
}

// Separates the fonts that still share the best score. For an upright font of weight 400, an
// upright device font of 400 gains 57 + 30 + 10 = 97, while an upright one of 700 gains 57 + 10 -
// 3 = 64.
void ScoreWeightItalic(const SubstitutionFonts& fonts, const TrueTypeFace& font, Scores& scores) {
    const BYTE best = scores.Best();
    const int wt = std::min(font.weight, kHeaviest);
    for (DWORD i = 0; i < fonts.count; ++i) {
        const DeviceFontInfo* device = fonts.infos[i];
        if (scores[i] != best || !device->usable) continue;
        const bool deviceItalic = device->italic != 0;
        // An italic font on an upright device font still earns 45, but an upright font on an
        // italic device font earns nothing.
        int bonus = deviceItalic == font.italic ? 57 : font.italic ? 45 : 0;
        const int wd = device->weight;
        // A device font no heavier than the wanted weight is preferred to a bolder one.
        if (wt >= wd) bonus += 30;
        scores[i] = static_cast<BYTE>(scores[i] - std::abs(wt - wd) / 100 + bonus + 10);
    }
}

// Each usable, named device font of the same orientation gets at least 1 point, so a best score
// that rises by just 1 tells the caller that no name matched. For Arial, a device font called
// Helvetica gets 2 because Helv is in the same group.
void ScoreNameGroups(const SubstitutionFonts& fonts, const TrueTypeFace& font, Scores& scores) {
    const Group* group = nullptr;
    Sys_EnterLock(Lock());
    const List& list = ListOf(g_current);
    for (const Group& g : list) {
        for (const std::u16string& name : g)
            if (Fnt_ComparePrefix(name.c_str(), font.face) == 0) group = &g;
        if (group) break;
    }
    // Only the choice of list needs the lock; group points into a list that does not change.
    Sys_LeaveLock(Lock());
    for (DWORD i = 0; i < fonts.count; ++i) {
        const DeviceFontInfo* device = fonts.infos[i];
        // An empty device name has to be skipped, because a prefix comparison over zero characters
        // succeeds with every group name.
        if (!device->usable || device->face[0] == 0) continue;
        // A vertical face, marked by a leading @, is paired only with another vertical face.
        if (Vertical(device->face) != Vertical(font.face)) continue;
        int points = EqualIgnoringCase(device->face, font.face) ? 4 : 1;
        if (group)
            for (const std::u16string& name : *group)
                if (Fnt_ComparePrefix(name.c_str(), device->face) == 0) points = 2;
        scores[i] = static_cast<BYTE>(scores[i] + points);
    }
}

// Gives 16 for matching pitch and 8 for matching family. The extra 4 needs a Swiss TrueType font
// and a Roman or Modern device font, so it never joins the 8 and the total is at most 24. Example:
// device byte 0x21 against TrueType byte 0x22 scores 16 + 8.
int ScoreFamily(const WCHAR* face, BYTE devicePitch, BYTE trueTypePitch) {
    int points = 0;
    // The device font's pitch is its bit 0 here, as the width reader reads it.
    const bool deviceProportional = (devicePitch & 1) != 0;
    // The two bytes encode pitch differently: here 1 is fixed and 2 is variable, while bit 0 of
    // the device byte means proportional. A TrueType pitch of 0 matches neither and earns nothing.
    const int pitch = trueTypePitch & 3;
    if ((deviceProportional && pitch == VARIABLE_PITCH) ||
        (!deviceProportional && pitch == FIXED_PITCH))
        points += 16;
    if ((devicePitch & 0xF0) == (trueTypePitch & 0xF0)) points += 8;
    if ((trueTypePitch & 0xF0) == FF_SWISS && face) {
        static const char16_t* const kRomanLike[] = {u"Century", u"Century Gothic", u"Colonna MT",
                                                     u"Footlight MT Light", u"Garamond"};
        static const char16_t* const kModernLike[] = {u"Arial", u"Arial Black", u"Arial Narrow",
                                                      u"Arial Rounded MT Bold", u"Kino MT"};
        const auto listed = [face](const char16_t* const* names, size_t n) {
            return std::any_of(names, names + n, [face](const char16_t* name) {
                return EqualIgnoringCase(name, face);
            });
        };
        // Some faces that report the Swiss family are listed as acceptable on a Roman or Modern
        // device font; the whole face name must match.
        if ((devicePitch & 0xF0) == FF_ROMAN && listed(kRomanLike, std::size(kRomanLike)))
            points += 4;
        if ((devicePitch & 0xF0) == FF_MODERN && listed(kModernLike, std::size(kModernLike)))
            points += 4;
    }
    return points;
}

}  // namespace

int Fnt_SelectSubstitutionList(int kind) {
    // ListOf indexes its array with this value, so a bad kind is refused before it is stored.
    if (kind < 0 || kind > 2) return 0;
    Sys_EnterLock(Lock());
    g_current = kind;
    g_selected = true;
    Sys_LeaveLock(Lock());
    return 1;
}

// A caller can walk a group by raising position until the answer is 1 with a null name. The lock
// is dropped before the list is read because the lists are constant.
int Fnt_GetSubstitutionEntry(int mode, DWORD* count, DWORD group, DWORD position, WCHAR** name) {
    if (mode != 1 && mode != 2) return 0;
    Sys_EnterLock(Lock());
    if (!g_selected) g_current = 1;
    const List& list = ListOf(g_current);
    Sys_LeaveLock(Lock());
    if (mode == 1) {
        if (!count) return 0;
        *count = static_cast<DWORD>(list.size());
        return 1;
    }
    if (!name || group >= list.size()) return 0;
    *name = nullptr;
    if (position >= list[group].size()) return 1;
    const std::u16string& text = list[group][position];
    // The zero-filled block supplies the terminator, since only the characters are copied. The
    // caller owns the copy and has to release it with GlobalFree.
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (!copy) return 0;
    std::memcpy(copy, text.c_str(), text.size() * sizeof(WCHAR));
    *name = copy;
    return 1;
}

// An empty text equals any other here, so the scoring code tests for empty names before calling.
int Fnt_ComparePrefix(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return -1;
    return CompareFolded(a, b, std::min(Length(a), Length(b)));
}

// The face name is a byte offset from the start of the metrics, and the result points into them,
// so it must not be used after the metrics are gone.
TrueTypeFace Fnt_TrueTypeFaceOf(const IFIMETRICS* metrics, FLONG fontType) {
    TrueTypeFace face{};
    const auto* base = reinterpret_cast<const BYTE*>(metrics);
    face.face = reinterpret_cast<const WCHAR*>(base + metrics->dpwszFaceName);
    face.charSet = metrics->jWinCharSet;
    face.pitchAndFamily = metrics->jWinPitchAndFamily;
    face.weight = metrics->usWinWeight;
    face.italic = (fontType & FO_SIM_ITALIC) || (metrics->fsSelection & FM_SEL_ITALIC);
    return face;
}

// Fonts bearing the partner's name start at 2 and all others at 0. A fitting character set lifts a
// named font to 18, and italic and weight then choose among those at 18, so an unnamed font cannot
// win.
int Fnt_LookupSubstitutionTable(const SubstitutionFonts& fonts, const TrueTypeFace& font,
                                WORD* index) {
    if (!fonts.table || !index || !font.face) return kSubstituteFailed;
    if (fonts.count == 0 || font.face[0] == 0) return kSubstituteNotFound;
    // The loaded table stays in the caller's slot for later lookups. A failed load leaves the slot
    // null, so the next lookup tries again.
    if (!*fonts.table) *fonts.table = Prd_LoadFontSubTable(fonts.printer);
    if (!*fonts.table) return kSubstituteFailed;
    const WCHAR* partner = Prd_FindFontSub(static_cast<const WCHAR*>(*fonts.table), font.face);
    if (!partner) return kSubstituteNotFound;
    Scores scores(fonts.count);
    if (!scores.Ready()) return kSubstituteNoMemory;
    bool named = false;
    for (DWORD i = 0; i < fonts.count; ++i) {
        const DeviceFontInfo* device = fonts.infos[i];
        if (device->usable && std::u16string_view(device->face) == std::u16string_view(partner)) {
            scores[i] = 2;
            named = true;
        }
    }
    if (!named) return kSubstituteNotFound;
    const BYTE before = scores.Best();
    ScoreCharset(fonts, font, scores);
    // No named font has a fitting character set, so the table's choice is dropped.
    if (scores.Best() <= before) return kSubstituteNotFound;
    ScoreWeightItalic(fonts, font, scores);
    *index = scores.FirstBest();
    return kSubstituteFound;
}

// The table is tried first, and any answer but a match falls through to scoring. Example: Arial
// against Helvetica and Courier, all of character set 0, gives 16 and 16, then 18 and 17 after the
// names; italic and weight then touch only Helvetica.
int Fnt_BestMatchDeviceFont(const SubstitutionFonts& fonts, const TrueTypeFace& font, WORD* index) {
    if (!fonts.table || !index || !font.face) return kSubstituteFailed;
    const int table = Fnt_LookupSubstitutionTable(fonts, font, index);
    if (table == kSubstituteFound) return table;
    if (fonts.count == 0) return kSubstituteNotFound;
    Scores scores(fonts.count);
    if (!scores.Ready()) return kSubstituteNoMemory;
    const DWORD count = fonts.count;
    for (DWORD i = 0; i < count; ++i)
        if (fonts.infos[i]->usable && fonts.infos[i]->charSet == font.charSet)
            scores[i] = static_cast<BYTE>(scores[i] + 16);
    // Either 16, when some usable font has the same character set, or 0.
    const BYTE b = scores.Best();
    bool compareFamilies = true;
    BYTE holding = b;
    if (font.face[0] != 0) {
        ScoreNameGroups(fonts, font, scores);
        const BYTE d = scores.Best();
        // A rise of 2 or more means a name or name group matched, which settles the choice without
        // pitch and family. A rise of 1 moves the comparison to the fonts now at d; with no rise
        // it stays with those at b.
        if (d >= b + 2)
            compareFamilies = false;
        else if (d == b + 1)
            holding = d;
    }
    if (compareFamilies)
        for (DWORD i = 0; i < count; ++i)
            if (scores[i] == holding && fonts.infos[i]->usable)
                scores[i] = static_cast<BYTE>(
                    scores[i] +
                    ScoreFamily(font.face, fonts.infos[i]->pitchAndFamily, font.pitchAndFamily));
    ScoreWeightItalic(fonts, font, scores);
    *index = scores.FirstBest();
    return kSubstituteFound;
}

// The index is written as kNoSubstitute before any lookup, so a failure also leaves that value
// behind.
int Fnt_FindSubstitute(const SubstitutionFonts& fonts, SHORT option, SHORT mode, FONTOBJ* font,
                       WORD* index) {
    if (!font || !index) return -1;
    const IFIMETRICS* metrics = FONTOBJ_pifi(font);
    if (!metrics) return -1;
    if (!fonts.infos || !(font->flFontType & FO_TYPE_TRUETYPE)) {
        *index = kNoSubstitute;
        return 0;
    }
    const TrueTypeFace face = Fnt_TrueTypeFaceOf(metrics, font->flFontType);
    *index = kNoSubstitute;
    if (option == kTrueTypeAsDevice && mode == kSubstituteByTableOnly) {
        WORD found = kNoSubstitute;
        const int table = Fnt_LookupSubstitutionTable(fonts, face, &found);
        if (table == kSubstituteFound) *index = found;
        // A font missing from the table is no error in this mode: the answer is 0 with
        // kNoSubstitute, and the font is downloaded.
        return table == kSubstituteFound || table == kSubstituteNotFound ? 0 : -1;
    }
    if (option == kTrueTypeAsDevice && mode == kSubstituteByTableOrScore) {
        WORD found = kNoSubstitute;
        int answer = Fnt_LookupSubstitutionTable(fonts, face, &found);
        // Scoring follows only a clean miss; a table that could not be loaded or a lack of memory
        // ends in -1.
        if (answer == kSubstituteNotFound) answer = Fnt_BestMatchDeviceFont(fonts, face, &found);
        if (answer != kSubstituteFound) return -1;
        *index = found;
        return 0;
    }
    return 1;
}
