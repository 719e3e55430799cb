// Send Form on the Watermark tab of the printer's real document sheet: the form file named by the
// forms folder and the form name goes to the printer as a spool job of its own, its body as the
// file holds it; a missing file is told and leaves no job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "setting_table.h"
#include "spool_jobs.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"

namespace {

using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);

constexpr int kWatermarkTab = 4;  // Main, Paper, Image quality, Settings, Watermark
constexpr int kSendForm = 1543;
const std::string kUel = "\x1b%-12345X";

class FormSend : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        // A model with form overlays (capability bit 9), whose tab offers Send Form.
        const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, {1u << 9, 0});
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + sample.modelFileName,
                       std::string(sample.model.begin(), sample.model.end()));
        plat::ClearMessageBoxCalls();
        CreateDirectoryW(u"C:\\Forms", nullptr);
    }
    void TearDown() override {
        plat::SetDialogScript(nullptr);
        plat::SetMessageBoxScript(nullptr);
        VqprnuiTest::TearDown();
    }
    static void WriteForm(const std::u16string& path, const std::string& bytes) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(f);
    }
    static void SetText(BYTE* settings, BYTE* printerData, WORD ddmid, const WCHAR* text) {
        ASSERT_EQ(Ddm_SetValue(ddmid, settings, printerData, kDdmText,
                               static_cast<LONG>((lstrlenW(text) + 1) * 2), &text),
                  kDdmOk);
    }
    // Opens the document sheet, names the folder and the form on the Watermark tab, presses Send
    // Form and cancels the sheet. Whether the button could be pressed.
    bool PressSendForm(const WCHAR* folder, const WCHAR* form) {
        bool usable = false;
        plat::SetDialogScript([&](HWND sheet, const plat::ModalCall&) {
            dlg::SelectTab(sheet, kWatermarkTab);
            HWND page = dlg::Page(sheet, kWatermarkTab);
            auto* session = reinterpret_cast<SheetSession*>(GetWindowLongPtrW(page, DWLP_USER));
            SetText(session->current.settings, session->current.printerData, 1829, folder);
            SetText(session->current.settings, session->current.printerData, 338, form);
            HWND button = GetDlgItem(page, kSendForm);
            usable = dlg::Visible(button) && dlg::Enabled(button);
            if (usable) dlg::Click(button);
            dlg::PressCancel(sheet);
        });
        std::vector<BYTE> output(kDriverDevmodeSize);
        std::u16string name = u"Office";
        Entry<DocumentProperties>("DrvDocumentProperties")(
            nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(output.data()), nullptr,
            DM_PROMPT | DM_COPY);
        return usable;
    }
};

}  // namespace

TEST_F(FormSend, PressingSendFormSpoolsTheFormFilesBody) {
    const std::string body = "\xC0\x01 the form's own page description\n";
    WriteForm(u"C:\\Forms\\LETTER.frm",
              kUel + "@PJL JOB NAME=\"old\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + body + kUel +
                  "@PJL EOJ\r\n" + kUel);
    ASSERT_TRUE(PressSendForm(u"C:\\Forms", u"LETTER"));
    const std::vector<plat::SpoolJob> jobs = SpoolJobsOf(u"Office");
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job = SpoolJobText(jobs[0].id);
    // A header made now for the sheet's settings, the file's body unchanged behind it.
    EXPECT_EQ(job.rfind(kUel + "@PJL", 0), 0u);
    EXPECT_EQ(job.find("NAME=\"old\""), std::string::npos);
    EXPECT_NE(job.find(body), std::string::npos);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(FormSend, AMissingFormFileIsToldAndSpoolsNothing) {
    ASSERT_TRUE(PressSendForm(u"C:\\Forms\\", u"GONE"));
    EXPECT_TRUE(SpoolJobsOf(u"Office").empty());
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The form file cannot be found.");
}
