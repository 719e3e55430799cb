// The commit of a change: the requested value, then the actions of the fired kind-7 rules and
// of the kind-8 rules, with their default placeholders and the written list that rules whose
// flags word is 3 respect; and the commit operations one by one.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_records.h"
#include "core/rules/rule_commit.h"
#include "core/rules/rule_values.h"
#include "modelgen/sample_model.h"
#include "rules_test_support.h"
#include "setting_ids.h"

using namespace rules;
using namespace modelgen;

namespace {

// A rule record built by hand: actions of 16- or 32-bit values kept in `storage`.
struct Action {
    WORD ddmid;
    WORD type;
    // Kept as 32 bits whatever the type; a 16-bit action uses the low half.
    DWORD value;
};
// The terms point into `storage`, so it has to outlive the returned rule. A deque is used because
// push_back leaves references to its existing elements valid; a growing vector would move the
// values and leave earlier terms dangling.
RuleRecord RuleOf(WORD flags, const std::vector<Action>& actions, std::deque<DWORD>* storage) {
    RuleRecord rule;
    rule.flags = flags;
    for (const Action& a : actions) {
        storage->push_back(a.value);
        RuleTerm term;
        term.op = kOpEqual;
        term.ddmid = a.ddmid;
        term.value.type = a.type;
        // The size comes from the type, so a 16-bit term covers the first two bytes of the DWORD,
        // which are its low half on a little-endian machine.
        term.value.size = NumberWidth(a.type);
        term.value.count = 1;
        term.value.data = &storage->back();
        rule.actions.push_back(std::move(term));
    }
    return rule;
}

}  // namespace

class Commit : public RulesTest {
  protected:
    // Tests a change, then commits it as a property sheet does after the user accepted.
    struct Committed {
        int kind7 = -1, kind8 = -1;
    };
    // Change tests the setting and leaves the fired rule numbers in list_; the two passes below
    // commit from those numbers. The model still holds the old value while the rules are tested.
    Committed TestAndCommit(const Setting& change, int mode = kModeAll) {
        Committed c;
        EXPECT_EQ(Change(change.ddmid, change.type, change.value, mode), kOk);
        const RuleContext context = Context();
        // The slot has room for a value of any type used here. The bytes beyond the copied value
        // stay zero.
        ULONGLONG slot = 0;
        std::memcpy(&slot, &change.value, sizeof change.value);
        const ChangeRequest request{change.ddmid, change.type, &slot};
        // The requested value goes in first, so that a rule action on the same setting has the
        // last word. The call takes no written list, so the requested setting is not entered
        // there.
        EXPECT_EQ(Rule_SetRequestedValue(&context, &request), kOk);
        // Both passes share one list, which lets a kind-8 rule see what kind-7 rules wrote in the
        // same commit. A new commit starts with an empty one.
        LocalIdList<kWrittenRoom> written;
        c.kind7 = Rule_EvaluateRuleSet(kRuleSetKind7, &context, written.entries(), written.count(),
                                       list_->kind7Count, list_->kind7);
        c.kind8 = Rule_EvaluateRuleSet(kRuleSetKind8, &context, written.entries(), written.count(),
                                       list_->kind8Count, list_->kind8);
        return c;
    }
    // The model's default of a number setting, as the placeholders resolve it.
    LONG ModelDefault(WORD ddmid) {
        // The buffer is as wide as a pointer and starts at zero; Ddm_ValueToInt then reads it
        // according to the type that came back with the default.
        DWORD_PTR value = 0;
        WORD type = 0;
        int error = 0;
        EXPECT_EQ(Ddd_GetFeatureDefault(Model(), ddmid, &value, &type, &error), 1);
        return static_cast<LONG>(Ddm_ValueToInt(type, &value));
    }
};

TEST_F(Commit, FiredRulesWriteTheirActionsAfterTheRequestedValue) {
    const LONG trayDefault = ModelDefault(setting::kInputTray);
    const LONG paperDefault = ModelDefault(setting::kPaperSize);
    // The A3 and reset cases expect the tray to return to this default, so a sample with another
    // default tray would no longer test what their names say.
    ASSERT_EQ(trayDefault, kSampleAutoTray);
    struct Case {
        const char* name;
        std::vector<Setting> start;
        Setting change;
        int mode;
        // The expected result of each pass, which shows whether a kind-7 or a kind-8 rule did the
        // writing.
        int kind7, kind8;
        // Just the settings worth checking after the commit, not the whole state.
        std::vector<Setting> committed;
    };
    const Case cases[] = {
        {"Legal from tray 3: automatic tray",
         {{setting::kInputTray, kDdmUint16, 3}},
         {setting::kPaperSize, kDdmInt16, kSampleLegal},
         kModeAll,
         kApplied,
         kNothingApplied,
         {{setting::kPaperSize, kDdmInt16, kSampleLegal}, {setting::kInputTray, kDdmUint16, 7}}},
        {"A5 from tray 3: the bypass tray; the rule of flags 3 leaves it",
         {{setting::kInputTray, kDdmUint16, 3}},
         {setting::kPaperSize, kDdmInt16, kSampleA5},
         kModeAll,
         kApplied,
         kNothingApplied,
         {{setting::kInputTray, kDdmUint16, kSampleBypass}}},
        {"A3 from Letter: output paper as the paper size, the tray's default",
         {{setting::kOutputPaper, kDdmUint16, kSampleCustomPaper},
          {setting::kInputTray, kDdmUint16, 1}},
         {setting::kPaperSize, kDdmInt16, kSampleA3},
         kModeAll,
         kNothingApplied,
         kApplied,
         {{setting::kPaperSize, kDdmInt16, kSampleA3},
          {setting::kOutputPaper, kDdmUint16, kPaperAsPaperSize},
          {setting::kInputTray, kDdmUint16, trayDefault}}},
        {"output paper as the paper size: the paper size's default",
         {{setting::kOutputPaper, kDdmUint16, kSampleCustomPaper},
          {setting::kPaperSize, kDdmInt16, kSampleA3}},
         {setting::kOutputPaper, kDdmUint16, kPaperAsPaperSize},
         kModeAll,
         kNothingApplied,
         kApplied,
         {{setting::kPaperSize, kDdmInt16, paperDefault}}},
        {"the reset rule in mode 3",
         {{setting::kInputTray, kDdmUint16, kSampleFeeder},
          {setting::kUserPaperWidth, kDdmInt16, 800},
          {setting::kUserPaperLength, kDdmInt16, 1300}},
         {setting::kOutputPaper, kDdmUint16, kSampleUserSize},
         kModeResetValue,
         kApplied,
         kNothingApplied,
         {{setting::kOutputPaper, kDdmUint16, kSampleUserSize},
          {setting::kInputTray, kDdmUint16, trayDefault}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The containers outlive a case, so defaults are filled in again before the start values
        // are set. In the other order the defaults would overwrite the start values.
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        // Drops the outcome and the fired rules of the previous case.
        Rule_ResetChangeList(list_);
        Set(c.start);
        const Committed done = TestAndCommit(c.change, c.mode);
        EXPECT_EQ(done.kind7, c.kind7);
        EXPECT_EQ(done.kind8, c.kind8);
        for (const Setting& s : c.committed)
            EXPECT_EQ(Int(s.ddmid), s.value) << std::hex << s.ddmid;
    }
}

TEST_F(Commit, PlaceholdersAndTheWrittenList) {
    const RuleContext context = Context();
    const LONG paperDefault = ModelDefault(setting::kPaperSize);
    const LONG trayDefault = ModelDefault(setting::kInputTray);
    struct Case {
        const char* name;
        Action action;
        LONG written;
    };
    // A placeholder counts by both value and type: 0x8000 becomes a default in a 16-bit action but
    // is stored as the number 32768 in a 32-bit one. 0x8002 is next to the two placeholders and is
    // stored unchanged.
    const Case cases[] = {
        {"0x8001 of type 3: the paper size's default",
         {setting::kOutputPaper, kDdmUint16, kDefaultOfPaperSize},
         paperDefault},
        {"0x8000 of type 3: the setting's own default",
         {setting::kInputTray, kDdmUint16, kDefaultOfOwnSetting},
         trayDefault},
        {"0x8000 of type 2", {setting::kPaperSize, kDdmInt16, kDefaultOfOwnSetting}, paperDefault},
        {"other 16-bit values are written as they are",
         {setting::kInputTray, kDdmUint16, 0x8002},
         0x8002},
        {"32-bit values have no placeholders", {setting::kMediaType, kDdmUint32, 0x8000}, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<DWORD> storage;
        const RuleRecord rule = RuleOf(kOutcomeAccepted, {c.action}, &storage);
        // Without a written list the actions are still applied; nothing is recorded or held back.
        EXPECT_EQ(Rule_ApplyActions(&context, &rule, nullptr, nullptr), kApplied);
        EXPECT_EQ(Int(c.action.ddmid), c.written);
    }

    // A rule whose flags word is 3 leaves what this commit wrote already; others do not.
    LocalIdList<kWrittenRoom> written;
    // Shared by all the rules below. Adding the later rules' values leaves the earlier rules'
    // pointers valid because it is a deque.
    std::deque<DWORD> storage;
    const RuleRecord first =
        RuleOf(kOutcomeAccepted, {{setting::kInputTray, kDdmUint16, 1}}, &storage);
    const RuleRecord keeps = RuleOf(
        kFlagsKeepEarlierWrites,
        {{setting::kInputTray, kDdmUint16, 2}, {setting::kOutputBin, kDdmUint16, 1}}, &storage);
    // Outcome 3 alone would make the flags word 3.
    const RuleRecord overwrites =
        RuleOf(kOutcomeWarnRefused, {{setting::kInputTray, kDdmUint16, 3}}, &storage);
    ASSERT_EQ(Rule_ApplyActions(&context, &first, written.entries(), written.count()), kApplied);
    // The tray is on the list already, so the 2 is skipped; the output bin is not, so it is
    // written and entered. One action carried out is enough for kApplied.
    ASSERT_EQ(Rule_ApplyActions(&context, &keeps, written.entries(), written.count()), kApplied);
    EXPECT_EQ(Int(setting::kInputTray), 1);
    EXPECT_EQ(Int(setting::kOutputBin), 1);
    ASSERT_EQ(Rule_ApplyActions(&context, &overwrites, written.entries(), written.count()),
              kApplied);
    // The flags word is not 3 here, so the listed tray is overwritten: 1 becomes 3.
    EXPECT_EQ(Int(setting::kInputTray), 3);
    // The tray was written twice but is listed once, in the place of its first write.
    EXPECT_EQ(std::vector<WORD>(written.data(), written.data() + written.size()),
              (std::vector<WORD>{setting::kInputTray, setting::kOutputBin}));

    // A rule without actions is no failure; it reports that nothing was applied.
    const RuleRecord none = RuleOf(kOutcomeAsk, {}, &storage);
    EXPECT_EQ(Rule_ApplyActions(&context, &none, nullptr, nullptr), kNothingApplied);
    // The tray itself is known, so the failure comes from the float type, which actions cannot
    // write.
    const RuleRecord unknownType =
        RuleOf(kOutcomeAsk, {{setting::kInputTray, kDdmFloat, 1}}, &storage);
    EXPECT_EQ(Rule_ApplyActions(&context, &unknownType, nullptr, nullptr), kFailed);
    EXPECT_EQ(Rule_EvaluateRuleSet(kRuleSetKind7, &context, nullptr, nullptr, 0, nullptr),
              kNothingApplied);
}

TEST_F(Commit, RequestedValuesAreWrittenWithTheirTypesSize) {
    const RuleContext context = Context();
    // A text value is requested through a pointer to the string, not through its characters.
    const WCHAR* text = u"Draft";
    struct Case {
        WORD ddmid, type;
        ULONGLONG value;
        int result;
    };
    // The slot holds the string's address, and the request's value points at the slot. A text
    // request is therefore a pointer to a pointer, while a number request points at the number
    // itself.
    ULONGLONG textSlot = 0;
    std::memcpy(&textSlot, &text, sizeof text);
    // Float and font cannot be written at all. The last case fails for another reason: the paper
    // size is a 16-bit setting, written as kDdmInt16 above, and a 32-bit request does not match
    // it.
    const Case cases[] = {
        {setting::kSecondSourceOn, kDdmFlag32, 1, kOk},
        {setting::kPaperSize, kDdmInt16, 9, kOk},
        {setting::kInputTray, kDdmUint16, 2, kOk},
        {setting::kMediaType, kDdmUint32, 7, kOk},
        {setting::kOptionFinisher, kDdmByte, 10, kOk},
        {0x0132, kDdmLong32, 25, kOk},
        {setting::kStampName, kDdmText, textSlot, kOk},
        {setting::kPaperSize, kDdmFloat, 1, kFailed},
        {0x0130, kDdmFont, 0, kFailed},
        {setting::kPaperSize, kDdmUint32, 9, kFailed},
    };
    for (const Case& c : cases) {
        const ChangeRequest request{c.ddmid, c.type, &c.value};
        EXPECT_EQ(Rule_SetRequestedValue(&context, &request), c.result) << std::hex << c.ddmid;
        // The text slot holds an address, so comparing it as a number would mean nothing; the
        // string is checked after the loop.
        if (c.result == kOk && c.type != kDdmText) {
            EXPECT_EQ(Int(c.ddmid), static_cast<LONG>(c.value));
            // The request that was just written has to compare as the current value, which ties
            // the writing and the reading of each type together.
            EXPECT_EQ(Rule_IsCurrentValue(&context, &request), kHolds);
        }
    }
    EXPECT_EQ(Text(setting::kStampName), u"Draft");
    // A known setting and type with no value behind them: the write is refused.
    const ChangeRequest empty{setting::kInputTray, kDdmUint16, nullptr};
    EXPECT_EQ(Rule_SetRequestedValue(&context, &empty), kFailed);

    const ULONGLONG other = 3;
    // The loop left the tray at 2, so a request for 3 differs.
    const ChangeRequest differs{setting::kInputTray, kDdmUint16, &other};
    EXPECT_EQ(Rule_IsCurrentValue(&context, &differs), kDiffers);
    // An id that is not in the identifier table is a failure, not a difference, so callers have to
    // tell the two results apart.
    const ChangeRequest unknown{0x0600, kDdmUint16, &other};
    EXPECT_EQ(Rule_IsCurrentValue(&context, &unknown), kFailed);

    // The user's choices, in order, into the written list.
    const ULONGLONG a = 4, b = 1;
    const ChangeRequest chosen[] = {{setting::kInputTray, kDdmUint16, &a},
                                    {setting::kOutputBin, kDdmUint16, &b}};
    LocalIdList<kWrittenRoom> written;
    EXPECT_EQ(Rule_ApplyRequests(&context, written.entries(), written.count(), 2, chosen),
              kApplied);
    EXPECT_EQ(Int(setting::kInputTray), 4);
    EXPECT_EQ(Int(setting::kOutputBin), 1);
    // One entry for each request; a later rule pass given this list can leave the user's own
    // choices alone.
    EXPECT_EQ(written.size(), 2);
    // With a count of zero, neither the array nor the written list is needed.
    EXPECT_EQ(Rule_ApplyRequests(&context, nullptr, nullptr, 0, nullptr), kNothingApplied);
    const ChangeRequest bad[] = {{setting::kInputTray, kDdmFloat, &a}};
    EXPECT_EQ(Rule_ApplyRequests(&context, nullptr, nullptr, 1, bad), kFailed);
}
