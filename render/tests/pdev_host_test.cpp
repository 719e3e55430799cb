// The sample printer's renderer driven by the driver host with the JobDevmode of the printer's
// settings: GDI gets a real PDEV and surface of the page the model decides, and everything is
// taken down again when the job stops.
#include <windows.h>

#include <string>

#include "driver_host.h"
#include "pdev_fixture.h"
#include "plat/engine.h"
#include "plat/heaps.h"

namespace {

using PdevHost = PdevTest;

TEST_F(PdevHost, EnablesARealPdevAndReportsItsPage) {
    plat::host::JobSetup setup;
    setup.printer = u"Office";
    setup.devmode = devmode_;
    plat::host::PageDescription pages;
    plat::host::ParseError error;
    ASSERT_TRUE(plat::host::ParsePageDescription("page\n", &pages, &error));
    // The renderer is the host's alone from here.
    while (Rdr_DmaReferenceCount() > 0)
        Rdr_UnbindDmaLibrary();
    Sys_SetModuleHandle(nullptr);
    FreeLibrary(own_);
    own_ = nullptr;
    plat::host::JobReport report;
    plat::host::PrintJob(setup, pages, &report);
    const auto has = [&](const std::string& line) {
        for (const std::string& step : report.steps)
            if (step == line) return true;
        return false;
    };
    EXPECT_TRUE(has("DrvEnablePDEV: 4762x6817 pixels at 600 dpi, 1 bits a pixel, palette made"));
    EXPECT_TRUE(has("page 4961x7016 pixels, printable 202x289 mm from (99, 99)"));
    EXPECT_TRUE(has("DrvEnableSurface: 4762x6817, format 5, hooks 0x24eb"));
    EXPECT_TRUE(has("DrvDisablePDEV"));
    const plat::EngineObjectCounts left = plat::LiveEngineObjects();
    EXPECT_EQ(left.palettes + left.surfaces + left.devices, 0u);
    EXPECT_EQ(plat::LivePrivateHeaps(), 0u);
}

}  // namespace
