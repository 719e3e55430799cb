// The constraint engine's own steps: what becomes of the caller's ChangeList, the out list, the
// restriction list, re-evaluation ids and re-checks; the comparison table; and small models
// that show how connectors, trigger lists, rule numbers and settings unknown to the identifier
// table are handled.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/model_rules.h"
#include "core/rules/paper_fit.h"
#include "core/rules/rule_commit.h"
#include "core/rules/rule_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "rules_test_support.h"
#include "setting_ids.h"

using namespace rules;
using namespace modelgen;

namespace {

// The report expected of a change that returns kOk. The vectors are taken by value and moved in,
// so cases can pass plain brace lists; the kind-8 list may be left out.
Report Fired(WORD outcome, std::vector<WORD> kind7, std::vector<WORD> kind8 = {}) {
    return Report{kOk, outcome, 0, std::move(kind7), std::move(kind8)};
}

}  // namespace

// Adds nothing to RulesTest; it gives these tests a suite of their own.
class Engine : public RulesTest {};

TEST_F(Engine, AChangeNoRuleConcernsLeavesTheListAsItWas) {
    SetInt(setting::kInputTray, kDdmUint16, 3);
    SetInt(setting::kMediaType, kDdmUint32, 3);
    ASSERT_EQ(Change(setting::kPaperSize, kDdmInt16, kSampleLegal), kOk);
    const Report before = Reported(kOk);
    // Rule 3 alone gives kOutcomeAsk, as the next test shows. Rule 4 also fires here, because of
    // the media type, and its stronger outcome is the one kept.
    ASSERT_EQ(before, Fired(kOutcomeWarnRefused, {3, 4}));
    // A copy, because the change below works on the same list_.
    const std::vector<WORD> reevaluate = Reevaluate();
    // The zoom has no built-in rule and no record in the sample.
    WORD* out = nullptr;
    // The result is kOk although nothing was tested, so a caller cannot tell from the result alone
    // whether the list belongs to this change or to an earlier one.
    EXPECT_EQ(Change(setting::kZoomPercent, kDdmUint16, 150, kModeAll, kRecordOfValue, &out), kOk);
    EXPECT_EQ(Reported(kOk), before);
    EXPECT_EQ(Reevaluate(), reevaluate);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Engine, SilentRulesOfARecordResetTheList) {
    SetInt(setting::kInputTray, kDdmUint16, 3);
    // Fills the list first, so that the reset by the next change can be seen.
    ASSERT_EQ(Reported(Change(setting::kPaperSize, kDdmInt16, kSampleLegal)),
              Fired(kOutcomeAsk, {3}));
    // A made-up address that must not be followed. It shows that the engine stores null itself
    // when there is nothing to report.
    WORD* out = reinterpret_cast<WORD*>(1);
    EXPECT_EQ(Change(setting::kInputTray, kDdmUint16, kSampleTray1, kModeAll, kRecordOfValue, &out),
              kOk);
    // The tray's record lists rules, so the list was reset before they were tested; none fired,
    // and rule 3 from the earlier change is gone.
    EXPECT_EQ(Reported(kOk), Fired(kOutcomeNone, {}));
    EXPECT_TRUE(Reevaluate().empty());
    EXPECT_EQ(out, nullptr);
}

TEST_F(Engine, TheOutListNamesTheSettingsInvolvedAndEndsWithTheChange) {
    struct Case {
        const char* name;
        std::vector<Setting> start;
        Setting change;
        std::vector<WORD> out;
    };
    // The resolution packs 1200 into both halves of 32 bits: 1200 * 65536 + 1200 = 78644400. In
    // that case the paper size is the change as well as the kind-8 trigger, yet it is listed once,
    // at the end.
    const Case cases[] = {
        {"a held condition",
         {{setting::kInputTray, kDdmUint16, 3}},
         {setting::kPaperSize, kDdmInt16, kSampleLegal},
         {setting::kInputTray, setting::kPaperSize}},
        {"a group of two and a kind-8 trigger",
         {{setting::kResolution, kDdmUint32, (1200 << 16) | 1200},
          {setting::kColorMode, kDdmUint16, 2}},
         {setting::kPaperSize, kDdmInt16, kSampleA3},
         {setting::kResolution, setting::kColorMode, setting::kPaperSize}},
        {"nothing held", {}, {setting::kPaperSize, kDdmInt16, kSampleLegal}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        // The start values go on top of fresh defaults, so no case inherits the settings of the
        // one before it.
        Set(c.start);
        WORD* out = nullptr;
        ASSERT_EQ(
            Change(c.change.ddmid, c.change.type, c.change.value, kModeAll, kRecordOfValue, &out),
            kOk);
        EXPECT_EQ(TakeOutList(out), c.out);
    }
}

TEST_F(Engine, ReevaluationIdsAreTheSettingsOfTheRulesTested) {
    // The tray is at its default here, so rule 3, which needs tray 3, does not fire. It still adds
    // the tray: ids come from the rules tested, not just from those that fired.
    ASSERT_EQ(Change(setting::kPaperSize, kDdmInt16, kSampleA3), kOk);
    // Rules 3, 4 and 6 by their conditions, the kind-8 rule by its trigger.
    EXPECT_EQ(Reevaluate(),
              (std::vector<WORD>{setting::kInputTray, setting::kMediaType, setting::kResolution,
                                 setting::kColorMode, setting::kPaperSize}));
}

TEST_F(Engine, ARestrictionListLetsOnlyTheChangesItNamesReachTheModel) {
    // With the finisher set and one copy, stapling fires rule 7. The outcome below therefore tells
    // whether the change reached the model's rules.
    SetInt(setting::kOptionFinisher, kDdmByte, 10);
    SetInt(setting::kCopies, kDdmInt16, 1);
    const WORD stapleOne = 1;
    // A restriction list ends with 0, so no count is passed along.
    const WORD onlyStaple[] = {setting::kStaple, 0};
    const WORD onlyTray[] = {setting::kInputTray, 0};
    // Just the terminator: a list that names nothing does not restrict, and rule 7 fires as it
    // does with the staple named.
    const WORD none[] = {0};
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, stapleOne, kModeAll, kRecordOfValue,
                              nullptr, onlyStaple)),
              Fired(kOutcomeAcceptedListed, {7}));
    Rule_ResetChangeList(list_);
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, stapleOne, kModeAll, kRecordOfValue,
                              nullptr, none)),
              Fired(kOutcomeAcceptedListed, {7}));
    // Left out: no built-in rule either, so the previous list stays.
    Rule_ResetChangeList(list_);
    // A mark of the test's own. If it comes back with no fired rules, the engine neither reset the
    // list nor tested the change.
    list_->outcome = kOutcomeAsk;
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, stapleOne, kModeAll, kRecordOfValue,
                              nullptr, onlyTray)),
              Fired(kOutcomeAsk, {}));
    // A setting the previous change marked for re-evaluation lets it in.
    ASSERT_EQ(Rule_AddIdToList(setting::kInputTray, kReevaluationRoom, &list_->reevaluate,
                               &list_->reevaluateCount),
              kOk);
    // The tray is now both on the restriction list and among the re-evaluation ids, so the staple
    // change is tested although the restriction list does not name it. The mark from above is
    // replaced by the new outcome.
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, stapleOne, kModeAll, kRecordOfValue,
                              nullptr, onlyTray)),
              Fired(kOutcomeAcceptedListed, {7}));
}

TEST_F(Engine, MissingArgumentsFailEarlyOrAfterTheListIsReset) {
    // Marks the list, so that a failure before the reset can be told from one after it.
    list_->outcome = kOutcomeAsk;
    ULONGLONG legal = kSampleLegal;
    EXPECT_EQ(Rule_ApplyChange(kModeAll, kAnyPrinter, Model(), nullptr, P(), nullptr,
                               setting::kPaperSize, kDdmInt16, &legal, list_, nullptr, 0),
              kFailed);
    EXPECT_EQ(Rule_ApplyChange(kModeAll, kAnyPrinter, nullptr, C(), P(), nullptr,
                               setting::kPaperSize, kDdmInt16, &legal, list_, nullptr, 0),
              kFailed);
    EXPECT_EQ(Rule_ApplyChange(kModeAll, kAnyPrinter, Model(), C(), P(), nullptr,
                               setting::kPaperSize, kDdmInt16, &legal, nullptr, nullptr, 0),
              kFailed);
    // The calls without a container or without a model failed before touching the list, so a
    // caller still has the previous change's report.
    EXPECT_EQ(list_->outcome, kOutcomeAsk);
    WORD* out = reinterpret_cast<WORD*>(1);
    // A missing printer is noticed later: by then the list has been reset and the out pointer
    // cleared, so the previous report is lost although the call fails.
    EXPECT_EQ(Rule_ApplyChange(kModeAll, nullptr, Model(), C(), P(), nullptr, setting::kPaperSize,
                               kDdmInt16, &legal, list_, &out, 0),
              kFailed);
    EXPECT_EQ(list_->outcome, kOutcomeNone);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Engine, RecheckReportsTheFirstRefusedSetting) {
    const RuleContext context = Context();
    const WORD settings[] = {setting::kInputTray, setting::kStaple};
    EXPECT_EQ(Rule_RecheckSettings(kAnyPrinter, &context, settings, 2), kRecheckNoneRefused);
    // Writes the staple straight into the settings, without testing it, which leaves a state that
    // the rules refuse.
    SetStaple(1);  // stapled without a finisher
    EXPECT_EQ(Rule_RecheckSettings(kAnyPrinter, &context, settings, 2), kRecheckRefused);
    // With a count of 1 the check stops after the tray, so the refused staple in second place goes
    // unnoticed.
    EXPECT_EQ(Rule_RecheckSettings(kAnyPrinter, &context, settings, 1), kRecheckNoneRefused);
    // The missing printer has a result of its own, so it cannot be mistaken for a refusal.
    EXPECT_EQ(Rule_RecheckSettings(nullptr, &context, settings, 1), kRecheckError);
}

TEST(RuleValues, ComparisonsByTypeAndOperator) {
    struct Case {
        BYTE op;
        WORD type;
        // The operator reads from stored to rule: kOpGreater with -1 and -2 asks whether -1 > -2.
        // The call takes them the other way round, the rule's value first.
        LONG stored, rule;
        int result;
    };
    // The type decides how the bits are read. 0xFFFF as kDdmUint16 is 65535 and not below 1, while
    // -1 as kDdmInt16 is. As kDdmUint32, -1 is 4294967295 and greater than 1. The tray-fit
    // operators act as plain equality here, flags have no order, and float and font are not
    // compared even for equality.
    const Case cases[] = {
        {kOpGreater, kDdmInt16, -1, -2, kHolds},
        {kOpLess, kDdmInt16, -1, 1, kHolds},
        {kOpLess, kDdmUint16, 0xFFFF, 1, kDiffers},
        {kOpGreater, kDdmInt32, -5, 2, kDiffers},
        {kOpGreater, kDdmLong32, -5, -6, kHolds},
        {kOpGreater, kDdmUint32, -1, 1, kHolds},
        {kOpLessOrEqual, kDdmByte, 200, 200, kHolds},
        {kOpGreaterOrEqual, kDdmByte, 1, 2, kDiffers},
        {kOpNotEqual, kDdmUint16, 4, 4, kDiffers},
        {kOpAlwaysEqual, kDdmUint16, 4, 4, kHolds},
        {kOpTrayFitEither, kDdmUint16, 4, 4, kHolds},
        {kOpSecondTrayFit, kDdmInt16, 4, 5, kDiffers},
        {kOpSizeRange, kDdmUint16, 4, 4, kOperatorUndefined},
        {13, kDdmUint32, 4, 4, kOperatorUndefined},
        {kOpEqual, kDdmFlag32, 1, 1, kHolds},
        {kOpNotEqual, kDdmFlag32, 1, 0, kHolds},
        {kOpTrayFit, kDdmFlag32, 1, 1, kHolds},
        {kOpGreater, kDdmFlag32, 1, 0, kOperatorUndefined},
        {kOpEqual, kDdmFloat, 1, 1, kNotComparableType},
        {kOpEqual, kDdmFont, 1, 1, kNotComparableType},
    };
    for (const Case& c : cases) {
        // Both values are LONGs passed by address, and the type settles how many bytes count.
        // int{} makes the operator print as a number, since a BYTE would print as a character.
        EXPECT_EQ(Rule_CompareValues(c.op, c.type, &c.rule, c.type, &c.stored), c.result)
            << int{c.op} << " type " << c.type << ": " << c.stored << " against " << c.rule;
    }
    // Two arrays with the same text, so equality can only come from the characters and not from
    // the address. Text is passed here as the string itself, not through a slot that holds its
    // address.
    const WCHAR ab[] = u"ab", ab2[] = u"ab", ac[] = u"ac";
    EXPECT_EQ(Rule_CompareValues(kOpEqual, kDdmText, ab, kDdmText, ab2), kHolds);
    EXPECT_EQ(Rule_CompareValues(kOpNotEqual, kDdmText, ab, kDdmText, ac), kHolds);
    EXPECT_EQ(Rule_CompareValues(kOpEqual, kDdmText, ab, kDdmText, ac), kDiffers);
    EXPECT_EQ(Rule_CompareValues(kOpLess, kDdmText, ab, kDdmText, ac), kOperatorUndefined);
    const LONG one = 1;
    // One address and so the same bits on both sides: the differing types alone settle the result,
    // before any value is compared.
    EXPECT_EQ(Rule_CompareValues(kOpEqual, kDdmUint16, &one, kDdmInt16, &one), kTypesDiffer);
    EXPECT_EQ(Rule_CompareValues(kOpEqual, kDdmUint16, nullptr, kDdmUint16, &one), kValueMissing);
    EXPECT_EQ(Rule_CompareSigned(kOpLess, -3, 2), kHolds);
    // 0xFFFFFFFD has the same bits as the -3 above, but read as unsigned it is 4294967293 and not
    // below 2.
    EXPECT_EQ(Rule_CompareUnsigned(kOpLess, 0xFFFFFFFDu, 2), kDiffers);
}

// Small models of their own: one feature (the zoom, 0x0107) whose item of value 1 lists the
// rules under test, tested against a zeroed container.
class CraftedRules : public SettingsTest {
  protected:
    static constexpr WORD kZoom = setting::kZoomPercent;
    static constexpr WORD kCopies = setting::kCopies;
    static constexpr WORD kDuplex = setting::kDuplex;
    static constexpr WORD kCollate = setting::kCollate;

    // Builds the model in memory and puts it in place of the one before, so a test can go through
    // several models. It returns void because the ASSERT macros need that.
    void Open(ModelWriter& w) {
        model_ = OpenInMemory(w.Build());
        ASSERT_TRUE(model_);
        // Allocated on the first call and kept for later models; a new list each time would leak
        // the one before.
        if (!list_) list_ = Rule_AllocChangeList();
        ASSERT_NE(list_, nullptr);
    }
    // list_ is still null if a test never called Open, which Rule_FreeChangeList accepts. The base
    // class cleans up after it.
    void TearDown() override {
        Rule_FreeChangeList(list_);
        SettingsTest::TearDown();
    }
    // The zoom feature with items of the given values, each listing the same rules.
    static void AddZoom(ModelWriter& w, std::vector<WORD> values, std::vector<WORD> kind7) {
        std::vector<WORD> items;
        for (size_t i = 0; i < values.size(); ++i) {
            const auto key = static_cast<WORD>(i + 1);
            items.push_back(key);
            w.Add(ddd::kKindItem, key,
                  Item{Str::Inline("Zoom"), 0, 0, 0, kind7, {}, Value::U16(values[i]), 0});
        }
        w.Add(ddd::kKindFeature, kZoom,
              Feature{Str::Inline("Zoom"), 1, 1, 0, items, {}, {}, 0, {}});
    }
    // The type has to match the setting's own, because values of different types do not compare.
    // The default suits the 16-bit signed settings used here; the zoom needs kDdmUint16.
    static Condition When(WORD ddmid, LONG value, BYTE connector, BYTE op = kOpEqual,
                          BYTE type = kDdmInt16) {
        return Condition{Term{op, ddmid, Value::U16(static_cast<WORD>(value), type)}, connector};
    }
    // The list is reset first, so what a test reads afterwards comes from this change alone. The
    // zoom is tested but not written: the container keeps its old value. Open must have run
    // before.
    int ChangeZoom(LONG value, int mode = kModeAll) {
        ULONGLONG slot = static_cast<ULONGLONG>(value);
        Rule_ResetChangeList(list_);
        return Rule_ApplyChange(mode, kAnyPrinter, Model(), C(), P(), nullptr, kZoom, kDdmUint16,
                                &slot, list_, nullptr, kRecordOfValue);
    }
    // Looks at the kind-7 list alone, the one that AddZoom fills.
    bool Fires(LONG value) {
        EXPECT_EQ(ChangeZoom(value), kOk);
        return list_->kind7Count != 0;
    }

    // Owned by the fixture: made in Open, released in TearDown.
    ChangeList* list_ = nullptr;
};

// (P and Q) or R; P or Q; and a group that never ends.
TEST_F(CraftedRules, ConnectorsGroupConditions) {
    // An end connector closes the group it stands in, and one held group is enough for the rule.
    // This list reads as the group of copies and duplex, then a group of collate alone.
    const std::vector<Condition> pAndQOrR = {When(kCopies, 1, kConnectAnd),
                                             When(kDuplex, 1, kConnectEndGroup),
                                             When(kCollate, 1, kConnectEndGroupToo)};
    const std::vector<Condition> pOrQ = {When(kCopies, 1, kConnectOr),
                                         When(kDuplex, 1, kConnectEndGroup)};
    // Its single condition can hold, but no end connector closes the group, so the group never
    // counts.
    const std::vector<Condition> pWithoutEnd = {When(kCopies, 1, kConnectAnd)};
    struct Case {
        const char* name;
        // A reference, so the condition vectors above have to outlive the cases.
        const std::vector<Condition>& conditions;
        LONG p, q, r;
        bool fires;
    };
    const Case cases[] = {
        {"P and Q", pAndQOrR, 1, 1, 0, true},
        {"P alone", pAndQOrR, 1, 0, 0, false},
        {"Q alone", pAndQOrR, 0, 1, 0, false},
        {"R alone", pAndQOrR, 0, 0, 1, true},
        {"P and R", pAndQOrR, 1, 0, 1, true},
        {"P or Q: P", pOrQ, 1, 0, 0, true},
        {"P or Q: Q", pOrQ, 0, 1, 0, true},
        {"P or Q: neither", pOrQ, 0, 0, 0, false},
        {"no end: P holds", pWithoutEnd, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWriter w;
        AddZoom(w, {1}, {1});
        w.Add(ddd::kKindRuleA, 1,
              Rule{Term{kOpEqual, kZoom, Value::U16(1)}, kOutcomeAsk, Str{}, c.conditions, {}});
        Open(w);
        // All three settings are written for each case, so no value from the case before can
        // decide the result.
        SetInt(kCopies, kDdmInt16, c.p);
        SetInt(kDuplex, kDdmInt16, c.q);
        SetInt(kCollate, kDdmInt16, c.r);
        EXPECT_EQ(Fires(1), c.fires);
    }
}

// A u16 list compared for equality applies only through the element asked for; other operators
// try every element.
TEST_F(CraftedRules, TriggerListsIterate) {
    ModelWriter w;
    w.Add(ddd::kKindValueArray, 1, ValueArray{0, kDdmUint16, 2, {{1, 0}, {2, 0}, {5, 0}}});
    AddZoom(w, {2, 3, 5}, {1, 2});
    // The container is zeroed, so copies equals 0 and the condition holds; the trigger alone then
    // decides whether a rule fires.
    const std::vector<Condition> always = {When(kCopies, 0, kConnectEndGroup)};
    w.Add(ddd::kKindRuleA, 1,
          Rule{Term{kOpEqual, kZoom, Value::ListRef(1)}, kOutcomeAsk, Str{}, always, {}});
    w.Add(ddd::kKindRuleA, 2,
          Rule{Term{kOpLess, kZoom, Value::ListRef(1)}, kOutcomeWarnRefused, Str{}, always, {}});
    Open(w);
    struct Case {
        LONG value;
        std::vector<WORD> fired;
    };
    // Rule 2 holds for 2 and 3, which are below the last element.
    for (const Case& c : {Case{2, {1, 2}}, Case{3, {2}}, Case{5, {1}}}) {
        ASSERT_EQ(ChangeZoom(c.value), kOk);
        EXPECT_EQ(std::vector<WORD>(list_->kind7, list_->kind7 + list_->kind7Count), c.fired)
            << c.value;
    }
}

// Rule numbers are positions while a change is tested and keys when it is committed: a model
// whose rule keys differ from their positions commits the rule that has the number as its key.
TEST_F(CraftedRules, RulesAreTestedByPositionAndCommittedByKey) {
    ModelWriter w;
    AddZoom(w, {1}, {1});
    const std::vector<Condition> always = {When(kCopies, 0, kConnectEndGroup)};
    // The number of copies written tells afterwards which of the two rules was committed: 5 or 9.
    const auto writeCopies = [](WORD n) {
        return std::vector<Term>{Term{kOpEqual, kCopies, Value::U16(n, kDdmInt16)}};
    };
    // Added first, so it takes position 1 although its key is 2.
    w.Add(ddd::kKindRuleA, 2,
          Rule{Term{kOpEqual, kZoom, Value::U16(1)}, kOutcomeAsk, Str{}, always,
               writeCopies(5)});  // position 1
    w.Add(ddd::kKindRuleA, 1,
          Rule{Term{kOpEqual, kZoom, Value::U16(1)}, kOutcomeWarnRefused, Str{}, always,
               writeCopies(9)});  // position 2
    Open(w);
    ASSERT_EQ(ChangeZoom(1), kOk);
    EXPECT_EQ(list_->outcome, kOutcomeAsk);  // the rule at position 1
    ASSERT_EQ(list_->kind7Count, 1);
    // The list records the position, 1, and not the key 2 of the rule that was tested.
    EXPECT_EQ(list_->kind7[0], 1);
    const RuleContext context{Model(), C(), P()};
    // Looks the 1 up as a key and so reaches the second rule added, whose action writes 9.
    EXPECT_EQ(Rule_EvaluateRuleSet(kRuleSetKind7, &context, nullptr, nullptr, list_->kind7Count,
                                   list_->kind7),
              kApplied);
    LONG copies = 0;
    ASSERT_EQ(Ddm_GetInt(kCopies, C(), P(), &copies), 1);
    EXPECT_EQ(copies, 9);  // the rule keyed 1

    // Without a rule keyed 1 the commit fails and writes nothing.
    ModelWriter v;
    AddZoom(v, {1}, {1});
    // The one rule has position 1 and key 2: testing finds it as number 1, but committing finds no
    // key 1.
    v.Add(ddd::kKindRuleA, 2,
          Rule{Term{kOpEqual, kZoom, Value::U16(1)}, kOutcomeAsk, Str{}, always, writeCopies(5)});
    Open(v);
    // The commit above left 9 in copies. The rule's condition needs 0, so without this line it
    // would not fire and the list would be empty.
    SetInt(kCopies, kDdmInt16, 0);
    const RuleContext again{Model(), C(), P()};
    ASSERT_EQ(ChangeZoom(1), kOk);
    EXPECT_EQ(Rule_EvaluateRuleSet(kRuleSetKind7, &again, nullptr, nullptr, list_->kind7Count,
                                   list_->kind7),
              kFailed);
    ASSERT_EQ(Ddm_GetInt(kCopies, C(), P(), &copies), 1);
    EXPECT_EQ(copies, 0);
}

// A rule that names a setting the identifier table does not know, or a rule number past the
// model's table, fails the evaluation.
TEST_F(CraftedRules, ReferencesOutsideTheModelOrTheTableFail) {
    constexpr WORD kUnknown = 0x0600;
    const std::vector<Condition> always = {When(kCopies, 0, kConnectEndGroup)};
    struct Case {
        const char* name;
        std::vector<WORD> listed;
        Rule rule;
    };
    // The action case fails while the change is still being tested, well before a commit would
    // carry the action out. In the last case the item lists rules 1 and 2, but the model has one
    // rule.
    const Case cases[] = {
        {"condition",
         {1},
         Rule{Term{kOpEqual, kZoom, Value::U16(1)},
              kOutcomeAsk,
              Str{},
              {When(kUnknown, 0, kConnectEndGroup)},
              {}}},
        {"action",
         {1},
         Rule{Term{kOpEqual, kZoom, Value::U16(1)},
              kOutcomeAsk,
              Str{},
              always,
              {Term{kOpEqual, kUnknown, Value::U16(1)}}}},
        {"rule number",
         {1, 2},
         Rule{Term{kOpEqual, kZoom, Value::U16(1)}, kOutcomeAsk, Str{}, always, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWriter w;
        AddZoom(w, {1}, c.listed);
        w.Add(ddd::kKindRuleA, 1, c.rule);
        Open(w);
        // Rule 1's trigger matches the zoom of 1, so the evaluation gets as far as the bad
        // reference.
        EXPECT_EQ(ChangeZoom(1), kFailed);
    }
}

// In mode 1 a group counts only when none of its settings is refused on its own. The two
// rules here refer to each other's settings; the nested re-check runs in mode 0 and ends.
TEST_F(CraftedRules, VerifyModeRechecksTheSettingsOfAHeldGroup) {
    ModelWriter w;
    AddZoom(w, {1}, {1});
    // This feature has no items and carries rule 2 itself, so a re-check of copies meets that rule
    // whatever value copies has.
    w.Add(ddd::kKindFeature, kCopies, Feature{Str::Inline("Copies"), 1, 1, 0, {}, {2}, {}, 0, {}});
    w.Add(ddd::kKindRuleA, 1,
          Rule{Term{kOpEqual, kZoom, Value::U16(1)},
               kOutcomeAsk,
               Str{},
               {When(kCopies, 0, kConnectEndGroup)},
               {}});
    // Refuses copies while the stored zoom is 0. Testing a zoom of 1 does not write it, so the
    // condition still holds during the nested re-check.
    w.Add(ddd::kKindRuleA, 2,
          Rule{Term{kOpAlwaysEqual, 0, Value::None()},
               kOutcomeRefused,
               Str{},
               {When(kZoom, 0, kConnectEndGroup, kOpEqual, kDdmUint16)},
               {}});
    Open(w);
    ASSERT_EQ(ChangeZoom(1), kOk);
    // Without the re-check, copies being 0 is enough for rule 1 to fire.
    EXPECT_EQ(list_->outcome, kOutcomeAsk);
    // The same change in verify mode: the group holds, copies is re-checked, rule 2 refuses it,
    // and the group no longer counts. Rule 1 therefore stays silent.
    ASSERT_EQ(ChangeZoom(1, kModeVerify), kOk);
    EXPECT_EQ(list_->outcome, kOutcomeNone);
    EXPECT_EQ(list_->kind7Count, 0);
}

// The paper context: 262 of 267 defers to the paper size (bit 1), and 265 of 258 to the
// DEVMODE's source (bit 4) unless the model's capability bit 4 makes 258 a tray of its own.
TEST_F(CraftedRules, PaperContextDefersToTheDevmodeFields) {
    ModelWriter own;
    // Sets bit 4, the value 16. The second model leaves the attribute out.
    own.SetNumber(ddd::kAttrCapabilityWord0, 1u << 4);
    ModelWriter deferring;
    struct Case {
        ModelWriter* model;
        WORD tray, bits;
    };
    // Both models see the same settings. The first keeps the stored tray value; the second
    // replaces it with the default source, 2, and sets one more bit to say so.
    for (const Case& c : {Case{&own, kTrayAsDefaultSource, kConflictSourceTray},
                          Case{&deferring, 2, kConflictSourceTray | kConflictDefaultSource}}) {
        Open(*c.model);
        SetInt(setting::kOutputPaper, kDdmUint16, kPaperAsPaperSize);
        SetInt(setting::kPaperSize, kDdmInt16, kSampleA4);
        SetInt(setting::kInputTray, kDdmUint16, kTrayAsDefaultSource);
        SetInt(setting::kDefaultSource, kDdmInt16, 2);
        const RuleContext context{Model(), C(), P()};
        PaperContext paper{};
        // This call reports success with 1, not with kOk.
        ASSERT_EQ(Rule_GetPaperContext(&context, nullptr, &paper), 1);
        EXPECT_EQ(paper.paper, kSampleA4);
        EXPECT_EQ(paper.sourceTray, c.tray);
        // These bits are expected whatever the model and whether or not a value was deferred.
        const WORD always = kConflictPaper | kConflictSecondTray | kConflictOutputBin |
                            kConflictCoverPaper | kConflictInsertPaper | kConflictBannerTray;
        EXPECT_EQ(paper.bits, always | kConflictPaperSize | c.bits);
        // A requested value counts before the stored one.
        const ULONGLONG custom = kSampleCustomPaper;
        // The stored output paper still defers to the paper size, so the cleared
        // kConflictPaperSize bit shows that the requested value was looked at first.
        const ChangeRequest request{setting::kOutputPaper, kDdmUint16, &custom};
        ASSERT_EQ(Rule_GetPaperContext(&context, &request, &paper), 1);
        EXPECT_EQ(paper.paper, kSampleCustomPaper);
        EXPECT_EQ(paper.bits & kConflictPaperSize, 0);
    }
}

// The apply form writes a fired rule's actions at once, so a later rule of the list sees them.
TEST_F(Engine, TheApplyFormWritesActionsAsRulesFire) {
    SetInt(setting::kInputTray, kDdmUint16, 2);
    const RuleContext context = Context();
    const DWORD a5 = kSampleA5;
    // Two bytes at the address of a DWORD: the low half, which holds the whole paper number.
    const ModelValueRef value{kDdmInt16, 2, &a5};
    WORD kind = 0;
    ModelRecord* raw = nullptr;
    ASSERT_EQ(Ddd_GetSettingRecordOfValue(1, Model()->model, Model()->base, setting::kPaperSize,
                                          &value, &kind, &raw),
              kDddOk);
    // Takes over the record returned through `raw`, so it is released even when a check below ends
    // the test early.
    const RecordPtr item(raw);
    ULONGLONG slot = kSampleA5;
    const ChangeRequest request{setting::kPaperSize, kDdmInt16, &slot};
    // The apply form needs this list; the last call of the test passes null in its place.
    LocalIdList<kWrittenRoom> written;
    // Rule 5 moves A5 to the bypass tray; rule 3 then finds tray 4, not tray 3.
    EXPECT_EQ(Rule_EvaluateItemRules(kModeApplyItem, kFormApply, kKind7List, kAnyPrinter, &context,
                                     &request, nullptr, item.get(), written.entries(),
                                     written.count(), nullptr, nullptr),
              kOk);
    // The tray started at 2, so the value has to come from rule 5's action, written during the
    // evaluation without a separate commit.
    EXPECT_EQ(Int(setting::kInputTray), kSampleBypass);
    EXPECT_EQ(std::vector<WORD>(written.data(), written.data() + written.size()),
              std::vector<WORD>{setting::kInputTray});
    // Unlike Rule_ApplyActions, which accepts a missing written list, the apply form fails without
    // one.
    EXPECT_EQ(
        Rule_EvaluateItemRules(kModeApplyItem, kFormApply, kKind7List, kAnyPrinter, &context,
                               &request, nullptr, item.get(), nullptr, nullptr, nullptr, nullptr),
        kFailed);
}

// The sample's page order follows its pages a sheet: two pages take left to right or right to
// left, four and more the orders of rows and columns, one page none; a new count that the order
// in force does not suit brings the first order of its kind.
TEST_F(Engine, ThePageOrderFollowsThePagesASheet) {
    const WORD nup = setting::kNupCount, order = setting::kNupOrder;
    EXPECT_EQ(Int(order), 1);  // the model's default
    // Order 1 does not suit four pages, so rule 28 fires. The change is tested but not committed,
    // so the order is still 1 for the next one.
    ASSERT_EQ(Change(nup, kDdmUint16, 4), kOk);
    EXPECT_EQ(Reported(kOk), Fired(kOutcomeAccepted, {28}));
    // Order 1 suits two pages, so nothing fires and the report of rule 28 is replaced by an empty
    // one.
    ASSERT_EQ(Change(nup, kDdmUint16, 2), kOk);
    EXPECT_EQ(Reported(kOk), Fired(kOutcomeNone, {}));
    // With two pages, rule 25 blocks orders 3 and 6; with four, rule 24 blocks order 1. With one
    // page neither blocks a value; the refusal there comes from the feature's record, checked
    // after the loop.
    const struct {
        LONG pages, value;
        Report expected;
    } cases[] = {
        {2, 1, Fired(kOutcomeNone, {})},      {2, 2, Fired(kOutcomeNone, {})},
        {2, 3, Fired(kOutcomeBlocked, {25})}, {2, 6, Fired(kOutcomeBlocked, {25})},
        {4, 1, Fired(kOutcomeBlocked, {24})}, {4, 3, Fired(kOutcomeNone, {})},
        {32, 6, Fired(kOutcomeNone, {})},     {1, 1, Fired(kOutcomeNone, {})},
        {1, 4, Fired(kOutcomeNone, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, order " + std::to_string(c.value));
        // The page count is stored directly, so the rules for the order see it as the setting in
        // force.
        SetInt(nup, kDdmUint16, c.pages);
        EXPECT_EQ(Reported(Change(order, kDdmUint16, c.value)), c.expected);
    }
    // kRecordFeature tests the rules of the feature itself instead of those of a value's item.
    // With one page, rule 26 refuses the page order as a whole, though the same order passed as a
    // value above.
    SetInt(nup, kDdmUint16, 1);
    EXPECT_EQ(Reported(Change(order, kDdmUint16, 1, kModeAll, kRecordFeature)),
              Fired(kOutcomeRefused, {26}));
    // With two pages the feature's own rules are silent again, so the refusal came from the page
    // count and not from order 1.
    SetInt(nup, kDdmUint16, 2);
    EXPECT_EQ(Reported(Change(order, kDdmUint16, 1, kModeAll, kRecordFeature)),
              Fired(kOutcomeNone, {}));
}
