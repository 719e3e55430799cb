// The page event machine: GDI knows only pages; the renderer opens and closes logical pages (what
// the application draws between DrvStartPage and DrvSendPage) and physical sheet sides (a PCL XL
// BeginPage ... EndPage carrying one or more logical pages), picks each sheet's tray, adds blank
// back sides and leaves an event note in the stream at every step.
#pragma once

#include <windows.h>

struct Pdev;

// Event notes by number.
enum PageEvent : int {
    kEventStartPage = 1,
    kEventEndPhysical = 2,
    kEventEndLogical = 3,
    kEventEndJob = 4,
    kEventEndJobWithoutEndPage = 6,
    kEventEndJobWithLeftNup = 7,
    kEventSkipBackface = 8,
};

// Kinds of the blank back side question.
inline constexpr int kBackForMediaChange = 0;
inline constexpr int kBackAtDocumentEnd = 1;
inline constexpr int kBackOfCover = 2;

int Rdr_BeginLogicalPage(Pdev* pdev);
int Rdr_EndLogicalPage(Pdev* pdev);
int Rdr_BeginSheet(Pdev* pdev);
int Rdr_EndSheet(Pdev* pdev);
int Rdr_SkipBackface(Pdev* pdev, BOOL force);
int Rdr_NeedsBlankBackSide(Pdev* pdev, int kind);
int Rdr_InsertBlankBackForPage(Pdev* pdev);
int Rdr_InsertBlankBackForTray(Pdev* pdev, WORD tray);
int Rdr_SelectMediaSource(Pdev* pdev, void* container, WORD* tray);
// A cover asked for from a tray the model has no MediaSource for comes from the job's own tray.
int Rdr_TakeCoverFromJobTray(Pdev* pdev, void* container);
int Rdr_BeginContentPage(Pdev* pdev);
int Rdr_BeginBlankPage(Pdev* pdev, WORD tray);
int Rdr_SetLogicalPageCtm(Pdev* pdev);
int Rdr_DrawCellDecorations(Pdev* pdev);
int Rdr_NoteEvent(Pdev* pdev, int event);
