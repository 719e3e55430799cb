// Tests' and tools' side of a printer's device context: what its driver did at each step (the
// driver host's lines, each escape and each document event with its answer), as it happens.
#pragma once

#include <functional>
#include <string>

namespace plat {

// Every printer context of the process reports to this sink from the next call on; an empty
// function drops the lines.
void SetPrinterSteps(std::function<void(const std::string& step)> sink);

}  // namespace plat
