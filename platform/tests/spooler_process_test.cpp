// Two processes on one machine root: the test program starts itself again as the second
// process (running only SpoolerChildProcess.Run), and both write printer data at the same time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "child_process.h"
#include "database_file.h"
#include "spooler_fixture.h"

namespace {

constexpr int kValuesEach = 40;

std::u16string ValueName(const char* who, int i) {
    return plat::FromUtf8(std::string(who) + std::to_string(i));
}

// The printer's "Kept" number, or its error as a negative number.
int KeptValue(HANDLE h) {
    DWORD data = 0, type = 0, needed = 0;
    const DWORD error = GetPrinterDataW(h, const_cast<LPWSTR>(u"Kept"), &type,
                                        reinterpret_cast<BYTE*>(&data), 4, &needed);
    return error == ERROR_SUCCESS ? static_cast<int>(data) : -static_cast<int>(error);
}

int JobCount(HANDLE h) {
    std::vector<BYTE> info(4096);
    DWORD needed = 0;
    if (!GetPrinterW(h, 2, info.data(), 4096, &needed)) return -1;
    return static_cast<int>(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->cJobs);
}

// Runs the second process's write `mode` (see SpoolerChildProcess.Touch) to its end.
void Touch(const std::string& root, const char* mode) {
    ChildProcess child("SpoolerChildProcess.Touch", root, mode);
    ASSERT_TRUE(child.Started());
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// The second process: reads what the first wrote, writes its own values and a job.
TEST(SpoolerChildProcess, Run) {
    const char* root = std::getenv("VQ_MACHINE_ROOT");
    if (TestChildMode().empty() || !root) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(root);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &all));
    DWORD value = 0, type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"FromParent"), &type,
                              reinterpret_cast<BYTE*>(&value), 4, &needed),
              0u);
    EXPECT_EQ(value, 1u);
    for (int i = 0; i < kValuesEach; ++i) {
        DWORD v = static_cast<DWORD>(i);
        ASSERT_EQ(SetPrinterDataW(h, ValueName("Child", i).data(), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&v), 4),
                  0u);
        if (i == 0) TellParent("ready");
    }
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"child document"), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD written = 0;
    char bytes[] = "from the second process";
    ASSERT_TRUE(WritePrinter(h, bytes, sizeof bytes - 1, &written));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, SecondProcessSharesTheMachine) {
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SetDword(h, u"FromParent", 1), 0u);
    ChildProcess child("SpoolerChildProcess.Run", Root());
    ASSERT_TRUE(child.Started());
    // Once the child has begun writing, write alongside it: each call waits for the other
    // process's transaction to end.
    EXPECT_TRUE(child.ReadLine() == "ready");
    for (int i = 0; i < kValuesEach; ++i) {
        ASSERT_EQ(SetDword(h, ValueName("Parent", i).c_str(), static_cast<DWORD>(i)), 0u);
    }
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::set<std::u16string> names;
    WCHAR name[64];
    BYTE data[16];
    DWORD n = 0, d = 0, type = 0;
    for (DWORD i = 0; EnumPrinterDataW(h, i, name, sizeof name, &n, &type, data, sizeof data, &d) ==
                      ERROR_SUCCESS;
         ++i) {
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 1u + 2 * kValuesEach);
    EXPECT_EQ(names.count(u"Child39"), 1u);
    EXPECT_EQ(names.count(u"Parent39"), 1u);
    ClosePrinter(h);

    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"child document");
    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(jobs[0].id, &bytes), 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the second process");
}

// A second process that changes what the first has just read: the printer installed again on
// another port with another data file, which takes its data away, and two values written anew.
TEST(SpoolerChildProcess, Change) {
    const char* root = std::getenv("VQ_MACHINE_ROOT");
    if (TestChildMode().empty() || !root) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(root);
    ASSERT_EQ(plat::DeletePrinterByName(u"Office"), 0u);
    plat::PrinterSetup setup;
    setup.name = u"Office";
    setup.port = u"LPT2:";
    setup.dataFile = u"OTHER.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &all));
    for (auto [name, value] : {std::pair{u"Kept", 2u}, std::pair{u"New", 3u}}) {
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&value), 4),
                  0u);
    }
    ClosePrinter(h);
}

// The spooler answers a read it has made before from memory; a change by another process in
// between is still seen by the very next call.
TEST_F(SpoolerTest, AnswersReadAgainFollowAnotherProcesssChanges) {
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SetDword(h, u"Kept", 1), 0u);
    ASSERT_EQ(SetDword(h, u"Gone", 1), 0u);
    auto value = [&](const char16_t* name, DWORD* type) {
        DWORD data = 0, needed = 0;
        const DWORD error = GetPrinterDataW(h, const_cast<LPWSTR>(name), type,
                                            reinterpret_cast<BYTE*>(&data), 4, &needed);
        return error == ERROR_SUCCESS ? static_cast<int>(data) : -static_cast<int>(error);
    };
    auto port = [&] {
        std::vector<BYTE> info(4096);
        DWORD needed = 0;
        if (!GetPrinterW(h, 2, info.data(), 4096, &needed)) return std::u16string(u"?");
        return std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName);
    };
    auto dataFile = [&] {
        std::vector<BYTE> info(4096);
        DWORD needed = 0;
        if (!GetPrinterDriverW(h, nullptr, 2, info.data(), 4096, &needed))
            return std::u16string(u"?");
        return std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDataFile);
    };
    DWORD type = 0;
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(value(u"Kept", &type), 1);
        EXPECT_EQ(value(u"Gone", &type), 1);
        EXPECT_EQ(value(u"New", &type), -static_cast<int>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(port(), u"LPT1:");
        EXPECT_NE(dataFile().find(u"MODEL.DDD"), std::u16string::npos);
    }

    ChildProcess child("SpoolerChildProcess.Change", Root());
    ASSERT_TRUE(child.Started());
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(value(u"Kept", &type), 2);
    EXPECT_EQ(value(u"Gone", &type), -static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value(u"New", &type), 3);
    EXPECT_EQ(port(), u"LPT2:");
    EXPECT_NE(dataFile().find(u"OTHER.DDD"), std::u16string::npos);
    ClosePrinter(h);
}

// A second process that writes as the spooler does on every job: mode "other" a value and a
// job of the printer "Other", mode "office" a job of "Office", mode "value" a value of "Office";
// mode "form" adds a form.
TEST(SpoolerChildProcess, Touch) {
    const char* root = std::getenv("VQ_MACHINE_ROOT");
    const std::string mode = TestChildMode();
    if (mode.empty() || !root) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(root);
    // Alice's own defaults: a DEVMODE of A3 with four driver bytes.
    if (mode == "devmode") plat::SetCurrentUser(u"alice");
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    const char16_t* printer = mode == "other" ? u"Other" : u"Office";
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &all));
    if (mode == "devmode") {
        std::vector<BYTE> bytes(sizeof(DEVMODEW) + 4, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmSize = sizeof(DEVMODEW);
        dm->dmDriverExtra = 4;
        dm->dmFields = DM_PAPERSIZE;
        dm->dmPaperSize = DMPAPER_A3;
        PRINTER_INFO_9W info{dm};
        ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<BYTE*>(&info), 0));
        ClosePrinter(h);
        return;
    }
    if (mode == "form") {
        FORM_INFO_1W form{
            FORM_USER, const_cast<LPWSTR>(u"Touched"), {100000, 200000}, {0, 0, 100000, 200000}};
        ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
        ClosePrinter(h);
        return;
    }
    if (mode != "office") {
        DWORD value = 7;
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Kept"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&value), 4),
                  0u);
    }
    if (mode != "value") {
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"touch"), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(EndDocPrinter(h));
    }
    ClosePrinter(h);
}

// What another process writes for another printer leaves the answers kept of this one standing;
// what it writes for this one, a value or a job (which the printer's job count shows), is seen by
// the very next call.
TEST_F(SpoolerTest, KeptAnswersOutliveOtherPrintersWritesAndFollowTheirOwn) {
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Other")), 0u);
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SetDword(h, u"Kept", 1), 0u);
    auto dataFile = [&] {
        std::vector<BYTE> info(4096);
        DWORD needed = 0;
        if (!GetPrinterDriverW(h, nullptr, 2, info.data(), 4096, &needed))
            return std::u16string(u"?");
        return std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDataFile);
    };
    struct Step {
        const char* mode;  // null: no write before the reads
        int value, jobs;
    } steps[] = {
        {nullptr, 1, 0}, {"other", 1, 0}, {"office", 1, 1}, {"other", 1, 1}, {"value", 7, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode ? step.mode : "first");
        if (step.mode) Touch(Root(), step.mode);
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(KeptValue(h), step.value);
            EXPECT_EQ(JobCount(h), step.jobs);
            EXPECT_NE(dataFile().find(u"MODEL.DDD"), std::u16string::npos);
        }
    }
    ClosePrinter(h);
}

// The forms listed before are listed from memory; a form another process adds is in the next
// list.
TEST_F(SpoolerTest, AFormAnotherProcessAddsIsListedNext) {
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    auto names = [&] {
        std::vector<BYTE> buffer(65536);
        DWORD needed = 0, count = 0;
        std::vector<std::u16string> listed;
        if (!EnumFormsW(h, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count))
            return listed;
        const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            listed.emplace_back(forms[i].pName);
        return listed;
    };
    const std::vector<std::u16string> before = names();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(names(), before);
    Touch(Root(), "form");
    std::vector<std::u16string> after = before;
    after.push_back(u"Touched");
    EXPECT_EQ(names(), after);
    EXPECT_EQ(names(), after);
    ClosePrinter(h);
}

// After another process's commit, a printer's value, its job count and the forms are each
// vouched for again, all of them against the one commit: each write shows in its own answer
// only, at the very next call.
TEST_F(SpoolerTest, EachAnswerFollowsItsOwnScopeAfterAnotherProcesssCommit) {
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SetDword(h, u"Kept", 1), 0u);
    auto forms = [&] {
        std::vector<BYTE> buffer(65536);
        DWORD needed = 0, count = 0;
        if (!EnumFormsW(h, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count))
            return -1;
        return static_cast<int>(count);
    };
    const int builtins = forms();
    ASSERT_GT(builtins, 0);
    struct Step {
        const char* mode;  // null: no write before the reads
        int value, jobs, added;
    } steps[] = {{nullptr, 1, 0, 0}, {"form", 1, 0, 1}, {"value", 7, 0, 1}, {"office", 7, 1, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode ? step.mode : "first");
        if (step.mode) Touch(Root(), step.mode);
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(forms(), builtins + step.added);
            EXPECT_EQ(KeptValue(h), step.value);
            EXPECT_EQ(JobCount(h), step.jobs);
        }
    }
    ClosePrinter(h);
}

// Within this process: each write is seen by the next read of the same value.
TEST_F(SpoolerAdminTest, AnswersReadAgainFollowEveryWrite) {
    DWORD data = 0, type = 0, needed = 0;
    auto read = [&] {
        return GetPrinterDataW(admin_, const_cast<LPWSTR>(u"Value"), &type,
                               reinterpret_cast<BYTE*>(&data), 4, &needed);
    };
    EXPECT_EQ(read(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    for (DWORD v : {1u, 2u, 3u}) {
        ASSERT_EQ(SetDword(admin_, u"Value", v), 0u);
        EXPECT_EQ(read(), 0u);
        EXPECT_EQ(read(), 0u);
        EXPECT_EQ(data, v);
    }
    ASSERT_EQ(DeletePrinterDataW(admin_, const_cast<LPWSTR>(u"Value")), 0u);
    EXPECT_EQ(read(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Threads that read while another writes: no reader ever goes back to an older value, and each
// sees the last one once the writer is done.
TEST_F(SpoolerAdminTest, ReadersAlongsideAWriterNeverGoBack) {
    constexpr DWORD kLast = 200;
    ASSERT_EQ(SetDword(admin_, u"Counter", 0), 0u);
    // A value beside it that no write touches, answered from memory across the writes.
    ASSERT_EQ(SetDword(admin_, u"Still", 7), 0u);
    std::atomic<bool> done{false};
    std::atomic<int> wentBack{0};
    auto reader = [&] {
        DWORD seen = 0;
        for (bool last = false; !last;) {
            last = done.load();
            DWORD value = 0, still = 0, type = 0, needed = 0;
            if (GetPrinterDataW(admin_, const_cast<LPWSTR>(u"Counter"), &type,
                                reinterpret_cast<BYTE*>(&value), 4, &needed) != ERROR_SUCCESS ||
                value < seen || (last && value != kLast) ||
                GetPrinterDataW(admin_, const_cast<LPWSTR>(u"Still"), &type,
                                reinterpret_cast<BYTE*>(&still), 4, &needed) != ERROR_SUCCESS ||
                still != 7) {
                ++wentBack;
            }
            seen = value;
        }
    };
    std::thread first(reader), second(reader);
    for (DWORD v = 1; v <= kLast; ++v)
        ASSERT_EQ(SetDword(admin_, u"Counter", v), 0u);
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(wentBack.load(), 0);
}

// A second process that dies in the middle of two jobs, having written to the first.
TEST(SpoolerChildProcess, DieWhileSpooling) {
    const char* root = std::getenv("VQ_MACHINE_ROOT");
    if (TestChildMode().empty() || !root) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(root);
    for (const char16_t* name : {u"cut short", u"lost"}) {
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, nullptr));
        DOC_INFO_1W doc{const_cast<LPWSTR>(name), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        DWORD written = 0;
        char bytes[] = "partial";
        ASSERT_TRUE(WritePrinter(h, bytes, sizeof bytes - 1, &written));
    }
    raise(SIGKILL);
}

TEST_F(SpoolerTest, JobsOfADeadWriterAreSettledWhenTheStoreOpens) {
    ChildProcess child("SpoolerChildProcess.DieWhileSpooling", Root());
    ASSERT_TRUE(child.Started());
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    // A job of this process, still being written.
    HANDLE h = Open(u"Office", 0);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"mine"), nullptr, nullptr};
    DWORD mine = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(mine, 0u);
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 3u);
    for (const auto& job : jobs)
        EXPECT_EQ(job.status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    // The dead writer's second job lost its spool file too.
    std::filesystem::remove(plat::SpoolFilePath(jobs[1].id));

    plat::ResetAll();  // the next call opens the store again, as a new process would
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].document, u"cut short");
    EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_ERROR));
    std::vector<BYTE> bytes;
    ASSERT_EQ(plat::ReadSpoolJobBytes(jobs[0].id, &bytes), 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "partial");
    EXPECT_EQ(jobs[1].id, mine);
    EXPECT_EQ(jobs[1].status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
}

// "Office" with DWORD values A and B at 1, read through GetPrinterDataW (a failure as minus its
// error), and another writer's connection to the spooler's database.
class SpoolerBesideAnotherWriter : public SpoolerTest {
  protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        h = Open(u"Office", PRINTER_ALL_ACCESS);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(SetDword(h, u"A", 1), 0u);
        ASSERT_EQ(SetDword(h, u"B", 1), 0u);
        ASSERT_EQ(sqlite3_open((Root() + "/system/spooler.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
    }
    void TearDown() override {
        sqlite3_close(db);
        if (h) ClosePrinter(h);
        SpoolerTest::TearDown();
    }
    int Value(const char16_t* name) const {
        DWORD data = 0, type = 0, needed = 0;
        const DWORD error = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type,
                                            reinterpret_cast<BYTE*>(&data), 4, &needed);
        return error == ERROR_SUCCESS ? static_cast<int>(data) : -static_cast<int>(error);
    }
    HANDLE h = nullptr;
    sqlite3* db = nullptr;
};

// Another writer changes the printer's values through its own connection; the spooler's triggers
// log each change at the printer's new version, whoever writes. An answer kept of a value the
// log names no change of is handed out again without a read, so the writes below that the log
// misnames show which answers were read again: only those of the values it names, and every
// one where the log misses a version.
TEST_F(SpoolerBesideAnotherWriter, AfterAnotherWritersCommitOnlyTheValuesItsLogNamesAreReadAgain) {
    // The SQL that sets a value's bytes to n, and that renames B's changes as A's.
    auto set = [](const char* name, int n) {
        return "UPDATE printer_data SET data = x'0" + std::to_string(n) +
               "000000' WHERE printer = 'OFFICE' AND name_key = '" + name + "';";
    };
    const std::string misnamed =
        "UPDATE changes SET item = 'PRINTERDRIVERDATA\\A' WHERE scope = 'POFFICE'"
        " AND item = 'PRINTERDRIVERDATA\\B';";
    const std::string gap =
        "DELETE FROM changes WHERE scope = 'POFFICE'"
        " AND n = (SELECT max(n) FROM changes WHERE scope = 'POFFICE');";
    struct Step {
        const char* what;
        std::string sql;
        int a, b;
    } steps[] = {
        {"A rewritten, B's change logged as A's", set("A", 2) + set("B", 2) + misnamed, 2, 1},
        {"B rewritten, its version missing from the log", set("B", 3) + gap, 2, 3},
        {"B rewritten", set("B", 4), 2, 4},
        {"A rewritten", set("A", 5), 5, 4},
    };
    EXPECT_EQ(Value(u"A"), 1);
    EXPECT_EQ(Value(u"B"), 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(Value(u"A"), step.a);
            EXPECT_EQ(Value(u"B"), step.b);
        }
    }
}

// A value read lately that another writer's commit changed is read again by the one read that
// vouches for the printer's other values, at that commit: asked for after another value, it
// answers as of that commit, which a later rewrite whose log names another value shows. A value
// deleted so is answered missing.
TEST_F(SpoolerBesideAnotherWriter, AValueChangedElsewhereIsReadAgainWithThePrintersOtherValues) {
    const std::string setA2 =
        "UPDATE printer_data SET data = x'02000000' WHERE printer = 'OFFICE' AND name_key = 'A';";
    // Its log entries renamed as another value's.
    const std::string setA3Unseen =
        "CREATE TEMP TABLE was AS SELECT n FROM versions WHERE scope = 'POFFICE';"
        "UPDATE printer_data SET data = x'03000000' WHERE printer = 'OFFICE' AND name_key = 'A';"
        "UPDATE changes SET item = 'PRINTERDRIVERDATA\\X' WHERE scope = 'POFFICE'"
        " AND n > (SELECT n FROM was); DROP TABLE was;";
    const std::string deleteA =
        "DELETE FROM printer_data WHERE printer = 'OFFICE' AND name_key = 'A';";
    EXPECT_EQ(Value(u"A"), 1);
    EXPECT_EQ(Value(u"B"), 1);
    struct Step {
        const char* what;
        std::string sql, after;  // committed, then committed once B is answered
        int a;
    } steps[] = {
        {"A rewritten", setA2, setA3Unseen, 2},
        {"A deleted", deleteA, "", -static_cast<int>(ERROR_FILE_NOT_FOUND)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        EXPECT_EQ(Value(u"B"), 1);
        if (!step.after.empty()) {
            ASSERT_TRUE(CommitAsAnotherWriter(db, step.after));
        }
        EXPECT_EQ(Value(u"A"), step.a);
    }
}

// A printer's row is kept across another writer's commits to its printer data, and read again
// once the printer's log names the row (item ''), whoever wrote: a commit that changed the row
// but logged it as a value's leaves the row's kept answer standing, which shows it was not read.
TEST_F(SpoolerTest, APrintersRowIsReadAgainOnlyWhenItsLogNamesIt) {
    HANDLE h = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    auto port = [&] {
        std::vector<BYTE> info(8192);
        DWORD needed = 0;
        if (!GetPrinterW(h, 2, info.data(), static_cast<DWORD>(info.size()), &needed))
            return std::u16string(u"?");
        const LPWSTR name = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName;
        return std::u16string(name ? name : u"");
    };
    const std::u16string first = port();
    ASSERT_NE(first, u"?");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Root() + "/system/spooler.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    const std::string misnamed =
        "UPDATE changes SET item = 'PRINTERDRIVERDATA\\X' WHERE scope = 'POFFICE' AND item = '';";
    struct Step {
        const char* what;
        std::string sql;
        std::u16string port;
    } steps[] = {
        {"the port rewritten, logged as a value's",
         "UPDATE printers SET port = 'LPT9:' WHERE key = 'OFFICE';" + misnamed, first},
        {"a value written",
         "INSERT OR REPLACE INTO printer_data(printer, key, name, name_key, type, data)"
         " VALUES('OFFICE', 'PrinterDriverData', 'X', 'X', 4, x'01000000');",
         first},
        {"the port rewritten", "UPDATE printers SET port = 'LPT8:' WHERE key = 'OFFICE';",
         u"LPT8:"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(port(), step.port);
    }
    sqlite3_close(db);
    ClosePrinter(h);
}

// Whether a user holds a DEVMODE of their own is kept with the printer's answers: the one that
// another process sets for this user is in the very next answer.
TEST_F(SpoolerTest, AUsersOwnDevmodeAnotherProcessSetsIsInTheNextAnswer) {
    plat::SetCurrentUser(u"alice");
    HANDLE h = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    auto paper = [&] {
        std::vector<BYTE> info(8192);
        DWORD needed = 0;
        if (!GetPrinterW(h, 2, info.data(), static_cast<DWORD>(info.size()), &needed)) return -1;
        const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
        return dm ? static_cast<int>(dm->dmPaperSize) : 0;
    };
    const int printers = paper();
    ASSERT_GT(printers, 0);
    ASSERT_NE(printers, DMPAPER_A3);
    EXPECT_EQ(paper(), printers);
    Touch(Root(), "devmode");
    EXPECT_EQ(paper(), DMPAPER_A3);
    EXPECT_EQ(paper(), DMPAPER_A3);
    ClosePrinter(h);
}
