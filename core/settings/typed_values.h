// Typed values: a value type of the identifier table and an 8-byte value slot that holds a
// number at its start in its own width, or a pointer to a wide string or a LOGFONTW. The
// helpers every part of the settings model uses on them: sizes, numbers, storing, writing by
// DDMID, three-way comparison, value texts, the user paper size text and the preset colours.
#pragma once

#include <windows.h>

#include <cstring>

struct ModelHandle;

// Ddm_CompareValues: the two values cannot be compared (fonts, unknown types, no string).
inline constexpr SHORT kNotComparable = 2;

// The pointer a slot of type 6 or 9 holds.
inline const void* Ddm_SlotPointer(const void* slot) {
    const void* p = nullptr;
    std::memcpy(&p, slot, sizeof p);
    return p;
}
inline void Ddm_SetSlotPointer(void* slot, const void* p) {
    std::memcpy(slot, &p, sizeof p);
}

// Byte size of a value: the type's width; for a text the given size, or with -1 the bytes of
// the string in the slot with its terminator (0 without one); 0 for other type numbers.
LONG Ddm_ValueSize(const void* slot, WORD type, LONG size);
SHORT Ddm_ValueToShort(WORD type, const void* value);
LONG Ddm_ValueToInt(WORD type, const void* value);
DWORD Ddm_ValueToDword(WORD type, const void* value);
// Stores a number (value points to it) or a text pointer (value is the text) into a slot.
int Ddm_StoreValue(WORD type, void* slot, const void* value);
// Writes a slot's value by DDMID; size -1 takes the value's own size. 1 written, 0 not.
int Ddm_PutValue(WORD ddmid, void* container, void* printerRecord, LONG size, WORD type,
                 const void* slot);
// 0 equal, 1 a greater, -1 a smaller, kNotComparable.
SHORT Ddm_CompareValues(WORD type, const void* a, const void* b);

// The value as text in `text` of `capacity` characters (a longer string is cut); null for
// types without a text form.
WCHAR* Opt_FormatValue(WORD type, const void* value, WCHAR* text, int capacity);

// A user-defined paper size as the lists show it.
struct CustomPaperText {
    const WCHAR* name;
    LONG width;   // tenths of a millimetre
    LONG length;  // tenths of a millimetre
};
// unitFlags[0]: inch display; unitFlags[1]: one decimal digit instead of two. A new global
// block the caller frees, or null.
WCHAR* Opt_FormatCustomPaperName(HMODULE resources, const void* container,
                                 const void* printerRecord, const CustomPaperText* paper,
                                 const int unitFlags[2]);

// Colour of a colour choice (a COLORREF, 0x00BBGGRR). With index -1 the index is the
// value's place in the choice list 1-8; choice 8 has no colour.
int Opt_GetPresetColor(int value, DWORD* colour, int index);

// 1 monochrome, 2 colour, 0xFFFF when the model does not tell.
WORD Ddd_GetColorClass(ModelHandle* model);
