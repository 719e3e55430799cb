// Steps of the job-begin loader that belong to the job lifecycle (job_lifecycle.cpp) and to the
// application escapes (app_escapes.cpp).
#pragma once

#include <windows.h>

struct Pdev;
struct AppEscapeState;

// Writes the overrides an application set by escape into the settings; 0 or -1.
int Rdr_ApplyAppEscOverrides(void* container, AppEscapeState* state);
// 1 when an application data block came with the job.
int Rdr_IsAppDataAttached(Pdev* pdev);
// The paper blocks of PageSetup, the output paper and the current media source; 0 or -1.
int Rdr_LoadJobPaper(Pdev* pdev);
