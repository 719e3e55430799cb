// The device sheet's own pages opened as the spooler opens them (PrinterProperties through
// vqprnui): the Account page and its variant with the account details, the Options page and
// the font substitution dialog; what a user without the right to change the printer may do,
// and what the dialogs store. Each is drawn before and after a change (VQ_SHEET_PICTURES).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "core/storage/font_sub_table.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "sheet_pictures.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

constexpr int kFontSubButton = 1064;
constexpr int kFaceList = 1223;
constexpr int kDeviceFontCombo = 1268;

std::u16string User() {
    WCHAR user[257] = {};
    DWORD size = 257;
    GetUserNameW(user, &size);
    return user;
}

std::u16string RowText(HWND list, int row) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// The device font a row shows, the part after the tab.
std::u16string Substitute(HWND list, int row) {
    const std::u16string text = RowText(list, row);
    const size_t tab = text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : text.substr(tab + 1);
}

void DoubleClickRow(HWND dialog, int row) {
    HWND list = GetDlgItem(dialog, kFaceList);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFaceList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(list));
}

class DeviceSheetPages : public VqprnuiTest {
  protected:
    void TearDown() override {
        plat::SetPrinterAccessRefused(u"Office", User(), false);
        VqprnuiTest::TearDown();
    }
    std::u16string StoredSubstitute(const std::u16string& face) {
        HANDLE admin = Admin();
        WCHAR* table = Prd_ReadFontSubTable(admin);
        ClosePrinter(admin);
        std::u16string found;
        if (table) {
            const WCHAR* device = Prd_FindFontSub(table, face.c_str());
            if (device) found = device;
            GlobalFree(table);
        }
        return found;
    }
};

// Every tab of both device sheets and the dialogs they open, before and after a change.
TEST_F(DeviceSheetPages, TabsAndDialogsArePictured) {
    std::vector<std::u16string> opened;
    EXPECT_FALSE(Device([&](HWND window, const plat::ModalCall& call) {
        opened.push_back(call.templateName);
        if (call.templateName == u"#513") {
            sheet_pictures::Save(window, "device_dialog23_default");
            DoubleClickRow(window, 0);
            sheet_pictures::Save(window, "device_dialog23_changed");
            dlg::Click(window, 1308);
            return;
        }
        HWND sheet = window;
        HWND account = dlg::Page(sheet, 0);
        sheet_pictures::Save(account, "device_tab5_default");
        dlg::Click(account, 3484);
        sheet_pictures::Save(account, "device_tab5_changed");
        dlg::Click(account, kFontSubButton);
        dlg::SelectTab(sheet, 1);
        HWND options = dlg::Page(sheet, 1);
        sheet_pictures::Save(options, "device_tab6_default");
        dlg::ChooseEntry(GetDlgItem(options, 1046), 1);
        sheet_pictures::Save(options, "device_tab6_changed");
        dlg::PressCancel(sheet);
    }));
    EXPECT_NE(std::find(opened.begin(), opened.end(), u"#513"), opened.end());

    UseModel({1u << 25, 0});
    opened.clear();
    EXPECT_FALSE(Device([&](HWND window, const plat::ModalCall& call) {
        opened.push_back(call.templateName);
        if (call.templateName == u"#3520") {
            sheet_pictures::Save(window, "device_dialog47_default");
            dlg::Click(window, 3524);
            sheet_pictures::Save(window, "device_dialog47_changed");
            dlg::Click(window, IDCANCEL);
            return;
        }
        HWND variant = dlg::Page(window, 0);
        sheet_pictures::Save(variant, "device_tab46_default");
        dlg::Click(variant, 3484);
        sheet_pictures::Save(variant, "device_tab46_changed");
        // The dialog is opened as the button's click would.
        SendMessageW(variant, WM_COMMAND, MAKEWPARAM(3581, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(variant, 3581)));
        dlg::PressCancel(window);
    }));
    EXPECT_NE(std::find(opened.begin(), opened.end(), u"#3520"), opened.end());
}

// The Account page and the font substitution dialog under a Japanese user interface.
TEST_F(DeviceSheetPages, JapanesePictures) {
    plat::SetLocale(plat::JapanLocale());
    bool opened = false;
    Device([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#513") {
            opened = true;
            sheet_pictures::Save(window, "device_dialog23_1041");
            dlg::Click(window, 1308);
            return;
        }
        sheet_pictures::Save(dlg::Page(window, 0), "device_tab5_1041");
        dlg::Click(dlg::Page(window, 0), kFontSubButton);
        dlg::PressCancel(window);
    });
    plat::SetLocale(plat::UnitedStatesLocale());
    EXPECT_TRUE(opened);
}

// On a view-only sheet the account details open, set 0's details are disabled, and the dialog
// can still be closed.
TEST_F(DeviceSheetPages, TheDetailsOfAViewOnlySheetCanBeClosed) {
    UseModel({1u << 25, 0});
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
    bool opened = false, cancelOn = false, okOn = true, accountOn = true;
    Device([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3520") {
            opened = true;
            cancelOn = dlg::Enabled(GetDlgItem(window, IDCANCEL));
            okOn = dlg::Enabled(GetDlgItem(window, 3534));
            accountOn = dlg::Enabled(GetDlgItem(window, 3523));
            sheet_pictures::Save(window, "device_dialog47_view_only");
            dlg::Click(window, IDCANCEL);
            return;
        }
        dlg::Click(dlg::Page(window, 0), 3581);
        dlg::PressCancel(window);
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(cancelOn);
    EXPECT_FALSE(okOn);
    EXPECT_FALSE(accountOn);
}

// A double click steps a face through the device fonts and, past the last, back to none; OK
// stores the table the dialog shows.
TEST_F(DeviceSheetPages, FontSubstitutionStepsWrapsAndStores) {
    std::vector<std::u16string> seen;
    std::u16string face;
    int deviceFonts = 0;
    Device([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#513") {
            HWND list = GetDlgItem(window, kFaceList);
            deviceFonts =
                static_cast<int>(SendDlgItemMessageW(window, kDeviceFontCombo, CB_GETCOUNT, 0, 0)) -
                1;
            ASSERT_GT(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
            const std::u16string row = RowText(list, 0);
            face = row.substr(0, row.find(u'\t'));
            // Start from no substitute, then step through every device font, past the last
            // and once more.
            SendDlgItemMessageW(window, kDeviceFontCombo, CB_SETCURSEL, 0, 0);
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(kDeviceFontCombo, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, kDeviceFontCombo)));
            seen.push_back(Substitute(list, 0));
            for (int n = 0; n < deviceFonts + 2; ++n) {
                DoubleClickRow(window, 0);
                seen.push_back(Substitute(list, 0));
            }
            dlg::Click(window, 1307);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kFontSubButton);
        dlg::PressCancel(window);
    });
    ASSERT_GE(deviceFonts, 2) << "the sample model offers device fonts";
    ASSERT_EQ(seen.size(), static_cast<size_t>(deviceFonts) + 3);
    EXPECT_EQ(seen[0], u"No substitute");
    for (int n = 1; n <= deviceFonts; ++n)
        EXPECT_NE(seen[n], u"No substitute") << n;
    EXPECT_NE(seen[1], seen[2]);
    // Past the last device font: none, then the first again.
    EXPECT_EQ(seen[deviceFonts + 1], u"No substitute");
    EXPECT_EQ(seen[deviceFonts + 2], seen[1]);
    EXPECT_EQ(StoredSubstitute(face), seen[1]);
}

// A user the spooler refuses full access: the device pages are view-only, the dialog's combo
// is disabled and double clicks change nothing; OK cannot store the table and says so.
TEST_F(DeviceSheetPages, ARefusedRightShowsThePagesViewOnly) {
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
    bool fieldsOn = true, comboOn = true, stillOpen = false;
    std::u16string before, after;
    Device([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#513") {
            HWND list = GetDlgItem(window, kFaceList);
            comboOn = dlg::Enabled(GetDlgItem(window, kDeviceFontCombo));
            before = RowText(list, 0);
            DoubleClickRow(window, 0);
            after = RowText(list, 0);
            sheet_pictures::Save(window, "device_dialog23_view_only");
            dlg::Click(window, 1307);
            stillOpen = IsWindow(window);
            dlg::Click(window, 1308);
            return;
        }
        HWND account = dlg::Page(window, 0);
        fieldsOn = dlg::Enabled(GetDlgItem(account, 3484));
        sheet_pictures::Save(account, "device_tab5_view_only");
        dlg::Click(account, kFontSubButton);
        dlg::PressCancel(window);
    });
    EXPECT_FALSE(fieldsOn);
    EXPECT_FALSE(comboOn);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(plat::MessageBoxCalls().empty());
}

}  // namespace
