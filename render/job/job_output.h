// The job's use of the output channel: created at the document start, opened on the printer,
// closed at the document end (as completed or as failed) and destroyed at the job's clean-up;
// and the one door through which other code writes raw bytes into a running job.
#pragma once

#include <windows.h>

struct Pdev;

int Rdr_CreateOutput(Pdev* pdev);
int Rdr_DestroyOutput(Pdev* pdev);
int Rdr_OpenOutput(Pdev* pdev);
// A failed job's spool job is cancelled, so that none of it reaches the printer.
int Rdr_CloseOutput(Pdev* pdev, BOOL failed);
// 0 when all bytes were taken; -1 otherwise, also before job output has begun.
int Rdr_WriteJobBytes(Pdev* pdev, DWORD length, const void* bytes);
// A further RAW spool job of the job's printer, named as the document, becomes the channel's
// destination; -1 when it could not be started.
int Rdr_OpenRawJob(Pdev* pdev);
// Lets go of the channel's spool job: the document's own (`own`) is only detached, a further one
// is ended, or taken back when its destination failed.
int Rdr_CloseRawJob(Pdev* pdev, HANDLE own, BOOL failed);
// The channel goes back to the document's own spool job after the further ones.
int Rdr_ReturnToOwnJob(Pdev* pdev, HANDLE own);
// 1 once a write to the channel has failed.
int Rdr_OutputFailed(const Pdev* pdev);
