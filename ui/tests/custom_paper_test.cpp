// The custom paper sizes of the sample printer: typed values in millimetres and inches, the
// checks of a slot's width against its length and range, and the save into the printer's forms
// (read back in thousandths of a millimetre), its printer-level record and the sheet's pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_record.h"
#include "core/tests/printer_fixture.h"
#include "dialog_helpers.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "ui/pages/custom_paper.h"
#include "ui/pages/page_entries.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Cpd_ParseValue turns a typed text into a whole number of the unit's smallest step, tenths of a
// millimetre or hundredths of an inch, and answers -1 for text it refuses.
TEST(CustomPaperValues, TypedTextsParseInTheirUnit) {
    struct Case {
        const char16_t* text;
        int unit;
        LONG value;
    };
    // Millimetres take at most one decimal and inches two. Missing decimals count as zeros, so 8.2
    // in is 820 and "210." is 2100. A digit must come first, and signs, letters and trailing
    // spaces are refused, as is a number too large for a LONG.
    const Case cases[] = {
        {u"210.0", kCustomPaperMillimetres, 2100},
        {u"210", kCustomPaperMillimetres, 2100},
        {u"210.", kCustomPaperMillimetres, 2100},
        {u"99.5", kCustomPaperMillimetres, 995},
        {u"210.05", kCustomPaperMillimetres, -1},
        {u"", kCustomPaperMillimetres, -1},
        {u".5", kCustomPaperMillimetres, -1},
        {u"-210", kCustomPaperMillimetres, -1},
        {u"21a", kCustomPaperMillimetres, -1},
        {u"210.0 ", kCustomPaperMillimetres, -1},
        {u"8.27", kCustomPaperInches, 827},
        {u"8.2", kCustomPaperInches, 820},
        {u"8", kCustomPaperInches, 800},
        {u"8.275", kCustomPaperInches, -1},
        {u"99999999999", kCustomPaperMillimetres, -1},
    };
    for (const Case& c : cases) {
        // The text is narrowed character by character for the failure message, which works because
        // the cases are plain ASCII.
        EXPECT_EQ(Cpd_ParseValue(c.text, c.unit), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    WCHAR text[24] = {};
    Cpd_FormatValue(2100, text, kCustomPaperMillimetres);
    EXPECT_EQ(std::u16string(text), u"210.0");
    Cpd_FormatValue(827, text, kCustomPaperInches);
    EXPECT_EQ(std::u16string(text), u"8.27");
    // 805 checks the zero after the point: the two decimals are 05, so the text must be 8.05 and
    // not 8.5.
    Cpd_FormatValue(805, text, kCustomPaperInches);
    EXPECT_EQ(std::u16string(text), u"8.05");
}

// Gives the tests a sheet state on the sample printer, with its model open, its stored record
// loaded and an empty settings container. The tests call the Cpd_ functions on these directly,
// without a dialog.
class CustomPaperTest : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        state_.printer = printer_;
        state_.printerName = name_.data();
        state_.model = Ddd_OpenModel(printer_);
        ASSERT_NE(state_.model, nullptr);
        // The record is loaded after the model is opened, because Prd_LoadPrinterData takes the
        // model as an argument.
        record_.assign(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(printer_, record_.data(), state_.model));
        settings_.assign(kSettingsContainerBytes, 0);
    }
    // Undoes SetUp in reverse: the list goes first, then the model, and the base closes down last.
    void TearDown() override {
        Cpd_FreeSizeList(&state_);
        Ddd_CloseModel(state_.model);
        SamplePrinterTest::TearDown();
    }
    // The list also hangs on state_.customPaperData and is released through the state, so callers
    // must not free the returned pointer themselves.
    CustomPaperList* Build() {
        return Cpd_BuildSizeList(&state_, settings_.data(), record_.data());
    }
    // The form's size and imageable area, in thousandths of a millimetre; {0} for none.
    std::vector<LONG> Form(const std::u16string& name) const {
        std::u16string n = name;
        DWORD needed = 0;
        // The first call passes no buffer and only learns the size. For a form that does not
        // exist, needed stays below the structure's size and the answer is {0}, which no
        // comparison with six numbers can match.
        GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
        if (needed < sizeof(FORM_INFO_1W)) return {0};
        std::vector<BYTE> bytes(needed);
        if (!GetFormW(printer_, n.data(), 1, bytes.data(), needed, &needed)) return {0};
        // The structure lies inside the local byte buffer, so its numbers are copied into the
        // result before the buffer goes.
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(bytes.data());
        return {form->Size.cx,
                form->Size.cy,
                form->ImageableArea.left,
                form->ImageableArea.top,
                form->ImageableArea.right,
                form->ImageableArea.bottom};
    }
    // Loads the record from the printer again instead of using record_, so that the tests see what
    // was stored and not what is merely in memory.
    std::vector<BYTE> StoredRecord() const {
        std::vector<BYTE> record(kPrinterDataRecordSize, 0);
        EXPECT_TRUE(Prd_LoadPrinterData(printer_, record.data(), state_.model));
        return record;
    }
    static std::u16string User() {
        // 257 characters is the longest Windows user name, 256, plus the terminator.
        WCHAR user[257] = {};
        DWORD size = 257;
        GetUserNameW(user, &size);
        return user;
    }

    // state_.printerName points into this string's buffer, so the string must not be changed while
    // state_ is in use.
    std::u16string name_ = u"Office";
    SheetState state_{};
    std::vector<BYTE> settings_, record_;
};

// The sample's one variable-size paper takes 90.0-300.0 mm across and 140.0-480.0 mm down.
TEST_F(CustomPaperTest, EverySlotSharesTheVariablePapersRangeAndStartsAtA4) {
    CustomPaperList* list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(state_.customPaperData, list);
    EXPECT_EQ(list->mayChangeForms, 1u);
    // The model has one variable-size paper, so the first slot carries a paper code and the second
    // has 0. The loop below shows that slots without a code still get the same range and starting
    // size.
    EXPECT_NE(list->slots[0].paperCode, 0);
    EXPECT_EQ(list->slots[1].paperCode, 0);
    for (int i = 0; i < kCustomPaperSlots; ++i) {
        const CustomPaperSlot& slot = list->slots[i];
        EXPECT_EQ(std::u16string(slot.formName), u"Custom" + plat::FromUtf8(std::to_string(i + 1)));
        // Sizes and limits are in tenths of a millimetre: 2100 x 2970 is A4, and 900 to 3000 is
        // 90.0 to 300.0 mm.
        EXPECT_EQ(slot.width, 2100);
        EXPECT_EQ(slot.length, 2970);
        EXPECT_EQ(slot.minWidth, 900u);
        EXPECT_EQ(slot.maxWidth, 3000u);
        EXPECT_EQ(slot.minLength, 1400u);
        EXPECT_EQ(slot.maxLength, 4800u);
    }
    // The unit changes how the limits are reported: the slots hold tenths of a millimetre, the
    // ranges now come in hundredths of an inch.
    list->unitMode = kCustomPaperInches;
    LONG range[4] = {};
    ASSERT_EQ(Cpd_GetRanges(list, 1, &range[0], &range[1], &range[2], &range[3]), 1);
    // 90 mm is 3.54 in, 300 mm 11.81 in: rounded to tenths 3.50 and 11.80.
    EXPECT_EQ(range[0], 350);
    EXPECT_EQ(range[1], 1180);
}

TEST_F(CustomPaperTest, TypedSizesAreCheckedAgainstTheRangeAndEachOther) {
    CustomPaperList* list = Build();
    ASSERT_NE(list, nullptr);
    struct Case {
        int unit;
        int dimension;
        const char16_t* text;
        int result;
        WORD width, length;  // the slot afterwards
    };
    // The rows run in order on slot 0, and each starts from the size the one before it left. 260
    // mm is inside the paper's range but above the length of 250.0 stored two rows earlier, so it
    // gets a different result from 300.1, which is past the limit of 300.0.
    const Case cases[] = {
        {kCustomPaperMillimetres, 0, u"200", kCommitStored, 2000, 2970},
        {kCustomPaperMillimetres, 0, u"89.9", kCommitOutOfRange, 2000, 2970},
        {kCustomPaperMillimetres, 0, u"300.1", kCommitOutOfRange, 2000, 2970},
        {kCustomPaperMillimetres, 0, u"210.05", kCommitOutOfRange, 2000, 2970},
        {kCustomPaperMillimetres, 1, u"250", kCommitStored, 2000, 2500},
        // A width above the length, and a length below the width, are refused.
        {kCustomPaperMillimetres, 0, u"260", kCommitWidthAboveLength, 2000, 2500},
        {kCustomPaperMillimetres, 1, u"199.9", kCommitLengthBelowWidth, 2000, 2500},
        {kCustomPaperMillimetres, 1, u"297", kCommitStored, 2000, 2970},
        // 8.27 in is 210.1 mm (the conversion of Sys_HundredthInchToTenthMm).
        {kCustomPaperInches, 0, u"8.27", kCommitStored, 2101, 2970},
        {kCustomPaperInches, 0, u"8.275", kCommitOutOfRange, 2101, 2970},
        {kCustomPaperInches, 1, u"3", kCommitOutOfRange, 2101, 2970},
    };
    for (const Case& c : cases) {
        list->unitMode = static_cast<SHORT>(c.unit);
        EXPECT_EQ(Cpd_CommitValue(list, 0, c.dimension, c.text), c.result)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        // The slot is compared in tenths of a millimetre whichever unit was typed. A refused value
        // must leave both dimensions as they were, which is why each row names both.
        EXPECT_EQ(list->slots[0].width, c.width);
        EXPECT_EQ(list->slots[0].length, c.length);
    }
    // Slots count from 0, so kCustomPaperSlots is one past the last. Such an index is answered
    // like a bad value.
    EXPECT_EQ(Cpd_CommitValue(list, kCustomPaperSlots, 0, u"200"), kCommitOutOfRange);
}

TEST_F(CustomPaperTest, SavedSizesAreTheFormsTheRecordAndTheSheetsSettings) {
    CustomPaperList* list = Build();
    ASSERT_NE(list, nullptr);
    list->slots[0].width = 2100;
    list->slots[0].length = 2970;
    // Slot 3 is the form Custom4, since form names count from 1.
    list->slots[3].width = 1000;
    list->slots[3].length = 1480;
    // lstrcpynW counts the terminator in its limit, hence the + 1 for a name of full length.
    lstrcpynW(list->slots[3].name, u"Postcard", kCustomPaperNameChars + 1);
    ASSERT_EQ(Cpd_SaveSizes(&state_, settings_.data(), record_.data()), 1);

    // Forms are in thousandths of a millimetre, so the slot's 2100 becomes 210000. The imageable
    // area runs from 0,0 to the full size: no margins are taken off.
    EXPECT_EQ(Form(u"Custom1"), (std::vector<LONG>{210000, 297000, 0, 0, 210000, 297000}));
    EXPECT_EQ(Form(u"Custom4"), (std::vector<LONG>{100000, 148000, 0, 0, 100000, 148000}));
    std::vector<BYTE> stored = StoredRecord();
    LONG value = 0;
    // The slots' settings have consecutive ids, so base + 3 is slot 3. Null settings leave the
    // stored record as the one source of the answer.
    ASSERT_TRUE(Ddm_GetInt(setting::kSlotWidth + 3, nullptr, stored.data(), &value));
    EXPECT_EQ(value, 1000);
    ASSERT_TRUE(Ddm_GetInt(setting::kSlotLength + 3, nullptr, stored.data(), &value));
    EXPECT_EQ(value, 1480);
    const WCHAR* name = Ddm_GetTypedText(settings_.data(), stored.data(), setting::kSlotName + 3);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"Postcard");
    // The same value read through the sheet's own pair, so the open sheet agrees with the printer
    // without a reload.
    ASSERT_TRUE(Ddm_GetInt(setting::kSlotWidth + 3, settings_.data(), record_.data(), &value));
    EXPECT_EQ(value, 1000);

    // The next opening of the dialog reads the saved forms back.
    Cpd_FreeSizeList(&state_);
    list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->slots[3].width, 1000);
    EXPECT_EQ(list->slots[3].length, 1480);
}

TEST_F(CustomPaperTest, AUserRefusedFullAccessChangesNothing) {
    CustomPaperList* list = Build();
    ASSERT_NE(list, nullptr);
    const std::vector<LONG> before = Form(u"Custom2");
    const std::vector<BYTE> storedBefore = StoredRecord();
    // The list was built while access was still granted, so the save must notice the refusal
    // itself. It answers 0 and must touch neither the form nor the stored record.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
    EXPECT_EQ(Cpd_MayChangeForms(&state_), 0);
    list->slots[1].width = 1000;
    lstrcpynW(list->slots[1].name, u"Mine", kCustomPaperNameChars + 1);
    EXPECT_EQ(Cpd_SaveSizes(&state_, settings_.data(), record_.data()), 0);
    EXPECT_EQ(Form(u"Custom2"), before);
    EXPECT_EQ(StoredRecord(), storedBefore);
    // A list built for that user keeps its sizes: it may look but not change them.
    Cpd_FreeSizeList(&state_);
    list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mayChangeForms, 0u);
    // Access is given back, so that the rest of the run is not left with the refusal.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), false), 0u);
}

}  // namespace

namespace {

// The dialog itself, opened as the Account page's button opens it, with the resource module
// in place: what the user sees and what OK stores.
class CustomPaperDialogTest : public CustomPaperTest {
  protected:
    void SetUp() override {
        CustomPaperTest::SetUp();
        InstallResourceModule(&resources_);
        // Static, so the array outlives the call that hands it to the registry. It holds the one
        // dialog these tests open.
        static const DialogEntry* const entries[] = {&kDialog24Entry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
        state_.canChange = 1;
        // The recorded message boxes outlast a test, and the tests below read the last one, so the
        // list must start empty.
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        // The script is removed first, so that no later dialog runs it; then the registry, the
        // resources and the base go in the reverse order of SetUp.
        plat::SetDialogScript(nullptr);
        Sht_DestroyRegistry(state_.registry);
        state_.registry = nullptr;
        RemoveResourceModule(resources_);
        CustomPaperTest::TearDown();
    }
    // Runs the dialog modally with a script in the user's place and returns the id it closed with.
    // DialogBoxParamW returns only once the dialog has ended, so a script must finish by clicking
    // a button that closes it. Two sessions take part: the opener's, which owns the window, and
    // the dialog's own, started from the same settings and record.
    INT_PTR Open(plat::DialogScript script) {
        SettingsSnapshot view{settings_.data(), record_.data(), 0, nullptr};
        SheetSession* opener = Sht_CreateSession(nullptr, &state_, &view, nullptr);
        HWND owner = CreateSessionWindow(opener);
        SheetSession* session = Sht_CreateSession(owner, &state_, &view, nullptr);
        plat::SetDialogScript(std::move(script));
        const INT_PTR answer =
            DialogBoxParamW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(514), owner,
                            kDialog24Descriptor.procedure, reinterpret_cast<LPARAM>(session));
        // The dialog's settings become the opener's, as the button does it.
        Sht_CopySnapshot(&opener->current, &session->current);
        // The results are copied into the fixture's vectors before the sessions are destroyed, so
        // tests can read them after Open has returned. This happens whichever button closed the
        // dialog.
        settings_.assign(opener->current.settings, opener->current.settings + settings_.size());
        record_.assign(opener->current.printerData, opener->current.printerData + record_.size());
        // The dialog's session goes before the window that owned it, and the opener's session goes
        // after the window created for it.
        Sht_DestroySession(&session);
        DestroyWindow(owner);
        Sht_DestroySession(&opener);
        return answer;
    }
    static std::string PicturePath(const std::string& name) {
        // VQ_SHEET_PICTURES chooses the folder; unset or empty means vq_sheet_pictures in the
        // temporary folder. The folder is created if needed, as the picture is written straight
        // into it.
        const char* chosen = std::getenv("VQ_SHEET_PICTURES");
        const std::filesystem::path dir =
            chosen && *chosen ? std::filesystem::path(chosen)
                              : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
        std::filesystem::create_directories(dir);
        return (dir / (name + ".png")).string();
    }
    // A row of list box 1286 has three columns parted by tabs: the form name, the size and the
    // user's name for it. LB_GETTEXT copies the whole row without a limit, so the buffer must be
    // larger than any row.
    static std::u16string Row(HWND dialog, int n) {
        WCHAR text[256] = {};
        SendDlgItemMessageW(dialog, 1286, LB_GETTEXT, n, reinterpret_cast<LPARAM>(text));
        return text;
    }
    HMODULE resources_ = nullptr;
};

TEST_F(CustomPaperDialogTest, ATypedSizeIsCheckedShownAndSavedAsTheForm) {
    // Static, because the script captures nothing and can still reach static locals. They are
    // cleared by hand, since a repeated run in the same process would find the old rows.
    static std::vector<std::u16string> rows;
    static std::u16string widthAfterRefusal;
    rows.clear();
    const INT_PTR answer = Open([](HWND dialog, const plat::ModalCall&) {
        EXPECT_TRUE(plat::WriteWindowPng(dialog, PicturePath("custom_paper_24_default")));
        rows.push_back(Row(dialog, 0));
        SendDlgItemMessageW(dialog, 1286, LB_SETCURSEL, 3, 0);
        // LB_SETCURSEL does not notify the parent, so the test sends the LBN_SELCHANGE that a
        // user's click would cause. Without it the fields would not follow to row 3, Custom4.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1286, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1286)));
        // A width above the length is refused and the field shows the slot's width again.
        HWND width = GetDlgItem(dialog, 1010);
        SetFocus(width);
        dlg::Type(width, u"298");
        // Moving the focus to the length field is what makes the dialog check the width. The
        // refusal puts the slot's own 210.0 back, which is read right after.
        SetFocus(GetDlgItem(dialog, 1011));
        widthAfterRefusal = dlg::Text(dialog, 1010);
        // The width first: a length below the width would be refused.
        SetFocus(width);
        // The field is emptied first, so that the typed digits replace the old value instead of
        // mixing with it.
        SetWindowTextW(width, u"");
        dlg::Type(width, u"100");
        HWND length = GetDlgItem(dialog, 1011);
        SetFocus(length);
        SetWindowTextW(length, u"");
        dlg::Type(length, u"148");
        // Leaving the length field commits it, as with the width, before the name is dealt with.
        SetFocus(GetDlgItem(dialog, 1286));
        dlg::Click(dialog, 1014);
        SetWindowTextW(GetDlgItem(dialog, 1204), u"Postcard");
        // Read before the dialog is closed: the row must already show the new size and name.
        rows.push_back(Row(dialog, 3));
        EXPECT_TRUE(plat::WriteWindowPng(dialog, PicturePath("custom_paper_24_changed")));
        dlg::Click(dialog, 1306);
    });
    EXPECT_EQ(answer, 1306);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], u"Custom1\t210 x 297 mm\t");
    EXPECT_EQ(rows[1], u"Custom4\t100 x 148 mm\tPostcard");
    EXPECT_EQ(widthAfterRefusal, u"210.0");
    const std::vector<plat::MessageBoxCall> boxes = plat::MessageBoxCalls();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, u"The maximum width must not be less than the minimum width.");
    EXPECT_EQ(boxes.back().caption, u"Printer Settings");
    // 100 mm typed is 1000 in the slot's tenths and 100000 in the form's thousandths, so this
    // follows the value from the field to the spooler.
    EXPECT_EQ(Form(u"Custom4"), (std::vector<LONG>{100000, 148000, 0, 0, 100000, 148000}));
    LONG value = 0;
    ASSERT_TRUE(Ddm_GetInt(setting::kSlotWidth + 3, settings_.data(), record_.data(), &value));
    EXPECT_EQ(value, 1000);
}

// The name follows the sizes' rule: a user the spooler refuses full access cannot name a slot.
TEST_F(CustomPaperDialogTest, AUserRefusedFullAccessCannotEditNames) {
    // Refused before the dialog opens, so the controls are set up under the refusal.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
    struct Seen {
        // Each member starts as the opposite of what is expected, so the test fails if the script
        // does not run.
        bool nameEnabled = true, widthEnabled = true, noteShown = false, enabledAfterTick = true;
    };
    static Seen seen;
    seen = Seen{};
    Open([](HWND dialog, const plat::ModalCall&) {
        seen.nameEnabled = dlg::Enabled(GetDlgItem(dialog, 1204));
        seen.widthEnabled = dlg::Enabled(GetDlgItem(dialog, 1010));
        seen.noteShown = dlg::Visible(GetDlgItem(dialog, 1320));
        EXPECT_TRUE(plat::WriteWindowPng(dialog, PicturePath("custom_paper_24_view_only")));
        SendDlgItemMessageW(dialog, 1286, LB_SETCURSEL, 1, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1286, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1286)));
        // Clicking 1014 on another slot is the step that lets an allowed user enter a name; here
        // the name field must stay disabled.
        dlg::Click(dialog, 1014);
        seen.enabledAfterTick = dlg::Enabled(GetDlgItem(dialog, 1204));
        dlg::Click(dialog, 1305);
    });
    // Access is restored before the results are checked.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), false), 0u);
    EXPECT_FALSE(seen.nameEnabled);
    EXPECT_FALSE(seen.widthEnabled);
    EXPECT_TRUE(seen.noteShown);
    EXPECT_FALSE(seen.enabledAfterTick);
}

// Names are counted in bytes of the ANSI code page: in code page 932 seven double-byte
// characters fit, eight do not, and the field takes no fifteenth single-byte character.
TEST_F(CustomPaperDialogTest, ANameIsAtMost14BytesOfTheCodePage) {
    // Set before the dialog opens, because the limit depends on the code page: in 932 each of the
    // kanji below takes two bytes.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    struct Seen {
        std::u16string afterEight, afterSeven, afterFifteen;
    };
    static Seen seen;
    seen = Seen{};
    const INT_PTR answer = Open([](HWND dialog, const plat::ModalCall&) {
        // Row 2 is the third slot, which is why the stored name is read at kSlotName + 2.
        SendDlgItemMessageW(dialog, 1286, LB_SETCURSEL, 2, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1286, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1286)));
        dlg::Click(dialog, 1014);
        HWND name = GetDlgItem(dialog, 1204);
        SetFocus(name);
        // Fifteen letters are fifteen bytes; the last is not taken and the field ends at N.
        dlg::Type(name, u"ABCDEFGHIJKLMNO");
        seen.afterFifteen = dlg::Text(dialog, 1204);
        // Set as a whole rather than typed, so the limit must also hold for text that does not
        // arrive by keystrokes. Seven characters of two bytes fill the 14 bytes exactly.
        SetWindowTextW(name, u"\u5927\u962A\u672C\u793E\u4F1A\u8B70\u5BA4");
        seen.afterSeven = dlg::Text(dialog, 1204);
        // The eighth character would make 16 bytes. The field must fall back to the seven that
        // fit, without half a character at the end.
        SetWindowTextW(name, u"\u5927\u962A\u672C\u793E\u4F1A\u8B70\u5BA4\u5BA4");
        seen.afterEight = dlg::Text(dialog, 1204);
        SetFocus(GetDlgItem(dialog, 1286));
        EXPECT_TRUE(plat::WriteWindowPng(dialog, PicturePath("custom_paper_24_name_932")));
        dlg::Click(dialog, 1306);
    });
    // The code page reaches beyond this dialog, so it is set back to 1252 before the checks and
    // for the tests that follow.
    plat::SetActiveCodePage(1252);
    EXPECT_EQ(answer, 1306);
    const std::u16string seven = u"\u5927\u962A\u672C\u793E\u4F1A\u8B70\u5BA4";
    EXPECT_EQ(seen.afterFifteen, u"ABCDEFGHIJKLMN");
    EXPECT_EQ(seen.afterSeven, seven);
    EXPECT_EQ(seen.afterEight, seven);
    const WCHAR* stored =
        Ddm_GetTypedText(settings_.data(), record_.data(), setting::kSlotName + 2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::u16string(stored), seven);
}

// The spin arrows step a value by one unit of the field, here a tenth of a millimetre, and
// stop at the range's end.
TEST_F(CustomPaperDialogTest, TheArrowsStepByATenthOfAMillimetre) {
    static std::vector<std::u16string> shown;
    shown.clear();
    Open([](HWND dialog, const plat::ModalCall&) {
        // Spin control 1029 belongs to the width field 1010, and 1030 further down to the length
        // field 1011.
        HWND spin = GetDlgItem(dialog, 1029);
        // Starting from 210.0, one step up gives 210.1, and two steps down give 210.0 and then
        // 209.9.
        dlg::ClickUpDown(spin, true);
        shown.push_back(dlg::Text(dialog, 1010));
        dlg::ClickUpDown(spin, false);
        shown.push_back(dlg::Text(dialog, 1010));
        dlg::ClickUpDown(spin, false);
        shown.push_back(dlg::Text(dialog, 1010));
        SetWindowTextW(GetDlgItem(dialog, 1011), u"480.0");
        // Setting the text does not move the focus, so the notification that commits the length is
        // sent by hand. 480.0 is the upper limit, and the step up that follows must leave it
        // unchanged.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1011, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1011)));
        dlg::ClickUpDown(GetDlgItem(dialog, 1030), true);
        shown.push_back(dlg::Text(dialog, 1011));
        dlg::Click(dialog, 1305);
    });
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"210.1", u"210.0", u"209.9", u"480.0"}));
}

// A name with a character outside the allowed sets is refused at OK with the rule, the dialog
// stays open and the last typing is undone; a valid one is then saved.
TEST_F(CustomPaperDialogTest, ANameOutsideTheCharacterSetsIsRefused) {
    static std::u16string afterRefusal;
    static bool stayed = false;
    const INT_PTR answer = Open([](HWND dialog, const plat::ModalCall&) {
        // No row is selected first, so the name goes to the first slot, as the check of kSlotName
        // at the end shows.
        dlg::Click(dialog, 1014);
        HWND name = GetDlgItem(dialog, 1204);
        SetFocus(name);
        // Three characters are well within 14 bytes, so it is the euro sign and not the length
        // that causes the refusal.
        dlg::Type(name, u"A4\u20AC");
        dlg::Click(dialog, 1306);
        // Noted right after OK was clicked: the window must still exist and be visible, or the
        // corrected name below could not be entered.
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        afterRefusal = dlg::Text(dialog, 1204);
        SetWindowTextW(name, u"Letter-A");
        SetFocus(name);
        // The second OK finds a valid name and closes the dialog, which ends the modal call with
        // 1306.
        dlg::Click(dialog, 1306);
    });
    EXPECT_EQ(answer, 1306);
    EXPECT_TRUE(stayed);
    // Only the absence of the euro sign is required; what remains of the typed text is left open.
    EXPECT_EQ(afterRefusal.find(u'\u20AC'), std::u16string::npos);
    const std::vector<plat::MessageBoxCall> boxes = plat::MessageBoxCalls();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              u"Name\nUse 0 to 14 characters (at most 14 single-byte or 7 double-byte "
              u"characters).");
    const WCHAR* stored = Ddm_GetTypedText(settings_.data(), record_.data(), setting::kSlotName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::u16string(stored), u"Letter-A");
}

}  // namespace
