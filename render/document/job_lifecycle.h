// A print job through the document entry points and the guard every drawing call passes first.
// Nothing reaches the spool job when GDI opens the document or a page: the job starts lazily, at
// the first drawing call of the first page (or at DrvSendPage of a page on which nothing was
// drawn), so that the settings the interface library pushes after DrvStartDoc are in force when
// the PJL job header and the stream header are written.
#pragma once

#include <windows.h>

#include "render/device/job_options.h"
#include "render/draw/draw_port.h"

struct Pdev;

// The work of the document and page entry points.
BOOL Rdr_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL Rdr_StartPage(SURFOBJ* surface);
BOOL Rdr_SendPage(SURFOBJ* surface);
BOOL Rdr_EndDoc(SURFOBJ* surface, FLONG flags);

// DrvEndDoc's flag of an aborted document.
inline constexpr FLONG kEndDocAbort = 1;

int Rdr_JobInit(Pdev* pdev, HANDLE printer);
int Rdr_JobStartDocument(Pdev* pdev, const WCHAR* documentName, const WCHAR* secondName);
int Rdr_JobBeginOutput(Pdev* pdev);
int Rdr_JobStartPage(Pdev* pdev);
int Rdr_JobEndPage(Pdev* pdev);
int Rdr_JobEndDocument(Pdev* pdev);
int Rdr_JobAbort(Pdev* pdev);
int Rdr_JobCleanup(Pdev* pdev);
int Rdr_JobFreeObjects(Pdev* pdev);

int Rdr_IsJobOutputBegun(Pdev* pdev);
int Rdr_InitSessionRecord(Pdev* pdev, DWORD jobId);

// The paper blocks of PageSetup from the Pdev's papers.
int Rdr_FillPaperBlock(Pdev* pdev, PaperBlock* block, LONG* landscape, LONG* noStandardSize);
int Rdr_FillOutputPaperBlock(Pdev* pdev, PaperBlock* block);
int Rdr_RefreshPaperBlocks(Pdev* pdev);
// The paper blocks of PageSetup, the output paper and the current media source; 0 or -1.
int Rdr_LoadJobPaper(Pdev* pdev);
// The job-begin loader at the first output of a job; every step runs, -1 when any failed.
int Rdr_LoadJobSettings(Pdev* pdev, void* container, void* printerRecord);
