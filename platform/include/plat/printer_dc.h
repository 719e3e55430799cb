// Tests' and tools' side of a printer's device context: what its driver did at each step (the
// DDI device's lines, each escape and each document event with its answer), as it happens,
// and drawing calls played on the context.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

namespace plat::ddi {
struct DrawCall;
}

namespace plat {

// Every printer context of the process reports to this sink from the next call on; an empty
// function drops the lines.
void SetPrinterSteps(std::function<void(const std::string& step)> sink);

// A drawing call (plat/draw_calls.h) on a printer's context,
// in the surface's pixels, as GDI hands the driver a call it has already realised; `where`
// prefixes the step lines. FALSE for a context that is no printer's or outside a page.
BOOL DrawOnPrinter(HDC dc, const ddi::DrawCall& call, const std::string& where);

}  // namespace plat
