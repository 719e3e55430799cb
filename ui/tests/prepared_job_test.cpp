// A prepared job file sent again to the printer "Office" of the sample model, which wraps its
// job attributes and so wants the end of job with the job-information comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "core/tests/printer_fixture.h"
#include "plat/spooler.h"
#include "spool_jobs.h"
#include "ui/library/job_devmode_build.h"
#include "ui/library/prepared_job.h"

namespace {

// The hex escape ends at the percent sign, which is no hex digit, so this is 9 bytes: ESC and the
// eight characters that follow.
const std::string kUel = "\x1b%-12345X";
const std::u16string kPath = u"C:\\Temp\\form.prn";

// Holds what a send needs: the open model, the printer data record and a settings container. A
// test writes the file at kPath, calls Send, then reads the printer's queue through Spooled or
// JobCount.
class PreparedJobTest : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        Sys_InitAllLocks();
        model_ = Ddd_OpenModel(printer_);
        ASSERT_NE(model_, nullptr);
        // The load gets a bare pointer and no length, so the record must have its full size
        // beforehand.
        record_.assign(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(printer_, record_.data(), model_));
        DEVMODEW* job = nullptr;
        ASSERT_EQ(Ui_BuildJobDevmode(printer_, nullptr, &job), 1);
        // Copies the container out of the block before the block is freed, so the fixture owns
        // plain vectors and nothing points into freed memory.
        container_.assign(reinterpret_cast<BYTE*>(job),
                          reinterpret_cast<BYTE*>(job) + kSettingsContainerSize);
        GlobalFree(job);
        // The result is ignored because the call also fails when the folder already exists.
        CreateDirectoryW(u"C:\\Temp", nullptr);
    }
    void TearDown() override {
        Ddd_CloseModel(model_);
        SamplePrinterTest::TearDown();
    }
    // This name hides the Win32 function inside the class, hence the :: on the inner call.
    // CREATE_ALWAYS empties an existing file, so one test can write several in turn.
    static void WriteFile(const std::string& bytes) {
        HANDLE f = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(
            ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(f);
    }
    int Send() {
        return Ui_SendPreparedJobFile(model_, container_.data(), record_.data(), kPath.c_str(),
                                      u"Office", u"Form");
    }
    // The bytes of the one job the printer holds; empty when it holds none.
    static std::string Spooled() {
        const std::vector<plat::SpoolJob> jobs = SpoolJobsOf(u"Office");
        // Two or more jobs also give an empty text, so a file sent twice fails the content checks.
        return jobs.size() == 1 ? SpoolJobText(jobs[0].id) : std::string();
    }
    static size_t JobCount() {
        std::vector<plat::SpoolJob> jobs;
        plat::ListSpoolJobs(u"Office", &jobs);
        return jobs.size();
    }
    ModelHandle* model_ = nullptr;
    std::vector<BYTE> record_, container_;
};

}  // namespace

TEST_F(PreparedJobTest, AnEnterLanguageFileLosesItsTrailerAndGetsTheModelsEndOfJob) {
    // The space after \x01 ends the escape; a letter b directly behind it would be read as another
    // hex digit.
    const std::string body = "\xC0\x01 body bytes\n";
    WriteFile(kUel + "@PJL SET OLDHEADER=1\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + body + kUel +
              "@PJL EOJ\r\n" + kUel);
    ASSERT_EQ(Send(), kPreparedSent);
    const std::string job = Spooled();
    // A header built now: the old one is gone, the body follows it unchanged.
    EXPECT_EQ(job.rfind(kUel + "@PJL", 0), 0u);
    EXPECT_EQ(job.find("OLDHEADER"), std::string::npos);
    const size_t at = job.find(body);
    ASSERT_NE(at, std::string::npos);
    // Everything up to the file's last universal exit, then the wanted end: an exit, the
    // job-information comment of a form registration, the end-of-job line.
    const std::string rest = job.substr(at + body.size());
    // rfind with position 0 tests for a prefix. The file's own end-of-job line stays, and exactly
    // one exit stands between it and the comment.
    EXPECT_EQ(rest.rfind(kUel + "@PJL EOJ\r\n" + kUel + "@PJL COMMENT KVJOBINFO ", 0), 0u) << rest;
    EXPECT_NE(rest.find("PDLTYPE=PDL[PELDO]:VERSION[1.8.2]\n"), std::string::npos);
    EXPECT_NE(rest.find("JOBTYPE=FORMREGISTRATION\n"), std::string::npos);
    const size_t end = rest.find("@PJL COMMENT KVJOBINFO END\n");
    ASSERT_NE(end, std::string::npos);
    // The search starts at the END comment because the file's old end-of-job line, earlier in
    // rest, would satisfy it otherwise.
    EXPECT_NE(rest.find("@PJL EOJ", end), std::string::npos);
}

TEST_F(PreparedJobTest, AFileEndingInTheWantedFormIsSentToItsEnd) {
    const std::string tail = kUel + "@PJL COMMENT KVJOBINFO START\n@PJL COMMENT KVJOBINFO END\n";
    WriteFile(kUel + "@PJL JOB\n@PL>PCLXL\n" + "page\n" + tail);
    ASSERT_EQ(Send(), kPreparedSent);
    const std::string job = Spooled();
    ASSERT_GE(job.size(), tail.size());
    // The 5 is the length of "page\n". The substring runs to the end of the job, so anything added
    // behind the tail fails the comparison.
    EXPECT_EQ(job.substr(job.size() - tail.size() - 5), "page\n" + tail);
}

TEST_F(PreparedJobTest, FilesThatCannotBeSentLeaveNoJob) {
    // This case has to come first: WriteFile leaves its file in place, and a later send would find
    // it.
    EXPECT_EQ(Send(), kPreparedNoFile);
    EXPECT_EQ(JobCount(), 0u);
    // No universal exit within the last 1024 bytes.
    WriteFile(kUel + "@PL>PCLXL\n" + std::string(2000, 'x'));
    // The file has 9 + 10 + 2000 = 2019 bytes, so its last 1024 start at offset 995, while the
    // only exit is at offset 0.
    EXPECT_EQ(Send(), kPreparedFailed);
    EXPECT_EQ(JobCount(), 0u);
    // No header line at all.
    WriteFile("just bytes" + kUel);
    EXPECT_EQ(Send(), kPreparedFailed);
    EXPECT_EQ(JobCount(), 0u);
}

TEST_F(PreparedJobTest, BoundariesOfAFile) {
    struct Case {
        const char* what;
        std::string bytes;
        int found;
        DWORD bodyStart, endKind;
    };
    const std::string line1024(1024, 'a');
    // Body starts count line ends: 2 for "x\n" plus 23 for the enter-language line give 25; 1024 +
    // 2 + 6 give 1032, where the trailer starts too, as that body is empty.
    const Case cases[] = {
        {"a printer-language line", "@PL>X\nB" + kUel, 1, 6, kEndKindPrinterLanguage},
        {"an enter-language line after others", "x\n@PJL ENTER LANGUAGE=X\r\nB" + kUel, 1, 25,
         kEndKindEnterLanguage},
        {"a line of 1024 characters and its CR LF", line1024 + "\r\n@PL>X\n" + kUel, 1, 1032,
         kEndKindPrinterLanguage},
        {"a line of 1024 characters without its line end", line1024 + "b\n@PL>X\n" + kUel, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        HANDLE f = CreateFileW(kPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        // No expected size or offset is 9, so an output left unwritten shows up.
        DWORD size = 9, body = 9, trailer = 9, kind = 9;
        EXPECT_EQ(Ui_FindJobBoundaries(f, &size, &body, &trailer, &kind), c.found);
        // On failure the outputs are not compared; the zeros in the last row are not expectations.
        if (c.found) {
            EXPECT_EQ(size, c.bytes.size());
            EXPECT_EQ(body, c.bodyStart);
            EXPECT_EQ(trailer, c.bytes.size() - kUel.size());
            EXPECT_EQ(kind, c.endKind);
        }
        // The file is opened without sharing, so this handle must be closed before the next round
        // writes the same path.
        CloseHandle(f);
    }
}
