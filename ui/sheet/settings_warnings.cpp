// The settings-change warnings: a sheet opening on settings the model's rules or the printer's
// forms do not allow repairs them once and keeps at most two texts to show after its first page
// appears; the custom-paper and margin dialogs test margins against paper sizes here. Every text
// lies in a buffer of kWarningTextChars, so margin lines appended to a conflict text are cut to it.
#include "ui/sheet/settings_warnings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/model/form_papers.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/rules/builtin_rules.h"
#include "core/rules/change_list.h"
#include "core/rules/constraint_messages.h"
#include "core/rules/message_lines.h"
#include "core/rules/model_rules.h"
#include "core/rules/paper_fit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/rules/setting_texts.h"
#include "core/services/capability_bits.h"
#include "core/services/config_file.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/paper_list.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "core/storage/paper_margins.h"
#include "core/storage/user_setting_store.h"
#include "ddm/shared/user_setting_info.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/host_port.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_state.h"

// Releases the pair made by Sht_BuildChangeWarnings: its texts first, then the block that holds
// their pointers. The caller's pointer is cleared as well, so a second call finds null and does
// nothing. The answer is 0 only when no address is given; an empty pair counts as released.
int Sht_FreeWarnings(WarningPair** pair) {
    if (!pair) return 0;
    if (*pair) {
        for (WCHAR*& text : (*pair)->text) {
            if (text) GlobalFree(text);
            text = nullptr;
        }
        GlobalFree(*pair);
        *pair = nullptr;
    }
    return 1;
}

namespace {

// The two values double as the order argument of the Usr_ margin functions, which receive what
// MarginOrder returns.
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
constexpr UINT kUnitString = 460;
constexpr UINT kMarginLineString = 706;
constexpr UINT kPaperTextString = 729;
constexpr UINT kSizeSeparatorString = 736;
// This code takes its own path in Sht_FormatPaperSizeText, which reads the name from the model's
// paper record instead of a custom paper slot.
constexpr WORD kUserPaper = 256;

// The margin order of an orientation: landscape swaps the pairs; a settings record that names
// no orientation (0) prints portrait, so its margins are taken in portrait order rather than
// failing every check.
int MarginOrder(LONG orientation) {
    return orientation == kLandscape ? kLandscape : kPortrait;
}

// A null text counts as empty, so callers can measure optional texts without a test of their own.
size_t Length(const WCHAR* text) {
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

// `chars` leaves out the terminator. GPTR memory is zeroed, so callers copy just the characters
// and the text is already terminated. The block belongs to the caller and goes back through
// GlobalFree.
WCHAR* AllocText(size_t chars) {
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
}

// A text of the resource module, or empty.
std::u16string Resource(HMODULE resources, UINT id) {
    // A string longer than the buffer is cut by LoadStringW, so the result is at most
    // kWarningTextChars - 1 characters.
    WCHAR buffer[kWarningTextChars] = {};
    return LoadStringW(resources, id, buffer, kWarningTextChars) > 0 ? std::u16string(buffer)
                                                                     : std::u16string();
}

// "%s" placeholders of a resource format filled in order.
std::u16string Fill(std::u16string format, std::initializer_list<std::u16string> values) {
    // The search resumes behind the inserted value, so a "%s" inside a paper name is not mistaken
    // for the next placeholder. Surplus values are dropped, and surplus placeholders stay in the
    // text as they are.
    size_t at = 0;
    for (const std::u16string& value : values) {
        at = format.find(u"%s", at);
        if (at == std::u16string::npos) break;
        format.replace(at, 2, value);
        at += value.size();
    }
    return format;
}

// One decimal is kept: 42 tenths become "4.2" and 50 become "5.0". The digits are plain ASCII, so
// widening them character by character is enough.
std::u16string Decimal(LONG tenths) {
    char ascii[32];
    std::snprintf(ascii, sizeof ascii, "%ld.%ld", static_cast<long>(tenths / 10),
                  static_cast<long>(tenths % 10));
    return std::u16string(ascii, ascii + std::strlen(ascii));
}

// False means the setting could not be read, and `value` must then not be relied on. The settings
// block and the printer's block are both handed over, since a setting may lie in either.
bool ReadInt(const RuleContext* context, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, context->container, context->printerRecord, value) != 0;
}

// The model's key path under which each user's margins are kept.
std::u16string ModelKeyPath(ModelHandle* model) {
    // The path is copied into a string so that the library's block can be released here. A failed
    // lookup gives an empty path, which callers pass on without a test.
    WCHAR* path = nullptr;
    std::u16string copy;
    if (Ddd_GetRegistryKeyPath(model->model, 0, &path) == kDddOk && path) copy = path;
    Ddd_FreeBlock(path);
    return copy;
}

// Used for paper sizes already divided down to whole units; the number is printed as unsigned.
std::u16string Whole(LONG value) {
    char ascii[16];
    std::snprintf(ascii, sizeof ascii, "%lu", static_cast<unsigned long>(value));
    return std::u16string(ascii, ascii + std::strlen(ascii));
}

// Blocks handed out by the Ddd_ functions go back through Ddd_FreeBlock, whereas the texts made
// here belong to GlobalFree. This deleter keeps the two kinds apart when a unique_ptr owns such a
// block.
struct BlockFreer {
    void operator()(void* block) const { Ddd_FreeBlock(block); }
};

// Only the characters are copied, as AllocText has zeroed the terminator. Null means there was no
// memory; otherwise the caller owns the copy.
WCHAR* Copy(const std::u16string& text) {
    WCHAR* copy = AllocText(text.size());
    if (copy) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    return copy;
}

}  // namespace

// The text returned still belongs to the pair and ends with Sht_FreeWarnings. Null with status 0
// means there is no pair or its slot is empty; status 1 is kept for an index other than 0 or 1.
const WCHAR* Sht_GetWarningText(const WarningPair* pair, int n, int* status) {
    if (status) *status = 0;
    if (!pair) return nullptr;
    if (n < 0 || n > 1) {
        if (status) *status = 1;
        return nullptr;
    }
    return pair->text[n];
}

// Answers 1 when the pair of opposite margins leaves room on the paper, -1 when it does not, and 0
// for bad arguments, so a caller must not treat the result as a plain boolean. Here `which` is the
// index of the first side of the pair: pair 0 is sides 0 and 2, pair 1 is sides 1 and 3.
int Sht_MarginPairFits(const MarginQuad* margins, LONG orientation, int which, LONG width,
                       LONG length) {
    if (!margins || which < 0 || which > 1) return 0;
    // Sides 0 and 2 lie across the width in portrait, across the length in landscape.
    const bool acrossWidth = (which == 0) == (MarginOrder(orientation) == kPortrait);
    const LONG dimension = acrossWidth ? width : length;
    // The sum is widened first, because two large LONG margins could overflow before the
    // comparison.
    const long long sum = static_cast<long long>(margins->side[which]) + margins->side[which + 2];
    // Margins that use up the whole dimension do not fit: 100 and 100 against 200 give -1, against
    // 201 they give 1.
    return sum < dimension ? 1 : -1;
}

// Works in two ways. With `stored` 0 the given margins are tested against the size looked up for
// the paper code, and `paperSize` is ignored. Otherwise the margins in force for the paper are
// read through the holder and tested against the given `paperSize`, and `margins` is ignored. The
// answers are those of Sht_MarginPairFits, with 0 also for any failed read.
int Sht_CheckMarginFit(HANDLE printer, const RuleContext* context, WORD paperCode, int which,
                       const MarginQuad* margins, const LONG paperSize[2],
                       const MarginHolder* holder, int perUser, int stored) {
    if (!context || which < 0 || which > 1) return 0;
    LONG orientation = 0;
    if (!ReadInt(context, setting::kOrientation, &orientation)) return 0;
    if (!stored) {
        LONG width = 0, length = 0;
        if (!margins || !Rule_GetPaperSize(context, paperCode, &width, &length)) return 0;
        return Sht_MarginPairFits(margins, orientation, which, width, length);
    }
    if (!paperSize || !context->model) return 0;
    std::int32_t effective[4] = {};
    const std::u16string keyPath = ModelKeyPath(context->model);
    if (Usr_GetEffectiveMargin(printer, context->model, paperCode, effective, keyPath.c_str(),
                               holder, perUser, MarginOrder(orientation)) != kMarginOk)
        return 0;
    // The effective margins come in another order than the sides of a MarginQuad, so they are
    // rearranged here. Pair 0 becomes entries 3 and 2, pair 1 entries 0 and 1; the pairs must stay
    // together or the sums below would mix directions.
    const MarginQuad quad{{effective[3], effective[0], effective[2], effective[1]}};
    // which 0 names the pair across the width, 1 the pair along the length, whatever the
    // orientation makes of the sides.
    const int pair = (which == 0) == (MarginOrder(orientation) == kPortrait) ? 0 : 1;
    // In landscape, `which` 0 turns into pair 1, which Sht_MarginPairFits then measures against
    // paperSize[0], the width. In portrait, `which` 0 stays pair 0 and meets the same width.
    return Sht_MarginPairFits(&quad, orientation, pair, paperSize[0], paperSize[1]);
}

// Makes a new text, such as "4.2" followed by the unit for a default of 42 tenths. The caller
// frees it with GlobalFree; on failure for lack of memory `*text` is null.
int Sht_FormatDefaultMargin(HMODULE resources, WCHAR** text) {
    if (!text) return 0;
    *text = Copy(Fill(u"%s %s", {Decimal(kDefaultMargin), Resource(resources, kUnitString)}));
    return *text ? 1 : 0;
}

// Describes a paper for a message. Paper 256 is shown by the name in the model's record; another
// code must belong to a custom paper slot and is shown with its name and size. A code that fits
// neither gives 0 and leaves `*text` null. The caller owns the text made.
int Sht_FormatPaperSizeText(HMODULE resources, const RuleContext* context, WORD paperCode,
                            WCHAR** text) {
    if (!context || !context->model || !text) return 0;
    *text = nullptr;
    auto* settings = static_cast<BYTE*>(context->container);
    auto* printerData = static_cast<BYTE*>(context->printerRecord);
    std::u16string paper;
    if (paperCode == kUserPaper) {
        WCHAR* name = nullptr;
        const int r = Ddd_GetRecordNameByKey(context->model->model, context->model->base,
                                             ddd::kKindPaper, kUserPaper, 0, &name);
        // Ownership is taken before the result is tested, so a name handed out along with an error
        // is released too.
        const std::unique_ptr<void, BlockFreer> owned(name);
        if (r != kDddOk || !name) return 0;
        paper = name;
    } else {
        // The slot lookup yields the ids of the settings that hold the paper's width, length and
        // name, not the values themselves. The values are then read from the current settings, so
        // the text shows what the user has entered for the slot.
        WORD widthId = 0, lengthId = 0, nameId = 0;
        WCHAR builtIn[kCustomNameChars] = {};
        LONG width = 0, length = 0;
        if (!Dmv_FindCustomPaperSlot(&paperCode, kDdmUint16, &widthId, &lengthId, &nameId,
                                     builtIn) ||
            !Ddm_GetInt(widthId, settings, printerData, &width) ||
            !Ddm_GetInt(lengthId, settings, printerData, &length))
            return 0;
        // The user's name for the slot wins; an empty or missing one falls back to the built-in
        // name. A width of 2100 and a length of 2970 appear as 210 and 297, and any tenths are
        // dropped by the division.
        const WCHAR* own = Ddm_GetTypedText(settings, printerData, nameId);
        // Whole millimetres (or hundredths of an inch shown as stored) of the slot's size.
        paper =
            Fill(u"%s (%s%s%s%s)", {std::u16string(own && *own ? own : builtIn), Whole(width / 10),
                                    Resource(resources, kSizeSeparatorString), Whole(length / 10),
                                    Resource(resources, kUnitString)});
    }
    // The first placeholder takes the paper and a second one is blanked. Without the resource the
    // bare paper text is used, so the warning still names the paper.
    const std::u16string format = Resource(resources, kPaperTextString);
    *text = Copy(format.empty() ? paper : Fill(format, {paper, u""}));
    return *text ? 1 : 0;
}

// `text` must be a buffer of kWarningTextChars characters, since the room left is worked out from
// that constant and not from the real block. Running out of room is not a failure: the answer is 1
// even when nothing could be added.
int Sht_AppendWarningLines(WCHAR* text, const WCHAR* lines) {
    if (!text || !lines) return 0;
    // A conflict text can already fill most of its buffer and each paper adds a line: the lines
    // are cut to the room left, never inside a surrogate pair, and the text stays terminated.
    const size_t used = Length(text);
    // One character is reserved for the terminator, so a text of kWarningTextChars - 1 is full.
    // Leaving here also keeps the unsigned subtraction below from wrapping.
    if (used >= kWarningTextChars - 1) {
        text[kWarningTextChars - 1] = 0;
        return 1;
    }
    // With room for 10 characters and 12 given, 10 are taken. If the tenth is the first half of a
    // surrogate pair, the next line steps back to 9. Lines that fit whole are left alone by the
    // `take < Length(lines)` test.
    size_t take = std::min(Length(lines), kWarningTextChars - 1 - used);
    if (take > 0 && take < Length(lines) && lines[take - 1] >= 0xD800 && lines[take - 1] <= 0xDBFF)
        --take;
    std::memcpy(text + used, lines, take * sizeof(WCHAR));
    text[used + take] = 0;
    return 1;
}

// Builds one line for each paper code that is not 0, then delivers them in one of three ways:
// appended to the text the caller already holds, alone in a new buffer for kNoStringId, or
// inserted into the message resource. When all codes are 0 it answers 1 and leaves `*text`
// untouched, so a caller must initialise it.
int Sht_FormatMarginWarning(HMODULE resources, const RuleContext* context, int messageId,
                            const WORD codes[kMarginPaperSlots], WCHAR** text, int append) {
    if (!codes || !text) return 0;
    std::u16string lines;
    WCHAR* margin = nullptr;
    for (int n = 0; n < kMarginPaperSlots; ++n) {
        // Zero slots may lie between used ones, as Sht_CheckPaperMargins leaves a 0 where a paper
        // passed. The loop therefore skips them and does not stop at the first.
        if (!codes[n]) continue;
        // The margin text is the same in all lines, so it is made once, at the first paper that
        // needs it.
        if (!margin && !Sht_FormatDefaultMargin(resources, &margin)) return 0;
        WCHAR* paper = nullptr;
        if (!Sht_FormatPaperSizeText(resources, context, codes[n], &paper)) {
            GlobalFree(margin);
            return 0;
        }
        if (!lines.empty()) lines += u"\n";
        // Fill works on string copies of both texts, which is why the paper's text can be released
        // right afterwards.
        lines += Fill(Resource(resources, kMarginLineString), {paper, margin});
        GlobalFree(paper);
    }
    if (margin) GlobalFree(margin);
    if (lines.empty()) return 1;
    // Appending writes into the caller's buffer in place, so `*text` keeps its address and its
    // owner.
    if (append) return *text ? Sht_AppendWarningLines(*text, lines.c_str()) : 0;
    if (messageId == kNoStringId) {
        if (lines.size() >= kWarningTextChars) lines.resize(kWarningTextChars - 1);
        // The full warning size is reserved however short the lines are, so that
        // Sht_AppendWarningLines can be used on the result.
        WCHAR* copy = AllocText(kWarningTextChars - 1);
        if (!copy) return 0;
        std::memcpy(copy, lines.data(), lines.size() * sizeof(WCHAR));
        *text = copy;
        return 1;
    }
    // Lines for many papers can outgrow the message: they are cut to the room its own text
    // leaves, so that the warning is still made.
    const size_t own = Resource(resources, static_cast<UINT>(messageId)).size();
    // The length of the message is measured with its placeholder still in it. A message of 40
    // characters leaves kWarningTextChars - 42 for the lines. The test in front avoids an unsigned
    // wrap for a message that nearly fills the buffer by itself.
    const size_t room = own + 2 < kWarningTextChars ? kWarningTextChars - 2 - own : 0;
    if (lines.size() > room) {
        size_t cut = room;
        // As in Sht_AppendWarningLines, the cut moves back by one rather than leave half a
        // surrogate pair at the end.
        if (cut > 0 && lines[cut - 1] >= 0xD800 && lines[cut - 1] <= 0xDBFF) --cut;
        lines.resize(cut);
    }
    return Rule_FormatResourceString(resources, text, kWarningTextChars,
                                     static_cast<UINT>(messageId), lines.c_str());
}

// ---- The checks behind the warnings ----

namespace {

constexpr WORD kPerUserMargins = 463;   // byte: the paper margins are kept per user
constexpr WORD kDeviceUserBlock = 439;  // byte: 0 takes the user's stored first block
constexpr WORD kJobType = 334;
constexpr WORD kJobText = 5129;
constexpr WORD kBindingEdge = 267;
constexpr WORD kStaplePosition = 320;
constexpr WORD kPunchPosition = 341;
constexpr WORD kCopiesSetting = 12;
constexpr DWORD kCapNoJobTypeCheck = kCapabilityBitForm + 46;
constexpr WORD kSpecialEnforced = 0x2;
constexpr WORD kHostPrinterProperties = 2;
constexpr UINT kOpeningMessage = 711;

// Both ends of a range are included, and Sht_ReapplyItemRules stops at the row whose first id is
// 0, so the closing row must stay. The order of the rows is the order in which rules are applied.
constexpr SettingRange kRangeTable1[] = {{0x9029, 0x9029}, {4097, 4362}, {5121, 5203}, {0, 0}};
constexpr SettingRange kRangeTable2[] = {{8, 8},     {16, 16},   {13, 13}, {7, 7},   {12, 12},
                                         {262, 262}, {265, 265}, {14, 14}, {18, 18}, {0, 0}};

// A number written in the width of the setting's own type.
bool WriteNumber(const RuleContext* context, WORD ddmid, LONG value) {
    // The value is read just to learn the setting's type; its content is thrown away. A setting
    // that cannot be read is therefore not written either.
    WORD type = 0;
    LONG length = 0;
    ULONGLONG scratch = 0;
    if (Ddm_GetValue(ddmid, context->container, context->printerRecord, &type, &length, &scratch) !=
        kDdmOk)
        return false;
    return Ddm_SetValueOfType(context->container, context->printerRecord, ddmid, type, value) == 0;
}

// Paper 256 whose size the DEVMODE's own length and width give.
bool DevmodeSizedUserPaper(const RuleContext* context, LONG paper) {
    // Both the length and the width bit must be set in the DEVMODE's fields; with one alone the
    // size is incomplete and the paper is treated like any other.
    LONG fields = 0;
    return paper == kUserPaper && ReadInt(context, setting::kFields, &fields) &&
           (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH);
}

// The model knows the paper: its paper list lists the code, or, without a list, it has a
// record for the value.
bool PaperKnown(const RuleContext* context, LONG paper) {
    // `context->model` must not be null here; Sht_CheckPaperSetting has tested it before calling.
    ModelHandle* model = context->model;
    if (Ddd_HasPaperList(model)) {
        const WORD code = static_cast<WORD>(paper);
        WORD found = 0;
        return Ddd_FindPaper(model, kPaperByCode, &code, kPaperResultCode, &found) != 0;
    }
    const DWORD value = static_cast<DWORD>(paper);
    WORD kind = 0;
    ModelRecord* record = nullptr;
    const int r = Ddd_GetSettingRecord(1, model->model, model->base, setting::kPaperSize, &value,
                                       &kind, &record);
    // The record is owned from here on whatever the lookup answered, so no path leaks it.
    const RecordPtr owned(record);
    return r == kDddOk && record;
}

// The value is written in the type the caller got it in, since model items and defaults carry
// their own type and size.
bool WritePaper(const RuleContext* context, WORD type, const void* value, DWORD size) {
    return Ddm_SetValue(setting::kPaperSize, context->container, context->printerRecord, type,
                        static_cast<LONG>(size), value) == kDdmOk;
}

// A unique_ptr with a function pointer as deleter cannot be default-constructed, so an empty one
// has to be given GlobalFree explicitly.
std::unique_ptr<WCHAR, decltype(&GlobalFree)> NoText() {
    return {nullptr, &GlobalFree};
}

// A text copied into a buffer of the warning's size, cut to it.
WCHAR* WarningBuffer(const WCHAR* text) {
    // The zeroed buffer reads as an empty text, so appending to it amounts to a copy with the
    // cutting rules of Sht_AppendWarningLines. A null source gives an empty buffer; null comes
    // back only when memory is short.
    WCHAR* buffer = AllocText(kWarningTextChars - 1);
    if (buffer && text) Sht_AppendWarningLines(buffer, text);
    return buffer;
}

}  // namespace

// Makes sure that the paper setting names a paper the model knows, and writes the model's default
// if it does not. The answer 0 covers both outcomes; the paper's id in the list tells that the
// default was taken. 1 is a failure. `reconcile` adds the comparison with the printer's forms.
int Sht_CheckPaperSetting(int reconcile, HANDLE printer, const RuleContext* context, WORD** ids,
                          WORD* count) {
    if (!context || !context->model || !ids || !count) return 1;
    LONG paper = 0;
    if (!ReadInt(context, setting::kPaperSize, &paper)) return 1;
    bool reset = false;
    if (DevmodeSizedUserPaper(context, paper)) {
        // Such a size is the application's own, not one of the spooler's forms.
        if (Ddm_AcceptsUserPaperSize(context->container, context->printerRecord) &&
            !Ddm_CopyUserPaperSize(1, context->container, context->printerRecord))
            return 1;
    } else if (reconcile) {
        // Sht_ReconcilePaperSize wants a context it may modify, so it gets a copy. Any answer but
        // 0 sends the paper to the default; after a 0 the paper is read again, because reconciling
        // may have replaced the code.
        RuleContext own = *context;
        reset = Sht_ReconcilePaperSize(printer, &own) != 0 ||
                !ReadInt(context, setting::kPaperSize, &paper);
    }
    // After a failed reconciliation the default is taken even if the model happens to know the old
    // code.
    if (!reset && PaperKnown(context, paper)) return 0;
    void* raw = nullptr;
    WORD type = 0;
    if (Ddd_GetModelDefault(context->model->model, context->model->base, setting::kPaperSize, &raw,
                            &type) != kDddOk)
        return 1;
    const std::unique_ptr<void, BlockFreer> block(raw);
    WORD code = 0;
    // The paper code is taken from the first two bytes of the default, through memcpy because the
    // block is untyped.
    std::memcpy(&code, block.get(), sizeof code);
    if (!WritePaper(context, type, &code, sizeof code)) return 1;
    return Rule_AddIdToList(setting::kPaperSize, kChangedListRoom, ids, count) == 0 ? 0 : 1;
}

// Brings a paper number that may come from the spooler in line with the model. It is kept when it
// is a built-in form the model also has, or an accepted size of the application's own. Otherwise
// it is translated through the model's paper list or, without a list, by the form's name. 0 means
// kept or rewritten, 2 that the form has no name, other values that no match was made.
int Sht_ReconcilePaperSize(HANDLE printer, RuleContext* context) {
    if (!context || !context->model) return 1;
    LONG paper = 0;
    if (!ReadInt(context, setting::kPaperSize, &paper)) return 1;
    // The sign is tested before the casts, since a negative number would become a huge form id.
    if (paper > 0 && Prd_IsBuiltinForm(printer, static_cast<DWORD>(paper)) &&
        Prd_ModelHasPaperCode(printer, static_cast<WORD>(paper)))
        return 0;
    if (DevmodeSizedUserPaper(context, paper) &&
        Ddm_AcceptsUserPaperSize(context->container, context->printerRecord))
        return 0;
    ModelHandle* model = context->model;
    if (Ddd_HasPaperList(model)) {
        // Here the number is looked up as a position in the model's list, unlike in PaperKnown,
        // where it is compared with the codes. The code found at that position replaces it.
        const WORD index = static_cast<WORD>(paper);
        WORD code = 0;
        if (!Ddd_FindPaper(model, kPaperByIndex, &index, kPaperResultCode, &code)) return 1;
        return WritePaper(context, kDdmInt16, &code, sizeof code) ? 0 : 1;
    }
    WCHAR* formName = paper > 0 ? Prd_GetFormName(printer, static_cast<DWORD>(paper)) : nullptr;
    if (!formName) return 2;
    const std::unique_ptr<WCHAR, decltype(&GlobalFree)> name(formName, &GlobalFree);
    int result = 1;
    // There is no end test: the items are asked for from 0 upwards until the model has no more,
    // and that last answer is what the function returns when no name matched.
    for (WORD n = 0;; ++n) {
        ModelRecord* rawItem = nullptr;
        result = Ddd_GetSettingItem(1, model->model, model->base, setting::kPaperSize, n, &rawItem);
        const RecordPtr item(rawItem);
        if (result != kDddOk || !item) break;
        WORD kind = 0;
        ModelRecord* rawPaper = nullptr;
        // An item has no name of its own to compare; following it leads to the paper record that
        // carries the name.
        result = Ddd_FollowItem(1, model->model, model->base, item.get(), &kind, &rawPaper);
        const RecordPtr paperRecord(rawPaper);
        if (result != kDddOk || !paperRecord) break;
        const ModelText* shown = Ddd_GetRecordName(paperRecord.get());
        // The names must be equal character for character, including case. Papers without a name
        // are passed over.
        if (!shown || !*shown || **shown != std::u16string(name.get())) continue;
        // The match writes the value of the item, not of the paper record, because that value is
        // what the setting stores.
        const ModelValue& value = static_cast<const ItemRecord*>(item.get())->value;
        if (value.count == 0 || !value.data) return 1;
        return WritePaper(context, value.type, value.data, value.size) ? 0 : 1;
    }
    // An end of the loop with a good result code but no record still means that nothing matched,
    // so it is turned into a failure.
    return result == kDddOk ? 1 : result;
}

// Applies the rules of the current value of each setting in the ranges again, as if it had just
// been chosen, and collects the ids of what the rules changed. 1 stops at once. A setting that
// cannot be read does not: the first such code is kept as the final answer while the rest are
// still processed, so callers that only care about hard failures compare with 1.
int Sht_ReapplyItemRules(HANDLE printer, const RuleContext* context, WORD** ids, WORD* count,
                         const SettingRange* ranges) {
    if (!context || !context->model || !ids || !count || !ranges) return 1;
    int result = 0;
    ModelHandle* model = context->model;
    for (const SettingRange* range = ranges; range->first; ++range) {
        // The counter is wider than the WORD ids, so a range ending at 65535 would still
        // terminate.
        for (DWORD ddmid = range->first; ddmid <= range->last; ++ddmid) {
            const WORD id = static_cast<WORD>(ddmid);
            WORD type = 0;
            LONG length = 0;
            // Eight zeroed bytes take any number type; a narrower value fills the low bytes and
            // can be read as a DWORD below.
            ULONGLONG value = 0;
            const WORD read = Ddm_GetValue(id, context->container, context->printerRecord, &type,
                                           &length, &value);
            if (read != kDdmOk) {
                if (!result) result = read;
                continue;
            }
            // The rules compare against a change: the other orientation first, the current
            // one as the change.
            LONG orientation = 0;
            if (id == setting::kOrientation) {
                orientation = static_cast<LONG>(value);
                // A current 2 is changed to 1, anything else to 2. The request below still points
                // at `value`, the original number, so the engine sees a real change.
                if (!WriteNumber(context, id, orientation == 2 ? 1 : 2)) return 1;
            }
            WORD kind = 0;
            ModelRecord* raw = nullptr;
            const DWORD number = static_cast<DWORD>(value);
            // For the copies setting no value is passed, so its record is looked up by the setting
            // alone and not by a particular number of copies.
            const int found =
                Ddd_GetSettingRecord(1, model->model, model->base, id,
                                     id == kCopiesSetting ? nullptr : &number, &kind, &raw);
            const RecordPtr record(raw);
            int evaluated = rules::kOk;
            // A value without a record has no rules; `evaluated` then stays at kOk and the loop
            // goes on.
            if (found == kDddOk && record) {
                const ChangeRequest request{id, type, &value};
                evaluated = Rule_EvaluateItemRules(
                    rules::kModeAll, rules::kFormApply, rules::kKind7List, printer, context,
                    &request, nullptr, record.get(), ids, count, nullptr, nullptr);
                // The kind-8 rules run only after the kind-7 rules have succeeded, and they see
                // the settings as those left them.
                if (evaluated == rules::kOk)
                    evaluated = Rule_EvaluateItemRules(
                        rules::kModeAll, rules::kFormApply, rules::kKind8List, printer, context,
                        &request, nullptr, record.get(), ids, count, nullptr, nullptr);
            }
            // The orientation is put back before the results are tested, so that the failure
            // returns below do not leave the settings turned.
            if (id == setting::kOrientation && !WriteNumber(context, id, orientation)) return 1;
            // kDddNotFound is ordinary, as not every id in the ranges belongs to every model;
            // other lookup errors end the run.
            if (found != kDddOk && found != kDddNotFound) return 1;
            if (evaluated != rules::kOk) return 1;
        }
    }
    // The finishing positions follow the orientation and the binding edge.
    LONG before[3] = {};
    const WORD kPositions[3] = {kBindingEdge, kStaplePosition, kPunchPosition};
    for (int n = 0; n < 3; ++n)
        if (!ReadInt(context, kPositions[n], &before[n])) return 1;
    // The request names the orientation as the changed setting and carries no value of its own.
    const ChangeRequest orientation{setting::kOrientation, kDdmInt16, nullptr};
    if (Sht_SyncFinishingEdges(context, &orientation) != 0) return 1;
    for (int n = 0; n < 3; ++n) {
        LONG after = 0;
        if (!ReadInt(context, kPositions[n], &after)) return 1;
        // Positions that kept their value are not listed, so the warning does not mention them.
        if (after != before[n] && Rule_AddIdToList(kPositions[n], kChangedListRoom, ids, count))
            return 1;
    }
    return result;
}

// Repairs the settings first and then turns the list of changed ids into a text; the settings stay
// repaired whether or not a text results. `conflictMode` is handed on as the reconcile switch of
// the paper check. With kConflictText the caller owns `*text` and frees it with GlobalFree.
int Sht_CheckConflicts(int conflictMode, HMODULE resources, HANDLE printer, ModelHandle* model,
                       BYTE* settings, BYTE* printerData, int messageId, const UnitMode& unit,
                       WCHAR** text) {
    if (!text) return kCheckFailed;
    *text = nullptr;
    if (!model || !settings) return kCheckFailed;
    const RuleContext context{model, settings, printerData};
    // The list starts in local room. The helpers get the addresses of its pointer and its count,
    // so they can move it to a larger block when more than kChangedListRoom ids come together.
    LocalIdList<kChangedListRoom> ids;
    int result = Sht_CheckPaperSetting(conflictMode, printer, &context, ids.entries(), ids.count());
    if (result == 1) return kCheckFailed;
    // The answer for this table is deliberately not looked at; only a failure in the second table
    // ends the check. Both add to the same list, so the message covers them together.
    Sht_ReapplyItemRules(printer, &context, ids.entries(), ids.count(), kRangeTable1);
    result = Sht_ReapplyItemRules(printer, &context, ids.entries(), ids.count(), kRangeTable2);
    if (result == 1) return kCheckFailed;
    const auto* special = static_cast<const SpecialSettings*>(model->specialSettings);
    if (!Ddd_HasCapability(model->model, kCapNoJobTypeCheck)) {
        // A job type that needs a text is dropped when the text is empty.
        const WCHAR* jobText = Ddm_GetTypedText(settings, printerData, kJobText);
        LONG jobType = 0;
        if (!ReadInt(&context, kJobType, &jobType)) return result;
        // Only job types 1 and 2 depend on the text; they are set to 0 and listed like the other
        // repairs. With the enforced flag on setting 334 the job type is left as it is.
        if ((!jobText || !*jobText) && (jobType == 1 || jobType == 2)) {
            WORD flags = 0;
            if (Cfg_GetSpecialFlags(kJobType, special, &flags) && (flags & kSpecialEnforced))
                return result;
            if (!WriteNumber(&context, kJobType, 0) || ids.Add(kJobType)) return kCheckFailed;
        }
    }
    if (!Sht_UpdateOutputBin(model, settings, printerData)) return result;
    // With nothing repaired there is nothing to tell, and no text is made.
    if (ids.size() == 0) return kNothingToReport;
    WCHAR* made = nullptr;
    if (!Rule_FormatSettingList(&made, resources, &context, ids.data(), ids.size(), messageId,
                                unit)) {
        result = kCheckFailed;
    } else if (made && *made) {
        *text = made;
        result = kConflictText;
    } else {
        if (made) GlobalFree(made);
        result = kNothingToReport;
    }
    // The special settings are applied after the message has been formatted, so the text describes
    // the settings as the rules left them.
    Cfg_ApplySpecialSettings(special, settings, printerData, 1);
    return result;
}

// Only judges the layout and changes no setting. kLayoutText comes with a text the caller must
// free with GlobalFree; for the other answers `*text` is null.
int Sht_CheckLayoutFit(HMODULE resources, HANDLE, ModelHandle* model, BYTE* settings,
                       BYTE* printerData, const UnitMode& unit, WCHAR** text) {
    if (!text) return kCheckFailed;
    *text = nullptr;
    const RuleContext context{model, settings, printerData};
    // The message names the paper as it stands, and the other settings of the layout with it.
    LONG paper = 0;
    if (!ReadInt(&context, setting::kPaperSize, &paper)) return kCheckFailed;
    // The request holds a pointer and says kDdmInt16, so the number is narrowed into a SHORT that
    // lives as long as the request does.
    const SHORT paperValue = static_cast<SHORT>(paper);
    const ChangeRequest subject{setting::kPaperSize, kDdmInt16, &paperValue};
    WORD* involved = nullptr;
    const int fit = Rule_CheckLayoutPaperFit(&context, &subject, &involved);
    // The list of involved settings is owned before the result is tested, as every return below
    // must release it.
    const std::unique_ptr<WORD, decltype(&GlobalFree)> others(involved, &GlobalFree);
    if (fit == 0) return kLayoutFits;
    int form = 0;
    // Overlapping layout settings get the wording about the layout, a sheet too large the wording
    // about the paper. Any other code from the check is a failure and not a warning.
    if (fit == rules::kOutcomeLayoutOverlap)
        form = kChangeFormLayout;
    else if (fit == rules::kOutcomeLayoutOversize)
        form = kChangeFormPaper;
    else
        return kCheckFailed;
    WCHAR* made = nullptr;
    if (!Rule_FormatChangeMessage(&made, form, resources, &context, &subject, nullptr, nullptr,
                                  others.get(), unit) ||
        !made)
        return kCheckFailed;
    *text = WarningBuffer(made);
    // The formatted message is no longer needed once WarningBuffer has copied it into a block of
    // the warning size.
    GlobalFree(made);
    return *text ? kLayoutText : kCheckFailed;
}

// Answers 1 when the margins of all user papers fit, -1 when at least one does not, and 0 on
// failure. A failing paper is reported in the slot in which it was collected, the others stay 0.
// On an early failure `codes` may not have been written at all.
int Sht_CheckPaperMargins(HANDLE printer, BYTE* settings, BYTE* printerData, ModelHandle* model,
                          int perUser, WORD codes[kMarginPaperSlots]) {
    if (!model || !settings || !codes) return 0;
    WORD papers[kMarginPaperSlots] = {};
    int collected = 0;
    const WORD records = Ddd_CountRecords(model->model, ddd::kKindPaper);
    // Paper records are counted from 1 to the record count, unlike the setting items, which start
    // at 0. Collecting stops when the slots are full.
    for (WORD n = 1; n <= records && collected < kMarginPaperSlots; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(0, model->model, model->base, ddd::kKindPaper, n, &raw) != kDddOk)
            return 0;
        const RecordPtr paper(raw);
        if (Ddm_IsUserPaperCode(paper->key)) papers[collected++] = paper->key;
    }
    const RuleContext context{model, settings, printerData};
    LONG sizes[kMarginPaperSlots][2] = {};
    for (int n = 0; n < collected; ++n)
        if (!Rule_GetPaperSize(&context, papers[n], &sizes[n][0], &sizes[n][1])) return 0;
    // Cleared only after all sizes have been read; from here on a code that is not 0 means a paper
    // that failed.
    std::fill(codes, codes + kMarginPaperSlots, WORD{0});
    struct HolderFreer {
        void operator()(MarginHolder* holder) const { Usr_FreeMarginArray(holder); }
    };
    const std::unique_ptr<MarginHolder, HolderFreer> holder(Usr_LoadMarginArray(printer));
    if (!holder) return 0;
    bool listed = false;
    for (int n = 0; n < collected; ++n) {
        // Both directions are tested. A paper that fails in both still takes one slot, because the
        // same entry is written twice.
        for (int which = 0; which < 2; ++which) {
            const int fits = Sht_CheckMarginFit(printer, &context, papers[n], which, nullptr,
                                                sizes[n], holder.get(), perUser, 1);
            // A direction that cannot be judged ends the whole check, so a partial list is not
            // passed off as a complete one.
            if (fits == 0) return 0;
            if (fits < 0) {
                codes[n] = papers[n];
                listed = true;
            }
        }
    }
    return listed ? -1 : 1;
}

// Tests a single number being edited, before it is stored. With `stored` 0, `value` is the new
// margin of `side` and the other margins come from `margins`. Otherwise `value` is a new paper
// dimension, width for side 0 and length for side 1, tested against the stored margins. The
// answers are 1, -1 and 0 as in Sht_MarginPairFits.
int Sht_CheckMarginsFitPaper(const MessageContext* context, const MarginQuad* margins,
                             WORD paperCode, int side, LONG value, int stored) {
    SheetState* state = context ? Sht_GetWindowState(context->window) : nullptr;
    if (!state || !context->model || !context->settings || side < 0 || side > 3) return 0;
    const RuleContext rules{context->model, context->settings, context->printerData};
    LONG perUser = 0;
    if (!ReadInt(&rules, kPerUserMargins, &perUser)) return 0;
    struct HolderFreer {
        void operator()(MarginHolder* holder) const { Usr_FreeMarginArray(holder); }
    };
    const std::unique_ptr<MarginHolder, HolderFreer> holder(Usr_LoadMarginArray(state->printer));
    if (!holder) return 0;
    if (!stored) {
        if (!margins) return 0;
        // The edit is made in a copy, so the dialog's own margins stay unchanged when the value
        // turns out not to fit.
        MarginQuad edited = *margins;
        // An edit of side 3, for example, is tested as pair 1, together with side 1.
        edited.side[side] = value;
        // Sides 0 and 2 make one pair, 1 and 3 the other.
        return Sht_CheckMarginFit(state->printer, &rules, paperCode, side & 1, &edited, nullptr,
                                  holder.get(), static_cast<int>(perUser), 0);
    }
    // A paper has just two dimensions, so sides 2 and 3 have no meaning here.
    if (side > 1) return 0;
    LONG size[2] = {};
    if (!Rule_GetPaperSize(&rules, paperCode, &size[0], &size[1])) return 0;
    // The dimension that is not being edited keeps the size currently set for the paper.
    size[side] = value;
    return Sht_CheckMarginFit(state->printer, &rules, paperCode, side, nullptr, size, holder.get(),
                              static_cast<int>(perUser), 1);
}

// Writes the default margins for the listed papers, either among the user's own margins or in the
// printer's shared array, and then sets 463 to match the place written to. Slots with 0 are
// skipped. The answer is 1 when done and 0 on failure; papers handled before a per-user failure
// keep their new margins.
int Sht_ResetPaperMargins(HANDLE printer, const RuleContext* context, int perUser,
                          const WORD codes[kMarginPaperSlots]) {
    if (!context || !context->model || !codes) return 0;
    LONG orientation = 0;
    if (!ReadInt(context, setting::kOrientation, &orientation)) return 0;
    std::int32_t defaults[4] = {};
    // The defaults are fetched and written back in the same order; using two different ones would
    // exchange the sides.
    const int order = MarginOrder(orientation);
    if (Usr_DefaultMargins(defaults, order) != kMarginOk) return 0;
    if (perUser) {
        const std::u16string keyPath = ModelKeyPath(context->model);
        for (int n = 0; n < kMarginPaperSlots; ++n)
            if (codes[n] && Usr_WriteUserMargin(printer, context->model, keyPath.c_str(), codes[n],
                                                defaults, order) != kMarginOk)
                return 0;
    } else {
        struct HolderFreer {
            void operator()(MarginHolder* holder) const { Usr_FreeMarginArray(holder); }
        };
        const std::unique_ptr<MarginHolder, HolderFreer> holder(Usr_LoadMarginArray(printer));
        // Without an array to change, the reset ends here with 1, and setting 463 is not written.
        if (!holder || !holder->entries) return 1;
        for (int n = 0; n < kMarginPaperSlots; ++n)
            if (codes[n] &&
                Usr_SetArrayMargin(printer, codes[n], defaults, holder.get(), order) != kMarginOk)
                return 0;
        // The array is saved once, after all papers have been set in it; a paper that fails
        // returns before the save.
        if (Usr_SaveMarginArray(printer, holder.get()) != kMarginOk) return 0;
    }
    // The setting is a byte, so the switch is brought down to exactly 0 or 1 in a BYTE whose
    // address can be passed.
    const BYTE flag = perUser ? 1 : 0;
    return Ddm_SetValue(kPerUserMargins, context->container, context->printerRecord, kDdmByte, 1,
                        &flag) == kDdmOk
               ? 1
               : 0;
}

// Runs the checks chosen by `what` and `paperCheck`, repairs what they find and packs the texts
// into a new pair. Having nothing to warn about is a success with `*pair` null, so callers must
// test both the answer and the pointer. A pair that is returned belongs to the caller, who frees
// it with Sht_FreeWarnings.
int Sht_BuildChangeWarnings(HMODULE resources, HANDLE printer, ModelHandle* model, BYTE* settings,
                            BYTE* printerData, int conflictMode, int what, int paperCheck,
                            int messageId, const UnitMode& unit, HWND window, WarningPair** pair) {
    if (!pair) return 0;
    *pair = nullptr;
    if (!model || !settings) return 0;
    const RuleContext context{model, settings, printerData};
    auto conflict = NoText();
    if (what & kCheckConflicts) {
        WCHAR* made = nullptr;
        // Answers other than kConflictText do not stop the warnings; the margin and layout checks
        // still run.
        if (Sht_CheckConflicts(conflictMode, resources, printer, model, settings, printerData,
                               messageId, unit, &made) == kConflictText) {
            // The margin lines may follow: the text gets the warning's whole buffer.
            conflict.reset(WarningBuffer(made));
            GlobalFree(made);
            if (!conflict) return 0;
        } else if (made) {
            GlobalFree(made);
        }
    }
    LONG perUserSetting = 0;
    if (!ReadInt(&context, kPerUserMargins, &perUserSetting)) return 0;
    // Without a window the papers are checked only when the margins are kept per user.
    const bool checkPapers = paperCheck && (window || perUserSetting == 1);
    const SheetState* state = window ? Sht_GetWindowState(window) : nullptr;
    const WORD sheetFlags = state ? state->sheetFlags : 0;
    // Where the defaults are written is decided apart from where the margins were read: with a
    // window the host decides, without one the current setting 463. The check below still uses the
    // setting as it stood.
    const int resetPerUser =
        window ? (Ui_GetHostKind(window, sheetFlags) != kHostPrinterProperties ? 1 : 0)
               : (perUserSetting ? 1 : 0);
    if (checkPapers) {
        WORD codes[kMarginPaperSlots] = {};
        const int fits = Sht_CheckPaperMargins(printer, settings, printerData, model,
                                               static_cast<int>(perUserSetting), codes);
        if (fits == 0) return 0;
        if (fits < 0) {
            // The margins are reset before the text is made, so the message, which quotes the
            // default margin, describes what has already been done.
            if (!Sht_ResetPaperMargins(printer, &context, resetPerUser, codes)) return 0;
            // With a conflict text this is a second pointer to the same buffer, and the lines are
            // added in place. Without one it is null and receives a new text, which `conflict`
            // takes over below.
            WCHAR* text = conflict.get();
            if (!Sht_FormatMarginWarning(resources, &context, messageId, codes, &text,
                                         conflict ? 1 : 0))
                return 0;
            if (!conflict) conflict.reset(text);
        }
    }
    auto layout = NoText();
    // The layout is judged last, on the settings that the conflict check may already have
    // repaired.
    if (what & kCheckLayout) {
        WCHAR* made = nullptr;
        if (Sht_CheckLayoutFit(resources, printer, model, settings, printerData, unit, &made) ==
            kLayoutText)
            layout.reset(made);
        else if (made)
            GlobalFree(made);
    }
    if (!conflict && !layout) return 1;
    // The zeroed block leaves the second slot null when there is only one text, as
    // Sht_FreeWarnings and Sht_GetWarningText expect.
    auto* made = static_cast<WarningPair*>(GlobalAlloc(GPTR, sizeof(WarningPair)));
    if (!made) return 0;
    if (conflict) {
        // The pair takes over the texts, so the smart pointers let go of them. A layout text on
        // its own goes into slot 0, which is why testing that slot is enough to know whether there
        // is anything to show.
        made->text[0] = conflict.release();
        made->text[1] = layout.release();
    } else {
        made->text[0] = layout.release();
    }
    *pair = made;
    return 1;
}

// Checks the settings a sheet opens with. 0 means that warnings are waiting or that the check was
// done before; 1 stands both for nothing to show and for a failure.
int Sht_InitialSettingsCheck(HWND window, SheetSession* session) {
    SheetState* state = session ? session->state : nullptr;
    if (!state || !state->model) return 1;
    // The flag is set only after the warnings have been built, so a failed attempt can be
    // repeated, while a finished one does not repair the settings a second time.
    if (state->warningsBuilt) return 0;
    BYTE* settings = session->current.settings;
    BYTE* printerData = session->current.printerData;
    if (!settings || !printerData) return 1;
    const RuleContext context{state->model, settings, printerData};
    const bool device = (state->sheetFlags & kSheetDevice) != 0;
    LONG userBlock = 1;
    // A device sheet asks setting 439, where 0 selects the stored block. Other sheets go by
    // whether the host shows the printer's properties.
    const bool takeUserBlock =
        device ? ReadInt(&context, kDeviceUserBlock, &userBlock) && userBlock == 0
               : Ui_GetHostKind(session->owner, state->sheetFlags) == kHostPrinterProperties;
    if (takeUserBlock) {
        BYTE record[kUserSettingInfoSize] = {};
        // The stored block is applied before the checks, so that they judge the values the sheet
        // will really show. If it cannot be loaded, the printer data stays as it is.
        if (Usr_LoadUserSettingInfo(state->printer, state->model, record, kUsiAdministrator, 0))
            Usr_ApplyUserSettingInfo(printerData, record, kUsiAdministrator);
    }
    int mode[2] = {};
    Sht_GetUnitMode(state, mode);
    const UnitMode unit{mode[0], mode[1]};
    // An older pair must be freed first, since Sht_BuildChangeWarnings sets the pointer to null
    // without looking at what it held.
    if (state->warnings) Sht_FreeWarnings(&state->warnings);
    // The conflict mode 1 has the paper compared with the printer's forms as well. The custom
    // papers' margins are checked only for a document sheet.
    if (!Sht_BuildChangeWarnings(Sys_GetResourceModule(), state->printer, state->model, settings,
                                 printerData, 1, kCheckConflicts | kCheckLayout,
                                 (state->sheetFlags & kSheetDocument) ? 1 : 0,
                                 static_cast<int>(kOpeningMessage), unit, window, &state->warnings))
        return 1;
    state->warningsBuilt = 1;
    if (state->warnings && state->warnings->text[0]) {
        // Posted rather than sent, so this call returns first and the message is handled later
        // from the queue. Until then the texts stay in the sheet's state, which keeps owning them.
        PostMessageW(window, kShowWarningsMessage, 0, 0);
        return 0;
    }
    return 1;
}
