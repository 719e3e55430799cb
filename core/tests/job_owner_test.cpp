// The job-owner record as the hand-off would receive it, and the fax code file that it reads
// and consumes: at once for a lone record, at the end of the job for a running job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "build_paths.h"
#include "core/jobheader/job_owner.h"
#include "ddm/shared/model_vocabulary.h"
#include "library_flavour.h"
#include "model_test_support.h"
#include "modelgen/model_writer.h"
#include "pjl_fixture.h"
#include "plat/spooler.h"

using namespace pjlt;

namespace {

constexpr const char* kUserFolder = "Users/alice/AppData/Local/VQ/Driver/";
constexpr const char16_t* kAnswerFile = u"C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\QTF5.tmp";

}  // namespace

class JobOwnerTest : public PjlTest {
  protected:
    void SetUp() override {
        PjlTest::SetUp();
        source_.model = Model();
        source_.settings = C();
        source_.printerRecord = P();
        source_.documentName = u"Report.txt";
        source_.portName = u"LPT1:";
        source_.printerName = u"Office";
    }
    void Put(const std::string& file, const std::string& bytes) const {
        std::filesystem::create_directories(
            std::filesystem::path(Root() + "/c/" + file).parent_path());
        WriteDriveFile(file, bytes);
    }
    // Fills the record; the descriptor's kind, or -1 when the builder would answer null.
    LONG Fill() {
        record_ = JobOwnerRecord{};
        descriptor_ = JobOwnerDescriptor{};
        return Pjl_FillJobOwnerRecord(&source_, &record_, &descriptor_)
                   ? static_cast<LONG>(descriptor_.kind)
                   : -1;
    }

    JobOwnerSource source_{};
    JobOwnerRecord record_{};
    JobOwnerDescriptor descriptor_{};
};

// A fax job reads the two codes its companion tool left beside the answer file, and the file
// is gone afterwards; the hand-off gives no handle.
TEST_F(JobOwnerTest, FaxJobConsumesTheCodeFile) {
    SetInt(setting::kJobType, kDdmUint16, 5);
    SetText(setting::kFaxAnswerFile, kAnswerFile);
    const std::string codeFile = std::string(kUserFolder) + "QTF5.tmp.cw";
    // 66 bytes without a NUL: two codes of 32 characters.
    Put(codeFile, std::string(33, 'a') + std::string(33, 'b'));
    EXPECT_EQ(Fill(), static_cast<LONG>(kOwnerKindFax));
    EXPECT_FALSE(DriveFileExists(codeFile));
    EXPECT_EQ(std::string(record_.firstCode), std::string(32, 'a'));
    EXPECT_EQ(std::string(record_.secondCode), std::string(32, 'b'));
    EXPECT_EQ(descriptor_.fax, 1u);
    EXPECT_EQ(descriptor_.firstCode, record_.firstCode);
    EXPECT_EQ(descriptor_.account, nullptr);
    EXPECT_EQ(std::string(descriptor_.document), "Report.txt");
    EXPECT_EQ(std::string(descriptor_.port), "LPT1:");
    EXPECT_EQ(std::string(descriptor_.user), "alice");

    // Codes end at their first NUL; a timed fax is kind 5. Once read, the file is gone.
    SetInt(setting::kFaxTimeSwitch, kDdmUint16, 1);
    Put(codeFile, std::string("12\0", 3) + std::string(30, 'x') + "34" + std::string(31, '\0'));
    const char owner[kPjlOwnerDataBytes] = "owner";
    EXPECT_EQ(Pjl_BuildJobOwnerRecord(&source_, owner), nullptr);
    EXPECT_FALSE(DriveFileExists(codeFile));
    Put(codeFile, std::string("12\0", 3) + std::string(30, 'x') + "34" + std::string(31, '\0'));
    EXPECT_EQ(Fill(), static_cast<LONG>(kOwnerKindTimedFax));
    EXPECT_EQ(std::string(record_.firstCode), "12");
    EXPECT_EQ(std::string(record_.secondCode), "34");
    // Without its code file a fax job has no record.
    EXPECT_EQ(Fill(), -1);
}

// A running job reads its code file once for all its headers: every later header takes the
// same codes though the file changed, the file stays while the job runs and goes, once, at its
// end; a later job finds nothing.
TEST_F(JobOwnerTest, ARunningJobReadsItsCodeFileOnceAndDeletesItAtItsEnd) {
    SetInt(setting::kJobType, kDdmUint16, 5);
    SetText(setting::kFaxAnswerFile, kAnswerFile);
    const std::string codeFile = std::string(kUserFolder) + "QTF5.tmp.cw";
    Put(codeFile, "11" + std::string(31, '\0') + "22" + std::string(31, '\0'));
    OwnerCodeFile job{};
    source_.codeFile = &job;
    for (int header = 0; header < 3; ++header) {
        SCOPED_TRACE(header);
        EXPECT_EQ(Fill(), static_cast<LONG>(kOwnerKindFax));
        EXPECT_EQ(std::string(record_.firstCode), "11");
        EXPECT_EQ(std::string(record_.secondCode), "22");
        EXPECT_TRUE(DriveFileExists(codeFile));
        Put(codeFile, std::string(66, 'z'));
    }
    EXPECT_EQ(Pjl_DeleteOwnerCodeFile(&job), 1);
    EXPECT_FALSE(DriveFileExists(codeFile));
    EXPECT_EQ(Pjl_DeleteOwnerCodeFile(&job), 0);
    EXPECT_EQ(std::string(job.firstCode), "");
    // A job whose code file was missing at its first header has none for the later ones.
    OwnerCodeFile later{};
    source_.codeFile = &later;
    EXPECT_EQ(Fill(), -1);
    Put(codeFile, std::string(66, 'c'));
    EXPECT_EQ(Fill(), -1);
    EXPECT_EQ(Pjl_DeleteOwnerCodeFile(&later), 0);
    EXPECT_TRUE(DriveFileExists(codeFile));
}

// The code file is taken only beside the driver's own answer file in the user's driver folder.
TEST_F(JobOwnerTest, CodeFileOnlyBesideTheDriversAnswerFile) {
    SetInt(setting::kJobType, kDdmUint16, 5);
    for (const char* file :
         {"Users/alice/AppData/Local/VQ/Driver/letter.txt", "Users/alice/QTF5.tmp",
          "Users/bob/AppData/Local/VQ/Driver/QTF5.tmp"}) {
        const std::string codeFile = std::string(file) + ".cw";
        Put(codeFile, std::string(66, 'c'));
        std::u16string windows = u"C:\\" + plat::FromUtf8(file);
        for (char16_t& ch : windows)
            if (ch == u'/') ch = u'\\';
        SetText(setting::kFaxAnswerFile, windows.c_str());
        EXPECT_EQ(Fill(), -1) << file;
        EXPECT_TRUE(DriveFileExists(codeFile)) << file;
    }
    char first[kOwnerCodeBytes], second[kOwnerCodeBytes];
    EXPECT_EQ(Pjl_ReadOwnerCodeFile(nullptr, first, second), 0);
}

TEST_F(JobOwnerTest, JobKinds) {
    SetText(setting::kFilteredAccount, u"ACC-7");
    SetInt(setting::kDelayHour, kDdmByte, 8);
    SetInt(setting::kDelayMinute, kDdmByte, 30);
    SetInt(setting::kStaple, kDdmUint16, 9);
    struct Case {
        LONG jobType, filtered;
        DWORD kind;
        BYTE hour;
    } cases[] = {
        {0, 0, kOwnerKindOther, 0},   {1, 0, kOwnerKindSecure, 0}, {2, 0, kOwnerKindProof, 0},
        {4, 0, kOwnerKindDelayed, 8}, {6, 0, kOwnerKindOther, 0},  {1, 1, kOwnerKindFiltered, 0},
    };
    for (const Case& c : cases) {
        SetInt(setting::kJobType, kDdmUint16, c.jobType);
        SetInt(setting::kFilteredMode, kDdmUint16, c.filtered);
        EXPECT_EQ(Fill(), static_cast<LONG>(c.kind)) << c.jobType;
        EXPECT_EQ(descriptor_.hour, c.hour);
        EXPECT_EQ(descriptor_.minute, c.hour ? 30 : 0);
        EXPECT_EQ(descriptor_.version, 1u);
        EXPECT_EQ(descriptor_.fax, 0u);
        EXPECT_EQ(descriptor_.firstCode, nullptr);
        EXPECT_EQ(descriptor_.timeFlag, c.filtered ? 0u : 1u);
        if (c.filtered) {
            EXPECT_EQ(std::string(descriptor_.account), "ACC-7");
        }
    }
    // An account job needs the model's name of its account setting, which the sample lacks.
    SetInt(setting::kFilteredMode, kDdmUint16, 0);
    SetInt(setting::kJobType, kDdmUint16, 3);
    EXPECT_EQ(Fill(), -1);
}

// An account job's text: the model's name of setting 435, the library's joining string of the
// resource module (5144 for vqprnui, 12 for vqrender) and the setting's text.
TEST_F(JobOwnerTest, AnAccountJobJoinsItsTextWithTheLibrarysString) {
    modelgen::ModelWriter w;
    w.modelName = "Account";
    w.Add(ddd::kKindFeature, setting::kZeroPaddedText,
          modelgen::Feature{S("Dept"), 1, 1, 0, {}, {}, {}, 0, {}});
    ModelPtr model = OpenInMemory(w.Build());
    ASSERT_TRUE(model);
    source_.model = model.get();
    const std::string strings = Root() + "/strings.rc.txt";
    const std::string module = Root() + "/c/strings.xrs";
    std::ofstream(strings) << "STRING 12 \" - \"\nSTRING 5144 \" / \"\n";
    std::filesystem::create_directories(Root() + "/c");
    const std::string command = std::string(VQ_VQRC_PATH) + " '" + strings + "' '" + module + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    source_.resources = LoadLibraryExW(u"C:\\strings.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(source_.resources, nullptr);
    SetText(setting::kZeroPaddedText, u"A7");
    SetInt(setting::kJobType, kDdmUint16, 3);
    for (const auto& [library, account] : {std::pair{&flavour::kInterface, "Dept / A7"},
                                           std::pair{&flavour::kRenderer, "Dept - A7"}}) {
        const AsLibrary as(*library);
        EXPECT_EQ(Fill(), static_cast<LONG>(kOwnerKindAccount)) << LibraryName(*library);
        EXPECT_EQ(std::string(record_.account), account);
    }
    FreeLibrary(source_.resources);
}

// The user name by the owner kind, with "UnknownUser" when there is none to be had.
TEST_F(JobOwnerTest, UserNames) {
    SetText(setting::kOwnerUser, u"bob");
    SetText(setting::kOwnerInput, u"carol");
    struct Case {
        LONG kind;
        const char16_t* sourceUser;
        bool userNameFails;
        const char* user;
    } cases[] = {
        {1, nullptr, false, "bob"},        {4, nullptr, false, "bob"},
        {5, nullptr, false, "carol"},      {6, u"dave", false, "carol"},
        {0, u"dave", false, "dave"},       {0, nullptr, false, "alice"},
        {0, nullptr, true, "UnknownUser"},
    };
    for (const Case& c : cases) {
        SetInt(setting::kOwnerKind, kDdmUint16, c.kind);
        source_.userName = c.sourceUser;
        plat::SetUserNameError(c.userNameFails ? ERROR_ACCESS_DENIED : 0);
        EXPECT_EQ(Fill(), static_cast<LONG>(kOwnerKindOther));
        EXPECT_EQ(std::string(record_.user), c.user) << c.kind;
    }
    plat::SetUserNameError(0);
}

TEST_F(JobOwnerTest, NamesFromTheSourceAreCut) {
    const std::u16string longName(300, u'n');
    source_.documentName = longName.c_str();
    source_.printerName = longName.c_str();
    EXPECT_EQ(Fill(), 0);
    EXPECT_EQ(std::string(record_.document), std::string(260, 'n'));
    EXPECT_EQ(std::string(record_.printer), std::string(257, 'n'));
    // The hand-off accepts whatever it is given and answers no handle.
    HANDLE handle = INVALID_HANDLE_VALUE;
    EXPECT_EQ(Pjl_JobOwnerHandOff(&descriptor_, &handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Pjl_BuildJobOwnerRecord(&source_, nullptr), nullptr);
}

// Names the source lacks come from the spooler's record of the printer.
TEST_F(JobOwnerTest, PrinterAndPortFromTheSpooler) {
    plat::PrinterSetup setup;
    setup.name = u"Owner Test";
    setup.port = u"IP_192.0.2.10";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer, nullptr));
    source_.printer = printer;
    source_.printerName = nullptr;
    source_.portName = nullptr;
    EXPECT_EQ(Fill(), 0);
    EXPECT_EQ(std::string(record_.printer), "Owner Test");
    EXPECT_EQ(std::string(record_.port), "IP_192.0.2.10");
    source_.portName = u"FILE:";
    EXPECT_EQ(Fill(), 0);
    EXPECT_EQ(std::string(record_.port), "FILE:");
    ClosePrinter(printer);
    // Without a printer the names stay empty.
    source_.printer = nullptr;
    source_.portName = nullptr;
    char name[kOwnerPrinterBytes], port[kOwnerPortBytes];
    EXPECT_EQ(Pjl_GetOwnerPrinterPort(&source_, name, port), 0);
    EXPECT_EQ(std::string(name), "");
    EXPECT_EQ(std::string(port), "");
}
