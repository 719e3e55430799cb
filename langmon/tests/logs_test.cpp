// The event log and the trace: written in debug mode only, into an absolute folder only, as
// fixed bytes, cut at their sizes, never changing the caller's last error.
#include <gtest/gtest.h>

#include <windows.h>

#include <latch>
#include <string>
#include <thread>

#include "inner_fixture.h"
#include "lm_entry.h"
#include "lm_event_texts.h"
#include "lm_log.h"
#include "plat/clock.h"
#include "plat/print_monitor.h"

namespace {

// The byte count includes the terminating zero, as REG_SZ data needs: "4.1" is stored as (3 + 1) *
// 2 = 8 bytes. RegCreateKeyExW makes missing parent keys too, and a second call for the same name
// overwrites the value, so a test can reconfigure in a loop.
void SetValue(const std::u16string& path, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              0);
    RegCloseKey(key);
}

class LogsTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        // The third field is the day of the week, so this is Wednesday the 31st at 09:05:07. The
        // set clock fixes both the stamps in the entries and the event log's file name,
        // 20240131.log.
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
    }
    // The job-management service's settings: its folder and run mode.
    void Configure(const std::u16string& folder, const std::u16string& runMode) {
        const std::u16string service = u"SOFTWARE\\Quoratek\\VEVARIrivuzi";
        // Each CurrentVersion value names the subkey below it that holds the settings, so value
        // and path must change together.
        SetValue(service, u"CurrentVersion", u"4.1");
        SetValue(service + u"\\4.1", u"EventLogFolder", folder);
        SetValue(service + u"\\4.1\\RiZADAzoruzu", u"CurrentVersion", u"2.0");
        SetValue(service + u"\\4.1\\RiZADAzoruzu\\2.0", u"RunMode", runMode);
    }
};

}  // namespace

TEST_F(LogsTest, DebugModeWritesTheStartLineAsCodePage932Bytes) {
    Configure(u"C:\\Logs", u"Debug");
    CreateDirectoryW(u"C:\\Logs", nullptr);
    Start();
    std::string expected = "Message,2024/01/31,09:05:07,Vellumo M4410 LanguageMonitor,";
    expected += lm::kStartedInDebugMode;
    expected += "\n";
    // Comparing the whole file also shows that Start writes exactly one line.
    EXPECT_EQ(ReadDriveFile("Logs/20240131.log"), expected);
    // The sixth byte pair is the first of the Japanese text: "を" in Shift JIS.
    EXPECT_EQ(std::string(lm::kStartedInDebugMode).substr(29, 2), "\x82\xF0");
}

TEST_F(LogsTest, NothingIsWrittenOutsideDebugModeOrWithoutAnAbsoluteFolder) {
    struct Case {
        const char16_t* folder;
        const char16_t* runMode;
    };
    // In turn: a run mode in the wrong letter case, an empty folder, a relative one, and one that
    // has a drive letter but climbs with "..".
    for (const Case& c : {Case{u"C:\\Logs", u"debug"}, Case{u"", u"Debug"}, Case{u"Logs", u"Debug"},
                          Case{u"C:\\Logs\\..\\..", u"Debug"}}) {
        Configure(c.folder, c.runMode);
        CreateDirectoryW(u"C:\\Logs", nullptr);
        Start();
        lm::Lm_Trace("plain");
        // The drive's root is checked as well as the folder, to catch a file written with the
        // folder dropped or resolved upwards.
        EXPECT_FALSE(DriveFileExists("Logs/20240131.log"));
        EXPECT_FALSE(DriveFileExists("20240131.log"));
        EXPECT_FALSE(DriveFileExists("Logs/QTPJMSM4410LM.log"));
        EXPECT_FALSE(DriveFileExists("QTPJMSM4410LM.log"));
    }
}

TEST_F(LogsTest, LinesAreCutAndFieldsCannotBreakTheCsvOrTheLastError) {
    Configure(u"C:\\Logs\\", u"Debug");
    CreateDirectoryW(u"C:\\Logs", nullptr);
    Start();
    std::string path = "Logs/20240131.log";
    // Start has already logged its own line, so the file's length here is where the next entry
    // begins.
    size_t before = ReadDriveFile(path).size();
    SetLastError(1234);
    std::string longText(400, 'x');
    lm::Lm_WriteEventLog(("Port A,B\r\n" + longText).c_str(), "src", lm::kEventWarning);
    EXPECT_EQ(GetLastError(), 1234u);
    std::string line = ReadDriveFile(path).substr(before);
    // The 255 bytes include the newline. The prefix through "src," takes 32, which leaves 222 for
    // the text: 10 for "Port A B  " and 212 of the 400 x's.
    EXPECT_EQ(line.size(), 255u);
    // Searching backwards from position 0 is a starts-with test. The comma, CR and LF each become
    // one space, so the message adds no column or row.
    EXPECT_EQ(line.rfind("Warning,2024/01/31,09:05:07,src,Port A B  xxx", 0), 0u);
    EXPECT_EQ(line.back(), '\n');

    lm::Lm_Trace("Enter KVStartDoc(%d)\n", 42);
    lm::Lm_Trace("JobID: %d Can not open file mapping; error=%d\n", 7, 2);
    lm::Lm_Trace("%s", longText.c_str());
    EXPECT_EQ(GetLastError(), 1234u);
    std::string trace = ReadDriveFile("Logs/QTPJMSM4410LM.log");
    std::string expected =
        "\n2024/01/31 09:05:07Enter KVStartDoc(42)\n"
        "\n2024/01/31 09:05:07JobID: 7 Can not open file mapping; error=2\n";
    ASSERT_GE(trace.size(), expected.size());
    EXPECT_EQ(trace.substr(0, expected.size()), expected);
    // The 20 bytes are the leading newline and the 19-character stamp; no separator follows the
    // stamp.
    EXPECT_EQ(trace.size() - expected.size(), 400u + 20u);

    // An entry longer than 511 bytes is cut there.
    lm::Lm_Trace("%s", std::string(700, 'y').c_str());
    std::string longer = ReadDriveFile("Logs/QTPJMSM4410LM.log");
    // The limit covers the stamp too: 20 bytes of it and 491 of the 700 y's, with no newline added
    // at the end.
    EXPECT_EQ(longer.size() - trace.size(), 511u);
    EXPECT_EQ(longer.back(), 'y');
}

TEST_F(LogsTest, TraceEntriesOfTwoThreadsNeverMix) {
    Configure(u"C:\\Logs", u"Debug");
    CreateDirectoryW(u"C:\\Logs", nullptr);
    Start();
    std::latch ready(2);
    auto trace = [&](const char* text) {
        // Neither thread starts its loop until both have arrived, so that their writes overlap.
        ready.arrive_and_wait();
        for (int i = 0; i < 50; ++i)
            lm::Lm_Trace("%s", text);
    };
    const std::string a(200, 'a'), b(200, 'b');
    std::thread first(trace, a.c_str()), second(trace, b.c_str());
    first.join();
    second.join();
    std::string log = ReadDriveFile("Logs/QTPJMSM4410LM.log");
    const std::string stamp = "\n2024/01/31 09:05:07";
    size_t entries = 0;
    // The set clock gives every entry the same 20-byte stamp, so entries lie 220 bytes apart. The
    // first misplaced stamp stops the test, since all later offsets would be wrong too.
    for (size_t at = 0; at < log.size(); at += stamp.size() + 200, ++entries) {
        ASSERT_EQ(log.compare(at, stamp.size(), stamp), 0) << at;
        std::string body = log.substr(at + stamp.size(), 200);
        EXPECT_TRUE(body == a || body == b) << body;
    }
    // Two threads with 50 entries each: this catches lost entries, and an empty file, for which
    // the loop never runs.
    EXPECT_EQ(entries, 100u);
}
