// The PJL status reply parser over text read in pieces: framing, carrying, discarding and giving
// up, and what each reply does to the status variables and the job-progress records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lm_binary_status.h"
#include "lm_job_wrap.h"
#include "lm_reply_parser.h"
#include "plat/clock.h"
#include "plat/heaps.h"
#include "status_fixture.h"

namespace {

using namespace lm;

class ReplyParserTest : public LangmonStatusTest {
  protected:
    void SetUp() override {
        LangmonStatusTest::SetUp();
        // A job's end pauses before the next record; the clock need not really wait.
        plat::UseVirtualClock(SYSTEMTIME{2026, 12, 2, 15, 12, 0, 0, 0});
    }
    // Feeds one read; answers the parser's last answer.
    int Read(const std::string& text, bool publish = true) {
        return Lm_ParseReplyRead(context_, text.data(), text.size(), &flags_, publish);
    }
    std::string Carried() const { return context_->partialReply ? context_->partialReply : ""; }
    std::string Display() {
        std::string b = Bytes("PrinterDisplay");
        if (b.size() != 132) return "<none>";
        std::string out;
        for (size_t i = 4; i < 132; i += 2) {
            char16_t u = static_cast<char16_t>(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
            if (!u) break;
            out += u < 0x80 ? static_cast<char>(u) : '?';
        }
        return out;
    }
    uint32_t JobInfoU32(size_t offset) {
        std::string b = Bytes("PrintingJobInfo2");
        if (b.size() != 320) return 0xDEADBEEF;
        uint32_t v;
        memcpy(&v, b.data() + offset, 4);
        return v;
    }
    // Names of the variables marked changed.
    std::string Changed() {
        std::string out;
        for (LmStatusVariable* r = context_->statusVariables; r->name; ++r)
            if (r->changed) out += std::string(out.empty() ? "" : " ") + r->name;
        return out;
    }
    void ClearChanged() {
        for (LmStatusVariable* r = context_->statusVariables; r->name; ++r)
            r->changed = 0;
    }

    uint32_t flags_ = 0;
};

using PortContextLinksTest = LangmonInnerTest;

const std::string kReady =
    "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";

}  // namespace

TEST_F(ReplyParserTest, AStatusReplyStoresItsDisplayTextAndNothingElse) {
    EXPECT_EQ(Read("@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f"),
              PJL_REPLY_CONSUMED);
    EXPECT_EQ(Display(), "READY");
    EXPECT_EQ(Changed(), "PrinterDisplay");
    EXPECT_EQ(Carried(), "");
    // Published once, with the status defaults and the port status.
    EXPECT_EQ(Counters().published, 1);
    EXPECT_EQ(Counters().portStatus, 1);
}

TEST_F(ReplyParserTest, RepliesSplitAnywhereAreCarriedAndSeveralInOneReadAreAllTaken) {
    // Inside the command line: incomplete, the text carried whole.
    EXPECT_EQ(Read("@PJL USTA"), PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(Carried(), "@PJL USTA");
    EXPECT_EQ(Read("TUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"REA"), PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(Carried(), "DISPLAY=\"REA");
    EXPECT_EQ(Display(), "<none>");
    EXPECT_EQ(Read("DY\"\r\nONLINE=TRUE\r\n\f"), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Display(), "READY");

    // Three replies in one read, the middle one unknown and thrown away to its form feed.
    EXPECT_EQ(Read("@PJL INFO PAGECOUNT\r\nPAGECOUNT=77\r\n\f@PJL ECHO HELLO\r\nX\r\n\f" +
                   kReady.substr(0, 20)),
              PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(Number("PageCount"), 77u);
    EXPECT_EQ(Read(kReady.substr(20)), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Counters().published, 4);  // a discarded reply is complete too

    // Garbage without a form feed is thrown away across reads; the reply after it is read.
    EXPECT_EQ(Read("garbage"), PJL_REPLY_MORE);
    EXPECT_EQ(Read("more garbage\f@PJL INFO PAGECOUNT\r\nPAGECOUNT=78\r\n\f"), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Number("PageCount"), 78u);
    EXPECT_EQ(Carried(), "");
}

TEST_F(ReplyParserTest, AReplyThatStopsGrowingIsGivenUpAndTheRestDiscarded) {
    const char* stuck = "@PJL USTATUS DEVICE\r\nCODE=1\r\nWHATEVER=1\r\n";
    const char* cursor = nullptr;
    LmReplyState* state = context_->replyState;
    // The same unparsed text three times in a row: kept, kept, abandoned.
    EXPECT_EQ(Lm_ParsePjlReplies(stuck, &cursor, context_, &flags_, true), PJL_REPLY_INCOMPLETE);
    std::string rest = cursor;
    EXPECT_EQ(rest, "WHATEVER=1\r\n");
    EXPECT_EQ(state->repeatSeen, 0u);
    EXPECT_EQ(Lm_ParsePjlReplies(rest.c_str(), &cursor, context_, &flags_, true),
              PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(state->repeatSeen, 1u);
    EXPECT_EQ(state->discarding, 0u);
    EXPECT_EQ(Lm_ParsePjlReplies(rest.c_str(), &cursor, context_, &flags_, true),
              PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(state->discarding, 1u);
    EXPECT_STREQ(cursor, "");
    // The rest of it, to its form feed, goes; the next reply is read.
    EXPECT_EQ(Read("ONLINE=TRUE\r\n\f" + kReady), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Display(), "READY");
    EXPECT_EQ(state->discarding, 0u);

    // Abandoned with its form feed in sight: consumed at once.
    std::string again = "X=1\r\n\f";
    Lm_ParsePjlReplies("@PJL USTATUS DEVICE\r\nX=1\r\n\f", &cursor, context_, &flags_, true);
    EXPECT_STREQ(cursor, again.c_str());
    Lm_ParsePjlReplies(again.c_str(), &cursor, context_, &flags_, true);
    EXPECT_EQ(Lm_ParsePjlReplies(again.c_str(), &cursor, context_, &flags_, true),
              PJL_REPLY_CONSUMED);
    EXPECT_STREQ(cursor, "");
}

TEST_F(ReplyParserTest, ACarriedReplyIsCappedAndThenDiscardedToItsFormFeed) {
    ASSERT_EQ(Read("@PJL USTATUS DEVICE\r\n"), PJL_REPLY_INCOMPLETE);
    std::string line = "UNKNOWN=" + std::string(1000, 'x') + "\r\n";
    int result = PJL_REPLY_INCOMPLETE;
    size_t reads = 0;
    while (result == PJL_REPLY_INCOMPLETE && reads < 100) {
        result = Read(line);
        ++reads;
    }
    EXPECT_EQ(result, PJL_REPLY_MORE);
    EXPECT_EQ(reads, 65u);  // 65 lines of 1010 bytes pass 64 KiB
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Read(line + "\f" + kReady), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Display(), "READY");
}

// A line longer than any read is carried whole from read to read, however much it outgrows the
// text carried before it, and the replies after it are carried and read as before.
TEST_F(ReplyParserTest, ALineLongerThanSeveralReadsIsCarriedWhole) {
    const std::string reply = "@PJL USTATUS DEVICE\r\nCODE=" + std::string(5000, '7') +
                              "\r\nDISPLAY=\"LONG\"\r\nONLINE=TRUE\r\n\f";
    const std::string session = reply + kReady + reply;
    std::string carried;
    for (size_t at = 0; at < session.size(); at += 1023) {
        Read(session.substr(at, 1023));
        if (at + 1023 < reply.size() - 40) {
            // Inside the long line, all of it since the line began is carried.
            EXPECT_EQ(Carried(), session.substr(reply.find("CODE="), at + 1023 - 21));
        }
        if (at < reply.size() + kReady.size() && at + 1023 >= reply.size() + kReady.size()) {
            EXPECT_EQ(Display(), "READY");
        }
    }
    EXPECT_EQ(Display(), "LONG");
    EXPECT_EQ(Carried(), "");
}

TEST_F(ReplyParserTest, TheDisplayTextIsCutAtTheClosingQuoteAndItsFramedHalfBlanked) {
    struct Case {
        std::string line;
        std::string shown;
    } cases[] = {
        {"DISPLAY=\"READY\"\r\n", "READY"},
        {"DISPLAY=\"NO CR\"\n", "NO CR"},
        {"DISPLAY=\"" + std::string(40, 'A') + "\"\r\n", std::string(32, 'A')},
        {"DISPLAY=\"\"\r\n", ""},
        {"DISPLAY=READY\r\n", "OLD"},  // taken, ignored: the old value stays
    };
    for (const Case& c : cases) {
        Read("@PJL USTATUS DEVICE\r\nDISPLAY=\"OLD\"\r\n\f");
        Read("@PJL USTATUS DEVICE\r\n" + c.line + "\f");
        EXPECT_EQ(Display(), c.shown) << c.line;
    }
    // 32 characters, the 17th U+E001 and the 32nd U+E002: 16 characters and 16 spaces.
    std::string text =
        std::string(16, 'B') + "\xEE\x80\x81" + std::string(14, 'C') + "\xEE\x80\x82";
    Read("@PJL USTATUS DEVICE\r\nDISPLAY=\"" + text + "\"\r\n\f");
    EXPECT_EQ(Display(), std::string(16, 'B') + std::string(16, ' '));
    std::string b = Bytes("PrinterDisplay");
    uint32_t length;
    memcpy(&length, b.data(), 4);
    EXPECT_EQ(length, 16u);
}

TEST_F(ReplyParserTest, AJobsStartNameAndPagesFillItsProgressRecord) {
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"MSJOB 12\"\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoJobId), 12u);
    EXPECT_EQ(JobInfoU32(kJobInfoPages), 0u);
    LmStatusVariable* info = Var("PrintingJobInfo2");
    EXPECT_EQ(info->flags, 0x102u);
    EXPECT_EQ(info->changed, 1u);
    ASSERT_NE(context_->jobInfoQueue->first, nullptr);
    EXPECT_EQ(context_->jobInfoQueue->count, 1u);
    LmStatusVariable* snapshot = context_->jobInfoQueue->first->snapshot;
    ASSERT_NE(snapshot, nullptr);
    EXPECT_NE(snapshot->data, info->data);
    EXPECT_EQ(memcmp(snapshot->data, info->data, 320), 0);

    // Pages 1, 2, 3, 3 again: three pages; a number that goes down is a restart of the count.
    for (const char* page : {"1", "2", "3", "3"})
        Read(std::string("@PJL USTATUS PAGE\r\n") + page + "\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoPages), 3u);
    Read("@PJL USTATUS PAGE\r\n2\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoPages), 5u);
    EXPECT_EQ(context_->pageCounter, 2u);
    // Page 0 and a page line not followed by the form feed count nothing.
    Read("@PJL USTATUS PAGE\r\n0\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoPages), 5u);
}

TEST_F(ReplyParserTest, AStartRepeatedInOneReplyIsStillOneStart) {
    Read("@PJL USTATUS JOB\r\nSTART\r\nSTART\r\nNAME=\"MSJOB 5\"\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoJobId), 5u);
    EXPECT_EQ(Var("PrintingJobInfo2")->flags, 0x102u);
}

TEST_F(ReplyParserTest, PageGroupsAccumulateColourMonoAndCoverage) {
    Read(
        "@PJL USTATUS JOB\r\nCOLORPAGE=2\r\nCOVERAGE C=10\r\nCOVERAGE M=20\r\nCOVERAGE "
        "Y=30\r\nCOVERAGE K=40\r\nCOVERAGE X=50\r\nBWPAGE=3\r\n\f");
    const LmCoverage& c = context_->coverage;
    EXPECT_EQ(c.colourPagesTotal, 2u);
    EXPECT_EQ(c.monoPagesTotal, 3u);
    EXPECT_EQ(c.cyanCoverageSum, 20u);
    EXPECT_EQ(c.magentaCoverageSum, 40u);
    EXPECT_EQ(c.yellowCoverageSum, 60u);
    EXPECT_EQ(c.blackCoverageSum, 200u);
    EXPECT_EQ(c.cyanCoverage + c.magentaCoverage + c.yellowCoverage + c.blackCoverage, 0u);
    EXPECT_EQ(c.lastColourPages, 0u);
    // After a job's end the next group belongs to the old job: skipped, BWPAGE only clears it.
    context_->coverage.skipNextPageCounts = 1;
    Read("@PJL USTATUS JOB\r\nCOLORPAGE=5\r\nCOVERAGE C=99\r\nBWPAGE=5\r\nBWPAGE=1\r\n\f");
    EXPECT_EQ(c.colourPagesTotal, 2u);
    EXPECT_EQ(c.cyanCoverage, 0u);
    EXPECT_EQ(c.monoPagesTotal, 4u);
    EXPECT_EQ(c.skipNextPageCounts, 0u);
}

TEST_F(ReplyParserTest, AJobsEndIsMatchedByItsFullIdentifierAndASecondStartWaitsInTheQueue) {
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";  // 32 characters
    Counters().jobName = guid;
    Counters().trailerName = guid;
    Counters().jobId = 7;
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"" + guid + "\"\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoJobId), 7u);
    EXPECT_EQ(Counters().lookups, std::vector<std::string>{guid + "/1"});
    // A second start while job 7 is reported: queued with its own record.
    Counters().jobName = "03XYZ";
    Counters().jobId = 8;
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=03XYZ\r\n\f");
    EXPECT_EQ(JobInfoU32(kJobInfoJobId), 7u);
    ASSERT_EQ(context_->jobInfoQueue->count, 2u);
    LmStatusVariable* second = context_->jobInfoQueue->first->next->snapshot;
    uint32_t id;
    memcpy(&id, static_cast<uint8_t*>(second->data) + kJobInfoJobId, 4);
    EXPECT_EQ(id, 8u);
    EXPECT_EQ(second->flags, 0x102u);

    // Job 7 ends: matched on the trailer identifier, its record takes the end.
    Counters().jobId = 7;
    ULONGLONG before = GetTickCount64();
    Read("@PJL USTATUS JOB\r\nEND\r\nNAME=\"" + guid + "\"\r\n\f");
    EXPECT_EQ(Counters().lookups.back(), guid + "/2");
    EXPECT_EQ(JobInfoU32(kJobInfoJobId), 7u);
    EXPECT_EQ(Var("PrintingJobInfo2")->flags & 0x300u, 0x300u);
    EXPECT_EQ(context_->coverage.skipNextPageCounts, 1u);
    EXPECT_EQ(GetTickCount64() - before, 100u);
    // The queue's first snapshot no longer shares a freed record.
    EXPECT_EQ(context_->jobInfoQueue->count, 2u);

    // A name neither quoted nor of the identifier form is refused: the reply stays incomplete.
    EXPECT_EQ(Read("@PJL USTATUS JOB\r\nNAME=JOB9\r\n\f"), PJL_REPLY_INCOMPLETE);
}

TEST_F(ReplyParserTest, CancelResultsFinishOrStallTheJobInBothSpellings) {
    struct Case {
        const char* line;
        bool postScript;
        int finished;
        uint32_t jobStatus;
        int ignoreName;
    } cases[] = {
        {"CANCELED=HOST_CANCELED\r\n", false, 1, 0, 0},
        {"RESULT=HOST_CALCELED\r\n", false, 1, 0, 0},
        {"RESULT=OK\r\n", false, 0, 0, 0},
        {"CANCELED\r\n", false, 0, 0x4, 0},
        {"CANCELED=\r\n", true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Counters().finished = 0;
        Counters().jobStatus = 0;
        context_->jobEndSeen = 0;
        context_->ignoreNextJobName = 0;
        context_->isPostScriptJob = c.postScript;
        Read(std::string("@PJL USTATUS JOB\r\n") + c.line + "\f");
        EXPECT_EQ(Counters().finished, c.finished) << c.line;
        EXPECT_EQ(context_->jobEndSeen, c.finished) << c.line;
        EXPECT_EQ(Counters().jobStatus, c.jobStatus) << c.line;
        EXPECT_EQ(context_->ignoreNextJobName, c.ignoreName) << c.line;
    }
    // On a PostScript job the identifier after a cancel is passed over once.
    Counters().jobName = "03ABC";
    Counters().jobId = 4;
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=03ABC\r\n\f");
    EXPECT_TRUE(Counters().lookups.empty());
    EXPECT_EQ(context_->ignoreNextJobName, 0);
}

TEST_F(ReplyParserTest, VariablesAndInquiriesSetTheOppValues) {
    Read(
        "@PJL INFO VARIABLES\r\nCOPIES=1 [2 RANGE]\r\n\t1\r\n\t999\r\nPOWERSAVETIME=30 [3 "
        "ENUMERATED]\r\n\t15\r\n\t30\r\n\t60\r\nPOWERSAVETIME2=99\r\nPOWERSAVE=ON\r\n"
        "PAPERTYPE1=HEAVY [2 ENUMERATED]\r\n\tNORMAL\r\n\tHEAVY\r\nPAPERTYPE4=COATED2\r\n"
        "PAPERTYPE5=LABEL\r\nPAPERTYPE=USER\r\nPAPERTYPE9=OHP\r\nPAPERSORT=OFF\r\n"
        "INTRAYMTDIR=LONG\r\nOUTBIN=OUTTRAY2\r\nRESOLUTION=600\r\n\f");
    EXPECT_EQ(Number("OppPowerSaveTime"), 30u);
    EXPECT_EQ(Number("OppPaperType1"), 18u);
    EXPECT_EQ(Number("OppPaperType4"), 17u);
    EXPECT_EQ(Number("OppPaperType"), 2u);  // the last of USER and the unknown tray's OHP
    EXPECT_EQ(Bytes("OppPaperType2"), "");
    EXPECT_EQ(Number("OppPaperSort"), 0u);
    EXPECT_EQ(Number("OppIntrayMTDir"), 1u);
    EXPECT_EQ(Number("OppOuttray"), 2u);
    EXPECT_EQ(flags_ & kReplyFlagVariables, kReplyFlagVariables);

    // An inquiry's value is on the line after its keyword; without its form feed it waits.
    EXPECT_EQ(Read("@PJL INQUIRE PAPERTYPE2\r\nRECYCLE\r\n"), PJL_REPLY_INCOMPLETE);
    EXPECT_EQ(Carried(), "PAPERTYPE2\r\nRECYCLE\r\n");
    EXPECT_EQ(Read("\f@PJL INQUIRE POWERSAVETIME\r\n45\r\n\f"), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Number("OppPaperType2"), 16u);
    EXPECT_EQ(Number("OppPowerSaveTime"), 45u);

    // A variable that stores even equal values is marked changed by the same value again.
    ClearChanged();
    Read("@PJL INQUIRE POWERSAVETIME\r\n45\r\n\f");
    EXPECT_EQ(Var("OppPowerSaveTime")->changed, 0u);
    Var("OppPowerSaveTime")->flags |= LMVAR_STORE_ALWAYS;
    Read("@PJL INQUIRE POWERSAVETIME\r\n45\r\n\f");
    EXPECT_EQ(Var("OppPowerSaveTime")->changed, 1u);
}

TEST_F(ReplyParserTest, TheConfigurationSetsOptionsAndTrayClasses) {
    BinConfigEntry trays[2] = {{2001, 2001, 9, 0, 0, {}}, {1, 1, 9, 0, 0, {}}};
    uint8_t block[4 + sizeof(trays)];
    uint32_t count = 2;
    memcpy(block, &count, 4);
    memcpy(block + 4, trays, sizeof(trays));
    ASSERT_EQ(Lm_SetStatusVariable(context_, "PrinterBinConfig", block, sizeof(block)), 1u);
    Lm_SetOption(1001, 1001, 0, context_);
    ClearChanged();

    Read(
        "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1 PC\r\nINTRAY1TYPE=LARGE\r\n"
        "DUPLEX\r\nOUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAY1\r\n\tOUTTRAY2\r\nMEMORY=8388608\r\n"
        "LANGUAGES [1 ENUMERATED]\r\n\tPCLXL\r\n\f");
    EXPECT_EQ(Bytes("PrinterOptConfig"),
              std::string("\x02\0\0\0\x01\0\x01\0\0\0\0\0\x71\x17\x71\x17\0\0\0\0", 20));
    std::string bins = Bytes("PrinterBinConfig");
    BinConfigEntry tray1;
    memcpy(&tray1, bins.data() + 16, 12);
    EXPECT_EQ(tray1.trayClass, 3);
    EXPECT_EQ(Var("PrinterBinConfig")->changed, 1u);

    // A new configuration without them takes the duplex unit and the second tray away.
    Read("@PJL INFO CONFIG\r\nOUT TRAYS [1 ENUMERATED]\r\n\tOUTTRAY1\r\nINTRAY1TYPE=NORMAL\r\n\f");
    EXPECT_EQ(Bytes("PrinterOptConfig"), std::string("\0\0\0\0", 4));
    memcpy(&tray1, Bytes("PrinterBinConfig").data() + 16, 12);
    EXPECT_EQ(tray1.trayClass, 2);
}

TEST_F(ReplyParserTest, APageCountReplyIsReadWithinItsLine) {
    Read("@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f");
    EXPECT_EQ(Number("PageCount"), 1234u);
    // A short reply has no number within its line: nothing stored, the next reply intact.
    EXPECT_EQ(Read("@PJL INFO PAGECOUNT\r\n12\r\n\f" + kReady), PJL_REPLY_CONSUMED);
    EXPECT_EQ(Number("PageCount"), 1234u);
    EXPECT_EQ(Display(), "READY");
}

TEST_F(ReplyParserTest, ClosingThePortFreesEveryJobRecord) {
    Counters().jobName = "03A";
    Counters().jobId = 3;
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"MSJOB 2\"\r\n\f", false);
    Read("@PJL USTATUS JOB\r\nSTART\r\nNAME=03A\r\n\f", false);
    Read("@PJL USTATUS JOB\r\nEND\r\nNAME=\"MSJOB 2\"\r\n\f", false);
    Read("@PJL USTATUS JOB\r\nSTART\r\n", false);
    EXPECT_TRUE(Lm_FreePortContext(context_));
    EXPECT_EQ(plat::LiveHeapBlocks(Globals().heap), 0u);
    context_ = Lm_CreatePortContext(u"USB001", nullptr);
}

namespace {

// A recorded session of a job: status, the job's start, pages and page groups, the page count,
// an unknown reply, the printer's variables and configuration, an inquiry and the job's end.
const std::string kSession =
    kReady +
    "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"MSJOB 12\"\r\n\f"
    "@PJL USTATUS PAGE\r\n1\r\n\f"
    "@PJL USTATUS PAGE\r\n2\r\n\f"
    "@PJL USTATUS JOB\r\nCOLORPAGE=1\r\nCOVERAGE C=10\r\nCOVERAGE M=20\r\nCOVERAGE Y=30\r\n"
    "COVERAGE K=40\r\nBWPAGE=1\r\n\f"
    "@PJL USTATUS DEVICE\r\nCODE=10023\r\nDISPLAY=\"PRINTING \xC3\x84\"\r\nONLINE=TRUE\r\n\f"
    "@PJL INFO PAGECOUNT\r\nPAGECOUNT=4711\r\n\f"
    "@PJL ECHO 1234\r\nFOO=1\r\n\f"
    "@PJL INFO VARIABLES\r\nCOPIES=1 [2 RANGE]\r\n\t1\r\n\t999\r\nPOWERSAVETIME=30 [3 "
    "ENUMERATED]\r\n\t15\r\n\t30\r\n\t60\r\nPAPERTYPE1=HEAVY [2 ENUMERATED]\r\n\tNORMAL\r\n"
    "\tHEAVY\r\nOUTBIN=OUTTRAY2\r\n\f"
    "@PJL INFO CONFIG\r\nDUPLEX\r\nOUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAY1\r\n\tOUTTRAY2\r\n"
    "MEMORY=134217728\r\n\f"
    "@PJL INQUIRE PAPERSORT\r\nON\r\n\f"
    "@PJL USTATUS JOB\r\nEND\r\nNAME=\"MSJOB 12\"\r\nPAGES=2\r\n\f";

}  // namespace

TEST_F(ReplyParserTest, ASessionSplitAtEveryByteGivesTheSameVariables) {
    // Everything the replies leave behind, as one text.
    auto state = [this] {
        std::string s;
        for (LmStatusVariable* r = context_->statusVariables; r->name; ++r) {
            s += r->name;
            s += r->changed ? "*" : "-";
            s += std::to_string(r->flags) + ":";
            if (r->data) s.append(static_cast<const char*>(r->data), Lm_StatusVariableSize(r));
            s += "\n";
        }
        s.append(reinterpret_cast<const char*>(&context_->coverage), sizeof(LmCoverage));
        s += std::to_string(context_->pageCounter) + "/" + std::to_string(flags_) + "/" +
             std::to_string(context_->jobInfoQueue->count) + "/" + Carried();
        for (LmJobInfoNode* n = context_->jobInfoQueue->first; n; n = n->next)
            s.append(static_cast<const char*>(n->snapshot->data), 320);
        return s;
    };
    auto run = [&](const std::vector<size_t>& cuts) {
        context_->jobListHead = nullptr;
        Lm_FreePortContext(context_);
        context_ = Lm_CreatePortContext(u"USB001", nullptr);
        flags_ = 0;
        size_t at = 0;
        for (size_t cut : cuts) {
            Read(kSession.substr(at, cut - at));
            at = cut;
        }
        Read(kSession.substr(at));
        return state();
    };
    std::string whole = run({});
    // The session did what it says, so the comparison below compares something.
    EXPECT_EQ(Display(), "PRINTING ?");
    EXPECT_EQ(context_->coverage.blackCoverageSum, 80u);
    EXPECT_EQ(Number("PageCount"), 4711u);
    EXPECT_EQ(JobInfoU32(kJobInfoPages), 0u);
    EXPECT_EQ(Var("PrintingJobInfo2")->flags & 0x200u, 0x200u);
    EXPECT_EQ(Number("OppPaperSort"), 1u);
    EXPECT_EQ(Carried(), "");

    for (size_t i = 1; i < kSession.size(); ++i)
        ASSERT_EQ(run({i}), whole) << "split at " << i;
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<size_t> cuts;
        for (size_t at = 1 + random() % 24; at < kSession.size(); at += 1 + random() % 24)
            cuts.push_back(at);
        ASSERT_EQ(run(cuts), whole) << "trial " << trial;
    }
}

// The ports as the monitor sets them: a job-control identifier names a job of the port's list
// once, its trailer identifier at the job's end.
TEST_F(PortContextLinksTest, AJobControlIdentifierNamesAListedJobOnce) {
    LmPortContext* c = Lm_CreatePortContext(u"USB001", nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(Lm_AddJobRecord(21, c), nullptr);
    Lm_SetJobRecordText("03AB", 0x3, c);
    uint32_t flags = 0;
    const std::string start = "@PJL USTATUS JOB\r\nSTART\r\nNAME=03AB\r\n\f";
    Lm_ParseReplyRead(c, start.data(), start.size(), &flags, false);
    LmStatusVariable* info = Lm_FindStatusVariable("PrintingJobInfo2", c->statusVariables, c);
    ASSERT_NE(info->data, nullptr);
    uint32_t id;
    memcpy(&id, static_cast<uint8_t*>(info->data) + kJobInfoJobId, 4);
    EXPECT_EQ(id, 21u);
    EXPECT_STREQ(c->jobListHead->id, "");
    EXPECT_STREQ(c->jobListHead->trailerId, "03AB");
    Lm_FreeJobList(c);
    EXPECT_TRUE(Lm_FreePortContext(c));
}
