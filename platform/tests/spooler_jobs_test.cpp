// Spool jobs: the bytes a document writes land in its spool file; the record tells document,
// owner, pages and size; an aborted job is gone with its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "spooler_fixture.h"

namespace {

// Prints documents through the driver's calls (start, write, end or abort) and compares the
// spooler's own record of each job, and the bytes in its file, with what was sent. Doc(), Write()
// and PrintJob() build the sending side, while the plat:: functions and HostFile() look at the
// result from outside the printer handle. A handle carries one open document at a time, so a test
// must end or abort a document before it starts the next on that handle. Later tests cover planted
// links, the size of the database's log, and the job queries and commands.
DOC_INFO_1W Doc(const char16_t* name, const char16_t* type = u"RAW") {
    return DOC_INFO_1W{const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(type)};
}

// The length comes from the view, so zero bytes inside the data are sent too. A plain literal
// stops at its first zero byte, so data holding one must be passed as a view with an explicit
// length.
BOOL Write(HANDLE h, std::string_view bytes, DWORD* written) {
    return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                        written);
}

// Reads the file directly, past the spooler. A file that cannot be opened reads as an empty
// string, so a comparison with expected text also fails when the file is gone.
std::string HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One whole job on `h`; its id, or 0.
DWORD PrintJob(HANDLE h, std::string_view bytes) {
    auto doc = Doc(u"job");
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    // The steps stop at the first failure, so nothing is written without a job. An id of 0 is
    // StartDocPrinterW's own failure value and can never be mistaken for a job.
    if (!id || !Write(h, bytes, &written) || !EndDocPrinter(h)) return 0;
    return id;
}

}  // namespace

TEST_F(SpoolerTest, JobBytesLandInTheSpoolFile) {
    plat::SetCurrentUser(u"alice");
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    auto doc = Doc(u"Report.pdf");
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(Write(h, "\x1b%-12345X@PJL\r\n", &written));
    EXPECT_EQ(written, 15u);
    // In the middle of a page, the job already shows the bytes written.
    std::vector<plat::SpoolJob> midPage;
    // The printer was added as "Office", so this also shows that the name is matched without
    // regard to case.
    ASSERT_EQ(plat::ListSpoolJobs(u"office", &midPage), 0u);
    ASSERT_EQ(midPage.size(), 1u);
    EXPECT_EQ(midPage[0].size, 15u);
    // The explicit length is needed because the first byte is zero: a plain literal would send
    // nothing. The job now holds 15 + 3 = 18 bytes.
    ASSERT_TRUE(Write(h, std::string_view("\0\x01\x02", 3), &written));
    ASSERT_TRUE(EndPagePrinter(h));
    // The first page shows in the queue as soon as it ends.
    ASSERT_EQ(plat::ListSpoolJobs(u"office", &midPage), 0u);
    ASSERT_EQ(midPage.size(), 1u);
    EXPECT_EQ(midPage[0].pages, 1u);
    ASSERT_TRUE(StartPagePrinter(h));
    // An empty write with no buffer is valid. It adds no bytes, but it still counts as a piece of
    // its own in the list checked below.
    ASSERT_TRUE(WritePrinter(h, nullptr, 0, &written));
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(EndPagePrinter(h));

    // While the document is open, the job is spooling and shows what was written so far.
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    // The spooling status lasts until EndDocPrinter, after which the status is 0.
    EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    EXPECT_EQ(jobs[0].size, 18u);

    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_EQ(plat::ListSpoolJobs(u"", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, id);
    EXPECT_EQ(jobs[0].printer, u"Office");
    EXPECT_EQ(jobs[0].document, u"Report.pdf");
    EXPECT_EQ(jobs[0].owner, u"alice");
    EXPECT_EQ(jobs[0].dataType, u"RAW");
    EXPECT_EQ(jobs[0].status, 0u);
    // Pages count by the pages ended, not by their content: the second page held no bytes.
    EXPECT_EQ(jobs[0].pages, 2u);
    EXPECT_EQ(jobs[0].size, 18u);

    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(id, &bytes), 0u);
    // Built with its length of 18, since the expected bytes hold a zero in the middle.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              std::string("\x1b%-12345X@PJL\r\n\0\x01\x02", 18));
    // rfind with position 0 finds a match only at the start, so this tests that the path begins
    // with the spool folder.
    EXPECT_EQ(plat::SpoolFilePath(id).rfind(Root() + "/system/spool/", 0), 0u);
    // One entry for each WritePrinter call, in order, whatever page it fell on.
    EXPECT_EQ(plat::SpoolJobPieces(id), (std::vector<DWORD>{15, 3, 0}));

    // The handle is still open but its document has ended, so the write has no job to go to.
    EXPECT_FALSE(Write(h, "late", &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    ClosePrinter(h);
}

// A job of some megabytes, in the uneven pieces a renderer writes, whose way to the disk is
// started several times while it is written: every byte is where it was written, and the job
// shows its whole size while it is still open.
TEST_F(SpoolerTest, AJobOfMegabytesLandsWholeInItsSpoolFile) {
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    auto doc = Doc(u"long");
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    std::string expected;
    for (size_t piece = 0; expected.size() < (size_t{5} << 20) + 77; ++piece) {
        // Sizes run from 1024 to 3071 bytes and differ from piece to piece: the first is 1024, the
        // second 1024 + 7919 % 2048 = 2799. Pieces therefore do not line up with round block
        // sizes.
        std::string bytes(1024 + (piece * 7919) % 2048, '\0');
        // Each byte is worked out from its offset in the whole job, not in its piece (offset 7
        // gives 31, offset 14 gives 62), so pieces that are swapped or dropped show up in the
        // comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((expected.size() + i) * 31 / 7);
        DWORD written = 0;
        ASSERT_TRUE(Write(h, bytes, &written));
        ASSERT_EQ(written, bytes.size());
        expected += bytes;
    }
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    // Asked before EndDocPrinter, so the size must include bytes that may not have reached the
    // disk yet.
    EXPECT_EQ(jobs[0].size, expected.size());
    ASSERT_TRUE(EndDocPrinter(h));
    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(id, &bytes), 0u);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes of binary
    // data, as EXPECT_EQ would try to.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, JobsGetTheirOwnIdsAndFiles) {
    HANDLE h = Open(u"Office", 0);
    auto doc = Doc(u"one", nullptr);  // no data type means RAW
    DWORD first = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(first, 0u);
    // The first document is still open on this handle. The refusal must leave it usable, as the
    // write and the end below go to it.
    EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    DWORD written = 0;
    Write(h, "first", &written);
    ASSERT_TRUE(EndDocPrinter(h));
    DWORD second = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    // Ids must rise, but the test does not ask for them to be consecutive.
    ASSERT_GT(second, first);
    Write(h, "second", &written);
    ClosePrinter(h);  // ends the open document

    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(first, &bytes), 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
    // Closing the handle finished the job instead of dropping it: its bytes are all there.
    ASSERT_EQ(plat::ReadSpoolJobBytes(second, &bytes), 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");

    auto emf = Doc(u"picture", u"NT EMF 1.008");
    h = Open(u"Office", 0);
    EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&emf)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
    ClosePrinter(h);

    // A handle opened to administer only may not print.
    h = Open(u"Office", PRINTER_ACCESS_ADMINISTER);
    // The same document was accepted before, so only the handle's rights can be the cause.
    EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    // Only the two finished jobs are listed; the three refused starts left no record.
    EXPECT_EQ(jobs.size(), 2u);

    // Each job found alone by its number is the job listed.
    for (const plat::SpoolJob& listed : jobs) {
        plat::SpoolJob found;
        ASSERT_EQ(plat::FindSpoolJob(listed.id, &found), 0u) << listed.id;
        EXPECT_EQ(found.id, listed.id);
        EXPECT_EQ(found.printer, listed.printer);
        EXPECT_EQ(found.document, listed.document);
        EXPECT_EQ(found.status, listed.status);
        EXPECT_EQ(found.size, listed.size);
    }
    // The lengths of "first" and "second", which also shows that the list runs in the order the
    // jobs were started.
    EXPECT_EQ(jobs[0].size, 5u);
    EXPECT_EQ(jobs[1].size, 6u);
    plat::SpoolJob none;
    EXPECT_EQ(plat::FindSpoolJob(second + 1, &none), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Every process that opens the spooler first reads its whole log back, and the spooler's
// processes never close it: however many jobs are written, the log stays small.
TEST_F(SpoolerTest, TheLogStaysBoundedOverManyJobs) {
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    const std::vector<BYTE> record(8192, 0x5A);
    // SQLite keeps its write-ahead log beside the database, under the same name with "-wal" added.
    const std::string log = Root() + "/system/spooler.db-wal";
    std::uintmax_t largest = 0;
    for (int job = 0; job < 120; ++job) {
        auto doc = Doc(u"job", nullptr);
        ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(EndDocPrinter(h));
        // Sixteen names are used in turn, so later rounds overwrite old values. The stored data
        // stops growing while the log still receives every write.
        const std::u16string name = u"Page" + plat::FromUtf8(std::to_string(job % 16));
        ASSERT_EQ(
            SetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), REG_BINARY,
                            const_cast<BYTE*>(record.data()), static_cast<DWORD>(record.size())),
            0u);
        std::error_code ec;
        // If the log cannot be measured, file_size returns the largest possible value, which stays
        // in `largest` and fails the bound at the end. The size is taken every round because a
        // peak could be gone by the last one.
        largest = std::max(largest, std::filesystem::file_size(log, ec));
    }
    ClosePrinter(h);
    // Without this, a log that stayed empty throughout would pass the upper bound and prove
    // nothing.
    EXPECT_GT(largest, 0u);
    // Two mebibytes, 2097152 bytes. The records written come to 120 * 8192 = 983040 bytes, before
    // the job rows and the log's own overhead.
    EXPECT_LE(largest, std::uintmax_t{2} << 20);
}

TEST_F(SpoolerTest, AbortedJobIsGoneWithItsFile) {
    HANDLE h = Open(u"Office", 0);
    auto doc = Doc(u"draft");
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "partial", &written));
    // Checked before the abort, so that the file's absence afterwards means it was removed and not
    // that it was never made.
    ASSERT_TRUE(std::filesystem::exists(plat::SpoolFilePath(id)));
    ASSERT_TRUE(AbortPrinter(h));
    EXPECT_FALSE(std::filesystem::exists(plat::SpoolFilePath(id)));
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_TRUE(jobs.empty());
    std::vector<BYTE> bytes;
    EXPECT_NE(plat::ReadSpoolJobBytes(id, &bytes), 0u);
    // The first abort closed the document, so the handle has none left to abort.
    EXPECT_FALSE(AbortPrinter(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, SpoolFilesNeverReachAnotherFile) {
    const std::string victim = Root() + "/victim";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // any link to it is made.
    std::ofstream(victim) << "precious";
    std::vector<plat::SpoolJob> jobs;
    // A name planted where the first job's file will go: a hard link to another file.
    std::filesystem::create_directories(Root() + "/system/spool");
    // The planted name must be the one the first job will take, which holds only while ids start
    // at 1; the assertion on PrintJob below checks that.
    ASSERT_EQ(link(victim.c_str(), (Root() + "/system/spool/00001.spl").c_str()), 0);
    HANDLE h = Open(u"Office", 0);
    ASSERT_EQ(PrintJob(h, "job one"), 1u);
    // Both names share one file, so opening the planted one and writing into it would have changed
    // this text. The job needs a new file under that name.
    EXPECT_EQ(HostFile(victim), "precious");
    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(1, &bytes), 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "job one");

    // A job's file swapped for a link, or given a second name, is not read.
    std::filesystem::remove(plat::SpoolFilePath(1));
    // symlink fails if the name exists, hence the removal just before.
    ASSERT_EQ(symlink(victim.c_str(), plat::SpoolFilePath(1).c_str()), 0);
    EXPECT_EQ(plat::ReadSpoolJobBytes(1, &bytes), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD second = PrintJob(h, "job two");
    ASSERT_NE(second, 0u);
    // The job's file is a real one in its right place here; the only thing wrong is that a second
    // name leads to it.
    ASSERT_EQ(link(plat::SpoolFilePath(second).c_str(), (Root() + "/second-name").c_str()), 0);
    EXPECT_EQ(plat::ReadSpoolJobBytes(second, &bytes), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The vector last held "job one", so a refused read must clear it and not leave old bytes for
    // the caller.
    EXPECT_TRUE(bytes.empty());

    // The spool folder itself may not lead out of the root.
    std::filesystem::rename(Root() + "/system/spool", Root() + "/elsewhere");
    // The link leads to the very folder that was there before, still under the root, so the start
    // below is refused because of the link and not because the target is missing.
    ASSERT_EQ(symlink((Root() + "/elsewhere").c_str(), (Root() + "/system/spool").c_str()), 0);
    auto doc = Doc(u"job");
    EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANTWRITE));
    ClosePrinter(h);
    EXPECT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_EQ(jobs.size(), 2u) << "the job that found no file is gone";
}

TEST_F(SpoolerTest, GetJobTellsAJobsDocumentOwnerAndStatus) {
    plat::SetCurrentUser(u"alice");
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    DWORD id = PrintJob(h, "abc");
    ASSERT_NE(id, 0u);
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetJobW(h, id, 1, buffer.data(), needed, &needed));
    // `info` points into `buffer`, so each later successful GetJobW refreshes it. The size found
    // above still fits, as only the status changes between the calls.
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
    EXPECT_EQ(info->JobId, id);
    EXPECT_EQ(std::u16string(info->pDocument), u"job");
    EXPECT_EQ(std::u16string(info->pUserName), u"alice");
    EXPECT_EQ(info->Status, 0u);
    // Status is a set of flags, and the combination must come back whole.
    ASSERT_EQ(plat::SetSpoolJobStatus(id, JOB_STATUS_DELETING | JOB_STATUS_PRINTING), 0u);
    ASSERT_TRUE(GetJobW(h, id, 1, buffer.data(), needed, &needed));
    EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_DELETING | JOB_STATUS_PRINTING));
    EXPECT_FALSE(GetJobW(h, id + 100, 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The job exists here, so the error is about the level alone.
    EXPECT_FALSE(GetJobW(h, id, 2, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_EQ(plat::SetSpoolJobStatus(id + 100, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumJobsListsThePrintersJobsInQueueOrderFromAPosition) {
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    const DWORD first = PrintJob(h, "a");
    const DWORD second = PrintJob(h, "b");
    const DWORD third = PrintJob(h, "c");
    ASSERT_TRUE(first && second && third);
    struct Case {
        DWORD firstJob, count;
        std::vector<DWORD> ids;
    };
    // In turn: more asked for than there are, one from the middle, a start just past the last job,
    // and none asked for. The last two must succeed with an empty list, not fail.
    for (const Case& k : {Case{0, 10, {first, second, third}}, Case{1, 1, {second}}, Case{3, 5, {}},
                          Case{0, 0, {}}}) {
        // 9 matches no case's count, so the call has to write `returned` itself, even when it is
        // zero.
        DWORD needed = 0, returned = 9;
        // The result is not checked, because a case with no jobs to return may need no buffer at
        // all. Only the size matters here.
        EnumJobsW(h, k.firstJob, k.count, 1, nullptr, 0, &needed, &returned);
        // The extra byte keeps the vector from being empty when `needed` is 0, so data() is never
        // null. The call is still told the exact size.
        std::vector<BYTE> buffer(needed + 1);
        ASSERT_TRUE(
            EnumJobsW(h, k.firstJob, k.count, 1, buffer.data(), needed, &needed, &returned));
        ASSERT_EQ(returned, k.ids.size());
        auto* jobs = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
        for (size_t i = 0; i < k.ids.size(); ++i) {
            EXPECT_EQ(jobs[i].JobId, k.ids[i]);
            // Position counts from 1 at the head of the whole queue, not of the part returned: the
            // case that starts at 1 gets position 2.
            EXPECT_EQ(jobs[i].Position, k.firstJob + i + 1);
            EXPECT_EQ(std::u16string(jobs[i].pDocument), u"job");
        }
    }
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumJobsW(h, 0, 10, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, SetJobRecordsEachCommandAndADeleteMarksTheJobDeleting) {
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    const DWORD id = PrintJob(h, "abc");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
    // Sent twice on purpose: equal commands must be recorded one by one, not merged.
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    // The command was recorded, but it does not touch the job's status.
    EXPECT_EQ(jobs[0].status, 0u);
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_DELETING));
    std::vector<DWORD> commands;
    ASSERT_EQ(plat::ReadJobControls(id, &commands), 0u);
    // Commands come back in the order they were sent, and the delete is recorded as well as
    // changing the status. The job stays listed after it.
    EXPECT_EQ(commands, (std::vector<DWORD>{JOB_CONTROL_LAST_PAGE_EJECTED,
                                            JOB_CONTROL_LAST_PAGE_EJECTED, JOB_CONTROL_DELETE}));
    // A command the spooler does not know, or a job it does not know, changes nothing.
    EXPECT_FALSE(SetJobW(h, id, 0, nullptr, 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetJobW(h, id + 50, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(plat::ReadJobControls(id, &commands), 0u);
    // Still the three accepted commands: neither refused call was added to the record.
    EXPECT_EQ(commands.size(), 3u);
    ClosePrinter(h);
}
