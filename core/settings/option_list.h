// The choices of one setting as the property sheets show them: an OptionList with its style,
// value type and items. The feature handlers fill its header and hand out its items; the
// list builder owns the texts, values and icons.
#pragma once

#include <windows.h>

// List styles.
enum OptionStyle : WORD {
    kStyleNone = 0,
    kStyleOnOff = 1,  // two items, values 1 then 0
    kStyleList = 2,
    kStyleSingle = 3,
    kStyleMinMaxStep = 4,  // three items
    kStyleMinMax = 6,      // two items
};

inline constexpr int kNoOptionList = -1;  // item count of a setting without a list
inline constexpr int kItemTextChars = 256;

struct OptionItem {
    ULONGLONG value;  // a number inline, or an owned wide string's pointer
    WCHAR* text;
    HICON icon;
    HPALETTE palette;  // only for 256-colour pictures
};
static_assert(sizeof(OptionItem) == 32);

struct OptionList {
    WORD ddmid;
    WCHAR* name;
    WORD style;
    SHORT type;
    LONG count;
    OptionItem* items;
};
