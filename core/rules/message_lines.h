// The lines that the constraint messages list: a setting's name with its value, the conditions
// of the fired rules that held, the settings their actions write, and a list of settings with
// their current values. Lines are appended to one buffer of kLineBufferChars characters, a line
// feed between them; each builder answers the number of lines it added, or -1 when a text cannot
// be had or the buffer is full. A shown list keeps a setting from being listed twice.
#pragma once

#include <windows.h>

#include "core/rules/change_list.h"
#include "core/rules/setting_texts.h"

inline constexpr int kLineBufferChars = 512;
inline constexpr int kShownListRoom = 20;  // 0-terminated, so 19 settings

// Appends a DDMID unless present or the list is full.
void Rule_AddToShownList(WORD* shown, WORD ddmid);
bool Rule_IsShown(const WORD* shown, WORD ddmid);

// Appends resource string 706 with the setting's name and the value's text (the stored value
// when `value` is null), with the size range appended when `withSize`. A name beginning with
// "!" adds nothing.
int Rule_FormatNameValueLine(HMODULE resources, const RuleContext* context, WCHAR* lines,
                             WORD ddmid, const ChangeRequest* value, int withSize,
                             const UnitMode& unit);
// The condition lines of the fired kind-7 rules, then the settings named by conflict bits.
int Rule_FormatConditionLines(HMODULE resources, const RuleContext* context,
                              const ChangeRequest* request, const ChangeList* list, WCHAR* lines,
                              WORD* shown, const UnitMode& unit);
int Rule_FormatConflictBitLines(HMODULE resources, const RuleContext* context,
                                const ChangeRequest* request, const ChangeList* list, WCHAR* lines,
                                WORD* shown, const UnitMode& unit);
// The settings the fired kind-7 rules write, with the values they write. `outcomeByte`, when
// not 0, keeps only the rules whose flags word's low byte is that outcome.
int Rule_FormatActionLines(HMODULE resources, const RuleContext* context,
                           const ChangeRequest* request, const ChangeList* list, WCHAR* lines,
                           WORD outcomeByte, const UnitMode& unit);
// The listed settings with their current values; count 0: the list is 0-terminated.
int Rule_FormatSettingLines(HMODULE resources, const RuleContext* context, const WORD* ddmids,
                            int count, WCHAR* lines, const UnitMode& unit);
// Resource string 707 with the setting's name and current value text, in a new block.
int Rule_FormatSettingLine(WCHAR** out, HMODULE resources, const RuleContext* context, WORD ddmid,
                           const UnitMode& unit);
// The setting lines inside resource string `id`, or for kBareLines the lines alone in a
// 2048-byte block. 1 with a new block in *out, 0 with null (also when there are no lines).
inline constexpr int kBareLines = -3;
int Rule_FormatSettingList(WCHAR** out, HMODULE resources, const RuleContext* context,
                           const WORD* ddmids, int count, int id, const UnitMode& unit);
