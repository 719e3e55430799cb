// The port's poll thread in its two forms (status poll and job watch), their start and stop,
// the reset after polling and the one-off refresh a "Refresh:" query asks for.
#pragma once

#include "lm_monitor.h"
#include "lm_vocabulary.h"

namespace lm {

// PJL that stops the printer's unsolicited status and that asks for its status once.
inline constexpr char kUStatusOff[] = "@PJL USTATUSOFF\r\n";
inline constexpr char kInfoStatus[] = "@PJL INFO STATUS\r\n";
constexpr DWORD kPollPeriodInJobMs = 3000;
constexpr DWORD kPollPeriodJobsListedMs = 3000;
constexpr DWORD kPollPeriodIdleMs = 4000;
constexpr DWORD kJobWatchPeriodMs = 3000;

BOOL Lm_StartPollThread(LmPortContext* c);
BOOL Lm_StartJobWatchThread(LmPortContext* c);
// Asks a running poll thread of either form to end and waits up to `ms` for it to let go, or
// until `alsoStop` (may be null) is set. TRUE when it has let go.
BOOL Lm_SignalPollStop(LmPortContext* c, DWORD ms, HANDLE alsoStop);
bool Lm_IsPollIdle(LmPortContext* c);
void Lm_PollStep(LmPortContext* c);
void Lm_EndPolling(LmPortContext* c);
void Lm_ResetAfterPoll(LmPortContext* c);
BOOL Lm_SendUStatusOff(LmPortContext* c);
LONG Lm_RefreshPrinter(LPCWSTR printerName, LmPortContext* c);
DWORD Lm_CountWaitingJobs(LmPortContext* c);
// The printer's jobs in the spooler, whatever their state; 0 also when they cannot be listed.
DWORD Lm_CountQueuedJobs(HANDLE printer);
// Sets or clears bits of PrinterExtStatus and publishes.
void Lm_SetExtStatusBits(LmPortContext* c, uint32_t bits, bool on);

}  // namespace lm
