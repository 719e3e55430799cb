// The feature handlers and the table that assigns them to settings. Defaults that handlers
// hand out as texts or fonts are new global blocks, freed by Ddm_FreeDefaultValue; item texts
// go into the list builder's buffer, which it copies at once.
#include "core/settings/feature_handlers.h"
#include "core/settings/settings_ports.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_text.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/paper_list.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

// Values the driver itself writes into every DEVMODE and PrinterDataRecord.
constexpr WORD kSpecVersion = 0x0401;
// Given as the default by Dft_VersionId and then demanded by its check, for four settings that
// share the handler. A new number here makes that check refuse every value stored with the old
// one.
constexpr WORD kVersionId = 0x5110;
constexpr WORD kLayoutId = 0x218C;
constexpr WORD kPublicDevmodeSize = 220;
// DEVMODEW without its last two DWORDs, dmPanningWidth and dmPanningHeight: 220 - 8 = 212.
// Dft_DevmodeSize takes this size in its check but hands out only the full one as the default.
constexpr WORD kEarlyPublicDevmodeSize = 212;
constexpr WORD kDriverExtra = static_cast<WORD>(kDriverDevmodeSize - kPublicDevmodeSize);
constexpr WORD kJobDevmodeExtra = 5244;  // the JobDevmode's 5464 bytes less the public part
constexpr SHORT kOneCopy = 1;
constexpr DWORD kIcmMethodNone = 1;
constexpr int kModelNameChars = 31;
constexpr int kModelNameFieldChars = 32;

// Sizes of the fields that text defaults fill.
constexpr int kDeviceNameBytes = 64;
// Sizes here are in bytes with the terminator included, so 66 bytes hold 32 characters and a zero.
// GiveText divides by two before it copies.
constexpr int kStampNameBytes = 66;
constexpr int kFaceNameBytes = 64;
// Room for 14 characters and the terminator; a longer slot name is cut by GiveText.
constexpr int kSlotNameBytes = 30;

constexpr UINT kNoStampStringId = 426;

bool InRange(LONG value, LONG low, LONG high) {
    return value >= low && value <= high;
}

LONG Current(const HandlerBlock* b) {
    return Ddm_ValueToInt(b->currentType, b->current);
}

// Number defaults pass through here. The 8-byte slot is cleared first, so a 16-bit value leaves no
// old bits above it. Type and size are set only once the store has worked; after a failure the
// caller must not read them.
bool GiveNumber(HandlerBlock* b, WORD type, LONG number) {
    b->value = 0;
    if (!Ddm_StoreValue(type, &b->value, &number)) return false;
    b->type = type;
    b->size = Ddm_ValueSize(&b->value, type, -1);
    return true;
}

// A new block of `bytes` holding the text, cut to what fits before the terminator.
bool GiveText(HandlerBlock* b, const WCHAR* text, LONG bytes) {
    // GPTR zeroes the block, so a null text still yields a valid empty string, and the bytes
    // behind a short text are defined when a fixed-size field is filled from it.
    auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
    if (!block) return false;
    // The count of lstrcpynW includes the terminator: with 64 bytes it is 32, so at most 31
    // characters are copied and the text always ends in a zero.
    if (text) lstrcpynW(block, text, bytes / 2);
    b->type = kDdmText;
    Ddm_SetSlotPointer(&b->value, block);
    // The size reported is that of the whole block, not of the text: a three-letter device name
    // still reports 64 bytes. From here on the block belongs to whoever holds the slot.
    b->size = bytes;
    return true;
}

// A text default sized by its length.
bool GiveOwnText(HandlerBlock* b, const WCHAR* text) {
    // The block fits the text exactly, so nothing is cut: "A4" takes (2 + 1) * 2 = 6 bytes. A null
    // text fails here, before its length is asked.
    return text && GiveText(b, text, (lstrlenW(text) + 1) * 2);
}

// An item of an option list: its text into the builder's buffer, its value into the slot.
int GiveItem(HandlerBlock* b, const WCHAR* text, WORD type, const void* value) {
    // List items need the builder's buffer, which must have room for kItemTextChars characters.
    // Unlike the default helpers, this one leaves b->size untouched.
    if (!b->text) return 0;
    lstrcpynW(b->text, text ? text : u"", kItemTextChars);
    b->value = 0;
    if (!Ddm_StoreValue(type, &b->value, value)) return 0;
    b->type = type;
    return 1;
}

int ModelCheck(ModelHandle* model, WORD ddmid, const HandlerBlock* b) {
    return Ddd_IsValueInModel(model, ddmid, Ddm_ValueToDword(b->currentType, b->current));
}

// A failed query of the system counts as a newer system, so IcmCheck then applies its range
// instead of accepting any value.
bool IcmAnyValue() {
    WORD os = 0;
    return Sys_GetOsCode(&os) == 1 && (os == kOs9x4 || os == kOsNt4);
}

// Shared body for settings whose default is one fixed number. `valid` is a plain function pointer,
// so the lambdas passed in must not capture; they can use the constants above because those are
// constexpr. List operations get 0.
int NumberHandler(WORD operation, HandlerBlock* b, WORD type, LONG value, bool (*valid)(LONG)) {
    if (operation == kOpDefault) return GiveNumber(b, type, value) ? 1 : 0;
    if (operation == kOpCheck || operation == kOpLooseCheck) return valid(Current(b)) ? 1 : 0;
    return 0;
}

// Serves the default alone, and only when the caller gave a printer name. The block has a fixed 64
// bytes, the size of dmDeviceName, so a name of more than 31 characters is cut.
int Dft_DeviceName(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    if (operation != kOpDefault || !b->printerName) return 0;
    return GiveText(b, b->printerName, kDeviceNameBytes) ? 1 : 0;
}

int Dft_SpecVersion(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return NumberHandler(operation, b, kDdmUint16, kSpecVersion,
                         [](LONG v) { return v == kSpecVersion; });
}

int Dft_VersionId(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return NumberHandler(operation, b, kDdmUint16, kVersionId,
                         [](LONG v) { return v == kVersionId; });
}

int Dft_LayoutId(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return NumberHandler(operation, b, kDdmUint16, kLayoutId,
                         [](LONG v) { return v == kLayoutId; });
}

// The check is wider than the default: besides the public size of 220 it accepts the shorter 212
// and the size of the driver's whole DEVMODE.
int Dft_DevmodeSize(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return NumberHandler(operation, b, kDdmUint16, kPublicDevmodeSize, [](LONG v) {
        return v == kPublicDevmodeSize || v == kEarlyPublicDevmodeSize ||
               v == static_cast<LONG>(kDriverDevmodeSize);
    });
}

// Two lengths of private data are valid, the driver's own and that of the JobDevmode, 5464 - 220 =
// 5244. Only the driver's own is given as the default.
int Dft_DriverExtra(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return NumberHandler(operation, b, kDdmUint16, kDriverExtra,
                         [](LONG v) { return v == kDriverExtra || v == kJobDevmodeExtra; });
}

int Dft_Fields(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    DWORD fields = 0;
    if (operation != kOpDefault || !Dmv_GetSupportedFields(model, &fields, kFieldsForDefault))
        return 0;
    // The cast to LONG keeps all 32 bits, so a field flag in the top bit survives and is stored
    // again as unsigned.
    return GiveNumber(b, kDdmUint32, static_cast<LONG>(fields)) ? 1 : 0;
}

// 1 is portrait and 2 landscape, as in DEVMODE. There is no default here, and the flags in
// kOrientation say so, which leaves the default to the model.
int Dft_Orientation(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return (operation == kOpCheck || operation == kOpLooseCheck) && InRange(Current(b), 1, 2);
}

int Dft_PaperSize(ModelHandle* model, WORD operation, WORD ddmid, HandlerBlock* b) {
    int error = 0;
    if (operation == kOpCheck) return ModelCheck(model, ddmid, b);
    if (operation == kOpListHeader) {
        BYTE style = 0;
        WORD count = 0;
        const WCHAR* name = nullptr;
        ModelRecord* record = nullptr;
        // Once this call has succeeded the record must be released on every way out, which is why
        // the failing paper count below frees it before it returns.
        if (!b->list || !Ddd_GetFeatureInfo(model, ddmid, &style, &count, &name, &record, &error)) {
            return 0;
        }
        b->list->style = style;
        // The paper list of spooler forms, where the model holds one, replaces the items.
        if (Ddd_HasPaperList(model) && Ddd_CountPapers(model, &count, kCountAll) != kPaperOk) {
            Ddd_FreeFeatureInfo(record);
            return 0;
        }
        b->list->count = count;
        if (name) {
            // The list gets its own copy of the name, terminator included, made before the record
            // is released. If that allocation fails the header as a whole fails, though style and
            // count are already written.
            const SIZE_T bytes = static_cast<SIZE_T>(lstrlenW(name) + 1) * sizeof(WCHAR);
            b->list->name = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
            if (b->list->name) std::memcpy(b->list->name, name, bytes);
        }
        Ddd_FreeFeatureInfo(record);
        return !name || b->list->name ? 1 : 0;
    }
    if (operation == kOpListItem && Ddd_HasPaperList(model)) {
        WORD code = 0;
        const WCHAR* name = nullptr;
        // The paper list is indexed by a WORD, so larger items are refused before the cast; 65536
        // would otherwise wrap to 0 and return the first paper again.
        if (b->item < 0 || b->item > 0xFFFF ||
            Ddd_GetPaperAt(model, static_cast<WORD>(b->item), kPaperResultCode, &code) !=
                kPaperOk ||
            Ddd_GetPaperAt(model, static_cast<WORD>(b->item), kPaperResultName, &name) !=
                kPaperOk) {
            return 0;
        }
        // dmPaperSize is a signed 16-bit field, so the code is stored in that form with its bits
        // unchanged: 40000 becomes -25536.
        const SHORT value = static_cast<SHORT>(code);
        return GiveItem(b, name, kDdmInt16, &value);
    }
    if (operation == kOpListItem) {
        ItemCopy* copy = nullptr;
        // The model counts its items from 1 and the list builder from 0, so item 0 asks for number
        // 1. The paper list above takes the 0-based number as it is.
        if (b->item < 0 ||
            !Ddd_GetFeatureItem(model, ddmid, static_cast<WORD>(b->item + 1), &copy, &error)) {
            return 0;
        }
        void* value = nullptr;
        WCHAR* name = nullptr;
        WORD type = 0;
        PictureData* picture = nullptr;
        // Paper codes are numbers; the slot holds them inline.
        const int given = Ddd_ReadFeatureItem(copy, &value, &name, &type, &picture) == 1 && value &&
                                  type != kDdmText
                              ? GiveItem(b, name, type, value)
                              : 0;
        // Freed only after GiveItem has copied the name into the buffer and the number into the
        // slot. Text values are turned away above, as their slot would hold a pointer rather than
        // the value itself.
        Ddd_FreeFeatureItem(&copy);
        return given;
    }
    return 0;
}

// A side of the model's default paper.
int DefaultPaperSide(ModelHandle* model, WORD operation, HandlerBlock* b, bool width) {
    SHORT w = 0, l = 0;
    int error = 0;
    // Always asks about the paper size setting, not the DDMID being served. Length and width come
    // from separate calls but from the same default paper, so the two sides belong together.
    if (operation != kOpDefault ||
        !Ddd_GetDefaultPaperSize(model, setting::kPaperSize, &w, &l, &error)) {
        return 0;
    }
    return GiveNumber(b, kDdmInt16, width ? w : l) ? 1 : 0;
}

int Dft_PaperLength(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    return DefaultPaperSide(model, operation, b, false);
}

int Dft_PaperWidth(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    return DefaultPaperSide(model, operation, b, true);
}

int Dft_Scale(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return (operation == kOpCheck || operation == kOpLooseCheck) && Current(b) > 0;
}

// The two checks differ in strictness. With a model maximum of 99, a value of 100 fails the strict
// check and passes the loose one, which asks only for a number above 0.
int Dft_Copies(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    const WORD most = Ddd_GetMaxCopies(model);
    switch (operation) {
        case kOpDefault:
            return GiveNumber(b, kDdmInt16, kOneCopy) ? 1 : 0;
        case kOpCheck: {
            // Taken as unsigned 16 bits: a stored -1 turns into 65535 and is then measured against
            // the model's maximum.
            const WORD copies = static_cast<WORD>(Current(b));
            return copies >= 1 && copies <= most;
        }
        case kOpLooseCheck:
            return Current(b) > 0;
        case kOpListHeader:
            if (!b->list) return 0;
            b->list->style = kStyleMinMaxStep;
            // With this style the three items are the bounds and the step of a range, not choices.
            // A maximum of 99 gives the items 1, 99 and 1.
            b->list->count = 3;
            return 1;
        case kOpListItem: {
            // Minimum, maximum, step.
            const SHORT items[3] = {kOneCopy, static_cast<SHORT>(most), kOneCopy};
            // Must come before the array is indexed, since the item number is the caller's.
            if (b->item < 0 || b->item > 2) return 0;
            return GiveItem(b, u"", kDdmInt16, &items[b->item]);
        }
        default:
            return 0;
    }
}

int Dft_DefaultSource(ModelHandle* model, WORD operation, WORD ddmid, HandlerBlock* b) {
    if (operation == kOpCheck) return ModelCheck(model, ddmid, b);
    return operation == kOpLooseCheck && Current(b) > 0;
}

// The default is not stored anywhere but worked out from the defaults of two other settings.
// Ddm_GetDefault is entered again from inside a handler for this, so neither of those settings may
// in turn depend on the default of kColor.
int Dft_Color(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    if (operation == kOpCheck || operation == kOpLooseCheck) return InRange(Current(b), 1, 2);
    if (operation != kOpDefault) return 0;
    ULONGLONG select = 0, mode = 0;
    WORD selectType = 0, modeType = 0;
    LONG size = 0;
    // A setting without a default counts as not monochrome.
    if (Ddm_GetDefault(model, setting::kSecondColorMode, &selectType, &size, &select) != 1)
        selectType = 0;
    else
        Ddm_FreeDefault(setting::kSecondColorMode, &select, selectType);
    if (Ddm_GetDefault(model, setting::kColorMode, &modeType, &size, &mode) != 1)
        modeType = 0;
    else
        Ddm_FreeDefault(setting::kColorMode, &mode, modeType);
    SHORT color = 0;
    Dmv_DeriveColorField(selectType, modeType, &select, &mode, &color);
    return GiveNumber(b, kDdmInt16, color) ? 1 : 0;
}

int Dft_Duplex(ModelHandle* model, WORD operation, WORD ddmid, HandlerBlock* b) {
    if (operation == kOpCheck) return ModelCheck(model, ddmid, b);
    // The DEVMODE values: 1 simplex, 2 vertical, 3 horizontal. The loose check does not ask
    // whether the model can print on both sides.
    return operation == kOpLooseCheck && InRange(Current(b), 1, 3);
}

int Dft_TrueTypeOption(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return (operation == kOpCheck || operation == kOpLooseCheck) && InRange(Current(b), 1, 4);
}

int Dft_Collate(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return (operation == kOpCheck || operation == kOpLooseCheck) && InRange(Current(b), 0, 1);
}

int Dft_FormName(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    int error = 0;
    if (operation != kOpDefault) return 0;
    WCHAR* name = Ddd_GetDefaultValueName(model, setting::kPaperSize, &error);
    // The form name is the name of the model's default paper, so it matches the default paper
    // size. GiveOwnText copies it, and the model's block can be freed right after, whether or not
    // the copy worked.
    const bool given = GiveOwnText(b, name);
    Ddd_FreeBlock(name);
    return given ? 1 : 0;
}

// Windows 95 and NT 4 left the ICM fields to the application.
int IcmCheck(const HandlerBlock* b) {
    // 1 to 4 covers the predefined methods and intents of DEVMODE. Driver-defined values, which
    // start at 256, pass only on the two old systems.
    return IcmAnyValue() || InRange(Current(b), 1, 4);
}

int Dft_IcmMethod(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    if (operation == kOpDefault) return GiveNumber(b, kDdmUint32, kIcmMethodNone) ? 1 : 0;
    return (operation == kOpCheck || operation == kOpLooseCheck) && IcmCheck(b);
}

int Dft_IcmIntent(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    return (operation == kOpCheck || operation == kOpLooseCheck) && IcmCheck(b);
}

int Dft_AcceptAny(ModelHandle* model, WORD operation, WORD ddmid, HandlerBlock* b) {
    if (operation == kOpCheck) return ModelCheck(model, ddmid, b);
    return operation == kOpLooseCheck ? 1 : 0;
}

int Dft_ModelName(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    int error = 0;
    // Fetched for every operation and released at the single exit below; an early return added in
    // between would leak it.
    WCHAR* name = Ddd_GetModelName(model, &error);
    int result = 0;
    if (operation == kOpDefault) {
        result = GiveOwnText(b, name) ? 1 : 0;
    } else if ((operation == kOpCheck || operation == kOpLooseCheck) && name &&
               b->currentType == kDdmText) {
        const auto* current = static_cast<const WCHAR*>(Ddm_SlotPointer(b->current));
        // A stored name has room for 31 characters and a terminator, so a 40-character model name
        // is compared by its first 31 only. The default above, in contrast, hands out the full
        // name.
        const int chars = std::min(lstrlenW(name), kModelNameChars);
        // The field holds 32 characters; one without terminator never equals the name.
        result = current && Sys_WideLengthBounded(current, kModelNameFieldChars) == chars &&
                 std::memcmp(current, name, static_cast<size_t>(chars) * sizeof(WCHAR)) == 0;
    }
    Ddd_FreeBlock(name);
    return result;
}

// The n-th name of a double-zero list, or null.
const WCHAR* NthName(const void* list, int n) {
    // Each step skips one name and its terminator; an empty name ends the list. For the names "A"
    // and "B", n = 0 gives "A", n = 1 gives "B" and n = 2 gives null. A null list or a negative n
    // gives null too.
    for (const auto* name = static_cast<const WCHAR*>(list); name && *name;
         name += lstrlenW(name) + 1) {
        if (n-- == 0) return name;
    }
    return nullptr;
}

int Dft_StampName(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    switch (operation) {
        case kOpDefault:
            return GiveText(b, u"", kStampNameBytes) ? 1 : 0;
        case kOpListHeader: {
            if (!b->list) return 0;
            int stored = 0;
            // Counts by asking for name after name until there is none; each call walks the list
            // again from its start.
            while (NthName(b->requesterData, stored))
                ++stored;
            b->list->style = kStyleList;
            // One more than the stored names because of the "no stamp" entry: two stamps give a
            // count of 3, and item 2 is the name at index 1 of the list.
            b->list->count = stored + 1;
            return 1;
        }
        case kOpListItem: {
            // Item 0 is "no stamp"; the others are the stored stamps.
            if (b->item == 0) {
                // Zeroed beforehand, so the item gets an empty label, not random characters, if
                // the string cannot be loaded.
                WCHAR none[kItemTextChars] = {};
                LoadStringW(b->resources, kNoStampStringId, none, kItemTextChars);
                return GiveItem(b, none, kDdmText, u"");
            }
            const WCHAR* name = NthName(b->requesterData, b->item - 1);
            return name ? GiveItem(b, name, kDdmText, name) : 0;
        }
        default:
            return 0;
    }
}

// The font face lists of settings 305 and 358: the requester's faces.
int FaceList(WORD operation, HandlerBlock* b) {
    if (operation == kOpListHeader) {
        // Without faces the header fails, so the caller gets no list rather than an empty one.
        if (!b->list || b->requesterValue == 0) return 0;
        b->list->style = kStyleList;
        b->list->count = b->requesterValue;
        return 1;
    }
    if (operation == kOpListItem) {
        // Items are asked without the requester's count; the header made it the list's count.
        if (!b->names || !b->list || b->item < 0 || b->item >= b->list->count || !b->names[b->item])
            return 0;
        return GiveItem(b, b->names[b->item], kDdmText, b->names[b->item]);
    }
    return 0;
}

int Dft_FontFaceList(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    if (operation == kOpDefault) return GiveText(b, u"", kFaceNameBytes) ? 1 : 0;
    return FaceList(operation, b);
}

int Dft_StampFont(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    if (operation != kOpDefault) return 0;
    // The slot holds a pointer, since a LOGFONTW does not fit into its 8 bytes. The type kDdmFont
    // is what tells the receiver that there is a block to release.
    auto* font = static_cast<LOGFONTW*>(GlobalAlloc(GPTR, sizeof(LOGFONTW)));
    if (!font) return 0;
    Ddm_DefaultStampFont(font);
    b->type = kDdmFont;
    Ddm_SetSlotPointer(&b->value, font);
    b->size = sizeof(LOGFONTW);
    return 1;
}

int Dft_StampFontFace(ModelHandle*, WORD operation, WORD, HandlerBlock* b) {
    if (operation != kOpDefault) return FaceList(operation, b);
    // Takes the face from the same default font that Dft_StampFont hands out, so the two settings
    // agree. A local copy is enough here because GiveText makes the block.
    LOGFONTW font{};
    Ddm_DefaultStampFont(&font);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return GiveText(b, font.lfFaceName, kFaceNameBytes) ? 1 : 0;
}

// The A4 size of the fill in progress on this thread, once looked up.
struct FillMemo {
    // Number of HandlerFillScope objects alive on this thread; the memo is used only while it is
    // above 0.
    int depth = 0;
    const ModelHandle* model = nullptr;
    // A failed lookup is remembered as well, so a model without A4 is not asked again for each
    // slot.
    bool found = false;
    SHORT width = 0;
    SHORT length = 0;
};
// One per thread, so fills running side by side neither need a lock nor see each other's paper
// size.
thread_local FillMemo t_fill;

// The user paper slots start as A4 named "Custom" and their number.
int SlotPaperSize(ModelHandle* model, HandlerBlock* b, bool width) {
    FillMemo alone;
    // Outside a fill a fresh local memo is used, so a single default always asks the model. Inside
    // one, the 20 widths and 20 lengths share one lookup as long as the model stays the same.
    FillMemo& m = t_fill.depth > 0 ? t_fill : alone;
    if (m.model != model) {
        int error = 0;
        m.model = model;
        m.found = Ddd_GetValuePaperSize(model, setting::kPaperSize, DMPAPER_A4, &m.width, &m.length,
                                        nullptr, nullptr, &error) != 0;
    }
    if (!m.found) return 0;
    return GiveNumber(b, kDdmUint16, static_cast<WORD>(width ? m.width : m.length)) ? 1 : 0;
}

int Dft_CustomWidth(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    return operation == kOpDefault ? SlotPaperSize(model, b, true) : 0;
}

int Dft_CustomLength(ModelHandle* model, WORD operation, WORD, HandlerBlock* b) {
    return operation == kOpDefault ? SlotPaperSize(model, b, false) : 0;
}

int Dft_CustomName(ModelHandle*, WORD operation, WORD ddmid, HandlerBlock* b) {
    // The built-in name holds the resource text (at most 32 characters) and the slot number.
    WCHAR name[48] = {};
    // The row in kHandlers covers 20 DDMIDs, so the difference runs from 0 to 19 and names the
    // slot.
    if (operation != kOpDefault || !Sys_FormatCustomPaperName(ddmid - setting::kSlotName, name))
        return 0;
    return GiveText(b, name, kSlotNameBytes) ? 1 : 0;
}

constexpr DWORD kChecks = kOpCheck | kOpLooseCheck;

// The one default here that needs no code: a fixed number, sized by its type (-1). Its handler
// therefore has no callback.
constexpr StaticDefault kPrinterDataSizeDefault = {kBuiltInPresent, kDdmUint16, -1,
                                                   kPrinterDataRecordSize, nullptr};

constexpr FeatureHandler kDeviceName{nullptr, Dft_DeviceName, kServesAll};
constexpr FeatureHandler kSpecVersionHandler{nullptr, Dft_SpecVersion, kServesAll};
constexpr FeatureHandler kVersionIdHandler{nullptr, Dft_VersionId, kServesAll};
constexpr FeatureHandler kLayoutIdHandler{nullptr, Dft_LayoutId, kServesAll};
constexpr FeatureHandler kPrinterDataSize{&kPrinterDataSizeDefault, nullptr, kServesAll};
constexpr FeatureHandler kDevmodeSize{nullptr, Dft_DevmodeSize, kServesAll};
constexpr FeatureHandler kDriverExtraHandler{nullptr, Dft_DriverExtra, kServesAll};
constexpr FeatureHandler kFields{nullptr, Dft_Fields, kServesAll};
// The flags have to follow the callback: a bit set for an operation it does not answer yields 0.
// kChecks leaves out kOpDefault because these callbacks give no default.
constexpr FeatureHandler kOrientation{nullptr, Dft_Orientation, kChecks};
constexpr FeatureHandler kPaperSize{nullptr, Dft_PaperSize, kOpListHeader | kOpListItem};
constexpr FeatureHandler kPaperLength{nullptr, Dft_PaperLength, kServesAll};
constexpr FeatureHandler kPaperWidth{nullptr, Dft_PaperWidth, kServesAll};
constexpr FeatureHandler kScale{nullptr, Dft_Scale, kChecks};
constexpr FeatureHandler kCopies{nullptr, Dft_Copies, kServesAll};
constexpr FeatureHandler kDefaultSource{nullptr, Dft_DefaultSource, kOpLooseCheck};
constexpr FeatureHandler kColor{nullptr, Dft_Color, kServesAll};
constexpr FeatureHandler kDuplex{nullptr, Dft_Duplex, kOpLooseCheck};
constexpr FeatureHandler kTrueTypeOption{nullptr, Dft_TrueTypeOption, kChecks};
constexpr FeatureHandler kCollate{nullptr, Dft_Collate, kChecks};
constexpr FeatureHandler kFormName{nullptr, Dft_FormName, kServesAll};
constexpr FeatureHandler kIcmMethod{nullptr, Dft_IcmMethod, kServesAll};
constexpr FeatureHandler kIcmIntent{nullptr, Dft_IcmIntent, kChecks};
constexpr FeatureHandler kAcceptAny{nullptr, Dft_AcceptAny, 0};
constexpr FeatureHandler kModelName{nullptr, Dft_ModelName, kServesAll};
constexpr FeatureHandler kStampName{nullptr, Dft_StampName, kServesAll};
constexpr FeatureHandler kFontFaceList{nullptr, Dft_FontFaceList, kServesAll};
constexpr FeatureHandler kStampFont{nullptr, Dft_StampFont, kServesAll};
constexpr FeatureHandler kStampFontFace{nullptr, Dft_StampFontFace, kServesAll};
constexpr FeatureHandler kCustomWidth{nullptr, Dft_CustomWidth, kServesAll};
constexpr FeatureHandler kCustomLength{nullptr, Dft_CustomLength, kServesAll};
constexpr FeatureHandler kCustomName{nullptr, Dft_CustomName, kServesAll};

// Both ends are included; a single setting has the same DDMID twice. The handlers are constants of
// this file, so their pointers stay valid for the whole run and are never freed.
struct HandlerRow {
    WORD first;
    WORD last;
    const FeatureHandler* handler;
};
// Where ranges overlap the earlier row wins, so a row for a single setting must stand before a
// range that includes it. The slot rows span 20 settings each, hence the + 19.
constexpr HandlerRow kHandlers[] = {
    {setting::kDeviceName, setting::kDeviceName, &kDeviceName},
    {setting::kSpecVersion, setting::kSpecVersion, &kSpecVersionHandler},
    {setting::kDriverVersion, setting::kDriverVersion, &kVersionIdHandler},
    {setting::kPrivateVersion, setting::kPrivateVersion, &kVersionIdHandler},
    {setting::kDeviceVersion, setting::kDeviceVersion, &kVersionIdHandler},
    {setting::kPrinterDataVersion, setting::kPrinterDataVersion, &kVersionIdHandler},
    {setting::kLayoutId, setting::kLayoutId, &kLayoutIdHandler},
    {setting::kPrinterDataLayoutId, setting::kPrinterDataLayoutId, &kLayoutIdHandler},
    {setting::kPrinterDataSize, setting::kPrinterDataSize, &kPrinterDataSize},
    {setting::kDevmodeSize, setting::kDevmodeSize, &kDevmodeSize},
    {setting::kDriverExtra, setting::kDriverExtra, &kDriverExtraHandler},
    {setting::kFields, setting::kFields, &kFields},
    {setting::kOrientation, setting::kOrientation, &kOrientation},
    {setting::kPaperSize, setting::kPaperSize, &kPaperSize},
    {setting::kPaperLength, setting::kPaperLength, &kPaperLength},
    {setting::kPaperWidth, setting::kPaperWidth, &kPaperWidth},
    {setting::kScale, setting::kScale, &kScale},
    {setting::kCopies, setting::kCopies, &kCopies},
    {setting::kDefaultSource, setting::kDefaultSource, &kDefaultSource},
    {setting::kColor, setting::kColor, &kColor},
    {setting::kDuplex, setting::kDuplex, &kDuplex},
    {setting::kTrueTypeOption, setting::kTrueTypeOption, &kTrueTypeOption},
    {setting::kCollate, setting::kCollate, &kCollate},
    {setting::kFormName, setting::kFormName, &kFormName},
    {setting::kIcmMethod, setting::kIcmMethod, &kIcmMethod},
    {setting::kIcmIntent, setting::kIcmIntent, &kIcmIntent},
    {setting::kMediaType, setting::kDitherType, &kAcceptAny},
    {setting::kModelName, setting::kModelName, &kModelName},
    {setting::kStampNameList, setting::kStampNameList, &kStampName},
    {setting::kFontFaceList, setting::kFontFaceList, &kFontFaceList},
    {setting::kStampFont, setting::kStampFont, &kStampFont},
    {setting::kStampFontFace, setting::kStampFontFace, &kStampFontFace},
    {setting::kSlotWidth, setting::kSlotWidth + 19, &kCustomWidth},
    {setting::kSlotLength, setting::kSlotLength + 19, &kCustomLength},
    {setting::kSlotName, setting::kSlotName + 19, &kCustomName},
};

}  // namespace

// Each setting's row of kHandlers (counted from 1; 0 for none), the first row holding it
// winning: the defaults table asks for every setting's handler when it is built.
static_assert(std::size(kHandlers) < 255);
constexpr auto kHandlerRowOf = [] {
    std::array<uint8_t, kDdmLastId + 1> rows{};
    // Runs from the last row to the first, so that earlier rows overwrite later ones and the first
    // match wins. Testing i before it is lowered lets the unsigned index stop cleanly after row 0.
    for (size_t i = std::size(kHandlers); i-- > 0;) {
        // The second bound keeps a row that reaches past kDdmLastId from writing outside the
        // array. Such DDMIDs are found by the search in Dft_FindHandler.
        for (unsigned id = kHandlers[i].first; id <= kHandlers[i].last && id <= kDdmLastId; ++id)
            rows[id] = static_cast<uint8_t>(i + 1);
    }
    return rows;
}();

const FeatureHandler* Dft_FindHandler(WORD ddmid) {
    if (ddmid <= kDdmLastId) {
        const uint8_t row = kHandlerRowOf[ddmid];
        // Rows are stored counted from 1, so 0 can mean that no handler exists; the first entry of
        // kHandlers is stored as 1 and read back at index 0.
        return row ? kHandlers[row - 1].handler : nullptr;
    }
    // DDMIDs beyond the table are searched row by row, in the same order of precedence.
    for (const HandlerRow& row : kHandlers) {
        if (ddmid >= row.first && ddmid <= row.last) return row.handler;
    }
    return nullptr;
}

HandlerFillScope::HandlerFillScope() {
    // Only the outermost scope forgets the model, which forces a new lookup for the new fill. A
    // nested scope keeps what the outer one has found.
    if (t_fill.depth++ == 0) t_fill.model = nullptr;
}

HandlerFillScope::~HandlerFillScope() {
    // The memo keeps its contents, but at depth 0 SlotPaperSize no longer looks at it. The scope
    // must end on the thread it began on, because the count is per thread.
    --t_fill.depth;
}
