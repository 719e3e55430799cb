// The fax front-end hand-off at the document's start, through an application's printer context:
// a fax job on a printer with the fax kit goes to the front-end library named by the resource
// module ("vqfaxfe" in the driver folder), whose answer lands in a temporary file of the user's
// own driver data folder named in the job's settings, where the renderer reads it; a one-time
// file of the driver's stands in for the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/jobheader/fax_attributes.h"
#include "core/storage/chunked_data.h"
#include "ddm/shared/driver_data_path.h"
#include "modelgen/sample_model.h"
#include "plat/spooler.h"
#include "printer_context_fixture.h"
#include "spool_jobs.h"
#include "win/files.h"

namespace {

constexpr BYTE kFaxJob = 5;
constexpr DWORD kFaxAnswerBytes = 9600;
constexpr std::u16string_view kFrontEnd = u"vqfaxfe.DLL";

class FaxHandOff : public PrinterContextTest {
  protected:
    void SetUp() override {
        PrinterContextTest::SetUp();
        // The kit first: a fax job type is taken only on a printer that has it.
        SetPrinterLevel(setting::kOptionFaxKit, kDdmFlag32, 1);
        Set(setting::kJobType, kFaxJob);
        LONG type = 0;
        ASSERT_TRUE(Ddm_GetInt(setting::kJobType, devmode_.data(), printerRecord_.data(), &type));
        ASSERT_EQ(type, kFaxJob);
    }
    void TearDown() override {
        if (frontEnd_) FreeLibrary(frontEnd_);
        PrinterContextTest::TearDown();
    }
    // Installs the test's front end and holds it, so that its state outlives each call.
    void InstallFrontEnd() {
        Install(VQ_FAX_FRONT_END_FILE, std::u16string(plat::kDriverFolder) + kFrontEnd.data());
        frontEnd_ = LoadLibraryW((std::u16string(plat::kDriverFolder) + kFrontEnd.data()).c_str());
        ASSERT_NE(frontEnd_, nullptr);
    }
    int Calls() {
        using Proc = int (*)();
        return reinterpret_cast<Proc>(GetProcAddress(frontEnd_, "TestFax_Calls"))();
    }
    void Refuse() {
        using Proc = void (*)(int);
        reinterpret_cast<Proc>(GetProcAddress(frontEnd_, "TestFax_Refuse"))(1);
    }
    // Starts a document; its answer, and the renderer's settings read back after it.
    int Start(std::vector<BYTE>* settings) {
        dc_ = Create();
        EXPECT_NE(dc_, nullptr);
        DOCINFOW doc{sizeof doc, u"Fax", nullptr, nullptr, 0};
        const int job = StartDocW(dc_, &doc);
        settings->assign(kSettingsContainerSize, 0);
        ExtEscape(dc_, 0x5002, 0, nullptr, static_cast<int>(settings->size()),
                  reinterpret_cast<LPSTR>(settings->data()));
        return job;
    }
    // Starts the document "Fax" and prints its one page of text; the spool job's number.
    void PrintOnePage(int* job) {
        dc_ = Create();
        ASSERT_NE(dc_, nullptr);
        DOCINFOW doc{sizeof doc, u"Fax", nullptr, nullptr, 0};
        *job = StartDocW(dc_, &doc);
        ASSERT_GT(*job, 0) << Steps();
        ASSERT_GT(StartPage(dc_), 0) << Steps();
        EXPECT_TRUE(TextOutW(dc_, 100, 100, u"Fax", 3));
        ASSERT_GT(EndPage(dc_), 0) << Steps();
    }
    void End() {
        if (!dc_) return;
        AbortDoc(dc_);
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    static std::u16string OwnFolder() { return Dpf_DriverDataFolder() + u"\\"; }
    static std::u16string TempFolder() {
        WCHAR folder[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH, folder);
        return std::u16string(folder, n);
    }
    static std::u16string Write(const std::u16string& name, const std::string& text) {
        const std::u16string folder = name.substr(0, name.rfind(u'\\'));
        for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos;
             at = folder.find(u'\\', at + 1))
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        return name;
    }

    HMODULE frontEnd_ = nullptr;
    HDC dc_ = nullptr;
};

// The answer lands whole in a file of the driver's answer-file form in the user's own driver
// data folder, where the renderer takes one-time files from.
TEST_F(FaxHandOff, TheFrontEndsAnswerGoesIntoAnAnswerFileOfTheUsersOwnFolder) {
    InstallFrontEnd();
    std::vector<BYTE> settings;
    ASSERT_GT(Start(&settings), 0) << Steps();
    EXPECT_EQ(Calls(), 1);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((OwnFolder() + u"QTF*.tmp").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    HANDLE file = CreateFileW((OwnFolder() + found.cFileName).c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string answer(kFaxAnswerBytes + 1, '\0');
    DWORD got = 0;
    ReadFile(file, answer.data(), static_cast<DWORD>(answer.size()), &got, nullptr);
    CloseHandle(file);
    End();
    EXPECT_EQ(got, kFaxAnswerBytes);
    // The front end saw mode 0 (the printer has no full mode) and the registry key's name.
    EXPECT_EQ(answer.substr(0, answer.find('\0')),
              "@PJL COMMENT FRONTEND MODE=0 KEY=Software\\Quoratek\\Fax\n");
}

// The whole job: after the hand-off the pages print and the job ends, its stream carrying the
// front end's answer ahead of the page. The answer file's name lives in the device record,
// which the job-data push must hand on for the renderer to read the file.
TEST_F(FaxHandOff, AFaxJobPrintsWholeWithTheFrontEndsAnswer) {
    InstallFrontEnd();
    int job = 0;
    ASSERT_NO_FATAL_FAILURE(PrintOnePage(&job));
    ASSERT_GT(EndDoc(dc_), 0) << Steps();
    DeleteDC(dc_);
    dc_ = nullptr;
    const std::string stream = SpoolJobText(static_cast<DWORD>(job));
    const size_t answer = stream.find("@PJL COMMENT FRONTEND MODE=0");
    EXPECT_NE(answer, std::string::npos);
    // The page follows the PJL, and every call of the renderer's was taken, the page's
    // sending among them.
    const size_t pages = stream.find(") HP-PCL XL");
    ASSERT_NE(pages, std::string::npos);
    EXPECT_LT(answer, pages);
    bool sent = false;
    for (const std::string& step : steps_) {
        if (step.find("Drv") == std::string::npos ||
            step.find("DrvDocumentEvent") != std::string::npos)
            continue;
        EXPECT_EQ(step.find("answered 0"), std::string::npos) << step;
        sent |= step.find("DrvSendPage answered 1") != std::string::npos;
    }
    EXPECT_TRUE(sent) << Steps();
    EXPECT_EQ(Calls(), 1);
}

TEST_F(FaxHandOff, TheFrontEndsRefusalCancelsTheDocumentAndWritesNothing) {
    InstallFrontEnd();
    Refuse();
    std::vector<BYTE> settings;
    EXPECT_LE(Start(&settings), 0);
    End();
    EXPECT_EQ(Calls(), 1);
    const std::vector<std::string> exchange = Exchange();
    EXPECT_NE(std::find(exchange.begin(), exchange.end(), "STARTDOCPRE=-1"), exchange.end())
        << Steps();
}

// Without a front end and without a one-time file nothing gives the fax its details, and the
// renderer would drop a fax job without an answer file at its first page: the document goes on
// as a print, whole, with no fax attributes in its header and no answer file made.
TEST_F(FaxHandOff, WithoutTheFrontEndTheJobPrintsWholeAsAPrint) {
    int job = 0;
    ASSERT_NO_FATAL_FAILURE(PrintOnePage(&job));
    std::vector<BYTE> settings(kSettingsContainerSize, 0);
    ExtEscape(dc_, 0x5002, 0, nullptr, static_cast<int>(settings.size()),
              reinterpret_cast<LPSTR>(settings.data()));
    ASSERT_GT(EndDoc(dc_), 0) << Steps();
    DeleteDC(dc_);
    dc_ = nullptr;
    const WCHAR* name = Ddm_GetTypedText(settings.data(), nullptr, setting::kFaxAnswerFile);
    EXPECT_TRUE(!name || !name[0]);
    LONG type = -1;
    ASSERT_TRUE(Ddm_GetInt(setting::kJobType, settings.data(), printerRecord_.data(), &type));
    EXPECT_EQ(type, 0);
    const std::string stream = SpoolJobText(static_cast<DWORD>(job));
    const size_t page = stream.find(") HP-PCL XL");
    ASSERT_NE(page, std::string::npos);
    EXPECT_EQ(stream.substr(0, page).find("@FARE="), std::string::npos) << stream.substr(0, page);
    bool sent = false;
    for (const std::string& step : steps_)
        sent |= step.find("DrvSendPage answered 1") != std::string::npos;
    EXPECT_TRUE(sent) << Steps();
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
}

// A one-time file stands in for the front end: the document goes on when it holds something,
// and is cancelled when it is empty or missing.
TEST_F(FaxHandOff, AOneTimeFileStandsInForTheFrontEnd) {
    InstallFrontEnd();
    const struct {
        const char* what;
        std::u16string file;
        bool starts;
    } cases[] = {
        {"a file with text", Write(OwnFolder() + u"QTF1.tmp", "@PJL SET FAXNUMBER=1\n"), true},
        {"an empty file", Write(OwnFolder() + u"QTF2.tmp", ""), false},
        {"a missing file", OwnFolder() + u"QTF3.tmp", false},
        // A file the driver did not make is not read, however much it holds.
        {"a file elsewhere", Write(TempFolder() + u"QTF4.tmp", "@PJL SET FAXNUMBER=1\n"), false},
        {"a file of another name", Write(OwnFolder() + u"notes.txt", "text"), false},
    };
    for (const auto& c : cases) {
        SetText(setting::kOneTimeFile, c.file);
        std::vector<BYTE> settings;
        const int job = Start(&settings);
        End();
        EXPECT_EQ(job > 0, c.starts) << c.what << "\n" << Steps();
    }
    EXPECT_EQ(Calls(), 0);
}

TEST_F(FaxHandOff, AJobThatIsNoFaxNeverReachesTheFrontEnd) {
    InstallFrontEnd();
    Set(setting::kJobType, 0);
    std::vector<BYTE> settings;
    EXPECT_GT(Start(&settings), 0) << Steps();
    End();
    EXPECT_EQ(Calls(), 0);
}

// A printer of the fax model: a job handed to the front end goes out once per destination of
// the printer's stored send list, each spool job with its own destination's number in its
// header; the later ones are RAW jobs of their own.
class FaxModelJob : public FaxHandOff {
  protected:
    void SetUp() override {
        FaxHandOff::SetUp();
        const modelgen::SampleModel fax = modelgen::BuildSampleModel(false, {}, true);
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + "F5000X1.DDD", std::string(fax.model.begin(), fax.model.end()));
        WriteDriveFile(folder + fax.baseFileName, std::string(fax.base.begin(), fax.base.end()));
        WriteDriveFile(folder + modelgen::kSampleCoverFormFile,
                       std::string("\xC0\x00\xF8\x05\x79"));
        AddPrinter(u"Fax", u"F5000X1.DDD");
        std::u16string name = u"Fax";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        std::vector<BYTE> list(kFaxListHeadBytes + 2 * kFaxEntryBytes, 0);
        std::memcpy(list.data(), u"DFAX001", 14);
        const WORD count = 2;
        std::memcpy(list.data() + kFaxListCountOffset, &count, sizeof count);
        const std::u16string numbers[] = {u"5550001", u"5550002"};
        for (size_t i = 0; i < 2; ++i)
            std::memcpy(list.data() + kFaxListHeadBytes + i * kFaxEntryBytes + fax_entry::kNumber,
                        numbers[i].data(), numbers[i].size() * 2);
        ASSERT_EQ(Prd_WriteChunkedData(admin, list.data(), static_cast<DWORD>(list.size()),
                                       u"FaxSendList", u"FaxSendListSize"),
                  1);
        DEVMODEW* job = nullptr;
        ASSERT_EQ(Ui_BuildJobDevmode(admin, nullptr, &job), 1);
        devmode_.assign(reinterpret_cast<BYTE*>(job),
                        reinterpret_cast<BYTE*>(job) + kJobDevmodeSize);
        GlobalFree(job);
        ModelHandle* model = Ddd_OpenModel(admin);
        ASSERT_NE(model, nullptr);
        printerRecord_.assign(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(admin, printerRecord_.data(), model));
        Ddd_CloseModel(model);
        ClosePrinter(admin);
        Ddm_SetValueOfType(devmode_.data(), printerRecord_.data(), setting::kOrientation, kDdmInt16,
                           DMORIENT_PORTRAIT);
        Ddm_SetValueOfType(devmode_.data(), printerRecord_.data(), setting::kScale, kDdmInt16, 100);
        Ddm_SetValueOfType(devmode_.data(), printerRecord_.data(), setting::kNupCount, kDdmByte, 1);
        Set(setting::kJobType, kFaxJob);
        Set(setting::kFaxCoverSheet, 1);
        Set(setting::kFaxDestinationCount, 2);
    }
};

TEST_F(FaxModelJob, EachDestinationGetsAJobOfItsOwn) {
    InstallFrontEnd();
    HDC dc =
        CreateDCW(nullptr, u"Fax", nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    ASSERT_NE(dc, nullptr) << Steps();
    DOCINFOW doc{sizeof doc, u"Figures", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << Steps();
    ASSERT_GT(StartPage(dc), 0) << Steps();
    EXPECT_TRUE(TextOutW(dc, 100, 100, u"Fax", 3));
    ASSERT_GT(EndPage(dc), 0) << Steps();
    ASSERT_GT(EndDoc(dc), 0) << Steps();
    DeleteDC(dc);
    const std::vector<plat::SpoolJob> jobs = SpoolJobsOf(u"Fax");
    ASSERT_EQ(jobs.size(), 2u) << Steps();
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string stream = SpoolJobText(jobs[i].id);
        const std::string number = "555000" + std::to_string(i + 1);
        // The header names the destination, then its cover carries the number, then the page.
        const size_t header = stream.find("@FANU=" + number);
        ASSERT_NE(header, std::string::npos) << i;
        const size_t head = stream.find(") HP-PCL XL", header);
        ASSERT_NE(head, std::string::npos) << i;
        const size_t cover = stream.find("To:", head);
        ASSERT_NE(cover, std::string::npos) << i;
        EXPECT_NE(stream.find(number, cover), std::string::npos) << i;
        EXPECT_EQ(stream.find("555000" + std::to_string(2 - i)), std::string::npos) << i;
        EXPECT_EQ(jobs[i].status, 0u) << i;
    }
    EXPECT_EQ(jobs[1].dataType, u"RAW");
}

}  // namespace
