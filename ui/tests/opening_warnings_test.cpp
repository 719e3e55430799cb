// The warnings a sheet opens with: the settings repaired once, the texts kept for the message
// that shows them after the first page, the paper checked against the model and the printer's
// forms, and the user papers' margins against their sizes. The fixture sheet of the sample
// model, whose custom paper 262 (slot 0) is its one user paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_data.h"
#include "core/rules/change_list.h"
#include "core/rules/rule_values.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sys_locks.h"
#include "core/storage/user_setting_store.h"
#include "ddm/shared/user_setting_info.h"
#include "sheet_fixture.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/settings_warnings.h"

namespace {

constexpr WORD kCustomPaper = 262;
constexpr WORD kPerUserMargins = 463;

class OpeningWarnings : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        settings_ = session_->current.settings;
        printerData_ = session_->current.printerData;
    }
    void Set(WORD ddmid, WORD type, LONG value) {
        const LONG size = type == kDdmByte ? 1 : type == kDdmInt16 || type == kDdmUint16 ? 2 : 4;
        ASSERT_EQ(Ddm_SetValue(ddmid, settings_, printerData_, type, size, &value), kDdmOk)
            << ddmid;
    }
    LONG Get(WORD ddmid) {
        LONG value = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, settings_, printerData_, &value), 1) << ddmid;
        return value;
    }
    // The custom paper's size in 1/10 mm.
    void CustomSize(LONG width, LONG length) {
        Set(setting::kSlotWidth, kDdmUint16, width);
        Set(setting::kSlotLength, kDdmUint16, length);
    }
    int Build(WarningPair** pair, int what, int messageId) {
        return Sht_BuildChangeWarnings(Sys_GetResourceModule(), printer_, state_.model, settings_,
                                       printerData_, 1, what, 1, messageId, UnitMode{}, nullptr,
                                       pair);
    }

    BYTE* settings_ = nullptr;
    BYTE* printerData_ = nullptr;
};

}  // namespace

TEST_F(OpeningWarnings, SettingsTheModelAllowsGiveNoWarningsAndStayAsTheyWere) {
    const SettingsSnapshot before = opened_;
    WarningPair* pair = reinterpret_cast<WarningPair*>(1);
    ASSERT_EQ(Build(&pair, kCheckConflicts | kCheckLayout, 711), 1);
    EXPECT_EQ(pair, nullptr);
    EXPECT_EQ(Get(setting::kPaperSize), Of(before, setting::kPaperSize));

    // Opening the sheet then posts nothing, and builds only once.
    state_.warningsBuilt = 0;
    plat::ClearMessageBoxCalls();
    EXPECT_EQ(RunSheet([](HWND sheet, const plat::ModalCall&) {
                  plat::PumpUntilIdle();
                  dlg::PressCancel(sheet);
              }),
              0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(state_.warningsBuilt, 1);
}

TEST_F(OpeningWarnings, APaperTheModelDoesNotKnowIsReplacedAndNamedOnce) {
    // Paper 9 is the model's A4; 70 is no paper of the model.
    Set(setting::kPaperSize, kDdmInt16, 70);
    state_.warningsBuilt = 0;
    plat::ClearMessageBoxCalls();
    EXPECT_EQ(RunSheet([](HWND sheet, const plat::ModalCall&) {
                  plat::PumpUntilIdle();
                  dlg::PressCancel(sheet);
              }),
              0);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"Paper Size"), std::u16string::npos)
        << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_EQ(state_.warnings, nullptr);
}

TEST_F(OpeningWarnings, AUserPaperGivenByTheDevmodesSizeIsNotMatchedAgainstTheForms) {
    // The model's own default paper, which replaces a paper it does not list.
    DWORD_PTR modelDefault = 0;
    WORD type = 0;
    int error = 0;
    ASSERT_EQ(
        Ddd_GetFeatureDefault(state_.model, setting::kPaperSize, &modelDefault, &type, &error), 1);
    // Both size fields: the application's own size, copied into the user paper size where the
    // printer accepts such sizes.
    Set(setting::kPaperSize, kDdmInt16, 256);
    Set(setting::kPaperLength, kDdmInt16, 2970);
    Set(setting::kPaperWidth, kDdmInt16, 1480);
    Set(setting::kAcceptsUserPaper, kDdmFlag32, 1);
    Set(setting::kFields, kDdmUint32,
        static_cast<LONG>(Get(setting::kFields) | DM_PAPERLENGTH | DM_PAPERWIDTH));
    const RuleContext context{state_.model, settings_, printerData_};
    LocalIdList<kChangedListRoom> ids;
    EXPECT_EQ(Sht_CheckPaperSetting(1, printer_, &context, ids.entries(), ids.count()), 0);
    EXPECT_EQ(Get(setting::kUserPaperWidth), 1480);
    EXPECT_EQ(Get(setting::kUserPaperLength), 2970);

    // A paper code the model does not list is replaced by its default and listed once.
    ids.Clear();
    Set(setting::kPaperSize, kDdmInt16, 70);
    EXPECT_EQ(Sht_CheckPaperSetting(1, printer_, &context, ids.entries(), ids.count()), 0);
    EXPECT_EQ(Get(setting::kPaperSize), static_cast<LONG>(modelDefault));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids.data()[0], setting::kPaperSize);

    // The model's default paper, a built-in form the model has, is left as it is.
    ids.Clear();
    EXPECT_EQ(Sht_CheckPaperSetting(1, printer_, &context, ids.entries(), ids.count()), 0);
    EXPECT_EQ(Get(setting::kPaperSize), static_cast<LONG>(modelDefault));
    EXPECT_EQ(ids.size(), 0);
}

TEST_F(OpeningWarnings, MarginsThatFillTheUserPapersWidthAreResetAndListed) {
    // Every margin of the custom paper is the default 46: they fit across 93, not across 92.
    Set(setting::kOrientation, kDdmInt16, 1);
    struct Case {
        LONG width;
        int answer;
    };
    for (const Case& c : {Case{93, 1}, Case{92, -1}}) {
        CustomSize(c.width, 2970);
        WORD codes[kMarginPaperSlots] = {};
        EXPECT_EQ(Sht_CheckPaperMargins(printer_, settings_, printerData_, state_.model, 1, codes),
                  c.answer)
            << c.width;
        const bool listed =
            std::find(std::begin(codes), std::end(codes), kCustomPaper) != std::end(codes);
        EXPECT_EQ(listed, c.answer < 0) << c.width;
    }

    // The opening check without a window checks them when they are kept per user, and its one
    // text is the margin line alone.
    Set(kPerUserMargins, kDdmByte, 1);
    WarningPair* pair = nullptr;
    ASSERT_EQ(Build(&pair, kCheckConflicts, -3), 1);
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->text[0], nullptr);
    const std::u16string text(pair->text[0]);
    EXPECT_NE(text.find(u"(9 x 297mm)"), std::u16string::npos)
        << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"4.6 mm"), std::u16string::npos);
    EXPECT_EQ(pair->text[1], nullptr);
    Sht_FreeWarnings(&pair);
}

TEST_F(OpeningWarnings, TheDialogsTestAnEditedMarginOrSizeAgainstThePaper) {
    Set(setting::kOrientation, kDdmInt16, 1);
    CustomSize(920, 2970);
    HWND page = CreateSessionWindow(session_);
    ASSERT_NE(page, nullptr);
    MessageContext context{};
    context.window = page;
    context.model = state_.model;
    context.settings = settings_;
    context.printerData = printerData_;
    const MarginQuad margins{{46, 46, 46, 46}};
    struct Case {
        int side;
        LONG value;
        int stored;
        int fits;
    };
    const Case cases[] = {
        {0, 500, 0, 1},  // 500 + 46 across 920
        {2, 873, 0, 1},  // 873 + 46 is below 920, 874 + 46 is not
        {2, 874, 0, -1}, {3, 2924, 0, -1},
        {0, 92, 1, -1},  // a width of 92 under the stored margins of 46 and 46
        {0, 93, 1, 1},   {1, 92, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Sht_CheckMarginsFitPaper(&context, &margins, kCustomPaper, c.side, c.value, c.stored),
            c.fits)
            << c.side << " " << c.value << " " << c.stored;
    DestroyWindow(page);
}

TEST_F(OpeningWarnings, APendingLayoutTextAloneShowsOneBox) {
    // As the opening check leaves it when only the layout does not fit.
    HWND page = CreateSessionWindow(session_);
    ASSERT_NE(page, nullptr);
    state_.warnings = static_cast<WarningPair*>(GlobalAlloc(GPTR, sizeof(WarningPair)));
    ASSERT_NE(state_.warnings, nullptr);
    state_.warnings->text[0] = static_cast<WCHAR*>(GlobalAlloc(GPTR, 16 * sizeof(WCHAR)));
    std::memcpy(state_.warnings->text[0], u"layout", 7 * sizeof(WCHAR));
    plat::ClearMessageBoxCalls();
    Sht_OnShowWarnings(page, kShowWarningsMessage, 0, 0, fixture::kPaperPage, nullptr);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"layout");
    EXPECT_EQ(state_.warnings, nullptr);
    DestroyWindow(page);
}

TEST_F(OpeningWarnings, MarginLinesOfManyPapersStillMakeAWarningWithinItsBuffer) {
    // A long slot name and every slot of the list: the lines outgrow any warning.
    const std::u16string name(30, u'n');
    ASSERT_EQ(
        Ddm_SetValueOfType(settings_, printerData_, setting::kSlotName, kDdmText, name.c_str()), 0);
    ASSERT_EQ(std::u16string(Ddm_GetTypedText(settings_, printerData_, setting::kSlotName)), name);
    CustomSize(2100, 2970);
    WORD codes[kMarginPaperSlots];
    std::fill(std::begin(codes), std::end(codes), kCustomPaper);
    const RuleContext context{state_.model, settings_, printerData_};
    for (int messageId : {711, -3}) {
        WCHAR* text = nullptr;
        ASSERT_EQ(
            Sht_FormatMarginWarning(Sys_GetResourceModule(), &context, messageId, codes, &text, 0),
            1)
            << messageId;
        ASSERT_NE(text, nullptr);
        const std::u16string made(text);
        EXPECT_LT(made.size(), static_cast<size_t>(kWarningTextChars)) << messageId;
        EXPECT_NE(made.find(name + u" (210 x 297mm)"), std::u16string::npos) << messageId;
        GlobalFree(text);
    }
}

TEST_F(OpeningWarnings, ADeviceSheetWithoutItsOwnUserBlockTakesTheStoredOneFirst) {
    // The printer's stored UserSettingInfo names another user.
    BYTE record[kUserSettingInfoSize] = {};
    ASSERT_EQ(Usr_BuildUserSettingInfo(printer_, state_.model, printerData_, record), 1);
    const std::u16string stored = u"Kim";
    std::memset(record + kUsiBlock1Offset, 0, 50);
    std::memcpy(record + kUsiBlock1Offset, stored.data(), stored.size() * sizeof(WCHAR));
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, state_.model, record, kUsiAdministrator), 1);

    state_.sheetFlags = kSheetDevice;
    HWND page = CreateSessionWindow(session_);
    ASSERT_NE(page, nullptr);
    struct Case {
        LONG ownBlock;  // setting 439
        bool takesStored;
    };
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        ASSERT_EQ(
            Ddm_SetValueOfType(settings_, printerData_, setting::kStoredUserName, kDdmText, u"Ann"),
            0);
        Set(439, kDdmByte, c.ownBlock);
        state_.warningsBuilt = 0;
        Sht_InitialSettingsCheck(page, session_);
        EXPECT_EQ(state_.warningsBuilt, 1);
        EXPECT_EQ(
            std::u16string(Ddm_GetTypedText(settings_, printerData_, setting::kStoredUserName)),
            c.takesStored ? stored : u"Ann")
            << c.ownBlock;
    }
    DestroyWindow(page);
}
