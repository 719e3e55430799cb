// A printer's device context as its two files see it: the printer, its interface library and
// DDI device, where the document stands, and the path the application is building.
#pragma once

#include <memory>

#include "plat/gdi_ddi_device.h"
#include "win/printer_ui.h"
#include "win/types.h"

namespace plat::dc {

struct PrinterContext {
    HANDLE printer = nullptr;
    HMODULE library = nullptr;  // the interface library; none: no events are sent
    PFN_DrvDocumentEvent event = nullptr;
    std::unique_ptr<ddi::Device> device;
    int page = 0;  // pages started in the document
    bool inPage = false;
    // BeginPath to EndPath builds `path`; after EndPath it waits for the call that uses it.
    bool pathOpen = false;
    bool pathEnded = false;
    ddi::PathData path;
};

}  // namespace plat::dc
