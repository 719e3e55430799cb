// Port I/O through the underlying monitor: starting and ending the underlying port, time-outs,
// the core write with flow control, the three job-data write strategies, buffered PJL writes
// with their pending buffer, reads, draining replies and a TCP/IP port's address. Callers hold
// the port mutex (except on shares) around every start, write, read and end.
#pragma once

#include "lm_monitor.h"

namespace lm {

BOOL Lm_StartUnderlyingPort(LmPortContext* c, LPWSTR printerName, DWORD jobId, DWORD level,
                            LPBYTE docInfo);
BOOL Lm_EndUnderlyingPort(LmPortContext* c);
BOOL Lm_StartStatusPort(LmPortContext* c);
BOOL Lm_SetPortTimeouts(LmPortContext* c);
BOOL Lm_ReadUnderlyingPort(LmPortContext* c, BYTE* buffer, DWORD size, DWORD* read);

BOOL Lm_WritePort(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written);
BOOL Lm_WriteWholeLookAhead(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written);
BOOL Lm_WriteChunkedLookAhead(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written);
BOOL Lm_WriteHoldBack(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written);
// Sends the hold-back window at the job's end.
BOOL Lm_FlushHoldBack(LmPortContext* c);
BOOL Lm_WriteBuffered(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written, bool keep,
                      bool knownPrinterOnly);

BOOL Lm_AppendPending(BYTE** buffer, uint32_t* count, const BYTE* data, DWORD length);
void Lm_DropPendingPrefix(BYTE** buffer, uint32_t* count, DWORD sent);
void Lm_DropPending(LmPortContext* c);

// Reads and discards what the printer has queued, bounded in bytes and time.
BOOL Lm_DrainReplies(bool pauseFirst, LmPortContext* c);
// The address of a TCP/IP port as ANSI text (caller frees), or null.
char* Lm_GetPortAddress(LPCWSTR portName);

}  // namespace lm
