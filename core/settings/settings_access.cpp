// Driver settings access over the value access engine. Texts and fonts leave the engine as
// offsets inside their section and leave this layer as pointers; everything else is the
// engine's answer. The rules that depend on other settings (comparison skip list,
// applicability, effective values) are tables walked by short loops.
#include "core/settings/settings_access.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

namespace {

// Null while the linked engine serves.
std::atomic<const SettingsEngine*> g_engine{nullptr};

// The engine pointer is loaded once per call, so one read is served whole by one engine. The
// acquire pairs with the release store in Ddm_UseSettingsEngine, which makes the engine's function
// pointers visible before they are called.
WORD EngineRead(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
                LONG* length, void* value, WORD* section) {
    if (const SettingsEngine* engine = g_engine.load(std::memory_order_acquire))
        return engine->read(ddmid, container, printerRecord, type, length, value, section);
    return Ddm_ReadSetting(Ddmid{ddmid}, container, printerRecord, type, length, value, section);
}

// Loads the pointer anew, so a read followed by a write can meet two engines if
// Ddm_UseSettingsEngine runs in between.
WORD EngineWrite(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                 const void* value) {
    if (const SettingsEngine* engine = g_engine.load(std::memory_order_acquire))
        return engine->write(ddmid, container, printerRecord, type, size, value);
    return Ddm_WriteSetting(Ddmid{ddmid}, container, printerRecord, type, size, value);
}

// Both ends are inclusive; a single id is written with first equal to last.
struct IdRange {
    WORD first;
    WORD last;
    constexpr bool Holds(WORD id) const { return id >= first && id <= last; }
};

template <size_t N>
constexpr bool InAny(const IdRange (&ranges)[N], WORD id) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [id](const IdRange& r) { return r.Holds(id); });
}

// Ddm_CompareContainers skips these when neither container names a stamp. The range starts at
// kStampName itself (0x0129).
constexpr IdRange kStampSettings[] = {{0x0129, 0x013f}, {0x0506, 0x0508}};

// Settings that say nothing about the document's look: sizes, versions, fields, paper given in
// another form, the resolution pair's halves, and records of the session.
constexpr IdRange kNotCompared[] = {
    {0x0001, 0x0006}, {0x0009, 0x000a}, {0x000d, 0x000e}, {0x0011, 0x0011}, {0x0013, 0x0016},
    {0x0018, 0x0019}, {0x0101, 0x0102}, {0x0104, 0x0105}, {0x010a, 0x010a}, {0x015d, 0x015d},
    {0x016d, 0x0174}, {0x0176, 0x0176}, {0x01b7, 0x01b7}, {0x01ba, 0x01ba}, {0x01cf, 0x01cf},
    {0x050f, 0x050f}, {0x0701, 0x0701}, {0x0720, 0x0724},
};

// The order of the two rows matters: Ddm_CustomPaperSlot takes row 0 as the low block (5 codes,
// slots 0-4) and row 1 as the high block (15 codes, slots 5-19). The constants below repeat these
// bounds and must change with them.
constexpr IdRange kCustomPaperCodes[] = {{262, 266}, {287, 301}};
constexpr WORD kFirstLowSlotCode = 262;
constexpr WORD kFirstHighSlotCode = 287;
constexpr WORD kLowSlots = 5;
constexpr WORD kCustomSlots = 20;
// Covers 40 ids, the 20 slot widths and then the 20 slot lengths; the slot names start right
// after, at 0x1729, and are left out.
constexpr IdRange kCustomPaperSizeIds = {0x1701, 0x1728};

// Early DMAIDs that favorites files of version 0x5002 use for the DDMIDs of the same number.
constexpr IdRange kEarlyFavoritesIds[] = {{0x01c0, 0x01c2}, {0x0501, 0x0532}};

// When a setting takes part in the current colour and quality mode.
enum class Condition : std::uint8_t {
    kHalftoneAdjust,        // 0x0125 is 2 or 4
    kColourHalftoneAdjust,  // 0x010e is not 1, and 0x0125 is 2 or 4
    kColour,                // 0x010e is not 1
    kGreyscale,             // 0x010e is 1
    kImageMode8,            // 0x010f is 8
};
struct ApplicabilityRow {
    IdRange ids;
    Condition condition;
};
// The first row that holds an id decides, and the ranges do not overlap. An id without a row
// applies in every mode. Each id listed here also needs a width in kRuledOutZero, or its ruled-out
// value would be handed back unchanged.
constexpr ApplicabilityRow kApplicability[] = {
    {{0x0111, 0x0115}, Condition::kHalftoneAdjust},
    {{0x011a, 0x0120}, Condition::kHalftoneAdjust},
    {{0x0517, 0x0518}, Condition::kHalftoneAdjust},
    {{0x0728, 0x0729}, Condition::kHalftoneAdjust},
    {{0x0116, 0x0119}, Condition::kColourHalftoneAdjust},
    {{0x0123, 0x0123}, Condition::kColourHalftoneAdjust},
    {{0x0188, 0x0190}, Condition::kColour},
    {{0x0525, 0x0525}, Condition::kColour},
    {{0x01c6, 0x01c6}, Condition::kGreyscale},
    {{0x051c, 0x051c}, Condition::kGreyscale},
    {{0x051f, 0x051f}, Condition::kGreyscale},
    {{0x0526, 0x0526}, Condition::kGreyscale},
    {{0x051b, 0x051b}, Condition::kImageMode8},
};

// The zero a ruled-out setting reads as, by its width (a null pointer for the two texts).
struct ZeroWidth {
    IdRange ids;
    size_t bytes;
};
constexpr ZeroWidth kRuledOutZero[] = {
    {{0x0111, 0x0111}, 4}, {{0x0188, 0x0190}, 4}, {{0x0517, 0x0518}, 4}, {{0x051b, 0x051c}, 4},
    {{0x051f, 0x051f}, 4}, {{0x0525, 0x0526}, 4}, {{0x0112, 0x0120}, 2}, {{0x0123, 0x0123}, 2},
    {{0x01c6, 0x01c6}, 1}, {{0x0728, 0x0729}, 8},
};

// Two settings whose value depends on another regardless of the mode.
constexpr LONG kSixHundredDpi = 600;
constexpr DWORD kSwitchedFontSet = 0x1010802;

// Texts are compared over the bytes the engine counted, so a field without its terminator is
// never read past its end.
bool SameValue(WORD type, LONG lengthA, const void* a, LONG lengthB, const void* b) {
    // Numbers and fonts are compared under the first value's type alone, so both values must come
    // from the same setting.
    if (type != kDdmText) return Ddm_CompareValues(type, a, b) == 0;
    // The lengths are compared first because memcmp reads lengthA bytes from both sides.
    return lengthA == lengthB &&
           std::memcmp(Ddm_SlotPointer(a), Ddm_SlotPointer(b), static_cast<size_t>(lengthA)) == 0;
}

bool IsEmptyText(const void* slot) {
    const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(slot));
    return text == nullptr || text[0] == 0;
}

// The widths that typed gets and sets know; type 10 is not among them.
LONG TypedWidth(WORD type) {
    // 0 means that the type has no fixed width here: Ddm_GetTypedValue refuses it, while
    // Ddm_SetValueOfType passes it on as the size.
    return type == kDdmLong32 || type == kDdmText || type == kDdmFont
               ? 0
               : static_cast<LONG>(Ddm_TypeWidth(type));
}

// Takes the value argument as the caller passed it: a pointer for texts and fonts, an int
// (promoted) for numbers; types without a width take none.
ULONGLONG TakeArgument(WORD type, va_list arguments) {
    // The slot starts at zero so that the bytes an int does not fill are defined when the engine
    // reads them.
    ULONGLONG slot = 0;
    if (type == kDdmText || type == kDdmFont) {
        Ddm_SetSlotPointer(&slot, va_arg(arguments, const void*));
    } else if (Ddm_TypeWidth(type) != 0) {
        // The int's bytes go to the start of the slot, where on little-endian Windows a narrower
        // type finds its value: 9 is stored as 09 00 00 00 and reads as 9 whether one, two or four
        // bytes are taken. Callers must pass no wider integer, since va_arg takes an int.
        const int number = va_arg(arguments, int);
        std::memcpy(&slot, &number, sizeof number);
    }
    return slot;
}

}  // namespace

// Two ids are answered with constants; all others go to the engine, whose text and font offsets
// are turned into pointers. Those pointers lead into the caller's container or record, so they
// last only as long as that block, and a later write to the setting can change what they show. The
// value argument must have room for eight bytes whatever the type.
WORD Ddm_GetValue(WORD ddmid, void* container, void* printerRecord, WORD* type, LONG* length,
                  void* value) {
    if (ddmid == kAlwaysOne || ddmid == setting::kAlwaysZero) {
        if (!type || !length || !value) return kDdmFailed;
        const ULONGLONG fixed = ddmid == kAlwaysOne ? 1 : 0;
        *type = kDdmFlag32;
        *length = 4;
        // Copies all eight bytes although the reported length is 4, so the rest of the slot is
        // cleared as well.
        std::memcpy(value, &fixed, sizeof fixed);
        return kDdmOk;
    }
    WORD section = kDdmNoSection;
    const WORD result = EngineRead(ddmid, container, printerRecord, type, length, value, &section);
    // Failures and plain numbers leave as the engine gave them; only texts and fonts need the
    // section to be resolved.
    if (result != kDdmOk || (*type != kDdmText && *type != kDdmFont)) return result;
    ULONGLONG offset = 0;
    // The offset is copied out first because the pointer then overwrites the same slot.
    std::memcpy(&offset, value, sizeof offset);
    // The container is one block with the DeviceRecord directly behind the kDriverDevmodeSize
    // bytes of the DEVMODE. An offset in any section other than these two counts from the printer
    // record, which must then be given.
    BYTE* base = section == kSectionDriverDevmode ? static_cast<BYTE*>(container)
                 : section == kSectionDeviceRecord
                     ? static_cast<BYTE*>(container) + kDriverDevmodeSize
                     : static_cast<BYTE*>(printerRecord);
    Ddm_SetSlotPointer(value, base + offset);
    return result;
}

// Writes the output only on success, so callers can preset a default and keep it when the read
// fails.
int Ddm_GetInt(WORD ddmid, void* container, void* printerRecord, LONG* value) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (!value || Ddm_GetValue(ddmid, container, printerRecord, &type, &length, &slot) != kDdmOk)
        return 0;
    *value = Ddm_ValueToInt(type, &slot);
    return 1;
}

// For texts and fonts the value is a slot holding a pointer, as TakeArgument builds it, not the
// characters themselves.
WORD Ddm_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                  const void* value) {
    return EngineWrite(ddmid, container, printerRecord, type, size, value);
}

// The stored length is checked against the width of the requested type, but the types themselves
// are not compared, so another type of equal width is accepted. A result of 0 can mean a stored
// zero or a failed read.
DWORD Ddm_GetTypedValue(void* container, void* printerRecord, WORD ddmid, WORD type) {
    const LONG width = TypedWidth(type);
    if (!container || width == 0) return 0;
    WORD readType = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    if (Ddm_GetValue(ddmid, container, printerRecord, &readType, &length, &value) != kDdmOk ||
        length != width) {
        return 0;
    }
    // Narrow values are zero-extended: a two-byte -1 comes back as 65535. The copy relies on
    // TypedWidth giving no more than the four bytes of a DWORD.
    DWORD number = 0;
    std::memcpy(&number, &value, static_cast<size_t>(width));
    return number;
}

// Returns the text in place, not a copy: the caller must not free it, and writing through it
// changes the setting directly.
WCHAR* Ddm_GetTypedText(void* container, void* printerRecord, WORD ddmid) {
    if (!container) return nullptr;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    if (Ddm_GetValue(ddmid, container, printerRecord, &type, &length, &value) != kDdmOk ||
        type != kDdmText) {
        return nullptr;
    }
    return static_cast<WCHAR*>(const_cast<void*>(Ddm_SlotPointer(&value)));
}

// The caller gives the size here, whereas Ddm_SetValueOfType works it out from the type. The
// variable argument must match the type: a pointer for texts and fonts, an int for numbers.
int Ddm_SetValueV(void* container, void* printerRecord, WORD ddmid, WORD type, LONG size, ...) {
    if (!container) return -1;
    va_list arguments;
    va_start(arguments, size);
    const ULONGLONG slot = TakeArgument(type, arguments);
    va_end(arguments);
    // The write's own result is not this call's: callers that need it call Ddm_SetValue.
    Ddm_SetValue(ddmid, container, printerRecord, type, size, &slot);
    return 0;
}

// Returns -1 without a container, otherwise the engine's own result code, so success has to be
// tested against kDdmOk.
int Ddm_SetValueOfType(void* container, void* printerRecord, WORD ddmid, UINT valueType, ...) {
    if (!container) return -1;
    // The last named parameter is not narrower than int: va_start after a promoted one is UB.
    const WORD type = static_cast<WORD>(valueType);
    va_list arguments;
    va_start(arguments, valueType);
    const ULONGLONG slot = TakeArgument(type, arguments);
    va_end(arguments);
    // A text is measured from the string its slot points to; other types take their fixed width,
    // which is 0 for fonts and kDdmLong32.
    const LONG size = type == kDdmText ? Ddm_ValueSize(&slot, type, -1) : TypedWidth(type);
    return Ddm_SetValue(ddmid, container, printerRecord, type, size, &slot);
}

int Ddm_IsStampSettingId(WORD ddmid) {
    return InAny(kStampSettings, ddmid) ? 1 : 0;
}

// Walks the descriptor table and returns 1 only if every compared setting reads well from both
// containers and matches. A missing container or a failed read therefore counts as a difference.
int Ddm_CompareContainers(void* a, void* b, void* printerRecord) {
    if (!a || !b) return 0;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG nameA = 0, nameB = 0;
    if (Ddm_GetValue(setting::kStampName, a, printerRecord, &type, &length, &nameA) != kDdmOk ||
        Ddm_GetValue(setting::kStampName, b, printerRecord, &type, &length, &nameB) != kDdmOk) {
        return 0;
    }
    // Without a stamp name on either side, leftover stamp settings are ignored. With a name on one
    // side only, the containers differ anyway, because kStampName is then compared too.
    const bool withStamps = !IsEmptyText(&nameA) || !IsEmptyText(&nameB);
    for (const DdmidRange* row = kDdmidRanges; row->descriptors != nullptr; ++row) {
        // Both sides are read with the same printer record, so its settings could not differ.
        if (row->section == kSectionPrinterData) continue;
        for (const DdmidDescriptor* d = row->descriptors; Raw(d->ddmid) != 0; ++d) {
            const WORD id = Raw(d->ddmid);
            // A font comes out of Ddm_GetValue as a pointer into its own container, and fonts take
            // no part in the comparison.
            if (d->type == kDdmFont || InAny(kNotCompared, id) ||
                (!withStamps && Ddm_IsStampSettingId(id))) {
                continue;
            }
            WORD typeA = 0, typeB = 0;
            LONG lengthA = 0, lengthB = 0;
            ULONGLONG valueA = 0, valueB = 0;
            if (Ddm_GetValue(id, a, printerRecord, &typeA, &lengthA, &valueA) != kDdmOk ||
                Ddm_GetValue(id, b, printerRecord, &typeB, &lengthB, &valueB) != kDdmOk ||
                !SameValue(typeA, lengthA, &valueA, lengthB, &valueB)) {
                return 0;
            }
        }
    }
    return 1;
}

// Stored classes 0 to 3 become 1 to 4, so a stored 2 gives 3. A missing model, an unreadable
// attribute or a larger number gives kFaxNone.
WORD Ddd_GetFaxClass(ModelHandle* model) {
    BYTE stored = 0;
    if (!model || Ddd_ReadAttribute(model->model, ddd::kAttrFaxClass, 1, 0, &stored) != kDddOk)
        return kFaxNone;
    return stored <= 3 ? static_cast<WORD>(stored + 1) : kFaxNone;
}

// kFaxAlways is not counted here: a model of that class answers 0, although Ddm_IsFaxJob answers 1
// for it.
int Ddd_HasFaxFunction(ModelHandle* model) {
    const WORD faxClass = Ddd_GetFaxClass(model);
    return faxClass == kFaxFunction || faxClass == kFaxByJobType ? 1 : 0;
}

// The model's class is asked first, and the container is read only for kFaxByJobType; there the
// job is a fax when kJobType is 5.
int Ddm_IsFaxJob(ModelHandle* model, void* container) {
    constexpr LONG kJobTypeFax = 5;
    const WORD faxClass = Ddd_GetFaxClass(model);
    if (faxClass == kFaxAlways) return 1;
    LONG jobType = 0;
    return faxClass == kFaxByJobType &&
                   Ddm_GetInt(setting::kJobType, container, nullptr, &jobType) &&
                   jobType == kJobTypeFax
               ? 1
               : 0;
}

int Ddm_IsCustomPaperCode(WORD code) {
    return InAny(kCustomPaperCodes, code) ? 1 : 0;
}

int Ddm_IsUserPaperCode(WORD code) {
    return code == kUserPaperCode || Ddm_IsCustomPaperCode(code) ? 1 : 0;
}

// Both values are read before either output is written, so a failure leaves the caller's width and
// length as they were.
int Ddm_GetUserPaperSize(void* container, void* printerRecord, SHORT* width, SHORT* length) {
    if (!container || !printerRecord || !width || !length) return 0;
    LONG w = 0, l = 0;
    if (!Ddm_GetInt(setting::kUserPaperLength, container, printerRecord, &l) ||
        !Ddm_GetInt(setting::kUserPaperWidth, container, printerRecord, &w)) {
        return 0;
    }
    *length = static_cast<SHORT>(l);
    *width = static_cast<SHORT>(w);
    return 1;
}

// Direction 0 copies the user paper size into dmPaperLength and dmPaperWidth; direction 1 copies
// it back.
int Ddm_CopyUserPaperSize(int direction, void* container, void* printerRecord) {
    if (!container || !printerRecord || (direction != 0 && direction != 1)) return 0;
    const WORD pairs[2][2] = {{setting::kUserPaperLength, setting::kPaperLength},
                              {setting::kUserPaperWidth, setting::kPaperWidth}};
    for (const auto& pair : pairs) {
        // The direction indexes the pair: with 0, from is pair[0] and to is pair[1]; with 1 they
        // swap. Any other number would index past the pair, hence the check above.
        const WORD from = pair[direction], to = pair[1 - direction];
        WORD type = 0;
        LONG length = 0;
        ULONGLONG value = 0;
        // Each value is written with the type and length it was read with. The length goes first,
        // so when the width fails the length has already been copied.
        if (Ddm_GetValue(from, container, printerRecord, &type, &length, &value) != kDdmOk ||
            Ddm_SetValue(to, container, printerRecord, type, length, &value) != kDdmOk) {
            return 0;
        }
    }
    return 1;
}

// An unreadable setting gives 0, the same answer as a printer that does not accept user sizes.
DWORD Ddm_AcceptsUserPaperSize(void* container, void* printerRecord) {
    LONG accepts = 0;
    return Ddm_GetInt(setting::kAcceptsUserPaper, container, printerRecord, &accepts)
               ? static_cast<DWORD>(accepts)
               : 0;
}

int Ddm_IsCustomPaperSizeId(WORD ddmid) {
    return kCustomPaperSizeIds.Holds(ddmid) ? 1 : 0;
}

// Maps the two code blocks onto one run of slots: 264 gives 264 - 262 = 2, and 290 gives 290 - 287
// + 5 = 8. A code between the blocks, such as 280, gives kNoCustomSlot.
WORD Ddm_CustomPaperSlot(WORD code) {
    if (kCustomPaperCodes[0].Holds(code)) return static_cast<WORD>(code - kFirstLowSlotCode);
    if (kCustomPaperCodes[1].Holds(code))
        return static_cast<WORD>(code - kFirstHighSlotCode + kLowSlots);
    return kNoCustomSlot;
}

// The inverse of Ddm_CustomPaperSlot: slot 4 gives 266, slot 5 gives 287 and slot 19 gives 301.
// From slot 20 on the answer is kNoCustomSlot, which callers must test for before using it as a
// code.
WORD Ddm_CustomPaperCode(WORD slot) {
    if (slot < kLowSlots) return static_cast<WORD>(kFirstLowSlotCode + slot);
    if (slot < kCustomSlots) return static_cast<WORD>(kFirstHighSlotCode + slot - kLowSlots);
    return kNoCustomSlot;
}

int Ddm_DmaidToDdmid(Dmaid dmaid, Ddmid* ddmid, DWORD fileVersion) {
    if (!ddmid) return 0;
    // This test has to come before the table lookup, since for this file version these numbers
    // already are DDMIDs and must not be translated.
    if (fileVersion == kFavoritesVersion5002 && InAny(kEarlyFavoritesIds, Raw(dmaid))) {
        *ddmid = Ddmid{Raw(dmaid)};
        return 1;
    }
    // The driver libraries carry the pair table without its last row, the protected texts that
    // only vqddm's callers reach.
    const DmaidRow& vqddmOnly = kDmaidRows[kDmaidRowCount - 1];
    // The refused range is found by its position as the last row, so a row appended to kDmaidRows
    // would take its place. On refusal *ddmid is not written.
    if (Raw(dmaid) >= Raw(vqddmOnly.first) && Raw(dmaid) <= Raw(vqddmOnly.last)) return 0;
    return Ddm_TableDmaidToDdmid(dmaid, ddmid) ? 1 : 0;
}

// Goes straight to the table, without the file-version rule or the last-row exclusion of
// Ddm_DmaidToDdmid, so the two directions are not exact inverses.
int Ddm_DdmidToDmaid(Ddmid ddmid, Dmaid* dmaid) {
    return Ddm_TableDdmidToDmaid(ddmid, dmaid) ? 1 : 0;
}

// Finds the setting's condition and reads the settings it depends on. There are three answers:
// applies, ruled out, or unknown when a setting it depends on cannot be read.
int Ddm_GetApplicability(WORD ddmid, void* container, void* printerRecord) {
    const ApplicabilityRow* row =
        std::find_if(std::begin(kApplicability), std::end(kApplicability),
                     [ddmid](const ApplicabilityRow& r) { return r.ids.Holds(ddmid); });
    if (row == std::end(kApplicability)) return kApplies;
    // An empty result means that the setting could not be read, which must stay apart from a value
    // that was read and is not in the list.
    const auto holds = [&](WORD id, std::initializer_list<LONG> values) -> std::optional<bool> {
        LONG value = 0;
        if (!Ddm_GetInt(id, container, printerRecord, &value)) return std::nullopt;
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    std::optional<bool> applies;
    switch (row->condition) {
        case Condition::kHalftoneAdjust:
            applies = holds(setting::kColorMatching, {2, 4});
            break;
        case Condition::kColourHalftoneAdjust: {
            const std::optional<bool> grey = holds(setting::kColorMode, {1});
            const std::optional<bool> adjusts = holds(setting::kColorMatching, {2, 4});
            // Both settings must be readable, even where one would settle the matter: greyscale
            // with an unreadable kColorMatching stays unknown instead of ruled out.
            if (grey && adjusts) applies = !*grey && *adjusts;
            break;
        }
        case Condition::kColour:
            // The if tests whether the read gave an answer; the answer itself is *grey.
            if (const std::optional<bool> grey = holds(setting::kColorMode, {1})) applies = !*grey;
            break;
        case Condition::kGreyscale:
            applies = holds(setting::kColorMode, {1});
            break;
        case Condition::kImageMode8:
            applies = holds(setting::kImageMode, {8});
            break;
    }
    if (!applies) return kApplicabilityUnknown;
    return *applies ? kApplies : kRuledOut;
}

// Reads the stored value, then adjusts the caller's copy to the current mode; the container is not
// changed. Success is 0 here, unlike the 1 of Ddm_GetInt.
int Ddm_GetEffectiveValue(WORD ddmid, void* container, void* printerRecord, WORD* type,
                          LONG* length, void* value) {
    if (!type || !length || !value) return kEffectiveFailed;
    if (Ddm_GetValue(ddmid, container, printerRecord, type, length, value) != kDdmOk)
        return kEffectiveFailed;
    LONG other = 0;
    if (ddmid == setting::kSixHundredDpiOnly) {
        // If the print quality cannot be read, the stored value stands. The clamp keeps the
        // clearing within the eight bytes of a value slot.
        if (Ddm_GetInt(setting::kPrintQuality, container, printerRecord, &other) &&
            other != kSixHundredDpi) {
            std::memset(value, 0, static_cast<size_t>(std::clamp<LONG>(*length, 0, 8)));
        }
        return 0;
    }
    if (ddmid == setting::kInterfaceVersion) {
        // Only the first four bytes of the value are replaced, and type and length stay as read.
        if (Ddm_GetInt(setting::kFilteredMode, container, printerRecord, &other) && other == 1)
            std::memcpy(value, &kSwitchedFontSet, sizeof kSwitchedFontSet);
        return 0;
    }
    switch (Ddm_GetApplicability(ddmid, container, printerRecord)) {
        case kApplies:
            return 0;
        case kRuledOut:
            // Only the setting's own width is cleared: two bytes for 0x0116, eight for the texts
            // 0x0728 and 0x0729. Type and length keep what the read reported.
            for (const ZeroWidth& z : kRuledOutZero) {
                if (z.ids.Holds(ddmid)) std::memset(value, 0, z.bytes);
            }
            return 0;
        // With applicability unknown the call fails although the stored value is already in the
        // caller's slot, so the result must be checked before the value is used.
        default:
            return kEffectiveFailed;
    }
}

// Takes the first four bytes of the slot as they are, without the conversion by type that
// Ddm_GetInt makes. Failure gives -1, which a stored value of -1 would also give.
LONG Ddm_GetEffectiveInt(void* container, void* printerRecord, WORD ddmid) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    if (Ddm_GetEffectiveValue(ddmid, container, printerRecord, &type, &length, &value) != 0)
        return -1;
    LONG number = 0;
    std::memcpy(&number, &value, sizeof number);
    return number;
}

// GPTR gives fixed, zeroed memory, so the result is usable as a pointer at once. It is null when
// the allocation fails, and the caller releases it with GlobalFree.
void* Ddm_AllocContainer(WORD kind) {
    return GlobalAlloc(GPTR, Ddm_ContainerSize(kind));
}

// Any kind other than kContainerDevmodeOnly counts as the full container, so a block passed with
// such a kind must have the full size.
DWORD Ddm_ContainerSize(WORD kind) {
    return static_cast<DWORD>(kind == kContainerDevmodeOnly ? kDriverDevmodeSize
                                                            : kSettingsContainerSize);
}

// The kind describes both blocks, which must be at least that large and must not overlap. With
// kContainerDevmodeOnly the target's DeviceRecord stays untouched.
void Ddm_CopyContainer(void* to, const void* from, WORD kind) {
    if (to && from) std::memcpy(to, from, Ddm_ContainerSize(kind));
}

void Ddm_ClearContainer(void* container, WORD kind) {
    if (container) std::memset(container, 0, Ddm_ContainerSize(kind));
}

// Rows count from 0, and *section is written only for a row inside the table.
int Ddm_GetRangeSection(int row, WORD* section) {
    if (!section || row < 0 || row >= static_cast<int>(kDdmidRangeCount)) return 0;
    *section = kDdmidRanges[row].section;
    return 1;
}

WORD Ddm_GetRangeEntryCount(int row) {
    return static_cast<WORD>(Ddm_RangeDescriptorCount(row));
}

// 0 ends a descriptor list and is therefore no setting's id, so callers can take it as "no such
// entry".
WORD Ddm_GetRangeEntryId(int row, int n) {
    if (n < 0 || n >= static_cast<int>(Ddm_RangeDescriptorCount(row))) return 0;
    return Raw(kDdmidRanges[row].descriptors[n].ddmid);
}

// Keeps the pointer, not a copy: the engine must be filled in before this call and outlive every
// access made through it. Null brings back the linked engine.
void Ddm_UseSettingsEngine(const SettingsEngine* engine) {
    g_engine.store(engine, std::memory_order_release);
}
