// Tests' and tools' side of a printer's device context: what its driver did at each step (the
// driver host's lines, each escape and each document event with its answer), as it happens,
// and the page descriptions' drawing calls played on the context.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

namespace plat::host {
struct DrawCall;
}

namespace plat {

// Every printer context of the process reports to this sink from the next call on; an empty
// function drops the lines.
void SetPrinterSteps(std::function<void(const std::string& step)> sink);

// A page description's drawing call (tools/vqprint/host/page_description.h) on a printer's context,
// in the surface's pixels, as GDI hands the driver a call it has already realised; `where`
// prefixes the step lines. FALSE for a context that is no printer's or outside a page.
BOOL DrawOnPrinter(HDC dc, const host::DrawCall& call, const std::string& where);

}  // namespace plat
