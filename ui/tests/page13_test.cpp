// Page 13 of the printer's document sheet opened as an application opens it: the note text that
// must not stay empty while its switch is on (also after a visit to the About dialog), the
// dialogs its buttons open, and pictures of the tab and both dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "dialog_helpers.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "setting_table.h"
#include "sheet_pictures.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

constexpr UINT kQueryIndex = 2529;
constexpr int kTextCheck = 3292;
constexpr int kTextEdit = 3294;
constexpr int kDialog4Button = 3311;
constexpr int kAboutButton = 3312;

int IndexOf(HWND page) {
    int index = -1;
    SendMessageW(page, kQueryIndex, 0, reinterpret_cast<LPARAM>(&index));
    return index;
}

// The tab of Page 13, selected; -1 when the sheet has none.
int SelectPage13(HWND sheet) {
    const LRESULT count =
        SendMessageW(GetDlgItem(sheet, IDC_PS_TABCONTROL), TCM_GETITEMCOUNT, 0, 0);
    for (int n = 0; n < count; ++n) {
        dlg::SelectTab(sheet, n);
        if (IndexOf(dlg::Page(sheet, n)) == 13) return n;
    }
    return -1;
}

class Page13 : public VqprnuiTest {};

TEST_F(Page13, TheNoteTextMayNotStayEmptyWhileItsSwitchIsOn) {
    struct Seen {
        int tab = -1;
        bool switchUsable = false;
        bool refusedLeave = false;
        bool refusedAfterAbout = false;
        bool leftWithSwitchOff = false;
        std::u16string aboutText, aboutComment;
        bool aboutOpened = false;
        bool dialog4Opened = false;
        size_t boxesBeforeDialog4 = 0;
    };
    static Seen seen;
    seen = Seen{};
    Document([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#510") {
            seen.aboutOpened = true;
            seen.aboutText = dlg::Text(window, 1213);
            seen.aboutComment = dlg::Text(window, 1761);
            // The first paint gives the texts their fonts.
            UpdateWindow(window);
            seen.aboutText = dlg::Text(window, 1213);
            EXPECT_TRUE(plat::WriteWindowPng(window, sheet_pictures::Path("about_dialog_8")));
            dlg::Click(window, 1092);
            return;
        }
        if (call.templateName == u"#567") {
            seen.dialog4Opened = true;
            EXPECT_TRUE(plat::WriteWindowPng(window, sheet_pictures::Path("dialog_4")));
            dlg::Click(window, IDCANCEL);
            return;
        }
        HWND sheet = window;
        seen.tab = SelectPage13(sheet);
        if (seen.tab < 0) {
            dlg::PressCancel(sheet);
            return;
        }
        HWND page = dlg::Page(sheet, seen.tab);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_default")));
        HWND check = GetDlgItem(page, kTextCheck);
        seen.switchUsable = dlg::Enabled(check) && dlg::Visible(check);
        if (IsDlgButtonChecked(page, kTextCheck) != BST_CHECKED) dlg::Click(page, kTextCheck);
        SetWindowTextW(GetDlgItem(page, kTextEdit), u"");
        // Leaving for the first tab is refused: the page stays and says why.
        dlg::SelectTab(sheet, 0);
        seen.refusedLeave = dlg::CurrentPage(sheet) == page;
        // (The page shows the settings it holds again; the switch is turned on anew where a
        // refresh turned it off.)
        const auto switchOn = [page] {
            if (IsDlgButtonChecked(page, kTextCheck) != BST_CHECKED) dlg::Click(page, kTextCheck);
        };
        switchOn();
        // Dialog 4 does not open either.
        seen.boxesBeforeDialog4 = plat::MessageBoxCalls().size();
        dlg::Click(page, kDialog4Button);
        // The About dialog opens all the same, and only that once.
        SetFocus(GetDlgItem(page, kAboutButton));
        dlg::Click(page, kAboutButton);
        switchOn();
        dlg::SelectTab(sheet, 0);
        seen.refusedAfterAbout = dlg::CurrentPage(sheet) == page;
        // With the switch off the empty text is no reason to stay, even where the model's rules
        // leave the text field enabled.
        if (IsDlgButtonChecked(page, kTextCheck) == BST_CHECKED) dlg::Click(page, kTextCheck);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_changed")));
        dlg::Click(page, kDialog4Button);
        dlg::SelectTab(sheet, 0);
        seen.leftWithSwitchOff = dlg::CurrentPage(sheet) != page;
        dlg::PressCancel(sheet);
    });
    ASSERT_GE(seen.tab, 0) << "the document sheet has no Page 13";
    ASSERT_TRUE(seen.switchUsable);
    EXPECT_TRUE(seen.refusedLeave);
    EXPECT_TRUE(seen.aboutOpened);
    EXPECT_TRUE(seen.refusedAfterAbout);
    EXPECT_TRUE(seen.dialog4Opened);
    EXPECT_TRUE(seen.leftWithSwitchOff);
    const std::vector<plat::MessageBoxCall> boxes = plat::MessageBoxCalls();
    // One box for the refused leave, one for Dialog 4, one after the About dialog closed.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(seen.boxesBeforeDialog4, 1u);
    for (const plat::MessageBoxCall& box : boxes) {
        EXPECT_EQ(box.text.find(u"Print a job note is on, but Note text is empty."), 0u)
            << plat::ToUtf8(box.text);
        EXPECT_NE(box.text.find(u" is empty. Enter a text or turn the option off."),
                  std::u16string::npos);
        EXPECT_EQ(box.caption, u"Printer Settings");
    }
    // From an application the version line ends without a dot; the driver's notice is the
    // comment.
    EXPECT_NE(seen.aboutText.find(u"Version 2.6.12.1"), std::u16string::npos)
        << plat::ToUtf8(seen.aboutText);
    EXPECT_EQ(seen.aboutText.find(u")."), std::u16string::npos);
    EXPECT_NE(seen.aboutComment.find(u"Printer driver for the Quoratek printers."),
              std::u16string::npos);
}

}  // namespace

// The scale's edit, spin and labels show and hide as one, following the setting chosen in
// the feature list: on the sample model the list opens on its scale switch, which shows all of
// them (the edit not usable while the switch is off); another feature hides all of them, not an
// edit without the label that names it.
TEST_F(Page13, TheScaleFieldAndItsLabelsShowAsOne) {
    static std::vector<bool> opened, other;
    static bool usable;
    opened.clear();
    other.clear();
    usable = true;
    Document([](HWND sheet, const plat::ModalCall&) {
        const int tab = SelectPage13(sheet);
        ASSERT_GE(tab, 0);
        HWND page = dlg::Page(sheet, tab);
        for (int id : {3305, 1010, 1760, 1185})
            opened.push_back(dlg::Visible(GetDlgItem(page, id)));
        usable = dlg::Enabled(GetDlgItem(page, 1010));
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_scale")));
        HWND list = GetDlgItem(page, 3300);
        ASSERT_GE(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
        dlg::ChooseEntry(list, 1);
        for (int id : {3305, 1010, 1760, 1185})
            other.push_back(dlg::Visible(GetDlgItem(page, id)));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(opened, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(usable);
    EXPECT_EQ(other, (std::vector<bool>{false, false, false, false}));
}
