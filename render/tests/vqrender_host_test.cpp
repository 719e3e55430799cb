// vqrender driven as GDI drives it: the driver host loads the library by name from the driver
// folder of a printer, enables the driver, asks for a PDEV, and takes everything down again,
// with the trace lines of each entry it called and nothing left behind.
#include <windows.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "driver_host.h"
#include "machine_test.h"
#include "plat/engine.h"
#include "plat/library.h"
#include "plat/spooler.h"

namespace {

class VqrenderHost : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        for (const auto& [file, name] :
             {std::pair<std::string, std::u16string>{VQRENDER_FILE, u"vqrender.dll"},
              {VQ_DDM_FILE, u"vqddm.dll"}}) {
            DWORD error = 0;
            ASSERT_TRUE(
                plat::InstallModule(file, std::u16string(plat::kDriverFolder) + name, &error))
                << error;
        }
        plat::PrinterSetup printer;
        printer.name = u"Office";
        printer.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
        setup_.printer = u"Office";
        setup_.devmode.assign(5464, 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(setup_.devmode.data());
        devmode->dmSize = 220;
        devmode->dmDriverExtra = 5244;
        setup_.devmode[5440] = 24;
    }

    plat::host::JobSetup setup_;
};

TEST_F(VqrenderHost, LoadsTheRendererByNameAndTakesItDownOnEveryPath) {
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/vqdrv.cfg", "[LOG]\nLog=3\n");
    plat::host::PageDescription pages;
    plat::host::ParseError error;
    ASSERT_TRUE(plat::host::ParsePageDescription("page\n", &pages, &error));
    plat::host::JobReport report;
    EXPECT_FALSE(plat::host::PrintJob(setup_, pages, &report));
    ASSERT_GE(report.steps.size(), 5u);
    EXPECT_EQ(report.steps[0],
              "loaded C:\\Windows\\System32\\spool\\drivers\\x64\\3\\vqrender.dll");
    EXPECT_EQ(report.steps[1], "DrvEnableDriver(0x30100) answered 1: version 0x20000, 25 entries");
    // The printer's model data is not in the driver folder.
    EXPECT_EQ(report.failure.rfind("DrvEnablePDEV answered no PDEV", 0), 0u) << report.failure;
    // The printer's context says last that it was not made.
    ASSERT_GE(report.steps.size(), 3u);
    EXPECT_EQ(report.steps.end()[-3], "DrvDisableDriver");
    EXPECT_EQ(report.steps.end()[-2], "unloaded the driver");
    EXPECT_EQ(report.steps.back().rfind("the printer's context was not made: DrvEnablePDEV", 0), 0u)
        << report.steps.back();
    EXPECT_EQ(GetModuleHandleW(u"vqrender.dll"), nullptr);

    // The glyph set built at enable went with the disable.
    const auto calls = plat::EngineCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "EngComputeGlyphSet");
    EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(calls[0].result)), 0u);
    const plat::EngineObjectCounts left = plat::LiveEngineObjects();
    EXPECT_EQ(left.palettes + left.surfaces + left.devices, 0u);

    EXPECT_EQ(ReadDriveFile("DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt"),
              "IN <<DrvEnableDriver\nOUT>>DrvEnableDriver RetValue = 1\n\n"
              "IN <<DrvEnablePDEV\nOUT>>DrvEnablePDEV RetValue = 0x00000000\n\n"
              "IN <<DrvDisableDriver\nOUT>>DrvDisableDriver\n\n");
}

}  // namespace
