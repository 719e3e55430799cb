// The driver host as a rendering library sees it: a logging test driver installed as the
// printer's renderer receives the calls of a print job in GDI's order, with engine objects
// built from the page description, and everything is taken down again on every path.
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "driver_host.h"
#include "machine_test.h"
#include "plat/engine.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

using plat::host::JobReport;
using plat::host::JobSetup;
using plat::host::PageDescription;
using plat::host::ParseError;
using Lines = std::vector<std::string>;

typedef const std::vector<std::string>* (*LogProc)();
typedef void (*ConfigureProc)(bool failEnablePdev, int failStartPage, FLONG hooks);

constexpr FLONG kAllHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                            HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                            HOOK_STRETCHBLTROP;

class DriverHost : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        const std::u16string path = folder + u"vqtestdrv.dll";
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQ_TESTDRV_PATH, path, &error)) << error;
        // The interface library, which hears the job's document events, and what it reads: the
        // settings library, its resources and the model.
        ASSERT_TRUE(plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error)) << error;
        ASSERT_TRUE(plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error)) << error;
        ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                        folder + u"vqprnres.xrs", &error))
            << error;
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
            ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                            folder + plat::FromUtf8(file), &error))
                << error;
        }
        plat::PrinterSetup printer;
        printer.name = u"Office";
        printer.dataFile = u"P5000X1.DDD";
        printer.driverPath = u"vqtestdrv.dll";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
        // Held by the test too, so that its log outlives the host's unload.
        driver_ = LoadLibraryW(path.c_str());
        ASSERT_NE(driver_, nullptr);
        log_ = reinterpret_cast<LogProc>(GetProcAddress(driver_, "TestDrv_Log"))();
        configure_ = reinterpret_cast<ConfigureProc>(GetProcAddress(driver_, "TestDrv_Configure"));
        setup_.printer = u"Office";
        setup_.document = u"Report";
        setup_.devmode.assign(5464, 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(setup_.devmode.data());
        devmode->dmSize = 220;
        devmode->dmDriverExtra = 5244;
        setup_.printerSettings.assign(4744, 0);
    }
    void TearDown() override {
        if (driver_) FreeLibrary(driver_);
        MachineTest::TearDown();
    }

    JobReport Print(const std::string& description) {
        PageDescription pages;
        ParseError error;
        EXPECT_TRUE(plat::host::ParsePageDescription(description, &pages, &error)) << error.Text();
        JobReport report;
        plat::host::PrintJob(setup_, pages, &report);
        return report;
    }
    // The same, read a page at a time from a stream.
    JobReport PrintRead(const std::string& description) {
        std::stringbuf text(description);
        plat::host::PageReader reader(&text);
        JobReport report;
        plat::host::PrintJob(setup_, reader, &report);
        return report;
    }
    static bool Holds(const Lines& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    static void ExpectNothingLeft() {
        const plat::EngineObjectCounts left = plat::LiveEngineObjects();
        EXPECT_EQ(left.palettes, 0u);
        EXPECT_EQ(left.surfaces, 0u);
        EXPECT_EQ(left.devices, 0u);
    }

    HMODULE driver_ = nullptr;
    const Lines* log_ = nullptr;
    ConfigureProc configure_ = nullptr;
    JobSetup setup_;
};

TEST_F(DriverHost, PlaysAJobInGdisOrderWithTheDrawingAsEngineObjects) {
    const JobReport report = Print(
        "# two pages\n"
        "page\n"
        "fill #ff0000 M 10 10 L 110 10 L 110 60 Z\n"
        "clip rect -5 -5 500 400\n"
        "stroke #0000ff 3 M 0 0 C 10 0 20 10 20 20 L 30 30\n"
        "fillstroke #00ff00 #000000 1 winding M 1 1 L 5 1 L 5 5 Z\n"
        "clip path M 100 100 L 200 100 L 150 200 Z\n"
        "bitmap 50 60 2 2 8 2 2 palette #000000 #ffffff rows 0001 0100\n"
        "clip none\n"
        "bitmap 0 0 4 4 24 2 1 rows 0000ff00ff00\n"
        "text #102030 100 200 50 device 1 \"Hi\"\n"
        "page\n");
    ASSERT_TRUE(report.completed) << report.failure;
    const std::string job = std::to_string(report.spoolJob);
    // The escapes around the driver's entries are the interface library's, sent from its
    // document events: at STARTDOCPRE it attaches and reads the settings, the application state
    // and whether the driver drives a fax model, and hands back the settings with the job's
    // device record; after DrvStartDoc it reads the document state and the settings again and
    // pushes the job data inside its bracket; at each STARTPAGE it reads the settings and sets
    // the page's margins; at each ENDPAGE, and once more at ENDDOCPRE, it asks for the page
    // decorations.
    const Lines expected = {
        "EnableDriver 0x30100 16",
        "EnablePDEV devmode 5464 port LPT1: patterns 6 caps 320 info 312 name Office printer 1",
        "CompletePDEV",
        "EnableSurface",
        "Escape 0x5020 in 4 out 0",
        "Escape 0x5002 in 0 out 5440",
        "Escape 0x5028 in 0 out 12",
        "Escape 0x5009 in 0 out 4",
        "Escape 0x5005 in 5440 out 0",
        "StartDoc Report job " + job + " pdev 1",
        "Escape 0x502A in 0 out 4",
        "Escape 0x5002 in 0 out 5440",
        "Escape 0x5021 in 2 out 0",
        "Escape 0x5100 in 2 out 0",
        "Escape 0x5023 in 522 out 0",
        "Escape 0x5005 in 5440 out 0",
        "Escape 0x500B in 4744 out 0",
        "Escape 0x5007 in 768 out 0",
        "Escape 0x5029 in 12 out 0",
        "Escape 0x502C in 2112 out 0",
        "Escape 0x5021 in 2 out 0",
        "Escape 0x5002 in 0 out 5440",
        "Escape 0x5010 in 10 out 0",
        "StartPage 1",
        // A closed figure of two lines and its closing one, with whole-pixel points.
        "FillPath ff0000 mode 1 mix d0d clip 0 0,0,1000,800 fl 4 curves 2: [11 10,10 110,10 "
        "110,60]",
        // A Bézier from the figure's start, then a line piece that ends the open figure.
        "StrokePath 0000ff pen 1 3 xform 1 clip 1 0,0,500,400 fl 5 curves 2: [17 0,0 10,0 20,10 "
        "20,20] [2 30,30]",
        "StrokeAndFillPath 000000 00ff00 mode 2 fl 4 curves 2: [11 1,1 5,1 5,5]",
        // Rows padded to whole words; the palette translated to device colours.
        "BitBlt 2x2 format 3 delta 4 bytes 00 01 00 00 01 00 00 00 to 50,60,52,62 from 0,0 rop "
        "cccc xlate 2 000000 ffffff clip 3 100,100,201,201 path 1 reach 100,100,200,200",
        "StretchBlt 2x1 format 5 delta 8 bytes 00 00 ff 00 ff 00 00 00 to 0,0,4,4 from 0,0,2,1 "
        "mode 3 xlate 1",
        // The glyphs stand as far apart as the driver's widths say.
        "QueryFont face 1",
        "QueryFontTree face 1 mode 3",
        "QueryAdvanceWidths face 1 mode 0 count 2",
        "TextOut 102030 face 1 type 2 style 6 glyphs 2 box 100,150,152,200 clip 0 0,0,1000,800 "
        "72@100,200 105@140,200",
        "Escape 0x5001 in 4 out 44",
        "SendPage 1",
        "Escape 0x5002 in 0 out 5440",
        "Escape 0x5010 in 10 out 0",
        "StartPage 2",
        "Escape 0x5001 in 4 out 44",
        "SendPage 2",
        "Escape 0x5001 in 4 out 44",
        "EndDoc 0",
        "DisableSurface",
        "DisablePDEV",
        "DisableDriver",
    };
    EXPECT_EQ(*log_, expected);
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, 0u);
    EXPECT_EQ(jobs[0].document, u"Report");
    EXPECT_EQ(jobs[0].pages, 2u) << "each page the host sent is a page of the spool job";
    ExpectNothingLeft();
    EXPECT_EQ(report.steps.back(), "unloaded the driver");
}

// GDI hands a driver no clip only for a call that stays on the surface; one that may leave it
// is clipped to the surface's rectangle, so that nothing lands beside the printable area. A
// pen reaches half its width beyond its path, a miter join up to five widths; a text run an em
// above and below its baseline.
TEST_F(DriverHost, ACallThatMayLeaveTheSurfaceIsClippedToIt) {
    const std::string trivial = "clip 0 0,0,1000,800", surface = "clip 1 0,0,1000,800";
    const struct {
        const char* call;
        const char* entry;
        const std::string& clip;
    } cases[] = {
        {"fill #000000 M 0 0 L 999 0 L 999 799 Z", "FillPath", trivial},
        {"fill #000000 M -1 0 L 999 0 L 999 799 Z", "FillPath", surface},
        {"fill #000000 M 0 0 L 1000 0 L 999 799 Z", "FillPath", surface},
        {"fill #000000 M 0 0 C 500 900 600 0 700 0", "FillPath", surface},
        {"stroke #000000 9 M 10 10 L 990 10", "StrokePath", trivial},
        {"stroke #000000 11 M 10 10 L 990 10", "StrokePath", surface},
        {"stroke #000000 2 join miter M 10 10 L 980 10", "StrokePath", trivial},
        {"stroke #000000 3 join miter M 10 10 L 980 10", "StrokePath", surface},
        {"bitmap 999 799 1 1 24 1 1 rows 000000", "BitBlt", trivial},
        {"bitmap 999 799 1 2 24 1 2 rows 000000 000000", "BitBlt", surface},
        {"text #000000 100 100 50 device 1 \"Hi\"", "TextOut", trivial},
        {"text #000000 100 40 50 device 1 \"Hi\"", "TextOut", surface},
    };
    for (const auto& c : cases) {
        const auto before = static_cast<ptrdiff_t>(log_->size());
        Print(std::string("page\n") + c.call + "\n");
        const auto drawn =
            std::find_if(log_->begin() + before, log_->end(),
                         [&](const std::string& line) { return line.rfind(c.entry, 0) == 0; });
        ASSERT_NE(drawn, log_->end()) << c.call;
        EXPECT_NE(drawn->find(c.clip), std::string::npos) << c.call << "\n  " << *drawn;
    }
}

// A clip path that reaches past the surface is handed over as the region it makes on the
// surface: its outline stays inside, whatever the path was; one wholly off it clips the call
// away.
TEST_F(DriverHost, AClipPathReachingPastTheSurfaceIsHandedOverWithinIt) {
    const JobReport report = Print(
        "page\n"
        "clip path M -10 -10 L 50 -10 L 50 50 L -10 50 Z\n"
        "fill #000000 M 0 0 L 40 0 L 40 40 Z\n"
        "clip path M -50 -50 L -10 -50 L -10 -10 Z\n"
        "fill #000000 M 0 0 L 40 0 L 40 40 Z\n");
    ASSERT_TRUE(report.completed) << report.failure;
    const auto fill = std::find_if(log_->begin(), log_->end(), [](const std::string& line) {
        return line.rfind("FillPath", 0) == 0;
    });
    ASSERT_NE(fill, log_->end());
    EXPECT_NE(fill->find("clip 3 0,0,50,50 path 1 reach 0,0,50,50"), std::string::npos) << *fill;
    EXPECT_EQ(std::count_if(log_->begin(), log_->end(),
                            [](const std::string& line) { return line.rfind("FillPath", 0) == 0; }),
              1);
    EXPECT_TRUE(Holds(report.steps, "line 5: clipped away"));
}

TEST_F(DriverHost, AFailedPageStartAbortsTheDocumentAndTakesEverythingDown) {
    configure_(false, 2, kAllHooks);
    const JobReport report = Print("page\npage\nfill #000000 M 0 0 L 1 1\npage\n");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.failure.rfind("DrvStartPage failed on page 2", 0), 0u) << report.failure;
    // Between the pages the interface library's STARTPAGE event sets the second page's margins.
    const Lines tail(log_->end() - 8, log_->end());
    EXPECT_EQ(tail,
              (Lines{"SendPage 1", "Escape 0x5002 in 0 out 5440", "Escape 0x5010 in 10 out 0",
                     "StartPage 2", "EndDoc 1", "DisableSurface", "DisablePDEV", "DisableDriver"}));
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_TRUE(jobs.empty()) << "the aborted job stayed in the spooler";
    ExpectNothingLeft();
}

TEST_F(DriverHost, ARefusedPdevDisablesAndUnloadsTheDriver) {
    configure_(true, 0, kAllHooks);
    const JobReport report = Print("page\n");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.failure.rfind("DrvEnablePDEV answered no PDEV", 0), 0u) << report.failure;
    ASSERT_EQ(log_->size(), 3u);
    EXPECT_EQ(log_->back(), "DisableDriver");
    // The interface library hears the context go after the driver is unloaded.
    EXPECT_TRUE(Holds(report.steps, "unloaded the driver"));
    EXPECT_EQ(report.steps.back(), "DrvDocumentEvent(DELETEDC) answered 1");
    ExpectNothingLeft();
}

TEST_F(DriverHost, CallsTheSurfaceDidNotHookOrThatAreClippedAwayAreLeftOut) {
    configure_(false, 0, kAllHooks & ~HOOK_TEXTOUT & ~HOOK_STRETCHBLT);
    const JobReport report = Print(
        "page\n"
        "text #000000 10 10 20 device 1 \"A\"\n"
        "bitmap 0 0 9 9 24 1 1 rows 000000\n"
        "clip rect 2000 2000 2100 2100\n"
        "fill #000000 M 0 0 L 5 5\n");
    EXPECT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(Holds(report.steps, "line 2: DrvTextOut is not hooked"));
    EXPECT_TRUE(Holds(report.steps, "line 3: DrvStretchBlt is not hooked"));
    EXPECT_TRUE(Holds(report.steps, "line 5: clipped away"));
    EXPECT_FALSE(Holds(*log_, "TextOut") || Holds(*log_, "StretchBlt") || Holds(*log_, "FillPath"));
}

// A surface may hook an entry its driver does not have: the call is left out, never made
// through an empty slot.
TEST_F(DriverHost, AHookedBltTheDriverDoesNotExportIsLeftOut) {
    const JobReport report = Print(
        "page\n"
        "bitmap 0 0 1 1 24 1 1 copybits rows 000000\n"
        "bitmap 0 0 9 9 24 1 1 rop 0000 rows 000000\n");
    EXPECT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(Holds(report.steps, "line 2: DrvCopyBits is not hooked"));
    EXPECT_TRUE(Holds(report.steps, "line 3: DrvStretchBltROP is not hooked"));
}

TEST_F(DriverHost, TextTheDriversGlyphSetCannotShowIsReported) {
    const JobReport report = Print(
        "page\n"
        "text #000000 10 10 20 device 3 \"A\"\n"
        "text #000000 10 10 20 device 2 \"A\"\n"
        "text #000000 10 10 20 device 1 \"\xce\xa9\"\n"
        "text #000000 10 10 20 truetype \"Arial\" \"\xce\xa9\"\n");
    EXPECT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(Holds(report.steps, "line 2: the driver has no metrics for device face 3"));
    EXPECT_TRUE(Holds(report.steps, "line 3: the driver has no glyph set for device face 2"));
    EXPECT_TRUE(Holds(report.steps, "line 4: device face 1 has no glyph for U+03A9"));
    // Arial is Liberation Sans here, its metric twin: Omega advances 1532 of 2048 units, 15
    // pixels at 20, and its handle is a glyph index, not the character.
    EXPECT_TRUE(Holds(*log_,
                      "TextOut 000000 face 0 type 4 style 2 glyphs 1 box 10,-10,25,10 clip 1 "
                      "0,0,1000,800 "));
    EXPECT_FALSE(Holds(*log_, "937@10,10"));
}

// An application's escapes reach DrvEscape through ExtEscape where they stand: those before the
// first page between CreateDC and StartDoc, the others inside their page, before the interface
// library's ENDPAGE event asks for the page's decorations.
TEST_F(DriverHost, EscapesReachTheDriverWhereTheyStand) {
    const JobReport report = Print(
        "escape 0x1071 0800000001000000\n"
        "page\n"
        "fill #000000 M 0 0 L 5 5\n"
        "escape 4099 00ff\n"
        "page\n");
    ASSERT_TRUE(report.completed) << report.failure;
    const auto at = [&](const std::string& line) {
        return std::find(log_->begin(), log_->end(), line) - log_->begin();
    };
    const auto head = at("Escape 0x1071 in 8 out 0"), inPage = at("Escape 0x1003 in 2 out 0");
    ASSERT_LT(head, static_cast<ptrdiff_t>(log_->size()));
    ASSERT_LT(inPage, static_cast<ptrdiff_t>(log_->size()));
    EXPECT_LT(at("EnableSurface"), head);
    EXPECT_LT(head, at("Escape 0x5020 in 4 out 0")) << "before the document starts";
    EXPECT_LT(at("StartPage 1"), inPage);
    EXPECT_EQ(log_->at(static_cast<size_t>(inPage) - 1).rfind("FillPath", 0), 0u);
    EXPECT_EQ(log_->at(static_cast<size_t>(inPage) + 1), "Escape 0x5001 in 4 out 44");
    EXPECT_EQ(log_->at(static_cast<size_t>(inPage) + 2), "SendPage 1");
    EXPECT_TRUE(Holds(report.steps, "line 1: ExtEscape(0x1071, 8 in, 0 out) answered 1"));
    EXPECT_TRUE(Holds(report.steps, "page 1, line 4: ExtEscape(0x1003, 2 in, 0 out) answered 1"));
}

// The host has no settings model: a description's settings go through the caller's writer into
// the application's DEVMODE, and without one they stop the job before anything is loaded.
TEST_F(DriverHost, SettingsGoThroughTheCallersWriterIntoTheDevmode) {
    JobReport report = Print("set 7 2\npage\n");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.failure, "line 1: the host cannot change settings");
    EXPECT_TRUE(log_->empty());

    std::vector<int> lines;
    // The writer puts the value into dmDriverExtra. No longer a whole JobDevmode, the DEVMODE is
    // built again by the interface library at CreateDC, so the driver is enabled with a whole
    // one all the same.
    setup_.applySetting = [&](const plat::host::SettingLine& setting, std::vector<BYTE>* devmode,
                              std::vector<BYTE>*, std::string* why) {
        lines.push_back(setting.line);
        if (setting.number < 0) {
            *why = "no such value";
            return false;
        }
        reinterpret_cast<DEVMODEW*>(devmode->data())->dmDriverExtra =
            static_cast<WORD>(setting.number);
        return true;
    };
    report = Print("set 7 100\nset 7 1000\npage\n");
    EXPECT_TRUE(report.completed) << report.failure;
    EXPECT_EQ(lines, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Holds(*log_, "EnablePDEV devmode 5464 "));
    report = Print("set 7 -1\npage\n");
    EXPECT_EQ(report.failure, "line 1: no such value");
    // A DEVMODE whose sizes the writer took past its bytes never reaches CreateDC, which would
    // read beyond them.
    const size_t before = log_->size();
    report = Print("set 7 6000\npage\n");
    EXPECT_EQ(report.failure, "the DEVMODE's sizes reach past its 5464 bytes");
    EXPECT_EQ(log_->size(), before);
}

// Read a page at a time, a description's fault after the first page cancels the job, which the
// spooler then no longer holds; one before it stops the job before the driver is loaded.
TEST_F(DriverHost, AFaultOfTheReaderCancelsTheJob) {
    JobReport report = PrintRead("page\nfill #000000 M 0 0 L 1 1\npage\nfill red M 0 0 L 1 1\n");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.failure, "the description: line 4: colour \"red\" is not #rrggbb");
    EXPECT_TRUE(Holds(*log_, "SendPage 1"));
    EXPECT_EQ(log_->end()[-4], "EndDoc 1");
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_TRUE(jobs.empty()) << "the cancelled job stayed in the spooler";
    ExpectNothingLeft();

    const size_t before = log_->size();
    report = PrintRead("set 7 x\npage\n");
    EXPECT_EQ(report.failure,
              "the description: line 1: setting value \"x\" is not a number from "
              "-2147483648 to 4294967295");
    EXPECT_EQ(log_->size(), before);
}

// A caller that takes the steps as they happen gets them all, and the report keeps none, so a
// job of any length leaves nothing behind in it.
TEST_F(DriverHost, StepsGoToTheCallerAsTheyHappen) {
    std::vector<std::string> steps;
    setup_.onStep = [&](const std::string& step) { steps.push_back(step); };
    const JobReport report = PrintRead("page\npage\n");
    EXPECT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(report.steps.empty());
    EXPECT_TRUE(Holds(steps, "page 2: DrvSendPage answered 1"));
    EXPECT_EQ(steps.back(), "unloaded the driver");
}

TEST_F(DriverHost, AMissingPrinterOrRendererIsAClearFailure) {
    setup_.printer = u"Nowhere";
    JobReport report = Print("page\n");
    EXPECT_EQ(report.failure, "no printer \"Nowhere\" (error 1801)");
    plat::PrinterSetup other;
    other.name = u"Other";
    other.dataFile = u"P5000X1.DDD";
    other.driverPath = u"absent.dll";
    ASSERT_EQ(plat::AddTestPrinter(other), 0u);
    setup_.printer = u"Other";
    report = Print("page\n");
    EXPECT_EQ(report.failure,
              "cannot load C:\\Windows\\System32\\spool\\drivers\\x64\\3\\absent.dll (error 126)");
    EXPECT_TRUE(log_->empty());
}

}  // namespace
