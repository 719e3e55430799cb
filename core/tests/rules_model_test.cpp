// The sample model's rules through the constraint engine: for each comparison operator,
// connector, fit-check group and mode, a starting container, one change, and the outcome,
// conflict bits and fired rules the engine reports.
#include <gtest/gtest.h>

#include <vector>

#include "core/rules/rule_vocabulary.h"
#include "modelgen/sample_model.h"
#include "rules_test_support.h"
#include "setting_ids.h"

using namespace rules;
using modelgen::kSampleA3;
using modelgen::kSampleA4;
using modelgen::kSampleA5;
using modelgen::kSampleBypass;
using modelgen::kSampleCustomPaper;
using modelgen::kSampleFeeder;
using modelgen::kSampleFinisherBin;
using modelgen::kSampleInserter;
using modelgen::kSampleLegal;
using modelgen::kSampleUserSize;

namespace {

// Settings of the sample's rules, with the types they are written with.
constexpr WORD kMedia = setting::kMediaType;
constexpr WORD kColourMode = setting::kColorMode;
constexpr WORD kFinisherOption = setting::kOptionFinisher;
constexpr WORD kSlot0Width = setting::kSlotWidth;
constexpr WORD kSlot0Length = setting::kSlotLength;
// Packs 1200 into both the high and the low 16 bits, giving 78644400. Rule rows compare the
// resolution as this one 32-bit number, so both halves have to match.
constexpr LONG kDpi1200 = (1200 << 16) | 1200;

// The paper size goes in as signed 16-bit, while Output and Source use unsigned 16-bit. The type
// travels with the value into SetInt and Change, so a helper has to keep the type its setting is
// written with.
Setting PaperSize(LONG code) {
    return {setting::kPaperSize, kDdmInt16, code};
}
Setting Output(LONG code) {
    return {setting::kOutputPaper, kDdmUint16, code};
}
Setting Source(LONG tray) {
    return {setting::kInputTray, kDdmUint16, tray};
}
// For settings stored as unsigned 16-bit. Use User for the signed 16-bit ones such as copies,
// duplex and the user paper size.
Setting Word(WORD ddmid, LONG v) {
    return {ddmid, kDdmUint16, v};
}
// The size of custom paper slot 0 (paper code 262).
Setting SlotWidth(LONG width) {
    return {kSlot0Width, kDdmUint16, width};
}
Setting SlotLength(LONG length) {
    return {kSlot0Length, kDdmUint16, length};
}
Setting User(WORD ddmid, LONG v) {
    return {ddmid, kDdmInt16, v};
}

// One table row for SampleRules::Run. The start settings are written over the model's defaults,
// and the change is then put to the engine under the given mode.
struct Scenario {
    const char* name;
    std::vector<Setting> start;
    // Run hands this to Change and does not write it with SetInt, so the container still holds the
    // start or default value when the check begins.
    Setting change;
    int mode;
    // The whole report is compared, so a row also fails when an extra rule fires or an extra
    // conflict bit is set.
    Report want;
};

class SampleRules : public RulesTest {
  protected:
    // Runs each row from freshly filled defaults, so a row does not inherit the settings of the
    // one before. The row "6 fits the inserter" relies on this: its start is empty, and the row
    // two places earlier set a slot width of 2300, beyond the inserter's 2200. The choice argument
    // selects the record that is checked and stays the record of the value unless a caller
    // overrides it.
    void Run(const std::vector<Scenario>& scenarios, int choice = kRecordOfValue) {
        for (const Scenario& s : scenarios) {
            // The trace lasts for one loop pass and puts the row's name into a failure message,
            // since the rows share the same assertion line.
            SCOPED_TRACE(s.name);
            // A failed ASSERT returns from Run only: the remaining rows are skipped, but the
            // calling test body carries on. The defaults have to go in before the start settings,
            // which are meant to override them.
            ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
            Rule_ResetChangeList(list_);
            for (const Setting& setting : s.start)
                SetInt(setting.ddmid, setting.type, setting.value);
            const int result =
                Change(s.change.ddmid, s.change.type, s.change.value, s.mode, choice);
            EXPECT_EQ(Reported(result), s.want);
        }
    }
};

// Builds the expected report of a call that itself succeeded (kOk). The two lists name the fired
// rules by kind, kind 7 first. They are not sorted by number: the row "2 and 3 rank 2" expects 5
// before 3.
Report Fired(WORD outcome, WORD bits, std::vector<WORD> kind7, std::vector<WORD> kind8 = {}) {
    return Report{kOk, outcome, bits, std::move(kind7), std::move(kind8)};
}
// Silent still means a successful call: kOk with no outcome, no conflict bits and both rule lists
// empty.
const Report kSilent = Fired(kOutcomeNone, 0, {});

}  // namespace

// Paper sizes against trays, media, resolution and colour: operators 1-6, lists of trigger and
// condition values, connectors 1-4, and the ranking of two fired rules.
TEST_F(SampleRules, PaperSizeRules) {
    const LONG legal = kSampleLegal, a3 = kSampleA3, a5 = kSampleA5;
    // When two rules fire, both are listed but one outcome wins, and the winner is not simply the
    // larger number. Rule 3 alone gives kOutcomeAsk and rule 4 alone kOutcomeWarnRefused; together
    // they give kOutcomeWarnRefused. Rule 5 gives 2, which also wins over rule 3's kOutcomeAsk. In
    // the A3 rows the kind 8 rule yields kOutcomeAccepted by itself, and kOutcomeAskStrong once
    // rule 6 fires beside it.
    Run({
        {"1, list trigger: tray 3 does not hold Legal",
         {Source(3)},
         PaperSize(legal),
         kModeAll,
         Fired(kOutcomeAsk, 0, {3})},
        {"1: tray 1 holds Legal", {Source(1)}, PaperSize(legal), kModeAll, kSilent},
        {"A4 has no rules", {Source(3)}, PaperSize(kSampleA4), kModeAll, kSilent},
        {"connector 2, first alternative",
         {{kMedia, kDdmUint32, 3}},
         PaperSize(legal),
         kModeAll,
         Fired(kOutcomeWarnRefused, 0, {4})},
        {"connector 2, second alternative",
         {{kMedia, kDdmUint32, 4}},
         PaperSize(legal),
         kModeAll,
         Fired(kOutcomeWarnRefused, 0, {4})},
        {"connector 2, neither", {{kMedia, kDdmUint32, 5}}, PaperSize(legal), kModeAll, kSilent},
        {"3 and 7 rank 7",
         {Source(3), {kMedia, kDdmUint32, 3}},
         PaperSize(legal),
         kModeAll,
         Fired(kOutcomeWarnRefused, 0, {3, 4})},
        {"2 against a list, connector 4: tray 2",
         {Source(2)},
         PaperSize(a5),
         kModeAll,
         Fired(2, 0, {5})},
        {"2 against a list: tray 1 is listed", {Source(1)}, PaperSize(a5), kModeAll, kSilent},
        {"2 and 3 rank 2", {Source(3)}, PaperSize(a5), kModeAll, Fired(2, 0, {5, 3})},
        {"3 and 4, connector 1: colour at 1200 dpi; kind 8 from Letter",
         {Source(1), {setting::kResolution, kDdmUint32, kDpi1200}, Word(kColourMode, 2)},
         PaperSize(a3),
         kModeAll,
         Fired(kOutcomeAskStrong, 0, {6}, {2})},
        {"connector 1: greyscale breaks the group",
         {Source(1), {setting::kResolution, kDdmUint32, kDpi1200}, Word(kColourMode, 1)},
         PaperSize(a3),
         kModeAll,
         Fired(kOutcomeAccepted, 0, {}, {2})},
        {"kind 8 stays silent when the paper is A3 already",
         {PaperSize(a3)},
         PaperSize(a3),
         kModeAll,
         kSilent},
    });
}

// Staple and duplex: a trigger of operator 4, conditions of operators 5 and 6.
TEST_F(SampleRules, FinishingRules) {
    const Setting finisher{kFinisherOption, kDdmByte, 10};
    const Setting staple{setting::kStaple, kDdmUint16, 1};
    // Rule 7 needs the finisher, one copy and single-sided output together; the two "fails" rows
    // each spoil one of these. The row without a finisher sets two copies, which rule 7 does not
    // accept, so rule 2 is reported alone.
    Run({
        {"4, 5 and 6: one single-sided copy",
         {finisher, User(setting::kCopies, 1), User(setting::kDuplex, 1)},
         staple,
         kModeAll,
         Fired(kOutcomeAcceptedListed, 0, {7})},
        {"5 fails: two copies", {finisher, User(setting::kCopies, 2)}, staple, kModeAll, kSilent},
        {"6 fails: two-sided",
         {finisher, User(setting::kCopies, 1), User(setting::kDuplex, 2)},
         staple,
         kModeAll,
         kSilent},
        {"no finisher",
         {User(setting::kCopies, 2)},
         staple,
         kModeAll,
         Fired(kOutcomeRefused, 0, {2})},
        {"4 on the trigger: no duplex unit",
         {{setting::kOptionDuplex, kDdmFlag32, 0}},
         User(setting::kDuplex, 2),
         kModeAll,
         Fired(kOutcomeRefused, 0, {1})},
        {"duplex unit installed",
         {{setting::kOptionDuplex, kDdmFlag32, 1}},
         User(setting::kDuplex, 3),
         kModeAll,
         kSilent},
    });
}

// The custom output paper (2100 x 2970 in slot 0 unless set) against the feeder (user sizes
// 1000-3000 x 1000-2500), the inserter (2000-2200 x 2800-3000), the second tray and the bins.
TEST_F(SampleRules, CustomPaperAgainstTraysAndRanges) {
    // The change carries only the paper code. The dimensions come from slot 0, so the rows vary
    // the size through SlotWidth and SlotLength.
    const Setting custom = Output(kSampleCustomPaper);
    const Setting secondOn{setting::kSecondSourceOn, kDdmFlag32, 1};
    // The default 2100 x 2970 fails the feeder on length alone (2970 > 2500), while 2000 x 2400
    // passes both limits. The same default fits the inserter, which is why the second-tray rows
    // use it as the source: group 1 stays quiet and only the second tray is in question. 1400 x
    // 2000 fits the feeder but is below the item's range, so its row has the paper bit without a
    // tray bit. Bits add up over the groups, as the 3100 x 4900 row shows with three.
    Run({
        {"7: too long for the feeder; group 1 agrees",
         {Source(kSampleFeeder)},
         custom,
         kModeAll,
         Fired(10, kConflictPaper | kConflictSourceTray, {8, 14})},
        {"7: fits the feeder",
         {Source(kSampleFeeder), SlotWidth(2000), SlotLength(2400)},
         custom,
         kModeAll,
         kSilent},
        // Group 3 fits the centre bin after group 1 found the tray: its bits stay.
        {"group 1: tray 1 takes no user sizes, the bin fits",
         {Source(1)},
         custom,
         kModeAll,
         Fired(kOutcomeAsk, kConflictPaper | kConflictSourceTray, {14})},
        {"8: the second tray is too short; group 2 agrees",
         {Source(kSampleInserter), secondOn, Word(setting::kSecondSourceTray, kSampleFeeder)},
         custom,
         kModeAll,
         Fired(11, kConflictPaper | kConflictSecondTray, {9, 15})},
        {"8: the second tray takes it",
         {Source(kSampleInserter), secondOn, Word(setting::kSecondSourceTray, kSampleInserter)},
         custom,
         kModeAll,
         kSilent},
        {"9: below the item's size range",
         {Source(kSampleFeeder), SlotWidth(1400), SlotLength(2000)},
         custom,
         kModeAll,
         Fired(12, kConflictPaper, {10})},
        // Too big for everything: the item's range, tray 1, the centre bin, the paper's sizes.
        {"group 4: above the custom paper's sizes",
         {Source(1), SlotWidth(3100), SlotLength(4900)},
         custom,
         kModeAll,
         Fired(kOutcomeBlocked, kConflictPaper | kConflictSourceTray | kConflictOutputBin,
               {10, 14, 16, 17})},
        {"group 3: the finisher tray is too short",
         {Source(kSampleFeeder), Word(setting::kOutputBin, kSampleFinisherBin), SlotWidth(1500),
          SlotLength(2100)},
         custom,
         kModeAll,
         Fired(kOutcomeAccepted, kConflictPaper | kConflictOutputBin, {16})},
    });
}

// Rule 11 is reached by a recheck of the stored paper or by a change checked against the feature
// record. Run's default choice does not report it: 3100 x 4900 is larger still, yet the group 4
// row lists 10, 14, 16 and 17 but not 11.
TEST_F(SampleRules, FeatureSizeRangeOnARecheckAndForTheFeatureRecord) {
    Set({Output(kSampleCustomPaper), SlotWidth(3000), SlotLength(4300)});
    EXPECT_EQ(Reported(Recheck(setting::kOutputPaper)), Fired(13, kConflictPaper, {11}));
    // Clears what the recheck listed, so that rule 11 in the next report has to come from the
    // Change call.
    Rule_ResetChangeList(list_);
    EXPECT_EQ(Reported(Change(setting::kOutputPaper, kDdmUint16, kSampleCustomPaper, kModeAll,
                              kRecordFeature)),
              Fired(13, kConflictPaper, {11}));
    // Only the slot size changes here. Going from 3000 x 4300 to 2900 x 4200 is enough to bring
    // the paper back inside the range and silence rule 11.
    Set({SlotWidth(2900), SlotLength(4200)});
    EXPECT_EQ(Reported(Recheck(setting::kOutputPaper)), kSilent);
}

// The user-defined size (settings 1863 x 1864) against the feeder upright (10), turned (11),
// and either way on the bypass tray (12).
TEST_F(SampleRules, UserSizeTurnedAndLimited) {
    const Setting user = Output(kSampleUserSize);
    const WORD trayBits = kConflictPaper | kConflictSourceTray;
    // The feeder takes 1000-3000 x 1000-2500. Upright, 2100 x 2970 is too long; turned, it is 2970
    // x 2100 and fits, so only rule 13 fires. With 2600 x 2970 the turned length of 2600 is over
    // 2500 too, so rule 12 joins in and its outcome 14 wins over rule 13's 5.
    Run({
        {"11 fits turned, 10 does not fit upright",
         {Source(kSampleFeeder), User(setting::kUserPaperWidth, 2100),
          User(setting::kUserPaperLength, 2970)},
         user,
         kModeAll,
         Fired(5, trayBits, {13})},
        {"11: too wide turned as well",
         {Source(kSampleFeeder), User(setting::kUserPaperWidth, 2600),
          User(setting::kUserPaperLength, 2970)},
         user,
         kModeAll,
         Fired(14, trayBits, {12, 13})},
        {"12: the bypass tray takes no user sizes",
         {Source(kSampleBypass), User(setting::kUserPaperWidth, 2100),
          User(setting::kUserPaperLength, 2970)},
         user,
         kModeAll,
         Fired(14, trayBits, {12})},
    });
}

// Groups 5-9: cover and insert papers against their trays and the bin, the banner's tray.
TEST_F(SampleRules, CoverInsertAndBannerGroups) {
    const Setting cover = Word(setting::kCoverPaper, kSampleCustomPaper);
    const Setting insert = Word(setting::kInsertPaper, kSampleCustomPaper);
    const Setting toFinisherBin = Word(setting::kOutputBin, kSampleFinisherBin);
    const Setting bannerOn{setting::kBanner, kDdmUint16, 1};
    // The tray-choice bits are expected only in the rows whose start names a tray through setting
    // 407 or 408. In the finisher-bin rows rules 18 and 19 still fire, but the bin bit appears and
    // no tray-choice bit does. For the insert, 2100 x 2400 misses the inserter's minimum length of
    // 2800. In the banner rows the paper-size bit is added when no output paper was set and Letter
    // comes from the paper size.
    Run({
        {"5: the bypass tray, named by setting 407",
         {Word(setting::kDeviceCoverTray, kCoverTrayKey)},
         cover,
         kModeAll,
         Fired(kOutcomeAsk, kConflictCoverPaper | kConflictTrayChoice1, {18})},
        {"8 as well: the finisher tray is too short",
         {toFinisherBin, SlotWidth(2100), SlotLength(2400)},
         cover,
         kModeAll,
         Fired(kOutcomeAsk, kConflictCoverPaper | kConflictOutputBin, {18, 21})},
        {"6: too wide for the inserter, named by setting 408",
         {Word(setting::kDeviceCoverTray + 1, kInsertTrayKey), SlotWidth(2300)},
         insert,
         kModeAll,
         Fired(kOutcomeAsk, kConflictInsertPaper | kConflictTrayChoice2, {19})},
        {"6 fits the inserter", {}, insert, kModeAll, kSilent},
        {"7 as well: the finisher tray is too short",
         {toFinisherBin, SlotWidth(2100), SlotLength(2400)},
         insert,
         kModeAll,
         Fired(kOutcomeAsk, kConflictInsertPaper | kConflictOutputBin, {19, 20})},
        {"9: the custom paper and tray 1",
         {Output(kSampleCustomPaper), Word(setting::kBannerTray, 1)},
         bannerOn,
         kModeAll,
         Fired(kOutcomeWarnRefused, kConflictPaper | kConflictBannerTray, {22})},
        {"9: Letter by the paper size, and tray 1",
         {Word(setting::kBannerTray, 1)},
         bannerOn,
         kModeAll,
         Fired(kOutcomeWarnRefused, kConflictPaperSize | kConflictPaper | kConflictBannerTray,
               {22})},
        {"9: the feeder takes the custom paper",
         {Output(kSampleCustomPaper), Word(setting::kBannerTray, kSampleFeeder), SlotWidth(2000),
          SlotLength(2400)},
         bannerOn,
         kModeAll,
         kSilent},
    });
}

// Modes: 1 skips rules with bit 9 or 14, 2 those with bit 8 or 14, 3 runs only bit-14 rules.
TEST_F(SampleRules, ModesFilterRules) {
    const Setting finisher{kFinisherOption, kDdmByte, 10};
    const Setting staple{setting::kStaple, kDdmUint16, 1};
    const Setting user = Output(kSampleUserSize);
    // 800 x 1300 fits the feeder neither way: upright the width is under 1000, turned the length
    // is. Rules 12 and 13 therefore both fire in mode 0, and the other modes show which of them is
    // filtered out.
    const std::vector<Setting> small = {Source(kSampleFeeder), User(setting::kUserPaperWidth, 800),
                                        User(setting::kUserPaperLength, 1300)};
    const WORD trayBits = kConflictPaper | kConflictSourceTray;
    // Rows with the same start and change differ only in mode, so a different report comes from
    // the filter. Rule 13 survives mode 3 and so carries bit 14; rule 12 runs in mode 1 but not in
    // mode 3, so it has neither bit 9 nor bit 14. The 14 in the expected reports is an outcome and
    // has nothing to do with bit 14.
    Run({
        {"mode 0 runs rule 5", {Source(2)}, PaperSize(kSampleA5), kModeAll, Fired(2, 0, {5})},
        {"mode 1 skips it", {Source(2)}, PaperSize(kSampleA5), kModeVerify, kSilent},
        {"mode 0 runs rule 7",
         {finisher, User(setting::kCopies, 1)},
         staple,
         kModeAll,
         Fired(kOutcomeAcceptedListed, 0, {7})},
        {"mode 2 skips it", {finisher, User(setting::kCopies, 1)}, staple, kModeApplyItem, kSilent},
        {"mode 0 runs every rule of the user size", small, user, kModeAll,
         Fired(14, trayBits, {12, 13})},
        {"mode 3 runs the reset rule only", small, user, kModeResetValue, Fired(5, trayBits, {13})},
        {"mode 1 skips the reset rule", small, user, kModeVerify, Fired(14, trayBits, {12})},
    });
}

// A stored state that is refused already decides a mode-1 check: the re-check's lists, no
// outcome, no out list.
TEST_F(SampleRules, VerifyModeLeavesARefusedStoredStateToItsRecheck) {
    // Writes the stored value directly, leaving a staple setting that rule 2 refuses when it is
    // rechecked.
    SetStaple(1);  // no finisher installed
    // A non-null marker that is never dereferenced. It lets the later nullptr check prove that the
    // call itself cleared the pointer.
    WORD* out = reinterpret_cast<WORD*>(1);
    // Rule 2 is listed but the outcome is kOutcomeNone, unlike the kOutcomeRefused it gives in
    // FinishingRules, because it was found in the stored value 1 and not in the requested 2.
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, 2, kModeVerify, kRecordOfValue, &out)),
              Fired(kOutcomeNone, 0, {2}));
    EXPECT_EQ(out, nullptr);
    // With the finisher the stored state is fine and the change itself is checked.
    Set({{kFinisherOption, kDdmByte, 10}, {setting::kCopies, kDdmInt16, 1}});
    // Rule 7 firing in mode 1 also shows that it is not among the rules this mode skips, although
    // mode 2 skips it.
    EXPECT_EQ(Reported(Change(setting::kStaple, kDdmUint16, 2, kModeVerify)),
              Fired(kOutcomeAcceptedListed, 0, {7}));
}
