// Publication of the port's status variables to its status-manager connections: each changed
// record by the publisher of its kind, the snapshot for a connection that attaches, and the
// refresh categories a status manager asks about.
#pragma once

#include "lm_monitor.h"
#include "lm_reply_parser.h"

namespace lm {

// PrintingJobInfo2 after its job id and pages printed: colour and mono pages, then the four
// average coverages.
constexpr uint32_t kJobInfoColourPages = 296;
constexpr uint32_t kJobInfoMonoPages = 300;
constexpr uint32_t kJobInfoAverages = 304;
static_assert(kJobInfoAverages + 4 * sizeof(uint32_t) == kJobInfoSize);

// The words 1 bits of PrinterStatus with which every connection gets the real value, whatever
// its model: one mask for publication and for the attach snapshot.
constexpr uint32_t kRealStatusBits = 0x1F00;
// What a connection of another model gets: printer not supported by this monitor.
inline constexpr uint32_t kUnsupportedPrinterStatus[3] = {0, 0x200, 0};

// Under the port lock. The number of records published; -1 when the port has no table.
int Lm_PublishStatusVariables(LmPortContext* c);
// The snapshot for a connection that has just attached; -1 without table or connection.
int Lm_SendStatusVariables(LmPortContext* c, LmStatusConnection* connection);
// The OR of the refresh categories of the records named in `names` (separated by ';').
uint32_t Lm_ApplyRefreshStatus(const char* names, LmStatusConnection* connection, LmPortContext* c);

}  // namespace lm
