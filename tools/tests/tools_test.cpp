// The command-line tools run as a user or an administrator runs them, each as a process of its
// own on a machine root of the test: --help and wrong arguments, bad inputs named on standard
// error with a failing status, set-up that keeps what exists, and the administrator's job,
// device-setting and default-printer commands seen through the driver's own reading.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "child_process.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "plat/spooler.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

using Outcome = ProgramRun;

class Tools : public MachineTest {
  protected:
    // `program` with `args` on this machine, standard input from `input` (empty: none).
    Outcome Run(const char* program, std::vector<std::string> args,
                const std::string& input = std::string()) {
        return RunProgramWithInput(program, std::move(args), Root(), input);
    }

    // The sample model in the driver folder and a printer "P" of it.
    void AddSamplePrinter() {
        const std::u16string folder(plat::kDriverFolder);
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL", "VQBASE.cfg"}) {
            DWORD error = 0;
            ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                            folder + plat::FromUtf8(file), &error))
                << file << ": " << error;
        }
        plat::PrinterSetup printer;
        printer.name = u"P";
        printer.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
    }

    // A finished spool job of `printer` holding `bytes`.
    static DWORD AddJob(const char16_t* printer, const std::string& bytes) {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<WCHAR*>(printer), &h, nullptr));
        const PrinterPtr owner(h);
        DOC_INFO_1W doc{const_cast<WCHAR*>(u"doc"), nullptr, const_cast<WCHAR*>(u"RAW")};
        const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
        DWORD written = 0;
        EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()), &written));
        EXPECT_TRUE(EndDocPrinter(h));
        return job;
    }

    static bool PrinterExists(const char16_t* name) {
        HANDLE h = nullptr;
        const bool found = OpenPrinterW(const_cast<WCHAR*>(name), &h, nullptr);
        if (h) ClosePrinter(h);
        return found;
    }

    // Prints `page` on "Office Colour" with the DEVMODE file `job` (empty: the printer's own
    // settings), dumps the spool job to the file `stream` of the root and reads its bytes.
    void PrintAndDump(const std::string& job, const std::string& page, const std::string& stream,
                      std::string* bytes) {
        std::vector<std::string> args = {"--quiet"};
        if (!job.empty()) args.insert(args.end(), {"--devmode", job});
        args.insert(args.end(), {"Office Colour", page});
        const Outcome printed = Run(VQPRINT_FILE, args);
        ASSERT_EQ(printed.status, 0) << printed.err;
        const size_t as = printed.out.find("as spool job ");
        ASSERT_NE(as, std::string::npos) << printed.out;
        const std::string number = std::to_string(std::atoi(printed.out.c_str() + as + 13));
        const Outcome dumped = Run(VQPRINTER_FILE, {"dump", number, stream});
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        std::ifstream in(stream, std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Renders `stream` at 50 dpi with the interpreter `render` into `raster`, a binary PPM whose
    // size is read.
    void RenderSize(const char* render, const std::string& stream, const std::string& raster,
                    int* width, int* height) {
        ASSERT_EQ(Run(render, {stream, raster, "50", "ppmraw"}).status, 0);
        std::ifstream picture(raster, std::ios::binary);
        std::string magic, line;
        std::getline(picture, magic);
        // Comment lines may follow the magic number.
        while (picture.peek() == '#')
            std::getline(picture, line);
        picture >> *width >> *height;
        EXPECT_EQ(magic, "P6");
    }

    // Sets up the demo printer "Office Colour" as vqdemo does.
    void Demo() {
        const Outcome demo = Run(VQDEMO_FILE, {});
        ASSERT_EQ(demo.status, 0) << demo.err;
    }
    // vqdialog's script run on the demo printer's document or device sheet.
    Outcome Sheet(const char* kind, const std::string& script, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"sheet", kind, "Office Colour", "-"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(VQDIALOG_FILE, args, script);
    }

    // Renders the first sheet of `stream` at 50 dpi into the PNG `png`, read back.
    void Render(const char* render, const std::string& stream, const std::string& png,
                plat::Picture* picture) {
        ASSERT_EQ(Run(render, {stream, png, "50", "png16m"}).status, 0);
        ASSERT_TRUE(plat::ReadPng(png, picture));
    }
};

struct Tool {
    const char* name;
    const char* path;
};
const Tool kTools[] = {
    {"vqdemo", VQDEMO_FILE},       {"vqprint", VQPRINT_FILE},   {"vqprinter", VQPRINTER_FILE},
    {"vqmonitor", VQMONITOR_FILE}, {"vqdevice", VQDEVICE_FILE}, {"xldump", XLDUMP_FILE},
    {"vqmodel", VQMODEL_FILE},     {"vqdialog", VQDIALOG_FILE}, {"vqmkmodel", VQMKMODEL_FILE},
};

// --help answers the usage on standard output and does nothing else: vqdemo's sets up no
// printer.
TEST_F(Tools, HelpShowsTheUsageAndDoesNothing) {
    for (const Tool& tool : kTools) {
        const Outcome run = Run(tool.path, {"--help"});
        EXPECT_EQ(run.status, 0) << tool.name << run.err;
        EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool.name, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << tool.name;
    }
    EXPECT_FALSE(PrinterExists(u"Office Colour"));
}

// A wrong argument: the usage on standard error after the reason, status 2, nothing done.
TEST_F(Tools, AWrongArgumentAnswersTheUsageWithStatus2) {
    const struct {
        const char* tool;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {VQDEMO_FILE, {"--bogus"}, "--bogus"},
        {VQMKMODEL_FILE, {"--bogus"}, "--bogus"},
        {VQMKMODEL_FILE, {}, "one output folder"},
        {VQPRINT_FILE, {"P"}, "a printer and a page description file"},
        {VQPRINT_FILE, {"-x", "P", "pages.txt"}, "-x"},
        {VQPRINTER_FILE, {}, "no command"},
        {VQPRINTER_FILE, {"bogus"}, "\"bogus\""},
        {VQPRINTER_FILE, {"jobs", "a", "b"}, "jobs: wrong number"},
        {VQPRINTER_FILE, {"add", "P"}, "--data-file is required"},
        {VQPRINTER_FILE, {"add", "P", "--data-file"}, "--data-file takes a value"},
        {VQPRINTER_FILE, {"add", "P", "--colour", "x"}, "--colour"},
        {VQPRINTER_FILE, {"dump", "abc"}, "\"abc\" is no job number"},
        {VQPRINTER_FILE, {"cancel", "0"}, "\"0\" is no job number"},
        {VQPRINTER_FILE, {"set", "P", "v", "dword", "-1"}, "\"-1\" is no dword"},
        {VQMONITOR_FILE, {"LPT1:", "out.prn", "--model", "3", "job"}, "--model is 1 or 2"},
        {VQMONITOR_FILE, {"LPT1:", "out.prn", "--replies"}, "--replies takes a value"},
        {VQDEVICE_FILE, {"--timeout", "-1", "find"}, "\"-1\""},
        {VQDEVICE_FILE, {"--timeout", "abc", "find"}, "\"abc\""},
        {VQDEVICE_FILE, {"--timeout", "0", "find"}, "\"0\""},
        {VQDEVICE_FILE, {"--port", "24550xyz", "find"}, "\"24550xyz\""},
        {VQDEVICE_FILE, {"--port", "65536", "find"}, "\"65536\""},
        {VQDEVICE_FILE, {"find", "--community"}, "--community takes a value"},
        {VQDEVICE_FILE, {"options"}, "no address"},
        {XLDUMP_FILE, {}, ""},
        {XLDUMP_FILE, {"--bogus", "a.pxl"}, ""},
        {VQMODEL_FILE, {}, "no printer named"},
        {VQDIALOG_FILE, {"module.xrs"}, "a module, a template and a PNG file"},
    };
    for (const auto& c : cases) {
        const Outcome run = Run(c.tool, c.args);
        const std::string what = std::string(c.tool) + " " + (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.status, 2) << what << "\n" << run.err;
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << what << "\n" << run.err;
        EXPECT_EQ(run.out, "") << what;
    }
    EXPECT_FALSE(PrinterExists(u"Office Colour"));
    EXPECT_FALSE(PrinterExists(u"P"));
}

// A bad input is named on standard error with the Windows error in words where there is one,
// with status 1, and nothing is left half done: no printer is added for a data file the
// machine does not have.
TEST_F(Tools, ABadInputIsNamedWithStatus1) {
    AddSamplePrinter();
    const std::string folder = Root() + "/folder";
    std::filesystem::create_directory(folder);
    const std::string missing = Root() + "/missing.txt", jobFile = Root() + "/job.prn";
    std::ofstream(jobFile) << "@PJL\r\n";
    const struct {
        const char* tool;
        std::vector<std::string> args;
        std::vector<std::string> said;
    } cases[] = {
        {XLDUMP_FILE, {folder}, {folder, "folder"}},
        {XLDUMP_FILE, {missing}, {missing}},
        {VQPRINT_FILE, {"P", folder}, {folder, "folder"}},
        {VQPRINT_FILE, {"P", missing}, {missing}},
        {VQPRINT_FILE, {"Nope", missing}, {missing}},
        {VQPRINTER_FILE,
         {"add", "Q", "--data-file", "NOPE.DDD"},
         {"NOPE.DDD", "\"Q\"", "The system cannot find the file specified. (error 2)"}},
        {VQPRINTER_FILE,
         {"add", "Q", "--data-file", Root() + "/x.DDD"},
         {"x.DDD", "\"Q\"", "path of this host", "(error 161)"}},
        {VQPRINTER_FILE,
         {"add", "P", "--data-file", "P5000X1.DDD"},
         {"\"P\"", "The printer already exists. (error 1802)"}},
        {VQPRINTER_FILE,
         {"jobs", "Nope"},
         {"\"Nope\"", "The printer name is invalid. (error 1801)"}},
        {VQPRINTER_FILE, {"delete", "Nope"}, {"\"Nope\"", "(error 1801)"}},
        {VQPRINTER_FILE, {"data", "Nope"}, {"\"Nope\"", "(error 1801)"}},
        {VQPRINTER_FILE, {"get", "P", "NoValue"}, {"\"NoValue\"", "\"P\"", "(error 2)"}},
        {VQPRINTER_FILE, {"settings", "Nope"}, {"\"Nope\"", "(error 1801)"}},
        {VQPRINTER_FILE, {"default", "Nope"}, {"\"Nope\"", "(error 1801)"}},
        {VQPRINTER_FILE, {"cancel", "99"}, {"job 99", "no such job"}},
        {VQPRINTER_FILE, {"dump", "99"}, {"job 99", "(error 87)"}},
        {VQMODEL_FILE, {"Nope"}, {"\"Nope\"", "(error 1801)"}},
        {VQMONITOR_FILE, {"LPT1:", Root() + "/out.prn", missing}, {"job file", missing}},
        {VQMONITOR_FILE,
         {"LPT1:", Root() + "/out.prn", "--replies", missing, folder},
         {"replies file", missing}},
        {VQMONITOR_FILE, {"LPT1:", folder, jobFile}, {"printer file", folder}},
    };
    for (const auto& c : cases) {
        const Outcome run = Run(c.tool, c.args);
        const std::string what = std::string(c.tool) + " " + c.args[0];
        EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
        for (const std::string& words : c.said)
            EXPECT_NE(run.err.find(words), std::string::npos) << what << "\n" << run.err;
        EXPECT_EQ(run.err.find("usage:"), std::string::npos) << what << "\n" << run.err;
    }
    EXPECT_FALSE(PrinterExists(u"Q"));
    EXPECT_FALSE(PrinterExists(u"Monitor Demo"));
}

// vqdemo keeps a printer of its name with its data and jobs, and says so; --replace sets it up
// anew, and says that too.
TEST_F(Tools, TheDemoKeepsAnExistingPrinterUnlessAskedToReplaceIt) {
    plat::PrinterSetup mine;
    mine.name = u"Office Colour";
    mine.dataFile = u"P5000X1.DDD";
    ASSERT_EQ(plat::AddTestPrinter(mine), 0u);
    const DWORD job = AddJob(u"Office Colour", "mine");

    const Outcome kept = Run(VQDEMO_FILE, {});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("printer \"Office Colour\" exists: kept as it is"), std::string::npos)
        << kept.out;
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office Colour", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, job);

    const Outcome replaced = Run(VQDEMO_FILE, {"--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("removed with its data and jobs, as asked"), std::string::npos)
        << replaced.out;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office Colour", &jobs), 0u);
    EXPECT_TRUE(jobs.empty());
}

// vqmonitor leaves an existing "Monitor Demo" alone; a printer file that takes no byte (a full
// disk) fails the run, and no byte is counted as sent.
TEST_F(Tools, TheMonitorKeepsAnExistingPrinterAndFailsWhenThePrinterFileIsFull) {
    const std::string jobFile = Root() + "/job.prn", replies = Root() + "/replies";
    std::ofstream(jobFile, std::ios::binary) << "@PJL\r\n";
    std::ofstream(replies, std::ios::binary) << "x";

    plat::PrinterSetup mine;
    mine.name = u"Monitor Demo";
    mine.dataFile = u"MODEL.DDD";
    ASSERT_EQ(plat::AddTestPrinter(mine), 0u);
    const Outcome refused = Run(VQMONITOR_FILE, {"LPT1:", Root() + "/out.prn", jobFile});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\"Monitor Demo\" exists"), std::string::npos) << refused.err;
    EXPECT_TRUE(PrinterExists(u"Monitor Demo"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/out.prn"));

    const Outcome full =
        Run(VQMONITOR_FILE, {"LPT1:", "/dev/full", "--replies", replies, "--replace", jobFile});
    EXPECT_NE(full.status, 0);
    EXPECT_NE(full.err.find("6 of 6 bytes were not sent"), std::string::npos) << full.err;
    EXPECT_NE(full.out.find("the port received 0 bytes"), std::string::npos) << full.out;
}

// vqprinter add installs a printer as the spooler does, telling the printer's interface
// library: vqprnui stores the printer's identifier, its job-owner flag and the form of the
// model's custom paper. delete tells it again before the printer goes.
TEST_F(Tools, AddedPrintersAreInitialisedByTheirInterfaceLibrary) {
    const std::u16string folder(plat::kDriverFolder);
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error)) << error;
    ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                    folder + u"vqprnres.xrs", &error))
        << error;
    for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
        ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                        folder + plat::FromUtf8(file), &error))
            << file;
    }
    const Outcome added = Run(VQPRINTER_FILE, {"add", "Q", "--data-file", "P5000X1.DDD"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "added printer \"Q\"\n");
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"Q"), &h, nullptr));
    const PrinterPtr printer(h);
    const auto value = [&](const char16_t* name) {
        DWORD type = 0, needed = 0;
        std::vector<BYTE> bytes(64);
        const DWORD read = GetPrinterDataW(h, const_cast<WCHAR*>(name), &type, bytes.data(),
                                           static_cast<DWORD>(bytes.size()), &needed);
        bytes.resize(read == ERROR_SUCCESS ? needed : 0);
        return bytes;
    };
    EXPECT_EQ(value(u"PRNID").size(), 16u);
    EXPECT_EQ(value(u"SupportJobOwnerTool"), std::vector<BYTE>(4, 0));
    DWORD needed = 0;
    GetFormW(h, const_cast<WCHAR*>(u"Custom1"), 1, nullptr, 0, &needed);
    EXPECT_GT(needed, 0u);
    const Outcome deleted = Run(VQPRINTER_FILE, {"delete", "Q"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
}

// vqprinter's jobs name each job's state; one that ended in error says "error" whatever bits
// it still carries. cancel deletes a job with its bytes, whatever its state.
TEST_F(Tools, JobsShowTheirStateAndCancelDeletesThem) {
    AddSamplePrinter();
    const DWORD done = AddJob(u"P", "done"), failed = AddJob(u"P", "failed");
    ASSERT_EQ(plat::SetSpoolJobStatus(failed, JOB_STATUS_ERROR | JOB_STATUS_SPOOLING), 0u);

    const Outcome listed = Run(VQPRINTER_FILE, {"jobs", "P"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.rfind(std::to_string(done) + "\tP\tdoc\t", 0), 0u) << first;
    EXPECT_NE(first.find("\tcomplete\t"), std::string::npos) << first;
    EXPECT_EQ(second.rfind(std::to_string(failed) + "\tP\tdoc\t", 0), 0u) << second;
    EXPECT_NE(second.find("\terror\t"), std::string::npos) << second;

    ASSERT_EQ(plat::SetSpoolJobStatus(failed, JOB_STATUS_ERROR), 0u);
    for (DWORD job : {failed, done}) {
        const std::string spoolFile = plat::SpoolFilePath(job);
        ASSERT_TRUE(std::filesystem::exists(spoolFile));
        const Outcome cancelled = Run(VQPRINTER_FILE, {"cancel", std::to_string(job)});
        EXPECT_EQ(cancelled.status, 0) << cancelled.err;
        EXPECT_EQ(cancelled.out, "deleted job " + std::to_string(job) + " of printer \"P\"\n");
        EXPECT_FALSE(std::filesystem::exists(spoolFile));
    }
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"P", &jobs), 0u);
    EXPECT_TRUE(jobs.empty());
}

// A device setting changed by identifier (0x1007, the duplex unit) is what the driver then loads
// for the printer; an assignment that cannot be taken changes nothing, even beside one that could.
TEST_F(Tools, SettingsChangeTheDeviceSettingsTheDriverLoads) {
    AddSamplePrinter();
    const auto stored = [&] {
        Sys_InitAllLocks();
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"P"), &h, nullptr));
        const PrinterPtr printer(h);
        ModelHandle* model = Ddd_OpenModel(h);
        EXPECT_NE(model, nullptr);
        std::vector<BYTE> record(kPrinterDataRecordSize);
        LONG value = -1;
        if (model && Prd_LoadPrinterData(h, record.data(), model))
            Ddm_GetInt(setting::kOptionDuplex, nullptr, record.data(), &value);
        if (model) Ddd_CloseModel(model);
        return value;
    };
    // The sample model has the unit by default.
    ASSERT_EQ(stored(), 1);

    const Outcome listed = Run(VQPRINTER_FILE, {"settings", "P"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("0x1007\t1\n"), std::string::npos);
    EXPECT_EQ(listed.out.find("0x0725\t"), std::string::npos)
        << "a device record setting is listed";

    const struct {
        std::vector<std::string> assignments;
        const char* said;
    } refused[] = {
        {{"0x1007=0", "0x0725=1"}, "0x0725 is a device record setting"},
        {{"0x1007=2"}, "0x1007 cannot hold 2"},
        {{"0x1007=yes"}, "0x1007 takes a whole number"},
        {{"0x1007"}, "is no <identifier>=<value>"},
        {{"0xfffff=1"}, "is no setting identifier"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"settings", "P"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const Outcome run = Run(VQPRINTER_FILE, args);
        EXPECT_EQ(run.status, 1) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(stored(), 1) << c.said;
    }

    const Outcome changed = Run(VQPRINTER_FILE, {"settings", "P", "0x1007=0"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.out, "0x1007\t0\n");
    EXPECT_EQ(stored(), 0);
}

// A document default changed by identifier (0x0007 orientation, 0x000c copies) is the printer's
// global DEVMODE, which applications read and the driver starts each document from; with a device
// setting beside it both are stored, and a refused assignment changes neither.
TEST_F(Tools, SettingsChangeTheDocumentDefaultsEveryUserPrintsWith) {
    AddSamplePrinter();
    struct Defaults {
        short orientation = -1, copies = -1;  // the DEVMODE's fields, at level 8
        LONG loaded = -1;                     // the orientation the driver loads
        LONG duplexUnit = -1;
    };
    const auto stored = [&] {
        Defaults d;
        Sys_InitAllLocks();
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"P"), &h, nullptr));
        const PrinterPtr printer(h);
        DWORD needed = 0;
        GetPrinterW(h, 8, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (GetPrinterW(h, 8, info.data(), needed, &needed)) {
            if (const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode) {
                d.orientation = dm->dmOrientation;
                d.copies = dm->dmCopies;
            }
        }
        ModelHandle* model = Ddd_OpenModel(h);
        EXPECT_NE(model, nullptr);
        std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
        int ok = 0;
        if (model && Prd_LoadPrinterData(h, record.data(), model)) {
            Ddm_GetInt(setting::kOptionDuplex, nullptr, record.data(), &d.duplexUnit);
            GlobalFree(Dmv_LoadPrinterDevmode(h, model, container.data(), record.data(), &ok));
            if (ok) Ddm_GetInt(setting::kOrientation, container.data(), record.data(), &d.loaded);
        }
        if (model) Ddd_CloseModel(model);
        return d;
    };
    const Defaults before = stored();
    // The printer was installed without a DEVMODE: the driver starts from the model's defaults.
    EXPECT_EQ(before.orientation, -1);
    ASSERT_NE(before.loaded, DMORIENT_LANDSCAPE);
    ASSERT_EQ(before.duplexUnit, 1);

    const Outcome listed = Run(VQPRINTER_FILE, {"settings", "P"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("0x0007\t" + std::to_string(before.loaded) + "\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("0x1007\t1\n"), std::string::npos) << listed.out;

    for (const auto& refused : std::vector<std::vector<std::string>>{
             {"0x0007=2", "0x0725=1"}, {"0x1007=0", "0x0007=70000"}}) {
        std::vector<std::string> args{"settings", "P"};
        args.insert(args.end(), refused.begin(), refused.end());
        const Outcome run = Run(VQPRINTER_FILE, args);
        EXPECT_EQ(run.status, 1) << refused.back();
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        const Defaults now = stored();
        EXPECT_EQ(now.orientation, -1);
        EXPECT_EQ(now.loaded, before.loaded);
        EXPECT_EQ(now.duplexUnit, 1);
    }

    const Outcome changed =
        Run(VQPRINTER_FILE, {"settings", "P", "0x0007=2", "0x000c=3", "0x1007=0"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.out, "0x0007\t2\n0x000C\t3\n0x1007\t0\n");
    const Defaults after = stored();
    EXPECT_EQ(after.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(after.copies, 3);
    EXPECT_EQ(after.loaded, DMORIENT_LANDSCAPE);
    EXPECT_EQ(after.duplexUnit, 0);
}

// The default printer: none at first, then the one named, which must be installed.
TEST_F(Tools, DefaultNamesAnInstalledPrinter) {
    AddSamplePrinter();
    EXPECT_EQ(Run(VQPRINTER_FILE, {"default"}).out, "no default printer\n");
    const Outcome named = Run(VQPRINTER_FILE, {"default", "p"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(Run(VQPRINTER_FILE, {"default"}).out, "P\n");
    EXPECT_EQ(Run(VQPRINTER_FILE, {"default", "Nope"}).status, 1);
    EXPECT_EQ(Run(VQPRINTER_FILE, {"default"}).out, "P\n");
}

}  // namespace

namespace {

// vqdialog sheet opens the demo printer's own sheets: the document sheet as the user's
// Printing Preferences, whose OK stores in the user's own store (setting 439 becomes 1) and
// whose DEVMODE vqprint then prints with; Cancel stores nothing; the device sheet's OK stores
// the printer's settings.
TEST_F(Tools, TheDialogToolRunsAPrintersOwnSheets) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string job = Root() + "/job.devmode";

    const Outcome document = Sheet("document", "tab 1\n", {"--job", job});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(document.out.find("> tab 1\n"), std::string::npos) << document.out;
    EXPECT_NE(document.out.find("> OK\n"), std::string::npos) << document.out;
    EXPECT_NE(document.out.find("\n439=1\n"), std::string::npos) << document.out;
    std::ifstream written(job, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(written);
    EXPECT_EQ(static_cast<size_t>(written.tellg()), kDriverDevmodeSize);
    written.close();

    const std::string page = Root() + "/page.txt";
    std::ofstream(page) << "page\ntext #000000 300 400 150 device 1 \"With the sheet's DEVMODE\"\n";
    const Outcome printed = Run(VQPRINT_FILE, {"--quiet", "--devmode", job, "Office Colour", page});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("printed "), std::string::npos) << printed.out;

    const Outcome cancelled = Sheet("document", "click 2\n");
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("> the sheet closed without storing\n"), std::string::npos)
        << cancelled.out;

    const Outcome device = Run(VQDIALOG_FILE, {"sheet", "device", "Office Colour"});
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_NE(device.out.find("> OK\n"), std::string::npos) << device.out;

    const Outcome noPrinter = Run(VQDIALOG_FILE, {"sheet", "device", "Nobody"});
    EXPECT_EQ(noPrinter.status, 1);
    EXPECT_NE(noPrinter.err.find("no printer \"Nobody\""), std::string::npos) << noPrinter.err;
    const Outcome notAKind = Run(VQDIALOG_FILE, {"sheet", "both", "Office Colour"});
    EXPECT_EQ(notAKind.status, 2);
}

// The Main page of the demo printer's document sheet: duplex chosen on the page and the paper in
// the paper and trays dialog its button opens; the sheet's DEVMODE prints a job whose header
// and page carry them, and the interpreter renders an A4 page.
TEST_F(Tools, TheMainPagesPaperAndDuplexReachThePrintedJob) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string job = Root() + "/main.devmode";
    const Outcome document =
        Sheet("document", "choose 1012 Short Edge\nclick 3855\nchoose 1006 A4\nclick 1092\n",
              {"--job", job});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(document.out.find("\n8=9\n"), std::string::npos) << document.out;
    EXPECT_NE(document.out.find("\n16=3\n"), std::string::npos) << document.out;

    const std::string page = Root() + "/page.txt";
    std::ofstream(page) << "page\ntext #000000 300 400 150 device 1 \"Paper and duplex\"\n";
    const std::string stream = Root() + "/main.prn";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(PrintAndDump(job, page, stream, &bytes));
    EXPECT_NE(bytes.find("@PJL SET DUPLEX=ON\n"), std::string::npos)
        << stream << " " << bytes.size();
    EXPECT_NE(bytes.find("@PJL SET PAPER=A4\n"), std::string::npos);

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(RenderSize(render, stream, Root() + "/main.ppm", &width, &height));
    // A4 at 50 dpi: 8.27 by 11.69 inches.
    EXPECT_NEAR(width, 413, 2);
    EXPECT_NEAR(height, 585, 2);
}

// The Main page's summary names the paper, its source and the paper type that source takes: the
// automatic selection's type is chosen in the dialog of its button in the paper and trays
// dialog, and none at first, and the bypass tray's in its own, whose button offers to make the
// bypass tray the source first.
TEST_F(Tools, TheMainPagesSummaryNamesThePaperItsSourceAndThePaperTypeOfTheSource) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const auto summary = [](const std::string& out) {
        const std::string control = "\n  3854 Static \"";
        const size_t at = out.rfind(control);
        if (at == std::string::npos) return std::string("(no summary)");
        const size_t from = at + control.size();
        return out.substr(from, out.find('"', from) - from);
    };
    const Outcome automatic = Sheet("document",
                                    "click 3855\nchoose 1006 A4\nclick 1008\nchoose 3492 Thick\n"
                                    "click 1092\nclick 1092\n");
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    EXPECT_NE(automatic.out.find("  3854 Static \"Letter, Auto Select\" enabled\n"),
              std::string::npos)
        << automatic.out;
    EXPECT_NE(automatic.out.find("  3491 Static \"Auto Select Paper Type(&Q):\" enabled\n"
                                 "  3492 ComboBox \"Not Specified\" enabled selected=0"),
              std::string::npos);
    EXPECT_EQ(summary(automatic.out), "A4, Auto Select(Thick)");
    EXPECT_NE(automatic.out.find("\n453=2\n"), std::string::npos);

    const Outcome bypass =
        Sheet("document",
              "click 3855\nchoose 1006 A4\nclick 2832\nchoose 3464 Labels\nclick 1092\n"
              "click 1092\n");
    ASSERT_EQ(bypass.status, 0) << bypass.err;
    EXPECT_NE(bypass.out.find("> message \"Paper Source\": The bypass tray settings apply when "
                              "Paper Source is \"Bypass Tray\". Set Paper Source to \"Bypass "
                              "Tray\" now? [&Yes]\n"),
              std::string::npos)
        << bypass.out;
    EXPECT_EQ(summary(bypass.out), "A4, Bypass Tray(Labels)");
    EXPECT_NE(bypass.out.find("\n265=4\n"), std::string::npos);
    EXPECT_NE(bypass.out.find("\n388=4\n"), std::string::npos);
}

// The colour adjustments of the image quality details serve all objects alike at first, so a
// brightness typed there is the common one and marks every object class; with each object type
// on its own, the brightness typed for the chosen target is that target's alone.
TEST_F(Tools, TheColourAdjustmentsServeAllObjectsOrEachTypeOnItsOwn) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome alike = Sheet("document", "tab 2\nclick 1087\ntype 1094 20\nclick 1\n");
    ASSERT_EQ(alike.status, 0) << alike.err;
    EXPECT_NE(alike.out.find("  1311 Button \"Each object type on its own\" enabled check=0\n"
                             "  1317 Button \"All objects alike\" enabled check=1\n"),
              std::string::npos)
        << alike.out;
    // The common brightness (274), and the classes it marks: text, graphics and photos.
    EXPECT_NE(alike.out.find("\n273=7\n274=20\n"), std::string::npos);
    EXPECT_EQ(alike.out.find("\n1314="), std::string::npos);

    const Outcome own = Sheet(
        "document", "tab 2\nclick 1087\nclick 1311\nchoose 1098 Graphics\ntype 1094 20\nclick 1\n");
    ASSERT_EQ(own.status, 0) << own.err;
    // The graphics' brightness (276), and the graphics class alone.
    EXPECT_NE(own.out.find("\n273=2\n276=20\n"), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("\n1314=1\n"), std::string::npos);
}

// The demo printer's paper details are three pages: its model has none of the settings of the
// fourth, which it leaves out.
TEST_F(Tools, ThePaperDetailsOfTheDemoPrinterAreThePagesOfItsSettings) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome sheet = Sheet("document", "tab 1\nclick 1354\n");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("SysTabControl32 \"\" enabled selected=0 \"Output Size\" entries=3\n"),
              std::string::npos)
        << sheet.out;
}

// The demo printer's jobs belong to the login user at first: the Account page shows that name,
// read only, under its label, and a password field beside it.
TEST_F(Tools, TheAccountPageShowsTheLoginUserAsTheJobsOwner) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome sheet = Sheet("device", "");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("  1061 ComboBox \"Login User Name\" enabled selected=0"),
              std::string::npos)
        << sheet.out;
    const std::string name = "  1299 Static \"&User name:\" enabled\n  1343 Edit \"";
    const size_t at = sheet.out.find(name);
    ASSERT_NE(at, std::string::npos) << sheet.out;
    EXPECT_NE(sheet.out[at + name.size()], '"') << "the login user's name is shown";
    EXPECT_NE(sheet.out.find("  1300 Static \"&Password:\" enabled\n  1347 Edit"),
              std::string::npos);
}

// The demo printer's model is set up 2-sided by default (its VQBASE.cfg: duplex.default=1). The
// tools that link the driver's code read that configuration beside the printer's interface
// library, as the library does: the printer's document defaults list Long Edge, a job printed
// with them asks the printer for both sides, and the document sheet closed with OK at once
// changes nothing of the 2-sided setting.
TEST_F(Tools, TheModelsConfiguredDefaultsReachTheToolsAndThePrintedJob) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome settings = Run(VQPRINTER_FILE, {"settings", "Office Colour"});
    ASSERT_EQ(settings.status, 0) << settings.err;
    EXPECT_NE(settings.out.find("\n0x0010\t2\n"), std::string::npos) << settings.out;

    const std::string page = Root() + "/page.txt";
    std::ofstream(page) << "page\ntext #000000 300 400 150 device 1 \"Both sides\"\n";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(PrintAndDump("", page, Root() + "/defaults.prn", &bytes));
    EXPECT_NE(bytes.find("@PJL SET DUPLEX=ON\n"), std::string::npos);
    EXPECT_NE(bytes.find("@PJL COMMENT KVJOBINFO DUPLEXTYPE=DUPLEX"), std::string::npos);

    const Outcome sheet = Sheet("document", "");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("> OK\n"), std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find("\n16="), std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find("dmDuplex="), std::string::npos) << sheet.out;
}

// The demo printer's Main page offers its model's job types, dimmed at "Normal Print" as its
// configuration enforces, and its model's favorites, each line with its picture; the picture's
// clear pixels show the field's own background on every row. Choosing the preset "Eco" brings
// its grayscale and the favorite's position into the settings OK hands back.
TEST_F(Tools, TheMainPageOffersTheModelsJobTypesAndFavorites) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string picture = Root() + "/favorites.png";
    const Outcome sheet = Sheet("document", "picture " + picture + " 1013\nchoose 1013 Eco\n");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const std::string& out = sheet.out;
    EXPECT_NE(out.find("1699 ComboBox \"Normal Print\" disabled selected=0 \"Normal Print\" "
                       "entries=5\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("1013 ComboBox \"Standard\" enabled selected=0 \"Standard\" entries=3\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("1013 ComboBox \"Eco\" enabled,focused selected=2 \"Eco\" entries=3\n"),
              std::string::npos)
        << out;
    const size_t ok = out.find("> OK\n");
    ASSERT_NE(ok, std::string::npos) << out;
    EXPECT_NE(out.find("\n270=1\n", ok), std::string::npos) << out;
    EXPECT_NE(out.find("\n442=2\n", ok), std::string::npos) << out;

    // "Standard"'s picture: a sheet whose mark is the model's blue (40, 90, 160) in columns 9
    // to 14 and rows 10 to 13 of the picture; its columns 0 and 1 and its top right pixel are
    // clear.
    plat::Picture field;
    ASSERT_TRUE(plat::ReadPng(picture, &field));
    const COLORREF mark = RGB(40, 90, 160);
    int left = field.width, top = field.height;
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
            if (field.At(x, y) == mark) left = std::min(left, x), top = std::min(top, y);
    ASSERT_LT(left, field.width) << "no picture drawn";
    const int x0 = left - 9, y0 = top - 10;
    ASSERT_GE(x0, 0);
    ASSERT_GE(y0, 0);
    const COLORREF background = field.At(x0 + 15, y0);
    EXPECT_NE(background, RGB(0, 0, 0));
    for (int y = 0; y < 15; ++y)
        for (int x : {0, 1})
            EXPECT_EQ(field.At(x0 + x, y0 + y), background) << "column " << x << ", row " << y;
}

// A message the driver shows while a script acts on a sheet is printed where it came up, with
// the button that answered it: OK of the save-favorite dialog with no name tells the name's
// rule, the dialog stays open, and its Cancel closes it.
TEST_F(Tools, SheetScriptsShowTheDriversMessages) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome sheet = Sheet("document", "click 1355\nclick 1092\nclick 1091\n");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const size_t message = sheet.out.find(
        "> message \"Printer Settings\": The favorite name\n    Use 1 to 32 "
        "characters (at most 32 single-byte or 16 double-byte characters). [OK]\n");
    ASSERT_NE(message, std::string::npos) << sheet.out;
    EXPECT_LT(message, sheet.out.find("> click 1092\n")) << sheet.out;
    EXPECT_NE(sheet.out.find("> click 1091\n  (closed)\n"), std::string::npos) << sheet.out;
}

// The demo installs the device link's modules under the model's names: "Read from Device" on
// the Options page, with no port-address library to name the printer behind the port, opens
// the printer-search wizard, whose Cancel leaves the page as it was.
TEST_F(Tools, ReadFromDeviceOnTheDemoPrinterOpensThePrinterSearch) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome sheet = Sheet("device", "tab 1\nclick 1749\nclick 2\n");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const size_t wizard = sheet.out.find("> open\n  0 #32770 \"Search Printer\"");
    ASSERT_NE(wizard, std::string::npos) << sheet.out;
    EXPECT_NE(sheet.out.find("> click 2\n  (closed)\n", wizard), std::string::npos) << sheet.out;
    EXPECT_NE(sheet.out.find("  1750 Edit \"\" enabled\n", wizard), std::string::npos) << sheet.out;
}

// Four pages a sheet chosen on the Paper tab: the page order follows as "Right, then Down", and
// the interpreter's sheet shows the four pages in the order the tab names; "Down, then Left"
// chosen there places them down the right half first.
TEST_F(Tools, FourPagesASheetPrintInThePageOrderOfThePaperTab) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    ASSERT_NO_FATAL_FAILURE(Demo());
    // Each page filled with its own colour.
    const std::string page = Root() + "/four.txt";
    {
        std::ofstream out(page);
        for (const char* colour : {"#ff0000", "#00ff00", "#0000ff", "#000000"})
            out << "page\nfill " << colour << " M 0 0 L 4000 0 L 4000 6000 L 0 6000 Z\n";
    }
    const struct {
        const char* script;
        const char* order;  // 264 as the sheet stores it
        // The pages in the sheet's top left, top right, bottom left and bottom right quarter.
        std::array<COLORREF, 4> quarters;
    } cases[] = {
        {"tab 1\nchoose 1351 4\n",
         "\n264=3\n",
         {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)}},
        {"tab 1\nchoose 1351 4\nchoose 1107 Down, then Left\n",
         "\n264=6\n",
         {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 255, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string job = Root() + "/four.devmode";
        const Outcome sheet = Sheet("document", c.script, {"--job", job});
        ASSERT_EQ(sheet.status, 0) << sheet.err;
        EXPECT_NE(sheet.out.find("\n295=4\n"), std::string::npos) << sheet.out;
        EXPECT_NE(sheet.out.find(c.order), std::string::npos) << sheet.out;
        const std::string stream = Root() + "/four.prn";
        std::string bytes;
        ASSERT_NO_FATAL_FAILURE(PrintAndDump(job, page, stream, &bytes));
        plat::Picture sheetPicture;
        ASSERT_NO_FATAL_FAILURE(Render(render, stream, Root() + "/four.png", &sheetPicture));
        const int w = sheetPicture.width, h = sheetPicture.height;
        const std::array<COLORREF, 4> seen = {
            sheetPicture.At(w / 4, h / 4), sheetPicture.At(3 * w / 4, h / 4),
            sheetPicture.At(w / 4, 3 * h / 4), sheetPicture.At(3 * w / 4, 3 * h / 4)};
        EXPECT_EQ(seen, c.quarters);
    }
}

// The Paper tab's page layout dialog offers a booklet and a poster, each with its own details
// dimmed for the other. A booklet of four pages prints on both sides of one sheet, the first
// side carrying the first and last pages, the second the two inner ones; a poster of 2 x 2
// prints a page over four sheets, its top left quarter on the first and its bottom right on the
// last.
TEST_F(Tools, BookletsAndPostersChosenInThePageLayoutDialogPrint) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string pages = Root() + "/pages.txt", quarters = Root() + "/quarters.txt";
    {
        std::ofstream out(pages);
        for (const char* colour : {"#ff0000", "#00ff00", "#0000ff", "#000000"})
            out << "page\nfill " << colour << " M 0 0 L 4800 0 L 4800 6400 L 0 6400 Z\n";
        std::ofstream(quarters)
            << "page\nfill #ff0000 M 0 0 L 2400 0 L 2400 3200 L 0 3200 Z\n"
               "fill #0000ff M 2400 3200 L 4800 3200 L 4800 6400 L 2400 6400 Z\n";
    }
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255),
                   black = RGB(0, 0, 0);
    const auto print = [&](const std::string& job, const std::string& description,
                           std::vector<plat::Picture>* sides) {
        const std::string stream = Root() + "/layout.prn";
        std::string bytes;
        ASSERT_NO_FATAL_FAILURE(PrintAndDump(job, description, stream, &bytes));
        ASSERT_EQ(Run(render, {stream, Root() + "/side-%d.png", "20", "png16m"}).status, 0);
        for (int n = 1; std::filesystem::exists(Root() + "/side-" + std::to_string(n) + ".png");
             ++n) {
            sides->emplace_back();
            ASSERT_TRUE(
                plat::ReadPng(Root() + "/side-" + std::to_string(n) + ".png", &sides->back()));
            std::filesystem::remove(Root() + "/side-" + std::to_string(n) + ".png");
        }
    };

    const std::string booklet = Root() + "/booklet.devmode";
    const Outcome chosen =
        Sheet("document", "tab 1\nclick 1352\nclick 1514\nclick 1092\n", {"--job", booklet});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("\n321=2\n"), std::string::npos) << chosen.out;
    const size_t dialog = chosen.out.find("> click 1514\n");
    ASSERT_NE(dialog, std::string::npos) << chosen.out;
    EXPECT_NE(chosen.out.find("  1476 ComboBox \"2 x 2 Pages\" disabled", dialog),
              std::string::npos)
        << chosen.out;
    EXPECT_NE(chosen.out.find("  1496 Button \"&Left to right\" enabled check=1", dialog),
              std::string::npos)
        << chosen.out;
    std::vector<plat::Picture> sides;
    ASSERT_NO_FATAL_FAILURE(print(booklet, pages, &sides));
    ASSERT_EQ(sides.size(), 2u);
    const auto halves = [](const plat::Picture& side) {
        std::vector<COLORREF> seen{side.At(side.width / 2, side.height / 4),
                                   side.At(side.width / 2, 3 * side.height / 4)};
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    std::vector<COLORREF> outer{red, black}, inner{green, blue};
    std::sort(outer.begin(), outer.end());
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(halves(sides[0]), outer);
    EXPECT_EQ(halves(sides[1]), inner);

    const std::string poster = Root() + "/poster.devmode";
    const Outcome tiled =
        Sheet("document", "tab 1\nclick 1352\nclick 1515\nclick 1092\n", {"--job", poster});
    ASSERT_EQ(tiled.status, 0) << tiled.err;
    EXPECT_NE(tiled.out.find("\n321=1\n"), std::string::npos) << tiled.out;
    sides.clear();
    ASSERT_NO_FATAL_FAILURE(print(poster, quarters, &sides));
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].At(sides[0].width / 2, sides[0].height / 2), red);
    EXPECT_EQ(sides[3].At(sides[3].width / 2, sides[3].height / 2), blue);
    EXPECT_NE(sides[1].At(sides[1].width / 2, sides[1].height / 2), red);
}

// Copies typed on the Main page: the model's range lets the number through, the sheet stores it
// and the printed job's header asks the printer for that many copies; a number beyond the
// model's most copies is refused and stores nothing.
TEST_F(Tools, CopiesTypedOnTheMainPageReachThePrintedJob) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string job = Root() + "/copies.devmode";
    const Outcome document = Sheet("document", "type 1011 3\n", {"--job", job});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(document.out.find("\n12=3\n"), std::string::npos) << document.out;

    const std::string page = Root() + "/page.txt";
    std::ofstream(page) << "page\ntext #000000 300 400 150 device 1 \"Three copies\"\n";
    const std::string stream = Root() + "/copies.prn";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(PrintAndDump(job, page, stream, &bytes));
    EXPECT_NE(bytes.find("@PJL SET COPIES=3\n"), std::string::npos);
}

// A custom paper from end to end: the device sheet's custom paper dialog saves slot 0 as
// 200 x 250 mm (spooler form "Custom1" of 200000 x 250000), the document sheet's Paper tab
// chooses it as the output paper, where it is listed by its name and size, and the printed
// page begins with that size as a custom media size in millimetres (two real32 values, 200.0
// and 250.0), which the interpreter renders at that size. The header names no paper for it.
TEST_F(Tools, ACustomPaperSavedInTheDeviceSheetPrintsAtItsSize) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome device =
        Sheet("device", "click 1065\nclick 1565\ntype 1010 200.0\ntype 1011 250.0\nclick 1306\n");
    ASSERT_EQ(device.status, 0) << device.err << device.out;
    EXPECT_NE(device.out.find("> OK\n"), std::string::npos) << device.out;
    {
        HANDLE printer = nullptr;
        std::u16string name = u"Office Colour";
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        DWORD needed = 0;
        std::u16string formName = u"Custom1";
        GetFormW(printer, formName.data(), 1, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed ? needed : 1);
        ASSERT_TRUE(GetFormW(printer, formName.data(), 1, buffer.data(), needed, &needed));
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        EXPECT_EQ(form->Size.cx, 200000);
        EXPECT_EQ(form->Size.cy, 250000);
        ClosePrinter(printer);
    }

    const std::string job = Root() + "/custom.devmode";
    const Outcome document =
        Sheet("document", "tab 1\nchoose 1008 Custom1 200 x 250 mm\n", {"--job", job});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(document.out.find("\n262=262\n"), std::string::npos) << document.out;

    const std::string page = Root() + "/page.txt";
    std::ofstream(page) << "page\ntext #000000 300 400 150 device 1 \"Custom paper\"\n";
    const std::string stream = Root() + "/custom.prn";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(PrintAndDump(job, page, stream, &bytes));
    // real32_xy 200.0 250.0, CustomMediaSize (47); ubyte 1, CustomMediaSizeUnits (48).
    const std::string customSize("\xD5\x00\x00\x48\x43\x00\x00\x7A\x43\xF8\x2F\xC0\x01\xF8\x30",
                                 15);
    EXPECT_NE(bytes.find(customSize), std::string::npos) << stream;
    EXPECT_EQ(bytes.find("@PJL SET PAPER="), std::string::npos);

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(RenderSize(render, stream, Root() + "/custom.ppm", &width, &height));
    // 200 by 250 mm at 50 dpi.
    EXPECT_NEAR(width, 394, 2);
    EXPECT_NEAR(height, 492, 2);
}

// What a user types in the watermark dialogs is what OK stores: the name of a new image
// watermark as typed, and a new text watermark named after the first 32 bytes of its text.
TEST_F(Tools, TheWatermarkDialogsKeepWhatIsTyped) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    const struct {
        const char* dialog;
        std::string script;
        std::vector<std::string> lines;
    } cases[] = {
        {"New Image",
         "click 1357\ntype 1472 Company Logo\ntype 1474 C:\\logo.bmp\nclick 1486\n",
         {"297=\"Company Logo\"", "298=\"Company Logo\""}},
        {"New Text",
         "click 1358\ntype 1388 " + forty + "\nclick 1408\n",
         {"297=\"" + forty.substr(0, 32) + "\"", "299=\"" + forty + "\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        const Outcome sheet = Sheet("document", "tab 4\n" + c.script);
        ASSERT_EQ(sheet.status, 0) << sheet.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(sheet.out.find("\n" + line + "\n"), std::string::npos) << line;
    }
}

// The Paper page of the demo printer offers the model's orientations and its zoom: landscape
// and a zoom by hand of 50 % are stored.
TEST_F(Tools, ThePaperPageOffersOrientationAndZoom) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome document =
        Sheet("document", "tab 1\nchoose 1355 Landscape\ncheck 1184 1\ntype 1010 50\n");
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(document.out.find("\n7=2\n"), std::string::npos) << document.out;
    EXPECT_NE(document.out.find("\n263=50\n"), std::string::npos) << document.out;
}

// Pages per sheet and stapling on the demo printer: two pages a sheet are stored, and a staple
// position chosen on the Main page is stored with the position the finisher works with (the
// user's "2 at Left" on a portrait sheet of one page is device position 0x0303). Turning the
// page to landscape keeps the finisher's corner: the user's "Top Left" (device 0x0103) becomes
// "Top Right" of the turned page, and a punch on the left its top.
TEST_F(Tools, PagesPerSheetAndStaplingAreStored) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome stapled = Sheet("document", "choose 1018 2 at Left\n");
    ASSERT_EQ(stapled.status, 0) << stapled.err;
    EXPECT_NE(stapled.out.find("\n320=1\n"), std::string::npos) << stapled.out;
    EXPECT_NE(stapled.out.find("\n326=771\n"), std::string::npos) << stapled.out;

    const Outcome turned =
        Sheet("document",
              "choose 1018 Top Left\nchoose 1019 Left\ntab 1\nchoose 1355 Landscape\ntab 0\n");
    ASSERT_EQ(turned.status, 0) << turned.err;
    const size_t back = turned.out.find("> tab 0\n");
    ASSERT_NE(back, std::string::npos) << turned.out;
    EXPECT_NE(turned.out.find("  1018 ComboBox \"Top Right\" enabled", back), std::string::npos)
        << turned.out;
    EXPECT_NE(turned.out.find("  1019 ComboBox \"Top\" enabled", back), std::string::npos)
        << turned.out;
    EXPECT_NE(turned.out.find("\n320=4\n"), std::string::npos) << turned.out;
    EXPECT_NE(turned.out.find("\n326=259\n"), std::string::npos) << turned.out;

    const Outcome twoUp = Sheet("document", "tab 1\nchoose 1351 2\n");
    ASSERT_EQ(twoUp.status, 0) << twoUp.err;
    EXPECT_NE(twoUp.out.find("\n295=2\n"), std::string::npos) << twoUp.out;
}

// The Image quality page of the demo printer offers the model's qualities and image modes; the
// photo mode brings its own choice.
TEST_F(Tools, TheImageQualityPageOffersQualityAndImageMode) {
    ASSERT_NO_FATAL_FAILURE(Demo());
    const Outcome document = Sheet("document", "tab 2\nchoose 1080 Fine\nchoose 1093 Photo\n");
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_NE(
        document.out.find("1224 ComboBox \"Natural\" enabled selected=0 \"Natural\" entries=2"),
        std::string::npos)
        << document.out;
    EXPECT_NE(document.out.find("\n271=776\n"), std::string::npos) << document.out;
    EXPECT_NE(document.out.find("\n293=2\n"), std::string::npos) << document.out;
}

}  // namespace
