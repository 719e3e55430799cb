// The texts of the six settings-summary tooltips: groups of the layout snapshot's settings in
// words, one line per setting ("name: value"), kept per sheet in the SheetState.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/pictures/layout_snapshot.h"

struct SheetState;

inline constexpr int kSummaryEntries = 6;
inline constexpr int kSummaryTextChars = 256;
inline constexpr UINT kFirstSummaryTool = 7000;

struct SummaryEntry {
    DWORD shown;
    WCHAR text[kSummaryTextChars];
};
static_assert(offsetof(SummaryEntry, text) == 4 && sizeof(SummaryEntry) == 516);

struct SummaryIconData {
    SummaryEntry entries[kSummaryEntries];
};
static_assert(sizeof(SummaryIconData) == 6 * 516);

// The tool rectangle of entry j relative to the summary control's top-left corner.
RECT Sht_SummaryCell(int entry);

int Sht_FreeSummaryIconData(SheetState* state);
int Sht_BuildSummaryTexts(HWND dialog, BYTE* settings, SummaryIconData* data);
// Each entry from the snapshot; the source gives the model, printer and settings the value
// names are looked up with.
int Sht_SummaryText0(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
int Sht_SummaryText1(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
int Sht_SummaryText2(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
int Sht_SummaryText2Alt(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                        SummaryEntry* entry);
int Sht_SummaryText3(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
int Sht_SummaryText4(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
int Sht_SummaryText5(HWND dialog, const LayoutSource& source, const LayoutSnapshot& snapshot,
                     SummaryEntry* entry);
// Appends "name: value" to `text` (256 characters): 1, 0 without the feature or an item of the
// value. `nameId` 0 takes the model's display name.
int Sht_AppendSettingLine(HWND dialog, ModelHandle* model, WORD ddmid, UINT nameId, WCHAR* text,
                          LONG value);
int Sht_AppendSummarySeparator(WCHAR* text);
int Sht_ClearSummaryEntry(SummaryEntry* entry);
