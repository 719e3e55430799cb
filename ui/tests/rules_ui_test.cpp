// The rules UI over the sample model and the core's real constraint engine: how a change is
// classified, which changes run the rules at all, what the user is asked through the scripted
// message boxes, and the settings written and listed when a change is accepted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "core/rules/stamp_offers.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/tests/rules_test_support.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "ui/sheet/rules_ui.h"

using modelgen::kSampleAutoTray;
using modelgen::kSampleLegal;
using modelgen::kSampleLetter;
using modelgen::kSampleTray3;

namespace {

// The sample model and its default settings, the resource module in the driver folder, and a
// page window whose session leads to a sheet state, as the prompts need.
class RulesUi : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        InstallResourceModule(&module_);
        window_ = CreateSessionWindow(&session_);
        ASSERT_NE(window_, nullptr);
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        DestroyWindow(window_);
        RemoveResourceModule(module_);
        RulesTest::TearDown();
    }

    // A change as a control hands it over: the engine evaluates the value into the list first.
    int Resolve(WORD ddmid, WORD type, LONG value, std::vector<WORD>* changed) {
        ULONGLONG slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        EXPECT_EQ(Change(ddmid, type, value), rules::kOk);
        WORD* out = reinterpret_cast<WORD*>(1);
        const int r =
            Sht_ResolveSettingChange(window_, kAnyPrinter, kResolveChange, Model(), Settings(),
                                     Printer(), ddmid, type, &slot, &out, list_);
        if (r != kRulesChanged) {
            EXPECT_EQ(out, nullptr) << "answer " << r;
        }
        *changed = TakeOutList(r == kRulesChanged ? out : nullptr);
        return r;
    }

    BYTE* Settings() { return static_cast<BYTE*>(C()); }
    BYTE* Printer() { return static_cast<BYTE*>(P()); }

    HMODULE module_ = nullptr;
    SheetState sheet_;
    SheetSession session_{&sheet_, {}, {}, {}, nullptr};
    HWND window_ = nullptr;
};

}  // namespace

TEST(DependencyRuleTable, KindsByColumn) {
    struct Case {
        WORD ddmid;
        bool hasValue;
        WORD kind;
    } cases[] = {
        {7, true, 132},   {7, false, 1},      {295, true, 132}, {295, false, 1},  {296, true, 68},
        {296, false, 36}, {12, true, 12},     {323, true, 12},  {274, true, 8},   {285, true, 8},
        {1856, false, 8}, {0x9001, true, 16}, {272, true, 16},  {321, true, 100}, {8, true, 100},
        {262, true, 68},  {1333, true, 36},   {298, false, 36}, {266, true, 4},   {0, true, 4},
        {273, true, 4},   {9999, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sht_RuleKindOf(c.ddmid, c.hasValue), c.kind) << c.ddmid << " " << c.hasValue;
    std::size_t count = 0;
    const DependencyRule* rows = Sht_DependencyRules(&count);
    EXPECT_EQ(count, 59u);
    EXPECT_EQ(rows[count].ddmid, 0);
}

TEST_F(RulesUi, OrientationWithAValueRecomputesTheFinishingPositions) {
    // Portrait with binding class 1 (setting 295 = 1) is the straight record; landscape makes
    // it crossed, where the device's staple position 0x0101 is the user's position 5, its
    // punch position 0x0101 the user's position 3 (straight: 3 and 2) and binding-edge code 1
    // (setting 325) the binding position 5 (straight: 6).
    Set({{setting::kOrientation, kDdmInt16, 1},
         {setting::kNupCount, kDdmUint16, 1},
         {325, kDdmUint16, 1},
         {setting::kBindingPosition, kDdmUint16, 6},
         {setting::kStapleDevicePosition, kDdmUint16, 0x0101},
         {setting::kPunchDevicePosition, kDdmUint16, 0x0101},
         {setting::kStaple, kDdmUint16, 3},
         {setting::kPunch, kDdmUint16, 2}});
    std::vector<WORD> changed;
    ASSERT_EQ(Resolve(setting::kOrientation, kDdmInt16, 2, &changed), kRulesChanged);
    EXPECT_EQ(changed, (std::vector<WORD>{setting::kOrientation}));
    EXPECT_EQ(Int(setting::kOrientation), 2);
    EXPECT_EQ(Int(setting::kStaple), 5);
    EXPECT_EQ(Int(setting::kPunch), 3);
    EXPECT_EQ(Int(setting::kBindingPosition), 5);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(RulesUi, OrientationWithoutAValueIsRefused) {
    WORD* out = reinterpret_cast<WORD*>(1);
    EXPECT_EQ(
        Sht_RunDependencyRules(window_, kAnyPrinter, kResolveChange, Model(), Settings(), Printer(),
                               setting::kOrientation, kDdmInt16, nullptr, &out, list_),
        kRulesNotApplied);
    EXPECT_EQ(out, nullptr);
}

TEST_F(RulesUi, TheCurrentValueRunsTheRulesOnlyForTrayAndDestination) {
    // Setting 263 runs its range check, for which the sample model gives no range (answer 1);
    // setting 266 is asked about and written again.
    struct Case {
        WORD ddmid, type;
        int result;
    } cases[] = {
        {263, kDdmUint16, kRulesFailed},
        {266, kDdmUint16, kRulesChanged},
        {setting::kPaperSize, kDdmInt16, kRulesNotApplied},
        {setting::kOrientation, kDdmInt16, kRulesNotApplied},
        {setting::kColorMode, kDdmUint16, kRulesNotApplied},
    };
    for (const Case& c : cases) {
        const LONG current = Int(c.ddmid);
        std::vector<WORD> changed;
        EXPECT_EQ(Resolve(c.ddmid, c.type, current, &changed), c.result) << c.ddmid;
        EXPECT_EQ(changed,
                  c.result == kRulesChanged ? std::vector<WORD>{c.ddmid} : std::vector<WORD>{});
        EXPECT_EQ(Int(c.ddmid), current);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(RulesUi, ASettingOutsideTheTableIsAskedAboutAndWritten) {
    // The colour mode has no row: kind 4 asks about the engine's outcome, which is none here.
    const LONG before = Int(setting::kColorMode);
    std::vector<WORD> changed;
    ASSERT_EQ(Resolve(setting::kColorMode, kDdmUint16, before == 1 ? 2 : 1, &changed),
              kRulesChanged);
    EXPECT_EQ(changed, (std::vector<WORD>{setting::kColorMode}));
    EXPECT_NE(Int(setting::kColorMode), before);
}

TEST_F(RulesUi, AnAcceptedQuestionListsEverySettingItWrote) {
    // Legal from tray 3 asks to move the tray to automatic (rule 3 of the sample model).
    struct Case {
        int answer;
        int result;
        std::vector<WORD> changed;
        LONG paper, tray;
    } cases[] = {
        {IDOK,
         kRulesChanged,
         {setting::kPaperSize, setting::kInputTray},
         kSampleLegal,
         kSampleAutoTray},
        {IDCANCEL, kRulesNotApplied, {}, kSampleLetter, kSampleTray3},
    };
    for (const Case& c : cases) {
        SetInt(setting::kPaperSize, kDdmInt16, kSampleLetter);
        SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
        plat::ClearMessageBoxCalls();
        plat::SetMessageBoxAnswers({c.answer});
        std::vector<WORD> changed;
        EXPECT_EQ(Resolve(setting::kPaperSize, kDdmInt16, kSampleLegal, &changed), c.result);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(Int(setting::kPaperSize), c.paper);
        EXPECT_EQ(Int(setting::kInputTray), c.tray);
        EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
    }
}

TEST_F(RulesUi, AChangeAcceptedWithListedRulesIsWrittenThenWarned) {
    // One single-sided copy stapled (rule 7 of the sample model, outcome 9): accepted, then the
    // conflict warning (string 711) shown.
    // A staple position is stored through the binding class and orientation it is mapped by.
    Set({{setting::kOptionFinisher, kDdmByte, 10},
         {setting::kCopies, kDdmInt16, 1},
         {setting::kNupCount, kDdmUint16, 1},
         {setting::kOrientation, kDdmInt16, 1},
         {setting::kStaple, kDdmUint16, 0}});
    std::vector<WORD> changed;
    ASSERT_EQ(Resolve(setting::kStaple, kDdmUint16, 1, &changed), kRulesChanged);
    EXPECT_EQ(changed, (std::vector<WORD>{setting::kStaple}));
    EXPECT_EQ(Int(setting::kStaple), 1);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(u"The job type is reset:", 0), 0u);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(RulesUi, PromptTypes) {
    const RuleContext context = Context();
    SHORT legal = kSampleLegal;
    const ChangeRequest request{setting::kPaperSize, kDdmInt16, &legal};
    RangeMessage range{};
    EXPECT_EQ(Sht_PromptRuleOutcome(window_, kAnyPrinter, &context, &request, list_,
                                    kPromptStampsFull, &range, nullptr),
              kRulesRefused);
    auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"No more watermarks can be stored. Delete a watermark first.");
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[0].owner, window_);

    // Unknown types change nothing; a range warning without its record fails.
    plat::ClearMessageBoxCalls();
    EXPECT_EQ(
        Sht_PromptRuleOutcome(window_, kAnyPrinter, &context, &request, list_, 7, &range, nullptr),
        kRulesNotApplied);
    EXPECT_EQ(Sht_PromptRuleOutcome(window_, kAnyPrinter, &context, &request, list_, kPromptRange,
                                    nullptr, nullptr),
              kRulesFailed);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    // Without a sheet state nothing is shown.
    SetWindowLongPtrW(window_, DWLP_USER, 0);
    EXPECT_EQ(Sht_PromptRuleOutcome(window_, kAnyPrinter, &context, &request, list_,
                                    kPromptStampsFull, &range, nullptr),
              kRulesFailed);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(RulesUi, MissingArgumentsAnswerOne) {
    WORD* out = reinterpret_cast<WORD*>(1);
    SHORT value = 1;
    EXPECT_EQ(Sht_ResolveSettingChange(window_, kAnyPrinter, 0, nullptr, Settings(), Printer(), 7,
                                       kDdmInt16, &value, &out, list_),
              kRulesFailed);
    EXPECT_EQ(Sht_ResolveSettingChange(window_, kAnyPrinter, 0, Model(), Settings(), Printer(), 7,
                                       kDdmInt16, &value, &out, nullptr),
              kRulesFailed);
    EXPECT_EQ(Sht_RunDependencyRules(window_, kAnyPrinter, 0, Model(), Settings(), Printer(), 0,
                                     kDdmInt16, &value, &out, list_),
              kRulesFailed);
    EXPECT_EQ(out, nullptr);
    LONG decimals = 0;
    WORD flags = 0;
    EXPECT_EQ(Sht_FindEditForSetting(window_, 0, 7, &decimals, nullptr), 0);
    EXPECT_EQ(Sht_FindEditForSetting(window_, 0, 7, &decimals, &flags), 1);
    EXPECT_EQ(flags, kEditNoField);
}

namespace {

// The sample model with capability bit 40: its output destination follows the finishing.
class DerivedOutputBin : public RulesTest {
  protected:
    DerivedOutputBin() { sample_ = modelgen::BuildSampleModel(false, {0, 1u << (40 - 32)}); }
};

}  // namespace

TEST_F(DerivedOutputBin, FollowsTheFinishingUnlessTheFinisherDecides) {
    // Destination selector 7 makes the destination 6, as the derivation's own table says.
    struct Case {
        LONG finisher;
        LONG bin;
    } cases[] = {{0, 6}, {15, 0}};
    for (const Case& c : cases) {
        SetInt(setting::kOutputBin, kDdmUint16, 0);
        SetInt(setting::kOptionFinisher, kDdmByte, c.finisher);
        SetInt(setting::kDestinationSelector, kDdmByte, 7);
        EXPECT_EQ(Sht_UpdateOutputBin(Model(), static_cast<BYTE*>(C()), static_cast<BYTE*>(P())),
                  1);
        EXPECT_EQ(Int(setting::kOutputBin), c.bin) << c.finisher;
    }
    EXPECT_EQ(Sht_UpdateOutputBin(nullptr, static_cast<BYTE*>(C()), static_cast<BYTE*>(P())), 0);
}

TEST_F(RulesUi, TheOutputBinStaysWithoutTheModelsCapability) {
    SetInt(setting::kOutputBin, kDdmUint16, 0);
    SetInt(setting::kDestinationSelector, kDdmByte, 7);
    EXPECT_EQ(Sht_UpdateOutputBin(Model(), Settings(), Printer()), 1);
    EXPECT_EQ(Int(setting::kOutputBin), 0);
}
