// The spool jobs the renderer writes: the bounded writer that hands bytes to the spooler, and
// the further RAW spool jobs it opens on its own printer (one per fax destination).
#pragma once

#include <windows.h>

// The spooler never gets more than this in one WritePrinter call.
inline constexpr DWORD kSpoolPieceSize = 1000000;
inline constexpr int kRawDocNameChars = 259;

// A started RAW job with its page open; null when the printer cannot be opened or the job or
// its page does not start (nothing is left open then).
HANDLE Rdr_SpoolOpenRaw(HANDLE printer, const WCHAR* documentName);
// 1 only when every byte was taken; a piece the spooler takes in part fails the whole write
// with 0 written.
BOOL Rdr_SpoolWrite(HANDLE printer, const void* bytes, DWORD count, DWORD* written);
BOOL Rdr_SpoolCloseRaw(HANDLE printer);
