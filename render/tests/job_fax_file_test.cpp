// The fax one-time file of jobs driven through the document entry points: the file stays while
// the job runs and goes when the job ends, however it ends; a file that is not the driver's is
// neither read nor deleted. (A job sent once per fax destination carries its text in every
// header: fax_job_host_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ddm/shared/driver_data_path.h"
#include "job_pdev.h"

namespace {

constexpr LONG kFaxJobType = 5;
constexpr char kText[] = "@PJL SET JOBATTR=\"@FAXCODE=4711\"";

int Occurrences(const std::vector<BYTE>& bytes, const std::string& text) {
    const std::string all(bytes.begin(), bytes.end());
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++n;
    return n;
}

}  // namespace

class FaxFileJob : public JobPdevTest {
  protected:
    void SetUp() override {
        JobPdevTest::SetUp();
        SetNumber(setting::kJobType, kFaxJobType);
        SetNumber(setting::kOptionFaxKit, 1);
    }

    // A file of drive C by its path below the user's driver folder ("QTF1.tmp") or by a path
    // from the drive's root ("/Users/x.tmp"); its Windows name.
    std::u16string Put(const std::string& where, const std::string& bytes) {
        std::u16string windows = where[0] == '/'
                                     ? u"C:" + plat::FromUtf8(where)
                                     : Dpf_DriverDataFolder() + u"/" + plat::FromUtf8(where);
        std::replace(windows.begin(), windows.end(), u'/', u'\\');
        const std::string relative = Relative(windows);
        std::filesystem::create_directories(
            std::filesystem::path(Root() + "/c/" + relative).parent_path());
        WriteDriveFile(relative, bytes);
        return windows;
    }
    bool Exists(const std::u16string& windows) const { return DriveFileExists(Relative(windows)); }
    static std::string Relative(const std::u16string& windows) {
        std::string relative = plat::ToUtf8(windows.substr(3));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return relative;
    }
    void SetText(WORD ddmid, const std::u16string& text) {
        const WCHAR* value = text.c_str();
        ASSERT_EQ(Ddm_SetValue(ddmid, pdev_->settings, pdev_->printerData, kDdmText,
                               static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &value),
                  0);
    }
};

// The file is meant for one job: it goes at the job's end whether the job completed, failed,
// was aborted or had no page at all, and a later job of the same Pdev finds nothing.
TEST_F(FaxFileJob, TheFileGoesAtTheEndOfEveryJob) {
    struct Case {
        const char* what;
        WORD setting;  // the setting that names the file
        int pages;
        bool fail;  // a step of the job failed
        FLONG endFlags;
        bool answer;   // of DrvEndDoc
        int inStream;  // times the text is in a completed job's stream
    } cases[] = {
        {"completed", setting::kOneTimeFile, 2, false, 0, true, 1},
        {"named as the answer file", setting::kFaxAnswerFile, 1, false, 0, true, 1},
        {"failed", setting::kOneTimeFile, 1, true, 0, false, 0},
        {"aborted", setting::kOneTimeFile, 1, false, kEndDocAbort, true, 0},
        {"without pages", setting::kOneTimeFile, 0, false, 0, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "QTF" + std::to_string(++n) + ".tmp";
        const std::u16string file = Put(name, kText);
        SetText(setting::kOneTimeFile, c.setting == setting::kOneTimeFile ? file : u"");
        SetText(setting::kFaxAnswerFile, c.setting == setting::kFaxAnswerFile ? file : u"");
        ASSERT_TRUE(StartDocument());
        for (int page = 0; page < c.pages; ++page)
            ASSERT_TRUE(Page(true));
        EXPECT_TRUE(Exists(file));
        if (c.fail) pdev_->jobStepFailed = 1;
        EXPECT_EQ(EndDocument(c.endFlags), c.answer);
        EXPECT_FALSE(Exists(file));
        if (c.endFlags == 0 && !c.fail) {
            EXPECT_EQ(Occurrences(JobBytes(), kText), c.inStream);
        }
    }
}

// Only a file the driver made in the user's own driver folder is the job's: any other name is
// neither read into the header nor deleted, and the job runs on without it.
TEST_F(FaxFileJob, AFileThatIsNotTheDriversIsNeitherReadNorDeleted) {
    const struct {
        const char* what;
        std::string where;
    } cases[] = {
        {"another name", "letter.txt"},
        {"another extension", "QTF1.txt"},
        {"in a subfolder", "sub/QTF1.tmp"},
        {"outside the folder", "/Users/QTF1.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string file = Put(c.where, kText);
        SetText(setting::kOneTimeFile, file);
        ASSERT_TRUE(StartDocument());
        ASSERT_TRUE(Page(true));
        ASSERT_TRUE(EndDocument());
        EXPECT_TRUE(Exists(file));
        EXPECT_EQ(Occurrences(JobBytes(), kText), 0);
    }
}
