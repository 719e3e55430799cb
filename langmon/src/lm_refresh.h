// Status refresh: whether the printer behind a port answers and is a model this build
// supports, asked through the port driver's device ID (parallel and USB ports) or over SNMP
// (Standard TCP/IP ports), the PJL replies queued on two-way ports, and the status variables'
// defaults for a printer that is silent or not supported.
#pragma once

#include "lm_monitor.h"

namespace lm {

// A printer is declared silent only after this many refreshes in a row without an answer,
// spread over at least this long: one missed answer of a busy printer is no reason to end its
// jobs.
constexpr int32_t kSilentAfterRefreshes = 3;
constexpr DWORD kSilentAfterMs = 20000;

// TRUE when a supported printer answered.
BOOL Lm_RefreshStatus(LmPortContext* c);
BOOL Lm_RefreshNetworkStatus(LmPortContext* c);
BOOL Lm_ReadReplies(LmPortContext* c);
// The model of a device-ID text against the supported-model table; sets the port's model mask.
BOOL Lm_CheckSupportedModel(LmPortContext* c, const char* deviceId);
// The device-ID acceptance rule: the text ends with ';' and trailing spaces, and holds no run of
// more than 256 spaces.
bool Lm_IsDeviceIdComplete(const char* text, size_t length);

void Lm_SetPrinterStatusIdle(LmPortContext* c, bool publish);
void Lm_ResetStatusDefaults(LmPortContext* c, bool publish);
void Lm_ResetDisplayVariables(LmPortContext* c, bool publish);
void Lm_ClearJobStatus(LmPortContext* c);
void Lm_UpdatePortOpenStatus(LmPortContext* c);

// Answering (no LMSTATE_NO_ANSWER, PrinterStatus word 2 without 0x100) and of this build's
// model.
bool Lm_IsAnsweringAndSupported(LmPortContext* c);

}  // namespace lm
