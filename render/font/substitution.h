// Which device font prints a TrueType font: first the printer's substitution table, then, where
// the settings allow, a score of every device font against the TrueType font's character set,
// name and name group, pitch and family, italic and weight. The name groups are process-wide
// lists of equivalent face names; one of them is current.
#pragma once

#include <windows.h>

struct DeviceFontInfo;

// Answers of the lookups.
inline constexpr int kSubstituteFound = 2;
inline constexpr int kSubstituteNotFound = 1;
inline constexpr int kSubstituteNoMemory = 3;
inline constexpr int kSubstituteNoMetrics = 4;
inline constexpr int kSubstituteFailed = 5;
inline constexpr WORD kNoSubstitute = 0xFFFF;

// Kind 0 (7 groups), 1 (15 groups) or 2 (3 groups): 1, and the list becomes current; 0 for
// another kind.
int Fnt_SelectSubstitutionList(int kind);
// Mode 1: the current list's group count. Mode 2: a new global copy of name `position` of group
// `group` (both 0-based), or null past the group's last name; 0 for a group the list lacks or
// when memory is short.
int Fnt_GetSubstitutionEntry(int mode, DWORD* count, DWORD group, DWORD position, WCHAR** name);
// Case-insensitive comparison over the shorter text's length; -1 when either is null.
int Fnt_ComparePrefix(const WCHAR* a, const WCHAR* b);

// The TrueType font as the scoring sees it.
struct TrueTypeFace {
    const WCHAR* face;
    BYTE charSet;
    BYTE pitchAndFamily;
    USHORT weight;
    bool italic;
};
// From the font's metrics and its simulations (FO_SIM_ITALIC).
TrueTypeFace Fnt_TrueTypeFaceOf(const IFIMETRICS* metrics, FLONG fontType);

// What the lookups read of the Pdev: the device fonts' short records, and the slot of the
// printer's substitution table, which the first lookup that needs it loads from `printer`.
struct SubstitutionFonts {
    DWORD count;
    DeviceFontInfo* const* infos;  // null when the Pdev has no device-font tables
    void** table;
    HANDLE printer;
};

// The device font (an index into the short records) that the table or the scores choose.
int Fnt_LookupSubstitutionTable(const SubstitutionFonts& fonts, const TrueTypeFace& font,
                                WORD* index);
int Fnt_BestMatchDeviceFont(const SubstitutionFonts& fonts, const TrueTypeFace& font, WORD* index);

// With the TrueType option and TrueType handling settings: 0 with the index (or 0xFFFF:
// download the font), -1 on failure, 1 when the settings do not substitute device fonts.
int Fnt_FindSubstitute(const SubstitutionFonts& fonts, SHORT option, SHORT mode, FONTOBJ* font,
                       WORD* index);
