// Dialogs from templates, the dialog manager's DWLP_MSGRESULT rule, modal answers by script,
// the controls' notification orders and state, property sheets and wizards, all on the fixture
// dialogs of testing/dialogs_fixture.rc.txt and driven through the test helpers.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "build_paths.h"
#include "dialog_helpers.h"
#include "machine_test.h"
#include "plat/facts.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"
#include "plat/resource_container.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "plat/windows_view.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

// What the fixture's dialog procedures saw: commands (id, code) and notifications.
struct Note {
    int id;
    UINT code;
    // Whole lists of notes are compared with EXPECT_EQ and single notes looked up with std::find,
    // so equality has to cover both the control and its code.
    bool operator==(const Note&) const = default;
};
// Filled by Recording in the order the messages arrive, so a comparison with a full list checks
// order and absence of extras together. SetUp and Page empty it; a test that looks at one action
// alone clears it again just before that action.
std::vector<Note> g_commands;
struct SheetNote {
    HWND page;
    UINT code;
    // For a property sheet code this is the lParam of its PSHNOTIFY, which for PSN_APPLY tells OK
    // (TRUE) from Apply (FALSE); for other codes Recording stores 0.
    LPARAM lParam;
};
std::vector<SheetNote> g_sheetNotes;
// Answers the procedure gives: by notification code, the DWLP_MSGRESULT it sets (the procedure
// then answers TRUE); absent codes are answered FALSE.
std::map<UINT, LONG_PTR> g_answers;
// The lParam of the last WM_INITDIALOG that Recording saw. A plain dialog gets the number given at
// creation, but a property sheet page gets a pointer to its PROPSHEETPAGEW, so the sheet test
// reads it right after a page is made, before the next page overwrites it.
LPARAM g_initParam = 0;

// The procedure behind most dialogs and pages here. It writes down what arrives and takes its
// notification answers from g_answers, so a test changes a page's behaviour by filling that map
// rather than by supplying another procedure. Other procedures below forward to it for what they
// do not handle themselves.
INT_PTR CALLBACK Recording(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            g_initParam = lParam;
            return TRUE;
        case WM_COMMAND:
            g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
            // The command is stored before the dialog ends, so the press that closed a modal
            // dialog is still in g_commands when the modal call returns. The button's id becomes
            // the call's answer.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            auto* note = reinterpret_cast<NMHDR*>(lParam);
            LPARAM extra = 0;
            // These codes count downwards from PSN_SETACTIVE as unsigned numbers, so
            // PSN_QUERYCANCEL is the lower bound and PSN_SETACTIVE the upper one. The range check
            // matters because other controls send different structures behind the same NMHDR, and
            // reading them as PSHNOTIFY would take a field that is not there.
            if (note->code >= PSN_QUERYCANCEL && note->code <= PSN_SETACTIVE)
                extra = reinterpret_cast<PSHNOTIFY*>(lParam)->lParam;
            g_sheetNotes.push_back({dialog, note->code, extra});
            auto answer = g_answers.find(note->code);
            if (answer == g_answers.end()) return FALSE;
            // The value has to be in place before TRUE is returned: the dialog manager picks up
            // DWLP_MSGRESULT after a non-zero answer and hands it to the sender of the
            // notification.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer->second);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Gives each test the fixture's dialog resources as a loaded module and a visible frame window to
// own the dialogs. The recording globals are shared by all tests of this fixture, which is why
// SetUp empties them.
class Dialogs : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // These globals outlive a test, so one test's notes or answers would otherwise leak into
        // the next. The globals further down, such as g_procAnswer, g_owner and g_host, are not
        // reset here; the tests that use them set them first.
        g_commands.clear();
        g_sheetNotes.clear();
        g_answers.clear();
        g_initParam = 0;
        std::string host;
        DWORD error = 0;
        // Two names for one file: the test machine knows it as C:\res\dialogs.xrs, while
        // std::filesystem needs the host's own path, which MapPath supplies. The copy goes to the
        // host path and the load below uses the machine's path.
        ASSERT_TRUE(plat::MapPath(u"C:\\res\\dialogs.xrs", &host, &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // Without an overwrite option copy_file throws when the target exists, so this relies on
        // the machine's drive not holding the file yet when a test starts.
        std::filesystem::copy_file(VQ_DIALOG_RESOURCES, host);
        module_ = LoadLibraryExW(u"C:\\res\\dialogs.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        // A bare pop-up has no caption or border, so its client area starts exactly at 100,100.
        // The screen positions expected of dialogs in this frame are worked out from that.
        frame_ = CreateWindowExW(0, u"VqTestWindow", u"Frame", WS_POPUP | WS_VISIBLE, 100, 100, 600,
                                 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
    }
    // Shows one of the sheet page templates as a modeless dialog of its own, without a sheet
    // around it, so that its controls can be driven directly. The caller gets it visible, with its
    // pending messages handled.
    HWND Page(int id) {
        HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), frame_, Recording, 0x5150);
        ShowWindow(page, SW_SHOW);
        plat::PumpUntilIdle();
        // Creation and first showing can send commands of their own, such as a focus change;
        // dropping them lets a test start from an empty list.
        g_commands.clear();
        return page;
    }
    HMODULE module_ = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(Dialogs, ATemplateBecomesADialogInDialogUnits) {
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(200), frame_, Recording, 0x1234);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_initParam, 0x1234);
    EXPECT_EQ(GetParent(dialog), frame_);  // a pop-up's owner
    EXPECT_EQ(dlg::Text(dialog), u"More settings");
    // The first tab stop has the focus, as WM_INITDIALOG answered TRUE.
    HWND edit = GetDlgItem(dialog, 2001);
    EXPECT_EQ(GetFocus(), edit);

    // The view lists the dialog itself first and then its three controls in template order, so
    // index 0 is the dialog and indexes 1 to 3 are the edit, OK and Cancel.
    auto tree = plat::ViewWindowTree(dialog);
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].className, u"#32770");
    EXPECT_EQ(tree[1].className, u"Edit");
    EXPECT_EQ(tree[2].className, u"Button");
    EXPECT_EQ(tree[2].text, u"OK");
    EXPECT_EQ(tree[3].id, IDCANCEL);
    // x by 6/4 and y by 13/8, rounded: 7,7 146x14 → 11,11 219x23; the dialog itself sits at
    // 20,20 (30,33) in its owner's client area.
    EXPECT_EQ(tree[1].rect.left, 11);
    EXPECT_EQ(tree[1].rect.top, 11);
    EXPECT_EQ(tree[1].rect.right - tree[1].rect.left, 219);
    EXPECT_EQ(tree[1].rect.bottom - tree[1].rect.top, 23);
    // The frame's client area starts at 100,100. 20 units across are 20 x 6 / 4 = 30 pixels and 20
    // down are 20 x 13 / 8 = 32.5, rounded to 33, which gives 130 and 133.
    EXPECT_EQ(tree[0].rect.left, 130);
    EXPECT_EQ(tree[0].rect.top, 133);
    // The same edit rectangle given as edges instead of a size. Each edge is converted alone: 153
    // x 6 / 4 = 229.5 becomes 230 and 21 x 13 / 8 = 34.125 becomes 34. Less the left and top of
    // 11, that is again 219 by 23, so the function and the template loader agree.
    RECT units{7, 7, 153, 21};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_EQ(units.left, 11);
    EXPECT_EQ(units.right, 230);
    EXPECT_EQ(units.bottom, 34);

    // An id the module does not hold gives no window. The error code is read straight away, before
    // another call can replace it.
    EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(999), frame_, Recording, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// What Answering returns for the two messages it handles. The modal test and the range test use
// this variable too, each setting it before use, as SetUp leaves it alone.
LONG_PTR g_procAnswer;
// What Answering stores in DWLP_MSGRESULT before it returns; zero means it stores nothing.
LONG_PTR g_procResult;
// Replies with the values set above to WM_APP and WM_CTLCOLORSTATIC, and otherwise answers TRUE to
// WM_INITDIALOG alone. As it ignores commands, a dialog with this procedure does not end itself on
// OK or Cancel, which the modal test uses to provoke a forced end.
INT_PTR CALLBACK Answering(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_APP && message != WM_CTLCOLORSTATIC) return message == WM_INITDIALOG;
    // Skipping the store for zero is what makes the third case meaningful. The second case leaves
    // a 7 behind in DWLP_MSGRESULT, so the 0 expected next can come about only if the dialog
    // manager cleared the value before calling the procedure.
    if (g_procResult) SetWindowLongPtrW(dialog, DWLP_MSGRESULT, g_procResult);
    return g_procAnswer;
}

TEST_F(Dialogs, TheDialogManagerTakesTheMessageResultOnlyFromANonZeroAnswer) {
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(200), frame_, Answering, 0);
    ASSERT_NE(dialog, nullptr);
    struct Case {
        UINT message;
        LONG_PTR answer;     // what the dialog procedure answers
        LONG_PTR msgResult;  // what it puts into DWLP_MSGRESULT first (0: nothing)
        LRESULT expected;
    } cases[] = {
        {WM_APP, TRUE, 7, 7},                    // non-zero: the message result
        {WM_APP, FALSE, 7, 0},                   // zero: the default procedure's answer
        {WM_APP, TRUE, 0, 0},                    // the result is cleared before each message
        {WM_APP, 5, -1, -1},                     // any non-zero answer counts
        {WM_CTLCOLORSTATIC, 0x4321, 7, 0x4321},  // answers of their own, as Windows has them
    };
    for (const Case& c : cases) {
        // SendMessageW calls the procedure within the call, so the two globals set here are the
        // ones read for this very case.
        g_procAnswer = c.answer;
        g_procResult = c.msgResult;
        EXPECT_EQ(SendMessageW(dialog, c.message, 0, 0), c.expected)
            << c.message << " " << c.answer;
    }
}

TEST_F(Dialogs, ModalDialogsAreAnsweredByTheScriptOrClosedWithEscape) {
    // The script types and presses OK; the dialog's own procedure ends it.
    plat::SetDialogScript([](HWND dialog, const plat::ModalCall& call) {
        EXPECT_EQ(call.templateName, u"#200");
        EXPECT_TRUE(IsWindowVisible(dialog));
        dlg::Type(GetDlgItem(dialog, 2001), u"typed");
        dlg::Click(dialog, IDOK);
    });
    // The modal call runs the script set above and returns once the dialog has ended, so the
    // script's own expectations have been checked by the time its answer is compared here.
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), frame_, Recording, 0), IDOK);
    EXPECT_TRUE(IsWindowEnabled(frame_));  // the owner is enabled again
    // Typing sets the focus first and then counts as one change: five characters give a single
    // EN_UPDATE and EN_CHANGE pair. The press on OK takes the focus away before it clicks, so
    // EN_KILLFOCUS comes ahead of BN_CLICKED.
    std::vector<Note> expected{{2001, EN_SETFOCUS},
                               {2001, EN_UPDATE},
                               {2001, EN_CHANGE},
                               {2001, EN_KILLFOCUS},
                               {IDOK, BN_CLICKED}};
    EXPECT_EQ(g_commands, expected);

    // Without a script, Esc: IDCANCEL reaches the dialog procedure.
    plat::SetDialogScript(nullptr);
    g_commands.clear();
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), frame_, Recording, 0), IDCANCEL);
    // Looked up rather than compared as a full list, because the focus changes of opening and
    // closing the dialog may put other commands around it.
    EXPECT_NE(std::find(g_commands.begin(), g_commands.end(), Note{IDCANCEL, BN_CLICKED}),
              g_commands.end());

    // A dialog that will not close is ended and recorded as forced; a missing template is -1.
    g_procAnswer = 0;
    // Answering handles no command, so Esc does not lead to EndDialog. The call still returns,
    // with IDCANCEL, and its record differs from an ordinary cancel by the forced flag.
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), frame_, Answering, 0), IDCANCEL);
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), frame_, Recording, 0), -1);
    // Three records for four calls: the one with the missing template 999 failed before there was
    // a dialog and left none.
    auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[1].forced);
    EXPECT_TRUE(calls[2].forced);
    EXPECT_EQ(calls[0].caption, u"More settings");
}

TEST_F(Dialogs, FileColourAndShellCallsAnswerAsScripted) {
    WCHAR file[MAX_PATH] = u"start.txt";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame_;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));  // Cancel by default
    // A static local can be used in a lambda without being captured, so the script stays free of
    // captures. The price is that it keeps its content between runs and has to be cleared by hand;
    // the sheet tests below follow the same pattern.
    static std::vector<std::u16string> shown;
    shown.clear();
    plat::SetFileDialogScript([](const plat::ModalCall& call) -> std::optional<std::u16string> {
        shown.push_back(call.text);
        return u"C:\\Data\\logo.bmp";
    });
    EXPECT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), u"C:\\Data\\logo.bmp");
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 13);
    // The scripted path is 16 characters long plus its terminator, so a buffer said to hold 5
    // cannot take it. The call then fails like a cancelled one, and CommDlgExtendedError is what
    // tells the two apart.
    ofn.nMaxFile = 5;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The cancelled call ran before the script was set, so the first text the script saw belongs
    // to the save dialog. That it is still start.txt shows that the cancel left the buffer as it
    // was.
    EXPECT_EQ(shown.front(), u"start.txt");

    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = 0x123456;
    cc.Flags = CC_RGBINIT;
    // Adding one to the starting colour checks both directions at once: 0x123457 comes back only
    // if 0x123456 reached the script through CC_RGBINIT and the answer was written to rgbResult.
    plat::SetColorDialogScript([](DWORD initial) -> std::optional<DWORD> { return initial + 1; });
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, 0x123457u);

    plat::SetShellExecuteAnswer(SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecuteW(frame_, u"open", u"C:\\help.chm", nullptr, nullptr, SW_SHOW),
              reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC));
    auto calls = plat::ModalCalls();
    // Three file dialogs, including the cancelled one and the one whose buffer was too small, then
    // the colour dialog and the shell call, which is therefore the record at index 4.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].kind, plat::ModalKind::ShellExecute);
    EXPECT_EQ(calls[4].caption, u"C:\\help.chm");
}

TEST_F(Dialogs, UserActionsNotifyInWindowsOrder) {
    HWND page = Page(100);
    HWND combo = GetDlgItem(page, 1009);
    HWND list = GetDlgItem(page, 1008);
    // Both controls get the same three names in the same order. The combo keeps that order, so its
    // entry 2 is Legal; the list sorts, so it holds A4, Legal, Letter and its entry 1 is Legal.
    for (const char16_t* s : {u"Letter", u"A4", u"Legal"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // The rows are one continuous session, not independent cases: each starts with the focus where
    // the row before left it. That is why choosing in the combo begins with EN_KILLFOCUS from
    // 1002, the edit the focus had moved to. Reordering or removing a row changes what its
    // successors must expect.
    struct Case {
        const char* action;
        std::function<void()> act;
        std::vector<Note> expected;
    } cases[] = {
        {"check box", [&] { dlg::Click(page, 1003); }, {{1003, BN_CLICKED}}},
        {"type",
         [&] { dlg::Type(GetDlgItem(page, 1001), u"Ann"); },
         {{1001, EN_SETFOCUS}, {1001, EN_UPDATE}, {1001, EN_CHANGE}}},
        {"leave the edit",
         [&] { dlg::Leave(GetDlgItem(page, 1001)); },
         {{1001, EN_KILLFOCUS}, {1002, EN_SETFOCUS}}},
        {"combo entry",
         [&] { dlg::ChooseEntry(combo, 2); },
         {{1002, EN_KILLFOCUS},
          {1009, CBN_SETFOCUS},
          {1009, CBN_DROPDOWN},
          {1009, CBN_SELCHANGE},
          {1009, CBN_SELENDOK},
          {1009, CBN_CLOSEUP}}},
        {"leave the combo", [&] { dlg::Leave(combo); }, {{1009, CBN_KILLFOCUS}}},
        {"list entry",
         [&] { dlg::ChooseEntry(list, 1); },
         {{1008, LBN_SETFOCUS}, {1008, LBN_SELCHANGE}}},
        {"radio", [&] { dlg::Click(page, 1006); }, {{1008, LBN_KILLFOCUS}, {1006, BN_CLICKED}}},
    };
    for (const Case& c : cases) {
        // Emptied before each action, so a row's expected list is exactly what that one action
        // sent.
        g_commands.clear();
        c.act();
        EXPECT_EQ(g_commands, c.expected) << c.action;
    }
    // What the actions left: sorted lists, the choices, the checks.
    EXPECT_EQ(dlg::Text(combo), u"Legal");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    auto listView = dlg::View(list);
    ASSERT_EQ(listView.entries.size(), 3u);
    EXPECT_EQ(listView.entries[0].text, u"A4");
    EXPECT_TRUE(listView.entries[1].selected);
    EXPECT_EQ(IsDlgButtonChecked(page, 1003), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 1006), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 1005), BST_UNCHECKED);
    // 1005 and 1006 belong to one group of radio buttons, so checking 1005 has to uncheck 1006
    // without a message from the test.
    dlg::Click(page, 1005);
    EXPECT_EQ(IsDlgButtonChecked(page, 1006), BST_UNCHECKED);
    // A three-state box runs checked, indeterminate, unchecked.
    for (UINT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        dlg::Click(page, 1004);
        EXPECT_EQ(IsDlgButtonChecked(page, 1004), expected);
    }
    // A disabled button ignores the click.
    EnableWindow(GetDlgItem(page, 1003), FALSE);
    g_commands.clear();
    dlg::Click(page, 1003);
    EXPECT_TRUE(g_commands.empty());
}

// However the user clicks (the mouse, the space bar, BM_CLICK), an automatic check box toggles and
// a three-state one runs checked, indeterminate, unchecked, each click telling the dialog.
TEST_F(Dialogs, CheckBoxesMoveOnEveryKindOfClick) {
    HWND page = Page(100);
    struct Way {
        const char* name;
        std::function<void(HWND)> click;
    } ways[] = {
        {"mouse", [](HWND box) { dlg::Click(box); }},
        {"space bar", [](HWND box) { dlg::PressKey(box, VK_SPACE); }},
        {"BM_CLICK", [](HWND box) { SendMessageW(box, BM_CLICK, 0, 0); }},
    };
    // The states to see after each successive click, starting from unchecked. Each list is one
    // click longer than the box's cycle (three clicks for two states, four for three), so that the
    // wrap back to the start is covered as well.
    struct Box {
        int id;
        std::vector<UINT> states;
    } boxes[] = {
        {1003, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {1004, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}},
    };
    for (const Way& way : ways) {
        for (const Box& box : boxes) {
            // The ways share the same two boxes, and the earlier way leaves them checked, so each
            // run has to be put back to unchecked before its sequence is compared.
            CheckDlgButton(page, box.id, BST_UNCHECKED);
            std::vector<UINT> seen;
            g_commands.clear();
            for (size_t i = 0; i < box.states.size(); ++i) {
                way.click(GetDlgItem(page, box.id));
                seen.push_back(IsDlgButtonChecked(page, box.id));
            }
            EXPECT_EQ(seen, box.states) << way.name << " " << box.id;
            // One BN_CLICKED per click and nothing else: for the three-state box that is four
            // equal notes. A way of clicking that notified twice, or changed the state silently,
            // would fail here even when the states are right.
            EXPECT_EQ(g_commands, std::vector<Note>(box.states.size(), Note{box.id, BN_CLICKED}))
                << way.name << " " << box.id;
        }
    }
}

TEST_F(Dialogs, EditLimitPasswordReadOnlyAndOneStepUndo) {
    HWND page = Page(100);
    HWND edit = GetDlgItem(page, 1001);
    EXPECT_EQ(dlg::View(GetDlgItem(page, 1002)).passwordChar, u'*');
    EXPECT_EQ(dlg::Text(page, 1002), u"Password");  // the text stays readable

    // With a limit of 5 the eight characters typed are cut to abcde, and EN_MAXTEXT is the last
    // thing the parent hears.
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    dlg::Type(edit, u"abcdefgh");
    EXPECT_EQ(dlg::Text(edit), u"abcde");
    EXPECT_EQ(g_commands.back(), (Note{1001, EN_MAXTEXT}));
    SendMessageW(edit, WM_CHAR, u'x', 0);  // no room left
    EXPECT_EQ(dlg::Text(edit), u"abcde");

    // Type replaces the content as one step, so undo brings back abcde as a whole. The undo buffer
    // holds one step and is swapped with the text when used, which makes a second undo return to
    // 12 rather than go further back.
    dlg::Type(edit, u"12");
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(dlg::Text(edit), u"abcde");
    SendMessageW(edit, EM_UNDO, 0, 0);  // undoing the undo
    EXPECT_EQ(dlg::Text(edit), u"12");
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(edit, EM_UNDO, 0, 0));

    // The control stays read-only for the rest of the test. The key is ignored, yet SetWindowTextW
    // below still changes the text, and with 11 characters passes the limit of 5 too: both
    // restrictions bind the user's input, not the program's.
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    SendMessageW(edit, WM_CHAR, u'z', 0);
    EXPECT_EQ(dlg::Text(edit), u"12");
    // WM_SETTEXT of a single-line edit notifies too, and ignores the limit.
    g_commands.clear();
    SetWindowTextW(edit, u"longer text");
    EXPECT_EQ(dlg::Text(edit), u"longer text");
    EXPECT_EQ(g_commands, (std::vector<Note>{{1001, EN_UPDATE}, {1001, EN_CHANGE}}));
    DWORD start = 0, end = 0;
    // An end of -1 selects up to the end of the text. EM_GETSEL reports it as a real position, the
    // 11 characters of the text now in the control.
    SendMessageW(edit, EM_SETSEL, 2, -1);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 11u);
}

TEST_F(Dialogs, EditStylesConvertOrRefuseWhatGoesIn) {
    HWND page = Page(100);
    // Each style is tried by both ways text gets in, since they can differ: the case styles
    // convert typed and set text alike, while ES_NUMBER filters the keys and lets WM_SETTEXT
    // through. The accented letter checks that the conversion reaches beyond ASCII.
    struct Case {
        DWORD style;
        const char16_t* typed;
        const char16_t* kept;
        const char16_t* set;  // by WM_SETTEXT
        const char16_t* setKept;
    } const cases[] = {
        {ES_UPPERCASE, u"abc\u00e9Z1", u"ABC\u00c9Z1", u"mixed Case", u"MIXED CASE"},
        {ES_LOWERCASE, u"ABC\u00c9z1", u"abc\u00e9z1", u"Mixed CASE", u"mixed case"},
        {ES_NUMBER, u"1a2-3", u"123", u"x9", u"x9"},  // keys only, as documented
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 80, 14,
                                    page, nullptr, nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        // Sent key by key, so that the control decides on each character by itself: of 1a2-3 the
        // letter and the dash are refused and 123 remains.
        for (const char16_t* key = c.typed; *key; ++key)
            SendMessageW(edit, WM_CHAR, *key, 0);
        EXPECT_EQ(dlg::Text(edit), c.kept);
        SetWindowTextW(edit, c.set);
        EXPECT_EQ(dlg::Text(edit), c.setKept);
        DestroyWindow(edit);
    }
}

TEST_F(Dialogs, ATreeScrollsAndExpandsToShowAnItem) {
    HWND page = Page(101);
    HWND tree = GetDlgItem(page, 1104);
    // Appends a text item under the given parent and returns its handle. The text is copied
    // because pszText is not const; the copy need only last until SendMessageW returns. The twelve
    // roots share one text, so the test tells them apart by handle.
    const auto insert = [&](HTREEITEM parent, const char16_t* text) {
        std::u16string copy(text);
        TVINSERTSTRUCTW add{};
        add.hParent = parent;
        add.hInsertAfter = TVI_LAST;
        add.item.mask = TVIF_TEXT;
        add.item.pszText = copy.data();
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&add)));
    };
    std::vector<HTREEITEM> roots;
    for (int i = 0; i < 12; ++i)
        roots.push_back(insert(TVI_ROOT, u"item"));
    // Its parent has not been expanded, so the child adds no row yet and the tree still shows
    // twelve.
    HTREEITEM hidden = insert(roots[3], u"child");
    const auto first = [&] {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    };
    // 70 dialog units high: eight rows of 13 pixels.
    const LRESULT rows = SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0);
    // 70 units are about 114 pixels (70 x 13 / 8), enough for eight rows of 13 but not for the 117
    // that nine would need. The expected top rows below all follow from this eight.
    ASSERT_EQ(rows, 8);
    EXPECT_EQ(first(), roots[0]);
    // Scrolling alone answers TRUE; the item lands on the last row.
    EXPECT_TRUE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(roots[11])));
    // Item 11 on the last of eight rows puts item 11 - 8 + 1 = 4 on the first.
    EXPECT_EQ(first(), roots[4]);
    EXPECT_FALSE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(roots[8])));
    EXPECT_EQ(first(), roots[4]);  // already shown: nothing moves
    // A hidden child: its parent expands (so FALSE), and the rows scroll up to it.
    EXPECT_FALSE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hidden)));
    // Expanding item 3 places the child between items 3 and 4. It then lies one row above the old
    // top, item 4, so scrolling as little as needed makes the child itself the top row.
    EXPECT_EQ(first(), hidden);
    EXPECT_EQ(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(hidden)),
        reinterpret_cast<LRESULT>(roots[4]));
    // A click on the top row picks the first visible item.
    SendMessageW(tree, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 3));
    // A row is 13 pixels high, so y = 3 falls into the first one, which at this point is the
    // child.
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0),
              reinterpret_cast<LRESULT>(hidden));
    // Collapsing hides it again: the rows start at its parent.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(roots[3]));
    // The top row has just vanished with the collapse, so the tree needs a new one and takes the
    // parent, the item at index 3.
    EXPECT_EQ(first(), roots[3]);
    EXPECT_EQ(dlg::View(tree).topIndex, 3);
    // Selecting a first visible item makes it the top row, as far as the rows below allow.
    const auto top = [&](HTREEITEM item) {
        return SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                            reinterpret_cast<LPARAM>(item));
    };
    EXPECT_TRUE(top(roots[1]));
    EXPECT_EQ(first(), roots[1]);
    // Twelve rows with eight in view leave 12 - 8 = 4 as the furthest top, so asking for item 10
    // still succeeds but stops at item 4.
    EXPECT_TRUE(top(roots[10]));
    EXPECT_EQ(first(), roots[4]);
    EXPECT_TRUE(top(roots[0]));
    EXPECT_EQ(first(), roots[0]);
    // The child is under a collapsed parent and has no row, so it cannot become the top one: the
    // answer is FALSE and the position is unchanged.
    EXPECT_FALSE(top(hidden));
    EXPECT_EQ(first(), roots[0]);
    // The caret stays where it was.
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0),
              reinterpret_cast<LRESULT>(hidden));
}

TEST_F(Dialogs, ListsAnswerTheirErrorsAndKeepTheirData) {
    HWND page = Page(100);
    HWND list = GetDlgItem(page, 1008);
    HWND combo = GetDlgItem(page, 1009);
    // The cases run in order on the same two controls, and each expected value depends on what
    // came before. Sorting ignores case, so the list grows to a, b, C; inserting at 3, its very
    // end, is allowed and gives a, b, C, z, while 9 lies past it. Deleting entry 0 answers with
    // the 3 entries left, after which index 3 no longer exists.
    struct Case {
        HWND window;
        UINT message;
        WPARAM wParam;
        const char16_t* text;
        LRESULT expected;
    } cases[] = {
        {list, LB_ADDSTRING, 0, u"b", 0},
        {list, LB_ADDSTRING, 0, u"C", 1},
        {list, LB_ADDSTRING, 0, u"a", 0},
        {list, LB_INSERTSTRING, 9, u"x", LB_ERR},
        {list, LB_INSERTSTRING, 3, u"z", 3},
        {list, LB_GETTEXTLEN, 7, nullptr, LB_ERR},
        {list, LB_SETCURSEL, 9, nullptr, LB_ERR},
        {list, LB_GETCURSEL, 0, nullptr, LB_ERR},
        {list, LB_SELECTSTRING, static_cast<WPARAM>(-1), u"c", 2},
        {list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"B", 1},
        {list, LB_DELETESTRING, 0, nullptr, 3},
        {list, LB_DELETESTRING, 3, nullptr, LB_ERR},
        {combo, CB_ADDSTRING, 0, u"one", 0},
        {combo, CB_SETCURSEL, 4, nullptr, CB_ERR},
        {combo, CB_GETLBTEXTLEN, 0, nullptr, 3},
        {combo, CB_SETMINVISIBLE, 8, nullptr, TRUE},
        {combo, CB_LIMITTEXT, 10, nullptr, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(c.window, c.message, c.wParam, reinterpret_cast<LPARAM>(c.text)),
                  c.expected)
            << c.message << " " << c.wParam;
    // Entry 1 of what is left (b, C, z). The value is read back by message and through the view,
    // which must agree.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 1, 0xBEEF), TRUE);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 0xBEEF);
    EXPECT_EQ(dlg::View(list).entries[1].data, 0xBEEFu);
    int stops[] = {40, 80};
    EXPECT_FALSE(SendMessageW(list, LB_SETTABSTOPS, 2,
                              reinterpret_cast<LPARAM>(stops)));  // no LBS_USETABSTOPS
    SendMessageW(list, LB_SETTOPINDEX, 2, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);

    // A full list answers LB_ERRSPACE and tells its parent.
    plat::SetListCapacity(3);
    g_commands.clear();
    // The list already holds three entries, as many as the capacity just set, so the next one
    // fails.
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"full")), LB_ERRSPACE);
    // LBN_ERRSPACE is a negative number, but it travels in the high word of wParam and Recording
    // widens that word without a sign. The expected code therefore has to pass through WORD first,
    // or the two would differ in their upper bits.
    EXPECT_EQ(g_commands,
              (std::vector<Note>{{1008, static_cast<UINT>(static_cast<WORD>(LBN_ERRSPACE))}}));
}

// What OwnerDrawing saw and what it should answer to the next key. SetUp does not touch it, so the
// test assigns a fresh value first.
struct OwnerDraw {
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    std::vector<WPARAM> keys;
    LRESULT keyAnswer = -1;
} g_owner;

// Plays the parent of an owner-drawn list: gives the item height, notes which items it was asked
// to draw, and answers keys with g_owner.keyAnswer. Everything else goes on to Recording.
INT_PTR CALLBACK OwnerDrawing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            g_owner.measured.push_back(m->CtlID);
            // The height travels back in the structure itself, and LB_GETITEMHEIGHT below must
            // report the same 20. The list asks once for all its items: the test finds a single
            // request, before an item has been added.
            m->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM:
            g_owner.drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID);
            return TRUE;
        case WM_VKEYTOITEM:
            g_owner.keys.push_back(wParam);
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 99);  // not used: this message answers itself
            return static_cast<INT_PTR>(g_owner.keyAnswer);
        default:
            return Recording(dialog, message, wParam, lParam);
    }
}

TEST_F(Dialogs, OwnerDrawnListsMeasureDrawAndHandTheirKeysToTheParent) {
    g_owner = {};
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), frame_, OwnerDrawing, 0);
    ShowWindow(page, SW_SHOW);
    HWND list = GetDlgItem(page, 1105);
    EXPECT_EQ(g_owner.measured, (std::vector<UINT>{1105}));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 20);
    // The numbers are stored in place of string pointers: this list holds no text, so what is
    // added becomes the item's data, and entry 2 gives back 33.
    for (ULONG_PTR data : {11u, 22u, 33u})
        SendMessageW(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 33);
    plat::PumpUntilIdle();
    // Drawing waits for the pump, so three additions lead to one drawing of each item, in order.
    EXPECT_EQ(g_owner.drawn, (std::vector<UINT>{0, 1, 2}));

    // The parent sees the key first: -1 lets the list move, -2 keeps it, an index moves from
    // there; a dialog procedure's 0 is no answer, so the list moves as for -1.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // Each row presses Down once, starting from selection 0. The answer -1 moves to 1; -2 keeps 1;
    // 0 moves to 2; the second 0 stays at 2, the last entry; and 1 makes the list move from entry
    // 1, which arrives at 2 again.
    struct Case {
        LRESULT answer;
        int selection;
    } cases[] = {{-1, 1}, {-2, 1}, {0, 2}, {0, 2}, {1, 2}};
    for (const Case& c : cases) {
        g_owner.keyAnswer = c.answer;
        dlg::PressKey(list, VK_DOWN);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.selection) << c.answer;
    }
    // wParam carries the key in its low word and the entry that was current before the move in its
    // high word, which is 0 for the first press.
    EXPECT_EQ(LOWORD(g_owner.keys.front()), VK_DOWN);
    EXPECT_EQ(HIWORD(g_owner.keys.front()), 0);
}

TEST_F(Dialogs, RangesReportToTheirParent) {
    struct Scrolled {
        HWND bar;
        int code;
        int pos;
    };
    // The dialog procedure below has to be a plain function pointer, so its lambda cannot capture;
    // a static is what it can reach. It keeps its content between runs and is cleared first.
    static std::vector<Scrolled> seen;
    seen.clear();
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            seen.push_back({reinterpret_cast<HWND>(lParam), LOWORD(wParam),
                            static_cast<short>(HIWORD(wParam))});
            return TRUE;
        }
        // Before it steps, the up-down control asks its parent with UDN_DELTAPOS. A non-zero
        // message result forbids the step, so g_procAnswer works as the switch for refusing.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS &&
            g_procAnswer) {
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return message == WM_INITDIALOG;
    };
    // Another test may have left this non-zero, which would refuse the steps that have to succeed
    // first.
    g_procAnswer = 0;
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), frame_, proc, 0);
    HWND bar = GetDlgItem(page, 1100);
    HWND track = GetDlgItem(page, 1101);
    HWND spin = GetDlgItem(page, 1103);
    HWND buddy = GetDlgItem(page, 1102);

    // A scroll bar reports and stays where its parent leaves it.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
    // The highest position is the maximum less the page plus one: 100 - 10 + 1 = 91. The requested
    // 95 is cut to that, and the call answers with the position it really set.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, FALSE), 91);  // the last page's room
    dlg::Scroll(bar, SB_LINEDOWN);
    // The parent's procedure only takes note of the scroll and sets no new position, so the bar
    // must stay where it was. Each user action gives two messages, the movement and SB_ENDSCROLL.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, SB_LINEDOWN);
    EXPECT_EQ(seen[1].code, SB_ENDSCROLL);

    // A trackbar moves, then reports.
    seen.clear();
    // This message takes the minimum in the low word and the maximum in the high word, the reverse
    // of UDM_SETRANGE further down. With a page of 4, Page Down goes from 0 to 4 and End goes to
    // 10.
    SendMessageW(track, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
    SendMessageW(track, TBM_SETPAGESIZE, 0, 4);
    dlg::PressKey(track, VK_NEXT);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 4);
    dlg::PressKey(track, VK_END);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 10);
    // Two keys with two messages each, the movement and then TB_ENDTRACK. The first already
    // carries position 4, as the trackbar has moved by the time it reports.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].code, TB_PAGEDOWN);
    EXPECT_EQ(seen[0].pos, 4);
    EXPECT_EQ(seen[2].code, TB_BOTTOM);
    EXPECT_EQ(seen[3].code, TB_ENDTRACK);

    // An up-down control took the edit before it as buddy and writes its position there.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), buddy);
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(3, 1));  // max 3, min 1
    SendMessageW(spin, UDM_SETPOS, 0, MAKELONG(2, 0));
    EXPECT_EQ(dlg::Text(buddy), u"2");
    seen.clear();
    dlg::ClickUpDown(spin, true);
    dlg::ClickUpDown(spin, true);  // held at the top
    // The answer holds the position in its low word, with the high word used for an error flag, so
    // the word has to be taken out before comparing. From 2 the first click reaches the maximum of
    // 3 and the second changes nothing.
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 3);
    EXPECT_EQ(dlg::Text(buddy), u"3");
    // At least two rather than exactly: what the second click sends at the end of the range is
    // left open, and only the first message is checked.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, SB_THUMBPOSITION);
    EXPECT_EQ(seen[0].pos, 3);
    // A step down to 2 would be within the range, so if the position remains 3 the refusal is the
    // reason.
    g_procAnswer = 1;  // the parent refuses the step
    dlg::ClickUpDown(spin, false);
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 3);
}

// Supplies tooltip text on demand. Naming the tool in the answer shows that the request carried
// the right id, not just that some request came.
INT_PTR CALLBACK TipText(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        // The id is turned into one character, so this works for ids 0 to 9; tool 2 gives the
        // digit 2.
        std::u16string text =
            u"asked of tool " + std::u16string(1, static_cast<char16_t>(u'0' + info->hdr.idFrom));
        std::copy(text.begin(), text.end() + 1, info->szText);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST_F(Dialogs, TooltipsAndTrees) {
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), frame_, TipText, 0);
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, page, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // One structure serves for all three tools, with id and text changed between the messages.
    // Each tool takes its text from a different source: a string pointer, a question to the owner
    // window, and a string in the module's resources.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = 1;
    tool.rect = {0, 0, 10, 10};
    tool.lpszText = const_cast<LPWSTR>(u"Plain tip");
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    tool.uId = 2;
    // This marker in place of a text makes the tooltip ask the tool's window when the text is
    // needed, here TipText through TTN_GETDISPINFOW.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool.uId = 3;
    // The module has to be given along with the number, as the string id means nothing without the
    // resources it is looked up in.
    tool.hinst = module_;
    tool.lpszText = MAKEINTRESOURCEW(2);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
    EXPECT_EQ(dlg::TooltipText(tip, page, 1), u"Plain tip");
    EXPECT_EQ(dlg::TooltipText(tip, page, 2), u"asked of tool 2");
    EXPECT_EQ(dlg::TooltipText(tip, page, 3), u"Tip from the string table");
    // A tool is found by its window and id together, so going back to id 1 directs the new
    // rectangle at the first tool; the three tools remain three.
    tool.uId = 1;
    tool.rect = {5, 5, 50, 50};
    SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    auto view = dlg::View(tip);
    ASSERT_EQ(view.tools.size(), 3u);
    EXPECT_EQ(view.tools[0].rect.right, 50);
    EXPECT_EQ(view.maxTipWidth, 300);

    HWND tree = GetDlgItem(page, 1104);
    auto insert = [&](HTREEITEM parent, const char16_t* text) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.lParam = static_cast<LPARAM>(text[0]);
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM favourites = insert(TVI_ROOT, u"Favourites");
    HTREEITEM office = insert(favourites, u"Office");
    insert(favourites, u"Draft");
    insert(TVI_ROOT, u"Defaults");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(favourites));
    EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(office)));
    // The items come depth first, children right after their parent: Favourites, Office, Draft,
    // Defaults. So Office is at index 1 with depth 1, and Defaults is last.
    auto items = dlg::View(tree).treeItems;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].text, u"Office");
    EXPECT_EQ(items[1].depth, 1);
    EXPECT_TRUE(items[1].selected);
    EXPECT_TRUE(items[0].expanded);
    EXPECT_EQ(items[3].text, u"Defaults");
    // Deleting an item takes its children along, leaving one of the four. The selected Office was
    // among them, so no item has the caret afterwards.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(favourites));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
}

// ---- Property sheets ----

PROPSHEETPAGEW PageOf(HMODULE module, int id, LPARAM param) {
    // Describes a page made from a template of the module, with Recording as its procedure. The
    // param identifies the page later on: the page finds it in the structure it is handed at
    // WM_INITDIALOG.
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.hInstance = module;
    p.pszTemplate = MAKEINTRESOURCEW(id);
    p.pfnDlgProc = Recording;
    p.lParam = param;
    return p;
}

// A sheet of the given pages under a parent window, with the given flags beside
// PSH_PROPSHEETPAGE and a caption.
PROPSHEETHEADERW SheetOf(HWND parent, const PROPSHEETPAGEW* pages, UINT count, DWORD flags = 0,
                         LPCWSTR caption = nullptr) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // This flag says that ppsp points to an array of page structures instead of handles. The
    // header stores just the pointer, so the caller's array has to stay alive until PropertySheetW
    // returns.
    header.dwFlags = PSH_PROPSHEETPAGE | flags;
    header.hwndParent = parent;
    header.pszCaption = caption;
    header.nPages = count;
    header.ppsp = pages;
    return header;
}

// Turns the recorded notes into pairs of page index and code, since window handles differ from run
// to run and cannot be written into an expected list. A note from a window not among the given
// pages gets index -1 and would show up as a mismatch.
std::vector<std::pair<int, UINT>> Flow(const std::vector<HWND>& pages) {
    std::vector<std::pair<int, UINT>> out;
    for (const SheetNote& n : g_sheetNotes) {
        auto at = std::find(pages.begin(), pages.end(), n.page);
        out.emplace_back(at == pages.end() ? -1 : static_cast<int>(at - pages.begin()), n.code);
    }
    return out;
}

TEST_F(Dialogs, APropertySheetActivatesAppliesAndResetsItsPagesInOrder) {
    PROPSHEETPAGEW pages[] = {PageOf(module_, 100, 10), PageOf(module_, 101, 11)};
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 2, 0, u"Printing Preferences");
    header.hInstance = module_;
    static std::vector<std::vector<std::pair<int, UINT>>> flows;
    static std::vector<LPARAM> initParams;
    static std::vector<LPARAM> applyParams;
    flows.clear();
    initParams.clear();
    applyParams.clear();
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
        // The second page is not made until it is first shown, so its place holds a null handle
        // until the tab has been selected.
        std::vector<HWND> made{dlg::Page(sheet, 0), nullptr};
        // g_initParam points to the page's structure while the sheet is up. It is read now, as
        // making the second page will replace it.
        initParams.push_back(reinterpret_cast<PROPSHEETPAGEW*>(g_initParam)->lParam);
        EXPECT_FALSE(dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
        // A page exit refused keeps the tab; then the second page is made on its first showing.
        g_answers[PSN_KILLACTIVE] = TRUE;
        dlg::SelectTab(sheet, 1);
        EXPECT_EQ(dlg::CurrentPage(sheet), made[0]);
        g_answers.clear();
        dlg::SelectTab(sheet, 1);
        made[1] = dlg::Page(sheet, 1);
        initParams.push_back(reinterpret_cast<PROPSHEETPAGEW*>(g_initParam)->lParam);
        EXPECT_EQ(dlg::CurrentPage(sheet), made[1]);
        // A page reports a change with this message, and that is what turns on the Apply button,
        // disabled until then.
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(made[1]), 0);
        EXPECT_TRUE(dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
        flows.push_back(Flow(made));
        g_sheetNotes.clear();
        dlg::PressApply(sheet);
        // Collected for the Apply press here and for the successful OK below, but not for the
        // refused OK between them, so four values are expected and not five.
        for (const SheetNote& n : g_sheetNotes)
            if (n.code == PSN_APPLY) applyParams.push_back(n.lParam);
        EXPECT_FALSE(dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
        flows.push_back(Flow(made));
        // An apply refused with PSNRET_INVALID brings its page forward and keeps the sheet.
        g_sheetNotes.clear();
        // The answer holds for both pages, but they are asked in order and the first refusal stops
        // the round: page 1 is not asked at all.
        g_answers[PSN_APPLY] = PSNRET_INVALID;
        dlg::PressOk(sheet);
        EXPECT_TRUE(IsWindowVisible(sheet));
        flows.push_back(Flow(made));
        g_answers.clear();
        g_sheetNotes.clear();
        dlg::PressOk(sheet);
        for (const SheetNote& n : g_sheetNotes)
            if (n.code == PSN_APPLY) applyParams.push_back(n.lParam);
        flows.push_back(Flow(made));
    });
    EXPECT_EQ(PropertySheetW(&header), 1);
    using F = std::vector<std::pair<int, UINT>>;
    ASSERT_EQ(flows.size(), 4u);
    // PSN_KILLACTIVE appears twice for page 0: the first is the refused exit, with no activation
    // after it, and the second is the exit that went through to page 1.
    EXPECT_EQ(
        flows[0],
        (F{{0, PSN_SETACTIVE}, {0, PSN_KILLACTIVE}, {0, PSN_KILLACTIVE}, {1, PSN_SETACTIVE}}));
    // The page being shown is asked to let go first, then the pages are applied in sheet order,
    // not starting with the current one.
    EXPECT_EQ(flows[1], (F{{1, PSN_KILLACTIVE}, {0, PSN_APPLY}, {1, PSN_APPLY}}));
    EXPECT_EQ(flows[2], (F{{1, PSN_KILLACTIVE}, {0, PSN_APPLY}, {0, PSN_SETACTIVE}}));
    // The refused OK brought page 0 forward, so this time it is page 0 that has to give way, where
    // the two rounds before began with page 1.
    EXPECT_EQ(flows[3], (F{{0, PSN_KILLACTIVE}, {0, PSN_APPLY}, {1, PSN_APPLY}}));
    EXPECT_EQ(initParams, (std::vector<LPARAM>{10, 11}));
    EXPECT_EQ(applyParams, (std::vector<LPARAM>{FALSE, FALSE, TRUE, TRUE}));

    // Cancel resets every page made, and the sheet answers 0 when nothing was applied.
    g_sheetNotes.clear();
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) { dlg::PressCancel(sheet); });
    EXPECT_EQ(PropertySheetW(&header), 0);
    std::vector<UINT> codes;
    for (const SheetNote& n : g_sheetNotes)
        codes.push_back(n.code);
    // This time the second tab is not opened, so its page is not made and hears nothing: there is
    // one PSN_RESET, from the first page. The page can object at PSN_QUERYCANCEL before that.
    EXPECT_EQ(codes, (std::vector<UINT>{PSN_SETACTIVE, PSN_QUERYCANCEL, PSN_RESET}));
    EXPECT_EQ(plat::ModalCalls().back().caption, u"Printing Preferences");
}

TEST_F(Dialogs, ASheetsPictureShowsItsCurrentPageAboveTheTabs) {
    PROPSHEETPAGEW pages[] = {PageOf(module_, 100, 10), PageOf(module_, 101, 11)};
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 2);
    static COLORREF inEdit;
    // Starts as 0 so that a picture which could not be made or read leaves a value that fails the
    // comparison.
    inEdit = 0;
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
        // The middle of the first page's edit, in the sheet's picture; the picture holds the
        // frame around the client area, as much of it left as right and below.
        HWND edit = GetDlgItem(dlg::Page(sheet, 0), 1001);
        RECT r{}, client{};
        GetWindowRect(edit, &r);
        GetClientRect(sheet, &client);
        POINT origin{0, 0};
        ClientToScreen(sheet, &origin);
        HDC picture = plat::PaintWindow(sheet);
        plat::Picture p;
        if (picture && plat::ReadPicture(picture, &p)) {
            // The picture covers the whole window, while positions are known relative to the
            // client area. Half the extra width is the border on one side; what remains of the
            // extra height after the same border at the bottom is the caption and top border. A
            // picture 6 pixels wider and 29 higher than the client area gives a side of 3 and a
            // top of 26.
            const int side = (p.width - client.right) / 2;
            const int top = p.height - client.bottom - side;
            inEdit = p.At((r.left + r.right) / 2 - origin.x + side,
                          (r.top + r.bottom) / 2 - origin.y + top);
        }
        DeleteDC(picture);
        dlg::PressCancel(sheet);
    });
    PropertySheetW(&header);
    // The edit's background colour at this point shows that the page was painted over the tab
    // control; had the tab been painted last, its own colour would be here.
    EXPECT_EQ(inEdit, GetSysColor(COLOR_WINDOW));
}

TEST_F(Dialogs, ASheetPassesThePaletteMessagesToThePageShown) {
    static std::vector<std::pair<HWND, UINT>> heard;
    heard.clear();
    PROPSHEETPAGEW pages[] = {PageOf(module_, 100, 10), PageOf(module_, 101, 11)};
    for (PROPSHEETPAGEW& page : pages)
        page.pfnDlgProc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            if (message != WM_QUERYNEWPALETTE && message != WM_PALETTECHANGED)
                return Recording(dialog, message, wParam, lParam);
            heard.emplace_back(dialog, message);
            // An arbitrary value that the sheet has to return as its own answer, which shows that
            // it passes on the page's result and not just the message.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 7);
            return TRUE;
        };
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 2);
    static LRESULT answer;
    static std::vector<HWND> made;
    static std::vector<std::pair<HWND, UINT>> seen;
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
        SetFocus(GetDlgItem(sheet, IDCANCEL));  // the activation it brings comes first
        heard.clear();
        made = {dlg::Page(sheet, 0)};
        answer = SendMessageW(sheet, WM_QUERYNEWPALETTE, 0, 0);
        dlg::SelectTab(sheet, 1);
        made.push_back(dlg::Page(sheet, 1));
        SendMessageW(sheet, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(sheet), 0);
        // Copied before the sheet is cancelled, so that palette messages sent while it closes do
        // not get into the comparison.
        seen = heard;
        dlg::PressCancel(sheet);
    });
    PropertySheetW(&header);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(answer, 7);
    using H = std::vector<std::pair<HWND, UINT>>;
    // Each message reached one page, the one shown when it was sent: page 0 before the tab was
    // changed and page 1 after.
    EXPECT_EQ(seen, (H{{made[0], WM_QUERYNEWPALETTE}, {made[1], WM_PALETTECHANGED}}));
}

TEST_F(Dialogs, AHelpButtonServesThePagesThatAskForIt) {
    PROPSHEETPAGEW pages[] = {PageOf(module_, 100, 10), PageOf(module_, 101, 11)};
    // Set on the first page alone; the sheet gets its Help button for that page's sake and has to
    // disable it while the other page is shown.
    pages[0].dwFlags |= PSP_HASHELP;
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 2, PSH_NOAPPLYNOW, u"Help");
    static int helps;
    static bool sawButton;
    helps = 0;
    sawButton = false;
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
        HWND help = GetDlgItem(sheet, IDHELP);
        sawButton = help != nullptr;
        if (!help) return;
        EXPECT_TRUE(dlg::Enabled(help));
        g_sheetNotes.clear();
        dlg::Click(help);
        // Counts the notes that are both a help request and from the first page. A total of 1
        // means the click arrived once and at the right page.
        for (const SheetNote& n : g_sheetNotes)
            helps += n.code == static_cast<UINT>(PSN_HELP) && n.page == dlg::Page(sheet, 0);
        dlg::SelectTab(sheet, 1);
        EXPECT_FALSE(dlg::Enabled(help));  // the second page has no help
        dlg::PressCancel(sheet);
    });
    PropertySheetW(&header);
    EXPECT_TRUE(sawButton);
    EXPECT_EQ(helps, 1);

    // Neither the sheet nor a page asks: no Help button.
    pages[0].dwFlags &= ~static_cast<DWORD>(PSP_HASHELP);
    // Set to the opposite of what is expected, so the check below also proves that the script ran.
    // With no button the script returns at once without closing the sheet, and the modal call ends
    // by itself.
    sawButton = true;
    PropertySheetW(&header);
    EXPECT_FALSE(sawButton);
}

// The frame's and the message box's own words follow the user's interface language, with the
// mnemonics where that language's Windows shows them; a language without a table reads English.
TEST_F(Dialogs, TheSheetsOwnButtonsAndCaptionSpeakTheUsersLanguage) {
    struct Shown {
        std::u16string caption, ok, cancel, apply, help, close;
        std::u16string back, next, finish, wizardCancel;
    };
    struct Case {
        LANGID language;
        Shown sheet;
        std::vector<std::u16string> box;  // MB_YESNOCANCEL | MB_HELP, in their order
        std::u16string boxCaption;        // for a null caption
    } cases[] = {
        {0x0409,
         {u"Printer Properties", u"OK", u"Cancel", u"&Apply", u"Help", u"Close", u"< &Back",
          u"&Next >", u"Finish", u"Cancel"},
         {u"&Yes", u"&No", u"Cancel", u"Help"},
         u"Error"},
        {0x0411,
         {u"Printerのプロパティ", u"OK", u"キャンセル", u"適用(&A)", u"ヘルプ", u"閉じる",
          u"< 戻る(&B)", u"次へ(&N) >", u"完了", u"キャンセル"},
         {u"はい(&Y)", u"いいえ(&N)", u"キャンセル", u"ヘルプ"},
         u"エラー"},
        {0x0412,
         {u"Printer 속성", u"확인", u"취소", u"적용(&A)", u"도움말", u"닫기", u"< 뒤로(&B)",
          u"다음(&N) >", u"마침", u"취소"},
         {u"예(&Y)", u"아니요(&N)", u"취소", u"도움말"},
         u"오류"},
        {0x0804,
         {u"Printer 属性", u"确定", u"取消", u"应用(&A)", u"帮助", u"关闭", u"< 上一步(&B)",
          u"下一步(&N) >", u"完成", u"取消"},
         {u"是(&Y)", u"否(&N)", u"取消", u"帮助"},
         u"错误"},
        {0x0404,
         {u"Printer 內容", u"確定", u"取消", u"套用(&A)", u"說明", u"關閉", u"< 上一步(&B)",
          u"下一步(&N) >", u"完成", u"取消"},
         {u"是(&Y)", u"否(&N)", u"取消", u"說明"},
         u"錯誤"},
    };
    PROPSHEETPAGEW pages[] = {PageOf(module_, 100, 10)};
    PROPSHEETPAGEW wizardPages[] = {PageOf(module_, 300, 0), PageOf(module_, 301, 0)};
    static Shown shown;
    static std::u16string retitled;  // after PSM_SETTITLE with PSH_PROPTITLE
    for (const Case& c : cases) {
        // The current settings are read, changed in one field and written back, so that the
        // interface language is the only thing that varies between the rounds.
        plat::LocaleFacts locale = plat::Locale();
        locale.uiLanguage = c.language;
        plat::SetLocale(locale);
        shown = {};
        // With PSH_PROPTITLE the caption given is just the object's name, and the sheet adds the
        // language's word for properties around it. PSH_HASHELP asks for the Help button on behalf
        // of the sheet, as the page does not.
        PROPSHEETHEADERW sheet = SheetOf(frame_, pages, 1, PSH_PROPTITLE | PSH_HASHELP, u"Printer");
        plat::SetDialogScript([](HWND frame, const plat::ModalCall&) {
            shown.caption = dlg::Text(frame);
            SendMessageW(frame, PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(u"P 5000"));
            retitled = dlg::Text(frame);
            shown.ok = dlg::Text(frame, IDOK);
            shown.cancel = dlg::Text(frame, IDCANCEL);
            shown.apply = dlg::Text(frame, IDC_PS_APPLYNOW);
            shown.help = dlg::Text(frame, IDHELP);
            // Renames the Cancel button to Close while keeping its id. It has to come after the
            // Cancel text was read, since both texts are read from the same control.
            SendMessageW(frame, PSM_CANCELTOCLOSE, 0, 0);
            shown.close = dlg::Text(frame, IDCANCEL);
            dlg::PressCancel(frame);
        });
        PropertySheetW(&sheet);
        PROPSHEETHEADERW wizard = SheetOf(frame_, wizardPages, 2, PSH_WIZARD);
        plat::SetDialogScript([](HWND frame, const plat::ModalCall&) {
            shown.back = dlg::Text(frame, IDC_PS_BACK);
            shown.next = dlg::Text(frame, IDC_PS_NEXT);
            shown.finish = dlg::Text(frame, IDC_PS_FINISH);
            shown.wizardCancel = dlg::Text(frame, IDCANCEL);
            dlg::PressCancel(frame);
        });
        PropertySheetW(&wizard);
        const Shown& e = c.sheet;
        EXPECT_EQ(shown.caption, e.caption) << c.language;
        std::u16string expected = e.caption;
        // Exchanges the 7 letters of Printer and keeps the language's own words: Printer
        // Properties turns into P 5000 Properties. Each expected caption has to contain Printer,
        // or the replace would throw.
        expected.replace(expected.find(u"Printer"), 7, u"P 5000");
        EXPECT_EQ(retitled, expected) << c.language;
        EXPECT_EQ(std::vector({shown.ok, shown.cancel, shown.apply, shown.help, shown.close}),
                  std::vector({e.ok, e.cancel, e.apply, e.help, e.close}))
            << c.language;
        EXPECT_EQ(std::vector({shown.back, shown.next, shown.finish, shown.wizardCancel}),
                  std::vector({e.back, e.next, e.finish, e.wizardCancel}))
            << c.language;

        // The records add up from call to call, so they are emptied to leave exactly one for this
        // language.
        plat::ClearMessageBoxCalls();
        MessageBoxW(nullptr, u"?", nullptr, MB_YESNOCANCEL | MB_HELP);
        const auto calls = plat::MessageBoxCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].buttons, c.box) << c.language;
        EXPECT_EQ(calls[0].caption, c.boxCaption) << c.language;
    }
    // Another region of a language reads that language; Chinese by its script; a language
    // without a table, English.
    struct Region {
        // The low ten bits name the language and the rest the region: 0x0C04 and 0x1004 are both
        // language 4, with regions 3 and 4, yet expect different scripts. So the language part
        // alone is not enough to choose the words for Chinese.
        LANGID language;
        const char16_t* retry;
    } regions[] = {
        {0x1004, u"重试(&R)"},  // Chinese, Singapore: simplified
        {0x0C04, u"重試(&R)"},  // Chinese, Hong Kong: traditional
        {0x1404, u"重試(&R)"},  // Chinese, Macao: traditional
        {0x0407, u"&Retry"},    // German
        {0x0809, u"&Retry"},    // English, United Kingdom
        {0x0000, u"&Retry"},    // no language at all
    };
    for (const Region& r : regions) {
        plat::LocaleFacts locale = plat::Locale();
        locale.uiLanguage = r.language;
        plat::SetLocale(locale);
        plat::ClearMessageBoxCalls();
        MessageBoxW(nullptr, u"?", u"c", MB_RETRYCANCEL);
        ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
        EXPECT_EQ(plat::MessageBoxCalls()[0].buttons[0], r.retry) << r.language;
    }
}

// The wizard's title bar reads the label of the page it shows (its template's caption, or its
// own title), never the sheet's caption.
TEST_F(Dialogs, AWizardTravelsAsItsPagesAnswer) {
    PROPSHEETPAGEW pages[] = {PageOf(module_, 300, 0), PageOf(module_, 301, 0),
                              PageOf(module_, 302, 0)};
    pages[2].dwFlags |= PSP_USETITLE;
    pages[2].pszTitle = u"Last step";
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 3, PSH_WIZARD, u"Ignored");
    static std::vector<int> visited;
    static std::vector<std::u16string> titles;
    visited.clear();
    titles.clear();
    plat::SetDialogScript([](HWND wizard, const plat::ModalCall&) {
        // Notes the current title and returns the index of the page shown, or -1 if it is none of
        // the three. As both are taken together, the entries of titles and visited match one to
        // one.
        auto where = [&] {
            titles.push_back(dlg::Text(wizard));
            HWND current = dlg::CurrentPage(wizard);
            for (int i = 0; i < 3; ++i)
                if (dlg::Page(wizard, i) == current) return i;
            return -1;
        };
        visited.push_back(where());
        // PSWIZB_NEXT without PSWIZB_BACK leaves Back disabled, and that lasts across the change
        // to the next page, as the press on Back further down depends on it.
        SendMessageW(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
        EXPECT_FALSE(dlg::Enabled(GetDlgItem(wizard, IDC_PS_BACK)));
        dlg::PressNext(wizard);
        visited.push_back(where());
        g_answers[PSN_WIZNEXT] = -1;  // the page keeps the wizard where it is
        dlg::PressNext(wizard);
        visited.push_back(where());
        g_answers.clear();
        dlg::PressBack(wizard);  // Back is disabled: nothing happens
        SendMessageW(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
        dlg::PressBack(wizard);
        visited.push_back(where());
        g_answers[PSN_WIZNEXT] = 302;  // the page sends the wizard to a page by its template
        dlg::PressNext(wizard);
        visited.push_back(where());
        g_answers.clear();
        // Finish takes the place of Next, which is hidden rather than just disabled.
        SendMessageW(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_FALSE(dlg::Visible(GetDlgItem(wizard, IDC_PS_NEXT)));
        g_answers[PSN_WIZFINISH] = TRUE;  // refused: the wizard stays
        dlg::PressFinish(wizard);
        EXPECT_TRUE(IsWindow(wizard));
        g_answers.clear();
        dlg::PressFinish(wizard);
    });
    EXPECT_EQ(PropertySheetW(&header), 1);
    // Next goes from 0 to 1; the refused Next stays at 1; the press on the disabled Back is not
    // noted; the enabled Back returns to 0; and the jump to template 302 lands on index 2, past
    // page 1.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 1, 0, 2}));
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Step 1", u"Step 2", u"Step 2", u"Step 1",
                                                   u"Last step"}));
    std::vector<UINT> lastCodes;
    // The last two notes are the refused finish and the accepted one. Nothing follows them, so
    // finishing a wizard sends its pages no PSN_APPLY or PSN_RESET.
    for (size_t i = g_sheetNotes.size() - 2; i < g_sheetNotes.size(); ++i)
        lastCodes.push_back(g_sheetNotes[i].code);
    EXPECT_EQ(lastCodes, (std::vector<UINT>{PSN_WIZFINISH, PSN_WIZFINISH}));
}

}  // namespace

namespace {

// Shared between the sheet function, which stores the host's callback and handles here, and the
// dialog script, which uses them later while the sheet is shown. The test resets it before each
// run and then fills in the module.
struct HostRecord {
    std::vector<WORD> reasons;
    PFNCOMPROPSHEET callback = nullptr;
    HANDLE sheet = nullptr;
    HPROPSHEETPAGE page = nullptr;
    LRESULT resultSeen = -1;
    HMODULE module = nullptr;
    HWND frame = nullptr;
    bool shownAtResult = false;
} g_host;

// Plays a driver's sheet function. The host calls it once per stage, and Reason decides both what
// is to be done and what lParam points to, so the casts below are valid only within their own
// case.
LONG CALLBACK SheetExport(PPROPSHEETUI_INFO info, LPARAM lParam) {
    g_host.reasons.push_back(info->Reason);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            // Kept because the script needs both to report a result after this call has returned.
            g_host.callback = info->pfnComPropSheet;
            g_host.sheet = info->hComPropSheet;
            PROPSHEETPAGEW page = PageOf(g_host.module, 400, 0);
            g_host.page = CreatePropertySheetPageW(&page);
            // The new page is handed over to the host's sheet. A zero from the callback means that
            // it was not added, and is passed on as this function's failure.
            return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                         reinterpret_cast<LPARAM>(g_host.page), 0) != 0;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam)->pTitle =
                const_cast<LPWSTR>(u"Office Colour");
            return 1;
        case PROPSHEETUI_REASON_SET_RESULT:
            g_host.resultSeen = reinterpret_cast<PSETRESULT_INFO>(lParam)->Result;
            // Checked at this moment and not after the run, since the question is whether the
            // result arrives while the sheet's window still exists.
            g_host.shownAtResult = g_host.frame && IsWindow(g_host.frame);
            // A sheet function passes the result on as the sheet's own.
            info->Result = static_cast<ULONG_PTR>(g_host.resultSeen);
            return 1;
        default:
            return 1;
    }
}

TEST_F(Dialogs, TheCommonSheetHostRunsTheDriversSheetFunctionByItsReasons) {
    g_host = {};
    // Has to follow the reset above, which clears it, and come before the host is called, as the
    // first stage makes its page from this module.
    g_host.module = module_;
    HMODULE compstui = LoadLibraryW(u"compstui.dll");
    ASSERT_NE(compstui, nullptr);
    using HostCall = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    auto host = reinterpret_cast<HostCall>(GetProcAddress(compstui, "CommonPropertySheetUIW"));
    ASSERT_NE(host, nullptr);
    // The page's apply reports OK through the host's callback, as a driver's sheet does.
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall& call) {
        EXPECT_EQ(call.caption, u"Office Colour");
        g_host.frame = sheet;
        // The sheet function hears of the result at once, while its sheet is shown; the host
        // answers the number of sheet functions it called. A page not of this sheet is refused.
        EXPECT_EQ(g_host.callback(g_host.sheet, CPSFUNC_SET_RESULT, 0x4321, CPSUI_OK), -1);
        EXPECT_EQ(g_host.callback(g_host.sheet, CPSFUNC_SET_RESULT,
                                  reinterpret_cast<LPARAM>(g_host.page), CPSUI_OK),
                  1);
        dlg::PressOk(sheet);
    });
    // A starting value different from the expected answer, so that a host which did not write the
    // result would be noticed.
    DWORD result = 0xFFFF;
    EXPECT_EQ(host(frame_, SheetExport, 0x77, &result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(g_host.resultSeen, CPSUI_OK);
    EXPECT_TRUE(g_host.shownAtResult);
    EXPECT_EQ(g_host.reasons,
              (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                 PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}));
    FreeLibrary(compstui);

    // Cancelled without a reported result, the sheet answers CPSUI_CANCEL and its function hears
    // of no result.
    g_host = {};
    g_host.module = module_;
    plat::SetDialogScript(nullptr);
    // Here the function is called directly, where the first run looked it up by name in
    // compstui.dll, so both ways of reaching the host are used.
    EXPECT_EQ(CommonPropertySheetUIW(frame_, SheetExport, 0, &result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(g_host.reasons,
              (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                 PROPSHEETUI_REASON_DESTROY}));
}

}  // namespace

namespace {

// Stores the low 16 bits of a number with the low byte first: 0x1234 becomes 34 12. There is no
// range check, so the two bytes from the given position have to exist already.
void Put16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first, which together with Put16 gives four bytes in little-endian order.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A resource module holding one dialog template of the given bytes, as id 1.
std::vector<uint8_t> ModuleWithTemplate(const std::vector<uint8_t>& dialog) {
    namespace rsrc = plat::rsrc;
    // Room for the header and a single directory entry, filled with zeros; fields not written
    // below stay 0. The template's bytes are added right behind the entry.
    std::vector<uint8_t> out(rsrc::kHeaderSize + rsrc::kEntrySize);
    std::copy(rsrc::kMagic, rsrc::kMagic + 4, out.begin());
    Put16(&out, rsrc::kOffVersion, rsrc::kVersion);
    Put16(&out, rsrc::kOffHeaderSize, rsrc::kHeaderSize);
    Put32(&out, rsrc::kOffEntryCount, 1);
    size_t e = rsrc::kHeaderSize;
    Put32(&out, e + rsrc::kOffType, 5);
    Put32(&out, e + rsrc::kOffName, 1);
    // The size at this point, before the template is appended, is exactly where its first byte
    // will be.
    Put32(&out, e + rsrc::kOffDataOffset, static_cast<uint32_t>(out.size()));
    Put32(&out, e + rsrc::kOffDataSize, static_cast<uint32_t>(dialog.size()));
    out.insert(out.end(), dialog.begin(), dialog.end());
    // Has to come last, because the total includes the template appended just above.
    Put32(&out, rsrc::kOffTotalSize, static_cast<uint32_t>(out.size()));
    return out;
}

TEST_F(Dialogs, ATemplateCutShortIsRefusedWithoutReadingPastIt) {
    // The fixture's template 200 as vqrc wrote it, then cut at every length short of whole.
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(200), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
    // A copy of its own, from which the shorter templates are cut while the fixture's module stays
    // untouched.
    std::vector<uint8_t> whole(bytes, bytes + SizeofResource(module_, found));
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(plat::MapPath(u"C:\\res\\cut.xrs", &host, &error));
    for (size_t length :
         {size_t{0}, size_t{10}, size_t{26}, whole.size() / 2, whole.size() - 1, whole.size()}) {
        // The container is built around the shortened bytes and states their true length. The
        // container itself is therefore consistent and loads; what is wrong lies inside the
        // template, whose contents promise more than there is.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
        std::vector<uint8_t> container = ModuleWithTemplate(cut);
        // The stream is a temporary, so it is closed and its content written out at the end of
        // this statement, before the module is loaded from the same file.
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(container.data()),
                   static_cast<std::streamsize>(container.size()));
        HMODULE cutModule = LoadLibraryExW(u"C:\\res\\cut.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(cutModule, nullptr) << length;
        HWND dialog = CreateDialogParamW(cutModule, MAKEINTRESOURCEW(1), frame_, Recording, 0);
        // The uncut template goes through the same container code and must work. Without this
        // check, a mistake in building the container could pass for a refused template.
        if (length == whole.size()) {
            EXPECT_NE(dialog, nullptr);
            DestroyWindow(dialog);
        } else {
            EXPECT_EQ(dialog, nullptr) << length;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << length;
            EXPECT_EQ(DialogBoxParamW(cutModule, MAKEINTRESOURCEW(1), frame_, Recording, 0), -1)
                << length;
        }
        // The next round writes the same file again, so the module loaded from it is released
        // first.
        FreeLibrary(cutModule);
    }
}

// A template given by address in a block of the process heap (as a page's copy of its resource
// is made) is read within that block: counts that reach past it refuse the template, by every
// path that takes a template by address.
TEST_F(Dialogs, ATemplateGivenByAddressIsReadWithinTheBlockItCameIn) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
    const size_t size = SizeofResource(module_, found);
    // Allocates exactly the length copied, so the end of the block is the end of the template. The
    // length must not exceed the resource's size, as that many bytes are read from it.
    const auto copy = [&](size_t length) {
        void* block = HeapAlloc(GetProcessHeap(), 0, length);
        std::memcpy(block, bytes, length);
        return static_cast<LPCDLGTEMPLATEW>(block);
    };
    LPCDLGTEMPLATEW whole = copy(size);
    HWND dialog = CreateDialogIndirectParamW(module_, whole, frame_, Recording, 0);
    EXPECT_NE(dialog, nullptr);
    DestroyWindow(dialog);

    // The copy ends inside the last control: its counts reach past the block.
    LPCDLGTEMPLATEW cut = copy(size - 6);
    // Clears any earlier error, so the code checked below has to come from this call.
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(module_, cut, frame_, Recording, 0), nullptr);
    // A template given by address is refused with this code, while one from a module's resources
    // gives ERROR_RESOURCE_DATA_NOT_FOUND in the test above.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DialogBoxIndirectParamW(module_, cut, frame_, Recording, 0), -1);

    // A sheet of a whole page and the cut one: the cut page is never made.
    PROPSHEETPAGEW pages[] = {PageOf(module_, 101, 1), PageOf(module_, 100, 2)};
    // With this flag the page's template is read from pResource instead of being looked up by id.
    // The two fields share their storage, so the id 100 set by PageOf is replaced.
    pages[1].dwFlags |= PSP_DLGINDIRECT;
    pages[1].pResource = cut;
    PROPSHEETHEADERW header = SheetOf(frame_, pages, 2, PSH_NOAPPLYNOW, u"Sheet");
    PropertySheetW(&header);
    // The cut page must not spoil the rest: at least one page was activated, so the sheet still
    // came up with its whole page.
    bool activated = false;
    for (const SheetNote& note : g_sheetNotes)
        activated = activated || note.code == static_cast<UINT>(PSN_SETACTIVE);
    EXPECT_TRUE(activated);
    // Freed only now, as the sheet's second page referred to the cut block until PropertySheetW
    // returned.
    HeapFree(GetProcessHeap(), 0, const_cast<DLGTEMPLATE*>(whole));
    HeapFree(GetProcessHeap(), 0, const_cast<DLGTEMPLATE*>(cut));
}

}  // namespace

namespace {

// Opening is a plain callback, so it gets the module from here and leaves the answers of its two
// modal calls in the globals below for the test to check.
HMODULE g_nestModule;
INT_PTR g_nestedAnswer;
INT_PTR g_modalAnswer;

// The General page opens a modal dialog (More...) and a nested sheet (Nested...).
INT_PTR CALLBACK Opening(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 1007) {
        // The modal call runs inside the handling of the click, so the click in the script does
        // not return until this dialog has ended.
        g_modalAnswer = DialogBoxParamW(g_nestModule, MAKEINTRESOURCEW(200), page, Recording, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 1010) {
        // A local is enough, since PropertySheetW returns only when the nested sheet is finished
        // with its page.
        PROPSHEETPAGEW inner = PageOf(g_nestModule, 400, 0);
        PROPSHEETHEADERW header = SheetOf(page, &inner, 1, PSH_NOAPPLYNOW, u"Nested");
        g_nestedAnswer = PropertySheetW(&header);
        return TRUE;
    }
    return Recording(page, message, wParam, lParam);
}

TEST_F(Dialogs, APageOpensAModalDialogAndANestedSheetWithinItsSheet) {
    g_nestModule = module_;
    // A value that neither call is expected to return, so a button that opened nothing would be
    // noticed.
    g_nestedAnswer = g_modalAnswer = -5;
    PROPSHEETPAGEW page = PageOf(module_, 100, 0);
    page.pfnDlgProc = Opening;
    PROPSHEETHEADERW header = SheetOf(frame_, &page, 1, 0, u"Outer");
    plat::SetDialogScript([](HWND window, const plat::ModalCall& call) {
        // One script serves all three windows and is entered again while it is still running: its
        // click on the outer page opens the next window, which calls it anew. The caption tells
        // which window it is dealing with.
        if (call.caption == u"Outer") {
            HWND general = dlg::CurrentPage(window);
            dlg::Click(general, 1007);
            dlg::Click(general, 1010);
            // The sheet is disabled while a modal child runs, and enabled again after.
            EXPECT_TRUE(dlg::Enabled(window));
            dlg::PressOk(window);
        } else if (call.caption == u"Nested") {
            // The nested sheet is opened with the page as its parent, but it is the whole outer
            // sheet that has to be disabled, so the check goes up to the owner's top-level window.
            EXPECT_FALSE(dlg::Enabled(GetAncestor(call.owner, GA_ROOT)));
            dlg::Click(dlg::CurrentPage(window), 4001);
            dlg::PressOk(window);
        } else {
            EXPECT_EQ(call.templateName, u"#200");
            dlg::Click(window, IDOK);
        }
    });
    EXPECT_EQ(PropertySheetW(&header), 1);
    EXPECT_EQ(g_modalAnswer, IDOK);
    EXPECT_EQ(g_nestedAnswer, 1);
    auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 3u);
    // The records are in the order in which the windows ended, not in which they opened: the outer
    // sheet came first and is listed last.
    EXPECT_EQ(calls[0].kind, plat::ModalKind::Dialog);
    EXPECT_EQ(calls[1].caption, u"Nested");
    EXPECT_EQ(calls[2].caption, u"Outer");
}

}  // namespace

// An up-down control aligned to its automatic buddy stands inside the buddy's old place, at its
// right or left edge, at the buddy's height; the buddy gives up the control's width.
TEST_F(Dialogs, AnAlignedUpDownStandsAtItsBuddysEdge) {
    // Each rectangle holds left, top, right and bottom in the frame's client area. The edit is
    // created at 10 to 110 and the control is 16 wide, so on the right the edit ends at 110 - 16 =
    // 94 and on the left it starts at 10 + 16 = 26. With no alignment both keep the places they
    // were created with.
    struct Case {
        DWORD align;
        RECT edit, spin;
    } cases[] = {
        {UDS_ALIGNRIGHT, {10, 20, 94, 42}, {94, 20, 110, 42}},
        {UDS_ALIGNLEFT, {26, 20, 110, 42}, {10, 20, 26, 42}},
        {0, {10, 20, 110, 42}, {300, 200, 316, 210}},
    };
    for (const Case& c : cases) {
        // Made directly before the up-down control, because UDS_AUTOBUDDY takes the window that
        // precedes it in the parent.
        HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 20, 100, 22, frame_,
                                    nullptr, nullptr, nullptr);
        HWND spin = CreateWindowExW(0, u"msctls_updown32", nullptr,
                                    WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | c.align, 300, 200, 16,
                                    10, frame_, nullptr, nullptr, nullptr);
        ASSERT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
        // GetWindowRect answers in screen coordinates, so the rectangle is mapped to the frame as
        // two points. It is returned as a vector, which can be compared and printed by the test,
        // as a RECT cannot.
        auto placed = [&](HWND w) {
            RECT r{};
            GetWindowRect(w, &r);
            MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&r), 2);
            return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
        };
        EXPECT_EQ(placed(edit),
                  (std::vector<LONG>{c.edit.left, c.edit.top, c.edit.right, c.edit.bottom}))
            << c.align;
        EXPECT_EQ(placed(spin),
                  (std::vector<LONG>{c.spin.left, c.spin.top, c.spin.right, c.spin.bottom}))
            << c.align;
        // Both are removed before the next alignment is tried, so that each new control finds the
        // edit of its own round as buddy.
        DestroyWindow(spin);
        DestroyWindow(edit);
    }
}
