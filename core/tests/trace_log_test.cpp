// The trace log as a peer reads it: the bytes of the library's trace file (or the debugger
// output) written by traced exports and by the dumps, switched by the [LOG] section of the
// driver configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "core/services/flavour.h"
#include "core/services/trace_log.h"
#include "driver_folder_fixture.h"
#include "library_flavour.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "value_access.h"

// Small exports in the form every entry point of the driver libraries takes.
extern "C" int TraceTestExport(int value) {
    // The -1 is the result used when the body throws. A negative value raises bad_alloc, the
    // caller gets -1, and the exit line prints it through the same format as a normal result, so
    // no exception crosses the C boundary.
    return vq::TracedExport(u"TraceTestExport", u"TraceTestExport RetValue = %d", -1, [&] {
        if (value < 0) throw std::bad_alloc();
        return value * 2;
    });
}
extern "C" void* TraceTestPointer(void* value) {
    // The exit format prints 32 bits, so of a wider pointer just the low half reaches the log:
    // 0x12345678ABCD appears as 0x5678ABCD. The returned pointer itself stays whole.
    return vq::TracedExport(u"TraceTestPointer", u"TraceTestPointer RetValue = 0x%08X",
                            static_cast<void*>(nullptr), [&] { return value; });
}
extern "C" void TraceTestVoid(int* calls) {
    // The void form takes no exit format, so its OUT line carries the bare name.
    vq::TracedExportVoid(u"TraceTestVoid", [&] { ++*calls; });
}

namespace {

class TraceLog : public DriverFolderTest {
  protected:
    // Writes the driver configuration file and reads it again.
    void Configure(const std::string& log) {
        // The section header is added here, so callers pass just the keys; an empty string gives a
        // [LOG] section without any. The reload must follow the write, or a configuration read
        // earlier could stay in force.
        WriteDriverFile("vqdrv.cfg", "[LOG]\n" + log);
        Trc_ReloadConfig();
    }
    static std::string LogFileOnDrive() {
        // The first character of traceLogName is skipped, because the folder's closing slash is
        // already written here.
        return "DEBUG_LOG/WIN2000/" + plat::ToUtf8(flavour::Current().traceLogName + 1);
    }
    std::string LogFile() const { return ReadDriveFile(LogFileOnDrive()); }
    void ClearLog() const {
        // Removing a file that does not exist is no error, so this also works before anything was
        // logged.
        std::filesystem::remove(Root() + "/c/" + LogFileOnDrive());
        plat::ClearDebugOutput();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // Empty lines are kept as empty strings, while the final newline adds no element: "a\n\n"
        // gives "a" and "". The line counts in the tests below rely on this.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(TraceLog, TheLogValueSwitchesEntryAndExitLines) {
    const std::string kLines = "IN <<TraceTestExport\nOUT>>TraceTestExport RetValue = 14\n\n";
    const struct {
        std::string config;
        std::string file;
        // Both low bits are needed: 1 and 2 alone write nothing, 3 writes the entry and exit
        // lines. Adding 0x80000000 sends the same lines to the debugger instead of the file.
        std::u16string debugger;
    } cases[] = {
        {"", "", u""},
        {"Log=3\n", kLines, u""},
        {"Log=0x3\n", kLines, u""},
        {"Log=1\n", "", u""},
        {"Log=2\n", "", u""},
        {"Log=0x80000003\n", "", plat::FromUtf8(kLines)},
        {"Log=0x1000000003\n", "", u""},  // longer than 10 characters
        {"Log=three\n", "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // The log is emptied before each case, so that lines of the case before cannot satisfy or
        // spoil the comparison.
        ClearLog();
        Configure(c.config);
        EXPECT_EQ(TraceTestExport(7), 14);
        // Both outputs are compared in each case, so a line that went to the wrong one, or to
        // both, fails the test.
        EXPECT_EQ(LogFile(), c.file);
        EXPECT_EQ(plat::DebugOutput(), c.debugger);
    }
}

// Each library writes a log of its own name.
struct LibraryLog {
    // Points to one of the flavour constants and does not own it.
    const flavour::Record* library;
    const char* file;
    // GoogleTest finds this by name and shows the file name for a parameter instead of its raw
    // bytes.
    friend void PrintTo(const LibraryLog& log, std::ostream* out) { *out << log.file; }
};

class TraceLogOfLibrary : public TraceLog, public testing::WithParamInterface<LibraryLog> {};

TEST_P(TraceLogOfLibrary, IsNamedForTheLibrary) {
    // The guard needs a name: a temporary would be destroyed at the end of this statement, before
    // the configuration is read and the line is written.
    const AsLibrary as(*GetParam().library);
    Configure("Log=3\n");
    EXPECT_EQ(Trc_WriteLine(u"line"), 1);
    // The path is built from the parameter and not with LogFile(), which takes the name from the
    // flavour record and so could not show that the record's name is wrong.
    EXPECT_EQ(ReadDriveFile(std::string("DEBUG_LOG/WIN2000/") + GetParam().file), "line\n");
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, TraceLogOfLibrary,
                         testing::Values(LibraryLog{&flavour::kInterface,
                                                    "DDI_PRNUI_TRACE_LOG.txt"},
                                         LibraryLog{&flavour::kRenderer, "DDI_UM_TRACE_LOG.txt"}),
                         [](const testing::TestParamInfo<LibraryLog>& info) {
                             // GoogleTest appends this to the test name, so it must be unique
                             // within the suite and hold only letters, digits and underscores.
                             return std::string(LibraryName(*info.param.library));
                         });

TEST_F(TraceLog, FirstTracedCallReadsTheConfiguration) {
    // Written directly instead of through Configure, which would reload. The traced call itself
    // has to read the file here, so the test depends on no configuration having been read before
    // it.
    WriteDriverFile("vqdrv.cfg", "[LOG]\nLog=3\n");
    EXPECT_EQ(TraceTestExport(1), 2);
    EXPECT_EQ(LogFile(), "IN <<TraceTestExport\nOUT>>TraceTestExport RetValue = 2\n\n");
}

TEST_F(TraceLog, ExitLinesShowFailuresPointersAndBareNames) {
    Configure("Log=3\n");
    EXPECT_EQ(TraceTestExport(-1), -1);
    // An address with a non-zero upper half, to show what the exit format cuts off. It is never
    // dereferenced.
    const auto pointer = reinterpret_cast<void*>(std::uintptr_t{0x12345678ABCD});
    EXPECT_EQ(TraceTestPointer(pointer), pointer);
    int calls = 0;
    TraceTestVoid(&calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LogFile(),
              "IN <<TraceTestExport\nOUT>>TraceTestExport RetValue = -1\n\n"
              "IN <<TraceTestPointer\nOUT>>TraceTestPointer RetValue = 0x5678ABCD\n\n"
              "IN <<TraceTestVoid\nOUT>>TraceTestVoid\n\n");
}

TEST_F(TraceLog, LineLengthLimits) {
    Configure("Log=3\n");
    // 513 characters is the longest line accepted. One more returns 0 and leaves nothing in the
    // file, neither the whole line nor a cut one, as the comparison at the end shows.
    const std::u16string line513(513, u'a'), line514(514, u'b');
    EXPECT_EQ(Trc_WriteLine(line513.c_str()), 1);
    EXPECT_EQ(Trc_WriteLine(line514.c_str()), 0);
    EXPECT_EQ(Trc_Printf(u"%s", line514.c_str()), 0);
    // The prefixes "IN <<" and "OUT>>" have five characters each and count towards the limit: 5 +
    // 508 = 513 fits, 5 + 509 = 514 does not.
    const std::u16string name508(508, u'n'), name509(509, u'm');
    EXPECT_EQ(Trc_Enter(name508.c_str()), 1);
    EXPECT_EQ(Trc_Enter(name509.c_str()), 0);
    // The longest exit text makes a 513-character line; the empty line after it is extra.
    EXPECT_EQ(Trc_Leave(u"%s", name508.c_str()), 1);
    EXPECT_EQ(Trc_Leave(u"%s", name509.c_str()), 0);
    EXPECT_EQ(LogFile(), plat::ToUtf8(line513) + "\nIN <<" + plat::ToUtf8(name508) + "\nOUT>>" +
                             plat::ToUtf8(name508) + "\n\n");
}

TEST_F(TraceLog, LinesAreInTheSystemCodePage) {
    Configure("Log=3\n");
    Trc_WriteLine(u"Caf\u00e9");
    // One byte, 0xE9, stands for the accented letter; in UTF-8 it would be the two bytes 0xC3
    // 0xA9.
    EXPECT_EQ(LogFile(), "Caf\xe9\n");
}

TEST_F(TraceLog, UnwritableTraceFileTurnsTracingOffNotTheCall) {
    // A folder where the trace file should be: it cannot be opened for writing.
    std::filesystem::create_directories(Root() + "/c/" + LogFileOnDrive());
    Configure("Log=3\n");
    EXPECT_EQ(TraceTestExport(5), 10);
    // The failed opening has switched tracing off, yet the export above still returned its own
    // result.
    EXPECT_EQ(Trc_IsEnabled(), 0);
    // Reading the same configuration again does not bring tracing back while the folder still
    // blocks the file.
    Configure("Log=3\n");
    EXPECT_EQ(Trc_IsEnabled(), 0);
    EXPECT_EQ(TraceTestExport(6), 12);
}

TEST_F(TraceLog, ThreadsNeverInterleaveHalfLines) {
    Configure("Log=3\n");
    constexpr int kThreads = 4, kCalls = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop variable changes while the
        // threads run. It keeps the values of the threads apart: thread 2 passes 2000 to 2149.
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i)
                TraceTestExport(t * 1000 + i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::vector<std::string> lines = Lines(LogFile());
    // A call writes three lines: entry, exit and the empty one after it. Four threads with 150
    // calls each make 1800, so a lost line shows here. The log is read after the joins, when no
    // writer is left.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kCalls * 3));
    for (const std::string& line : lines) {
        const bool entry = line == "IN <<TraceTestExport";
        // The fixed text before the number is 32 characters long, hence the search from position
        // 32. The values are never negative, so digits are enough.
        const bool exit = line.rfind("OUT>>TraceTestExport RetValue = ", 0) == 0 &&
                          line.find_first_not_of("0123456789", 32) == std::string::npos;
        // Whole lines of different threads may follow each other in any order; just the form of a
        // line is checked, not which entry belongs to which exit.
        EXPECT_TRUE(entry || exit || line.empty()) << line;
    }
}

class TraceDump : public TraceLog {
  protected:
    void SetText(WORD ddmid, const std::u16string& text) {
        const WCHAR* p = text.c_str();
        // A text is passed as the address of a pointer to it, and its size is in bytes with the
        // terminator: "Office Colour" has 13 characters and gives 28. A failed ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_EQ(Ddm_WriteSetting(Ddmid{ddmid}, container_.data(), printerData_.data(), kDdmText,
                                   static_cast<std::int32_t>((text.size() + 1) * 2), &p),
                  kDdmOk);
    }
    void SetNumber(WORD ddmid, std::uint16_t type, std::int32_t size, std::uint32_t value) {
        ASSERT_EQ(Ddm_WriteSetting(Ddmid{ddmid}, container_.data(), printerData_.data(), type, size,
                                   &value),
                  kDdmOk);
    }
    // Clears the log but not the configuration, so Configure has to come first. The result holds
    // the lines of this one dump.
    std::vector<std::string> Dump(DWORD category) {
        ClearLog();
        Trc_DumpDdmids(category, u"<TITLE>", container_.data(), printerData_.data());
        return Lines(LogFile());
    }
    std::vector<BYTE> container_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printerData_ = std::vector<BYTE>(kPrinterDataRecordSize);
};

TEST_F(TraceDump, SettingsByTypeWithProtectedAndPersonalTextsMasked) {
    SetText(setting::kDeviceName, u"Office Colour");
    SetNumber(setting::kCopies, kDdmInt16, 2, 3);
    SetText(setting::kDocPropFile, u"C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\alice.dp");
    SetText(setting::kProtectedCode, u"c2VjcmV0");
    // 0x33 names no category, so the dump for 0x10000 passes. The two LOGOUT.DDMID lines ask for
    // extra settings, which are written last, in this order.
    Configure("Log=0x33\nLOGOUT.DDMID=0x1427\nLOGOUT.DDMID=0x176\n");
    const std::vector<std::string> lines = Dump(0x10000);
    const std::string dashes(69, '-');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "<TITLE>");
    EXPECT_EQ(lines[1], dashes);
    EXPECT_EQ(lines[2], "[0x0001] = [Office Colour]");
    EXPECT_EQ(lines.back(), dashes);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("[0x000c] = [3]"));
    EXPECT_TRUE(has("[0x0101] = [0x00]"));
    EXPECT_TRUE(has("[0x0176] = [********]"));
    // The closing dashes are the last line, so the two extra settings stand directly before them.
    // They are masked here as well: naming a setting in the configuration does not reveal its
    // text.
    EXPECT_EQ(lines[lines.size() - 3], "[0x1427] = [********]");
    EXPECT_EQ(lines[lines.size() - 2], "[0x0176] = [********]");
    EXPECT_EQ(LogFile().find("alice"), std::string::npos);
    EXPECT_EQ(LogFile().find("c2VjcmV0"), std::string::npos);
    // Every line between the dashes is one setting of the two ranges or an extra one; the two
    // fonts have no format of their own.
    size_t settings = 0, fonts = 0;
    for (const std::string& line : lines) {
        settings += line.rfind("[0x", 0) == 0;
        fonts += line == "???";
    }
    EXPECT_EQ(fonts, 2u);
    // The three other lines are the title and the two rows of dashes.
    EXPECT_EQ(settings + fonts, lines.size() - 3);
}

TEST_F(TraceDump, CategoryFilterAndSwitches) {
    const struct {
        std::string config;
        DWORD category;
        bool dumped;
    } cases[] = {
        {"Log=0x10033\n", 0x10000, true}, {"Log=0x10033\n", 0x20000, false},
        {"Log=0x33\n", 0x40000, true},    {"Log=0x3\n", 0x10000, false},
        {"Log=0x32\n", 0x10000, false},
    };
    for (const auto& c : cases) {
        Configure(c.config);
        EXPECT_EQ(!Dump(c.category).empty(), c.dumped) << c.config << c.category;
    }
}

TEST_F(TraceDump, ExtraSettingsInOrderOfFirstAppearanceFromTheFirst256Lines) {
    std::string config = "Log=1\n";
    const WORD distinct[] = {0x000c, 0x0010, 0x0007, 0x0008, 0x000f,
                             0x0012, 0x0014, 0x0015, 0x0101, 0x0102};
    for (int line = 0; line < 300; ++line) {
        // Past the first 256 lines comes only a value not seen before: it is left out.
        const unsigned id = line < 256 ? distinct[line % 10] : 0x0103;
        char text[32];
        std::snprintf(text, sizeof(text), line % 2 ? "LOGOUT.DDMID=%u\n" : "LOGOUT.DDMID=0x%x\n",
                      id);
        config += text;
    }
    config += "LOGOUT.DDMID=nothing\n";
    Configure(config);
    const std::vector<std::string> lines = Dump(0);
    // With Log=1 and category 0 the dump has no setting ranges: the title, two rows of dashes and
    // the ten distinct extras, 13 lines. The repeats within the 256 lines add nothing.
    ASSERT_EQ(lines.size(), 1u + 2u + 10u);
    for (int i = 0; i < 10; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "[0x%04x] = ", distinct[i]);
        // Extras start at index 2, after the title and the dashes. The prefix alone is compared,
        // since the order matters here and not the values.
        EXPECT_EQ(lines[2 + i].rfind(prefix, 0), 0u) << lines[2 + i];
    }
}

TEST_F(TraceDump, DevmodeDumpsReadOnlyWhatTheDevmodeHolds) {
    Configure("Log=0xF\n");
    DEVMODEW dm{};
    for (WCHAR& c : dm.dmDeviceName)
        c = u'P';  // no terminator inside the field
    lstrcpyW(dm.dmFormName, u"A4");
    dm.dmSize = sizeof(DEVMODEW);
    // The two flags are 0x1 and 0x100; the dump prints the field in hexadecimal without a prefix,
    // so 101 is expected below.
    dm.dmFields = DM_ORIENTATION | DM_COPIES;
    // Printed as an unsigned 16-bit number, so -1 appears as 65535.
    dm.dmOrientation = -1;
    dm.dmCopies = 2;
    ClearLog();
    EXPECT_EQ(Trc_DumpDevmodeStandardFields(nullptr, &dm), 1);
    EXPECT_EQ(Trc_DumpDevmodeFields(u"<F>", &dm), 1);
    EXPECT_EQ(Trc_DumpDevmodeStandardFields(nullptr, nullptr), 0);
    const std::vector<std::string> lines = Lines(LogFile());
    // The first dump writes an empty line, its default title and 34 fields, the second its title
    // and 28 flags. The null DEVMODE returns 0 but still leaves one line.
    ASSERT_EQ(lines.size(), 2u + 34u + 1u + 28u + 1u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "<PublicDevmode>");
    // Exactly 32 letters: reading on to a terminator would run past the name into the next field.
    EXPECT_EQ(lines[2], "dmDeviceName       =" + std::string(32, 'P'));
    EXPECT_EQ(lines[7], "dmFields           =101");
    EXPECT_EQ(lines[8], "dmOrientation      =65535");
    EXPECT_EQ(lines[21], "dmFormName         =A4");
    EXPECT_EQ(lines[35], "dmPanningHeight    =0");
    EXPECT_EQ(lines[36], "<F>");
    EXPECT_EQ(lines[37], "dmOrientation = ON");
    EXPECT_EQ(lines[38], "dmPaperSize = OFF");
    EXPECT_EQ(lines[44], "dmCopies = ON");
    EXPECT_EQ(lines.back(), "lpdevmode = NULL");

    // A private value: the whole driver part when the DEVMODE carries it, zeros past its end.
    std::vector<BYTE> full(kDriverDevmodeSize);
    // Set before the copy below, because the dump takes the size of the private part from the
    // copied DEVMODE.
    dm.dmDriverExtra = static_cast<WORD>(kDriverDevmodeSize - sizeof(DEVMODEW));
    std::memcpy(full.data(), &dm, sizeof(dm));
    const std::uint16_t version = 0x5110;
    ASSERT_EQ(Ddm_WriteSetting(Ddmid{setting::kPrivateVersion}, full.data(), nullptr, kDdmUint16, 2,
                               &version),
              kDdmOk);
    ClearLog();
    EXPECT_EQ(Trc_DumpPrivateValue(nullptr, reinterpret_cast<DEVMODEW*>(full.data()),
                                   setting::kPrivateVersion),
              1);
    // The version bytes are still in the buffer, but the DEVMODE now declares no private part, so
    // the dump must print 0 and not 20752 (0x5110).
    reinterpret_cast<DEVMODEW*>(full.data())->dmDriverExtra = 0;
    EXPECT_EQ(Trc_DumpPrivateValue(u"<P>", reinterpret_cast<DEVMODEW*>(full.data()),
                                   setting::kPrivateVersion),
              1);
    // The protected code is refused with 0; its title is written, but no value follows, which is
    // the last "<P>" below.
    EXPECT_EQ(Trc_DumpPrivateValue(u"<P>", reinterpret_cast<DEVMODEW*>(full.data()),
                                   setting::kProtectedCode),
              0);
    EXPECT_EQ(LogFile(),
              "\n<PrivateDevmode>\nFunctionID:257(0x101)       = 20752\n"
              "<P>\nFunctionID:257(0x101)       = 0\n<P>\n");
}

}  // namespace
