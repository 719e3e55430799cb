// Job wrapping through the MONITOR2 entries of both builds, with the test as the spooler: the
// bytes each kind of port receives, the application's own PJL, and how the spooler is told that
// a job is finished (its recorded SetJobW calls).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "langmon_fixture.h"
#include "lm_status_connection.h"
#include "plat/machine.h"
#include "plat/print_monitor.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "spooler_side.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

const std::string kUel = "\x1b%-12345X";
const std::string kStatusLines =
    "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n";
const std::string kPostScript = "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n";
const std::string kPlainData = "\x1b*b0M plain raster data of a job";

std::string Text(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The text between `open` and the next double quote after it, or empty.
std::string Quoted(const std::string& text, const std::string& open) {
    size_t at = text.find(open);
    if (at == std::string::npos) return "";
    at += open.size();
    return text.substr(at, text.find('"', at) - at);
}

bool IsIdText(const std::string& id, size_t length) {
    return id.size() == length && std::all_of(id.begin(), id.end(), [](char ch) {
               return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
           });
}

class JobWrappingTest : public LangmonTest {
  protected:
    struct Job {
        HANDLE port = nullptr;
        DWORD id = 0;
    };
    // Opens the port and starts a spool job of "Office" on it.
    Job Begin(const char16_t* portName, bool known = true) {
        // Most printers here never answer. With the clock advancing on its own, a test thread
        // slow to run would let the poll thread's passes count the printer silent and end the
        // job under the test; the clock stands still, moved only by the monitor's own pauses.
        plat::SetClockAutoAdvance(false);
        table_ = Start();
        Job job;
        job.port = Open(table_, portName);
        job.id = SpoolJob();
        if (known) MarkPrinterKnown(job.port);
        DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
        EXPECT_TRUE(table_->pfnStartDocPort(job.port, W(u"Office"), job.id, 1,
                                            reinterpret_cast<LPBYTE>(&doc)));
        return job;
    }
    // The Standard TCP/IP port IP_10.0.0.5 of "Office", whose printer has no SNMP side here: the
    // monitor's requests fail at once instead of waiting on the network for an answer.
    void UseTcpPort() {
        ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.5", u"TCPMON.DLL", u"", 3, u"10.0.0.5"}), 0u);
        UseStatusManager(u"IP_10.0.0.5");
        plat::SetWinsockLoadable(false);
    }
    void Write(const Job& job, const std::string& data) { OfferJobData(table_, job.port, data); }
    std::vector<DWORD> Controls(DWORD job) {
        std::vector<DWORD> commands;
        EXPECT_EQ(plat::ReadJobControls(job, &commands), 0u);
        return commands;
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Builds, JobWrappingTest, ::testing::Values(1, 2));

TEST_P(JobWrappingTest, APostScriptJobOnABidirectionalLptPortIsWrappedWithItsIdentifier) {
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    Write(job, kPostScript);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    std::string sent = Text(plat::ReadPortRecord(u"LPT1:").written);
    const std::string id = Quoted(sent, "@PJL JOB NAME=\"");
    EXPECT_TRUE(IsIdText(id, 24)) << id;
    EXPECT_EQ(sent, kUel + kStatusLines + "@PJL JOB NAME=\"" + id + "\"\r\n" + kPostScript +
                        "@PJL EOJ NAME=\"" + id + "\"\r\n" + kUel);
    // The poll thread the job started follows the printer: the job's end is left to its report.
    EXPECT_TRUE(static_cast<lm::LmPortContext*>(job.port)->state & lm::LMSTATE_POLL_RUNNING);
    EXPECT_EQ(Controls(job.id), std::vector<DWORD>{});
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, AStandardTcpPortGetsTheJcidLineAndNoTrailer) {
    UseTcpPort();
    Job job = Begin(u"IP_10.0.0.5");
    Write(job, kPlainData);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    std::string sent = Text(plat::ReadPortRecord(u"IP_10.0.0.5").written);
    const std::string id = Quoted(sent, "@PJL SET JOBATTR=\"@JCID=");
    EXPECT_TRUE(IsIdText(id, 32)) << id;
    EXPECT_EQ(sent, kUel + kStatusLines + "@PJL SET JOBATTR=\"@JCID=" + id + "\"\r\n" + kPlainData);
    // The job table of the printer, followed by the poll thread, tells the job's end.
    EXPECT_EQ(Controls(job.id), std::vector<DWORD>{});
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, AnApplicationsOwnJobAndJcidOnATcpPortGetNoHeaderAtAll) {
    UseTcpPort();
    Job job = Begin(u"IP_10.0.0.5");
    const std::string data = kUel +
                             "@PJL JOB NAME=\"mine\"\r\n@PJL SET JOBATTR=\"@JCID=0A1B2C\"\r\n" +
                             "@PJL ENTER LANGUAGE=PCLXL\r\n" + kPlainData + kUel;
    Write(job, data);
    auto* c = static_cast<lm::LmPortContext*>(job.port);
    EXPECT_STREQ(c->jobControlId, "0A1B2C");
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    EXPECT_EQ(Text(plat::ReadPortRecord(u"IP_10.0.0.5").written), data);
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, OneWayPortsAndSharesPassTheJobUnwrapped) {
    for (const char16_t* name : {u"COM1:", u"\\\\server\\queue"}) {
        plat::DeletePrinterByName(u"Office");
        UseStatusManager(name);
        Job job = Begin(name);
        Write(job, kPostScript);
        ASSERT_TRUE(table_->pfnEndDocPort(job.port));
        EXPECT_EQ(Text(plat::ReadPortRecord(name).written), kPostScript);
        EXPECT_EQ(Controls(job.id), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED});
        EXPECT_TRUE(table_->pfnClosePort(job.port));
        if (statusManager_) FreeLibrary(statusManager_);
        statusManager_ = nullptr;
    }
}

TEST_P(JobWrappingTest, TheApplicationsUelIsSkippedOnlyAfterAHeaderThatWasSent) {
    const std::string data = kUel + "@PJL ENTER LANGUAGE=PCLXL\r\n" + kPlainData;
    struct Case {
        const char16_t* port;
        bool known;  // the header is written; else the printer answers unknown and it is dropped
    };
    for (const Case& k : {Case{u"LPT1:", true}, Case{u"LPT2:", false}}) {
        plat::DeletePrinterByName(u"Office");
        UseStatusManager(k.port);
        Job job = Begin(k.port, k.known);
        DWORD written = 0;
        ASSERT_TRUE(table_->pfnWritePort(job.port,
                                         reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                                         static_cast<DWORD>(data.size()), &written));
        EXPECT_EQ(written, k.known ? kUel.size() : data.size());
        Write(job, data.substr(written));
        ASSERT_TRUE(table_->pfnEndDocPort(job.port));
        std::string sent = Text(plat::ReadPortRecord(k.port).written);
        const std::string body = "@PJL ENTER LANGUAGE=PCLXL\r\n" + kPlainData + "@PJL EOJ NAME=\"";
        if (k.known) {
            const std::string id = Quoted(sent, "@PJL JOB NAME=\"");
            EXPECT_EQ(sent.substr(0, sent.find(body)),
                      kUel + kStatusLines + "@PJL JOB NAME=\"" + id + "\"\r\n");
        } else {
            EXPECT_EQ(sent.substr(0, sent.find(body)), kUel);
        }
        EXPECT_EQ(sent.substr(sent.size() - kUel.size()), kUel);
        // One UEL opens the job and one closes it: the application's is never sent twice.
        size_t uels = 0;
        for (size_t at = sent.find(kUel); at != std::string::npos; at = sent.find(kUel, at + 1))
            ++uels;
        EXPECT_EQ(uels, 2u);
        EXPECT_TRUE(table_->pfnClosePort(job.port));
        FreeLibrary(statusManager_);
        statusManager_ = nullptr;
    }
}

TEST_P(JobWrappingTest, AJobTheSpoolerDeletesGetsTheParallelResetAndNoTrailer) {
    // The printer answers the poll thread's status reads, so no pass finds it silent and ends
    // the job in its place.
    plat::PortScript script;
    script.deviceId = SupportedDeviceId();
    plat::ScriptPort(u"LPT1:", script);
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    Write(job, kPostScript);
    ASSERT_EQ(plat::SetSpoolJobStatus(job.id, JOB_STATUS_PRINTING | JOB_STATUS_DELETING), 0u);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    auto record = plat::ReadPortRecord(u"LPT1:");
    std::string sent = Text(record.written);
    EXPECT_EQ(sent.find("@PJL EOJ"), std::string::npos);
    auto reset = std::find(record.calls.begin(), record.calls.end(), "Control 160008 1 0");
    ASSERT_NE(reset, record.calls.end());
    // The poll thread's status reads are control calls too, and may come after the reset.
    const auto resetControl = std::count_if(record.calls.begin(), reset, [](const std::string& c) {
        return c.rfind("Control ", 0) == 0;
    });
    EXPECT_EQ(record.controlInputs.at(static_cast<size_t>(resetControl)), std::vector<BYTE>{1});
    // The job's end is the printer's to report; the monitor tells the spooler nothing.
    EXPECT_EQ(Controls(job.id), std::vector<DWORD>{});
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, AJobWithoutDataIsFinishedTwice) {
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    EXPECT_TRUE(plat::ReadPortRecord(u"LPT1:").written.empty());
    EXPECT_EQ(Controls(job.id),
              (std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED, JOB_CONTROL_LAST_PAGE_EJECTED}));
    EXPECT_EQ(static_cast<lm::LmPortContext*>(job.port)->jobListHead, nullptr);
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, APortWithoutAStatusManagerPassesTheJobAndFinishesIt) {
    AddPrinter(u"LPT1:", u"Another Driver");
    Job job = Begin(u"LPT1:");
    Write(job, kPostScript);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    EXPECT_EQ(Text(plat::ReadPortRecord(u"LPT1:").written), kPostScript);
    EXPECT_EQ(Controls(job.id), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED});
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, ASecondStartInsideAJobIsBusyAndADocumentWithoutANameIsNoJob) {
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    DOC_INFO_1W doc{W(u"Other"), nullptr, W(u"RAW")};
    EXPECT_FALSE(table_->pfnStartDocPort(job.port, W(u"Office"), job.id + 1, 1,
                                         reinterpret_cast<LPBYTE>(&doc)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    size_t calls = plat::ReadPortRecord(u"LPT1:").calls.size();
    DOC_INFO_2W noName{};
    ASSERT_TRUE(
        table_->pfnStartDocPort(job.port, W(u"Office"), 77, 2, reinterpret_cast<LPBYTE>(&noName)));
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    EXPECT_EQ(plat::ReadPortRecord(u"LPT1:").calls.size(), calls);
    EXPECT_TRUE(Controls(77).empty());
    EXPECT_FALSE(table_->pfnStartDocPort(nullptr, W(u"Office"), 1, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, PrintingPriorityRaisesTheSpoolersThreadForTheJob) {
    UseStatusManager(u"LPT1:");
    MONITOR2* table = Start();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\"
                              u"VQ Language Monitor",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    DWORD priority = 2;
    RegSetValueExW(key, u"PrintingPriority", 0, REG_DWORD, reinterpret_cast<BYTE*>(&priority), 4);
    RegCloseKey(key);
    HANDLE port = Open(table, u"LPT1:");
    DOC_INFO_1W doc{W(u"Report"), nullptr, W(u"RAW")};
    ASSERT_TRUE(
        table->pfnStartDocPort(port, W(u"Office"), SpoolJob(), 1, reinterpret_cast<LPBYTE>(&doc)));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 2);
    ASSERT_TRUE(table->pfnEndDocPort(port));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(table->pfnClosePort(port));
}

TEST_P(JobWrappingTest, ADeletedJobWaitsForThePrintersJobEndNoLongerThanTwoMinutes) {
    // The printer answers the poll thread's status reads: a pass that got the port between two
    // of the wait's steps would otherwise find it silent and end the wait early.
    plat::PortScript script;
    script.deviceId = SupportedDeviceId();
    plat::ScriptPort(u"LPT1:", script);
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    Write(job, kPostScript);
    // A poll thread that keeps running and a printer that answers but never reports the end.
    static_cast<lm::LmPortContext*>(job.port)->state |= lm::LMSTATE_POLL_ENABLED;
    ASSERT_EQ(plat::SetSpoolJobStatus(job.id, JOB_STATUS_PRINTING | JOB_STATUS_DELETING), 0u);
    ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 120000u);
    EXPECT_LE(waited, 126000u);
    static_cast<lm::LmPortContext*>(job.port)->state &= ~lm::LMSTATE_POLL_ENABLED;
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

namespace {

// A job as our renderer writes it: its own PJL job around a PCL XL stream of one A4 page with a
// black square from 1 to 2 inches.
std::string RendererShapedJob() {
    std::string xl = ") HP-PCL XL;2;1;Comment\n";
    const unsigned char ops[] = {
        0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89,  // UnitsPerMeasure 600 x 600
        0xC0, 0x00, 0xF8, 0x86,                    // Measure inch
        0xC0, 0x00, 0xF8, 0x8F,                    // ErrorReport none
        0x41,                                      // BeginSession
        0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82,
        0x48,  // OpenDataSource
        0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25,
        0x43,                          // BeginPage portrait A4
        0xC0, 0x01, 0xF8, 0x03, 0x6A,  // SetColorSpace gray
        0xC0, 0x00, 0xF8, 0x09, 0x63,  // SetBrushSource black
        0xC0, 0x00, 0xF8, 0x05, 0x79,  // SetPenSource null
        0xE1, 0x58, 0x02, 0x58, 0x02, 0xB0, 0x04, 0xB0, 0x04, 0xF8, 0x42,
        0xA0,                                // Rectangle 600,600 - 1200,1200
        0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44,  // EndPage, one copy
        0x49, 0x42,                          // CloseDataSource, EndSession
    };
    xl.append(reinterpret_cast<const char*>(ops), sizeof ops);
    return kUel + "@PJL JOB MODE=PRINTER\n@PJL SET RESOLUTION=600\n@PJL ENTER LANGUAGE=PCLXL\n" +
           xl + kUel + "@PJL EOJ\n" + kUel;
}

}  // namespace

TEST_P(JobWrappingTest, ARendererShapedJobStaysAJobTheInterpreterRenders) {
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    const std::string data = RendererShapedJob();
    Write(job, data);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    std::string sent = Text(plat::ReadPortRecord(u"LPT1:").written);
    const std::string id = Quoted(sent, "@PJL JOB NAME=\"");
    EXPECT_EQ(sent, kUel + kStatusLines + "@PJL JOB NAME=\"" + id + "\"\r\n" +
                        data.substr(kUel.size()) + "@PJL EOJ NAME=\"" + id + "\"\r\n" + kUel);
    const char* render = getenv("VQ_PCL_RENDER");
    if (!render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: the interpreter is not run";
    // Files of this build's own: the builds' tests run at once.
    const std::string stem = ::testing::TempDir() + "/lm_wrapped_job_" +
                             std::to_string(GetParam()) + "_" + std::to_string(getpid());
    const std::string in = stem + ".pxl", out = stem + ".pbm";
    {
        std::ofstream file(in, std::ios::binary);
        file << sent;
    }
    ASSERT_EQ(system((std::string(render) + " " + in + " " + out + " 100 pbmraw").c_str()), 0);
    std::ifstream page(out, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    page >> magic;
    // The interpreter puts a comment line before the size.
    while (page >> std::ws && page.peek() == '#') {
        std::string comment;
        std::getline(page, comment);
    }
    page >> width >> height;
    page.get();
    ASSERT_EQ(magic, "P4");
    std::string bits((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    const int rowBytes = (width + 7) / 8;
    auto black = [&](int x, int y) {
        return (static_cast<unsigned char>(bits[static_cast<size_t>(y * rowBytes + x / 8)]) >>
                (7 - x % 8)) &
               1;
    };
    EXPECT_EQ(width, 827);  // A4 at 100 dpi
    EXPECT_TRUE(black(150, 150));
    EXPECT_FALSE(black(50, 50));
    EXPECT_FALSE(black(250, 250));
    EXPECT_TRUE(table_->pfnClosePort(job.port));
    std::remove(in.c_str());
    std::remove(out.c_str());
}

namespace {

std::vector<BYTE> Sending(const std::string& document, const std::string& user, DWORD job) {
    std::vector<BYTE> v(292);
    memcpy(v.data(), document.data(), document.size());
    memcpy(v.data() + 256, user.data(), user.size());
    memcpy(v.data() + 288, &job, 4);
    return v;
}

std::vector<BYTE> Number(uint32_t value) {
    std::vector<BYTE> v(4);
    memcpy(v.data(), &value, 4);
    return v;
}

std::vector<BYTE> Status(uint32_t w0, uint32_t w1, uint32_t w2) {
    std::vector<BYTE> v(12);
    const uint32_t words[3] = {w0, w1, w2};
    memcpy(v.data(), words, 12);
    return v;
}

}  // namespace

TEST_P(JobWrappingTest, TheStatusManagerSeesEachJobStartAndEnd) {
    plat::SetCurrentUser(u"alice");
    UseStatusManager(u"LPT1:");
    Job job = Begin(u"LPT1:");
    Write(job, kPostScript);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    // The port's model is not known yet (no device ID): the printing bit reaches the status
    // manager as the stand-in of a printer this monitor does not support.
    struct Expected {
        const char* name;
        std::vector<BYTE> data;
    };
    const Expected expected[] = {
        {"PrinterStatus", Status(0, 0x200, 0)},
        {"SendingJobInfo", Sending("Report", "alice", job.id)},
        {"JobStatus", Number(1)},
        {"SendingJobInfo", Sending("", "", 0)},
        {"JobStatus", Number(0)},
    };
    // The poll thread the job started marks its polling in PrinterExtStatus on its own time.
    auto updates = Updates();
    std::erase_if(updates, [](const StatusUpdate& u) { return u.name == "PrinterExtStatus"; });
    ASSERT_EQ(updates.size(), std::size(expected));
    for (size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].printer, u"Office");
        EXPECT_EQ(updates[i].name, expected[i].name) << i;
        EXPECT_EQ(updates[i].data, expected[i].data) << i;
    }
    // The first job's record waits for the printer's job end, so the printing bit stays. A job of
    // the port's own model without data empties the queue and the list: the real status, the
    // bit cleared.
    StandIn<void (*)()>("StatusStandIn_Reset")();
    TakePrintersModel(job.port);
    DOC_INFO_1W doc{W(u"Empty"), nullptr, W(u"RAW")};
    DWORD empty = SpoolJob(u"Empty");
    ASSERT_TRUE(
        table_->pfnStartDocPort(job.port, W(u"Office"), empty, 1, reinterpret_cast<LPBYTE>(&doc)));
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    // The poll thread the first job started publishes on its own time too, so what EndDocPort
    // published is looked for, not taken as the last update.
    std::vector<std::string> names;
    bool cleared = false;
    for (const auto& u : Updates()) {
        names.push_back(u.name);
        cleared = cleared || (u.name == "PrinterStatus" && u.data == Status(0, 0, 0));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "PrinterQueue"), names.end());
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, AStatusManagerThatFailsIsSentTheValueAgainLater) {
    UseStatusManager(u"LPT1:");
    StandIn<void (*)(bool)>("StatusStandIn_FailUpdates")(true);
    Job job = Begin(u"LPT1:");
    StandIn<void (*)(bool)>("StatusStandIn_FailUpdates")(false);
    Write(job, kPostScript);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    // The printing bit and the job's start, refused at StartDocPort, go out with the next
    // publication.
    auto updates = Updates();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.front().name, "PrinterStatus");
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}

TEST_P(JobWrappingTest, ACancelledJobOnAStandardTcpPortIsFinishedOnceAndItsPortEnded) {
    UseTcpPort();
    Job job = Begin(u"IP_10.0.0.5");
    Write(job, kPlainData);
    auto* c = static_cast<lm::LmPortContext*>(job.port);
    ASSERT_EQ(plat::SetSpoolJobStatus(job.id, JOB_STATUS_PRINTING | JOB_STATUS_DELETING), 0u);
    ASSERT_TRUE(table_->pfnEndDocPort(job.port));
    std::string sent = Text(plat::ReadPortRecord(u"IP_10.0.0.5").written);
    EXPECT_EQ(sent.substr(sent.size() - kPlainData.size()), kPlainData);
    EXPECT_EQ(Controls(job.id), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED});
    EXPECT_EQ(c->jobListHead, nullptr);
    EXPECT_FALSE(plat::ReadPortRecord(u"IP_10.0.0.5").started);
    EXPECT_TRUE(table_->pfnClosePort(job.port));
}
