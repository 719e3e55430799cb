// The print-time prompt of a job on the printer "Office": the prompt switch, the maker's prompt
// component (a test class standing for it, registered here only) and the user-details dialog
// 3550 of the resource module, scripted as a user would use it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/com_probe.h"
#include "core/services/protected_text.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/tests/model_test_support.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/windows_script.h"
#include "resource_module_fixture.h"
#include "ui/library/print_time_prompt.h"
#include "ui/library/user_details_prompt.h"

namespace {

// These ids go to Set, Text and Number. The two switches are used as kDdmFlag32, kAskEachTime and
// kDialogMode as kDdmByte; a value is read back with the type it was set with.
constexpr WORD kPromptSwitch = 0x1453;
constexpr WORD kAskEachTime = 0x142C;
constexpr WORD kComponentSwitch = 0x1442;
constexpr WORD kDialogMode = 0x143F;
constexpr WORD kUserName = 0x1436, kPassword = 0x1437, kAccount = 0x1438;

// The maker's component as the driver sees it: it records the fields it was given and answers
// show with the scripted bytes and result.
class PromptComponent final : public IPrintTimePrompt {
  public:
    explicit PromptComponent(std::string answer, HRESULT shown)
        : answer_(std::move(answer)), shown_(shown) {}
    // Follows the COM rule: the out pointer is null on refusal, and on success it carries a
    // reference that the caller must release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != kJobOwnerToolInterface) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The count is copied before the delete because refs_ is gone afterwards. The atomic decrement
    // lets only one caller see zero.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddField(const char* name, const char* description) override {
        std::string block;
        // The description is a list of zero-terminated items closed by an extra zero. The loop
        // stops at two zeros in a row and writes a single zero as a bar, so "ab\0cd\0\0" becomes
        // "ab|cd". A block without the double zero would be read past its end.
        for (const char* p = description; *p || p[1]; ++p)
            block.push_back(*p ? *p : '|');
        s_fields.push_back(std::string(name) + ":" + block);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(HWND, const char*, char* answer, DWORD bytes) override {
        // Copies no more than the caller's buffer holds and adds no terminator. An answer longer
        // than the buffer therefore fills it to the last byte, which the unterminated cases below
        // rely on.
        std::memcpy(answer, answer_.data(), std::min<size_t>(answer_.size(), bytes));
        return shown_;
    }
    // Static because the driver creates and releases the component itself, so a test never holds
    // the object. Entries pile up over all runs of one test; SetUp clears them.
    static inline std::vector<std::string> s_fields;

  private:
    // Private, so that only Release can destroy the object; a local variable of this class would
    // not compile.
    ~PromptComponent() = default;
    // Starts at 1: the reference belongs to whoever created the object.
    std::atomic<ULONG> refs_{1};
    std::string answer_;
    HRESULT shown_;
};

// Drives one prompt at a time: UseModel opens a model and fills the job settings, Set changes some
// of them, a dialog script or RegisterComponent plays the user, Run shows the prompt, and Text and
// Number read what it stored.
class PrintTimePrompt : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        PromptComponent::s_fields.clear();
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
        UseModel(modelgen::BuildSampleModel());
    }
    void TearDown() override {
        // Scripts capture locals of the test body by reference. Those are gone by now, so a script
        // left in place would write into dead variables at the next dialog.
        plat::SetDialogScript(nullptr);
        plat::UnregisterComClass(kJobOwnerToolClass);
        model_.reset();
        ResourceModuleTest::TearDown();
    }
    void UseModel(modelgen::SampleModel sample) {
        // The sample moves into the fixture first, so that the address given to OpenInMemory is
        // that of a member and not of a parameter that ends with this call.
        sample_ = std::move(sample);
        model_ = OpenInMemory(sample_.model, &sample_.base);
        ASSERT_TRUE(model_);
        // Both buffers start again from zero and the defaults, so every value set earlier is lost.
        // Call Set after UseModel, not before.
        container_.assign(kSettingsContainerSize, 0);
        record_.assign(kPrinterDataRecordSize, 0);
        ASSERT_EQ(Ddm_FillDefaults(model_.get(), container_.data(), record_.data(), u"Office"), 1);
    }
    void Set(WORD ddmid, WORD type, DWORD value) {
        // Success is 0 here but 1 for Ddm_FillDefaults. A failed assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(Ddm_SetValueOfType(container_.data(), record_.data(), ddmid, type, value), 0);
    }
    std::u16string Text(WORD ddmid) {
        const WCHAR* text = Ddm_GetTypedText(container_.data(), record_.data(), ddmid);
        // A missing text and an empty one look the same to the tests. The returned string is a
        // copy, so it stays valid when the container changes.
        return text ? text : u"";
    }
    DWORD Number(WORD ddmid, WORD type) {
        return Ddm_GetTypedValue(container_.data(), record_.data(), ddmid, type);
    }
    int Run() {
        // The tests expect 1 when the document may go on and -1 when it must not.
        return Ui_RunPrintTimePrompt(printer_, nullptr, container_.data(), record_.data(),
                                     model_.get());
    }
    void RegisterComponent(std::string answer, HRESULT shown = 0) {
        // The factory captures the answer by value, so it outlives the caller's string and can
        // make a new component for each request. A shown value of 0 has the answer taken; the
        // tests use 1 for a cancelled component.
        plat::RegisterComClass(kJobOwnerToolClass,
                               {plat::ComClassKind::Present,
                                {kJobOwnerToolInterface},
                                [answer, shown] { return new PromptComponent(answer, shown); }});
    }
    // Counts only calls with the template 3550, and all of them since the last ClearModalCalls.
    size_t DialogsShown() const {
        size_t n = 0;
        for (const auto& call : plat::ModalCalls())
            n += call.templateName == u"#3550";
        return n;
    }
    // Declared before model_ and so destroyed after it, because the model was opened with a
    // pointer into this member.
    modelgen::SampleModel sample_;
    ModelPtr model_;
    std::vector<BYTE> container_, record_;
};

// The sample with capability bit 43: the component is asked for where it is installed.
modelgen::SampleModel WithComponent(std::uint32_t moreWord1 = 0) {
    // Capability bits are split into 32-bit words: bit 43 is bit 11 of the second word, 0x800. The
    // argument adds further bits to that word only.
    return modelgen::BuildSampleModel(false, {0, (1u << (43 - 32)) | moreWord1});
}

TEST_F(PrintTimePrompt, TheSwitchesChooseNothingTheComponentOrTheDialog) {
    const struct {
        DWORD prompt, component, askEachTime;
        bool registered;
        int dialogs, answer;
    } cases[] = {
        // Prompt switch off: nothing is shown, whatever else is set.
        {0, 1, 1, true, 0, 1},
        // The component's class cannot be made: the dialog when asked each time (cancelled).
        {1, 1, 1, false, 1, -1},
        {1, 1, 0, false, 0, 1},
        {1, 0, 1, true, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.prompt << c.component << c.askEachTime << c.registered);
        UseModel(WithComponent());
        plat::ClearModalCalls();
        // Registration lasts beyond a row, so it is removed before the row decides whether the
        // component exists.
        plat::UnregisterComClass(kJobOwnerToolClass);
        // The length is needed because the text contains zeros; without it the string would end
        // after "a=x". Three items of 4 bytes make 12.
        if (c.registered) RegisterComponent(std::string("a=x\0b=y\0c=z\0", 12), 1);
        Set(kPromptSwitch, kDdmFlag32, c.prompt);
        Set(kComponentSwitch, kDdmFlag32, c.component);
        Set(kAskEachTime, kDdmByte, c.askEachTime);
        EXPECT_EQ(Run(), c.answer);
        EXPECT_EQ(DialogsShown(), static_cast<size_t>(c.dialogs));
        // The component was not asked in any row, not even in those where its class is registered.
        EXPECT_TRUE(PromptComponent::s_fields.empty());
    }
}

// Each item is a key, an equals sign and a text, ended by a zero. A failed run is not rolled back:
// with two items the result is -1, yet Bob and 7 stay in the job. An item without an equals sign
// ends the reading, so in "u=Carol, account, p=x" only Carol is stored.
TEST_F(PrintTimePrompt, TheComponentsAnswersAreStoredOnlyWhenAllThreeCame) {
    const struct {
        const char* name;
        std::string answer;
        HRESULT shown;
        int result;
        std::u16string user, account, password;
    } cases[] = {
        {"three", std::string("u=Alice\0a=42\0p=secret\0", 23), 0, 1, u"Alice", u"42", u"secret"},
        {"cancelled", std::string("u=Alice\0a=42\0p=secret\0", 23), 1, -1, u"", u"", u""},
        {"two", std::string("u=Bob\0a=7\0", 10), 0, -1, u"Bob", u"7", u""},
        {"no equals sign", std::string("u=Carol\0account\0p=x\0", 21), 0, -1, u"Carol", u"", u""},
        // A component that fills the whole buffer without a terminator: the driver forces the
        // last byte to end the item and reads no further; the item is then too long to store.
        {"no terminator", std::string("u=") + std::string(2 * kPromptAnswerBytes, 'D'), 0, -1, u"",
         u"", u""},
        {"third unterminated",
         std::string("u=Al\0a=7\0p=", 11) + std::string(2 * kPromptAnswerBytes, 'D'), 0, -1, u"Al",
         u"7", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel(WithComponent());
        plat::UnregisterComClass(kJobOwnerToolClass);
        RegisterComponent(c.answer, c.shown);
        Set(kPromptSwitch, kDdmFlag32, 1);
        Set(kComponentSwitch, kDdmFlag32, 1);
        // Set to 1 so that the 0 expected after a success proves that the prompt changed it.
        Set(kDialogMode, kDdmByte, 1);
        EXPECT_EQ(Run(), c.result);
        // A component that was cancelled or answered badly is not replaced by the dialog. The
        // calls are not cleared between rows, so this covers all rows so far.
        EXPECT_EQ(DialogsShown(), 0u);
        EXPECT_EQ(Text(kUserName), c.user);
        EXPECT_EQ(Text(kAccount), c.account);
        EXPECT_EQ(Text(kPassword), c.password);
        if (c.result == 1) {
            EXPECT_EQ(Number(kAskEachTime, kDdmByte), 1u);
            EXPECT_EQ(Number(kDialogMode, kDdmByte), 0u);
        }
    }
    // A buffer of exactly the answer's size with no terminator anywhere: nothing past it is
    // read, and nothing is stored.
    std::vector<char> unterminated(kPromptAnswerBytes, 'E');
    // Gives the text its equals sign, so that the missing terminator is the only thing wrong with
    // it.
    unterminated[1] = '=';
    UseModel(WithComponent());
    EXPECT_EQ(
        Ui_StorePromptAnswers(unterminated.data(), container_.data(), record_.data(), model_.get()),
        0);
    EXPECT_EQ(Text(kUserName), u"");
    // Three fields were offered, each with its character ranges and its two texts.
    ASSERT_GE(PromptComponent::s_fields.size(), 3u);
    // The list holds the fields of every row, so the first three come from the first row. The bars
    // are the zeros that AddField replaced.
    EXPECT_EQ(PromptComponent::s_fields[0],
              "User name:Characters:30-39,41-5A,61-7A,20-2F,3A-40,5B-60,7B-7E,A0-FF,8140-FCFC|"
              "Up to 32 characters|Enter your user name.");
    // The password is offered second but answered third, after the account; one order cannot be
    // derived from the other.
    EXPECT_EQ(PromptComponent::s_fields[1],
              "Password:Characters:30-39,41-5A,61-7A,824F-8258|Up to 12 characters|"
              "Enter your password.");
}

TEST_F(PrintTimePrompt, AProtectedThirdAnswerIsNeverStoredInPlainText) {
    // Capability bit 30: the third answer is kept protected.
    UseModel(WithComponent(0));
    // WithComponent can add bits to the second word only, and bit 30 is in the first. The model is
    // therefore built again with both words and the defaults are filled once more.
    sample_ = modelgen::BuildSampleModel(false, {1u << 30, 1u << (43 - 32)});
    model_ = OpenInMemory(sample_.model, &sample_.base);
    ASSERT_EQ(Ddm_FillDefaults(model_.get(), container_.data(), record_.data(), u"Office"), 1);
    RegisterComponent(std::string("u=Alice\0a=42\0p=secret\0", 23));
    Set(kPromptSwitch, kDdmFlag32, 1);
    Set(kComponentSwitch, kDdmFlag32, 1);
    ASSERT_EQ(Run(), 1);
    const std::u16string stored = Text(kPassword);
    EXPECT_NE(stored, u"secret");
    char16_t* plain = nullptr;
    // With 0 as its first argument the call turns the stored form back into plain text. It
    // allocates the result, which the caller frees with GlobalFree.
    ASSERT_EQ(Scr_ProtectString(0, stored.c_str(), &plain), 1);
    EXPECT_EQ(std::u16string(plain), u"secret");
    GlobalFree(plain);
}

// Turns on the prompt and the asking each time, and registers no component, so that Run reaches
// the dialog. A test that calls UseModel again loses both settings and must set them anew.
class UserDetailsDialog : public PrintTimePrompt {
  protected:
    void SetUp() override {
        PrintTimePrompt::SetUp();
        Set(kPromptSwitch, kDdmFlag32, 1);
        Set(kAskEachTime, kDdmByte, 1);
    }
};

TEST_F(UserDetailsDialog, TypedDetailsGoIntoTheJobAndThePasswordStaysMasked) {
    WCHAR masks[2] = {};
    // The script runs inside Run, while the dialog is open. Whatever a test wants to know about a
    // control must be captured here, since the window is gone once Run returns.
    plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
        masks[0] = static_cast<WCHAR>(
            SendDlgItemMessageW(dialog, kPromptPassword, EM_GETPASSWORDCHAR, 0, 0));
        masks[1] = static_cast<WCHAR>(
            SendDlgItemMessageW(dialog, kPromptDepartmentCode, EM_GETPASSWORDCHAR, 0, 0));
        dlg::Type(GetDlgItem(dialog, kPromptUserName), u"Alice");
        dlg::Type(GetDlgItem(dialog, kPromptPassword), u"pw12");
        dlg::Type(GetDlgItem(dialog, kPromptAccount), u"A42");
        // Saves a picture only when the variable names a folder, and no expectation depends on it.
        // It has to happen before OK closes the dialog.
        if (const char* keep = std::getenv("VQ_KEEP_RASTERS"))
            plat::WriteWindowPng(dialog, std::string(keep) + "/user-details-typed.png");
        dlg::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(masks[0], u'*');
    EXPECT_EQ(masks[1], u'*');
    EXPECT_EQ(Text(kUserName), u"Alice");
    EXPECT_EQ(Text(kAccount), u"A42");
    // The password is kept in the protected form only.
    const std::u16string stored = Text(kPassword);
    EXPECT_NE(stored, u"pw12");
    char16_t* plain = nullptr;
    ASSERT_EQ(Scr_ProtectString(0, stored.c_str(), &plain), 1);
    EXPECT_EQ(std::u16string(plain), u"pw12");
    GlobalFree(plain);
}

TEST_F(UserDetailsDialog, OnlyOkLetsTheDocumentGoOn) {
    const struct {
        const char* name;
        INT_PTR end;
        int result;
        size_t boxes;
    } cases[] = {
        // Cancel tells the user that printing is cancelled.
        {"cancel", IDCANCEL, -1, 1},
        // A dialog ended with -1, as one that could not be made answers.
        {"failed", -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClearMessageBoxCalls();
        // The name is typed in both rows so that there is an entry to lose; the unchanged
        // container then shows that only OK stores anything.
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            dlg::Type(GetDlgItem(dialog, kPromptUserName), u"Mallory");
            if (c.end == IDCANCEL)
                dlg::Click(dialog, IDCANCEL);
            else
                EndDialog(dialog, c.end);
        });
        const std::vector<BYTE> before = container_;
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(container_, before);
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0].text, u"Printing is cancelled.");
        }
    }
}

TEST_F(UserDetailsDialog, RefusedEntriesKeepTheDialogOpenWithAWarning) {
    const struct {
        const char* name;
        int control;
        std::u16string text;
        std::u16string message;
    } cases[] = {
        {"a blank in the account", kPromptAccount, u"A 42",
         u"The password contains characters that cannot be used."},
        {"a character outside the code page", kPromptUserName, u"Al\u0416ce",
         u"User Name\nUse 1 to 32 characters (at most 32 single-byte or 16 double-byte "
         u"characters)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClearMessageBoxCalls();
        bool stayedOpen = false;
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            dlg::Type(GetDlgItem(dialog, kPromptUserName), u"Alice");
            SetDlgItemTextW(dialog, c.control, c.text.c_str());
            dlg::Click(dialog, IDOK);
            // Read right after OK, while the refused entry should still hold the dialog open. The
            // Cancel that follows is what ends it and lets Run return -1.
            stayedOpen = IsWindow(dialog) != 0;
            dlg::Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(Run(), -1);
        EXPECT_TRUE(stayedOpen);
        const auto boxes = plat::MessageBoxCalls();
        // Cancel adds its own message after the warning, so the number is only a lower bound and
        // the warning is the first box.
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
    }
}

TEST_F(UserDetailsDialog, AFaxJobWithoutCoverOnlyOpensInTheFixedMode) {
    UseModel(modelgen::BuildSampleModel(false, {}, true));
    Set(kPromptSwitch, kDdmFlag32, 1);
    Set(kAskEachTime, kDdmByte, 1);
    Set(kDialogMode, kDdmByte, 1);
    Set(0x017D, kDdmUint16, 0);
    // Makes sure the model and settings really give a fax job, so that the checks below test the
    // fixed mode and not an ordinary one.
    ASSERT_TRUE(Ddm_IsFaxJob(model_.get(), container_.data()));
    // Both start as false, so the test fails if the script never runs.
    bool fixed = false, departmentHidden = false;
    plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
        fixed = IsDlgButtonChecked(dialog, kPromptModeUser) == BST_CHECKED &&
                !dlg::Enabled(GetDlgItem(dialog, kPromptModeUser)) &&
                !dlg::Enabled(GetDlgItem(dialog, kPromptModeDepartment));
        departmentHidden = !dlg::Visible(GetDlgItem(dialog, kPromptDepartmentName));
        dlg::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(departmentHidden);
}

// The keep-entries setting that a variant selector of 0 picks (0x1430): off, every prompt starts
// from the defaults; on, the last entries are shown again.
TEST_F(UserDetailsDialog, KeptEntriesAreShownAgainAndOthersStartEmpty) {
    for (const DWORD keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        const WCHAR* last = u"Alice";
        // The length is in bytes with the terminator: 5 characters and a zero at 2 bytes each make
        // 12. The value is passed as the address of the text pointer, not as the text itself.
        ASSERT_EQ(Ddm_SetValue(kUserName, container_.data(), record_.data(), kDdmText, 12, &last),
                  kDdmOk);
        Set(0x1430, kDdmFlag32, keep);
        std::u16string shown;
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            // Read before any typing, so it is what the dialog filled in itself. With the setting
            // off the job still holds Alice, but the field must be empty.
            shown = dlg::Text(dialog, kPromptUserName);
            dlg::Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(Run(), -1);
        EXPECT_EQ(shown, keep ? u"Alice" : u"");
    }
}

// OK leaves the details of the mode not chosen at their defaults.
TEST_F(UserDetailsDialog, OkClearsTheDetailsOfTheOtherMode) {
    // The rows mirror each other: each chooses one mode, types into its field, and expects the
    // text of the other mode to be emptied. 0x1440 is the text behind the department name field.
    const struct {
        int radio, field;
        WORD kept, cleared;
    } cases[] = {{kPromptModeDepartment, kPromptDepartmentName, 0x1440, kUserName},
                 {kPromptModeUser, kPromptUserName, kUserName, 0x1440}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        // Without this the prompt would start from the defaults, and the other text would be empty
        // whether or not OK cleared it.
        Set(0x1430, kDdmFlag32, 1);
        // The braces give both list elements the type WORD; a plain 0x1440 is an int, and the
        // list's type could not be deduced. The length 8 below is "Old" with its terminator in
        // bytes.
        for (WORD ddmid : {kUserName, WORD{0x1440}}) {
            const WCHAR* old = u"Old";
            ASSERT_EQ(Ddm_SetValue(ddmid, container_.data(), record_.data(), kDdmText, 8, &old),
                      kDdmOk);
        }
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            dlg::Click(dialog, c.radio);
            dlg::Type(GetDlgItem(dialog, c.field), u"Sales");
            dlg::Click(dialog, IDOK);
        });
        ASSERT_EQ(Run(), 1);
        EXPECT_EQ(Text(c.kept), u"Sales");
        EXPECT_EQ(Text(c.cleared), u"");
    }
}

// Capability bit 44 takes the mode choice away; bit 52 the account field.
TEST_F(UserDetailsDialog, TheModelsCapabilitiesHideTheModeChoiceOrTheAccount) {
    const struct {
        int bit;
        bool choiceShown, accountShown;
    } cases[] = {{0, true, true}, {44, false, true}, {52, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        // Bit 0 stands for no extra capability. It is tested first because 0 - 32 would be a
        // negative shift count, which is undefined. Bits 44 and 52 become bits 12 and 20 of the
        // second word.
        UseModel(modelgen::BuildSampleModel(false, {0, c.bit ? 1u << (c.bit - 32) : 0u}));
        Set(kPromptSwitch, kDdmFlag32, 1);
        Set(kAskEachTime, kDdmByte, 1);
        bool choice = false, account = false, accountLabel = false;
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            // True only when both buttons and their label are visible. For bit 44 the test thus
            // asks that at least one of them is hidden, not that all are.
            choice = dlg::Visible(GetDlgItem(dialog, kPromptModeUser)) &&
                     dlg::Visible(GetDlgItem(dialog, kPromptModeDepartment)) &&
                     dlg::Visible(GetDlgItem(dialog, kPromptModeLabel));
            account = dlg::Visible(GetDlgItem(dialog, kPromptAccount));
            // Control 3522 is expected to come and go with the account field, so that no label is
            // left without its field.
            accountLabel = dlg::Visible(GetDlgItem(dialog, 3522));
            dlg::Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(Run(), -1);
        EXPECT_EQ(choice, c.choiceShown);
        EXPECT_EQ(account, c.accountShown);
        EXPECT_EQ(accountLabel, c.accountShown);
    }
}

TEST_F(UserDetailsDialog, SecretsAreMaskedWhateverTheTemplateSays) {
    // Loaded as data only, for its templates. If the module is not installed yet, the first load
    // fails, and the block below installs it and loads it again.
    HMODULE fixture = LoadLibraryExW(u"C:\\res\\sheet.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!fixture) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQ_SHEET_FIXTURE, u"C:\\res\\sheet.xrs", &error));
        fixture = LoadLibraryExW(u"C:\\res\\sheet.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    ASSERT_NE(fixture, nullptr);
    // The settings a variant flag of 0 picks: keep the entries (0x1431), mask the names (0x1433)
    // and the account (0x1435).
    const struct {
        // maskNames acts on the user name and the department name together, maskAccount on the
        // account alone. A mask character of 0 means that the control shows its text.
        DWORD maskNames, maskAccount;
        WCHAR userName, account, departmentName;
    } cases[] = {{0, 0, 0, 0, 0}, {1, 0, u'*', 0, u'*'}, {0, 1, 0, u'*', 0}};
    for (const auto& c : cases) {
        Set(0x1431, kDdmFlag32, 1);
        Set(0x1433, kDdmFlag32, c.maskNames);
        Set(0x1435, kDdmFlag32, c.maskAccount);
        PromptParams params{printer_, container_.data(), record_.data(), model_.get(), 0, 0, 0};
        // Uses a template from another module with the driver's own dialog procedure, so the masks
        // expected below must come from that procedure. The dialog gets a pointer to params, so it
        // is destroyed before params goes out of scope at the end of the round.
        HWND dialog = CreateDialogParamW(fixture, MAKEINTRESOURCEW(9550), nullptr,
                                         Ui_PromptDialogProc, reinterpret_cast<LPARAM>(&params));
        ASSERT_NE(dialog, nullptr);
        const auto mask = [&](int id) {
            return static_cast<WCHAR>(SendDlgItemMessageW(dialog, id, EM_GETPASSWORDCHAR, 0, 0));
        };
        EXPECT_EQ(mask(kPromptPassword), u'*');
        EXPECT_EQ(mask(kPromptDepartmentCode), u'*');
        EXPECT_EQ(mask(kPromptUserName), c.userName);
        EXPECT_EQ(mask(kPromptAccount), c.account);
        EXPECT_EQ(mask(kPromptDepartmentName), c.departmentName);
        DestroyWindow(dialog);
    }
    FreeLibrary(fixture);
}

TEST_F(UserDetailsDialog, DoubleByteEntriesAreCountedInBytesOfCodePage932) {
    // Set before anything is typed, because the length limit counts bytes in the active code page:
    // a kanji takes 2, so seventeen would need 34 where 32 are allowed. The last line of the test
    // sets the code page to 1252 again for the tests that follow.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Sixteen kanji are 32 bytes, the user name's longest; a seventeenth is undone at once.
    const std::u16string sixteen(16, u'\u6F22');
    std::u16string shown;
    std::vector<std::u16string> boxes;
    plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
        dlg::Type(GetDlgItem(dialog, kPromptUserName), sixteen);
        dlg::Type(GetDlgItem(dialog, kPromptUserName), sixteen + u"\u6F22");
        shown = dlg::Text(dialog, kPromptUserName);
        // The account takes full-width digits but no full-width letter.
        dlg::Type(GetDlgItem(dialog, kPromptAccount), u"\uFF11\uFF12\uFF21");
        dlg::Click(dialog, IDOK);
        // The messages are copied between the two OK clicks, so they show that the full-width
        // letter was refused. The second OK, with digits only, then closes the dialog and gives
        // the result 1.
        for (const auto& box : plat::MessageBoxCalls())
            boxes.push_back(box.text);
        dlg::Type(GetDlgItem(dialog, kPromptAccount), u"\uFF11\uFF12");
        dlg::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(shown, sixteen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"The password contains characters that cannot be used.");
    EXPECT_EQ(Text(kUserName), sixteen);
    // The digits are stored full-width as typed, not turned into their ASCII forms.
    EXPECT_EQ(Text(kAccount), u"\uFF11\uFF12");
    plat::SetActiveCodePage(1252);
}

}  // namespace
