// The monitor's two logs, written only in debug mode: the daily event log in CSV form for the
// few events an administrator should see, and the free-form trace of the job-manager
// handshake. Neither ever fails its caller or changes the caller's last error.
#pragma once

#include <windows.h>

namespace lm {

enum LmEventType : int { kEventMessage = 1, kEventWarning = 2, kEventError = 3 };

// Always 1.
int Lm_WriteEventLog(const char* message, const char* source, int type);
// Each piece of the format is one conversion and the plain text after it; "%s" takes an ANSI
// text, "%S" a wide text, any other conversion a 32-bit number.
void Lm_Trace(const char* format, ...);

// The log folder as configured: used only when it is an absolute folder of a drive; the
// folder kept then ends in a backslash, else it is empty and nothing is logged.
void Lm_SetLogFolder(const char* folder);

}  // namespace lm
