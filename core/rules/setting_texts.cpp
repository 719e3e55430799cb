// Texts of settings and their values for the constraint messages. Names and value texts come
// from the model's records, except for a few settings whose texts are the driver's own resource
// strings; numbers are shown scaled, paper sizes in the sheet's unit.
#include "core/rules/setting_texts.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_records.h"
#include "core/rules/paper_fit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

// String ids of the setting texts.
constexpr UINT kFinishingName = 2001;
constexpr UINT kFinishingOn = 2002;
constexpr UINT kFinishingOff = 2003;
constexpr UINT kColourMatchingName = 2004;
constexpr UINT kStampNameText = 302;
constexpr UINT kCustomSuffix = 305;
constexpr UINT kNotSet = 306;
// The three format strings here go straight to wsprintfW, so their placeholders must match the
// calls below: 703 and 9247 take two wide strings, width then length, while 704 takes four ints.
constexpr UINT kSizeInMillimetres = 703;
constexpr UINT kTrayRangeText = 704;
constexpr UINT kSizeInInches = 9247;

// Settings whose texts are not the model's.
// Room of the filling: more than a message of four full line buffers in a full format.
constexpr int kScratchChars = 8192;
// The display names of these settings get the suffix string 305 after the model's text.
constexpr WORD kCustomSuffixed[] = {327, 328};
// Values of these settings are written as bare numbers; the model is not asked for a value text.
constexpr WORD kPlainNumbers[] = {12, 263, 323};
// These values are stored as tenths, so 125 is shown as 12.5.
constexpr WORD kTenths[] = {268, 269};
// Settings whose value is a key of an input tray, which ValueText can look up for a size range.
constexpr WORD kInputTrays[] = {13, 265, 389};
// Tray values that stand for another setting and have no size range of their own.
constexpr WORD kAutoSource = 15;

template <size_t N>
bool In(const WORD (&table)[N], WORD ddmid) {
    for (WORD id : table)
        if (id == ddmid) return true;
    return false;
}

// Copies at most kSettingTextChars - 1 characters and ends the text at its first line break.
void CopyCut(WCHAR* out, const WCHAR* text) {
    // `out` needs room for kSettingTextChars characters, terminator included. A null text gives an
    // empty result, so callers may pass a missing string.
    int i = 0;
    for (; text && text[i] && i < kSettingTextChars - 1; ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') break;
        out[i] = text[i];
    }
    out[i] = 0;
}

// Appends `tail` after a space, within the text's room.
void AppendText(WCHAR* out, const WCHAR* tail) {
    if (!tail || !*tail) return;
    int used = lstrlenW(out);
    // The space is added only behind existing text and only while room remains. With 126
    // characters in `out` it takes index 126, nothing of the tail follows, and the terminator
    // lands on index 127.
    if (used > 0 && used < kSettingTextChars - 1) out[used++] = u' ';
    for (int i = 0; tail[i] && used < kSettingTextChars - 1; ++i)
        out[used++] = tail[i];
    out[used] = 0;
}

bool LoadText(HMODULE resources, UINT id, WCHAR* out) {
    // Cleared first, so a missing string leaves an empty text along with the false result.
    out[0] = 0;
    return LoadStringW(resources, id, out, kSettingTextChars) > 0;
}

// The model's text of a setting (no value) or of one of its values.
bool ModelValueText(const RuleContext& context, WORD ddmid, const DWORD* value, WCHAR* out) {
    // A null `value` asks for the setting's name. On failure `out` is left as it was, and the
    // block is taken over only on success.
    WCHAR* text = nullptr;
    if (Ddd_GetValueText(context.model->model, context.model->base, ddmid, value, &text) !=
        kDddOk) {
        return false;
    }
    // The owner releases the model's block on return, which is why the text is copied out rather
    // than handed on.
    ModelBlockPtr<WCHAR> owned(text);
    CopyCut(out, text);
    return true;
}

// The requested value as the text builders read it: a 32-bit number, or a text.
struct Requested {
    WORD type = 0;
    DWORD number = 0;
    const WCHAR* text = nullptr;
};
// Reads through value.value unchecked, so the pointer must not be null; Rule_GetSettingText sends
// requests without a value to NameText before this runs. Only one of `number` and `text` is
// filled, the other keeps 0 or null.
Requested ReadRequested(const ChangeRequest& value) {
    Requested r;
    r.type = value.type;
    if (value.type == kDdmText) {
        r.text = *static_cast<const WCHAR* const*>(value.value);
    } else {
        r.number = Ddm_ValueToDword(value.type, value.value);
    }
    return r;
}

int PaperText(HMODULE resources, const RuleContext& context, WORD code, WCHAR* out,
              const UnitMode& unit, WORD ddmid) {
    // User-defined papers are tested first: their name is a stored text setting, found at
    // kSlotName plus the slot of the code, and not a text of the model. The size follows the name
    // regardless of withSize, and a missing name or size fails the whole text.
    if (Ddm_IsCustomPaperCode(code)) {
        const WCHAR* name = Ddm_GetTypedText(context.container, context.printerRecord,
                                             setting::kSlotName + Ddm_CustomPaperSlot(code));
        WCHAR size[kSettingTextChars] = {};
        if (!name || !Rule_FormatCustomPaperSize(resources, &context, code, size, unit)) return 0;
        CopyCut(out, name);
        AppendText(out, size);
        return 1;
    }
    // Only the paper size setting looks in the model's paper list. For another setting, or a model
    // without such a list, the code is looked up as an ordinary value of `ddmid`.
    if (ddmid == setting::kPaperSize && Ddd_HasPaperList(context.model)) {
        const WCHAR* name = nullptr;
        if (Ddd_FindPaper(context.model, kPaperByCode, &code, kPaperResultName, &name) !=
                kPaperOk ||
            !name) {
            return 0;
        }
        CopyCut(out, name);
        return 1;
    }
    const DWORD number = code;
    return ModelValueText(context, ddmid, &number, out) ? 1 : 0;
}

int NameText(HMODULE resources, const RuleContext& context, WORD ddmid, WCHAR* out) {
    // The whole range of annotation switches shares one name, so the model is not asked for it.
    if (ddmid >= setting::kAnnotationSwitchFirst && ddmid <= setting::kAnnotationSwitchLast)
        return LoadText(resources, kFinishingName, out);
    if (ddmid == setting::kMatchingMethod) return LoadText(resources, kColourMatchingName, out);
    if (ddmid == setting::kStampNameList) return LoadText(resources, kStampNameText, out);
    if (!ModelValueText(context, ddmid, nullptr, out)) return 0;
    if (In(kCustomSuffixed, ddmid)) {
        WCHAR suffix[kSettingTextChars] = {};
        if (!LoadText(resources, kCustomSuffix, suffix)) return 0;
        // The suffix is joined without a space, unlike in AppendText. lstrcpynW counts the
        // terminator in its limit: after 120 characters the limit is 8, so at most 7 of the suffix
        // are kept.
        const int used = lstrlenW(out);
        lstrcpynW(out + used, suffix, kSettingTextChars - used);
    }
    return 1;
}

int ValueText(int withSize, HMODULE resources, const RuleContext& context, WCHAR* out, WORD ddmid,
              const ChangeRequest& value, const UnitMode& unit) {
    const Requested r = ReadRequested(value);
    if (ddmid >= setting::kAnnotationSwitchFirst && ddmid <= setting::kAnnotationSwitchLast) {
        // Only the low byte decides: 1 and 0x0101 both read as on, 0 and 2 as off.
        return LoadText(resources, (r.number & 0xFF) == 1 ? kFinishingOn : kFinishingOff, out);
    }
    if (ddmid == setting::kStampNameList) {
        CopyCut(out, r.text);
        return 1;
    }
    if (ddmid == setting::kStoredUserName) {
        // A missing and an empty name both show the "not set" string, as does a request whose type
        // is not text, since r.text then stays null.
        if (r.text && *r.text) {
            CopyCut(out, r.text);
            return 1;
        }
        return LoadText(resources, kNotSet, out);
    }
    if (ddmid == setting::kPaperSize) {
        return PaperText(resources, context, static_cast<WORD>(r.number), out, unit, ddmid);
    }
    if (ddmid == setting::kOutputPaper) {
        // 267 refers to another setting instead of naming a paper, so it takes the model's text
        // without passing the custom-code test in PaperText.
        if (r.number == rules::kPaperAsPaperSize) {
            return ModelValueText(context, ddmid, &r.number, out) ? 1 : 0;
        }
        return PaperText(resources, context, static_cast<WORD>(r.number), out, unit, ddmid);
    }
    // The number settings must be handled before the model lookup further down, which would treat
    // the number as one of a list of named values.
    if (In(kPlainNumbers, ddmid) ||
        (ddmid >= setting::kBrightness && ddmid <= setting::kLastColorAdjust)) {
        return Rule_FormatPlainNumber(0, out, 1, value.type, value.value);
    }
    if (In(kTenths, ddmid)) return Rule_FormatPlainNumber(0, out, 10, value.type, value.value);
    // Any other text value is its own display text and needs no model lookup.
    if (r.type == kDdmText) {
        CopyCut(out, r.text);
        return 1;
    }
    if (!ModelValueText(context, ddmid, &r.number, out)) return 0;
    if (!withSize) return 1;
    // Stays 0 for settings and values without a size range; the text then ends with the value's
    // name.
    WORD kind = 0;
    if (In(kInputTrays, ddmid)) {
        // Each placeholder is excluded only for its own setting: 15 for the default source, 258
        // for the input tray. The same number in another tray setting still gets its range.
        const bool ownRange =
            !(ddmid == setting::kDefaultSource && r.number == kAutoSource) &&
            !(ddmid == setting::kInputTray && r.number == rules::kTrayAsDefaultSource);
        if (ownRange) kind = ddd::kKindTrayA;
    } else if (ddmid == setting::kOutputBin) {
        kind = ddd::kKindTrayB;
    }
    if (kind == 0) return 1;
    WCHAR range[kSettingTextChars] = {};
    // A tray that takes no user sizes succeeds with an empty range, and AppendText then adds
    // nothing. A real failure returns 0 although `out` already holds the name, so callers must go
    // by the result.
    if (!Rule_FormatTraySizeRange(resources, context.model, kind, static_cast<WORD>(r.number),
                                  range)) {
        return 0;
    }
    AppendText(out, range);
    return 1;
}

// Zero counts as one digit, matching how it is printed; the padding in FormatDecimal depends on
// this.
int DigitCount(DWORD value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// "%ld.%s%ld": the remainder padded with zeros to the divisor's places.
void FormatDecimal(WCHAR* out, bool negative, DWORD whole, DWORD remainder, WORD divisor,
                   bool padded) {
    WCHAR zeros[8] = {};
    if (padded) {
        // Divisor 100 has DigitCount(10) = 2 places. Remainder 5 has one digit, so one zero is
        // added and 805 becomes 8.05; remainder 0 gives 8.00 the same way. A count of zero or less
        // adds nothing.
        const int count = DigitCount(divisor / 10) - DigitCount(remainder);
        for (int i = 0; i < count && i < 7; ++i)
            zeros[i] = u'0';
    }
    // The sign is passed separately because a whole part of 0 cannot carry it: -5 with divisor 100
    // must read -0.05.
    wsprintfW(out, u"%s%lu.%s%lu", negative ? u"-" : u"", whole, zeros, remainder);
}

bool IsSignedType(WORD type) {
    return type == kDdmInt16 || type == kDdmInt32 || type == kDdmByte || type == kDdmLong32;
}

int FormatNumber(int integerForm, WCHAR* out, WORD divisor, WORD type, const void* value,
                 bool padded) {
    if (!out || !value) return 0;
    out[0] = 0;
    // Divisors 0 and 1 both end here, so the divisions below never see a zero divisor. Texts have
    // a form only in this branch.
    if (divisor <= 1) {
        switch (type) {
            case kDdmInt16:
            case kDdmLong32:
                wsprintfW(out, u"%d", static_cast<int>(Ddm_ValueToInt(type, value)));
                return 1;
            case kDdmUint16:
            case kDdmByte:
                wsprintfW(out, u"%u", static_cast<unsigned>(Ddm_ValueToDword(type, value)));
                return 1;
            case kDdmInt32:
                wsprintfW(out, u"%ld", Ddm_ValueToInt(type, value));
                return 1;
            case kDdmUint32:
                wsprintfW(out, u"%lu", Ddm_ValueToDword(type, value));
                return 1;
            case kDdmText:
                CopyCut(out, static_cast<const WCHAR*>(value));
                return 1;
            default:
                return 0;
        }
    }
    if (IsSignedType(type)) {
        // Widened to 64 bits before the sign is turned, because -2147483648 has no positive
        // counterpart in 32 bits; its magnitude does fit the DWORD.
        const LONGLONG v = Ddm_ValueToInt(type, value);
        const bool negative = v < 0;
        const auto magnitude = static_cast<DWORD>(negative ? -v : v);
        if (integerForm) {
            // Dividing the magnitude cuts toward zero: -15 with divisor 10 shows -1.
            const LONGLONG shown = (negative ? -1 : 1) * static_cast<LONGLONG>(magnitude / divisor);
            wsprintfW(out, u"%ld", static_cast<LONG>(shown));
        } else {
            FormatDecimal(out, negative, magnitude / divisor, magnitude % divisor, divisor, padded);
        }
        return 1;
    }
    if (type == kDdmUint16 || type == kDdmUint32) {
        const DWORD v = Ddm_ValueToDword(type, value);
        if (integerForm) {
            wsprintfW(out, u"%lu", v / divisor);
        } else {
            FormatDecimal(out, false, v / divisor, v % divisor, divisor, padded);
        }
        return 1;
    }
    return 0;
}

}  // namespace

int Rule_FormatResourceString(HMODULE resources, WCHAR** out, int size, UINT id, ...) {
    if (!out) return 0;
    *out = nullptr;
    // The size has to be positive before LoadStringW sees it, since a buffer size of 0 makes that
    // function return a pointer to the resource instead of copying.
    if (size <= 0) size = kResourceTextChars;
    // The filling drops a piece that would not fit, so it runs in a scratch buffer larger than
    // any filled message, and the text counts only when it is shorter than size - 1.
    const int scratch = size > kScratchChars ? size : kScratchChars;
    GlobalPtr<WCHAR> filled(
        static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(scratch) * sizeof(WCHAR))));
    GlobalPtr<WCHAR> format(
        static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) * sizeof(WCHAR))));
    if (!filled || !format || LoadStringW(resources, id, format.get(), size) <= 0) return 0;
    va_list arguments;
    va_start(arguments, id);
    const int length = Sys_FormatPositional(filled.get(), scratch, format.get(), arguments);
    va_end(arguments);
    // An overlong message is refused, not cut. With size 1024, 1022 characters pass and 1023 fail.
    if (length >= size - 1) return 0;
    // The caller owns this block and has to free it as global memory; the scratch and format
    // buffers are released here on every path.
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) * sizeof(WCHAR)));
    if (!text) return 0;
    std::memcpy(text, filled.get(), static_cast<size_t>(length + 1) * sizeof(WCHAR));
    *out = text;
    return 1;
}

int Rule_FormatScaledNumber(int integerForm, WCHAR* out, WORD divisor, WORD type,
                            const void* value) {
    return FormatNumber(integerForm, out, divisor, type, value, true);
}

int Rule_FormatPlainNumber(int integerForm, WCHAR* out, WORD divisor, WORD type,
                           const void* value) {
    // Differs from the scaled form only for divisors above 10. With 100, 805 reads 8.5 here and
    // 8.05 there; with 10 the remainder is a single digit and both agree.
    return FormatNumber(integerForm, out, divisor, type, value, false);
}

int Rule_GetSettingText(int withSize, HMODULE resources, const RuleContext* context, WCHAR* out,
                        WORD ddmid, const ChangeRequest* value, const UnitMode& unit) {
    if (!context || !context->model || !out) return 0;
    out[0] = 0;
    // A request without a value pointer counts as no value and yields the name. The setting is
    // chosen by `ddmid`, not by the id inside the request.
    if (!value || !value->value) return NameText(resources, *context, ddmid, out);
    return ValueText(withSize, resources, *context, out, ddmid, *value, unit);
}

int Rule_FormatCustomPaperSize(HMODULE resources, const RuleContext* context, WORD code, WCHAR* out,
                               const UnitMode& unit) {
    LONG width = 0, length = 0;
    if (!context || !out || !Rule_GetCustomPaperSize(context, code, &width, &length)) return 0;
    WCHAR format[kSettingTextChars] = {};
    WCHAR w[kSettingTextChars] = {}, l[kSettingTextChars] = {};
    if (!unit.inch) {
        // Sizes are in tenths of a millimetre and shown as whole millimetres, so 2100 becomes 210
        // and leftover tenths are dropped.
        if (!LoadText(resources, kSizeInMillimetres, format) ||
            !Rule_FormatScaledNumber(1, w, 10, kDdmInt32, &width) ||
            !Rule_FormatScaledNumber(1, l, 10, kDdmInt32, &length)) {
            return 0;
        }
    } else {
        LONG wi = Sys_TenthMmToHundredthInch(width), li = Sys_TenthMmToHundredthInch(length);
        WORD divisor = 100;
        // 850 hundredths of an inch show as 8.50, or with one decimal as 85 tenths, 8.5. The extra
        // digit is cut, not rounded: 855 also gives 8.5.
        if (unit.oneDecimal) {
            wi /= 10;
            li /= 10;
            divisor = 10;
        }
        if (!LoadText(resources, kSizeInInches, format) ||
            !Rule_FormatScaledNumber(0, w, divisor, kDdmInt32, &wi) ||
            !Rule_FormatScaledNumber(0, l, divisor, kDdmInt32, &li)) {
            return 0;
        }
    }
    // wsprintfW takes no buffer size but writes at most 1024 characters, which this buffer holds;
    // CopyCut then shortens the result to the room of `out`.
    WCHAR text[kResourceTextChars] = {};
    wsprintfW(text, format, w, l);
    CopyCut(out, text);
    return 1;
}

int Rule_FormatTraySizeRange(HMODULE resources, ModelHandle* model, WORD kind, WORD key,
                             WCHAR* out) {
    if (!out) return 0;
    out[0] = 0;
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    const int range =
        Rule_GetTraySizeRange(model, kind, key, &minWidth, &minLength, &maxWidth, &maxLength);
    // Taking no user sizes is a valid answer, so it succeeds with the text left empty.
    if (range == kTrayTakesNoUserSizes) return 1;
    if (range != kTrayRangeOk) return 0;
    WCHAR format[kSettingTextChars] = {};
    if (!LoadText(resources, kTrayRangeText, format)) return 0;
    WCHAR text[kResourceTextChars] = {};
    // The order is both widths, then both lengths, each in whole millimetres, unlike the min and
    // max pairs that Rule_GetTraySizeRange fills. The casts match the int placeholders.
    wsprintfW(text, format, static_cast<int>(minWidth / 10), static_cast<int>(maxWidth / 10),
              static_cast<int>(minLength / 10), static_cast<int>(maxLength / 10));
    CopyCut(out, text);
    return 1;
}
