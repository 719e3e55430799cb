// The port status the spooler shows in its queue window, from the three status words of
// PrinterStatus through the port-status table.
#pragma once

#include "lm_monitor.h"

namespace lm {

// PrinterStatus: three u32 status words.
constexpr uint32_t kPrinterStatusSize = 12;

// The first row of the table that applies to the words: its port status and severity, or 0 and
// 0 when none does.
void Lm_LookUpPortStatus(const uint32_t words[3], DWORD* status, DWORD* severity);
BOOL Lm_WritePortStatus(LmPortContext* c, const uint32_t words[3]);
// Non-zero when the port status was written; words null: no status.
BOOL Lm_SetPortStatus(LmPortContext* c, LmStatusConnection* connection, const uint32_t* words);
int Lm_PublishPortStatus(LmPortContext* c);

}  // namespace lm
