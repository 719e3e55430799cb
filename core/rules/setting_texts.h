// The texts of the constraint messages: a resource string filled positionally into a new block,
// the display name and value text of a setting, numbers shown scaled by a divisor, the size
// of a user-defined paper and the user-size range of a tray or bin. Every text comes from the
// resource module by string id.
#pragma once

#include <windows.h>

#include "core/model/model_file.h"
#include "core/rules/rule_values.h"

// Characters of a setting text (name or value).
inline constexpr int kSettingTextChars = 128;
// Default size of Rule_FormatResourceString when the caller gives 0 or less.
inline constexpr int kResourceTextChars = 1024;

// Unit mode of a sheet, as Sht_GetUnitMode fills it: [0] inch display, [1] one decimal digit.
struct UnitMode {
    int inch = 0;
    int oneDecimal = 0;
};

// 1 with a new global-memory text in *out, 0 with null: the resource string `id` filled with
// the arguments (each a wide string or a number, as its placeholder says). The text must be
// shorter than size - 1 characters.
int Rule_FormatResourceString(HMODULE resources, WCHAR** out, int size, UINT id, ...);

// A number shown divided by `divisor`: whole (integerForm 1) or with the divisor's places.
// `value` points at the number in its type's width (a wide string for type 6). The text goes
// into `out` of kSettingTextChars characters; 1, or 0 for a type without a form.
int Rule_FormatScaledNumber(int integerForm, WCHAR* out, WORD divisor, WORD type,
                            const void* value);
// As above for divisor 1; a larger divisor shows "%lu.%lu" with the remainder unpadded.
int Rule_FormatPlainNumber(int integerForm, WCHAR* out, WORD divisor, WORD type, const void* value);

// Without a value: the setting's display name; with one: the value's text. `withSize` appends
// the tray's or bin's size range where the setting has one. `out` holds kSettingTextChars
// characters; the text ends at its first line break. 1, or 0 when no text can be had.
int Rule_GetSettingText(int withSize, HMODULE resources, const RuleContext* context, WCHAR* out,
                        WORD ddmid, const ChangeRequest* value, const UnitMode& unit);

// The size of a custom paper code in the unit mode (resource string 703 or 9247), into `out`
// of kSettingTextChars characters; 1 or 0.
int Rule_FormatCustomPaperSize(HMODULE resources, const RuleContext* context, WORD code, WCHAR* out,
                               const UnitMode& unit);
// The user-size range of an input tray (kind 5) or output bin (kind 6) in resource string
// 704; 1 with the text, 1 with an empty text when the tray takes no user sizes, 0 on a failure.
int Rule_FormatTraySizeRange(HMODULE resources, ModelHandle* model, WORD kind, WORD key,
                             WCHAR* out);
