// A job on a printer whose settings ask the user for the details the job is sent under: the
// document's start shows dialog 3550 (scripted here as a user would use it), and what the user
// typed reaches the job header through the maker's header extension (its stand-in, installed as
// the model names it); Cancel cancels the document before any spool job exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/services/com_probe.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/gdi_dc.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "printer_context_fixture.h"
#include "spool_jobs.h"
#include "ui/library/print_time_prompt.h"
#include "ui/library/user_details_prompt.h"

namespace {

constexpr WORD kPromptSwitch = 0x1453;
constexpr WORD kAskEachTime = 0x142C;

class PromptedJob : public PrinterContextTest {
  protected:
    void SetUp() override {
        PrinterContextTest::SetUp();
        // The sample with capability bit 25: the owner's text comes from the settings the
        // prompt fills; and bit 43: a prompt component may be installed. Its header extension
        // is the stand-in, under the name the model gives.
        const modelgen::SampleModel sample =
            modelgen::BuildSampleModel(true, {1u << 25, 1u << (43 - 32)});
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + "P5000X1.DDD",
                       std::string(sample.model.begin(), sample.model.end()));
        WriteDriveFile(folder + sample.baseFileName,
                       std::string(sample.base.begin(), sample.base.end()));
        Install(VQ_DHEXT_FILE, std::u16string(plat::kDriverFolder) + u"vqjobhdr.dll");
        BuildApplicationDevmode();
        SetPrinterLevel(kPromptSwitch, kDdmFlag32, 1);
        SetPrinterLevel(kAskEachTime, kDdmByte, 1);
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetDialogScript(nullptr);
        plat::UnregisterComClass(kJobOwnerToolClass);
        PrinterContextTest::TearDown();
    }
    // Prints one page with a word on it; the job's id, or what StartDocW answered.
    int PrintPage() {
        HDC dc = Create();
        EXPECT_NE(dc, nullptr);
        if (!dc) return 0;
        DOCINFOW doc{sizeof doc, u"Prompted", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &doc);
        if (job > 0) {
            EXPECT_GT(StartPage(dc), 0);
            EXPECT_TRUE(TextOutW(dc, 300, 300, u"Prompted", 8));
            EXPECT_GT(EndPage(dc), 0);
            EXPECT_GT(EndDoc(dc), 0);
        }
        DeleteDC(dc);
        return job;
    }
};

TEST_F(PromptedJob, TheTypedOwnerGoesIntoTheJobHeader) {
    plat::SetDialogScript([](HWND dialog, const plat::ModalCall&) {
        dlg::Type(GetDlgItem(dialog, kPromptUserName), u"Alice");
        dlg::Type(GetDlgItem(dialog, kPromptPassword), u"pw12");
        dlg::Click(dialog, IDOK);
    });
    const int job = PrintPage();
    ASSERT_GT(job, 0) << Steps();
    const auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].templateName, u"#3550");
    EXPECT_EQ(calls[0].answer, IDOK);
    const std::string stream = SpoolJobText(static_cast<DWORD>(job));
    const size_t page = stream.find(") HP-PCL XL");
    ASSERT_NE(page, std::string::npos);
    const std::string header = stream.substr(0, page);
    // The stand-in answers the owner item as "@JOBO=<kind>:<layout>:<output>:<owner>".
    const size_t owner = header.find("@JOBO=3:");
    ASSERT_NE(owner, std::string::npos) << header;
    const size_t end = header.find_first_of("\"\r\n", owner);
    EXPECT_EQ(
        header.substr(owner, end - owner).substr(header.substr(owner, end - owner).rfind(':')),
        ":Alice")
        << header;
    // The password never appears in the job in plain text.
    EXPECT_EQ(stream.find("pw12"), std::string::npos);

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    const std::vector<BYTE> bytes = SpoolJobBytes(static_cast<DWORD>(job));
    const std::string file = Root() + "/prompted.pxl", png = Root() + "/prompted-%d.png";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("\"") + render + "\" \"" + file + "\" \"" + png +
                                "\" 75 png16m 2>\"" + Root() + "/report.txt\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    plat::Picture printed;
    ASSERT_TRUE(plat::ReadPng(Root() + "/prompted-1.png", &printed));
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
        plat::WritePng(printed, std::string(keep) + "/prompted-job.png");
        std::ofstream(std::string(keep) + "/prompted-job-header.txt") << header;
    }
    // The page carries its word: some ink on the white sheet.
    size_t ink = 0;
    for (size_t i = 0; i < printed.pixels.size(); ++i)
        ink += (printed.pixels[i] & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(ink, 0u);
}

// The maker's component, where installed, asks instead of the dialog, on a thread of its own;
// its answers reach the header as the dialog's do.
class Component final : public IPrintTimePrompt {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != kJobOwnerToolInterface) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddField(const char*, const char*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Show(HWND, const char*, char* answer, DWORD bytes) override {
        static const char kAnswer[] = "user=Carol\0account=9\0password=x";
        std::memcpy(answer, kAnswer, std::min<size_t>(sizeof kAnswer, bytes));
        return 0;
    }

  private:
    ~Component() = default;
    std::atomic<ULONG> refs_{1};
};

TEST_F(PromptedJob, TheComponentsOwnerGoesIntoTheJobHeader) {
    plat::RegisterComClass(
        kJobOwnerToolClass,
        {plat::ComClassKind::Present, {kJobOwnerToolInterface}, [] { return new Component; }});
    SetPrinterLevel(0x1442, kDdmFlag32, 1);
    const int job = PrintPage();
    ASSERT_GT(job, 0) << Steps();
    EXPECT_TRUE(plat::ModalCalls().empty());
    const std::string stream = SpoolJobText(static_cast<DWORD>(job));
    const std::string header = stream.substr(0, stream.find(") HP-PCL XL"));
    EXPECT_NE(header.find("@JOBO=3:1:0:Carol\""), std::string::npos) << header;
}

TEST_F(PromptedJob, CancelCancelsTheDocument) {
    plat::SetDialogScript([](HWND dialog, const plat::ModalCall&) {
        dlg::Type(GetDlgItem(dialog, kPromptUserName), u"Mallory");
        dlg::Click(dialog, IDCANCEL);
    });
    EXPECT_LE(PrintPage(), 0);
    EXPECT_TRUE(SpoolJobsOf(u"Office").empty());
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Printing is cancelled.");
}

}  // namespace
