// The PCL XL stream of one job: the output channel its bytes go to, the graphics-state values
// last sent (so unchanged state is not sent again), and what a page transform is sent from (the
// sheet's orientation code and the document's page-transform memory). The Pdev owns one; the
// writer needs nothing else of it, so a stream over a channel is all a test of the writer builds.
#pragma once

#include <windows.h>

#include <cstddef>

#include "render/xl/xl_state_cache.h"

struct OutputChannel;
struct CtmState;

// Orientation codes of a sheet; any other value means upright.
enum XlOrientation : LONG {
    kXlUpright = 0,
    kXlTurned180 = 2,
    kXlTurned90 = 3,
    kXlTurned270 = 4,
};

struct XlStream {
    OutputChannel* output;  // the job's channel; null until the job has one
    CtmState* ctmState;     // the document's page transform; null outside a document
    LONG orientation;       // XlOrientation: the turn ahead of every page default CTM
    XlStateCache state;
};
#if defined(__LP64__)
static_assert(offsetof(XlStream, ctmState) == 8 && offsetof(XlStream, orientation) == 16);
static_assert(offsetof(XlStream, state) == 20 && sizeof(XlStream) == 3016);
#endif
