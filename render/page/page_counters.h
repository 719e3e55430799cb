// What the page events do for N-up, duplex, covers, inserts and per-page colour: the counters,
// the sheet's state and media, blank pages, the attribute values of each BeginPage, and the
// choice of whether a physical page is held in the page store for later replay.
#pragma once

#include <windows.h>

#include "render/device/job_options.h"
#include "render/device/job_state.h"

struct Pdev;

// Store kinds of a page.
inline constexpr WORD kKindSkippedBack = 0x02;
inline constexpr WORD kKindColour = 0x04;
inline constexpr WORD kKindHeldColour = 0x06;
inline constexpr WORD kKindPoster = 0x26;
inline constexpr WORD kKindBooklet = 0x3E;
inline constexpr WORD kStoreGroupRecords = 80;

// BeginPage colour codes.
inline constexpr BYTE kColourCodeMonochrome = 1;
inline constexpr BYTE kColourCodeColour = 2;
inline constexpr BYTE kColourCodeFixed = 3;

// The tray that stands for "the output paper changed".
inline constexpr WORD kTrayPaperChange = 7;

// 1 when the logical page filled the physical page.
int Rdr_CountLogicalPage(JobState* state, const JobOptions* options);
int Rdr_CountPhysicalPage(JobState* state, const JobOptions* options);
void Rdr_CountSheet(JobState* state, const JobOptions* options);

int Rdr_BeginSheetState(Pdev* pdev);
int Rdr_CheckMediaChange(Pdev* pdev, int* changed, int* tray7);

int Rdr_BeginPosterSheet(Pdev* pdev);
int Rdr_BeginBookletGroup(Pdev* pdev);
int Rdr_BeginBookletPage(Pdev* pdev);
int Rdr_BeginColourPage(Pdev* pdev);
int Rdr_BeginCopyPage(Pdev* pdev);
int Rdr_EnsureCopyGroup(Pdev* pdev);
// A skipped duplex back side while pages are held: a stored page of its own.
int Rdr_BeginSkippedBackPage(Pdev* pdev);
int Rdr_EndStoredSheet(Pdev* pdev);
int Rdr_EndColourPage(Pdev* pdev);
// At every drawing call: a page held only for its colour decision goes out as soon as the
// decision is taken.
int Rdr_EarlyReplayCheck(Pdev* pdev);

int Rdr_InsertBlankPage(Pdev* pdev, WORD tray);

int Rdr_GetPageColourCode(Pdev* pdev, BYTE* code);
int Rdr_GetBlankPageColourCode(Pdev* pdev, BYTE* code);
int Rdr_GetMediaSourceCode(Pdev* pdev, WORD tray, BYTE* code);
int Rdr_GetMediaSize(Pdev* pdev, const PaperBlock* outputPaper, BYTE* code, FLOAT customSize[2]);

// Whether two paper blocks name the same paper (code, width and length).
int Rdr_SamePaperBlock(const PaperBlock* a, const PaperBlock* b);
int Rdr_PaperBlocksDiffer(const PaperBlock* a, const PaperBlock* b);
