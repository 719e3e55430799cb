// Message boxes answer from the test's script or by their default button, and the latest boxes
// are recorded; debug output collects in a sink.
#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"
#include "plat/script.h"

namespace {

class MessageBox : public MachineTest {};

TEST_F(MessageBox, WithoutAScriptTheDefaultButtonAnswers) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // past the last button: the first
        {MB_OKCANCEL | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_SYSTEMMODAL, IDIGNORE},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << std::hex << c.type;
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

// What a user reads on each box, in the order of the buttons' ids the box answers with.
TEST_F(MessageBox, EachBoxShowsItsButtonsInWindowsOrder) {
    struct Case {
        UINT type;
        std::vector<std::u16string> buttons;
    } cases[] = {
        {MB_OK, {u"OK"}},
        {MB_OKCANCEL, {u"OK", u"Cancel"}},
        {MB_ABORTRETRYIGNORE, {u"&Abort", u"&Retry", u"&Ignore"}},
        {MB_YESNOCANCEL, {u"&Yes", u"&No", u"Cancel"}},
        {MB_YESNO | MB_HELP, {u"&Yes", u"&No", u"Help"}},
        {MB_RETRYCANCEL, {u"&Retry", u"Cancel"}},
        {MB_CANCELTRYCONTINUE | MB_HELP, {u"Cancel", u"&Try Again", u"&Continue", u"Help"}},
    };
    for (const auto& c : cases) {
        plat::ClearMessageBoxCalls();
        MessageBoxW(nullptr, u"t", u"c", c.type);
        ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
        EXPECT_EQ(plat::MessageBoxCalls()[0].buttons, c.buttons) << std::hex << c.type;
    }
}

TEST_F(MessageBox, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    plat::SetMessageBoxAnswers({IDCANCEL, IDNO});
    HWND owner = plat::CreateTestWindow({});
    EXPECT_EQ(MessageBoxW(owner, u"ICC Profile cannot be used.", u"Error",
                          MB_OKCANCEL | MB_ICONINFORMATION),
              IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, u"Note", MB_YESNO), IDYES);  // script used up

    auto calls = plat::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].text, u"ICC Profile cannot be used.");
    EXPECT_EQ(calls[0].caption, u"Error");
    EXPECT_EQ(calls[0].type, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(calls[0].answer, IDCANCEL);
    EXPECT_EQ(calls[1].caption, u"Error");  // Windows' caption for a null one
    EXPECT_EQ(calls[2].text, u"");
    EXPECT_EQ(calls[2].answer, IDYES);

    plat::ClearMessageBoxCalls();
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    plat::SetMessageBoxAnswers({IDABORT});
    plat::ResetAll();  // a reset drops the script as well as the record
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OK), IDOK);
}

// A program that asks again and again, as one retrying a write nobody answers, does not grow the
// record without end: it keeps the latest boxes.
TEST_F(MessageBox, TheRecordKeepsTheLatestBoxes) {
    const size_t shown = plat::kMessageBoxCallsKept + 5;
    for (size_t i = 0; i < shown; ++i) {
        const std::u16string text = plat::FromUtf8(std::to_string(i));
        MessageBoxW(nullptr, text.c_str(), u"Again", MB_OKCANCEL);
    }
    const auto calls = plat::MessageBoxCalls();
    ASSERT_EQ(calls.size(), plat::kMessageBoxCallsKept);
    EXPECT_EQ(calls.front().text, u"5");
    EXPECT_EQ(calls.back().text, plat::FromUtf8(std::to_string(shown - 1)));
}

TEST_F(MessageBox, DebugOutputCollectsInTheSink) {
    OutputDebugStringW(u"first line\n");
    OutputDebugStringA("second\n");
    OutputDebugStringW(nullptr);
    EXPECT_EQ(plat::DebugOutput(), u"first line\nsecond\n");
    plat::ClearDebugOutput();
    EXPECT_EQ(plat::DebugOutput(), u"");
}

}  // namespace

namespace {

TEST_F(MessageBox, AScriptSeesTheBoxAndDecides) {
    plat::SetMessageBoxScript([](const plat::MessageBoxCall& box) {
        if (box.text == u"Replace the file?") return IDNO;
        return 0;  // the box's own answer
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Save", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Save", MB_OK), IDOK);
    auto calls = plat::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].answer, IDNO);
    EXPECT_EQ(calls[1].caption, u"Save");
}

}  // namespace
