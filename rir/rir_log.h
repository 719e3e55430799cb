// The log session "RIR" that vqpsw's failures go to; made at the first failure, so that an
// importer's level and sinks apply to it as to vqpmc's own sessions.
#pragma once

#include "pmc_log.h"

namespace NRir {

inline void LogFailure(const char* call) {
    pmc_get_log_session("RIR");
    pmc_log_write("RIR", NPmcLogging::kError, "%s", call);
}

}  // namespace NRir
