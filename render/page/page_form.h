// The two form modes: form overlay executes the stream of a form file, defined once as "MACRO",
// on every content page; form creation writes the job's first page into that form file instead
// of printing it.
#pragma once

#include <windows.h>

struct Pdev;

inline constexpr const char* kFormStreamName = "MACRO";

// The form file of a name the job's settings give: a bare file name inside the forms folder,
// with the forms' extension. A new buffer of MAX_PATH + 1 characters the caller frees with
// GlobalFree, or null for a name that is not a bare file name or a path too long.
WCHAR* Rdr_BuildFormPath(const WCHAR* name);
// Form overlay, at the job's first output: the form file's stream defined for the pages.
int Rdr_DefineFormOverlay(Pdev* pdev);
// Form overlay, after each content page's BeginPage.
int Rdr_ExecuteFormOverlay(Pdev* pdev);
// Form overlay of a booklet, at the replay of each side: the stream defined before the side's
// BeginPage and executed after it, unless the side is blank.
int Rdr_DefineBookletSideForm(Pdev* pdev);
int Rdr_ExecuteBookletSideForm(Pdev* pdev);
// Form creation: the channel's output goes into a form file made for this job.
int Rdr_OpenFormFile(Pdev* pdev, WCHAR** path);
// Form creation at the document end: the held first page into the form file.
int Rdr_FinishFormCreation(Pdev* pdev);
