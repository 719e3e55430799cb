// Settings-change warnings and paper checks as the dispatch reaches them: the warnings a sheet
// opens with, the paper size reconciled with the printer's forms, and the pending WarningPair
// that the sheet state holds until it is shown.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

struct RuleContext;
struct MarginQuad;

// Every warning text is built in, or copied into, a buffer of this many characters.
inline constexpr int kWarningTextChars = 1024;
// The paper-code list of the margin check: slots, 0 empty.
inline constexpr int kMarginPaperSlots = 21;

// The pending warnings: two allocated texts, either may be null; made only when one exists.
struct WarningPair {
    WCHAR* text[2];
};

// 0 when the warnings were already built for this sheet or one was posted, 1 otherwise.
int Sht_InitialSettingsCheck(HWND window, SheetSession* session);
// 0 usable or replaced, 1 failure, 2 no form name.
int Sht_ReconcilePaperSize(HANDLE printer, RuleContext* context);
// Text n (0 or 1) with status 0; null with status 1 for n above 1, null with status 0 for a
// null pair.
const WCHAR* Sht_GetWarningText(const WarningPair* pair, int n, int* status);
// 1 when the pair of margins named by `which` (0 sides 0 and 2, 1 sides 1 and 3) fits the
// paper dimension it lies across in the orientation (1 portrait, 2 landscape): their sum
// strictly smaller; -1 when it does not; 0 for a bad argument.
int Sht_MarginPairFits(const MarginQuad* margins, LONG orientation, int which, LONG width,
                       LONG length);
// The given margins (stored flag clear) tested against the paper's size and the current
// orientation: 1 fits, -1 does not, 0 failure.
int Sht_CheckMarginFit(HANDLE printer, const RuleContext* context, WORD paperCode, int which,
                       const MarginQuad* margins, int stored);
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
