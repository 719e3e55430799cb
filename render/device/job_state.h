// The state of the running job inside the Pdev: the job and page-store flag words, the page
// counters of the sheet being built and the few drawing modes the escapes set. Zeroed at job
// init and carried whole to the Pdev that replaces another at DrvResetPDEV.
#pragma once

#include <windows.h>

#include <cstddef>

// Job flag word.
inline constexpr DWORD kJobDocumentOpen = 0x1;
inline constexpr DWORD kJobOutputBegun = 0x2;
inline constexpr DWORD kJobSheetOpen = 0x4;
inline constexpr DWORD kJobLogicalPageOpen = 0x8;
inline constexpr DWORD kJobResetBetweenPages = 0x40;
inline constexpr DWORD kJobAborted = 0x8000;

struct JobState {
    DWORD jobFlags;
    DWORD storeFlags;
    LONG pageColourState;
    // Page counters.
    WORD sheetsDone;
    WORD sidesDone;
    WORD logicalPages;
    WORD totalLogicalPages;
    WORD cellIndex;
    WORD sideIndex;
    WORD groupStart;
    WORD groupSize;
    DWORD sheetFlags;
    LONG decorationPage;
    LONG watermarkMode;
    LONG annotation;
};
static_assert(offsetof(JobState, sheetsDone) == 12 && offsetof(JobState, sheetFlags) == 28);
static_assert(sizeof(JobState) == 44);

// 0, or -1 on null.
int Rdr_ClearJobState(JobState* state);

struct Pdev;
// At DrvResetPDEV: -1 when either Pdev's job was aborted or a logical page is open; otherwise
// the job is marked to recompute its paper blocks at the next page.
int Rdr_JobMarkReset(Pdev* newPdev, Pdev* oldPdev);
