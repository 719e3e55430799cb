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
// 1 once a write to the channel has failed.
int Rdr_OutputFailed(const Pdev* pdev);
