// The picture of a live dialog: what the window table holds of the fixture dialogs, described
// for the painter, and the vqdialog tool's picture of a template against one looked at.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

// Dialog pictures are checked by two routes. In process, windows made from the fixture's templates
// are described by plat::PictureOfWindow and compared with the template's units mapped to pixels
// and with state set after creation. Through the shell, the vqdialog tool is run and judged by its
// exit status, its PNG, its printed controls and its error text. The tool tests keep their files
// under temporary names that carry the process id, so that runs side by side do not share them.
// This dialog procedure leaves all messages to the dialog manager, and its TRUE for WM_INITDIALOG
// lets the manager set the focus.
INT_PTR CALLBACK Shown(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Puts the compiled dialogs on the test machine's C: drive, loads them as a module and makes the
// window that the dialogs are created under.
class DialogPictures : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::string host;
        DWORD error = 0;
        // The module is loaded by its Windows path but copied by host path, so the path is mapped
        // first. copy_file does not make directories, hence the parent is created before it.
        ASSERT_TRUE(plat::MapPath(u"C:\\res\\dialogs.xrs", &host, &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(VQ_DIALOG_RESOURCES, host);
        // Loaded as data, the file serves only for its resources and none of it is run as code.
        module_ = LoadLibraryExW(u"C:\\res\\dialogs.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        frame_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
    }
    // The template's rectangle in dialog units, in pixels of the dialog.
    static RECT Mapped(HWND dialog, RECT units) {
        // MapDialogRect scales each member by itself, so a width passed in `right` comes back as a
        // width and is then added to the left edge. Mapping the edge directly could round
        // differently: with a horizontal base unit of 7, 49 and 50 become 86 and 88, an edge at
        // 174, while 99 becomes 173.
        MapDialogRect(dialog, &units);
        return {units.left, units.top, units.left + units.right, units.top + units.bottom};
    }
    HMODULE module_ = nullptr;
    HWND frame_ = nullptr;
};

}  // namespace

TEST_F(DialogPictures, AnOpenDialogIsDescribedAsItsTemplateAndStateSay) {
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(200), frame_, Shown, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    // Set after creation, so the picture has to read the window's present text and not the
    // template's.
    SetDlgItemTextW(dialog, 2001, u"Typed");
    const plat::DialogPicture picture = plat::PictureOfWindow(dialog);
    EXPECT_EQ(picture.caption, u"More settings");
    // The picture's size is that of the whole window, caption and borders included, not of the
    // client area.
    RECT frame{};
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(picture.width, frame.right - frame.left);
    EXPECT_EQ(picture.height, frame.bottom - frame.top);
    // Stops the test on a wrong count, because the loop below indexes the controls by the expected
    // table.
    ASSERT_EQ(picture.controls.size(), 3u);
    struct Expected {
        plat::ControlKind kind;
        RECT units;  // left, top, width, height as the template gives them
        const char16_t* text;
        bool defaultButton;
    };
    // Compared index by index, so the order of the controls matters as well as their contents.
    const Expected expected[] = {
        {plat::ControlKind::Edit, {7, 7, 146, 14}, u"Typed", false},
        {plat::ControlKind::PushButton, {49, 49, 50, 14}, u"OK", true},
        {plat::ControlKind::PushButton, {103, 49, 50, 14}, u"Cancel", false},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const plat::ControlPicture& c = picture.controls[i];
        EXPECT_EQ(c.kind, expected[i].kind);
        // The mapping asks the live dialog for its base units, so the dialog is destroyed only
        // after this loop. The result has no window origin added, so control rectangles are
        // expected in client coordinates, unlike the screen rectangle used for the size.
        const RECT want = Mapped(dialog, expected[i].units);
        EXPECT_EQ(c.rect.left, want.left);
        EXPECT_EQ(c.rect.top, want.top);
        EXPECT_EQ(c.rect.right, want.right);
        EXPECT_EQ(c.rect.bottom, want.bottom);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(c.defaultButton, expected[i].defaultButton);
    }
    DestroyWindow(dialog);

    // A page: hidden text stays hidden, a check box shows its state.
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), frame_, Shown, 0);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    CheckDlgButton(page, 1003, BST_CHECKED);
    const plat::DialogPicture pagePicture = plat::PictureOfWindow(page);
    bool sawPassword = false, sawChecked = false;
    for (const plat::ControlPicture& c : pagePicture.controls) {
        // The filled edit is the hidden one. "Password" has 8 letters, so the picture must keep
        // the length while giving none of the word; any other edit with text would have to meet
        // the same checks.
        if (c.kind == plat::ControlKind::Edit && !c.text.empty()) {
            sawPassword = true;
            EXPECT_EQ(c.text.find(u"Password"), std::u16string::npos);
            EXPECT_EQ(c.text.size(), 8u);
        }
        // The box is found by its caption; if none bears it, sawChecked stays false and the test
        // fails below.
        if (c.kind == plat::ControlKind::CheckBox && c.text == u"Duplex") sawChecked = c.check == 1;
    }
    EXPECT_TRUE(sawPassword);
    EXPECT_TRUE(sawChecked);
    // A null window gives a picture without controls rather than a failure.
    EXPECT_TRUE(plat::PictureOfWindow(nullptr).controls.empty());
}

// The tool's picture of the fixture's modal dialog, against the picture looked at when it was
// made: at most one pixel in two hundred may differ.
TEST(VqdialogTool, DrawsATemplateAsTheDialogManagerMakesIt) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("vqdialog_test_" + std::to_string(getpid()) + ".png"))
                                .string();
    const std::string command =
        std::string(VQ_VQDIALOG_PATH) + " " + VQ_DIALOG_RESOURCES + " 200 " + out + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    plat::Picture picture, reference;
    ASSERT_TRUE(plat::ReadPng(out, &picture));
    // Removed as soon as it is read, so the check at the end that no file exists speaks of the
    // second run alone.
    std::filesystem::remove(out);
    ASSERT_TRUE(plat::ReadPng(VQ_MORE_SETTINGS_PICTURE, &reference));
    // Both sizes must agree before the pixels are compared, because the loop takes its bound from
    // the first picture and indexes both.
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    size_t differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        differing += picture.pixels[i] != reference.pixels[i];
    // The division is a whole-number one: 60000 pixels allow 300 to differ, and fewer than 200
    // pixels allow none.
    EXPECT_LE(differing, picture.pixels.size() / 200);

    // A template the module lacks is named, and nothing is written.
    const std::string missing =
        std::string(VQ_VQDIALOG_PATH) + " " + VQ_DIALOG_RESOURCES + " 999 " + out + " 2> /dev/null";
    EXPECT_NE(std::system(missing.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A template whose control names a class no one registered: the tool names the class, not a
// missing template.
TEST(VqdialogTool, NamesAControlClassItDoesNotKnow) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vqdialog_class_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the whole text is on disk before the resource
        // compiler reads it.
        std::ofstream rc(dir / "page.rc.txt");
        // One control of a known class stands beside the one of an unknown class, and the template
        // itself is present, so the class is what the tool has to complain of.
        rc << "DIALOGEX 100 0 0 100 40\n"
              "STYLE WS_CHILD|DS_CONTROL|DS_SETFONT\n"
              "FONT 8 400 0 \"MS Shell Dlg\"\n"
              "CONTROL \"Name:\" 1000 Static SS_LEFT|WS_VISIBLE 7 7 40 8\n"
              "CONTROL \"\" 1001 VqPreviewWell WS_VISIBLE 7 20 40 8\n"
              "END\n";
    }
    const std::string module = (dir / "page.xrs").string();
    // Compiling has to succeed: the resource compiler accepts a class name it cannot check, and
    // the failure comes only when the dialog is made.
    ASSERT_EQ(std::system((std::string(VQ_VQRC_PATH) + " '" + (dir / "page.rc.txt").string() +
                           "' '" + module + "' > /dev/null")
                              .c_str()),
              0);
    const std::string out = (dir / "page.png").string();
    const std::string errors = (dir / "errors.txt").string();
    EXPECT_NE(std::system((std::string(VQ_VQDIALOG_PATH) + " '" + module + "' 100 '" + out +
                           "' 2> '" + errors + "'")
                              .c_str()),
              0);
    std::ifstream read(errors);
    const std::string said((std::istreambuf_iterator<char>(read)),
                           std::istreambuf_iterator<char>());
    // Both messages are looked for, since a failed creation could otherwise be reported as the
    // wrong cause.
    EXPECT_NE(said.find("unknown window class \"VqPreviewWell\""), std::string::npos) << said;
    EXPECT_EQ(said.find("no dialog template"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove_all(dir);
}

// The script mode acts as a user and prints every control after each line; a line it cannot
// apply stops the tool with its reason.
TEST(VqdialogTool, AScriptActsOnTheDialogAndPrintsItsControls) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vqdialog_script_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Runs one script on template 100 and gives back the shell's status, with the tool's two
    // output streams read from files. The temporary stream that writes the script closes at the
    // end of its statement, before the command starts, and each run overwrites the files of the
    // one before.
    const auto run = [&](const std::string& script, std::string* out, std::string* err) {
        std::ofstream(dir / "script.txt") << script;
        const std::string command = std::string(VQ_VQDIALOG_PATH) + " --script '" +
                                    (dir / "script.txt").string() + "' " + VQ_DIALOG_RESOURCES +
                                    " 100 > '" + (dir / "out.txt").string() + "' 2> '" +
                                    (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        // A file that cannot be opened reads as an empty string, so a later search in it simply
        // finds nothing.
        const auto slurp = [](const std::filesystem::path& file) {
            std::ifstream in(file);
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        };
        *out = slurp(dir / "out.txt");
        *err = slurp(dir / "err.txt");
        return status;
    };
    std::string out, err;
    const std::string picture = (dir / "page.png").string();
    // Comment lines are accepted and skipped. The picture is written midway through the script,
    // and the tool must go on to the line after it.
    ASSERT_EQ(run("# a comment\ntype 1001 Bob\ncheck 1004 2\nclick 1006\npicture " + picture +
                      "\nwait-idle\n",
                  &out, &err),
              0)
        << err;
    // Each line's state: the typed name, the three-state box, the radio button clicked.
    EXPECT_NE(out.find("> type 1001 Bob\n"), std::string::npos) << out;
    // Only one control has the focus at a time, so these three focused lines come from the
    // printouts after three different actions.
    EXPECT_NE(out.find("  1001 Edit \"Bob\" enabled,focused\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  1004 Button \"Staple\" enabled,focused check=2\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("  1006 Button \"Landscape\" enabled,focused check=1\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("  1002 Edit \"********\""), std::string::npos);  // hidden text stays hidden
    plat::Picture written;
    EXPECT_TRUE(plat::ReadPng(picture, &written));

    // Each script fails at a known line, counted from 1. The second case has a good first line, so
    // the number shows where the run stopped. Box 1003 refuses the state 2 that 1004 took above,
    // as not every check box has three states.
    struct Bad {
        const char* script;
        const char* said;
    } const bad[] = {
        {"click 4242\n", "line 1: no control 4242"},
        {"type 1001 x\nchoose 1009 Nothing\n", "line 2: no entry \"Nothing\""},
        {"check 1003 2\n", "line 1: control 1003 does not take check 2"},
        {"key 1001 nosuchkey\n", "line 1: no virtual key \"nosuchkey\""},
        {"fly 1001\n", "line 1: no action \"fly\""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.script);
        EXPECT_NE(run(b.script, &out, &err), 0);
        EXPECT_NE(err.find(b.said), std::string::npos) << err;
    }

    // With a library's dialog procedure, the page answers as that procedure makes it.
    const auto withProc = [&](const std::string& entry) {
        std::ofstream(dir / "script.txt") << "click 1007\n";
        const std::string command =
            std::string(VQ_VQDIALOG_PATH) + " --proc " + VQ_TESTDLL_PATH + " " + entry +
            " --script '" + (dir / "script.txt").string() + "' " + VQ_DIALOG_RESOURCES +
            " 100 > '" + (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(dir / "out.txt"), errors(dir / "err.txt");
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        err.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        return status;
    };
    ASSERT_EQ(withProc("TestDll_DialogProc"), 0) << err;
    // The first text has to be printed before the second: the procedure fills the edit as the page
    // opens and changes it when the button is clicked.
    const size_t opened = out.find("  1001 Edit \"from the library\"");
    const size_t pressed = out.find("  1001 Edit \"more pressed\"");
    EXPECT_NE(opened, std::string::npos) << out;
    EXPECT_NE(pressed, std::string::npos) << out;
    EXPECT_LT(opened, pressed);
    // An entry the library does not export fails the run, and the message names it.
    EXPECT_NE(withProc("NoSuchProc"), 0);
    EXPECT_NE(err.find("exports no NoSuchProc"), std::string::npos) << err;
    std::filesystem::remove_all(dir);
}

// The script mode runs templates as the pages of a sheet or a wizard and acts on the whole.
TEST(VqdialogTool, AScriptRunsTheTemplatesAsASheetOrAWizard) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vqdialog_sheet_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string out, err;
    // Options come before the file and the template numbers; `kind` chooses sheet or wizard, and
    // an empty language leaves that option out altogether.
    const auto run = [&](const std::string& kind, const std::string& templates,
                         const std::string& script, const std::string& language = "") {
        std::ofstream(dir / "script.txt") << script;
        const std::string command =
            std::string(VQ_VQDIALOG_PATH) + (language.empty() ? "" : " --language " + language) +
            " --script '" + (dir / "script.txt").string() + "' " + kind + " " +
            VQ_DIALOG_RESOURCES + " " + templates + " > '" + (dir / "out.txt").string() + "' 2> '" +
            (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(dir / "out.txt"), errors(dir / "err.txt");
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        err.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        return status;
    };
    // Gives everything printed from the echo of a line to the end, not just that line's own
    // printout. If the line never ran the result is empty, so every search in it fails.
    const auto after = [&](const std::string& line) {
        const size_t at = out.find("> " + line + "\n");
        return at == std::string::npos ? std::string() : out.substr(at);
    };

    // A sheet: the second tab's page shows and takes the typing; OK closes it as applied.
    const std::string picture = (dir / "sheet.png").string();
    // Tabs are counted from 0, so `tab 1` picks template 101.
    ASSERT_EQ(run("--sheet", "100 101", "tab 1\ntype 1102 7\npicture " + picture + "\nclick 1\n"),
              0)
        << err;
    EXPECT_NE(after("tab 1").find("  12320 SysTabControl32 \"\" enabled selected=1 \"Layout\""),
              std::string::npos)
        << out;
    // The page left behind is hidden, not destroyed: it is still listed among the controls.
    EXPECT_NE(after("tab 1").find("  0 #32770 \"General\" enabled,hidden\n"), std::string::npos);
    EXPECT_NE(after("type 1102 7").find("  1102 Edit \"7\" enabled,focused"), std::string::npos)
        << out;
    // Button 1 is IDOK. The closed sheet prints no controls, and its answer follows.
    EXPECT_NE(out.find("> click 1\n  (closed)\n> the sheet answered 1\n"), std::string::npos)
        << out;
    plat::Picture written;
    EXPECT_TRUE(plat::ReadPng(picture, &written));

    // A wizard: Next twice reaches the last step; Cancel ends it with nothing applied.
    ASSERT_EQ(run("--wizard", "300 301 302", "click 12324\nclick 12324\nclick 2\n"), 0) << err;
    // Searching from the last echo of Next makes sure that the third step is shown after the
    // second press and not before.
    const size_t second = out.rfind("> click 12324\n");
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_NE(out.find("  0 #32770 \"Step 3\" enabled\n", second), std::string::npos) << out;
    EXPECT_NE(out.find("> the sheet answered 0\n"), std::string::npos) << out;

    // A Japanese user: the page's Japanese copy, and the wizard's own buttons in Japanese too.
    ASSERT_EQ(run("--wizard", "300", "wait-idle\nclick 2\n", "1041"), 0) << err;
    // The page's caption comes from the template, while the buttons belong to the wizard itself,
    // so both sources must follow the language.
    for (const char* line :
         {"  0 #32770 \"手順 1\" enabled\n", "  2 Button \"キャンセル\" enabled\n",
          "  12324 Button \"次へ(&N) >\" enabled\n", "  12325 Button \"完了\" disabled,hidden\n",
          "  12323 Button \"< 戻る(&B)\" enabled\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    // The three failures arise at different stages: a tab beyond the two there are, a template
    // missing when the sheet is built, so that no script line is named, and an action after Cancel
    // has already closed the wizard.
    struct Bad {
        const char* kind;
        const char* templates;
        const char* script;
        const char* said;
    } const bad[] = {
        {"--sheet", "100 101", "tab 5\n", "line 1: no tab 5"},
        {"--sheet", "100 999", "tab 1\n", "no dialog template 999 in"},
        {"--wizard", "300 301", "click 2\nclick 12324\n", "line 2: the dialog has closed"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.said);
        EXPECT_NE(run(b.kind, b.templates, b.script), 0);
        EXPECT_NE(err.find(b.said), std::string::npos) << err;
    }
    std::filesystem::remove_all(dir);
}
