// Whole runs of both builds with the test as the spooler and the scripted port as the printer:
// several jobs on a parallel port, each ended in the spooler when the printer reports its end,
// a cancel in the middle of a job, and a printer that goes silent.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "langmon_fixture.h"
#include "lm_reply_parser.h"
#include "lm_status_connection.h"
#include "plat/blocked.h"
#include "plat/print_monitor.h"
#include "plat/spooler.h"
#include "spooler_side.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

constexpr int kRealMs = 10000;
constexpr DWORD kJobsListedPeriodMs = 3000;

class WholeRunTest : public LangmonTest {
  protected:
    void SetUp() override {
        LangmonTest::SetUp();
        plat::PortScript script;
        script.deviceId = SupportedDeviceId();
        plat::ScriptPort(u"LPT1:", script);
        UseStatusManager(u"LPT1:");
        table_ = Start();
        port_ = Open(table_, u"LPT1:");
    }
    DWORD Print(const std::string& data) {
        DWORD id = SpoolJob();
        MarkPrinterKnown(port_);
        DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
        EXPECT_TRUE(
            table_->pfnStartDocPort(port_, W(u"Office"), id, 1, reinterpret_cast<LPBYTE>(&doc)));
        OfferJobData(table_, port_, data);
        EXPECT_TRUE(table_->pfnEndDocPort(port_));
        return id;
    }
    // The job name of the last header the port received.
    static std::string LastJobName() {
        auto bytes = plat::ReadPortRecord(u"LPT1:").written;
        std::string sent(bytes.begin(), bytes.end());
        size_t at = sent.rfind("@PJL JOB NAME=\"");
        if (at == std::string::npos) return "";
        at += 15;
        return sent.substr(at, sent.find('"', at) - at);
    }
    static std::vector<DWORD> Controls(DWORD job) {
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        return commands;
    }

    HANDLE port_ = nullptr;
};

// Each job gets its own header and trailer; the printer's report of the job's end, read by the
// poll thread, tells the spooler that the job is finished.
TEST_P(WholeRunTest, JobsOnAParallelPortEndInTheSpoolerWhenThePrinterReportsTheirEnd) {
    plat::SetClockAutoAdvance(false);
    std::vector<std::string> names;
    for (int n = 0; n < 3; ++n) {
        DWORD id = Print("\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1 page " +
                         std::to_string(n));
        const std::string name = LastJobName();
        ASSERT_FALSE(name.empty());
        for (const std::string& before : names)
            EXPECT_NE(before, name);
        names.push_back(name);
        // The poll thread's pass after EndDocPort has found nothing to read; it waits for the
        // next one beside the connection's watch thread.
        ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << n;
        // Not ended at EndDocPort: the printer has not reported the end yet.
        EXPECT_TRUE(Controls(id).empty()) << n;
        // The printer reports the job's start and end under the name the header gave it.
        const std::string report = "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"" + name +
                                   "\"\r\n\f@PJL USTATUS JOB\r\nEND\r\nNAME=\"" + name +
                                   "\"\r\nPAGES=1\r\n\f";
        plat::AddPortReplies(u"LPT1:", std::vector<BYTE>(report.begin(), report.end()));
        // A parallel port is read 1023 bytes at a time.
        const std::string read = "ReadPort 1023 " + std::to_string(report.size());
        auto reads = [&] {
            auto calls = plat::ReadPortRecord(u"LPT1:").calls;
            return std::count(calls.begin(), calls.end(), read);
        };
        const auto before = reads();
        // The next pass reads the report, which ends the port's only job: with nothing left to
        // watch the poll thread ends, and the next StartDocPort starts another.
        plat::AdvanceClock(kJobsListedPeriodMs);
        ASSERT_TRUE(plat::WaitForRunningThreads(1, kRealMs)) << n;
        EXPECT_EQ(reads(), before + 1) << n;
        // Told once that the job's last page came out.
        EXPECT_EQ(Controls(id), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED}) << n;
    }
    auto bytes = plat::ReadPortRecord(u"LPT1:").written;
    std::string sent(bytes.begin(), bytes.end());
    for (const std::string& name : names)
        EXPECT_NE(sent.find("@PJL EOJ NAME=\"" + name + "\"\r\n"), std::string::npos) << name;
    // Each time its last job had ended, the printer was told to stop its unasked reports.
    const std::string off = "\x1b%-12345X@PJL USTATUSOFF\r\n\x1b%-12345X";
    size_t offs = 0;
    for (size_t at = sent.find(off); at != std::string::npos; at = sent.find(off, at + 1))
        ++offs;
    EXPECT_EQ(offs, names.size());
    plat::SetClockAutoAdvance(true);
    EXPECT_TRUE(table_->pfnClosePort(port_));
    EXPECT_TRUE(plat::WaitForThreadsEnded(kRealMs));
}

// A job's end comes a while after its start. The printer names each job in its reports as the
// job's header and trailer named it; one job queued alone and four queued before the printer
// says anything are each released once, with the pages the printer counted for it.
TEST_P(WholeRunTest, EachJobIsReleasedWithItsOwnPagesUnderTheNamesItWasSent) {
    plat::SetClockAutoAdvance(false);
    // The names of the job lines or the end-of-job lines the port received from `from` on.
    auto namesSent = [](const std::string& line, size_t from) {
        auto bytes = plat::ReadPortRecord(u"LPT1:").written;
        const std::string stream(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end());
        const std::string opening = line + " NAME=\"";
        std::vector<std::string> names;
        for (size_t at = stream.find(opening); at != std::string::npos;
             at = stream.find(opening, at)) {
            at += opening.size();
            names.push_back(stream.substr(at, stream.find('"', at) - at));
        }
        return names;
    };
    for (int jobs : {1, 4}) {
        const size_t from = plat::ReadPortRecord(u"LPT1:").written.size();
        std::vector<DWORD> ids;
        for (int n = 0; n < jobs; ++n) {
            DWORD id = SpoolJob();
            MarkPrinterKnown(port_);
            DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
            ASSERT_TRUE(table_->pfnStartDocPort(port_, W(u"Office"), id, 1,
                                                reinterpret_cast<LPBYTE>(&doc)));
            OfferJobData(table_, port_, "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1");
            plat::AdvanceClock(1);
            ASSERT_TRUE(table_->pfnEndDocPort(port_));
            ids.push_back(id);
            ASSERT_TRUE(plat::WaitForBlockedWaits(2, kRealMs)) << jobs << " " << n;
        }
        const std::vector<std::string> starts = namesSent("@PJL JOB", from);
        const std::vector<std::string> ends = namesSent("@PJL EOJ", from);
        ASSERT_EQ(starts.size(), ids.size());
        ASSERT_EQ(ends.size(), ids.size());
        // Job k prints k + 1 pages. The printer reports a job's start under the name of its job
        // line, its pages, and its end under the name of its end-of-job line.
        std::string report;
        for (size_t k = 0; k < ids.size(); ++k) {
            EXPECT_EQ(ends[k], starts[k]) << jobs << " " << k;
            report += "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"" + starts[k] + "\"\r\n\f";
            for (size_t page = 1; page <= k + 1; ++page)
                report += "@PJL USTATUS PAGE\r\n" + std::to_string(page) + "\r\n\f";
            report += "@PJL USTATUS JOB\r\nEND\r\nNAME=\"" + ends[k] +
                      "\"\r\nPAGES=" + std::to_string(k + 1) + "\r\n\f";
        }
        plat::AddPortReplies(u"LPT1:", std::vector<BYTE>(report.begin(), report.end()));
        // One pass reads it all and ends every job; with none left the poll thread ends.
        plat::AdvanceClock(kJobsListedPeriodMs);
        ASSERT_TRUE(plat::WaitForRunningThreads(1, kRealMs)) << jobs;
        std::map<DWORD, uint32_t> pages;
        for (const StatusUpdate& u : Updates()) {
            if (u.name != "PrintingJobInfo2" || u.data.size() < lm::kJobInfoSize) continue;
            DWORD id = 0;
            uint32_t printed = 0;
            memcpy(&id, u.data.data() + lm::kJobInfoJobId, sizeof id);
            memcpy(&printed, u.data.data() + lm::kJobInfoPages, sizeof printed);
            pages[id] = std::max(pages[id], printed);
        }
        for (size_t k = 0; k < ids.size(); ++k) {
            EXPECT_EQ(Controls(ids[k]), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED})
                << jobs << " " << k;
            EXPECT_EQ(pages[ids[k]], k + 1) << jobs << " " << k;
        }
    }
    plat::SetClockAutoAdvance(true);
    EXPECT_TRUE(table_->pfnClosePort(port_));
    EXPECT_TRUE(plat::WaitForThreadsEnded(kRealMs));
}

TEST_P(WholeRunTest, ACancelInTheMiddleOfAJobDeletesItWithoutPassingTheRequestOn) {
    DWORD id = SpoolJob();
    MarkPrinterKnown(port_);
    DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
    ASSERT_TRUE(
        table_->pfnStartDocPort(port_, W(u"Office"), id, 1, reinterpret_cast<LPBYTE>(&doc)));
    // Offered again where a write took nothing, as the spooler does: the poll thread may hold the
    // port mutex longer than a write waits for it.
    OfferJobData(table_, port_, "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n");
    TakePrintersModel(port_);
    DWORD returned = 0;
    EXPECT_FALSE(
        table_->pfnGetPrinterDataFromPort(port_, 7, nullptr, nullptr, 0, nullptr, 0, &returned));
    auto record = plat::ReadPortRecord(u"LPT1:");
    for (const auto& call : record.calls)
        EXPECT_EQ(call.rfind("Control 7 ", 0), std::string::npos);
    std::string sent(record.written.begin(), record.written.end());
    // The PostScript job gets its end of transmission and trailer.
    EXPECT_NE(sent.find("\x04\x1b%-12345X@PJL EOJ"), std::string::npos);
    std::vector<DWORD> controls = Controls(id);
    EXPECT_NE(std::find(controls.begin(), controls.end(), DWORD{JOB_CONTROL_DELETE}),
              controls.end());
    EXPECT_TRUE(table_->pfnEndDocPort(port_));
    EXPECT_TRUE(table_->pfnClosePort(port_));
}

TEST_P(WholeRunTest, APrinterThatGoesSilentAnswersEveryLmValueAsUnknown) {
    Print("first job");
    // The printer stops answering its device ID after the monitor has already found it silent.
    plat::ScriptPort(u"LPT1:", plat::PortScript{});
    static_cast<lm::LmPortContext*>(port_)->state |= lm::LMSTATE_NO_ANSWER;
    for (const char16_t* name : {u"LM_SysName", u"LM_RamDisk", u"LM_InputTray"}) {
        DWORD answer = 0, returned = 0;
        SetLastError(0);
        EXPECT_FALSE(table_->pfnGetPrinterDataFromPort(
            port_, 0, W(name), nullptr, 0, reinterpret_cast<LPWSTR>(&answer), 4, &returned));
        EXPECT_EQ(answer, 0xFFFFFFFFu);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
    EXPECT_TRUE(table_->pfnClosePort(port_));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, WholeRunTest, ::testing::Values(1, 2));

}  // namespace
