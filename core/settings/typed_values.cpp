// Typed value helpers and value texts. Numbers sit at the start of the 8-byte slot in their
// own width (little-endian), so a narrower read of a wider slot sees the low part, as the
// settings records store them.
#include "core/settings/typed_values.h"

#include <algorithm>
#include <array>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "setting_table.h"

namespace {

// Texts of the resource module that make up a user paper size's display.
constexpr UINT kSizeInMillimetresStringId = 703;
constexpr UINT kSizeSeparatorStringId = 2009;
constexpr UINT kSizeInInchesStringId = 9247;
constexpr int kTemplateChars = 256;  // at most 255 characters and the terminator
constexpr int kAppendedChars = 64;   // separator and filled template, at most
// The longest text put here is two 32-bit numbers with a point between them, 10 + 1 + 10
// characters and the terminator, so 22 of the 24 are the most in use.
constexpr int kNumberChars = 24;

// COLORREF of the colour choices 1-7; choice 8 has none.
constexpr std::array<DWORD, 7> kPresetColours = {0x000033FF, 0x003399FF, 0x0000CCFF, 0x00658963,
                                                 0x00CC6633, 0x0093518D, 0x00000000};
// One more than the table holds: choice 8 passes the range test on the value but then fails the
// one on the index.
constexpr int kColourChoices = 8;

// Copying the bytes lets a value be read at any alignment; the caller must have sizeof(T) readable
// bytes there.
template <class T>
T Load(const void* value) {
    T v{};
    std::memcpy(&v, value, sizeof v);
    return v;
}

int TextLength(const WCHAR* text) {
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// The capacity counts the terminator and must be at least 1, since 0 would turn the length into -1
// and the copy size into a huge number. The two buffers must not overlap.
void CopyCut(WCHAR* to, const WCHAR* from, int capacity) {
    const int n = std::min(TextLength(from), capacity - 1);
    std::memcpy(to, from, static_cast<size_t>(n) * sizeof(WCHAR));
    to[n] = 0;
}

// The first flag chooses inches over millimetres, the second one decimal over two. Millimetres
// drop the tenth, so 2159 gives "215". In inches a fraction of 5 prints as "8.5" with the second
// flag and "8.05" without it, so the split and the format must use the same flag.
void FormatLength(LONG tenthMm, const int unitFlags[2], WCHAR* out) {
    if (unitFlags[0] == 0) {
        wsprintfW(out, u"%u", static_cast<unsigned>(tenthMm / 10));
        return;
    }
    LONG whole = 0, fraction = 0;
    Sys_SplitHundredths(unitFlags[1], Sys_TenthMmToHundredthInch(tenthMm), &whole, &fraction);
    wsprintfW(out, unitFlags[1] ? u"%u.%u" : u"%u.%02u", static_cast<unsigned>(whole),
              static_cast<unsigned>(fraction));
}

}  // namespace

LONG Ddm_ValueSize(const void* slot, WORD type, LONG size) {
    if (type == kDdmFont) return static_cast<LONG>(kLogFontSize);
    if (type == kDdmText) {
        if (size != -1) return size;
        const auto* text = slot ? static_cast<const WCHAR*>(Ddm_SlotPointer(slot)) : nullptr;
        // Bytes including the terminator: "A4" gives (2 + 1) * 2 = 6. A null text gives 0.
        return text ? (TextLength(text) + 1) * 2 : 0;
    }
    return static_cast<LONG>(Ddm_TypeWidth(type));
}

// Wider numbers are cut to their low 16 bits: 0x00012345 gives 0x2345, and an unsigned 40000 comes
// back as -25536. A byte is never negative.
SHORT Ddm_ValueToShort(WORD type, const void* value) {
    if (!value) return 0;
    if (type == kDdmByte) return Load<BYTE>(value);
    if ((type >= kDdmFlag32 && type <= kDdmUint32) || type == kDdmLong32) return Load<SHORT>(value);
    return 0;
}

// The type decides how a narrow value is widened: the bytes FF FF give -1 as kDdmInt16 but 65535
// as kDdmUint16. Texts, fonts and null give 0, which a caller can't tell from a stored 0.
LONG Ddm_ValueToInt(WORD type, const void* value) {
    if (!value) return 0;
    switch (type) {
        case kDdmFlag32:
        case kDdmInt32:
        case kDdmUint32:
        case kDdmLong32:
            return Load<LONG>(value);
        case kDdmInt16:
            return Load<SHORT>(value);
        case kDdmUint16:
            return Load<WORD>(value);
        case kDdmByte:
            return Load<BYTE>(value);
        default:
            return 0;
    }
}

DWORD Ddm_ValueToDword(WORD type, const void* value) {
    return static_cast<DWORD>(Ddm_ValueToInt(type, value));
}

int Ddm_StoreValue(WORD type, void* slot, const void* value) {
    if (!slot || !value) return 0;
    if (type == kDdmText) {
        // The slot takes the pointer, not the characters, so the text must outlive the slot's use.
        Ddm_SetSlotPointer(slot, value);
        return 1;
    }
    const size_t width = type == kDdmFont ? 0 : Ddm_TypeWidth(type);
    if (width == 0) return 0;
    // Clears what a wider earlier value left, so a byte 5 stored over 0x12345678 reads as 5 at 32
    // bits too. The value must not lie in the slot itself, or it is wiped before the copy.
    std::memset(slot, 0, 4);
    std::memcpy(slot, value, width);
    return 1;
}

int Ddm_PutValue(WORD ddmid, void* container, void* printerRecord, LONG size, WORD type,
                 const void* slot) {
    if (!slot) return 0;
    // A size of -1 asks for the size to be worked out here, so the engine gets a real byte count.
    if (size == -1) size = Ddm_ValueSize(slot, type, -1);
    // The engine takes a text or font as a pointer to its pointer, which is what the slot holds.
    return Ddm_SetValue(ddmid, container, printerRecord, type, size, slot) == kDdmOk ? 1 : 0;
}

// Gives 1, 0 or -1, with both slots read as the same type. Fonts, unknown types and null give
// kNotComparable, which callers must test for before using the result as an order.
SHORT Ddm_CompareValues(WORD type, const void* a, const void* b) {
    if (!a || !b) return kNotComparable;
    const auto order = [](auto x, auto y) -> SHORT { return x == y ? 0 : (x > y ? 1 : -1); };
    switch (type) {
        case kDdmByte:
            return order(Load<BYTE>(a), Load<BYTE>(b));
        case kDdmUint16:
            return order(Load<WORD>(a), Load<WORD>(b));
        case kDdmUint32:
            return order(Load<DWORD>(a), Load<DWORD>(b));
        case kDdmInt16:
            return order(Load<SHORT>(a), Load<SHORT>(b));
        case kDdmFlag32:
        case kDdmInt32:
        case kDdmLong32:
            return order(Load<LONG>(a), Load<LONG>(b));
        case kDdmText: {
            const auto* x = static_cast<const WCHAR*>(Ddm_SlotPointer(a));
            const auto* y = static_cast<const WCHAR*>(Ddm_SlotPointer(b));
            if (!x || !y) return kNotComparable;
            // Stops at the first difference or the common end, so "A4" against "A4R" compares the
            // terminator with 'R' and gives -1. The order is by character code, case included.
            for (; *x != 0 && *x == *y; ++x, ++y) {
            }
            return order(static_cast<WORD>(*x), static_cast<WORD>(*y));
        }
        default:
            return kNotComparable;
    }
}

// Text that doesn't fit is cut without notice: 1234 with a capacity of 3 becomes "12". On a null
// return the buffer is left as it was.
WCHAR* Opt_FormatValue(WORD type, const void* value, WCHAR* text, int capacity) {
    if (!value || !text || capacity <= 0) return nullptr;
    WCHAR number[kNumberChars] = {};
    switch (type) {
        case kDdmFlag32:
        case kDdmLong32:
        case kDdmInt16:
        case kDdmUint16:
        case kDdmByte:
            wsprintfW(number, u"%d", Ddm_ValueToInt(type, value));
            break;
        case kDdmInt32:
        case kDdmUint32:
            wsprintfW(number, u"%ld", Ddm_ValueToInt(type, value));
            break;
        case kDdmText: {
            const auto* s = static_cast<const WCHAR*>(Ddm_SlotPointer(value));
            if (!s) return nullptr;
            CopyCut(text, s, capacity);
            return text;
        }
        default:
            return nullptr;
    }
    CopyCut(text, number, capacity);
    return text;
}

// The caller owns the returned text and must release it with GlobalFree. The container and the
// printer record are only tested for null.
WCHAR* Opt_FormatCustomPaperName(HMODULE resources, const void* container,
                                 const void* printerRecord, const CustomPaperText* paper,
                                 const int unitFlags[2]) {
    if (!resources || !container || !printerRecord || !paper || !paper->name || !unitFlags)
        return nullptr;
    const int nameLength = TextLength(paper->name);
    WCHAR width[kNumberChars] = {}, length[kNumberChars] = {};
    FormatLength(paper->width, unitFlags, width);
    FormatLength(paper->length, unitFlags, length);

    WCHAR separator[kTemplateChars] = {}, sizeTemplate[kTemplateChars] = {};
    const UINT templateId = unitFlags[0] ? kSizeInInchesStringId : kSizeInMillimetresStringId;
    if (LoadStringW(resources, kSizeSeparatorStringId, separator, kTemplateChars) <= 0 ||
        LoadStringW(resources, templateId, sizeTemplate, kTemplateChars) <= 0) {
        return nullptr;
    }
    // The separator and the filled template are joined, then cut to what the text holds.
    WCHAR appended[2 * kTemplateChars + 2 * kMaxFormatPieces * kNumberChars] = {};
    const int separatorLength = TextLength(separator);
    std::memcpy(appended, separator, static_cast<size_t>(separatorLength) * sizeof(WCHAR));
    const int room = static_cast<int>(std::size(appended)) - separatorLength;
    Sys_FormatPositionalVa(appended + separatorLength, room, sizeTemplate, width, length);

    // The name is kept whole and only the size part is cut: a name of 10 characters gets 10 + 64 +
    // 1 = 75 characters, the last for the terminator.
    const size_t chars = static_cast<size_t>(nameLength) + kAppendedChars + 1;
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    if (!text) return nullptr;
    std::memcpy(text, paper->name, static_cast<size_t>(nameLength) * sizeof(WCHAR));
    CopyCut(text + nameLength, appended, kAppendedChars + 1);
    return text;
}

// An index other than -1 overrides the value. Value 3 becomes index 2 and gives 0x0000CCFF. Choice
// 7 is black, a valid 0, so only the return value tells whether a colour was found.
int Opt_GetPresetColor(int value, DWORD* colour, int index) {
    if (!colour) return 0;
    if (index == -1) index = (value >= 1 && value <= kColourChoices) ? value - 1 : -1;
    if (index < 0 || index >= static_cast<int>(kPresetColours.size())) return 0;
    *colour = kPresetColours[static_cast<size_t>(index)];
    return 1;
}

WORD Ddd_GetColorClass(ModelHandle* model) {
    return Ddd_ReadColorClass(model);
}
