// GetPrinterDataFromPort: device-control requests passed on to the underlying monitor with the
// monitor's own rules, and the value queries the monitor answers itself (the polling control
// names and the "LM_" values).
#pragma once

#include "lm_monitor.h"
#include "lm_vocabulary.h"

namespace lm {

constexpr DWORD kIsWakeupAnswer = 330;
constexpr DWORD kLmDataStaleMs = 1000;
constexpr DWORD kSuspendWaitMs = 4000;
// The sizes in which the driver's reader takes the "LM_" values: a text as UTF-16 in a buffer
// of 512 bytes, a number in 4 bytes, a yes/no in 2.
constexpr DWORD kLmTextAnswerSize = 512;

BOOL Lm_GetPrinterDataFromPort(HANDLE port, DWORD code, LPCWSTR valueName, const BYTE* in,
                               DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned);
// A value query (control code 0): always FALSE, the last error telling an answer (87) from a
// size-only reply (122).
BOOL Lm_ValueQuery(LmPortContext* c, LPCWSTR valueName, BYTE* out, DWORD outSize, DWORD* returned);
BOOL Lm_IsLmDataStale(LmPortContext* c);
// 1 found, 0 not found. The answer's size is written to *returned in every found case.
int Lm_LookupLmValue(LmPortContext* c, LPCWSTR valueName, BYTE* out, DWORD outSize,
                     DWORD* returned);
BOOL Lm_PassThroughControl(LmPortContext* c, DWORD code, LPCWSTR valueName, const BYTE* in,
                           DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned);

}  // namespace lm
