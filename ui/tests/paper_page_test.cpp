// The Paper tab of the printer's document sheet, opened through vqprnui's export as an
// application opens it, with its layout dialog and the nested sheet of output size, paper edge
// and margins: what the zoom field, the output picture, the edge controls and the margin fields
// show and store, the margins written to the user's store or the printer's array, and pictures
// of each before and after a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "core/settings/settings_access.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_id.h"
#include "dialog_helpers.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "setting_ids.h"
#include "ui/pages/margin_dialog.h"
#include "ui/pages/paper_page.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);

constexpr int kPaperTab = 1;
constexpr WORD kDriverDevmodeBytes = 1556;

std::filesystem::path PictureFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    const std::filesystem::path dir =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

void Picture(HWND window, const std::string& name) {
    const std::string path = (PictureFolder() / name).string();
    EXPECT_TRUE(plat::WriteWindowPng(window, path)) << path;
}

[[maybe_unused]] LONG Setting(const std::vector<BYTE>& devmode, WORD ddmid) {
    LONG value = -1;
    Ddm_GetInt(ddmid, const_cast<BYTE*>(devmode.data()), nullptr, &value);
    return value;
}

// What the test does in each window the sheet opens: the document sheet itself, the layout
// dialog (template 529) and the nested sheet of the paper details.
struct Steps {
    std::function<void(HWND sheet)> sheet;
    std::function<void(HWND dialog)> layout;
    std::function<void(HWND nested)> nested;
};

class PaperPage : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        BYTE id[16] = {};
        ASSERT_EQ(Usr_EnsurePrnId(admin, id), 1);
        ClosePrinter(admin);
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetDialogScript(nullptr);
        plat::SetMessageBoxScript(nullptr);
        VqprnuiTest::TearDown();
    }
    // The document sheet of DocumentProperties with the Paper tab chosen; the entry's answer.
    LONG Run(const Steps& steps) {
        plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
            if (call.kind == plat::ModalKind::Dialog && call.templateName == u"#529") {
                if (steps.layout) steps.layout(window);
                return;
            }
            if (call.kind != plat::ModalKind::PropertySheet) return;
            if (call.owner && GetParent(call.owner)) {
                if (steps.nested) steps.nested(window);
                return;
            }
            dlg::SelectTab(window, kPaperTab);
            if (steps.sheet) steps.sheet(window);
        });
        devmode_.assign(kDriverDevmodeBytes + 5464, 0xEE);
        std::u16string name = u"Office";
        return Entry<DocumentProperties>("DrvDocumentProperties")(
            nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(devmode_.data()), nullptr,
            DM_PROMPT | DM_COPY);
    }
    std::vector<BYTE> devmode_;
};

TEST_F(PaperPage, TabAndDialogsArePicturedBeforeAndAfterAChange) {
    const LONG answer = Run({[](HWND sheet) {
                                 HWND page = dlg::CurrentPage(sheet);
                                 Picture(page, "paper_tab_566_default.png");
                                 dlg::Click(page, 1184);
                                 Picture(page, "paper_tab_566_zoom_by_hand.png");
                                 dlg::Click(page, 1352);
                                 dlg::Click(page, 1354);
                                 dlg::PressOk(sheet);
                             },
                             [](HWND dialog) {
                                 Picture(dialog, "layout_16_default.png");
                                 dlg::Click(dialog, 1515);
                                 Picture(dialog, "layout_16_poster.png");
                                 dlg::Click(dialog, 1092);
                             },
                             [](HWND nested) {
                                 Picture(dlg::CurrentPage(nested), "output_size_14_default.png");
                                 dlg::SelectTab(nested, 1);
                                 HWND edge = dlg::CurrentPage(nested);
                                 Picture(edge, "edge_29_default.png");
                                 dlg::Click(edge, 2786);
                                 Picture(edge, "edge_29_shift.png");
                                 dlg::SelectTab(nested, 2);
                                 HWND margins = dlg::CurrentPage(nested);
                                 Picture(margins, "margins_28_default.png");
                                 dlg::Click(margins, 1658);
                                 Picture(margins, "margins_28_custom.png");
                                 dlg::PressOk(nested);
                             }});
    EXPECT_EQ(answer, IDOK);
}

}  // namespace
