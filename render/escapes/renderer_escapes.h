// DrvEscape: the standard printer escapes, the application escapes and the private link through
// which the interface library reads and writes the renderer's job state
// (protocol/renderer_escape.h).
#pragma once

#include <windows.h>

ULONG Rdr_Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
