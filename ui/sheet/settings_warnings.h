// Settings-change warnings and paper checks as the dispatch reaches them: the warnings a sheet
// opens with, the paper size reconciled with the printer's forms, and the pending WarningPair
// that the sheet state holds until it is shown.
#pragma once

#include <windows.h>

#include "core/rules/setting_texts.h"
#include "core/services/sheet_services.h"

struct RuleContext;
struct MarginQuad;
struct MarginHolder;
struct MessageContext;
struct ModelHandle;

// Every warning text is built in, or copied into, a buffer of this many characters.
inline constexpr int kWarningTextChars = 1024;
// The paper-code list of the margin check: slots, 0 empty.
inline constexpr int kMarginPaperSlots = 21;

// The pending warnings: two allocated texts, either may be null; made only when one exists.
struct WarningPair {
    WCHAR* text[2];
};

// Range tables of the conflict check: {first, last} pairs ended by {0, 0}.
struct SettingRange {
    WORD first;
    WORD last;
};
// What Sht_BuildChangeWarnings checks.
inline constexpr int kCheckConflicts = 0x1;
inline constexpr int kCheckLayout = 0x2;
// Answers of the checks.
inline constexpr int kConflictText = 4;
inline constexpr int kNothingToReport = 3;
inline constexpr int kCheckFailed = 1;
inline constexpr int kLayoutText = 11;
inline constexpr int kLayoutFits = 12;

// 0 when the warnings were already built for this sheet or one was posted, 1 otherwise.
int Sht_InitialSettingsCheck(HWND window, SheetSession* session);
// 1 with the pair (or null when nothing is to be said), 0 on failure (pair null).
int Sht_BuildChangeWarnings(HMODULE resources, HANDLE printer, ModelHandle* model, BYTE* settings,
                            BYTE* printerData, int conflictMode, int what, int paperCheck,
                            int messageId, const UnitMode& unit, HWND window, WarningPair** pair);
// 4 a conflict text was made, 3 nothing to report, 1 failure.
int Sht_CheckConflicts(int conflictMode, HMODULE resources, HANDLE printer, ModelHandle* model,
                       BYTE* settings, BYTE* printerData, int messageId, const UnitMode& unit,
                       WCHAR** text);
// 0 the paper setting is usable or was reset (8 listed), 1 failure.
int Sht_CheckPaperSetting(int reconcile, HANDLE printer, const RuleContext* context, WORD** ids,
                          WORD* count);
// 0 usable or replaced, 1 failure, 2 no form name.
int Sht_ReconcilePaperSize(HANDLE printer, RuleContext* context);
// 0 or the first failure code; changed settings are listed.
int Sht_ReapplyItemRules(HANDLE printer, const RuleContext* context, WORD** ids, WORD* count,
                         const SettingRange* ranges);
// 11 a text was made, 12 the layout fits, 1 failure.
int Sht_CheckLayoutFit(HMODULE resources, HANDLE printer, ModelHandle* model, BYTE* settings,
                       BYTE* printerData, const UnitMode& unit, WCHAR** text);
// 1 all fit, -1 some do not (listed at their positions), 0 failure.
int Sht_CheckPaperMargins(HANDLE printer, BYTE* settings, BYTE* printerData, ModelHandle* model,
                          int perUser, WORD codes[kMarginPaperSlots]);
// 1 fits, -1 does not, 0 failure. Stored flag set: the paper's stored margins against the
// given size {width, length}; clear: the given margins against the paper's size.
int Sht_CheckMarginFit(HANDLE printer, const RuleContext* context, WORD paperCode, int which,
                       const MarginQuad* margins, const LONG paperSize[2],
                       const MarginHolder* holder, int perUser, int stored);
// The custom-paper and margin dialogs' test of one edited value: 1 fits, -1 does not, 0 failure.
int Sht_CheckMarginsFitPaper(const MessageContext* context, const MarginQuad* margins,
                             WORD paperCode, int side, LONG value, int stored);
// The default margins written for every listed paper, per user or in the administrator's array,
// and setting 463 set to the per-user flag: 1/0.
int Sht_ResetPaperMargins(HANDLE printer, const RuleContext* context, int perUser,
                          const WORD codes[kMarginPaperSlots]);
// Text n (0 or 1) with status 0; null with status 1 for n above 1, null with status 0 for a
// null pair.
const WCHAR* Sht_GetWarningText(const WarningPair* pair, int n, int* status);
// 1 when the pair of margins named by `which` (0 sides 0 and 2, 1 sides 1 and 3) fits the
// paper dimension it lies across in the orientation (1 portrait, 2 landscape): their sum
// strictly smaller; -1 when it does not; 0 for a bad argument.
int Sht_MarginPairFits(const MarginQuad* margins, LONG orientation, int which, LONG width,
                       LONG length);
// The default margin with its unit ("4.6 mm"): 1 with a global block in *text, else 0.
int Sht_FormatDefaultMargin(HMODULE resources, WCHAR** text);
// A user paper size as its name and size: 1 with a global block in *text, else 0.
int Sht_FormatPaperSizeText(HMODULE resources, const RuleContext* context, WORD paperCode,
                            WCHAR** text);
// One line per listed paper, joined; appended to *text (append set; *text a buffer of
// kWarningTextChars), or formatted through the message id, or (id -3) given as it is.
int Sht_FormatMarginWarning(HMODULE resources, const RuleContext* context, int messageId,
                            const WORD codes[kMarginPaperSlots], WCHAR** text, int append);
// Appends `lines` to the text held in a kWarningTextChars buffer, cut to fit and terminated.
int Sht_AppendWarningLines(WCHAR* text, const WCHAR* lines);
// Frees both texts and the pair and clears the pointer; 1, or 0 for a null pointer.
int Sht_FreeWarnings(WarningPair** pair);
