// The built-in rules through the constraint engine, with a stamps store of the test's own in
// place of the empty one; the layout fit of several pages per sheet; printable sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/rules/builtin_rules.h"
#include "core/rules/stamp_store_hooks.h"
#include "core/services/com_probe.h"
#include "core/services/config_file.h"
#include "core/storage/stamp_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "library_flavour.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/script.h"
#include "rules_test_support.h"
#include "setting_ids.h"
#include "store_fixture.h"

using namespace rules;
using namespace modelgen;

namespace {

struct FakeStore {
    DWORD count = 0;
    std::u16string name;  // the one stamp stored, if any
    WCHAR image = 0;      // the first character of its image file
    bool countFails = false;
};
// The answers below capture nothing and read this global instead. SetUp clears it, and the table
// test replaces it for each case.
FakeStore g_store;

const StampStoreAnswers kFakeStore = {
    [](HANDLE, DWORD* count, ModelHandle*) {
        // Fails without touching the count, which the rule has to pass on as kFailed rather than
        // judge by a number it never got.
        if (g_store.countFails) return kStampEnumError;
        *count = g_store.count;
        return kStampOk;
    },
    [](HANDLE, const WCHAR* name, StampRecord* record, ModelHandle*) {
        // The test for an empty name comes first; otherwise asking for an empty name would match a
        // store that holds nothing.
        if (g_store.name.empty() || g_store.name != name) return kStampFailed;
        *record = StampRecord{};
        // The rest of the record is zero, so an image of 0 gives an empty file name and u'x' a
        // name of one character. That difference decides whether a stamp needs EMF spooling.
        record->imageFile[0] = g_store.image;
        return kStampOk;
    },
    [](HANDLE, const WCHAR* name, ModelHandle*) {
        return !g_store.name.empty() && g_store.name == name ? kStampOk : kStampFailed;
    },
};

// A value of a change: none, a number, or a text.
struct Asked {
    // Optional, so that a change to 0 stays apart from no value at all. Without a number or a text
    // the request is a re-check of the setting as it stands.
    std::optional<ULONGLONG> number;
    const WCHAR* text = nullptr;
};
Asked None() {
    return {};
}
Asked Number(ULONGLONG n) {
    return {n, nullptr};
}
Asked TextValue(const WCHAR* t) {
    return {std::nullopt, t};
}

// Put in before each change to tell two answers apart: kPrevious afterwards means that the list
// was not touched, kOutcomeNone that the change was judged and met no objection.
constexpr WORD kPrevious = kOutcomeAccepted;  // what the caller's list holds before a change

}  // namespace

// Fixture that asks the rule engine with the stamp answers above in place. Tests set up settings
// and g_store, call Ask, and then look at the return value, list_->outcome and the named settings.
class BuiltinRules : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        g_store = FakeStore{};
        Rule_SetStampStoreForTests(&kFakeStore);
    }
    void TearDown() override {
        // The answers are installed for the whole engine and not for one model. They are taken out
        // again because BuiltinRulesOnAPrinter, further down, needs the engine to ask the user's
        // store.
        Rule_SetStampStoreForTests(nullptr);
        RulesTest::TearDown();
    }
    // Runs a change against a list that holds kPrevious; the out list as a vector.
    int Ask(WORD ddmid, WORD type, const Asked& asked, std::vector<WORD>* named) {
        Rule_ResetChangeList(list_);
        // Set after the reset, so that the list goes into the change holding kPrevious.
        list_->outcome = kPrevious;
        ULONGLONG slot = asked.number.value_or(0);
        // For a text the slot carries the pointer, not the characters, so the engine receives the
        // address of a pointer to the text.
        if (asked.text) std::memcpy(&slot, &asked.text, sizeof asked.text);
        // Tests whether a number is present, not whether it is nonzero: Number(0) still passes a
        // value, as the inverted-flag case needs.
        const bool hasValue = asked.number || asked.text;
        WORD* out = nullptr;
        // No printer is opened for these tests; what the rules ask of the stamp store is answered
        // by kFakeStore.
        const int r =
            Rule_ApplyChange(kModeAll, kAnyPrinter, Model(), C(), P(), nullptr, ddmid, type,
                             hasValue ? &slot : nullptr, list_, &out, kRecordOfValue);
        *named = TakeOutList(out);
        return r;
    }
};

// Each row starts from the defaults, changes or re-checks one setting and compares the answer.
// Rows mostly come in pairs around a condition: 32 stored stamps make the count check ask, 31 do
// not; paper 309 asks when a stamp is chosen and passes when none is.
TEST_F(BuiltinRules, StampPaperOsAndJobOwnerRules) {
    const WORD text = kDdmText;
    const WORD u16 = kDdmUint16;
    struct Case {
        const char* name;
        std::vector<Setting> start;
        // The stamp chosen in the settings, as opposed to store.name, which is the stamp the store
        // holds. "stamp missing from the store" has the first without the second.
        const WCHAR* stampName;
        // Written to kStampImage; a source there is what makes turning EMF spooling on ask.
        const WCHAR* stampSource;
        FakeStore store;
        WORD ddmid, type;
        Asked asked;
        int result;
        // Compared only when result is kOk, so the value in the kFailed rows has no effect.
        WORD outcome;
        // The settings in conflict, with the one changed or checked last. Paper 309 with the stamp
        // "Draft" gives kStampName and then the paper. The order is compared too.
        std::vector<WORD> out;
    };
    const WORD paper = setting::kPaperSize;
    // clang-format off
    const Case cases[] = {
        {"paper 309 without a stamp", {}, u"", u"", {},
         paper, kDdmInt16, Number(309), kOk, kOutcomeNone, {}},
        {"paper 309 with a stamp", {}, u"Draft", u"", {},
         paper, kDdmInt16, Number(309), kOk, kOutcomeAsk, {setting::kStampName, paper}},
        {"A4 with a stamp", {}, u"Draft", u"", {},
         paper, kDdmInt16, Number(kSampleA4), kOk, kOutcomeNone, {}},
        {"several pages per sheet with a stamp", {}, u"Draft", u"", {},
         setting::kPageLayout, u16, Number(1), kOk, kOutcomeAsk, {setting::kStampName, setting::kPageLayout}},
        {"booklet with a stamp", {}, u"Draft", u"", {},
         setting::kPageLayout, u16, Number(2), kOk, kOutcomeNone, {}},
        {"colour matching by the system", {}, u"", u"", {},
         setting::kColorMatching, u16, Number(3), kOk, kOutcomeNone, {}},
        {"colour matching asked with another type", {}, u"", u"", {},
         setting::kColorMatching, kDdmInt16, Number(3), kFailed, kOutcomeNone, {}},
        {"a stamp that needs EMF spooling", {{setting::kEmfSpooling, kDdmFlag32, 1}}, u"", u"",
         {0, u"Draft", u'x', false}, setting::kStampNameList, text, TextValue(u"Draft"), kOk,
         kOutcomeAsk, {setting::kEmfSpooling, setting::kStampNameList}},
        {"a stamp that does not", {{setting::kEmfSpooling, kDdmFlag32, 1}}, u"", u"",
         {0, u"Draft", 0, false}, setting::kStampNameList, text, TextValue(u"Draft"), kOk, kOutcomeNone,
         {}},
        {"a stamp the store lacks", {{setting::kEmfSpooling, kDdmFlag32, 1}}, u"", u"", {},
         setting::kStampNameList, text, TextValue(u"Draft"), kOk, kOutcomeNone, {}},
        {"no EMF spooling", {}, u"", u"", {0, u"Draft", u'x', false},
         setting::kStampNameList, text, TextValue(u"Draft"), kOk, kOutcomeNone, {}},
        {"a stamp name that is no text", {}, u"", u"", {},
         setting::kStampNameList, u16, Number(1), kFailed, kOutcomeNone, {}},
        {"the inverted flag", {}, u"", u"", {},
         setting::kInvertedFlag, kDdmFlag32, Number(0), kOk, kOutcomeBlocked, {}},
        {"stamp on, re-checked, several pages", {{setting::kPageLayout, u16, 1}}, u"Draft", u"", {},
         setting::kStampFirstPageOnly, 0, None(), kOk, kOutcomeRefused, {setting::kLayoutGrid, setting::kStampName, setting::kStampFirstPageOnly}},
        {"stamp on, re-checked, no name", {}, u"", u"", {},
         setting::kStampFirstPageOnly, 0, None(), kOk, kOutcomeRefused, {setting::kLayoutGrid, setting::kStampName, setting::kStampFirstPageOnly}},
        {"stamp on, re-checked, fine", {}, u"Draft", u"", {},
         setting::kStampFirstPageOnly, 0, None(), kOk, kOutcomeNone, {}},
        {"stamp on, changed", {}, u"", u"", {},
         setting::kStampFirstPageOnly, kDdmFlag32, Number(1), kOk, kOutcomeNone, {}},
        {"stamp style check", {}, u"", u"", {},
         kStampStyleCheck, 0, None(), kOk, kOutcomeRefused,
         {setting::kLayoutGrid, setting::kStampName, kStampStyleCheck}},
        {"stamp exists", {}, u"Draft", u"", {0, u"Draft", 0, false},
         kStampExistsCheck, 0, None(), kOk, kOutcomeNone, {}},
        {"stamp missing from the store", {}, u"Draft", u"", {},
         kStampExistsCheck, 0, None(), kOk, kOutcomeRefused,
         {setting::kLayoutGrid, setting::kStampName, kStampExistsCheck}},
        {"stamp check with a value", {}, u"", u"", {},
         kStampExistsCheck, u16, Number(1), kOk, kOutcomeNone, {}},
        {"stamp count, several pages", {{setting::kPageLayout, u16, 1}}, u"", u"", {},
         kStampCountCheck, 0, None(), kOk, kOutcomeRefused, {setting::kLayoutGrid, kStampCountCheck}},
        {"32 stamps stored", {}, u"", u"", {32, u"", 0, false},
         kStampCountCheck, 0, None(), kOk, kOutcomeAskStrong, {setting::kStampName, kStampCountCheck}},
        {"31 stamps stored", {}, u"", u"", {31, u"", 0, false},
         kStampCountCheck, 0, None(), kOk, kOutcomeNone, {}},
        {"the store cannot count", {}, u"", u"", {0, u"", 0, true},
         kStampCountCheck, 0, None(), kFailed, kOutcomeNone, {}},
        {"EMF spooling on with a stamp source", {}, u"", u"C:\\stamp.emf", {},
         setting::kEmfSpooling, kDdmFlag32, Number(1), kOk, kOutcomeAsk, {setting::kStampNameList, setting::kEmfSpooling}},
        {"EMF spooling off: not covered", {}, u"", u"C:\\stamp.emf", {},
         setting::kEmfSpooling, kDdmFlag32, Number(0), kOk, kPrevious, {}},
        {"EMF spooling on without a source: not covered", {}, u"", u"", {},
         setting::kEmfSpooling, kDdmFlag32, Number(1), kOk, kPrevious, {}},
        {"EMF spooling re-checked, nothing enforced: not covered", {}, u"", u"", {},
         setting::kEmfSpooling, 0, None(), kOk, kPrevious, {}},
        {"unconstrained", {}, u"", u"", {},
         setting::kUnconstrained, kDdmByte, Number(1), kOk, kOutcomeNone, {}},
        {"job-owner prompt without the component", {}, u"", u"", {},
         setting::kJobOwnerPrompt, 0, None(), kOk, kOutcomeBlocked, {}},
        // Not covered by the built-in rules: the sample's features of 5186 and 5163 carry no
        // rule, so the model's step finds no constraint.
        {"job-owner prompt changed: not covered", {}, u"", u"", {},
         setting::kJobOwnerPrompt, kDdmFlag32, Number(1), kOk, kOutcomeNone, {}},
        {"account mode without the component: not covered",
         {{setting::kJobOwnerPrompt, kDdmFlag32, 1}}, u"", u"", {},
         setting::kAccountMode, 0, None(), kOk, kOutcomeNone, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled again for each row, since the settings of the row before would otherwise still be
        // in the container and the record.
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        Set(c.start);
        // Written even when empty, after the row's own settings, so the row alone decides whether
        // a stamp is chosen.
        SetText(setting::kStampName, c.stampName);
        SetText(setting::kStampImage, c.stampSource);
        g_store = c.store;
        std::vector<WORD> out;
        EXPECT_EQ(Ask(c.ddmid, c.type, c.asked, &out), c.result);
        // After a failure neither the list nor the outcome is a result to rely on, so the
        // comparison ends here.
        if (c.result != kOk) continue;
        EXPECT_EQ(list_->outcome, c.outcome);
        EXPECT_EQ(out, c.out);
    }
}

// A job-owner setting the built-in rules do not cover, on a model without features for the
// job owner's settings: no rule concerns the change, and the caller's list stays as it was.
TEST_F(BuiltinRules, NotCoveredJobOwnerSettingsOfAModelWithoutThemKeepTheList) {
    modelgen::SampleCapabilities without;
    without.deviceSheetFeatures = false;
    sample_ = BuildSampleModel(false, without);
    // The model is opened on the newly built sample, and the defaults are then filled from this
    // model before a change is asked.
    model_ = OpenInMemory(sample_.model, &sample_.base);
    ASSERT_TRUE(model_);
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
    std::vector<WORD> out;
    ASSERT_EQ(Ask(setting::kJobOwnerPrompt, kDdmFlag32, Number(1), &out), kOk);
    // On the full sample the same request ends in kOutcomeNone, because the model's step finds the
    // feature and no constraint on it. Here there is no feature, so the list keeps what it held.
    EXPECT_EQ(list_->outcome, kPrevious);
    // The same start as the account-mode row of the table, so that the model is the only
    // difference.
    SetInt(setting::kJobOwnerPrompt, kDdmFlag32, 1);
    ASSERT_EQ(Ask(setting::kAccountMode, 0, None(), &out), kOk);
    EXPECT_EQ(list_->outcome, kPrevious);
    EXPECT_TRUE(out.empty());
}

TEST_F(BuiltinRules, CoveredRulesMarkTheirDependentsForReevaluation) {
    std::vector<WORD> out;
    ASSERT_EQ(Ask(setting::kStampFirstPageOnly, 0, None(), &out), kOk);
    // The two dependents are marked even though the change under test is a re-check and alters no
    // value itself.
    EXPECT_EQ(Reevaluate(), (std::vector<WORD>{setting::kLayoutGrid, setting::kStampName}));
    // Ask resets the list, so marks left from the first request would show up here as an error.
    ASSERT_EQ(Ask(setting::kAccountMode, kDdmByte, Number(1), &out), kOk);  // not covered
    EXPECT_TRUE(Reevaluate().empty());
}

TEST_F(BuiltinRules, ColourMatchingBySystemIsRefusedBeforeNt5) {
    struct Case {
        DWORD major, platform;
        WORD outcome;
    };
    // Windows NT 4 and the Windows 95 line are refused, Windows 2000 is not. Major version 4 is
    // refused on both platforms.
    for (const Case& c : {Case{4, VER_PLATFORM_WIN32_NT, kOutcomeRefused},
                          Case{4, VER_PLATFORM_WIN32_WINDOWS, kOutcomeRefused},
                          Case{5, VER_PLATFORM_WIN32_NT, kOutcomeNone}}) {
        plat::OsVersionFacts os;
        os.major = c.major;
        os.minor = 0;
        os.platformId = c.platform;
        plat::SetOsVersion(os);
        std::vector<WORD> out;
        ASSERT_EQ(Ask(setting::kColorMatching, kDdmUint16, Number(kColourMatchingBySystem), &out),
                  kOk);
        EXPECT_EQ(list_->outcome, c.outcome) << c.major << "/" << c.platform;
        // Another kind of colour matching passes on all three systems, so the refusal belongs to
        // the value and not to the setting.
        ASSERT_EQ(Ask(setting::kColorMatching, kDdmUint16, Number(1), &out), kOk);
        EXPECT_EQ(list_->outcome, kOutcomeNone);
    }
    // When the version cannot be read, the rule fails instead of assuming an old or a new system.
    plat::SetOsVersionError(ERROR_ACCESS_DENIED);
    std::vector<WORD> out;
    EXPECT_EQ(Ask(setting::kColorMatching, kDdmUint16, Number(kColourMatchingBySystem), &out),
              kFailed);
}

TEST_F(BuiltinRules, AnEnforcedJobTypeRefusesEmfSpoolingOnARecheck) {
    // The item lives on this test's stack and the model only points to it, so the pointer must not
    // outlast the test.
    SpecialItem item{setting::kJobType, 1, kCfgEnforced};
    SpecialSettings special{1, 0, &item, nullptr};
    Model()->specialSettings = &special;
    std::vector<WORD> out;
    const int r = Ask(setting::kEmfSpooling, 0, None(), &out);
    // Taken out before the assertion, which leaves the function when it fails; the model would
    // then keep a pointer to a dead local.
    Model()->specialSettings = nullptr;
    ASSERT_EQ(r, kOk);
    EXPECT_EQ(list_->outcome, kOutcomeEnforced);
    EXPECT_EQ(out, (std::vector<WORD>{setting::kJobType, setting::kEmfSpooling}));
    // The same item as a mere default binds nothing, so the re-check is not covered and the list
    // stays as it was.
    item.flags = kCfgDefault;
    Model()->specialSettings = &special;
    EXPECT_EQ(Ask(setting::kEmfSpooling, 0, None(), &out), kOk);
    Model()->specialSettings = nullptr;
    EXPECT_EQ(list_->outcome, kPrevious);
}

// With capability bit 43 and the component present, the job-owner settings are asked of it;
// the renderer's core never probes and sees the component absent.
TEST_F(BuiltinRules, JobOwnerSettingsFollowTheComponent) {
    plat::RegisterComClass(kJobOwnerToolClass,
                           {plat::ComClassKind::Present, {kJobOwnerToolInterface}, {}});
    ModelWriter w;
    w.modelName = "Probe";
    w.SetArray(ddd::kAttrCapabilityWord1, {1u << 11});  // bit 43 is bit 11 of the second word
    model_ = OpenInMemory(w.Build());
    ASSERT_TRUE(model_);
    // With the prompt on, the account mode conflicts with it where the component is present; the
    // out list below names the prompt first.
    SetInt(setting::kJobOwnerPrompt, kDdmFlag32, 1);
    for (const flavour::Record* library : kBothLibraries) {
        SCOPED_TRACE(LibraryName(*library));
        // Makes the core behave as this library until the end of the loop's turn.
        const AsLibrary as(*library);
        const bool renderer = library == &flavour::kRenderer;
        std::vector<WORD> out;
        ASSERT_EQ(Ask(setting::kAccountMode, 0, None(), &out), kOk);
        if (renderer) {
            // For the renderer the component counts as absent, so the account mode is not covered,
            // as in the table's row without the component.
            EXPECT_EQ(list_->outcome, kPrevious);
        } else {
            EXPECT_EQ(list_->outcome, kOutcomeRefused);
            EXPECT_EQ(out, (std::vector<WORD>{setting::kJobOwnerPrompt, setting::kAccountMode}));
        }
        ASSERT_EQ(Ask(setting::kJobOwnerPrompt, 0, None(), &out), kOk);
        // The reverse of the account mode: the prompt is blocked where the component is absent and
        // left alone where it is present.
        EXPECT_EQ(list_->outcome, renderer ? WORD{kOutcomeBlocked} : kPrevious);
    }

    // Without the model's data file the probe cannot run.
    ModelHandle noFile{};
    const RuleContext context{&noFile, C(), P()};
    // No type and no value: a re-check, which is the request that leads to the probe. It goes to
    // the built-in rules directly, because Ask would use the fixture's own model.
    const ChangeRequest request{setting::kJobOwnerPrompt, 0, nullptr};
    EXPECT_EQ(Rule_EvaluateBuiltinRules(kAnyPrinter, &context, &request, nullptr, list_, nullptr,
                                        nullptr),
              kFailed);
    // Registered for the process and not for this test; the table test expects the prompt to be
    // blocked because the component is absent.
    plat::UnregisterComClass(kJobOwnerToolClass);
}

// Printable sizes of the sample: papers shrink by margins of 42 on each side; custom paper 262
// (slot 0) and the user-defined size (its width and length settings) are limited to 816-2916 x
// 1316-4716; a code without a paper record has none.
TEST_F(BuiltinRules, PrintableSizes) {
    // The margins take 2 x 42 = 84 off each dimension: 2100 x 2970 becomes 2016 x 2886. At 5000 x
    // 5000 the upper limits 2916 x 4716 apply, at 100 x 100 the lower ones, 816 x 1316.
    const RuleContext context = Context();
    struct Case {
        WORD code;
        LONG slotWidth, slotLength;
        int result;
        LONG width, length;
    };
    const Case cases[] = {
        {kSampleLetter, 0, 0, kOk, 2075, 2710},
        {kSampleA3, 0, 0, kOk, 2886, 4116},
        {kSampleCustomPaper, 2100, 2970, kOk, 2016, 2886},
        {kSampleCustomPaper, 5000, 5000, kOk, 2916, 4716},
        {kSampleCustomPaper, 100, 100, kOk, 816, 1316},
        {kSampleUserSize, 2000, 2500, kOk, 1916, 2416},
        {kSampleUserSize, 5000, 5000, kOk, 2916, 4716},
        {999, 0, 0, kFailed, 0, 0},
    };
    for (const Case& c : cases) {
        // The slot's size for the custom paper, the user size's own settings for 256.
        const bool user = c.code == kSampleUserSize;
        // The two papers keep their size in different settings of different types, signed for the
        // user's size and unsigned for the slot. For Letter and A3 the zeros go into the slot and
        // have no effect on the result.
        SetInt(user ? setting::kUserPaperWidth : setting::kSlotWidth, user ? kDdmInt16 : kDdmUint16,
               c.slotWidth);
        SetInt(user ? setting::kUserPaperLength : setting::kSlotLength,
               user ? kDdmInt16 : kDdmUint16, c.slotLength);
        LONG w = 0, l = 0;
        // Code 999 fails here and leaves the loop before the sizes are looked at.
        ASSERT_EQ(Rule_GetPrintableSize(&context, c.code, &w, &l), c.result) << c.code;
        if (c.result != kOk) continue;
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(l, c.length) << c.code;
    }
}

// Several pages per sheet with a zoom: custom paper 262 of printable size 2000 x 2800 as both
// the page and the sheet.
TEST_F(BuiltinRules, LayoutFitsTheSheet) {
    const RuleContext context = Context();
    struct Case {
        const char* name;
        // style is kPageLayout, where 1 means several pages per sheet; zoomGiven is the switch
        // that makes zoom count. With either at 0 even 300% passes.
        LONG layout, style, zoomGiven, zoom;
        int result;
    };
    const Case cases[] = {
        {"2 x 2 at 300%: pages overlap", 0x0202, 1, 1, 300, kOutcomeLayoutOverlap},
        {"2 x 2 at 150%", 0x0202, 1, 1, 150, kOk},
        {"2 x 2 at 100%: room for more", 0x0202, 1, 1, 100, kOutcomeLayoutOversize},
        {"2 x 1 turned at 100%", 0x0102, 1, 1, 100, kOk},
        {"2 x 1 turned at 50%", 0x0102, 1, 1, 50, kOutcomeLayoutOversize},
        {"one page per sheet", 0x0202, 0, 1, 300, kOk},
        {"no zoom given", 0x0202, 1, 0, 300, kOk},
    };
    // With margins of 84 in all, 2084 x 2884 gives the printable 2000 x 2800. The loop below does
    // not write the paper settings, so they hold for all the cases.
    Set({{setting::kPaperSize, kDdmInt16, kSampleCustomPaper},
         {setting::kSlotWidth, kDdmUint16, 2084},
         {setting::kSlotLength, kDdmUint16, 2884}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four settings are written in each turn, so no case depends on the one before. For
        // the 2 x 2 grid 100% leaves too much room, 150% fits and 300% overlaps; the turned 2 x 1
        // grid already fits at 100%.
        Set({{setting::kLayoutGrid, kDdmUint16, c.layout},
             {setting::kPageLayout, kDdmUint16, c.style},
             {setting::kZoomOn, kDdmFlag32, c.zoomGiven},
             {setting::kZoomPercent, kDdmUint16, c.zoom}});
        WORD* involved = nullptr;
        EXPECT_EQ(Rule_CheckLayoutPaperFit(&context, nullptr, &involved), c.result);
        if (c.result == kOk) {
            // A layout that fits must not produce a list, so a caller has nothing to take over in
            // that case.
            EXPECT_EQ(involved, nullptr);
        } else {
            EXPECT_EQ(
                TakeOutList(involved),
                (std::vector<WORD>{setting::kPaperSize, setting::kOutputPaper, setting::kLayoutGrid,
                                   setting::kZoomOn, setting::kZoomPercent}));
        }
    }
    // The requested zoom counts, and the changed setting is left out of the list.
    const ULONGLONG zoom = 300;
    // The stored zoom below is 150, which fits on its own as the table shows. The overlap can
    // therefore only come from the 300 in the request.
    const ChangeRequest request{setting::kZoomPercent, kDdmUint16, &zoom};
    Set({{setting::kLayoutGrid, kDdmUint16, 0x0202},
         {setting::kPageLayout, kDdmUint16, 1},
         {setting::kZoomOn, kDdmFlag32, 1},
         {setting::kZoomPercent, kDdmUint16, 150}});
    WORD* involved = nullptr;
    EXPECT_EQ(Rule_CheckLayoutPaperFit(&context, &request, &involved), kOutcomeLayoutOverlap);
    EXPECT_EQ(TakeOutList(involved), (std::vector<WORD>{setting::kPaperSize, setting::kOutputPaper,
                                                        setting::kLayoutGrid, setting::kZoomOn}));
    // A paper without records cannot be measured.
    Set({{setting::kPaperSize, kDdmInt16, 999}});
    // Without a printable size there is nothing to compare, so the check reports a failure and not
    // a fit.
    EXPECT_EQ(Rule_CheckLayoutPaperFit(&context, nullptr, &involved), kFailed);
}

// Without answers of its own the engine asks the user's store on the printer: the six built-in
// stamps it starts with, the 32 it can hold, and a stamp of the user's own with an image.
class BuiltinRulesOnAPrinter : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Needs the model that StoreTest::SetUp opens, hence after it.
        ASSERT_EQ(Ddm_FillDefaults(model_, container_.data(), record_.data(), u"Office"), 1);
        list_ = Rule_AllocChangeList();
    }
    void TearDown() override {
        Rule_FreeChangeList(list_);
        StoreTest::TearDown();
    }
    // Without a type and value this is a re-check. The list is reset first, so the outcome
    // returned belongs to this request alone.
    WORD Outcome(WORD ddmid, WORD type = 0, const void* value = nullptr) {
        Rule_ResetChangeList(list_);
        // Passes a real printer, unlike the fixture above, because the stamps are now looked up in
        // the user's store on it. The null near the end declines the list of named settings.
        EXPECT_EQ(Rule_ApplyChange(kModeAll, printer_, model_, container_.data(), record_.data(),
                                   nullptr, ddmid, type, value, list_, nullptr, kRecordOfValue),
                  kOk);
        return list_->outcome;
    }
    std::vector<BYTE> container_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record_ = std::vector<BYTE>(kPrinterDataRecordSize);
    ChangeList* list_ = nullptr;
};

TEST_F(BuiltinRulesOnAPrinter, TheStoreAnswers) {
    EXPECT_EQ(Outcome(kStampCountCheck), kOutcomeNone);
    // The store starts with its built-in stamps, so 32 - 6 = 26 are added, "Mine 0" to "Mine 25",
    // which brings it exactly to its limit.
    for (int i = 0; i < kStampMaxCount - kBuiltinStampCount; ++i) {
        StampRecord stamp{};
        // Starting from a built-in stamp fills in the fields this test does not care about; the
        // name is then replaced so that each added stamp has its own.
        ASSERT_EQ(Usr_LoadBuiltinStamp(&stamp, kBuiltinStampDefaultRow), kStampOk);
        lstrcpynW(stamp.name, (u"Mine " + plat::FromUtf8(std::to_string(i))).c_str(), 33);
        // Only "Mine 0" gets an image, which makes it the one added stamp that conflicts with EMF
        // spooling. The 261 counts the terminating zero.
        if (i == 0) lstrcpynW(stamp.imageFile, u"C:\\logo.emf", 261);
        ASSERT_EQ(Usr_AddStamp(printer_, &stamp, model_), kStampOk) << i;
    }
    // The full store gives the same answer as the count of 32 in the table test, this time from
    // stamps really stored.
    EXPECT_EQ(Outcome(kStampCountCheck), kOutcomeAskStrong);

    const ULONGLONG on = 1;
    // The conflict exists only while EMF spooling is on; with it off both names below would pass.
    ASSERT_EQ(
        Ddm_SetValue(setting::kEmfSpooling, container_.data(), record_.data(), kDdmFlag32, 4, &on),
        kDdmOk);
    const WCHAR* withImage = u"Mine 0";
    const WCHAR* withoutImage = u"Mine 1";
    // The address of the pointer is passed, since a text value is handed over as a pointer to its
    // pointer.
    EXPECT_EQ(Outcome(setting::kStampNameList, kDdmText, &withImage), kOutcomeAsk);
    EXPECT_EQ(Outcome(setting::kStampNameList, kDdmText, &withoutImage), kOutcomeNone);
}
