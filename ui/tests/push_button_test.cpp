// Push buttons on a fixture page of their own, each with the type's default behaviour: a modal
// sub-dialog and a nested sheet on copies of the settings, the restore of defaults with its
// confirmation, file choices through the scripted file dialogs, documents and links, and the
// standard buttons every dialog answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/sheet_queries.h"
#include "win/commctrl.h"
#include "win/commdlg.h"

namespace {

using fixture::BoundControl;
using fixture::Procedure;

// Each dialog index stands in three places that have to agree: the template argument of its
// procedure, its descriptor and its DialogEntry. The window templates are numbered apart from
// them, in the constants that follow.
constexpr int kButtonsPage = 7;
constexpr int kCopiesDialog = 8;
// The value 39 matters in itself: the nested-sheet test expects the page with this index to
// disappear under capability bit 51, so another number would leave the page in place.
constexpr int kLeftOutPage = 39;
constexpr WORD kButtonsTemplate = 9140;
// The dialog scripts recognise this template by its name "#9141", which is this number written as
// a resource name. A new value here has to be carried into those strings too.
constexpr WORD kCopiesTemplate = 9141;
constexpr WORD kLeftOutTemplate = 9142;

constexpr int kColourCombo = 3510;
constexpr int kCopiesEdit = 3512;
constexpr int kMoreButton = 3501;
constexpr int kNestedButton = 3502;
constexpr int kRestoreButton = 3503;
constexpr int kOpenButton = 3504;
constexpr int kSaveButton = 3505;
constexpr int kNothingButton = 3506;
constexpr int kOtherButton = 3507;
constexpr int kHelpButton = 3508;
constexpr int kWebButton = 3509;
constexpr int kDialogCopies = 3521;

// These strings come from the module that SetUp installs. The tests compare against their texts,
// such as "Button sheet", "Choose a file" and "Text files", so the resources and the expectations
// change together.
constexpr int kSheetCaption = 9941;
constexpr int kFilterText = 9942;
constexpr int kFilterPattern = 9943;
constexpr int kFileTitle = 9944;
constexpr int kFileExtension = 9945;
constexpr int kStartFolder = 9946;
constexpr int kWebAddress = 9947;
constexpr int kProgramName = 9948;
constexpr int kClimbingPath = 9949;
constexpr int kGuideName = 9950;
constexpr int kLengthMessage = 448;

// The index kCopiesDialog stands here twice, for the procedure and as a field, and again in
// kCopiesEntry.
constexpr SubDialogDescriptor kCopiesDescriptor = {
    kCopiesTemplate, Procedure<kCopiesDialog, kKindModalDialog>, kCopiesDialog, -3, 0};
constexpr SubDialogAction kCopiesData = {&kCopiesDescriptor, 0, 0};
// The start page is the last template; the page of dialog 39 stands between the others.
constexpr SubDialogDescriptor kNestedPages[] = {
    {fixture::kInnerATemplate, Procedure<fixture::kInnerA, kKindNestedPage>, fixture::kInnerA, -3,
     0},
    {kLeftOutTemplate, Procedure<kLeftOutPage, kKindNestedPage>, kLeftOutPage, -3, 0},
    {fixture::kInnerBTemplate, Procedure<fixture::kInnerB, kKindNestedPage>, fixture::kInnerB, -3,
     0},
};
// The 3 is the length of kNestedPages. The start page is given by template and not by position:
// with page 39 left out, Inner B moves from the third tab to the second and is still the one shown
// first.
constexpr NestedSheetAction kNestedData = {kNestedPages,  3, fixture::kInnerBTemplate, 1, 0x9010,
                                           kSheetCaption, 0};
// Neither the model nor the resources give this one a caption.
constexpr NestedSheetAction kNoCaptionData = {kNestedPages, 3, fixture::kInnerBTemplate, 1, 0x9010,
                                              59999,        0};

// Files: folder + name into the form-file setting (at most 128 characters), the name into the
// job name (24 characters), the path into the one-time file (128 characters).
constexpr FileDialogAction kOpenData = {kFilterText,
                                        kFilterPattern,
                                        1,
                                        24,
                                        128,
                                        128,
                                        kLengthMessage,
                                        0,
                                        0,
                                        kStartFolder,
                                        0,
                                        kFileTitle,
                                        -1,
                                        kFileExtension,
                                        nullptr,
                                        setting::kDocPropFile,
                                        setting::kJobName,
                                        setting::kOneTimeFile,
                                        kFileCutExtension,
                                        nullptr,
                                        nullptr};
// The save button stores the path alone.
constexpr FileDialogAction kSaveData = {-3,
                                        -3,
                                        0,
                                        24,
                                        128,
                                        128,
                                        kLengthMessage,
                                        0,
                                        0,
                                        -3,
                                        0,
                                        -3,
                                        OFN_OVERWRITEPROMPT,
                                        -3,
                                        nullptr,
                                        0,
                                        0,
                                        setting::kOneTimeFile,
                                        0,
                                        nullptr,
                                        nullptr};

// A document button's data is the address of a string id, so the id needs an object that lives as
// long as the action.
constexpr int kWebId = kWebAddress;
// The kind decides how the untyped data pointer after it is read: a sub-dialog expects a
// SubDialogAction, a nested sheet a NestedSheetAction, a file button a FileDialogAction and a
// document button an int. The compiler accepts any pointer there, so a wrong pairing shows only at
// run time.
constexpr ButtonAction kMoreAction = {kButtonSubDialog, &kCopiesData};
constexpr ButtonAction kNestedAction = {kButtonNestedSheet, &kNestedData};
constexpr ButtonAction kRestoreAction = {kButtonRestoreDefaults, nullptr};
constexpr ButtonAction kOpenAction = {kButtonOpenFile, &kOpenData};
constexpr ButtonAction kSaveAction = {kButtonSaveFile, &kSaveData};
constexpr ButtonAction kNothingAction = {kButtonNothing, nullptr};
// 11 is the first number past the known kinds, which end at 10, so this button tests what happens
// to a kind nobody handles.
constexpr ButtonAction kOtherAction = {11, nullptr};
constexpr ButtonAction kHelpAction = {kButtonHelp, nullptr};
constexpr ButtonAction kWebAction = {kButtonDocument, &kWebId};
// These two end the modal dialog, and its recorded answer is the button's kind, kButtonOk or
// kButtonCancel, not IDOK or IDCANCEL.
constexpr ButtonAction kOkAction = {kButtonOk, nullptr};
constexpr ButtonAction kCancelAction = {kButtonCancel, nullptr};

constexpr SettingBinding kColourBinding[] = {{setting::kColorMode, 3}};
// The page's edit 3512 and the dialog's edit 3521 share this binding. That is how a number set in
// the sub-dialog can be looked for in the page's own control after OK.
constexpr SettingBinding kCopiesBinding[] = {{setting::kCopies, 3}};

// A button is bound to no setting and names no procedure of its own, where the bound controls name
// BoundControl. Its behaviour therefore comes from the control type table, and the action travels
// in typeData.
constexpr DialogItem Button(int id, const ButtonAction* action) {
    return {id, 0, nullptr, kControlPushButton, nullptr, action, -3, -3, nullptr};
}

// The number of rows is repeated by hand in kButtonsLayout, so a new button needs the count there
// raised as well; ItemOf searches the array itself and needs no change.
constexpr DialogItem kButtonItems[] = {
    {kColourCombo, 1, kColourBinding, fixture::kCombo, BoundControl, nullptr, 3500, -3, nullptr},
    {kCopiesEdit, 1, kCopiesBinding, fixture::kEdit, BoundControl, nullptr, 3511, -3, nullptr},
    Button(kMoreButton, &kMoreAction),
    Button(kNestedButton, &kNestedAction),
    Button(kRestoreButton, &kRestoreAction),
    Button(kOpenButton, &kOpenAction),
    Button(kSaveButton, &kSaveAction),
    Button(kNothingButton, &kNothingAction),
    Button(kOtherButton, &kOtherAction),
    Button(kHelpButton, &kHelpAction),
    Button(kWebButton, &kWebAction),
};
// Only IDOK and IDCANCEL are listed as buttons. The ids 1090, 1091, 1092 and 1341 have to stay
// out, because TheStandardButtonsActInEveryDialog clicks them as buttons that this dialog does not
// list.
constexpr DialogItem kCopiesItems[] = {
    {kDialogCopies, 1, kCopiesBinding, fixture::kEdit, BoundControl, nullptr, 3522, -3, nullptr},
    Button(IDOK, &kOkAction),
    Button(IDCANCEL, &kCancelAction),
};
// The page has no control of its own to bind; its single row is the dialog itself, so that the
// registry has a layout for index 39.
constexpr DialogItem kLeftOutItems[] = {
    {kDialogItself, 0, nullptr, 0, fixture::Recorder, nullptr, -3, -3, nullptr},
};

// The number after the item array is its length: 11 here, 3 for the copies dialog and 1 for the
// left-out page.
constexpr DialogLayout kButtonsLayout = {kButtonItems, 11,      kTabPageHelpContext,
                                         nullptr,      nullptr, 0};
constexpr DialogLayout kCopiesLayout = {kCopiesItems, 3, 3080, nullptr, nullptr, 0};
constexpr DialogLayout kLeftOutLayout = {kLeftOutItems, 1, 8888, nullptr, nullptr, 0};
// The sub-dialog entries carry no descriptor, since they are opened through the
// SubDialogDescriptor of the action. Only the page itself, in kButtonsEntry, has a
// DialogDescriptor.
constexpr DialogEntry kCopiesEntry = {kCopiesDialog, &kCopiesLayout, nullptr};
constexpr DialogEntry kLeftOutEntry = {kLeftOutPage, &kLeftOutLayout, nullptr};
// Everything the page's buttons can open is listed here, and kButtonsDescriptor repeats the length
// as 4. SetUp registers the same four entries with the page, so an added dialog belongs in both
// lists.
constexpr const DialogEntry* kButtonSubDialogs[] = {&kCopiesEntry, &fixture::kInnerAEntry,
                                                    &kLeftOutEntry, &fixture::kInnerBEntry};
const DialogDescriptor kButtonsDescriptor = {kButtonsTemplate,
                                             Procedure<kButtonsPage, kKindTabPage>,
                                             kButtonsPage,
                                             -3,
                                             0,
                                             kButtonSubDialogs,
                                             4};
const DialogEntry kButtonsEntry = {kButtonsPage, &kButtonsLayout, &kButtonsDescriptor};

// Searches the page's items only, not those of the copies dialog. Callers read typeData from the
// result without a check, so they may ask only for ids listed in kButtonItems; any other id gives
// null.
const DialogItem* ItemOf(int controlId) {
    for (const DialogItem& item : kButtonItems)
        if (item.controlId == controlId) return &item;
    return nullptr;
}

// Reads at most 127 characters and gives an empty string for a window without a caption. The
// nested-sheet test tells its pages apart by this text.
std::u16string Caption(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

// An unset and an empty variable both lead to the folder under the system's temporary directory. A
// folder that already exists is kept with its pictures, and one that cannot be created throws,
// which fails the test that asked.
std::filesystem::path PictureFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    std::filesystem::path dir = chosen && *chosen
                                    ? std::filesystem::path(chosen)
                                    : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// The page scripts capture nothing and hand their findings out through function statics. Statics
// outlive a test and each pass of a case loop, so a vector that a script appends to is cleared
// before the page runs.
class PushButtons : public SheetTest {
  protected:
    void SetUp() override {
        // The base fixture goes first because the steps below replace parts of what it set up: the
        // resource module and the registry in state_.
        SheetTest::SetUp();
        // The buttons open their dialogs from the resource module: the module with the
        // fixture's templates and strings added stands in its place.
        Sys_ReleaseResourceModule();
        DWORD error = 0;
        // The old module has to be released before this, so that the next Sys_GetResourceInstance
        // loads the file installed here and does not go on with the one already held.
        ASSERT_TRUE(plat::InstallModule(
            VQ_BUTTON_RESOURCES, std::u16string(plat::kDriverFolder) + u"vqprnres.xrs", &error));
        // Loading one of the fixture's own strings proves that the exchange worked. Without this
        // check a failed exchange would show up much later, for example as a nested sheet that
        // stays closed for want of a caption.
        WCHAR caption[32] = {};
        ASSERT_GT(LoadStringW(Sys_GetResourceInstance(), kSheetCaption, caption, 32), 0);
        // The pointer in state_ is about to be overwritten, so the registry it holds is destroyed
        // first. The new one knows the page and the four dialogs it opens, hence the 5.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kButtonsEntry, &kCopiesEntry, &fixture::kInnerAEntry,
                                        &kLeftOutEntry, &fixture::kInnerBEntry};
        state_.registry = Sht_CreateRegistry(entries, 5);
        ASSERT_NE(state_.registry, nullptr);
        // The tests count recorded calls exactly, so anything recorded during the setup is
        // dropped. After one RunPage with no dialog opened, the list holds just the sheet itself.
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        // The file dialog script is global to the platform layer and would otherwise still answer
        // file dialogs of the next test.
        plat::SetFileDialogScript(nullptr);
        SheetTest::TearDown();
    }
    // Opens a sheet with the buttons page as its only page, so dlg::Page(sheet, 0) is that page.
    // The script runs inside this call and closes the sheet itself; what it saw is checked after
    // the return.
    INT_PTR RunPage(plat::DialogScript script) {
        return RunPages({&kButtonsDescriptor}, std::move(script));
    }
    // The type must be a two-byte one, since the value is passed as a SHORT: kDdmInt16 for copies
    // and paper, kDdmUint16 for the tray. A failed ASSERT leaves this helper only, and the calling
    // test goes on.
    static void SetInt(SettingsSnapshot* snapshot, WORD ddmid, WORD type, SHORT value) {
        ASSERT_EQ(Ddm_SetValue(ddmid, snapshot->settings, snapshot->printerData, type, sizeof value,
                               &value),
                  kDdmOk);
    }
    // A setting that cannot be read gives a marker instead of an empty string, so an expectation
    // of "" cannot pass by a failed read.
    static std::u16string Text(const SettingsSnapshot& snapshot, WORD ddmid) {
        const WCHAR* text = Ddm_GetTypedText(snapshot.settings, snapshot.printerData, ddmid);
        return text ? std::u16string(text) : std::u16string(u"<unreadable>");
    }
    // A click's context on the live page, as the dispatch makes it.
    static MessageContext ContextOf(HWND page, HWND sheet) {
        // With a context of its own a test can read what a real click keeps inside the dispatch:
        // the action's result, the kind left behind and the changedSettings list. That list
        // belongs to the test afterwards and is freed with GlobalFree.
        MessageContext context{};
        Sht_InitContext(&context, page, sheet, kButtonsPage, WM_COMMAND, kKindTabPage);
        return context;
    }
    // Gives copies in the order of the calls. The outer sheet is recorded as a PropertySheet too,
    // so a nested sheet adds a second entry of that kind.
    static std::vector<plat::ModalCall> CallsOf(plat::ModalKind kind) {
        std::vector<plat::ModalCall> found;
        for (const plat::ModalCall& call : plat::ModalCalls())
            if (call.kind == kind) found.push_back(call);
        return found;
    }
};

}  // namespace

TEST_F(PushButtons, TheControlTableGivesTheButtonsTheirBehaviour) {
    // The items built by Button() name no procedure, so every click in these tests reaches the
    // push-button code through this table entry.
    EXPECT_EQ(Ctl_FindControlType(kControlPushButton), Ctl_PushButtonBehaviour);
}

// Kind 7, kinds above 10 and help (which opens no help window) leave the settings, open no
// dialog or box, and end with no action in progress.
TEST_F(PushButtons, NothingHelpAndUnknownKindsDoNothing) {
    static std::vector<std::pair<int, INT_PTR>> answers;
    static std::vector<int> kindsAfter;
    static bool unchanged = true;
    answers.clear();
    kindsAfter.clear();
    unchanged = true;
    SheetSession* session = session_;
    static SheetSession* s;
    s = session;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        // Keeps the whole container, so that a change to any setting is noticed and not only to
        // those bound to a control.
        std::vector<BYTE> before(s->current.settings,
                                 s->current.settings + kSettingsContainerBytes);
        // Each button is tried twice: by a direct call, which shows the return value and the kind
        // left in the context, and by a click through the window, which goes the way of a real
        // user.
        for (int id : {kNothingButton, kOtherButton, kHelpButton}) {
            MessageContext context = ContextOf(page, sheet);
            answers.push_back(
                {id, Ctl_PushButtonBehaviour(&context, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0,
                                             ItemOf(id), ItemOf(id)->typeData)});
            kindsAfter.push_back(context.buttonActionKind);
            dlg::Click(page, id);
        }
        unchanged = std::memcmp(before.data(), s->current.settings, kSettingsContainerBytes) == 0;
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answers, (std::vector<std::pair<int, INT_PTR>>{
                           {kNothingButton, 0}, {kOtherButton, 0}, {kHelpButton, 0}}));
    EXPECT_EQ(kindsAfter, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(plat::ModalCalls().size(), 1u);  // the sheet itself
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// OK copies the sub-dialog's settings back and the page shows them; Cancel discards them.
TEST_F(PushButtons, ASubDialogWorksOnACopyThatOkKeepsAndCancelDiscards) {
    static std::vector<std::u16string> shown;
    static std::vector<LONG> pageCopiesDuring;
    static bool applyEnabled = false;
    static std::string picture;
    shown.clear();
    pageCopiesDuring.clear();
    applyEnabled = false;
    picture = (PictureFolder() / "button_subdialog.png").string();
    static SheetSession* opener;
    opener = session_;
    // One script serves both windows. The click on kMoreButton opens the dialog and runs this
    // script again, nested, before the click returns; the template name tells the two runs apart.
    RunPage([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#9141") {
            SettingsSnapshot& copy = Sht_GetWindowSession(window)->current;
            LONG copies = 0;
            Ddm_GetInt(setting::kCopies, opener->current.settings, opener->current.printerData,
                       &copies);
            pageCopiesDuring.push_back(copies);
            // In the first dialog shown is still empty, so it sets 7 and leaves with OK. By the
            // second it holds one entry, so that one sets 9 and cancels. The page has to read "7"
            // both times; a "9" would mean that Cancel kept the copy.
            const SHORT value = shown.empty() ? 7 : 9;
            Ddm_SetValue(setting::kCopies, copy.settings, copy.printerData, kDdmInt16, sizeof value,
                         &value);
            if (shown.empty()) {
                EXPECT_TRUE(plat::WriteWindowPng(window, picture));
                dlg::Click(window, IDOK);
            } else {
                dlg::Click(window, IDCANCEL);
            }
            return;
        }
        HWND page = dlg::Page(window, 0);
        dlg::Click(page, kMoreButton);
        shown.push_back(dlg::Text(page, kCopiesEdit));
        // Read between the two dialogs, so it is the first one's OK that has to have enabled
        // Apply, not anything the second one did.
        applyEnabled = dlg::Enabled(GetDlgItem(window, IDC_PS_APPLYNOW));
        dlg::Click(page, kMoreButton);
        shown.push_back(dlg::Text(page, kCopiesEdit));
        dlg::PressCancel(window);
    });
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"7", u"7"}));
    // The page's own settings stay as they were while the dialog is open.
    EXPECT_EQ(pageCopiesDuring, (std::vector<LONG>{1, 7}));
    EXPECT_TRUE(applyEnabled);
    const auto dialogs = CallsOf(plat::ModalKind::Dialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].answer, kButtonOk);
    EXPECT_EQ(dialogs[1].answer, kButtonCancel);
    EXPECT_FALSE(dialogs[0].forced || dialogs[1].forced);
}

// What the user changed on the page before the click stays the page's: through a refused page
// exit (the dialog does not open and the page shows its settings again) and through the
// dialog's Cancel and OK, both in the settings and on the page's control.
TEST_F(PushButtons, ASubDialogKeepsThePagesEarlierChanges) {
    // The setting and the combo's row are noted as a pair, because either could be lost alone: the
    // value kept while the control shows an old row, or the reverse. The defaulted comparison lets
    // whole vectors be compared.
    struct Seen {
        LONG colour;
        LRESULT row;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> seen;
    static LONG chosen;
    static LRESULT chosenRow;
    seen.clear();
    static SheetSession* opener;
    opener = session_;
    static int dialogs;
    dialogs = 0;
    RunPage([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#9141") {
            // The first dialog that really opens is cancelled and the second closed with OK. The
            // refused click opens none and so does not advance the counter.
            dlg::Click(window, dialogs++ == 0 ? IDCANCEL : IDOK);
            return;
        }
        HWND page = dlg::Page(window, 0);
        HWND combo = GetDlgItem(page, kColourCombo);
        const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // Picks a row other than the current one, 1 when row 0 is selected and 0 otherwise, so the
        // user's change is a real one whatever the model's default is.
        dlg::ChooseEntry(combo, row == 0 ? 1 : 0);
        chosenRow = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        Ddm_GetInt(setting::kColorMode, opener->current.settings, opener->current.printerData,
                   &chosen);
        const auto note = [&] {
            LONG colour = -1;
            Ddm_GetInt(setting::kColorMode, opener->current.settings, opener->current.printerData,
                       &colour);
            seen.push_back({colour, SendMessageW(combo, CB_GETCURSEL, 0, 0)});
        };
        // Makes the copies edit answer the page's leave notification with a refusal, so the first
        // click has to stop before opening the dialog. The answers are cleared after it, or the
        // next two clicks would be refused as well.
        fixture::g_answers[{kCopiesEdit, static_cast<UINT>(PSN_KILLACTIVE)}] = 1;
        dlg::Click(page, kMoreButton);
        note();
        fixture::g_answers.clear();
        dlg::Click(page, kMoreButton);
        note();
        dlg::Click(page, kMoreButton);
        note();
        dlg::PressCancel(window);
    });
    ASSERT_EQ(dialogs, 2);  // not opened while the page refused to be left
    // If the chosen colour equalled the one the sheet opened with, a page that lost the user's
    // change would look the same as one that kept it.
    EXPECT_NE(chosen, Of(opened_, setting::kColorMode));
    EXPECT_EQ(seen, (std::vector<Seen>(3, Seen{chosen, chosenRow})));
}

// The standard buttons answer in a dialog that lists none of them.
// The standard buttons answer in a dialog that lists none of them: OK and Close end it, About
// (help) shows nothing, Restore Defaults resets the dialog's copy of the settings.
TEST_F(PushButtons, TheStandardButtonsActInEveryDialog) {
    struct Case {
        int id;
        INT_PTR answer;  // kLeftOpen: the script ends it afterwards
    };
    // An end value of the script's own, for buttons that leave the dialog open: the script then
    // ends the dialog with 77 so that the run can go on to the next case.
    static constexpr INT_PTR kLeftOpen = 77;
    static const Case cases[] = {
        {1092, kButtonOk}, {1091, kButtonCancel}, {1341, kLeftOpen}, {1090, kLeftOpen}};
    // Shared by the two nested runs of the script: the page's loop sets it, and the dialog opened
    // by that pass reads its case from it.
    static size_t at;
    static LONG copiesAfterRestore;
    at = 0;
    copiesAfterRestore = -1;
    RunPage([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#9141") {
            SettingsSnapshot& copy = Sht_GetWindowSession(window)->current;
            // Four differs from the number of copies the sheet opened with, so the reset by button
            // 1090 can be seen. The value is read back before EndDialog, while the dialog is still
            // open.
            const SHORT four = 4;
            Ddm_SetValue(setting::kCopies, copy.settings, copy.printerData, kDdmInt16, sizeof four,
                         &four);
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(cases[at].id, BN_CLICKED), 0);
            if (cases[at].id == 1090)
                Ddm_GetInt(setting::kCopies, copy.settings, copy.printerData, &copiesAfterRestore);
            if (cases[at].answer == kLeftOpen) EndDialog(window, kLeftOpen);
            return;
        }
        HWND page = dlg::Page(window, 0);
        for (at = 0; at < std::size(cases); ++at)
            dlg::Click(page, kMoreButton);
        dlg::PressCancel(window);
    });
    const auto dialogs = CallsOf(plat::ModalKind::Dialog);
    ASSERT_EQ(dialogs.size(), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ(dialogs[n].answer, cases[n].answer) << cases[n].id;
    EXPECT_EQ(copiesAfterRestore, Of(opened_, setting::kCopies));
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// The nested sheet: its caption, no Apply button, the start page, and the page of dialog 39 left
// out with capability bit 51.
TEST_F(PushButtons, ANestedSheetLeavesOutDialog39WithCapability51) {
    struct Case {
        bool capability51;
        std::vector<std::u16string> pages;
    };
    const Case cases[] = {{false, {u"Inner A", u"Left out", u"Inner B"}},
                          {true, {u"Inner A", u"Inner B"}}};
    for (const Case& c : cases) {
        // Capabilities are held in 32-bit words, so bit 51 is bit 51 - 32 = 19 of word 1, the
        // value 0x80000. The assignment sets the entire word, and the case without the capability
        // clears it again.
        state_.capabilities[1] = c.capability51 ? (1u << (51 - 32)) : 0;
        static std::vector<std::u16string> pages;
        static std::u16string start;
        static std::u16string caption;
        static bool applyShown = true;
        static bool pictured;
        pages.clear();
        pictured = c.capability51;
        plat::ClearModalCalls();
        RunPage([](HWND window, const plat::ModalCall& call) {
            // The outer and the nested sheet are both property sheets and run the same script, so
            // only the caption tells them apart. The outer one falls through to the click that
            // opens the nested one.
            if (call.kind == plat::ModalKind::PropertySheet &&
                call.caption != u"Office Printing Preferences") {
                caption = call.caption;
                // Taken before the loop below selects other tabs, since afterwards the current
                // page would be the last one visited.
                start = Caption(dlg::CurrentPage(window));
                HWND apply = GetDlgItem(window, IDC_PS_APPLYNOW);
                // A missing Apply button and a hidden one both count as not shown.
                applyShown = apply && IsWindowVisible(apply);
                const int count = static_cast<int>(SendMessageW(
                    reinterpret_cast<HWND>(SendMessageW(window, PSM_GETTABCONTROL, 0, 0)),
                    TCM_GETITEMCOUNT, 0, 0));
                for (int n = 0; n < count; ++n) {
                    // A property sheet creates a page when it is first shown, so each tab is
                    // selected before its page is asked for its caption.
                    dlg::SelectTab(window, n);
                    pages.push_back(Caption(dlg::Page(window, n)));
                }
                if (pictured) {
                    EXPECT_TRUE(plat::WriteWindowPng(
                        window, (PictureFolder() / "button_nested_sheet.png").string()));
                }
                dlg::PressOk(window);
                return;
            }
            dlg::Click(dlg::Page(window, 0), kNestedButton);
            dlg::PressCancel(window);
        });
        EXPECT_EQ(pages, c.pages) << c.capability51;
        EXPECT_EQ(start, u"Inner B");
        EXPECT_EQ(caption, u"Button sheet");
        EXPECT_FALSE(applyShown);
    }
}

TEST_F(PushButtons, ANestedSheetWithoutACaptionIsNotShown) {
    static int answer = 0;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = ContextOf(page, sheet);
        const ButtonAction action = {kButtonNestedSheet, &kNoCaptionData};
        // The call below goes past the button action, so the test makes the session itself, from
        // the page's current settings, and destroys it again although no sheet was shown.
        SheetSession* session = Sht_CreateSession(page, Sht_GetWindowState(page),
                                                  &Sht_GetWindowSession(page)->current, nullptr);
        answer = Sht_OpenNestedSheet(page, &context, ItemOf(kNestedButton), &action, session);
        Sht_DestroySession(&session);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(CallsOf(plat::ModalKind::PropertySheet).size(), 1u);  // the outer sheet only
}

// Only a web address or a document of the driver folder is opened; a program, a path that
// climbs out of the folder, or a text that cannot be loaded opens nothing.
TEST_F(PushButtons, ADocumentButtonOpensOnlyWebAddressesAndDriverDocuments) {
    struct Case {
        int id;
        const char16_t* opened;  // null: nothing
    };
    // The guide is a file of the driver folder.
    const std::u16string guide = std::u16string(plat::kDriverFolder) + u"guide.pdf";
    HANDLE file = CreateFileW(guide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const Case cases[] = {{kWebAddress, u"http://192.168.0.10/"},
                          {kGuideName, guide.c_str()},
                          {kProgramName, nullptr},
                          {kClimbingPath, nullptr},
                          {59999, nullptr}};
    for (const Case& c : cases) {
        plat::ClearModalCalls();
        // No page is running here: for a document button the context needs only the model, and the
        // window and session fields stay null.
        MessageContext context{};
        context.model = state_.model;
        // The action takes the address of the case's id, which stays valid because cases outlives
        // the loop. The last id, 59999, has no string behind it and stands for the text that
        // cannot be loaded.
        const ButtonAction action = {kButtonDocument, &c.id};
        EXPECT_EQ(
            Sht_RunButtonAction(&context, WM_COMMAND, 0, nullptr, ItemOf(kWebButton), &action), 0);
        const auto calls = CallsOf(plat::ModalKind::ShellExecute);
        if (!c.opened) {
            EXPECT_TRUE(calls.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.id;
        EXPECT_EQ(calls[0].caption, c.opened);
        EXPECT_EQ(calls[0].text, u"open");
    }
}

// Restore: the page's settings go back to the model's defaults and the page shows them.
TEST_F(PushButtons, RestoreDefaultsResetsThePageAndShowsIt) {
    const LONG defaultCopies = Of(opened_, setting::kCopies);
    // Five differs from the default, so the edit's text before and after the click tells whether
    // the restore reached the control.
    SetInt(&session_->current, setting::kCopies, kDdmInt16, 5);
    static std::u16string before;
    static std::u16string after;
    static int result = -1;
    static std::string picture;
    picture = (PictureFolder() / "button_page_after_restore.png").string();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        before = dlg::Text(page, kCopiesEdit);
        MessageContext context = ContextOf(page, sheet);
        Sht_RunButtonAction(&context, WM_COMMAND, 0, nullptr, ItemOf(kRestoreButton),
                            &kRestoreAction);
        result = Sht_GetActionResult(&context);
        // The refresh reads the list of changed settings, so the list is freed only after it. The
        // direct call to the action does not refresh by itself, and without this line the edit
        // would still show "5".
        Sht_RefreshDialog(&context, context.changedSettings);
        if (context.changedSettings) GlobalFree(context.changedSettings);
        after = dlg::Text(page, kCopiesEdit);
        EXPECT_TRUE(plat::WriteWindowPng(page, picture));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(before, u"5");
    // Builds the expected text from one digit, which holds for defaults from 0 to 9: a default of
    // 1 gives "1".
    EXPECT_EQ(after, std::u16string(1, static_cast<char16_t>(u'0' + defaultCopies)));
}

// Legal from tray 3 breaks a rule that the defaults of the page do not touch: the restore
// resets the tray too and asks. Cancel leaves every setting as before the click (result 2);
// OK keeps the defaults with the paper and tray the rules reset, and the refresh names them.
TEST_F(PushButtons, RestoreAsksForTheFollowUpChangesAndCancelKeepsEverySetting) {
    struct Case {
        int answer;
        int result;
        bool restored;
    };
    const Case cases[] = {{IDCANCEL, 2, false}, {IDOK, 1, true}};
    for (const Case& c : cases) {
        // Each case starts from the settings as they were opened, since the OK and Cancel runs
        // leave different ones behind.
        Sht_CopySnapshot(&session_->current, &opened_);
        SetInt(&session_->current, setting::kCopies, kDdmInt16, 3);
        SetInt(&session_->current, setting::kPaperSize, kDdmInt16, modelgen::kSampleLegal);
        SetInt(&session_->current, setting::kInputTray, kDdmUint16, modelgen::kSampleTray3);
        static std::vector<BYTE> before;
        static std::vector<BYTE> after;
        static std::vector<WORD> refreshed;
        static int result;
        static LONG copies;
        static LONG tray;
        before.assign(session_->current.settings,
                      session_->current.settings + kSettingsContainerBytes);
        refreshed.clear();
        plat::ClearMessageBoxCalls();
        // Exactly one answer is queued, for the single question the restore may ask; the check on
        // the number of boxes below goes with it.
        plat::SetMessageBoxAnswers({c.answer});
        RunPage([](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            MessageContext context = ContextOf(page, sheet);
            Sht_RunButtonAction(&context, WM_COMMAND, 0, nullptr, ItemOf(kRestoreButton),
                                &kRestoreAction);
            result = Sht_GetActionResult(&context);
            Sht_GetSetting(&context, setting::kCopies, &copies);
            Sht_GetSetting(&context, setting::kInputTray, &tray);
            after.assign(context.settings, context.settings + kSettingsContainerBytes);
            // The list ends with a zero id and may also be null, which is how a cancelled restore
            // can report nothing to refresh. Both give an empty vector.
            for (const WORD* id = context.changedSettings; id && *id; ++id)
                refreshed.push_back(*id);
            if (context.changedSettings) GlobalFree(context.changedSettings);
            dlg::PressCancel(sheet);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
        // The low four bits of a message box type hold its button set, so the icon and other flags
        // do not disturb the comparison.
        EXPECT_EQ(plat::MessageBoxCalls()[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
        if (!c.restored) {
            EXPECT_TRUE(before == after);
            EXPECT_TRUE(refreshed.empty());
            continue;
        }
        EXPECT_EQ(copies, Of(opened_, setting::kCopies));
        EXPECT_EQ(tray, Of(opened_, setting::kInputTray));
        for (WORD id : {setting::kCopies, setting::kInputTray, setting::kPaperSize})
            EXPECT_NE(std::find(refreshed.begin(), refreshed.end(), id), refreshed.end()) << id;
    }
}

// The open button stores folder + name, the name and the path without the extension; the save
// button the path alone. Each runs its own kind of file dialog with the action's texts.
TEST_F(PushButtons, AChosenFileIsStoredInTheSettingsTheActionNames) {
    struct Case {
        int button;
        plat::ModalKind kind;
        const char16_t* chosen;
        const char16_t* title;
        const char16_t* folderAndName;
        const char16_t* name;
        const char16_t* path;
    };
    const Case cases[] = {
        {kOpenButton, plat::ModalKind::OpenFile, u"C:\\Forms\\letter.txt", u"Choose a file",
         u"C:\\Forms\\letter", u"letter", u"C:\\Forms\\letter"},
        {kSaveButton, plat::ModalKind::SaveFile, u"C:\\Out\\report.prn", u"", u"", u"",
         u"C:\\Out\\report.prn"},
    };
    for (const Case& c : cases) {
        // Puts back the opened settings, so the texts the open button stored cannot be taken for
        // results of the save button.
        Sht_CopySnapshot(&session_->current, &opened_);
        plat::ClearModalCalls();
        static const Case* now;
        now = &c;
        plat::SetFileDialogScript(
            [](const plat::ModalCall&) -> std::optional<std::u16string> { return now->chosen; });
        RunPage([](HWND sheet, const plat::ModalCall&) {
            dlg::Click(dlg::Page(sheet, 0), now->button);
            dlg::PressOk(sheet);
        });
        const auto files = CallsOf(c.kind);
        ASSERT_EQ(files.size(), 1u) << c.button;
        EXPECT_EQ(files[0].caption, c.title);
        // For the save button the first two texts stay empty, because its action has 0 where the
        // open action names a setting for them. For the open button "C:\Forms\letter.txt" loses
        // ".txt" before it is stored.
        EXPECT_EQ(Text(session_->current, setting::kDocPropFile), c.folderAndName);
        EXPECT_EQ(Text(session_->current, setting::kJobName), c.name);
        EXPECT_EQ(Text(session_->current, setting::kOneTimeFile), c.path);
        EXPECT_TRUE(plat::MessageBoxCalls().empty());
    }
}

// A name longer than the setting that receives it is refused with the length message and the
// dialog is offered again; Cancel then leaves the settings as they were.
TEST_F(PushButtons, AChosenNameLongerThanItsSettingIsRefused) {
    static int offered;
    offered = 0;
    plat::SetFileDialogScript([](const plat::ModalCall&) -> std::optional<std::u16string> {
        // Thirty letters exceed the 24 characters of the job name, while the full path, 9 + 30 + 4
        // = 43 characters, is well within 128. So it is the name's limit that refuses the choice.
        // The second offer is answered with no file, which is a Cancel.
        if (offered++ == 0) return u"C:\\Forms\\" + std::u16string(30, u'n') + u".txt";
        return std::nullopt;
    });
    static int result;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = ContextOf(page, sheet);
        Sht_RunButtonAction(&context, WM_COMMAND, 0, nullptr, ItemOf(kOpenButton), &kOpenAction);
        result = Sht_GetActionResult(&context);
        dlg::PressOk(sheet);
    });
    // 2 is the result of an action the user cancelled, the same as for a restore answered with
    // Cancel.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(offered, 2);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    // Outside dialog 17 the message's first two numbers are 1 and the folder limit.
    EXPECT_EQ(boxes[0].text, u"The name is not valid. Use 1 to 128 characters.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    for (WORD id : {setting::kDocPropFile, setting::kJobName, setting::kOneTimeFile})
        EXPECT_EQ(Text(session_->current, id), Text(opened_, id)) << id;
}

// The folder setting is the initial folder only when the process can enter it; otherwise the
// action's resource folder is. Flags -1 stand for the four default flags.
TEST_F(PushButtons, AFolderTheProcessCannotEnterIsNotTheInitialFolder) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr));
    struct Case {
        const char16_t* setting;
        const char16_t* initial;
    };
    // Only C:\Forms is made by this test. C:\Nowhere fails because it cannot be entered and the
    // empty text because it names nothing, and both fall back to the action's folder.
    const Case cases[] = {{u"C:\\Forms", u"C:\\Forms"},
                          {u"C:\\Nowhere", u"C:\\Forms\\Start"},
                          {u"", u"C:\\Forms\\Start"}};
    for (const Case& c : cases) {
        const WCHAR* text = c.setting;
        // A text setting takes the address of the text pointer and a size in bytes with the
        // terminator: "C:\Forms" has 8 characters, so (8 + 1) * 2 = 18.
        ASSERT_EQ(
            Ddm_SetValue(setting::kDocPropFile, session_->current.settings,
                         session_->current.printerData, kDdmText, (lstrlenW(text) + 1) * 2, &text),
            kDdmOk);
        MessageContext context{};
        context.settings = session_->current.settings;
        context.printerData = session_->current.printerData;
        context.model = state_.model;
        // The state is allocated zeroed, so fields that the preparation leaves alone are null. The
        // test owns it and frees the initial folder first, because the pointer to it lies inside
        // the state.
        auto* dialog = static_cast<FileDialogState*>(GlobalAlloc(GPTR, sizeof(FileDialogState)));
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(
            Sht_PrepareFileDialog(nullptr, &context, ItemOf(kOpenButton), &kOpenAction, dialog), 1);
        ASSERT_NE(dialog->dialog.lpstrInitialDir, nullptr) << std::u16string(c.setting).size();
        EXPECT_EQ(std::u16string(dialog->dialog.lpstrInitialDir), c.initial);
        EXPECT_EQ(dialog->dialog.Flags, static_cast<DWORD>(OFN_NONETWORKBUTTON | OFN_PATHMUSTEXIST |
                                                           OFN_HIDEREADONLY | OFN_READONLY));
        // 152 bytes is the size of OPENFILENAMEW in a 64-bit process.
        EXPECT_EQ(dialog->dialog.lStructSize, 152u);
        EXPECT_EQ(std::u16string(dialog->dialog.lpstrFilter), u"Text files");
        // The filter is a pair of strings, each with its own terminator. "Text files" has 10
        // characters, so its terminator is at 10 and the pattern starts at 11.
        EXPECT_EQ(std::u16string(dialog->dialog.lpstrFilter + 11), u"*.txt");
        GlobalFree(dialog->initialFolder);
        GlobalFree(dialog);
    }
}

TEST(FolderVariables, AVariableEndsTheTextWithItsExpansion) {
    WCHAR system[MAX_PATH + 1] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
    const std::u16string sys(system);
    // Three characters of drive and 256 letters make 259, which fit with their terminator. Adding
    // "\more" makes 264 and leaves no room for the terminator, and adding "%SYSTEM%" makes 267.
    const std::u16string long259 = u"C:\\" + std::u16string(256, u'f');
    const std::u16string long264 = long259 + u"\\more";
    const std::u16string longVariable = long259 + u"%SYSTEM%";
    struct Case {
        const char16_t* text;
        std::optional<std::u16string> expanded;
    };
    // What follows a variable is dropped: "%DRIVER%\x" gives the driver folder without "\x". Names
    // are matched by case, so "%icm%" is unknown, and an unknown, empty or unclosed name fails
    // instead of being kept as plain text.
    const Case cases[] = {
        {u"%ICM%\\Profiles", sys + u"\\Spool\\Drivers\\Color"},
        {u"%SYSTEM%", sys},
        {u"%DRIVER%\\x", sys + u"\\Spool\\Drivers\\x64\\3"},
        {u"C:\\Plain\\Folder", u"C:\\Plain\\Folder"},
        {u"%icm%", std::nullopt},
        {u"%%", std::nullopt},
        {u"%ICM", std::nullopt},
        {u"%WINDIR%", std::nullopt},
        // The text and its expansion are held in 264 characters.
        {long259.c_str(), long259},
        {long264.c_str(), std::nullopt},
        {longVariable.c_str(), std::nullopt},
    };
    for (const Case& c : cases) {
        // On success the function hands over a buffer that the caller frees with GlobalFree.
        // Starting from null lets the loop free whatever was returned, for failing cases too.
        WCHAR* out = nullptr;
        const int ok = Sht_ExpandFolderPath(c.text, &out);
        EXPECT_EQ(ok, c.expanded ? 1 : 0) << std::u16string(c.text).size();
        if (c.expanded && out) {
            EXPECT_EQ(std::u16string(out), *c.expanded);
        }
        if (out) GlobalFree(out);
    }
}

// A DDMID of the second list stays only when the rules moved it away from its reference value.
TEST_F(PushButtons, FilteredIdsKeepOnlyTheSecondListsChangedOnes) {
    SettingsSnapshot& now = session_->current;
    SetInt(&now, setting::kCopies, kDdmInt16, 4);
    WORD ids[] = {setting::kPaperSize, setting::kCopies, setting::kDuplex};
    const WORD second[] = {setting::kCopies, setting::kDuplex, 0};
    int count = 3;
    // The list is filtered in place and the count lowered. Paper size is not in the second list
    // and stays, copies moved to 4 and stays, duplex equals its reference and goes, so 3 ids
    // become 2.
    ASSERT_EQ(Sht_FilterChangedIds(ids, &count, second, &now, &opened_), 1);
    EXPECT_EQ(std::vector<WORD>(ids, ids + count),
              (std::vector<WORD>{setting::kPaperSize, setting::kCopies}));
    // A setting that cannot be read leaves the list as it was.
    WORD unreadable[] = {setting::kPaperSize, 0x7777};
    const WORD both[] = {setting::kPaperSize, 0x7777, 0};
    count = 2;
    EXPECT_EQ(Sht_FilterChangedIds(unreadable, &count, both, &now, &opened_), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(unreadable[1], 0x7777);
    // An empty list is no error: there is nothing to read, and the answer is 1.
    count = 0;
    EXPECT_EQ(Sht_FilterChangedIds(ids, &count, second, &now, &opened_), 1);
}

// A sheet whose user may not change settings is not reset by its restore button.
TEST_F(PushButtons, AViewOnlySheetKeepsItsSettingsOnRestore) {
    SetInt(&session_->current, setting::kCopies, kDdmInt16, 5);
    // Set before the page runs, so the whole sheet opens as view-only and not just the click.
    state_.canChange = 0;
    static LONG copies;
    static int result;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = ContextOf(page, sheet);
        Sht_RunButtonAction(&context, WM_COMMAND, 0, nullptr, ItemOf(kRestoreButton),
                            &kRestoreAction);
        result = Sht_GetActionResult(&context);
        Sht_GetSetting(&context, setting::kCopies, &copies);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(copies, 5);
    // 0 says that the restore did nothing, as against 1 for settings that were reset and 2 for a
    // question the user cancelled.
    EXPECT_EQ(result, 0);
}

// The forms are looked for under the Windows folder's drive; when that folder cannot be read, in
// the user's own documents, else the profile, and never in a folder at a drive root.
TEST_F(PushButtons, TheFormFolderFallsBackToTheUsersOwnFolder) {
    const std::u16string profile = u"C:\\Users\\" + plat::CurrentUser();
    WCHAR folder[kFilePathChars] = {};
    ASSERT_EQ(Sht_GetFormFolder(folder, kFilePathChars), 1);
    EXPECT_EQ(std::u16string(folder), u"C:\\QUORATEK\\Form");

    plat::SetWindowsFolderError(ERROR_ACCESS_DENIED);
    // The order of the cases matters: each makes one more folder and keeps those of the cases
    // before it, so the documents folder is made inside the profile that the second case left.
    struct Case {
        const char* what;
        const char16_t* made;  // the folder made before asking, or none
        int answer;
        std::u16string folder;
    } cases[] = {
        {"no folder of the user's", nullptr, 0, u""},
        {"the profile only", u"", 1, profile},
        {"the documents too", u"\\Documents", 1, profile + u"\\Documents"},
    };
    for (const Case& c : cases) {
        // Null means that no folder is made, while an empty text makes the profile folder itself,
        // as nothing is added to its path.
        if (c.made) {
            // The result is ignored on purpose, because from the second folder on C:\Users already
            // exists and the call fails.
            CreateDirectoryW(u"C:\\Users", nullptr);
            ASSERT_TRUE(CreateDirectoryW((profile + c.made).c_str(), nullptr)) << c.what;
        }
        // Fills the buffer with a visible character, so the failing case has to write an empty
        // string itself and a later one cannot pass on the text of the case before.
        std::fill(std::begin(folder), std::end(folder), u'?');
        EXPECT_EQ(Sht_GetFormFolder(folder, kFilePathChars), c.answer) << c.what;
        EXPECT_EQ(std::u16string(folder), c.folder) << c.what;
    }
    // The error is kept by the platform layer, not by the fixture, and would still be in force for
    // the tests that follow.
    plat::SetWindowsFolderError(0);
}
