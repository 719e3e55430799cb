// Job tracking on the spooler's side: releasing jobs once the printer is done with them, the
// job found by the identifier a printer reports, and the printers that share a port and this
// monitor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "inner_fixture.h"
#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "plat/spooler.h"

namespace {

using namespace lm;

// Runs the job tracking functions directly on a port context that each test creates itself,
// usually after adding the printers it needs. The context is kept in c_ so that TearDown can free
// it even when an assertion ends the test early.
class JobTrackTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        Start();
        // The table is copied before the stub goes in; copied afterwards, TearDown would put the
        // stub back and leave it in place for later tests.
        saved_ = Lm_StatusPorts();
        Lm_StatusPorts().publishStatusVariables = [](LmPortContext*) { return 1; };
    }
    void TearDown() override {
        // The context is freed while the stub is still installed; the saved table returns only
        // after that.
        if (c_) Lm_FreePortContext(c_);
        Lm_StatusPorts() = saved_;
        LangmonInnerTest::TearDown();
    }
    static void AddPrinter(const char16_t* name, const char16_t* port, const char16_t* monitor) {
        plat::PrinterSetup setup;
        setup.name = name;
        setup.port = port;
        setup.monitorName = monitor;
        // The message narrows the first three characters, so a name needs at least three. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u) << std::string(name, name + 3);
    }
    // Starts and ends a document without writing data, which is enough to get a job identifier; 0
    // means the printer could not be opened or the job not started.
    static DWORD Spool(const char16_t* printerName) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return 0;
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
        DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return job;
    }
    static std::vector<DWORD> Controls(DWORD job) {
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        return commands;
    }
    std::vector<std::u16string> Listed() {
        LmPortPrinter* list = nullptr;
        EXPECT_EQ(Lm_ListPortPrinters(c_, &list), 1);
        std::vector<std::u16string> names;
        for (LmPortPrinter* p = list; p; p = p->next) {
            // Each name is copied into a string of its own because the list is freed before the
            // names are returned.
            names.emplace_back(p->info->pPrinterName);
            EXPECT_GE(p->size, sizeof(PRINTER_INFO_2W));
        }
        Lm_FreePortPrinters(list);
        return names;
    }

    LmPortContext* c_ = nullptr;
    LmStatusPorts saved_{};
};

TEST_F(JobTrackTest, AJobIsReleasedOnceAndAllJobsOfThePortWithTheirConnection) {
    AddPrinter(u"Office", u"USB001", u"");
    c_ = Lm_CreatePortContext(u"USB001", u"Office");
    DWORD first = Spool(u"Office"), second = Spool(u"Office"), third = Spool(u"Office");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
    LmJobRecord* r = Lm_AddJobRecord(first, c_);
    EXPECT_EQ(Lm_ReleaseJob(printer, first, 0, nullptr, r), 1);
    // The second release also returns 1, yet Controls still shows a single command: a repeat
    // succeeds without telling the spooler again.
    EXPECT_EQ(Lm_ReleaseJob(printer, first, 0, nullptr, r), 1);
    EXPECT_EQ(Controls(first), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED});
    EXPECT_EQ(r->flags & kJobToldFinished, kJobToldFinished);

    // All jobs: the one already released is left, one without a connection is skipped.
    LmStatusConnection connection{};
    connection.printer = printer;
    LmJobRecord* withConnection = Lm_AddJobRecord(second, c_);
    withConnection->connection = &connection;
    Lm_AddJobRecord(third, c_);
    EXPECT_EQ(Lm_ReleaseAllJobs(c_), 1);
    EXPECT_EQ(Controls(first).size(), 1u);
    EXPECT_EQ(Controls(second), std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED});
    EXPECT_TRUE(Controls(third).empty());
    // Releasing all jobs also brings the queue variable to 0 and marks it changed.
    LmStatusVariable* queue = Lm_FindStatusVariable("PrinterQueue", c_->statusVariables, c_);
    ASSERT_NE(queue->data, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(queue->data), 0u);
    EXPECT_EQ(queue->changed, 1u);
    // The connection is a local of this test, while the records live until TearDown frees the
    // context, so their pointers to it are cleared first.
    for (LmJobRecord* j = c_->jobListHead; j; j = j->next)
        j->connection = nullptr;
    ClosePrinter(printer);
}

TEST_F(JobTrackTest, JobsAreFoundByTheirIdentifierOrTrailerIdentifierOfTenCharactersOrMore) {
    c_ = Lm_CreatePortContext(u"USB001", u"Office");
    LmJobRecord* a = Lm_AddJobRecord(1, c_);
    LmJobRecord* b = Lm_AddJobRecord(2, c_);
    snprintf(a->id, sizeof a->id, "%s", "0312345678");
    snprintf(b->trailerId, sizeof b->trailerId, "%s", "03ABCDEFGHIJ");
    snprintf(b->id, sizeof b->id, "%s", "031234567");
    EXPECT_EQ(Lm_FindJobByText("0312345678", c_), a);
    EXPECT_EQ(Lm_FindJobByText("03ABCDEFGHIJ", c_), b);
    // This text equals b's id exactly, so the null result comes from its length and not from a
    // mismatch.
    EXPECT_EQ(Lm_FindJobByText("031234567", c_), nullptr);  // nine characters
    // Thirteen characters against a stored twelve: a stored identifier that is only the beginning
    // of the text does not match.
    EXPECT_EQ(Lm_FindJobByText("03ABCDEFGHIJK", c_), nullptr);
    EXPECT_EQ(Lm_FindJobByText(nullptr, c_), nullptr);
}

TEST_F(JobTrackTest, ThePortsPrintersAreThoseOfThisMonitorOnThisPort) {
    const char16_t* ours = u"VQ Language Monitor";
    AddPrinter(u"Office", u"USB001", ours);
    AddPrinter(u"Annex", u"USB001", ours);
    AddPrinter(u"Elsewhere", u"USB001", u"Another Monitor");
    AddPrinter(u"Upstairs", u"USB002", ours);
    AddPrinter(u"Shared", u"\\\\server\\queue", ours);
    c_ = Lm_CreatePortContext(u"USB001", u"Office");
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Office", u"Annex"}));
    // c_ is assigned again below and TearDown frees only the last context, so the first is freed
    // here.
    Lm_FreePortContext(c_);

    // The port's own printer cannot be read: the build's default monitor name decides.
    AddPrinter(u"Default", u"USB001", kModel7480.defaultMonitorName);
    c_ = Lm_CreatePortContext(u"USB001", u"Missing");
    // Office and Annex are still on USB001 but drop out, because their monitor name differs from
    // the default now used for the comparison.
    EXPECT_EQ(Listed(), std::vector<std::u16string>{u"Default"});
}

}  // namespace
