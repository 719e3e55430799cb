// Replay of a stored page: its raw bytes copied out unchanged and its control records turned
// back into operators, the BeginPage with the colour decided now and the tray chosen now, and
// for imposed pages the placement multiplied into every page transform.
#pragma once

#include <windows.h>

struct Pdev;
struct Matrix2x3;

// Replay flags.
inline constexpr DWORD kReplayBeginPage = 1;
inline constexpr DWORD kReplayEndPage = 2;
inline constexpr DWORD kReplaySecondOfSide = 4;
inline constexpr DWORD kReplayPlacement = 8;

// A page index that names no stored page: a blank side.
inline constexpr LONG kNoPartnerPage = -100;
inline constexpr LONG kNoTrayOverride = -1;

int Rdr_ReplayStoredPage(Pdev* pdev, LONG page, DWORD flags, const Matrix2x3* placement,
                         LONG partner, LONG colourMode, LONG tray);
// The page being stored ends and goes out at once, its colour now decided; its group closes.
int Rdr_ReplaySinglePage(Pdev* pdev);
// The colour code of a page, or of the two pages of one side, from their stored colours.
int Rdr_PairColourCode(Pdev* pdev, LONG page, LONG partner, LONG colourMode, BYTE* code);
