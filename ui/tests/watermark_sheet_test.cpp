// The Watermark tab of the printer's real document sheet, opened as an application opens it
// (DrvDocumentProperties through vqprnui). Send Form: the form file named by the forms folder and
// the form name goes to the printer as a spool job of its own, its body as the file holds it; a
// missing file is told and leaves no job. The tab and every dialog it opens are drawn before and
// after a change, in English and under a Japanese user interface (VQ_SHEET_PICTURES).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "bitmap_fixture.h"
#include "core/model/model_file.h"
#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_id.h"
#include "core/storage/stamp_store.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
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

class WatermarkSheet : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        // A model with form overlays (capability bit 9), whose tab offers Send Form.
        const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, {1u << 9, 0});
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + sample.modelFileName,
                       std::string(sample.model.begin(), sample.model.end()));
        // An installed printer has its identifier, which names the user's own key of it, where
        // the user's watermarks are stored.
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        BYTE id[16] = {};
        ASSERT_EQ(Usr_EnsurePrnId(admin, id), 1);
        ClosePrinter(admin);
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
    // The document sheet of an application's DocumentProperties, run by the script and left
    // as the script leaves it.
    void Document(plat::DialogScript script) {
        plat::SetDialogScript(std::move(script));
        std::vector<BYTE> output(kDriverDevmodeSize);
        std::u16string name = u"Office";
        Entry<DocumentProperties>("DrvDocumentProperties")(
            nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(output.data()), nullptr,
            DM_PROMPT | DM_COPY);
    }
    // Opens the document sheet, names the folder and the form on the Watermark tab, presses Send
    // Form and cancels the sheet. Whether the button could be pressed.
    bool PressSendForm(const WCHAR* folder, const WCHAR* form) {
        bool usable = false;
        Document([&](HWND sheet, const plat::ModalCall&) {
            dlg::SelectTab(sheet, kWatermarkTab);
            HWND page = dlg::Page(sheet, kWatermarkTab);
            auto* session = reinterpret_cast<SheetSession*>(GetWindowLongPtrW(page, DWLP_USER));
            SetText(session->current.settings, session->current.printerData, 1829, folder);
            dlg::Type(GetDlgItem(page, 1542), form);
            dlg::Leave(GetDlgItem(page, 1542));
            HWND button = GetDlgItem(page, kSendForm);
            usable = dlg::Visible(button) && dlg::Enabled(button);
            if (usable) dlg::Click(button);
            dlg::PressCancel(sheet);
        });
        return usable;
    }
};

}  // namespace

TEST_F(WatermarkSheet, PressingSendFormSpoolsTheFormFilesBody) {
    const std::string body = "\xC0\x01 the form's own page description\n";
    WriteForm(u"C:\\Forms\\LETTER.frm",
              kUel + "@PJL JOB NAME=\"old\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + body + kUel +
                  "@PJL EOJ\r\n" + kUel);
    ASSERT_TRUE(PressSendForm(u"C:\\Forms", u"LETTER"));
    const std::vector<plat::SpoolJob> jobs = SpoolJobsOf(u"Office");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"LETTER.frm");
    const std::string job = SpoolJobText(jobs[0].id);
    // A header made now for the sheet's settings, the file's body unchanged behind it.
    EXPECT_EQ(job.rfind(kUel + "@PJL", 0), 0u);
    EXPECT_EQ(job.find("NAME=\"old\""), std::string::npos);
    EXPECT_NE(job.find(body), std::string::npos);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// A missing file, and a name that would reach a file outside the forms folder, are told and
// send nothing.
TEST_F(WatermarkSheet, AMissingOrClimbingFormIsToldAndSpoolsNothing) {
    WriteForm(u"C:\\LETTER.frm", kUel + "@PJL ENTER LANGUAGE=PCLXL\r\n" + kUel);
    for (const WCHAR* name : {u"GONE", u"..\\LETTER", u"..", u"C:LETTER"}) {
        plat::ClearMessageBoxCalls();
        ASSERT_TRUE(PressSendForm(u"C:\\Forms\\", name));
        EXPECT_TRUE(SpoolJobsOf(u"Office").empty());
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u"The form file cannot be found.");
    }
}

// What a user types is kept: a new text watermark takes the typed text and, from it, its name,
// and OK stores it; a typed forms folder becomes the setting.
TEST_F(WatermarkSheet, TypedTextsAreStored) {
    std::u16string folder;
    Document([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            dlg::Type(GetDlgItem(window, 1388), u"CONFIDENTIAL DRAFT");
            dlg::Leave(GetDlgItem(window, 1388));
            dlg::Click(window, 1408);

            return;
        }
        dlg::SelectTab(window, kWatermarkTab);
        HWND page = dlg::Page(window, kWatermarkTab);
        dlg::Click(page, 1358);
        dlg::Type(GetDlgItem(page, 1539), u"C:\\Forms");
        dlg::Leave(GetDlgItem(page, 1539));
        auto* session = reinterpret_cast<SheetSession*>(GetWindowLongPtrW(page, DWLP_USER));
        const WCHAR* text =
            Ddm_GetTypedText(session->current.settings, session->current.printerData, 1829);
        folder = text ? text : u"<none>";
        dlg::PressCancel(window);
    });
    EXPECT_EQ(folder, u"C:\\Forms");
    ModelHandle* model = Ddd_OpenModel(printer_);
    ASSERT_NE(model, nullptr);
    StampRecord stored{};
    EXPECT_EQ(Usr_GetStamp(printer_, u"CONFIDENTIAL DRAFT", &stored, 0, model), kStampOk);
    EXPECT_EQ(std::u16string(stored.text), u"CONFIDENTIAL DRAFT");
    Ddd_CloseModel(model);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

namespace {

std::string PictureFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    if (chosen && *chosen) return chosen;
    return ::testing::TempDir();
}

void Picture(HWND window, const std::string& name) {
    const std::string path = PictureFolder() + "/" + name + ".png";
    EXPECT_TRUE(plat::WriteWindowPng(window, path)) << path;
}

// A 24-bit bitmap file of 32 x 32 pixels: blue above, orange below.
std::string LogoBitmap() {
    constexpr LONG kSide = 32;
    return fixture::BitmapFile(kSide, kSide, 0, fixture::SizeField::kZero, [](LONG, LONG y) {
        return y >= kSide / 2 ? RGB(0, 60, 200) : RGB(255, 140, 0);  // rows run bottom-up
    });
}

int RowOf(HWND list, const std::u16string& text) {
    return static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str())));
}

}  // namespace

// The tab and its five dialogs, each drawn as it opens and after the user changed something;
// the new image watermark is stored by its OK and then opened for editing. Run in English and
// in Japanese; the pictures are looked at.
TEST_F(WatermarkSheet, TheTabAndItsDialogsArePictured) {
    WriteForm(u"C:\\Forms\\logo.bmp", LogoBitmap());
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "1041" : "English");
        const std::string suffix = japanese ? "_1041" : "";
        if (japanese) plat::SetLocale(plat::JapanLocale());
        std::vector<std::u16string> opened;
        int step = 0;
        Document([&](HWND window, const plat::ModalCall& call) {
            // Notes the dialog by its number and pictures it as it opens; the picture's name.
            const auto opening = [&](const char* number) {
                opened.emplace_back(number, number + std::strlen(number));
                const std::string name = "watermark_dialog" + std::string(number) + suffix;
                Picture(window, name);
                return name;
            };
            if (call.templateName == u"#525") {
                const bool edit = step == 1359;
                const std::string name = opening(edit ? "19" : "18");
                if (edit) {
                    dlg::Click(window, 1392);  // circle frame
                } else {
                    dlg::Type(GetDlgItem(window, 1388), u"CONFIDENTIAL DRAFT");
                    dlg::Leave(GetDlgItem(window, 1388));
                    dlg::Click(window, 1435);  // bold
                    dlg::Click(window, 1445);  // bottom right
                }
                Picture(window, name + "_changed");
                dlg::Click(window, 1091);
                return;
            }
            if (call.templateName == u"#526") {
                const bool edit = step == 1356;
                const std::string name = opening(edit ? "51" : "50");
                if (edit) {
                    dlg::Click(window, 1439);  // top right
                    Picture(window, name + "_changed");
                    dlg::Click(window, 1091);
                } else {
                    dlg::Type(GetDlgItem(window, 1472), u"Logo");
                    dlg::Leave(GetDlgItem(window, 1472));
                    dlg::Type(GetDlgItem(window, 1474), u"C:\\Forms\\logo.bmp");
                    dlg::Leave(GetDlgItem(window, 1474));
                    Picture(window, name + "_changed");
                    dlg::Click(window, 1486);
                }
                return;
            }
            if (call.templateName == u"#536") {
                const std::string name = opening("25");
                HWND list = GetDlgItem(window, 1578);
                dlg::ChooseEntry(list, 2);
                dlg::Click(window, 1369);
                dlg::Click(window, 1607);
                Picture(window, name + "_changed");
                dlg::Click(window, 1091);
                return;
            }
            dlg::SelectTab(window, kWatermarkTab);
            HWND page = dlg::Page(window, kWatermarkTab);
            HWND list = GetDlgItem(page, 1361);
            Picture(window, "watermark_tab17" + suffix);
            for (int button : {1358, 1357}) {
                step = button;
                dlg::Click(page, button);
            }
            // The stored image watermark, then a built-in text one, each opened for editing.
            const int logo = RowOf(list, u"Logo");
            EXPECT_GE(logo, 0);
            dlg::ChooseEntry(list, logo);
            step = 1356;
            dlg::Click(page, 1356);
            dlg::ChooseEntry(list, 2);
            Picture(window, "watermark_tab17" + suffix + "_changed");
            step = 1359;
            dlg::Click(page, 1359);
            step = 1091;
            dlg::Click(page, 1091);
            dlg::PressCancel(window);
        });
        if (japanese) plat::SetLocale(plat::UnitedStatesLocale());
        EXPECT_EQ(opened, (std::vector<std::u16string>{u"18", u"50", u"51", u"19", u"25"}));
    }
}

namespace {

// A number setting of the dialog's or page's current settings.
LONG NumberOf(HWND window, WORD ddmid) {
    SheetSession* session = Sht_GetWindowSession(window);
    if (!session) return -99999;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(ddmid, session->current.settings, session->current.printerData, &type, &size,
                     &slot) != kDdmOk)
        return -99999;
    return Ddm_ValueToInt(type, &slot);
}

// Chooses the row `text` of a combo box's list as a user does; false without that row.
bool ChooseRow(HWND dialog, int combo, const char16_t* text) {
    HWND box = GetDlgItem(dialog, combo);
    const auto row = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(text));
    if (row < 0) return false;
    dlg::ChooseEntry(box, static_cast<int>(row));
    return true;
}

// The rows of the text preview `control` that hold the watermark's red or its light tint.
int InkedRows(HWND dialog, int control) {
    HWND preview = GetDlgItem(dialog, control);
    UpdateWindow(preview);
    RECT size{};
    GetClientRect(preview, &size);
    HDC dc = plat::PaintWindow(preview);
    if (!dc) return -1;
    int top = size.bottom, bottom = -1;
    for (int y = 0; y < size.bottom; ++y)
        for (int x = 0; x < size.right; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) > 200 && GetGValue(p) <= 160 && GetBValue(p) <= 160) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    DeleteDC(dc);
    return bottom < top ? 0 : bottom - top + 1;
}

}  // namespace

// The font sizes are chosen from their lists and kept as points; the angle and the scale are
// shown, typed, stepped and dragged in degrees and percent while the settings hold tenths. The new
// text watermark's size reaches its preview and its stored record; the image watermark's scale and
// the annotation's size reach the settings. Each dialog is pictured after the change.
TEST_F(WatermarkSheet, SizesAngleAndScaleAreChosenAsTheyAreShown) {
    WriteForm(u"C:\\Forms\\logo.bmp", LogoBitmap());
    struct Seen {
        std::u16string angleShown, scaleShown;
        int smallRows = -1, largeRows = -1;
        LONG textSize = 0, angle = 0, scale = 0, annotationSize = 0, pageAnnotationSize = 0;
        LRESULT trackbarAt = 0;
        LONG steppedAngle = 0, negativeAngle = 0;
        std::u16string steppedShown;
    } seen;
    Document([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            seen.angleShown = dlg::Text(window, 1397);  // the default watermark's 45 degrees
            dlg::Type(GetDlgItem(window, 1388), u"SIZED");
            dlg::Leave(GetDlgItem(window, 1388));
            dlg::Type(GetDlgItem(window, 1397), u"0");
            dlg::Leave(GetDlgItem(window, 1397));
            EXPECT_TRUE(ChooseRow(window, 1390, u"48"));
            seen.smallRows = InkedRows(window, 1453);
            EXPECT_TRUE(ChooseRow(window, 1390, u"144"));
            seen.largeRows = InkedRows(window, 1453);
            seen.textSize = NumberOf(window, 306);
            dlg::Type(GetDlgItem(window, 1397), u"-45");
            dlg::Leave(GetDlgItem(window, 1397));
            seen.negativeAngle = NumberOf(window, 311);
            dlg::Type(GetDlgItem(window, 1397), u"30");
            dlg::Leave(GetDlgItem(window, 1397));
            seen.angle = NumberOf(window, 311);
            seen.trackbarAt = SendDlgItemMessageW(window, 1383, TBM_GETPOS, 0, 0);
            dlg::ClickUpDown(GetDlgItem(window, 1399), true);
            seen.steppedAngle = NumberOf(window, 311);
            seen.steppedShown = dlg::Text(window, 1397);
            Picture(window, "watermark_dialog18_sized");
            dlg::Click(window, 1408);
            return;
        }
        if (call.templateName == u"#526") {
            seen.scaleShown = dlg::Text(window, 1484);
            dlg::Type(GetDlgItem(window, 1472), u"Scaled");
            dlg::Leave(GetDlgItem(window, 1472));
            dlg::Type(GetDlgItem(window, 1474), u"C:\\Forms\\logo.bmp");
            dlg::Leave(GetDlgItem(window, 1474));
            dlg::Type(GetDlgItem(window, 1484), u"250");
            dlg::Leave(GetDlgItem(window, 1484));
            seen.scale = NumberOf(window, 1856);
            Picture(window, "watermark_dialog50_scaled");
            dlg::Click(window, 1486);
            return;
        }
        if (call.templateName == u"#536") {
            EXPECT_TRUE(ChooseRow(window, 1583, u"12"));
            seen.annotationSize = NumberOf(window, 359);
            Picture(window, "watermark_dialog25_sized");
            dlg::Click(window, 1092);
            return;
        }
        dlg::SelectTab(window, kWatermarkTab);
        HWND page = dlg::Page(window, kWatermarkTab);
        dlg::Click(page, 1358);
        dlg::Click(page, 1357);
        dlg::Click(page, 1091);
        seen.pageAnnotationSize = NumberOf(page, 359);
        dlg::PressCancel(window);
    });
    EXPECT_EQ(seen.angleShown, u"45");
    EXPECT_EQ(seen.textSize, 144);
    EXPECT_GT(seen.smallRows, 0);
    EXPECT_GT(seen.largeRows, 2 * seen.smallRows);
    EXPECT_EQ(seen.negativeAngle, -450);
    EXPECT_EQ(seen.angle, 300);
    EXPECT_EQ(seen.trackbarAt, 30);
    EXPECT_EQ(seen.steppedAngle, 310);  // one step of the arrows is a degree
    EXPECT_EQ(seen.steppedShown, u"31");
    EXPECT_EQ(seen.scaleShown, u"100");
    EXPECT_EQ(seen.scale, 2500);
    EXPECT_EQ(seen.annotationSize, 12);
    EXPECT_EQ(seen.pageAnnotationSize, 12);
    ModelHandle* model = Ddd_OpenModel(printer_);
    ASSERT_NE(model, nullptr);
    StampRecord text{}, image{};
    EXPECT_EQ(Usr_GetStamp(printer_, u"SIZED", &text, 0, model), kStampOk);
    EXPECT_EQ(text.font.lfHeight, 144);
    EXPECT_EQ(text.font.lfEscapement, 310);
    EXPECT_EQ(Usr_GetStamp(printer_, u"Scaled", &image, 0, model), kStampOk);
    EXPECT_EQ(image.scale, 2500);
    Ddd_CloseModel(model);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}
