// vqprint run as a user runs it, as a process of its own on a machine with the sample printer:
// its peak memory does not grow with the pages of a job, a description's settings and escapes
// shape the spool job, which counts its pages, and a bad line stops it with its line and
// leaves no job behind.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "child_process.h"
#include "ddm/shared/driver_data_path.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "tools/xldump/xl_decoder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using Outcome = ProgramRun;

class Vqprint : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQRENDER_FILE, folder + u"vqrender.dll", &error)) << error;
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
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
    }

    // vqprint on this machine, printing `description` from a file (from standard input with
    // `fromInput`) after the options `options`; its peak memory from the kernel's account of
    // the child.
    Outcome Print(const std::string& description, std::vector<std::string> options = {},
                  bool fromInput = false) {
        const std::string pages = Root() + "/pages.txt";
        std::ofstream(pages, std::ios::binary) << description;
        options.insert(options.begin(), VQPRINT_FILE);
        options.push_back("Office");
        options.push_back(fromInput ? "-" : pages);
        return RunProgram(std::move(options), Root(), fromInput ? pages : std::string());
    }
    static std::vector<plat::SpoolJob> Jobs() {
        std::vector<plat::SpoolJob> jobs;
        EXPECT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
        return jobs;
    }
    // The stream's operators and PJL lines, one text each.
    static std::vector<std::string> Stream(DWORD job) {
        std::vector<BYTE> bytes;
        EXPECT_EQ(plat::ReadSpoolJobBytes(job, &bytes), 0u);
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
            << error.message;
        std::vector<std::string> lines(stream.pjl.begin(), stream.pjl.end());
        for (const XldOperator& op : stream.operators)
            lines.push_back(Xld_FormatOperator(op));
        return lines;
    }
};

// A page that makes the driver use the engine on every call: complex clips, realized brushes,
// a wide dashed pen, text and a bitmap.
constexpr const char* kBusyPage =
    "page\n"
    "clip path M 100 100 L 900 100 L 500 900 Z\n"
    "fill hatch 2 #ff0000 #ffffff M 100 100 L 900 100 L 900 900 L 100 900 Z\n"
    "fill hatch 4 #00ff00 #ffffff E 200 200 800 800\n"
    "clip path M 100 1000 L 900 1000 L 500 1800 Z\n"
    "fill pattern 8 2 #000000 #ffffff 0f f0 M 100 1000 L 900 1000 L 900 1800 Z\n"
    "clip none\n"
    "stroke #0000ff 6 dash 30 10 M 50 50 L 1000 1000\n"
    "text #000000 200 2000 60 device 1 \"Page\"\n"
    "bitmap 100 2100 2 2 24 2 2 rows 0000ffff0000 00ff000000ff\n";

// Neither reading nor printing holds what earlier pages left: 2,000 pages take the memory of
// 20, and no more than a few MiB at all.
TEST_F(Vqprint, PeakMemoryDoesNotGrowWithThePagesOfAJob) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's own bookkeeping grows with every allocation";
    std::string few, many;
    for (int i = 0; i < 20; ++i)
        few += kBusyPage;
    for (int i = 0; i < 2000; ++i)
        many += kBusyPage;
    const Outcome small = Print(few), large = Print(many);
    ASSERT_EQ(small.status, 0) << small.err << small.out.substr(0, 4000);
    ASSERT_EQ(large.status, 0) << large.err;
    std::printf("peak memory of vqprint: 20 pages %ld KiB, 2,000 pages %ld KiB\n", small.peakKiB,
                large.peakKiB);
    EXPECT_LT(small.peakKiB, 64 * 1024);
    EXPECT_LT(large.peakKiB - small.peakKiB, 1024) << "KiB more for 1,980 more pages";
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].pages, 20u);
    EXPECT_EQ(jobs[1].pages, 2000u);
}

// A description that asks for reverse order holds every page in the page store until the job's
// end: the pages wait on disk, so 2,000 of them still take the memory of 20.
TEST_F(Vqprint, HeldPagesWaitOnDiskNotInMemory) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's own bookkeeping grows with every allocation";
    std::string few = "set 0x0520 1\n", many = few;
    for (int i = 0; i < 20; ++i)
        few += kBusyPage;
    for (int i = 0; i < 2000; ++i)
        many += kBusyPage;
    const Outcome small = Print(few), large = Print(many);
    ASSERT_EQ(small.status, 0) << small.err << small.out.substr(0, 4000);
    ASSERT_EQ(large.status, 0) << large.err;
    std::printf("peak memory of vqprint, pages held: 20 pages %ld KiB, 2,000 pages %ld KiB\n",
                small.peakKiB, large.peakKiB);
    EXPECT_LT(large.peakKiB - small.peakKiB, 1024) << "KiB more for 1,980 more held pages";
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].pages, 2000u);
    int pages = 0;
    for (const std::string& line : Stream(jobs[1].id))
        pages += line.rfind("BeginPage", 0) == 0 ? 1 : 0;
    EXPECT_EQ(pages, 2000);
}

// A4 landscape in three copies from the description's own settings, the second page portrait
// again after a reset, and two pages a sheet asked for by the application's layout escape.
TEST_F(Vqprint, TheDescriptionsSettingsAndEscapesShapeTheJob) {
    const Outcome run = Print(
        "set 0x0013 \"A4\"\n"
        "set 0x0008 9\n"
        "set 0x0007 2\n"
        "set 0x000c 3\n"
        "page\n"
        "fill #000000 M 100 100 L 300 100 L 300 300 Z\n"
        "resetdc\n"
        "set 0x0007 1\n"
        "page\n"
        "fill #000000 M 100 100 L 300 100 L 300 300 Z\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 2u);
    std::vector<std::string> seen;
    for (const std::string& line : Stream(jobs[0].id)) {
        for (const char* wanted : {"@PJL SET COPIES", "@PJL SET PAPER", "BeginPage", "PageAngle"}) {
            const size_t at = line.find(wanted);
            if (at != std::string::npos) seen.push_back(line.substr(at));
        }
    }
    // Each page's rotation is set twice: for its content and again for its drawing.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "@PJL SET COPIES=3",
                        "@PJL SET PAPER=A4",
                        "BeginPage Orientation:ubyte=0 MediaSource:ubyte=1 MediaSize:ubyte=2",
                        "PageAngle:sint16=90",
                        "PageAngle:sint16=90",
                        "BeginPage Orientation:ubyte=0 MediaSource:ubyte=1 MediaSize:ubyte=2",
                        "PageAngle:sint16=0",
                        "PageAngle:sint16=0",
                    }));

    const Outcome layout = Print(
        "escape 0x1071 0800000001000000\n"
        "escape 0x1074 0800000004130200\n"
        "page\npage\npage\npage\n");
    ASSERT_EQ(layout.status, 0) << layout.err << layout.out;
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].pages, 4u);
    int sheets = 0;
    for (const std::string& line : Stream(jobs[1].id))
        sheets += line.rfind("BeginPage", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sheets, 2);
}

// A form overlay named by the description reaches the renderer, which lays the form file of
// the forms folder over the page: the stream defines it once and executes it on the page.
TEST_F(Vqprint, ADescriptionsFormIsLaidOverItsPages) {
    // A black band, drawn as the form after its stream header: grey colour space, black
    // brush, no pen, a rectangle.
    const std::string form =
        std::string(") HP-PCL XL;2;1;\n") +
        std::string{'\xC0', '\x01', '\xF8', '\x03', '\x6A', '\xC0', '\x00', '\xF8', '\x09',
                    '\x63', '\xC0', '\x00', '\xF8', '\x05', '\x79', '\xE1', '\x2C', '\x01',
                    '\x2C', '\x01', '\x34', '\x12', '\xA4', '\x01', '\xF8', '\x42', '\xA0'};
    std::filesystem::create_directories(Root() + "/c/QUORATEK/form");
    WriteDriveFile("QUORATEK/form/Letterhead.frm", form);
    const Outcome run = Print(
        "set 0x0153 2\n"
        "set 0x0725 \"Letterhead\"\n"
        "page\n"
        "fill #000000 M 100 1000 L 300 1000 L 300 1300 Z\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
        std::vector<BYTE> bytes;
        plat::ReadSpoolJobBytes(jobs[0].id, &bytes);
        std::ofstream(std::string(keep) + "/form-job.pxl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    int defined = 0, executed = 0;
    for (const std::string& line : Stream(jobs[0].id)) {
        defined += line.rfind("BeginStream", 0) == 0 ? 1 : 0;
        executed += line.rfind("ExecStream", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(defined, 1) << run.out;
    EXPECT_EQ(executed, 1) << run.out;
    // The job's device record went by a file of the user's driver data folder, gone with it.
    std::string folder = plat::ToUtf8(Dpf_DriverDataFolder().substr(3));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/c/" + folder, error))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// A bad line before the first page stops vqprint before the driver is loaded; one after it
// cancels the job. Either way the line is named and the spooler holds no job.
TEST_F(Vqprint, ABadLineIsNamedAndLeavesNoJob) {
    const struct {
        std::string description;
        std::string error;
        bool loaded;
    } cases[] = {
        {"set 0x1450 1\npage\n", "pages.txt: line 1: setting 0x1450 is not a setting of the job\n",
         false},
        {"set 7\npage\n", "pages.txt: line 1: expected setting value\n", false},
        {"page\npage\nfill #00000 M 0 0 L 1 1\n",
         "pages.txt: line 3: colour \"#00000\" is not #rrggbb\n", true},
        {"page\nresetdc\nset 0x000c 70000\npage\n",
         "pages.txt: line 3: setting 0x000C takes -32768 to 32767\n", true},
    };
    for (const auto& c : cases) {
        const Outcome run = Print(c.description);
        EXPECT_EQ(run.status, 1) << c.description;
        EXPECT_EQ(run.err, "vqprint: " + Root() + "/" + c.error) << c.description;
        EXPECT_EQ(run.out.find("loaded C:") != std::string::npos, c.loaded) << run.out;
        EXPECT_TRUE(Jobs().empty()) << c.description;
    }
}

// Quiet, vqprint says one line of the job: its document, printer, spool job, pages and bytes as
// the spooler holds them. Standard input serves as the description's file ("-").
TEST_F(Vqprint, QuietSaysOneLineOfTheJobAndStandardInputServes) {
    const std::string twoPages = "page\nfill #000000 M 100 100 L 300 100 L 300 300 Z\npage\n";
    const Outcome fromFile = Print(twoPages, {"--quiet"});
    const Outcome fromInput = Print(twoPages, {"-q"}, true);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const plat::SpoolJob& job : jobs) {
        EXPECT_EQ(job.pages, 2u);
        EXPECT_GT(job.size, 0u);
    }
    EXPECT_EQ(fromFile.out, "printed \"" + Root() + "/pages.txt\" on \"Office\" as spool job " +
                                std::to_string(jobs[0].id) + ": 2 pages, " +
                                std::to_string(jobs[0].size) + " bytes\n");
    EXPECT_EQ(fromInput.out, "printed \"standard input\" on \"Office\" as spool job " +
                                 std::to_string(jobs[1].id) + ": 2 pages, " +
                                 std::to_string(jobs[1].size) + " bytes\n");
    EXPECT_EQ(jobs[1].document, u"standard input");

    // Without --quiet every step is said before the same closing line.
    const Outcome loud = Print(twoPages);
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.out.find("loaded C:"), std::string::npos);
    EXPECT_NE(loud.out.find("\nprinted \""), std::string::npos);
}

}  // namespace
