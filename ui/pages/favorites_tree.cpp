// The favorite's settings tree of the favorites manager. Every value is read from the favorite's
// container (the printer-level ones from the sheet's current record) and compared with the
// model's default; the favorite itself is never changed by the display.
#include "ui/pages/favorites_tree.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/services/protected_text.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/paper_list.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/favourites_store.h"
#include "core/storage/paper_margins.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/page_list_field.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "value_access.h"

namespace {

// A group row: ddmid 0 marks it as one, and its label is the id of a string resource.
constexpr TreeRow G(std::int32_t label, const TreeRow* children) {
    return {label, 0, children};
}
// A setting row: label stays 0 because the shown name comes from the model's option list for that
// setting.
constexpr TreeRow S(WORD ddmid, const TreeRow* children = nullptr) {
    return {0, ddmid, children};
}
// AddRows stops at this label and knows no table length. A table without it would be read past its
// end.
constexpr TreeRow kEnd = {kTreeTableEnd, 0, nullptr};

// Group labels whose children or presence the settings choose.
constexpr std::int32_t kMainGroup = 5317;
constexpr std::int32_t kColourGroup = 5104;
constexpr std::int32_t kFaxGroup = 9400;
constexpr std::int32_t kMarginGroup = 5133;
// Settings whose value chooses their children.
constexpr WORD kJobType = 334;
constexpr WORD kPaperFeed = 321;
// Its table entries carry kPageListMode0 as children, but ChildrenOf exchanges that for the table
// of the sheet's page list mode. The pointer must still be non-null, since AddRow takes it as the
// sign of a row that shows a name and no value.
constexpr WORD kPageListParent = 36874;

// The children of setting 334 for its values 1 to 4, picked in ChildrenOf. The setting's own table
// entries name no children, so it keeps its value text.
constexpr TreeRow kJobType1[] = {S(5129), S(5130), S(335), S(1831), kEnd};
constexpr TreeRow kJobType2[] = {S(5129), S(335), S(1831), kEnd};
constexpr TreeRow kJobType3[] = {S(435), S(436), S(335), S(1831), kEnd};
constexpr TreeRow kJobType4[] = {S(451), S(452), S(335), S(1831), kEnd};

constexpr TreeRow kPageListMode0[] = {S(332), S(333), S(388), kEnd};
constexpr TreeRow k5136[] = {S(410), S(414), S(412), kEnd};
constexpr TreeRow k5137[] = {S(411), S(447), S(413), kEnd};
constexpr TreeRow kPageListMode1[] = {S(404), S(407),  S(405),         S(408),         S(406),
                                      S(409), S(1834), G(5136, k5136), G(5137, k5137), kEnd};
constexpr TreeRow kPageListMode2[] = {S(404), S(1340), S(407),  S(405), S(408),
                                      S(406), S(409),  S(1834), kEnd};

constexpr TreeRow k36898[] = {S(388), S(438), kEnd};
constexpr TreeRow k36899[] = {S(453), kEnd};
constexpr TreeRow k36882[] = {S(1313), S(441), S(389), S(388), kEnd};
constexpr TreeRow k5319[] = {S(8),
                             S(265),
                             S(36898, k36898),
                             S(36899, k36899),
                             S(kPageListParent, kPageListMode0),
                             S(36882, k36882),
                             kEnd};
constexpr TreeRow k5147[] = {S(8), S(7), kEnd};
constexpr TreeRow k5148[] = {S(327), S(328), kEnd};
constexpr TreeRow k36868[] = {G(5147, k5147), G(5148, k5148), S(437),  S(342),
                              S(343),         S(445),         S(1329), kEnd};
// kMain1 to kMain3 belong to the main page variants 1 to 3. The group's row in kTreeRoot has no
// children of its own; ChildrenOf supplies one of these.
constexpr TreeRow kMain1[] = {S(kJobType), G(5319, k5319),   S(16),  S(320), S(18),  S(341),
                              S(445),      S(36868, k36868), S(444), S(331), S(270), S(12),
                              kEnd};
constexpr TreeRow k9447[] = {S(320), S(18),  S(341), S(445), S(36868, k36868),
                             S(448), S(449), S(450), kEnd};
constexpr TreeRow kMain2[] = {S(kJobType), G(5319, k5319), S(16), G(9447, k9447), S(444), S(331),
                              S(270),      S(12),          kEnd};
constexpr TreeRow kMain3[] = {S(kJobType),
                              S(16),
                              S(270),
                              S(12),
                              S(18),
                              S(1349),
                              S(8),
                              S(265),
                              S(388),
                              S(438),
                              S(kPageListParent, kPageListMode0),
                              S(36882, k36882),
                              S(36899, k36899),
                              kEnd};

constexpr TreeRow k5130[] = {S(274), S(278), S(282), kEnd};
constexpr TreeRow k5127[] = {S(275), S(279), S(283), kEnd};
constexpr TreeRow k5128[] = {S(276), S(280), S(284), kEnd};
constexpr TreeRow k5129[] = {S(277), S(281), S(285), kEnd};
// Used when Sht_GetModelColourClass answers 2; kColourOther serves the other answers.
constexpr TreeRow kColourClass2[] = {S(271),         S(1314),        S(1346),        G(5130, k5130),
                                     G(5127, k5127), G(5128, k5128), G(5129, k5129), kEnd};
constexpr TreeRow k5117[] = {S(1314),        G(5130, k5130), G(5127, k5127),
                             G(5128, k5128), G(5129, k5129), kEnd};
constexpr TreeRow k5123[] = {S(401), S(402), S(403), kEnd};
constexpr TreeRow k5124[] = {S(392), S(393), S(394), kEnd};
constexpr TreeRow k5125[] = {S(395), S(396), S(397), kEnd};
constexpr TreeRow k5126[] = {S(398), S(399), S(400), kEnd};
constexpr TreeRow k5118[] = {S(1315),        G(5123, k5123), G(5124, k5124),
                             G(5125, k5125), G(5126, k5126), kEnd};
constexpr TreeRow k5119[] = {S(286), S(287), S(288), S(1832), S(1833), kEnd};
constexpr TreeRow kColourOther[] = {S(270),         S(1289),        S(271),         S(293),
                                    S(390),         S(23),          S(291),         S(1346),
                                    G(5117, k5117), G(5118, k5118), G(5119, k5119), kEnd};

// The children of setting 321 for its values 1 and 2. With another value the setting is shown as a
// plain row without children.
constexpr TreeRow kPaperFeed1[] = {S(296), S(1285), kEnd};
constexpr TreeRow kPaperFeed2[] = {S(322), S(446),  S(323), S(1291), S(1292),
                                   S(324), S(1328), S(465), kEnd};
constexpr TreeRow k36891[] = {S(kPaperFeed), S(437), S(294), S(1330), kEnd};
constexpr TreeRow k267[] = {S(267), S(1283), S(268), S(269), kEnd};
constexpr TreeRow k36881[] = {S(382), S(459), S(460), S(461), kEnd};
// The margin group has no table, since its rows depend on the papers of the model. AddRow hands it
// to Tree_MarginRows before looking for children.
constexpr TreeRow k5110[] = {S(387), G(kMarginGroup, nullptr), kEnd};
constexpr TreeRow k383[] = {S(383), kEnd};
constexpr TreeRow k36880[] = {S(267, k267), S(36881, k36881), G(5110, k5110), S(383, k383), kEnd};
constexpr TreeRow k5318[] = {S(7),   S(295),  S(264), S(1337),          S(36891, k36891),
                             S(262), S(1281), S(263), S(36880, k36880), kEnd};

constexpr TreeRow k5177[] = {S(457),  S(1332), S(1324), S(11),   S(1333), S(440),  S(1331), S(1336),
                             S(1344), S(1341), S(1350), S(1854), S(1318), S(1307), S(1310), S(1316),
                             S(454),  S(455),  S(1293), S(1294), S(1302), S(330),  S(1319), S(443),
                             S(345),  S(1325), S(386),  S(1342), S(464),  S(1343), S(1861), S(1348),
                             S(1345), S(1862), S(1351), kEnd};
constexpr TreeRow k5106[] = {S(292), S(1335), S(384), S(385), kEnd};
constexpr TreeRow k5120[] = {S(1334), S(1320),        S(458),         S(5146), S(5147),
                             S(456),  G(5177, k5177), G(5106, k5106), kEnd};
constexpr TreeRow k9400[] = {S(1803), S(1860), S(1859), kEnd};

// Length settings shown in inches in the inch unit mode.
constexpr WORD kLengthSettings[] = {268, 269, 324, 460, 461};
// The order in which the margins appear under a paper. kCallerSlot is read with the same index, so
// the two arrays must be changed together.
constexpr WORD kMarginSides[] = {1825, 1826, 1827, 1828};
// Where each of kMarginSides stands in the caller order of the margin store.
constexpr int kCallerSlot[] = {2, 3, 0, 1};
constexpr WORD kCustomMarginsSetting = 387;
constexpr WORD kOrientationSetting = 7;
constexpr WORD kPaperSetting = 8;
constexpr WORD kFaxClassByJobType = 4;
constexpr UINT kNoneText = 79;
constexpr UINT kSameText = 80;
constexpr DWORD kCapProtectedCodes = 0xFFFF0000u + 30;
// Twenty consecutive settings from kFirstPageNumber on hold the page list: 1834 to 1853.
constexpr int kPageListCount = 20;
constexpr WORD kFirstPageNumber = 1834;

template <class T, size_t N>
bool In(const T (&list)[N], T value) {
    for (const T& v : list)
        if (v == value) return true;
    return false;
}

struct GlobalFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};

// What every row of one build reads.
struct TreeBuild {
    // Handed down by const reference through the whole recursion. The pointers are borrowed:
    // nothing here frees the settings or the record. `state` may be null, so each use of it is
    // guarded, and `number` serves to open the favorite's stored margins.
    MessageContext* context;
    HWND window;
    HWND tree;
    ModelHandle* model;
    BYTE* settings;
    BYTE* printerData;
    const SheetState* state;
    WORD number;
};

std::u16string LoadText(UINT id) {
    // A string that cannot be loaded gives an empty text, which Tree_GroupLabel turns into a
    // failed row.
    WCHAR text[kTreeTextChars] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, kTreeTextChars);
    return text;
}

// A setting's value slot; texts and fonts point into the container.
struct Value {
    // Not each Value comes from Read: the masked codes, the model's default and the margins are
    // put into one by hand. Whatever its slot points to must then outlive the row function that
    // uses it.
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
};

bool Read(const TreeBuild& b, WORD ddmid, Value* value) {
    return Ddm_GetValue(ddmid, b.settings, b.printerData, &value->type, &value->size,
                        &value->slot) == kDdmOk;
}

// Returns `otherwise` when the setting cannot be read as an integer, so callers choose the branch
// an absent setting takes.
LONG Number(const TreeBuild& b, WORD ddmid, LONG otherwise) {
    LONG value = otherwise;
    return Ddm_GetInt(ddmid, b.settings, b.printerData, &value) ? value : otherwise;
}

// 1 when the value differs from the model's default; 0 when equal or when there is no default.
bool DiffersFromDefault(const TreeBuild& b, WORD ddmid, const Value& value) {
    DWORD_PTR fallback = 0;
    WORD type = 0;
    int error = 0;
    if (!Ddd_GetFeatureDefault(b.model, ddmid, &fallback, &type, &error)) return false;
    ULONGLONG slot = 0;
    std::memcpy(&slot, &fallback, sizeof fallback);
    // The default is read under the type of the value; its own type is needed only to free it. The
    // free must follow the comparison, because the slot may point into the default's memory.
    const SHORT order = Ddm_CompareValues(value.type, &value.slot, &slot);
    Ddd_FreeFeatureDefault(fallback, type);
    // Only 1 and -1 count as a difference. Any other answer leaves the row without a mark.
    return order == 1 || order == -1;
}

// For a setting whose value the caller does not hold. One that cannot be read counts as not
// different.
bool DiffersFromDefault(const TreeBuild& b, WORD ddmid) {
    Value value;
    return Read(b, ddmid, &value) && DiffersFromDefault(b, ddmid, value);
}

// The option list's name and kind; false when the model has no list for the setting.
bool ListInfo(const TreeBuild& b, WORD ddmid, std::u16string* name, BYTE* kind, WORD* count) {
    BYTE style = 0;
    WORD items = 0;
    const WCHAR* text = nullptr;
    ModelRecord* record = nullptr;
    int error = 0;
    const bool got =
        Ddd_GetFeatureInfo(b.model, ddmid, &style, &items, &text, &record, &error) == 1 && text;
    // The name is copied before the record is released, as the text may belong to it. The record
    // is freed even when no name came back, and `kind` and `count` are then still written, as 0
    // unless the call filled them.
    if (got && name) *name = text;
    if (record) Ddd_FreeFeatureInfo(record);
    if (kind) *kind = style;
    if (count) *count = items;
    return got;
}

// The name up to its first line feed; false for a hidden name (beginning with "!").
bool ShownName(std::u16string* name) {
    // A hidden name makes the callers leave the row out, which is not a failure. Otherwise the
    // text after the first line feed is dropped: "Paper\nsize" becomes "Paper". Tree_CleanName
    // differs, as it joins the parts.
    if (!name->empty() && (*name)[0] == u'!') return false;
    const size_t feed = name->find(u'\n');
    if (feed != std::u16string::npos) name->resize(feed);
    return true;
}

// Cuts at the last carriage return, not the first: "A\rB\rC" becomes "A\rB". A text without one is
// kept whole, and null gives an empty text.
std::u16string UpToLastReturn(const WCHAR* text) {
    std::u16string copy = text ? text : u"";
    const size_t cr = copy.rfind(u'\r');
    if (cr != std::u16string::npos) copy.resize(cr);
    return copy;
}

// The text of item n of the setting's list, or of the item whose value equals `value` (n 0).
bool ItemText(const TreeBuild& b, WORD ddmid, WORD count, WORD n, const Value* value,
              std::u16string* out) {
    // Items count from 1. With n 3 the loop runs for item 3 alone; with n 0 it runs from 1 to
    // count, and a count of 0 finds nothing. An item that cannot be fetched is skipped, so one bad
    // item does not hide a later match.
    for (WORD k = n ? n : 1; k <= (n ? n : count); ++k) {
        ItemCopy* copy = nullptr;
        int error = 0;
        if (Ddd_GetFeatureItem(b.model, ddmid, k, &copy, &error) != 1 || !copy) continue;
        void* itemValue = nullptr;
        WCHAR* name = nullptr;
        WORD type = 0;
        PictureData* picture = nullptr;
        bool found = false;
        if (Ddd_ReadFeatureItem(copy, &itemValue, &name, &type, &picture) == 1 && name) {
            // Both sides are widened to a DWORD by their own types, so an item and a value of
            // different integer widths can match. Text and font items are passed over because
            // their slots hold pointers, not numbers. The first match wins.
            found = !value || (itemValue && type != kDdmText && type != kDdmFont &&
                               Ddm_ValueToDword(type, itemValue) ==
                                   Ddm_ValueToDword(value->type, &value->slot));
            if (found) *out = UpToLastReturn(name);
        }
        // Comes after the name was copied to `out`, since the name may lie inside the item copy.
        // It runs for unmatched items too, so the search holds one copy at a time.
        Ddd_FreeFeatureItem(&copy);
        if (found) return true;
    }
    return false;
}

bool InchMode(const TreeBuild& b) {
    return b.state && b.state->unitMode == 1;
}

bool NumberText(const TreeBuild& b, WORD ddmid, const Value& value, std::u16string* out) {
    DWORD shown = 0;
    // The stored value is first turned into the shown unit; a change to inches works on that
    // result, so the two steps cannot be swapped.
    Utl_ConvertSettingValue(kStoredToShown, ddmid, value.type, &value.slot, &shown);
    LONG number = static_cast<LONG>(shown);
    WCHAR* raw = nullptr;
    int made = 0;
    // Only these settings get decimals and follow the unit mode. When no decimal count is known,
    // the length is written as a whole number.
    if (In(kLengthSettings, ddmid)) {
        const int inch = InchMode(b) ? 1 : 0;
        if (inch) number = Utl_MmToInchValue(number, ddmid);
        int decimals = 0;
        if (!Utl_GetLengthDecimals(ddmid, inch, &decimals)) decimals = 0;
        made = Utl_FormatNumber(&raw, decimals, 1, kDdmInt32, number);
    } else if (ddmid == 385) {
        made = Utl_FormatFixedPoint(&raw, 1, 0, kFormatFixed, static_cast<DWORD>(number));
    } else {
        made = Utl_FormatNumber(&raw, 0, 1, value.type, number);
    }
    // Takes the block before `made` is tested, so a block left by a failed call is freed as well.
    const std::unique_ptr<WCHAR, GlobalFreer> text(raw);
    if (!made || !text) return false;
    *out = text.get();
    return true;
}

// The value text by the option list's kind; false for kinds without one.
bool ValueText(const TreeBuild& b, WORD ddmid, BYTE kind, WORD count, const Value& value,
               std::u16string* out) {
    // These three are written as numbers whatever kind the model's list reports, so the kind must
    // be replaced before the switch.
    if (ddmid == 306 || ddmid == 359 || ddmid == 385) kind = kStyleMinMaxStep;
    switch (kind) {
        case kStyleOnOff:
        case kStyleList:
            return ItemText(b, ddmid, count, 0, &value, out);
        case kStyleSingle:
            // A list of one item shows that item without comparing it with the stored value.
            return ItemText(b, ddmid, count, 1, nullptr, out);
        case kStyleMinMaxStep:
            return NumberText(b, ddmid, value, out);
        case kStyleMinMax:
            // Text is the one type shown for this kind; a number here makes the row fail. The
            // masked codes come through this case when the list has this kind, with the asterisks
            // as their value.
            if (value.type != kDdmText) return false;
            *out = static_cast<const WCHAR*>(Ddm_SlotPointer(&value.slot));
            return true;
        default:
            return false;
    }
}

// Cuts the line to kTreeTextChars - 1 characters and ends it. kRowInsert tells AddRow that the
// text is ready and still has to be inserted, while kRowInserted means the rows are already in the
// tree.
int Finish(const std::u16string& line, WCHAR* text) {
    lstrcpynW(text, line.c_str(), kTreeTextChars);
    return kRowInsert;
}

// With the mark, name "Copies" and value "2" give "*Copies : 2".
std::u16string Line(bool mark, const std::u16string& name, const std::u16string& value) {
    return (mark ? u"*" : u"") + name + u" : " + value;
}

// The common rule: `shown` replaces the value read when given (a setting shown by another's
// value keeps its own name and mark).
int Tree_ValueRow(const TreeBuild& b, WORD ddmid, std::int32_t label, WCHAR* text, int* marked,
                  const Value* shown = nullptr) {
    Value value;
    if (!Read(b, ddmid, &value)) return kRowFailed;
    // Taken from the stored value even when `shown` is given, so a masked or replaced text does
    // not change the mark.
    const bool mark = DiffersFromDefault(b, ddmid, value);
    std::u16string name;
    BYTE kind = 0;
    WORD count = 0;
    if (!ListInfo(b, ddmid, &name, &kind, &count)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    // Follows the hidden test on purpose: a label replaces the name but does not bring back a
    // setting whose own name is hidden.
    if (label > 0) name = LoadText(static_cast<UINT>(label));
    std::u16string valueText;
    if (!ValueText(b, ddmid, kind, count, shown ? *shown : value, &valueText)) return kRowFailed;
    *marked = mark;
    return Finish(Line(mark, name, valueText), text);
}

std::u16string CustomPaperName(const TreeBuild& b, WORD code) {
    CustomPaper paper{};
    WCHAR builtIn[kCustomNameChars] = {};
    if (!Dmv_GetCustomPaper(b.settings, b.printerData, &code, kDdmUint16, &paper, builtIn))
        return {};
    // Holds pointers into `paper` and `builtIn`, so both must live until the name is formatted.
    // The built-in name steps in when the paper has none.
    const CustomPaperText described{paper.name ? paper.name : builtIn, paper.width, paper.length};
    int mode[2] = {};
    // The first unit follows the sheet's inch mode. The second is replaced by mode[1] when the
    // sheet's unit mode can be read, and stays 0 without a state.
    int units[2] = {InchMode(b) ? 1 : 0, 0};
    if (b.state && Sht_GetUnitMode(b.state, mode)) units[1] = mode[1];
    const std::unique_ptr<WCHAR, GlobalFreer> name(Opt_FormatCustomPaperName(
        Sys_GetResourceModule(), b.settings, b.printerData, &described, units));
    return name ? std::u16string(name.get()) : std::u16string();
}

// A paper by its code: a user-defined paper's name and size, else the list's item text.
int Tree_PaperSizeRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    Value value;
    if (!Read(b, ddmid, &value)) return kRowFailed;
    const WORD code = static_cast<WORD>(Ddm_ValueToDword(value.type, &value.slot));
    // A code that is not user-defined takes the common rule, where the text is looked up in the
    // option list. A user-defined one needs its name and size from CustomPaperName, and an empty
    // answer fails the row.
    if (!Ddm_IsCustomPaperCode(code)) return Tree_ValueRow(b, ddmid, 0, text, marked);
    std::u16string name;
    if (!ListInfo(b, ddmid, &name, nullptr, nullptr)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    const std::u16string paper = CustomPaperName(b, code);
    if (paper.empty()) return kRowFailed;
    *marked = DiffersFromDefault(b, ddmid, value);
    return Finish(Line(*marked, name, paper), text);
}

// The paper of the model's own paper list by its code.
int Tree_ModelPaperRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    Value value;
    if (!Read(b, ddmid, &value)) return kRowFailed;
    const WORD code = static_cast<WORD>(Ddm_ValueToDword(value.type, &value.slot));
    std::u16string name;
    if (!ListInfo(b, ddmid, &name, nullptr, nullptr)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    const WCHAR* paper = nullptr;
    // Searches the model's paper list by code instead of matching option list items. A code the
    // list does not hold fails the row, so no line without a paper name appears.
    if (!Ddd_FindPaper(b.model, kPaperByCode, &code, kPaperResultName, &paper) || !paper)
        return kRowFailed;
    *marked = DiffersFromDefault(b, ddmid, value);
    return Finish(Line(*marked, name, paper), text);
}

// A code shown as asterisks, one per character; the favorite's text is left as it is.
int Tree_MaskedCodeRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    Value value;
    if (!Read(b, ddmid, &value) || value.type != kDdmText) return kRowFailed;
    std::u16string code = static_cast<const WCHAR*>(Ddm_SlotPointer(&value.slot));
    if (b.state && Sht_TestCapability(b.state, kCapProtectedCodes)) {
        // With the capability the code is kept in protected form in a second setting: 1858 for
        // 436, and 5159 for 5130, the other setting that comes here. That one must then be text as
        // well, or the row fails.
        const WORD kept = ddmid == 436 ? 1858 : 5159;
        Value stored;
        if (!Read(b, kept, &stored) || stored.type != kDdmText) return kRowFailed;
        const auto* protectedText = static_cast<const WCHAR*>(Ddm_SlotPointer(&stored.slot));
        // Emptied first, so an empty protected text, or one that cannot be turned back, shows no
        // asterisks instead of the length of the first setting's text.
        code.clear();
        char16_t* plain = nullptr;
        if (protectedText && *protectedText && Scr_ProtectString(0, protectedText, &plain)) {
            code = plain;
            GlobalFree(plain);
        }
    }
    // Only the length of `code` goes on from here: four characters give "****". `masked` must live
    // until Tree_ValueRow returns, because `shown` points into it.
    std::u16string masked(code.size(), u'*');
    Value shown;
    shown.type = kDdmText;
    Ddm_SetSlotPointer(&shown.slot, masked.c_str());
    return Tree_ValueRow(b, ddmid, 0, text, marked, &shown);
}

// A profile text under another setting's name and mark: 1832 by 1303, 1833 by 1304 and 1305.
int Tree_ProfileRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    const bool first = ddmid == 1832;
    const WORD named = first ? 1303 : 1304;
    const WORD markedBy = first ? 1303 : 1305;
    std::u16string name;
    if (!ListInfo(b, named, &name, nullptr, nullptr)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    Value own;
    if (!Read(b, ddmid, &own) || own.type != kDdmText) return kRowFailed;
    const std::u16string profile = static_cast<const WCHAR*>(Ddm_SlotPointer(&own.slot));
    std::u16string value;
    // For 1832 the profile is shown unless 1303 is 0. For 1833 setting 1305 is tested first: with
    // 1305 = 1 and 1304 = 0 the row says kSameText, not kNoneText. With 1305 = 0 a non-zero 1304
    // shows the profile. Settings that cannot be read count as 0.
    if (first)
        value = Number(b, 1303, 0) == 0 ? LoadText(kNoneText) : profile;
    else if (Number(b, 1305, 0) != 0)
        value = LoadText(kSameText);
    else
        value = Number(b, 1304, 0) != 0 ? profile : LoadText(kNoneText);
    *marked = DiffersFromDefault(b, markedBy);
    return Finish(Line(*marked, name, value), text);
}

int Tree_Setting1832Row(const TreeBuild& b, WCHAR* text, int* marked) {
    return Tree_ProfileRow(b, 1832, text, marked);
}

int Tree_Setting1833Row(const TreeBuild& b, WCHAR* text, int* marked) {
    return Tree_ProfileRow(b, 1833, text, marked);
}

int Tree_PageListRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    Value value;
    if (!Read(b, ddmid, &value)) return kRowFailed;
    std::u16string name;
    if (!ListInfo(b, ddmid, &name, nullptr, nullptr)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    // Binds the twenty page settings in order, so that one row can show them as a single list. The
    // size passed to Pg_PageListFormat is in bytes, not characters.
    SettingBinding bindings[kPageListCount] = {};
    for (int n = 0; n < kPageListCount; ++n)
        bindings[n].ddmid = static_cast<WORD>(kFirstPageNumber + n);
    WCHAR list[kTreeTextChars] = {};
    if (!Pg_PageListFormat(list, sizeof list, b.window, b.settings, b.printerData, bindings,
                           kPageListCount))
        return kRowFailed;
    *marked = DiffersFromDefault(b, ddmid, value);
    return Finish(Line(*marked, name, list), text);
}

// Sends the settings that need their own reading or text to their functions; the default case is
// the common rule. A setting that gets a special display needs a case here, not a change in the
// tables.
int Tree_SettingRow(const TreeBuild& b, WORD ddmid, WCHAR* text, int* marked) {
    switch (ddmid) {
        case kPaperSetting:
            return Ddd_HasPaperList(b.model) ? Tree_ModelPaperRow(b, ddmid, text, marked)
                                             : Tree_PaperSizeRow(b, ddmid, text, marked);
        case 11:
            // While 1324 is 0 the row shows the model's default for 11, but its name and mark
            // still come from the stored value. An unreadable 1324 counts as 1 and leads to the
            // stored value.
            if (Number(b, 1324, 1) == 0) {
                DWORD_PTR fallback = 0;
                WORD type = 0;
                int error = 0;
                if (!Ddd_GetFeatureDefault(b.model, ddmid, &fallback, &type, &error))
                    return kRowFailed;
                Value shown;
                shown.type = type;
                std::memcpy(&shown.slot, &fallback, sizeof fallback);
                const int answer = Tree_ValueRow(b, ddmid, 0, text, marked, &shown);
                // Freed only after the row text is made, because `shown` may point into the
                // default's memory.
                Ddd_FreeFeatureDefault(fallback, type);
                return answer;
            }
            return Tree_ValueRow(b, ddmid, 0, text, marked);
        case 23: {
            int level = 0;
            // Only the answer counts here; `level` is not used. With an answer other than 1 the
            // row is left out.
            if (Sys_CheckOsLevel(&level) != 1) return kRowLeftOut;
            return Tree_ValueRow(b, ddmid, 0, text, marked);
        }
        case 262:
            return Tree_PaperSizeRow(b, ddmid, text, marked);
        case 436:
        case 5130:
            return Tree_MaskedCodeRow(b, ddmid, text, marked);
        case 1832:
            return Tree_Setting1832Row(b, text, marked);
        case 1833:
            return Tree_Setting1833Row(b, text, marked);
        case kFirstPageNumber:
            return Tree_PageListRow(b, ddmid, text, marked);
        default:
            return Tree_ValueRow(b, ddmid, 0, text, marked);
    }
}

int Tree_GroupLabel(std::int32_t label, WCHAR* text) {
    const std::u16string name = LoadText(static_cast<UINT>(label));
    // Without its label a group is not inserted, and AddRow then skips everything below it.
    if (name.empty()) return kRowFailed;
    return Finish(name, text);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const WCHAR* text) {
    // TVITEMW takes a writable pointer, hence the copy. The tree view keeps its own text, so the
    // buffer may go when the function returns. TVI_LAST keeps the rows in table order.
    WCHAR copy[kTreeTextChars] = {};
    lstrcpynW(copy, text, kTreeTextChars);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = copy;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Call it after the children are inserted: a tree view does not expand an item that has none.
void Expand(HWND tree, HTREEITEM item) {
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

int Tree_MarginValueRow(const TreeBuild& b, int side, std::int32_t margin, WCHAR* text,
                        int* marked) {
    const WORD ddmid = kMarginSides[side];
    std::u16string name;
    if (!ListInfo(b, ddmid, &name, nullptr, nullptr)) return kRowFailed;
    if (!ShownName(&name)) return kRowLeftOut;
    // The margin comes from the margin store or the defaults, not from the favorite's container,
    // so it is wrapped as a 32-bit value for the comparison. The comparison uses the unconverted
    // margin; only the text changes to inches.
    Value value;
    value.type = kDdmInt32;
    value.size = sizeof margin;
    std::memcpy(&value.slot, &margin, sizeof margin);
    const int inch = InchMode(b) ? 1 : 0;
    const LONG shown = inch ? Utl_MmToInchValue(margin, ddmid) : margin;
    int decimals = 0;
    // Without a known decimal count, inches get two decimals and the other unit one.
    if (!Utl_GetLengthDecimals(ddmid, inch, &decimals)) decimals = inch ? 2 : 1;
    WCHAR* raw = nullptr;
    const int made = Utl_FormatNumber(&raw, decimals, 1, kDdmInt32, shown);
    const std::unique_ptr<WCHAR, GlobalFreer> number(raw);
    if (!made || !number) return kRowFailed;
    *marked = DiffersFromDefault(b, ddmid, value);
    return Finish(Line(*marked, name, number.get()), text);
}

// The margins of every paper of the model's list, as the favorite stores them or the defaults.
int Tree_MarginRows(const TreeBuild& b, HTREEITEM parent, int* marked) {
    // The group appears only while setting 387 differs from the model's default. An unreadable
    // value, or a model without a default for it, leaves the group out as well.
    if (!DiffersFromDefault(b, kCustomMarginsSetting)) return kRowLeftOut;
    WCHAR label[kTreeTextChars] = {};
    if (Tree_GroupLabel(kMarginGroup, label) != kRowInsert) return kRowFailed;
    const HTREEITEM group = Insert(b.tree, parent, label);
    if (!group) return kRowFailed;
    WORD count = 0;
    if (!ListInfo(b, kPaperSetting, nullptr, nullptr, &count)) count = 0;
    HKEY key = nullptr;
    // Without a state or a stored margin key, `key` stays null and each paper shows the default
    // margins.
    if (b.state && !Usr_OpenFavoriteMarginKey(b.state->printer, b.model, &key, b.number))
        key = nullptr;
    // Only orientation 2 selects order 2. Any other value, or an unreadable one, gives order 1.
    const int order = Number(b, kOrientationSetting, 1) == 2 ? 2 : 1;
    bool anyOpened = false;
    for (WORD n = 1; n <= count; ++n) {
        ItemCopy* copy = nullptr;
        int error = 0;
        if (Ddd_GetFeatureItem(b.model, kPaperSetting, n, &copy, &error) != 1 || !copy) continue;
        void* itemValue = nullptr;
        WCHAR* itemName = nullptr;
        WORD type = 0;
        PictureData* picture = nullptr;
        WORD code = 0;
        std::u16string paper;
        if (Ddd_ReadFeatureItem(copy, &itemValue, &itemName, &type, &picture) == 1 && itemValue &&
            itemName) {
            // Code and name are copied out here because the item is freed before its rows are
            // built. If the item cannot be read, `paper` stays empty and this paper is skipped.
            code = static_cast<WORD>(Ddm_ValueToDword(type, itemValue));
            paper =
                Ddm_IsCustomPaperCode(code) ? CustomPaperName(b, code) : UpToLastReturn(itemName);
        }
        Ddd_FreeFeatureItem(&copy);
        if (paper.empty()) continue;
        std::int32_t margins[4] = {};
        WCHAR valueName[16] = {};
        // The stored value is named by the paper code in decimal: code 9 is looked up as "9". A
        // WORD has at most five digits, so the buffer is large enough.
        wsprintfW(valueName, u"%u", static_cast<unsigned>(code));
        // A set `key` implies a state, since it is opened only with one; testing it first keeps
        // b.state from being used when null. A paper without stored margins falls back to the
        // defaults.
        if (!key || !Usr_QueryMarginValue(b.state->printer, key, valueName, order, margins))
            Usr_DefaultMargins(margins, order);
        const HTREEITEM row = Insert(b.tree, group, paper.c_str());
        if (!row) continue;
        bool rowMarked = false;
        for (int side = 0; side < 4; ++side) {
            WCHAR text[kTreeTextChars] = {};
            int mark = 0;
            // kCallerSlot turns row order into store order: side 0, setting 1825, reads
            // margins[2], and side 2, setting 1827, reads margins[0]. A side that cannot be shown
            // is skipped and the others stay.
            if (Tree_MarginValueRow(b, side, margins[kCallerSlot[side]], text, &mark) != kRowInsert)
                continue;
            if (Insert(b.tree, row, text) && mark) rowMarked = true;
        }
        // Expanding happens from the inside out: a paper opens when one of its margins is marked,
        // and the group opens when a paper did.
        if (rowMarked) {
            Expand(b.tree, row);
            anyOpened = true;
        }
    }
    if (key) RegCloseKey(key);
    // The group had to be inserted before its papers, so an empty one can only be taken out again
    // afterwards.
    if (!SendMessageW(b.tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(group))) {
        SendMessageW(b.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(group));
        return kRowLeftOut;
    }
    if (anyOpened) {
        Expand(b.tree, group);
        *marked = 1;
    }
    return kRowInserted;
}

// Picks the children a row has under the current settings, which may differ from those in its
// table. `hidden` means the whole row is to be left out, while a null result alone means a row
// without children.
const TreeRow* ChildrenOf(const TreeBuild& b, const TreeRow& row, bool* hidden) {
    *hidden = false;
    if (row.ddmid == 0) {
        if (row.label == kMainGroup) {
            switch (Sht_GetMainPageVariant(1, b.settings, b.printerData, b.state)) {
                case 1:
                    return kMain1;
                case 2:
                    return kMain2;
                case 3:
                    return kMain3;
                default:
                    *hidden = true;
                    return nullptr;
            }
        }
        if (row.label == kColourGroup)
            return Sht_GetModelColourClass(b.model) == 2 ? kColourClass2 : kColourOther;
        // Outside fax class 4 the group is hidden. The children are still returned below, but
        // AddRow looks at `hidden` first and never uses them.
        if (row.label == kFaxGroup && Ddd_GetFaxClass(b.model) != kFaxClassByJobType)
            *hidden = true;
        return row.children;
    }
    if (row.ddmid == kJobType) {
        switch (Number(b, kJobType, 0)) {
            case 1:
                return kJobType1;
            case 2:
                return kJobType2;
            case 3:
                return kJobType3;
            case 4:
                return kJobType4;
            default:
                return nullptr;
        }
    }
    if (row.ddmid == kPaperFeed) {
        switch (Number(b, kPaperFeed, 0)) {
            case 1:
                return kPaperFeed1;
            case 2:
                return kPaperFeed2;
            default:
                return nullptr;
        }
    }
    if (row.ddmid == kPageListParent) {
        int mode = 0;
        // If the mode cannot be read, the table's own children are kept. Modes other than 1 and 2
        // also lead to kPageListMode0.
        if (!b.state || !Sht_GetPageListMode(b.state, &mode)) return row.children;
        return mode == 1 ? kPageListMode1 : mode == 2 ? kPageListMode2 : kPageListMode0;
    }
    return row.children;
}

// Declared ahead because AddRow and AddRows call each other, one level of the tree at a time.
int AddRows(const TreeBuild& b, const TreeRow* table, HTREEITEM parent, int* marked);

bool HasChild(HWND tree, HTREEITEM item) {
    return SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) != 0;
}

// Adds one row with everything below it. The row's text is made first, then the item is inserted,
// because the children need its handle. `marked` is only ever set to 1, so one flag gathers the
// marks of all rows of a table.
int AddRow(const TreeBuild& b, const TreeRow& row, HTREEITEM parent, int* marked) {
    if (row.ddmid == 0 && row.label == kMarginGroup) return Tree_MarginRows(b, parent, marked);
    bool hidden = false;
    const TreeRow* children = ChildrenOf(b, row, &hidden);
    if (hidden) return kRowLeftOut;
    // A group, or a setting standing for its children, shows a name and no value.
    const bool parentRow =
        row.ddmid == 0 || (row.children && row.ddmid != kJobType && row.ddmid != kPaperFeed);
    WCHAR text[kTreeTextChars] = {};
    int mark = 0;
    int answer = kRowFailed;
    if (row.ddmid == 0) {
        answer = Tree_GroupLabel(row.label, text);
    } else if (parentRow) {
        std::u16string name;
        if (ListInfo(b, row.ddmid, &name, nullptr, nullptr)) {
            WCHAR buffer[kTreeTextChars] = {};
            lstrcpynW(buffer, name.c_str(), kTreeTextChars);
            // Tree_CleanName works in place, hence the copy into `buffer`. A hidden name drops the
            // setting together with its children.
            answer = Tree_CleanName(buffer) ? Finish(buffer, text) : kRowLeftOut;
        }
    } else {
        answer = Tree_SettingRow(b, row.ddmid, text, &mark);
    }
    // Without a text there is no item to hang children on, so the rows below are not tried.
    if (answer != kRowInsert) return answer;
    const HTREEITEM item = Insert(b.tree, parent, text);
    if (!item) return kRowFailed;
    if (mark) *marked = 1;
    if (children) {
        // A separate flag tells marks below from the row's own. A row opens only when something
        // under it is marked; its own mark just passes upwards and opens its parent. So the path
        // to each marked row stands open, and unmarked branches stay closed.
        int below = 0;
        AddRows(b, children, item, &below);
        if (below) {
            Expand(b.tree, item);
            *marked = 1;
        }
    }
    // A row that shows only a name is pointless once all its children were left out, so it is
    // removed again. A setting with a value stays even without children.
    if (parentRow && !HasChild(b.tree, item))
        SendMessageW(b.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    return kRowInserted;
}

int AddRows(const TreeBuild& b, const TreeRow* table, HTREEITEM parent, int* marked) {
    // The answer of a row is ignored: a setting the model lacks or that cannot be read does not
    // stop the rows after it.
    for (const TreeRow* row = table; row && row->label != kTreeTableEnd; ++row)
        AddRow(b, *row, parent, marked);
    return 1;
}

}  // namespace

// The main and colour groups have no children here because ChildrenOf picks them by page variant
// and colour class. The order of the entries is the order of the top rows in the tree.
const TreeRow kTreeRoot[] = {G(kMainGroup, nullptr), G(kColourGroup, nullptr), G(5318, k5318),
                             G(5120, k5120),         G(kFaxGroup, k9400),      kEnd};

// Removes line feeds in place and keeps the text after them: "Print\nquality" becomes
// "Printquality". The write position never passes the read position, so no second buffer is
// needed. A null or hidden name answers 0 and is left unchanged.
int Tree_CleanName(WCHAR* name) {
    if (!name || name[0] == u'!') return 0;
    WCHAR* to = name;
    for (const WCHAR* from = name; *from; ++from)
        if (*from != u'\n') *to++ = *from;
    *to = 0;
    return 1;
}

int Tree_AddRows(MessageContext* context, HWND window, ModelHandle* model, BYTE* settings,
                 const TreeRow* table, HTREEITEM parent, int treeId, WORD number, int* marked) {
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    // Only the printer-level record is taken from the sheet. The call also delivers the sheet's
    // own settings, which must not be mixed up with `settings`, the container being shown.
    Sht_GetContextSettings(context, &current, &printerData);
    const HWND tree = GetDlgItem(window, treeId);
    if (!tree || !model || !settings || !table) return 0;
    const TreeBuild b{
        context, window, tree, model, settings, printerData, Sht_GetWindowState(window), number};
    int any = 0;
    AddRows(b, table, parent, &any);
    if (marked) *marked = any;
    // 1 means that the table was worked through, not that a row was inserted; rows that failed are
    // not reported.
    return 1;
}

int Fav_ShowSettingsTree(MessageContext* context, HWND manager, ModelHandle* model,
                         const void* favorite, WORD number, int treeId) {
    auto* session = static_cast<FavoritesSession*>(Sht_GetWindowFavorites(manager));
    const HWND tree = GetDlgItem(manager, treeId);
    if (!session || !tree || !model) return 0;
    // Cleared before the favorite is read, so when reading fails the tree stays empty instead of
    // showing the previous favorite.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // Allocated at the first display and reused for later ones. The block stays with the session
    // after the return.
    if (!session->managerSettings)
        session->managerSettings = GlobalAlloc(GPTR, kSettingsContainerSize);
    if (!session->managerSettings) return 0;
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    Sht_GetContextSettings(context, &current, &printerData);
    if (favorite) {
        // `favorite` must be a whole container, as kSettingsContainerSize bytes are copied. In
        // this case the store is not read, and `number` serves only the margins.
        std::memcpy(session->managerSettings, favorite, kSettingsContainerSize);
    } else {
        const SheetState* state = Sht_GetWindowState(manager);
        // Without a given container the favorite is read from the store by its number, together
        // with the sheet's current settings and record. Any answer but 1 ends the display.
        if (!state || Usr_ReadFavorite(state->printer, model, current, printerData, number,
                                       session->managerSettings, nullptr, nullptr, nullptr,
                                       session->maxCount) != 1)
            return 0;
    }
    int marked = 0;
    Tree_AddRows(context, manager, model, static_cast<BYTE*>(session->managerSettings), kTreeRoot,
                 TVI_ROOT, treeId, number, &marked);
    const LRESULT first = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    // Brings the first row to the top of the view, as expanding marked branches can scroll the
    // tree. TVGN_FIRSTVISIBLE scrolls without changing the selection.
    if (first) SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, first);
    return 1;
}
