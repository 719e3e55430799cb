// The log: sessions and the "All" broadcast, the exact layout of a line, the sinks (standard
// output, a size-limited file that rotates to ".bak") and the manager's lookups.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "machine_test.h"
#include "no_memory.h"
#include "pmc_log.h"

namespace {

using namespace NPmcResult;
namespace L = NPmcLogging;

// A sink that keeps the lines it is given.
class Capture final : public IPmcLogSink {
  public:
    // A session takes one sink of a given name, so a test that uses two of these must name them
    // differently.
    explicit Capture(const char* name = "capture") : m_name(name) {}
    ECode query_interface(const char*, void**) override { return kNoInterface; }
    ECode query_interface(const char*, void**) const override { return kNoInterface; }
    ECode reserved(void*, void*) override { return kNotSupported; }
    // The tests keep these sinks on the stack, so there is nothing to free here.
    void destroy() override {}
    const char* get_kind() override { return "capture"; }
    const char* get_name() override { return m_name.c_str(); }
    // The line is kept even when the answer is a failure, so a test can tell a sink that failed
    // from one that was not called.
    ECode write_line(const char* line) override {
        lines.push_back(line);
        return answer;
    }
    std::vector<std::string> lines;
    ECode answer = kSuccess;

  private:
    std::string m_name;
};

class PmcLog : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The manager is shared by the whole process, so sessions and sinks of an earlier test
        // would still be there.
        pmc_get_log_manager()->reset();
    }
    void TearDown() override {
        // By now the sinks that were local to the test body are gone. The reset drops the
        // sessions' pointers to them before anything is written again.
        pmc_get_log_manager()->reset();
        MachineTest::TearDown();
    }
    static IPmcLogManager* Manager() { return pmc_get_log_manager(); }
};

TEST_F(PmcLog, FreshSessionIsMadeButWritesNothing) {
    ECode code = kSuccess;
    // Asking for a group does not make a session, whereas writing to a name does, as the second
    // lookup shows by its different code.
    EXPECT_EQ(Manager()->get_session_group("RIR", &code), nullptr);
    EXPECT_EQ(code, kNotAvailable);
    // The new session has level 0, which lets nothing through. A line that is masked still counts
    // as success.
    EXPECT_EQ(pmc_log_write("RIR", L::kError, "lost %d", 1), kSuccess);
    EXPECT_EQ(Manager()->get_session_group("RIR", &code), nullptr);
    EXPECT_EQ(code, kFailed);  // it exists now, and is no group
    IPmcLogSession* rir = pmc_get_log_session("RIR");
    EXPECT_STREQ(rir->get_name(), "RIR");
    EXPECT_EQ(rir->get_level(), 0u);
    EXPECT_EQ(rir->get_header(), L::kHeaderDefault);
    EXPECT_EQ(rir->get_radix(), 10u);
    // The same name gives the same object, so a pointer may be kept until the next reset.
    EXPECT_EQ(pmc_get_log_session("RIR"), rir);
}

TEST_F(PmcLog, AllPassesSettingsToEverySessionNowAndLater) {
    IPmcLogSession* snmp = pmc_get_log_session("snmp");
    IPmcLogSession* socket = pmc_get_log_session("socket");
    pmc_set_log_level("All", L::kAll);
    // 31 is the sum of the five level bits 1, 2, 4, 8 and 16.
    EXPECT_EQ(snmp->get_level(), 31u);
    EXPECT_EQ(socket->get_level(), 31u);
    // A session made afterwards starts with the settings of "All", not with level 0.
    EXPECT_EQ(pmc_get_log_session("later")->get_level(), 31u);
    pmc_set_log_level("snmp", L::kError);
    // A setting made on one session stays there. It changes neither the other sessions nor "All",
    // and holds until "All" is set again.
    EXPECT_EQ(snmp->get_level(), 1u);
    EXPECT_EQ(socket->get_level(), 31u);
    EXPECT_EQ(pmc_get_log_session("All")->get_level(), 31u);

    pmc_set_log_header("All", L::kHeaderThreadId);
    EXPECT_EQ(snmp->get_header(), 4u);
    IPmcLogSession* all = pmc_get_log_session("All");
    all->set_indent(2);
    EXPECT_EQ(socket->get_indent(), 2u);
    // "All" keeps any radix; its sessions take only 10 and 16.
    EXPECT_EQ(snmp->set_radix(8), kInvalidArgument);
    EXPECT_EQ(snmp->get_radix(), 10u);
    // "All" accepts 8 and passes it on, but its sessions refuse the value and stay at 10. The call
    // still reports success, so the caller does not learn of it.
    EXPECT_EQ(all->set_radix(8), kSuccess);
    EXPECT_EQ(all->get_radix(), 8u);
    EXPECT_EQ(snmp->get_radix(), 10u);
    all->set_radix(16);
    EXPECT_EQ(socket->get_radix(), 16u);

    // A sink given to "All" reaches every session, and those made later.
    Capture capture;
    EXPECT_EQ(all->add_sink(&capture), kSuccess);
    // "All" hands on settings and sinks but is no place to write to, and it says so by its code.
    EXPECT_EQ(all->write(L::kError, "not written"), kNotAvailable);
    // The session is made here and gets its level and the sink from "All", so the write below
    // needs no more set-up.
    pmc_get_log_session("newer")->set_header(0);
    EXPECT_EQ(pmc_log_write("newer", L::kError, "x"), kSuccess);
    EXPECT_EQ(pmc_log_write("snmp", L::kError, "y"), kSuccess);
    // The refused write left nothing; the two lines are those of the two sessions.
    ASSERT_EQ(capture.lines.size(), 2u);
}

// Header flags 0: the fields are blanks of their widths.
std::string Header(const char* name16, const char* word) {
    // The time stamp takes 23 columns and the two ids 8 each. With the separators the name starts
    // after 45 characters, and 16 for the name, 2 for the separator and 7 for the level word bring
    // the message to column 70, counted from 0.
    return std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') + ", " +
           name16 + ", " + word;
}

TEST_F(PmcLog, LineLayout) {
    IPmcLogSession* s = pmc_get_log_session("layout");
    Capture capture;
    ASSERT_EQ(s->add_sink(&capture), kSuccess);
    // Adding it again is accepted but has no effect. If it were added twice, each write below
    // would give two lines instead of one.
    ASSERT_EQ(s->add_sink(&capture), kSuccess);  // one of that name is there: not again
    s->set_level(L::kAll);
    s->set_header(0);

    const struct {
        unsigned level;
        const char* word;
    } words[] = {{1, "Error, "},  {2, "Warn , "},  {4, "Info , "}, {8, "Debug, "},
                 {16, "Trace, "}, {31, "All  , "}, {3, ""}};
    for (const auto& w : words) {
        capture.lines.clear();
        // All bits are set in the session, so a level made of one or several of them passes.
        EXPECT_EQ(s->write(w.level, "n=%d", 7), kSuccess);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], Header("layout          ", w.word) + "n=7") << w.level;
    }

    capture.lines.clear();
    // The level is a mask of bits, not a threshold: with 2 set, a message of level 1 shares no bit
    // and is dropped, although an error is graver than a warning.
    s->set_level(L::kWarn);
    EXPECT_EQ(s->write(L::kError, "masked"), kSuccess);
    EXPECT_TRUE(capture.lines.empty());

    // The name is cut to 16 columns; the indent is four blanks a step; a NULL format says so.
    IPmcLogSession* longName = pmc_get_log_session("a-name-longer-than-sixteen");
    longName->add_sink(&capture);
    longName->set_level(L::kAll);
    longName->set_header(0);
    longName->set_indent(2);
    EXPECT_EQ(longName->get_indent(), 2u);
    // The cast gives the null the type of a format string.
    longName->write(L::kInfo, static_cast<const char*>(nullptr));
    ASSERT_EQ(capture.lines.size(), 1u);
    // The name loses what lies past its 16th character, and two indent steps put eight blanks
    // before the message.
    EXPECT_EQ(capture.lines[0], Header("a-name-longer-th", "Info , ") + "        " +
                                    "(client was about to output null message...)");

    // A message too long for the line is cut so that the line is 1024 characters.
    capture.lines.clear();
    const std::string big(2000, 'm');
    longName->write(L::kInfo, "%s", big.c_str());
    ASSERT_EQ(capture.lines.size(), 1u);
    // Header and indent take 70 + 8 = 78 characters, which leaves 946 of the 2000 for the message.
    EXPECT_EQ(capture.lines[0].size(), 1024u);
    // So is an indent that alone would pass the end.
    capture.lines.clear();
    // 1000 steps would be 4000 blanks. They fill the line up to its limit, and no room is left for
    // the message.
    longName->set_indent(1000);
    longName->write(L::kInfo, "gone");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].size(), 1024u);
    EXPECT_EQ(capture.lines[0].find("gone"), std::string::npos);
}

TEST_F(PmcLog, HeaderFieldsShowTimeAndIdsInTheRadix) {
    IPmcLogSession* s = pmc_get_log_session("ids");
    Capture capture;
    s->add_sink(&capture);
    s->set_level(L::kError);
    s->write(L::kError, "m");
    // The radix concerns the ids alone. An id of 1234 is written as "    1234" in decimal, padded
    // with blanks, and as "000004D2" in hexadecimal, padded with zeros.
    s->set_radix(16);
    s->write(L::kError, "m");
    ASSERT_EQ(capture.lines.size(), 2u);
    char pid10[16], tid10[16], pid16[16], tid16[16];
    std::snprintf(pid10, sizeof pid10, "%8d", static_cast<int>(GetCurrentProcessId()));
    std::snprintf(tid10, sizeof tid10, "%8d", static_cast<int>(GetCurrentThreadId()));
    std::snprintf(pid16, sizeof pid16, "%08X", static_cast<unsigned>(GetCurrentProcessId()));
    std::snprintf(tid16, sizeof tid16, "%08X", static_cast<unsigned>(GetCurrentThreadId()));
    const std::regex stamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3})");
    // What follows the ids is the same in both lines: the name filled up to 16 columns, the word
    // and the message.
    const std::string tail = ", ids             , Error, m";
    // The time cannot be foretold, so its shape is compared and not its value. The ids are those
    // of this process and thread and are compared exactly.
    EXPECT_TRUE(std::regex_match(capture.lines[0].substr(0, 23), stamp)) << capture.lines[0];
    EXPECT_EQ(capture.lines[0].substr(23), std::string(", ") + pid10 + ", " + tid10 + tail);
    EXPECT_EQ(capture.lines[1].substr(23), std::string(", ") + pid16 + ", " + tid16 + tail);
}

TEST_F(PmcLog, WriteAnswersTheLastSinkFailure) {
    IPmcLogSession* s = pmc_get_log_session("answers");
    Capture failing("failing"), fine("fine");
    failing.answer = kOpenFailed;
    // The failing sink comes first on purpose: the success of the second must not cover its
    // failure.
    s->add_sink(&failing);
    s->add_sink(&fine);
    s->set_level(L::kError);
    EXPECT_EQ(pmc_log_write("answers", L::kError, "x"), kOpenFailed);
    // A failure does not stop the round, so the remaining sink still gets the line.
    EXPECT_EQ(fine.lines.size(), 1u);
    IPmcLogMessage* none = pmc_create_log_message();
    EXPECT_EQ(none, nullptr);
    // The factory gives no message object, and writing the null it returned is answered by a code
    // of its own, not by the sink's failure.
    EXPECT_EQ(pmc_log_write("answers", L::kError, none), kNotAvailable);
}

TEST_F(PmcLog, StandardOutputSink) {
    IPmcLogSink* out = Manager()->get_sink(L::kKindStdout, "console");
    EXPECT_STREQ(out->get_kind(), "stdout");
    EXPECT_STREQ(out->get_name(), "console");
    testing::internal::CaptureStdout();
    // The sink adds the line end itself, so callers pass the line without one.
    EXPECT_EQ(out->write_line("one line"), kSuccess);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one line\n");
}

class PmcLogFile : public PmcLog {
  protected:
    void SetUp() override {
        PmcLog::SetUp();
        // This folder stands for C:\Temp on the test's drive. The sink does not make folders, so
        // it has to exist before the first write.
        std::filesystem::create_directories(Root() + "/c/Temp");
        IPmcLogSink* sink = Manager()->get_sink(L::kKindFile, "file");
        ASSERT_STREQ(sink->get_kind(), "file");
        void* file = nullptr;
        // get_sink() returns the general interface, and path and size limit belong to another one
        // that is asked for by its identifier. The result travels as void*, so it must be cast to
        // exactly the interface that was asked for.
        ASSERT_EQ(sink->query_interface(L::kIdFileSink, &file), kSuccess);
        m_file = static_cast<IPmcLogFileSink*>(file);
    }
    // The sink came from the manager and is not destroyed by the tests. TearDown resets the
    // manager, and the pointer is not used after that.
    IPmcLogFileSink* m_file = nullptr;
};

TEST_F(PmcLogFile, SizeLimitAndRotation) {
    ASSERT_EQ(m_file->set_path("C:\\Temp\\pmc.log"), kSuccess);
    EXPECT_TRUE(m_file->set_size_limit(100));
    // A line counts its CR LF: 99 characters need 101 bytes, never written.
    EXPECT_EQ(m_file->write_line(std::string(99, 'a').c_str()), kNoSuchElement);
    const std::string first(98, 'b');
    // 98 characters and the line end make exactly 100 bytes: reaching the limit is allowed,
    // passing it is not.
    EXPECT_EQ(m_file->write_line(first.c_str()), kSuccess);
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), first + "\r\n");
    EXPECT_FALSE(DriveFileExists("Temp/pmc.log.bak"));
    // The next line would pass 100 bytes: the full file moves to ".bak" first.
    EXPECT_EQ(m_file->write_line("c"), kSuccess);
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log.bak"), first + "\r\n");
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), "c\r\n");
    // A later rotation replaces the older ".bak".
    EXPECT_EQ(m_file->write_line(std::string(97, 'd').c_str()), kSuccess);
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log.bak"), "c\r\n");
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), std::string(97, 'd') + "\r\n");
}

TEST_F(PmcLogFile, AppendsToAnExistingFileAndCountsItsLength) {
    // The file exists before the sink sees it. Its 90 bytes must count towards the limit, or the
    // file would grow past it.
    WriteDriveFile("Temp/pmc.log", std::string(90, 'o'));
    m_file->set_path("C:\\Temp\\pmc.log");
    m_file->set_size_limit(100);
    EXPECT_EQ(m_file->write_line("1234567"), kSuccess);  // 90 + 9 bytes
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), std::string(90, 'o') + "1234567\r\n");
    EXPECT_EQ(m_file->write_line("x"), kSuccess);  // would be 102: rotates
    // The 99 bytes that were there have been moved away, and the new file starts with this line.
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), "x\r\n");
}

// A rotation that cannot move the full file aside keeps it whole and says so.
TEST_F(PmcLogFile, FailedRotationKeepsTheFileAndIsReported) {
    m_file->set_path("C:\\Temp\\pmc.log");
    m_file->set_size_limit(10);
    EXPECT_EQ(m_file->write_line("kept"), kSuccess);
    // A folder that is not empty now occupies the name of the backup, so the full file cannot be
    // moved there.
    std::filesystem::create_directories(Root() + "/c/Temp/pmc.log.bak/inside");
    EXPECT_EQ(m_file->write_line("overflow"), kOpenFailed);
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), "kept\r\n");
    // Once the way is clear, the next line rotates as usual.
    std::filesystem::remove_all(Root() + "/c/Temp/pmc.log.bak");
    // The failed attempt left the sink usable. After the rotation the line fills the new file to
    // exactly 10 bytes.
    EXPECT_EQ(m_file->write_line("overflow"), kSuccess);
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log.bak"), "kept\r\n");
    EXPECT_EQ(ReadDriveFile("Temp/pmc.log"), "overflow\r\n");
}

TEST_F(PmcLogFile, FileThatCannotBeOpenedAnswersOpenFailed) {
    // Without a path there is nothing to open. The call answers with a code, and the sink can
    // still be given a path later.
    EXPECT_EQ(m_file->write_line("no path yet"), kOpenFailed);
    EXPECT_EQ(m_file->set_path(nullptr), kInvalidArgument);
    m_file->set_path("C:\\Missing\\Folder\\pmc.log");
    // Setting a path does not report whether it can be opened; that shows at the first write.
    EXPECT_EQ(m_file->write_line("x"), kOpenFailed);
    m_file->set_path("C:\\Temp\\pmc.log");  // a path that works now does
    EXPECT_EQ(m_file->write_line("x"), kSuccess);
}

TEST_F(PmcLogFile, SessionWritesThroughTheFileSink) {
    m_file->set_path("C:\\Temp\\session.log");
    IPmcLogSession* s = pmc_get_log_session("socket");
    ASSERT_EQ(s->add_sink(m_file), kSuccess);
    s->set_level(L::kError);
    s->set_header(0);
    // The format is filled in by the session and the sink receives the finished line. No size
    // limit was set in this test.
    EXPECT_EQ(pmc_log_write("socket", L::kError, "fail %s", "bind"), kSuccess);
    EXPECT_EQ(ReadDriveFile("Temp/session.log"),
              Header("socket          ", "Error, ") + "fail bind\r\n");
}

TEST_F(PmcLog, ManagerLookups) {
    ECode code = kSuccess;
    // Sinks by kind and name; a name taken by another kind gives the null sink of the kind.
    IPmcLogSink* x = Manager()->get_sink("stdout", "x");
    // The same kind and name give the same sink, so several sessions can share one output.
    EXPECT_EQ(Manager()->get_sink("stdout", "x"), x);
    EXPECT_STREQ(Manager()->get_sink("file", "x")->get_kind(), "null_file");
    EXPECT_STREQ(Manager()->get_sink(nullptr, "x")->get_kind(), "null_standard");
    EXPECT_STREQ(Manager()->get_sink("file", nullptr)->get_name(), "null_file");
    // A kind that is not known is different: here the pointer itself is null and must be checked
    // before use.
    EXPECT_EQ(Manager()->get_sink("syslog", "y"), nullptr);
    EXPECT_EQ(Manager()->find_sink("x", &code), x);
    EXPECT_EQ(code, kSuccess);
    // A search that finds nothing gives a null sink too, and does not make a sink of that name.
    EXPECT_STREQ(Manager()->find_sink("none", &code)->get_kind(), "null_standard");
    EXPECT_STREQ(Manager()->find_sink(nullptr, &code)->get_kind(), "null_standard");
    EXPECT_EQ(code, kInvalidArgument);

    // Sessions and groups.
    IPmcLogSession* null = Manager()->get_session(nullptr, &code);
    EXPECT_EQ(code, kInvalidArgument);
    EXPECT_STREQ(null->get_name(), "null_session");
    EXPECT_EQ(null->get_radix(), 10u);
    EXPECT_EQ(null->write(L::kError, "x"), kSuccess);
    // The lookup is also offered on a const manager, since it makes nothing.
    const IPmcLogManager* constManager = Manager();
    EXPECT_NE(constManager->get_session_group("All", &code), nullptr);
    EXPECT_EQ(code, kSuccess);
    // With a null name the pointer is not null, unlike the lookup of an unknown name. Only the
    // code tells this group from a real one.
    EXPECT_NE(Manager()->get_session_group(nullptr, &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);

    // Interfaces by identifier.
    void* out = nullptr;
    IPmcLogSession* plain = pmc_get_log_session("plain");
    EXPECT_EQ(plain->query_interface(L::kIdSession, &out), kSuccess);
    EXPECT_EQ(out, plain);
    EXPECT_EQ(plain->query_interface(L::kIdSessionImpl, &out), kSuccess);
    // A plain session is no group. The refusal also clears the pointer left by the query before
    // it, so a stale one cannot be used by mistake.
    EXPECT_EQ(plain->query_interface(L::kIdSessionGroup, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plain->query_interface(nullptr, &out), kInvalidArgument);
    EXPECT_EQ(plain->reserved(nullptr, nullptr), kNotSupported);
    IPmcLogSession* all = pmc_get_log_session("All");
    EXPECT_EQ(all->query_interface(L::kIdAllImpl, &out), kSuccess);
    // A standard output sink has no path or limit to set, so the file interface is refused.
    EXPECT_EQ(x->query_interface(L::kIdFileSink, &out), kNoInterface);
    EXPECT_EQ(x->query_interface(L::kIdIdentity, &out), kSuccess);
}

TEST_F(PmcLog, GroupAttachAndDetach) {
    ECode code = kSuccess;
    IPmcLogSessionGroup* group = Manager()->get_session_group("All", &code);
    ASSERT_NE(group, nullptr);
    IPmcLogSession* s = pmc_get_log_session("member");
    EXPECT_EQ(group->attach(s), kSuccess);  // already attached: nothing
    // Detaching gives back the session it removed. The second call finds it gone and gives null.
    EXPECT_EQ(group->detach(s), s);
    EXPECT_EQ(group->detach(s), nullptr);
    // The session is out of the group, so this level passes it by and it stays at 0.
    pmc_set_log_level("All", L::kWarn);
    EXPECT_EQ(s->get_level(), 0u);  // detached: no longer told
    EXPECT_EQ(group->attach(nullptr), kInvalidArgument);
    EXPECT_EQ(group->attach(s), kSuccess);
    // kWarn was set while the session was away. It is handed over on attaching, so a member does
    // not lag behind its group.
    EXPECT_EQ(s->get_level(), 2u);  // the group's settings on attaching
}

TEST_F(PmcLog, SessionThatCannotBeMadeIsTheNullSession) {
    ECode code = kSuccess;
    IPmcLogSession* s = nullptr;
    {
        // With 0, the first allocation already fails. The block ends before the checks, which may
        // need memory themselves.
        pmctest::NoMemoryAfter none(0);
        s = Manager()->get_session("starved", &code);
    }
    EXPECT_EQ(code, kOutOfMemory);
    EXPECT_STREQ(s->get_name(), "null_session");
    // The failed creation left no entry behind, so the name is as unknown as before and can be
    // tried again.
    EXPECT_EQ(Manager()->get_session_group("starved", &code), nullptr);
    EXPECT_EQ(code, kNotAvailable);
}

TEST_F(PmcLog, ResetLeavesOnlyAllAtItsStart) {
    IPmcLogSession* all = pmc_get_log_session("All");
    Capture capture;
    // "All" gets a sink and a level here, so that the reset has something to take away.
    all->add_sink(&capture);
    pmc_set_log_level("All", L::kAll);
    pmc_get_log_session("gone");
    Manager()->reset();
    ECode code = kSuccess;
    EXPECT_EQ(Manager()->get_session_group("gone", &code), nullptr);
    EXPECT_EQ(code, kNotAvailable);
    // The pointer to "All" from before the reset still serves: this session is put back to its
    // start, not made anew.
    EXPECT_EQ(all->get_level(), 0u);
    EXPECT_EQ(all->get_header(), 7u);
    IPmcLogSession* fresh = pmc_get_log_session("fresh");
    EXPECT_EQ(fresh->get_level(), 0u);
    // The level is raised so that the line would pass. An empty capture then means that no sink
    // was handed down, not that the line was masked.
    fresh->set_level(L::kAll);
    fresh->write(L::kError, "x");
    EXPECT_TRUE(capture.lines.empty());  // "All" kept no sink
}

}  // namespace
