// What the user is told and asked about a change: numbers shown scaled, range checks with the
// limits their warning shows, the prompt of each outcome answered through the scripted message
// box, the lines of a message, and the stamp offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/rules/constraint_messages.h"
#include "core/rules/message_lines.h"
#include "core/rules/stamp_offers.h"
#include "core/rules/stamp_store_hooks.h"
#include "core/services/sys_text.h"
#include "core/storage/stamp_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "messages_test_support.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/machine.h"

using namespace rules;
using namespace modelgen;

namespace {

std::u16string Scaled(int integerForm, WORD divisor, WORD type, LONG value) {
    WCHAR out[kSettingTextChars] = {};
    if (!Rule_FormatScaledNumber(integerForm, out, divisor, type, &value)) return u"<none>";
    return out;
}
// Same wrapper for the plain formatter, which does not pad the remainder. 105 over 100 is 1 with
// remainder 5, so it reads "1.5" here and "1.05" through Scaled.
std::u16string Plain(WORD divisor, WORD type, LONG value) {
    WCHAR out[kSettingTextChars] = {};
    if (!Rule_FormatPlainNumber(0, out, divisor, type, &value)) return u"<none>";
    return out;
}

}  // namespace

// With integerForm 0 the fraction is padded to as many digits as the divisor has zeros: -12003
// over 1000 gives "-12.003". With integerForm 1 the fraction is dropped toward zero, so -901 over
// 10 gives "-90" and 105 gives "10". Flag and font types have no number to show and are refused.
TEST(ScaledNumbers, ShowTheDivisorsPlaces) {
    struct Case {
        int integerForm;
        WORD divisor, type;
        LONG value;
        std::u16string text;
    } cases[] = {
        {0, 10, kDdmInt16, -5, u"-0.5"},  // the sign stays with a zero integer part
        {0, 100, kDdmInt32, 105, u"1.05"},      {0, 100, kDdmInt32, 5, u"0.05"},
        {0, 100, kDdmUint32, 1234, u"12.34"},   {0, 1000, kDdmInt32, -12003, u"-12.003"},
        {1, 10, kDdmInt16, -901, u"-90"},       {1, 10, kDdmInt32, 105, u"10"},
        {1, 1, kDdmInt16, -7, u"-7"},           {1, 1, kDdmUint16, 65535, u"65535"},
        {1, 1, kDdmInt32, -100000, u"-100000"}, {1, 1, kDdmFlag32, 1, u"<none>"},
        {0, 10, kDdmFont, 1, u"<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scaled(c.integerForm, c.divisor, c.type, c.value), c.text)
            << c.value << " / " << c.divisor;
    }
    EXPECT_EQ(Plain(10, kDdmInt32, 25), u"2.5");
    EXPECT_EQ(Plain(100, kDdmInt32, 105), u"1.5");  // the remainder unpadded
    EXPECT_EQ(Plain(1, kDdmUint16, 12), u"12");
}

// Fixture for prompts about a real engine result. A change made through the engine leaves its
// outcome and fired rules in list_, and Prompt then turns that list into a message box, so the
// change has to come first.
class ConstraintMessages : public MessagesTest {
  protected:
    // Asks the engine for a paper size with tray 3 chosen: rule 3 asks to move the tray.
    void AskForLegalFromTray3(LONG media = 0) {
        // The tray is stored before the paper size is requested, because the rule's condition is
        // met by the stored tray. In the other order there would be no conflict to ask about.
        SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
        // 0 leaves the media type as the fixture set it.
        if (media) SetInt(setting::kMediaType, kDdmUint32, media);
        // A failed ASSERT in a helper leaves only the helper, and the calling test runs on. That
        // is why several tests assert list_->outcome again before they prompt.
        ASSERT_EQ(Change(setting::kPaperSize, kDdmInt16, kSampleLegal), kOk);
    }
    // Null lines mean that no stamp offer is added to the message. The context is built anew on
    // each call, so settings changed between two prompts are seen.
    int Prompt(const ChangeRequest& request, const OfferLines* lines = nullptr) {
        const RuleContext context = Context();
        return Rule_PromptForOutcome(window_, &context, &request, lines, list_);
    }
    // legalRequest_ keeps the address of this member instead of a copy of the value, so the value
    // has to live as long as the fixture.
    SHORT legal_ = kSampleLegal;
    const ChangeRequest legalRequest_{setting::kPaperSize, kDdmInt16, &legal_};
};

// The number compared is not always in the unit of the limits reported. Setting 385 accepts 240
// although its maximum reads 24, while setting 306 is compared as it stands and refuses 601
// against 600. The angles report raw limits with divisor 10, so -900 stands for -90.
TEST_F(ConstraintMessages, FixedRangesReportTheLimitsTheWarningShows) {
    struct Case {
        WORD ddmid, type;
        LONG value;
        int result;
        std::u16string text;
        LONG minimum, maximum;
        WORD divisor;
    } cases[] = {
        {385, kDdmUint16, 300, kStepPromptFirst, u"Font size", 5, 24, 1},
        {385, kDdmUint16, 240, kStepGoOn, u"", 0, 0, 0},
        {306, kDdmUint16, 7, kStepGoOn, u"", 0, 0, 0},
        {306, kDdmUint16, 601, kStepPromptFirst, u"Font size", 7, 600, 1},
        {359, kDdmUint16, 4, kStepPromptFirst, u"Font size", 5, 24, 1},
        {310, kDdmInt16, -901, kStepPromptFirst, u"Angle", -900, 900, 10},
        {309, kDdmInt16, 900, kStepGoOn, u"", 0, 0, 0},
        {1856, kDdmInt32, 10001, kStepPromptFirst, u"Angle", 0, 10000, 10},
        {12, kDdmInt16, 1, kStepFailed, u"", 0, 0, 0},  // no fixed range
    };
    const RuleContext context = Context();
    for (const Case& c : cases) {
        RangeMessage message{};
        // kRangeFixed selects the built-in ranges. With no flags, the limits come from the items
        // of the model, as the crafted zoom model shows. A setting without a built-in range, such
        // as 12, then fails instead of passing.
        message.flags = kRangeFixed;
        // The slot is eight bytes and only four are copied into it, so it starts zeroed to leave
        // no stray upper half.
        ULONGLONG slot = 0;
        std::memcpy(&slot, &c.value, sizeof c.value);
        const ChangeRequest request{c.ddmid, c.type, &slot};
        int prompt = 0;
        EXPECT_EQ(Rule_CheckValueRange(&context, &request, list_, &prompt, &message), c.result)
            << c.ddmid << " " << c.value;
        // The text and limits in the table count only for a refused value. For the other results
        // they are fillers and are not compared.
        if (c.result != kStepPromptFirst) continue;
        EXPECT_EQ(prompt, kPromptRange);
        EXPECT_EQ(std::u16string(message.text), c.text);
        EXPECT_EQ(message.minimum, c.minimum);
        EXPECT_EQ(message.maximum, c.maximum);
        EXPECT_EQ(message.divisor, c.divisor);
        EXPECT_EQ(message.integer, 1u);
        EXPECT_EQ(message.type, c.type);
    }
}

// Runs the two halves together: the range check fills the message, and the warning is built from
// those same fields. The limits -900 and 900 with divisor 10 and the integer form become "-90" and
// "90" in the box.
TEST_F(ConstraintMessages, TheRangeWarningShowsScaledWholeLimits) {
    const RuleContext context = Context();
    const SHORT angle = -901;
    const ChangeRequest request{310, kDdmInt16, &angle};
    RangeMessage message{};
    message.flags = kRangeFixed;
    int prompt = 0;
    // An ASSERT, because the warning below would otherwise be built from a message that was not
    // filled in.
    ASSERT_EQ(Rule_CheckValueRange(&context, &request, list_, &prompt, &message), kStepPromptFirst);
    const UnitMode unit;
    EXPECT_EQ(Rule_WarnAdjusted(window_, &context, message.divisor, message.integer, 310,
                                message.text, message.type, message.minimum, message.maximum, unit),
              0);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The value of Angle must lie between -90 and 90.");
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(boxes[0].owner, window_);
}

TEST_F(ConstraintMessages, ZoomIsInRangeWhileNoZoomIsGivenAndAValuelessRequestStops) {
    const RuleContext context = Context();
    // With the zoom switch off the zoom range is not applied, so even 9999 goes on. Tests that
    // expect a zoom to be refused have to set this switch to 1 first.
    SetInt(setting::kZoomOn, kDdmFlag32, 0);
    const WORD zoom = 9999;
    const ChangeRequest request{setting::kZoomPercent, kDdmUint16, &zoom};
    RangeMessage message{};
    int prompt = 0;
    EXPECT_EQ(Rule_CheckValueRange(&context, &request, list_, &prompt, &message), kStepGoOn);
    // A request without a value is answered with kStepStop, which differs from the kStepFailed
    // given to a setting without a range.
    const ChangeRequest none{setting::kZoomPercent, kDdmUint16, nullptr};
    EXPECT_EQ(Rule_CheckValueRange(&context, &none, list_, &prompt, &message), kStepStop);
}

// The same out-of-range value is sent through each handling kind. Only the two range kinds report
// kPromptRange; the asking kinds go straight to the outcome prompt or its layout form, although
// 300 would fail the range check.
TEST_F(ConstraintMessages, HandlingKindsChooseTheNextStep) {
    const RuleContext context = Context();
    // Above what setting 385 accepts, so that the range kinds have something to report.
    const WORD size = 300;
    const ChangeRequest outOfRange{385, kDdmUint16, &size};
    struct Case {
        int kind;
        int result, prompt;
    } cases[] = {
        {kHandleRefuse, kStepStop, kPromptOutcome},
        {kHandleAsk, kStepPromptFirst, kPromptOutcome},
        {kHandleAskTwo, kStepPromptFirst, kPromptOutcome},
        {kHandleAskThree, kStepPromptFirst, kPromptOutcome},
        {kHandleRange, kStepPromptFirst, kPromptRange},
        {kHandleRangeThenAsk, kStepPromptFirst, kPromptRange},
        {kHandleAskLayout, kStepPromptFirst, kPromptOutcomeLayout},
        {kHandleAskLayoutTwo, kStepPromptFirst, kPromptOutcomeLayout},
        {kHandleStampCount, kStepFailed, kPromptOutcome},  // not a stamp setting
        {2, kStepFailed, kPromptOutcome},
    };
    for (const Case& c : cases) {
        RangeMessage message{};
        message.flags = kRangeFixed;
        int prompt = 0;
        EXPECT_EQ(Rule_HandleOutcome(kAnyPrinter, &context, &outOfRange, list_, c.kind, &prompt,
                                     &message),
                  c.result)
            << c.kind;
        EXPECT_EQ(prompt, c.prompt) << c.kind;
    }
    // In range, kind 12 goes on to ask about the outcome.
    const WORD fine = 100;
    // The same setting and kind as in the table, with 100 in place of 300. This shows that
    // kHandleRangeThenAsk reaches the outcome prompt only after the range check has passed.
    const ChangeRequest inRange{385, kDdmUint16, &fine};
    RangeMessage message{};
    message.flags = kRangeFixed;
    int prompt = 0;
    EXPECT_EQ(Rule_HandleOutcome(kAnyPrinter, &context, &inRange, list_, kHandleRangeThenAsk,
                                 &prompt, &message),
              kStepPromptFirst);
    EXPECT_EQ(prompt, kPromptOutcome);
}

// The limit is 32 stored stamps: 31 answers kStepStop with nothing to ask, and 32 asks with
// kPromptStampsFull. The store is replaced by a hook, so the count can be set directly.
TEST_F(ConstraintMessages, TheStampCountAsksOnceTheStoreIsFull) {
    // Static because the lambda below becomes a plain function pointer and so cannot capture a
    // local variable.
    static DWORD stored = 0;
    // The hook is installed by address, so the table has to outlive the call that installs it.
    // Only the counting entry is filled in, as this test needs no other answer from the store.
    static const StampStoreAnswers store = {[](HANDLE, DWORD* count, ModelHandle*) {
                                                *count = stored;
                                                return kStampOk;
                                            },
                                            nullptr, nullptr};
    Rule_SetStampStoreForTests(&store);
    const RuleContext context = Context();
    const ChangeRequest check{kStampCountCheck, 0, nullptr};
    int prompt = 0;
    stored = 31;
    EXPECT_EQ(Rule_CheckStampCount(kAnyPrinter, &context, &check, list_, &prompt), kStepStop);
    stored = 32;
    EXPECT_EQ(Rule_CheckStampCount(kAnyPrinter, &context, &check, list_, &prompt),
              kStepPromptFirst);
    EXPECT_EQ(prompt, kPromptStampsFull);
    EXPECT_EQ(Rule_ShowStampsFull(window_), 0);
    EXPECT_EQ(plat::MessageBoxCalls().at(0).text,
              u"No more watermarks can be stored. Delete a watermark first.");
    // The count check needs a printer and fails without one. Setting 272 goes on below with the
    // same null handle, so the handle matters only once the stamps are to be counted.
    EXPECT_EQ(Rule_CheckStampCount(nullptr, &context, &check, list_, &prompt), kStepFailed);
    const ChangeRequest slot{272, 0, nullptr};
    EXPECT_EQ(Rule_CheckStampCount(nullptr, &context, &slot, list_, &prompt), kStepGoOn);
    // The hook is shared by the whole process. Left in place, it would answer for the store in
    // later tests too.
    Rule_SetStampStoreForTests(nullptr);
}

// The outcome code alone decides the form of the box and the meaning of Cancel. Cancelling
// kOutcomeAsk gives kStepStop, while cancelling kOutcomeAskStrong gives kStepRefusedWarned.
// Refused, blocked and enforced outcomes show no box and return kStepFailed.
TEST_F(ConstraintMessages, EachOutcomeIsAskedOrToldAsItsCodeSays) {
    AskForLegalFromTray3();
    struct Case {
        WORD outcome;
        std::vector<int> answers;
        int result;
        size_t boxes;
        UINT type;
    } cases[] = {
        {kOutcomeNone, {}, kStepGoOn, 0, 0},
        {kOutcomeAccepted, {}, kStepGoOn, 0, 0},
        {kOutcomeAcceptedListed, {}, kStepGoOn, 0, 0},
        {kOutcomeAsk, {IDOK}, kStepGoOn, 1, MB_OKCANCEL | MB_ICONINFORMATION},
        {kOutcomeAsk, {IDCANCEL}, kStepStop, 1, MB_OKCANCEL | MB_ICONINFORMATION},
        {kOutcomeAskStrong, {IDOK}, kStepGoOn, 1, MB_OKCANCEL | MB_ICONINFORMATION},
        {kOutcomeAskStrong, {IDCANCEL}, kStepRefusedWarned, 1, MB_OKCANCEL | MB_ICONINFORMATION},
        {kOutcomeWarnRefused, {}, kStepRefusedWarned, 1, MB_OK | MB_ICONWARNING},
        {2, {}, kStepStop, 1, MB_OK | MB_ICONWARNING},
        {10, {}, kStepStop, 1, MB_OK | MB_ICONWARNING},
        {kOutcomeLayoutOverlap, {}, kStepStop, 1, MB_OK | MB_ICONWARNING},
        {kOutcomeRefused, {}, kStepFailed, 0, 0},
        {kOutcomeBlocked, {}, kStepFailed, 0, 0},
        {kOutcomeEnforced, {}, kStepFailed, 0, 0},
    };
    for (const Case& c : cases) {
        // Only the code is overwritten. The fired rules of the real change stay in the list, so
        // each box still has conditions and changes to describe.
        list_->outcome = c.outcome;
        // Recorded boxes and scripted answers would otherwise carry over from the previous case
        // and spoil the count.
        plat::ClearMessageBoxCalls();
        plat::SetMessageBoxAnswers(c.answers);
        EXPECT_EQ(Prompt(legalRequest_), c.result) << c.outcome;
        const auto boxes = plat::MessageBoxCalls();
        // Has to stop the test on a mismatch, because boxes[0] is read next and would be out of
        // bounds in an empty list.
        ASSERT_EQ(boxes.size(), c.boxes) << c.outcome;
        if (c.boxes) {
            EXPECT_EQ(boxes[0].type, c.type) << c.outcome;
        }
    }
}

TEST_F(ConstraintMessages, AWindowWithoutASheetGetsNoBox) {
    AskForLegalFromTray3();
    // Makes sure that the outcome is one that would show a box, so its absence below comes from
    // the window and not from the code.
    ASSERT_EQ(list_->outcome, kOutcomeAsk);
    // The prompt finds its sheet through this window slot. With 0 there it returns kStepFailed and
    // does not open a box.
    SetWindowLongPtrW(window_, DWLP_USER, 0);
    EXPECT_EQ(Prompt(legalRequest_), kStepFailed);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// Fixes the order of the parts: the requested change, the conditions that caused the question,
// then what will change. The paper source appears twice on purpose, first with its present value
// "Tray 3 (L)" and then with the value the rule gives it.
TEST_F(ConstraintMessages, TheQuestionNamesTheChangeItsConditionsAndWhatChanges) {
    AskForLegalFromTray3();
    ASSERT_EQ(list_->outcome, kOutcomeAsk);
    plat::SetMessageBoxAnswers({IDCANCEL});
    ASSERT_EQ(Prompt(legalRequest_), kStepStop);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"Paper Size: Legal\nThis setting needs:\nPaper Source: Tray 3 (L)\n"
              u"These settings will change:\nPaper Source: Auto Select\nContinue?");
}

TEST_F(ConstraintMessages, AConditionSettingIsListedOnceAcrossFiredRules) {
    // A5 from tray 3: two rules fire, each with a condition on the paper source.
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
    ASSERT_EQ(Change(setting::kPaperSize, kDdmInt16, kSampleA5), kOk);
    // Without two fired rules the test would prove nothing, since a single rule could list the
    // tray only once anyway.
    ASSERT_EQ(list_->kind7Count, 2);
    const SHORT a5 = kSampleA5;
    const ChangeRequest request{setting::kPaperSize, kDdmInt16, &a5};
    const RuleContext context = Context();
    WCHAR lines[kLineBufferChars] = {};
    // Holds the settings already listed and is carried from one call to the next. It starts empty,
    // so the first walk writes the tray line and returns 1; the second finds the tray recorded and
    // returns 0.
    WORD shown[kShownListRoom] = {};
    const UnitMode unit;
    EXPECT_EQ(Rule_FormatConditionLines(resources_, &context, &request, list_, lines, shown, unit),
              1);
    EXPECT_EQ(std::u16string(lines), u"Paper Source: Tray 3 (L)");
    // A second walk with the same shown list adds nothing.
    EXPECT_EQ(Rule_FormatConditionLines(resources_, &context, &request, list_, lines, shown, unit),
              0);
}

TEST_F(ConstraintMessages, OfferLinesJoinTheConditionsAndTheActions) {
    AskForLegalFromTray3();
    // The first text goes under the conditions and the second under the changes. The searches
    // below include the neighbouring lines, so a text placed in the wrong block would not match.
    const OfferLines offer{u"Watermark name: Draft", u"Watermark name: (None)"};
    plat::SetMessageBoxAnswers({IDOK});
    ASSERT_EQ(Prompt(legalRequest_, &offer), kStepGoOn);
    const std::u16string text = plat::MessageBoxCalls().at(0).text;
    EXPECT_NE(text.find(u"Tray 3 (L)\nWatermark name: Draft\nThese"), std::u16string::npos);
    EXPECT_NE(text.find(u"Auto Select\nWatermark name: (None)\nContinue"), std::u16string::npos);
}

TEST_F(ConstraintMessages, SettingListsAndTheirFrames) {
    const RuleContext context = Context();
    const UnitMode unit;
    // The list ends at the zero. It holds the paper size twice and 342, which gives no line, to
    // show that both repeats and hidden settings are left out.
    const WORD ids[] = {setting::kPaperSize, setting::kInputTray, 342, setting::kPaperSize, 0};
    WCHAR* bare = nullptr;
    ASSERT_EQ(Rule_FormatSettingList(&bare, resources_, &context, ids, 0, kBareLines, unit), 1);
    // The block has 2048 bytes although the text has only two short lines, so its size does not
    // follow the text.
    EXPECT_EQ(Sys_GetGlobalSize(bare), 2048u);
    const std::u16string lines = Take(bare);
    // Lines are separated by a break and not ended by one, so two settings give exactly one.
    EXPECT_EQ(Count(lines, u"\n"), 1u);  // two settings; 342 hidden, 8 once
    EXPECT_EQ(lines.find(u"The following"), std::u16string::npos);
    WCHAR* framed = nullptr;
    // 712 in place of kBareLines puts a heading and a question around the very same lines, which
    // is why the expected text is built from the bare result.
    ASSERT_EQ(Rule_FormatSettingList(&framed, resources_, &context, ids, 0, 712, unit), 1);
    EXPECT_EQ(Take(framed), u"The following settings will be used:\n" + lines + u"\nContinue?");
    const WORD hidden[] = {342, 343, 0};
    WCHAR* none = nullptr;
    // When every setting is hidden the call returns 0 and the pointer stays null, so there is no
    // frame around an empty list and nothing to release.
    EXPECT_EQ(Rule_FormatSettingList(&none, resources_, &context, hidden, 0, kBareLines, unit), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ConstraintMessages, ConfirmationAnswersOkOrCancel) {
    // No closing zero here: this function takes the number of settings as its last argument,
    // unlike Rule_FormatSettingList.
    const WORD ids[] = {setting::kPaperSize, setting::kInputTray};
    // The answers are used up in order, one for each box. The last two calls below show no box and
    // so need none.
    plat::SetMessageBoxAnswers({IDOK, IDCANCEL});
    EXPECT_EQ(Rule_ConfirmChanges(window_, Model(), C(), P(), ids, 2), kAnswerOk);
    EXPECT_EQ(Rule_ConfirmChanges(window_, Model(), C(), P(), ids, 2), kConfirmCancelled);
    EXPECT_EQ(Rule_ConfirmChanges(window_, Model(), C(), P(), ids, 0), kStepFailed);
    const WORD hidden[] = {342};
    // With only hidden settings there is nothing to confirm, and the answer is OK without asking.
    // An empty list is kStepFailed instead, so a caller has to tell the two apart.
    EXPECT_EQ(Rule_ConfirmChanges(window_, Model(), C(), P(), hidden, 1), kAnswerOk);
    // Two boxes for four calls shows that neither the empty list nor the hidden setting opened
    // one.
    EXPECT_EQ(plat::MessageBoxCalls().size(), 2u);
}

// The third argument limits the room, and 0 sets no tight limit. "Name: Value" has 11 characters,
// or 12 with its terminator, yet 12 is refused and 13 is accepted, so one more than the text and
// its terminator is needed.
TEST_F(ConstraintMessages, ResourceStringsThatDoNotFitGiveNoText) {
    WCHAR* text = nullptr;
    EXPECT_EQ(Rule_FormatResourceString(resources_, &text, 0, 707, u"Name", u"Value"), 1);
    EXPECT_EQ(Take(text), u"Name: Value");
    EXPECT_EQ(Rule_FormatResourceString(resources_, &text, 12, 707, u"Name", u"Value"), 0);
    // A failed call leaves the pointer null, not pointing at a cut text, so the caller has nothing
    // to release.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Rule_FormatResourceString(resources_, &text, 13, 707, u"Name", u"Value"), 1);
    EXPECT_EQ(Take(text), u"Name: Value");
    EXPECT_EQ(Rule_FormatResourceString(resources_, &text, 8, 707, u"Name", u"Value"), 0);
    EXPECT_EQ(text, nullptr);
    // The room is 0 as in the first call, which worked, so it is the string id that makes this one
    // fail.
    EXPECT_EQ(Rule_FormatResourceString(resources_, &text, 0, 59999, u"Name"), 0);
    EXPECT_EQ(text, nullptr);
}

// Stamp offers.

class StampOffers : public MessagesTest {
  protected:
    // The base set-up runs first because it prepares the records that SetText writes into. A stamp
    // name is stored for each test, since without one a paper change has nothing to clash with.
    void SetUp() override {
        MessagesTest::SetUp();
        SetText(setting::kStampName, u"Draft");
    }
    // kOk says only that the check was made; offer->count tells whether anything is offered. An
    // offer that holds requests has to be freed with Rule_FreeStampOffer before it is used again.
    int Check(WORD ddmid, WORD type, const void* value, StampOffer* offer) {
        const RuleContext context = Context();
        const ChangeRequest request{ddmid, type, value};
        return Rule_CheckStampConflict(kAnyPrinter, &context, &request, offer);
    }
};

// Paper 309 clashes with the stored stamp name, and the offer empties three settings together:
// name, text and image. The two display lines mention only the name.
TEST_F(StampOffers, AStamplessPaperOffersToClearTheStampNames) {
    StampOffer offer;
    const SHORT paper = 309;
    ASSERT_EQ(Check(setting::kPaperSize, kDdmInt16, &paper, &offer), kOk);
    ASSERT_EQ(offer.count, 3);
    EXPECT_EQ(std::u16string(offer.current), u"Watermark name: Draft");
    EXPECT_EQ(std::u16string(offer.after), u"Watermark name: (None)");
    const WORD expected[] = {setting::kStampName, setting::kStampText, setting::kStampImage};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(offer.requests[i].ddmid, expected[i]);
        EXPECT_EQ(offer.requests[i].type, kDdmText);
        // The size of a pointer, not of the text: the request's value is the address of a slot
        // that holds the text pointer. Hence the double indirection when the text is read below.
        EXPECT_EQ(offer.requests[i].size, 8);
        const WCHAR* text = *static_cast<const WCHAR* const*>(offer.requests[i].value);
        EXPECT_EQ(std::u16string(text), u"");
    }
    // Also sets the count back to 0, so the same offer can be passed to the next check.
    Rule_FreeStampOffer(&offer);
    EXPECT_EQ(offer.count, 0);

    // No stamp name: nothing clashes.
    SetText(setting::kStampName, u"");
    ASSERT_EQ(Check(setting::kPaperSize, kDdmInt16, &paper, &offer), kOk);
    EXPECT_EQ(offer.count, 0);
    EXPECT_EQ(offer.requests, nullptr);
    // Another paper with a stamp name: nothing either.
    SetText(setting::kStampName, u"Draft");
    const SHORT letter = kSampleLetter;
    ASSERT_EQ(Check(setting::kPaperSize, kDdmInt16, &letter, &offer), kOk);
    EXPECT_EQ(offer.count, 0);
    // A setting that has no stamp check answers kFailed, which is not the same as kOk with a count
    // of 0 for a paper that does not clash.
    EXPECT_EQ(Check(setting::kCopies, kDdmInt16, &letter, &offer), kFailed);
}

// The form flags choose the box. kChangeFormLayout or kChangeFormPaper picks the sentence, and
// kChangeFormWarning makes it a warning with OK alone. Without that flag it is an OK and Cancel
// question.
TEST_F(StampOffers, TheLayoutBoxListsTheOtherSettingsAndItsFormChoosesTheBox) {
    const RuleContext context = Context();
    const WORD others[] = {setting::kInputTray, setting::kPaperSize, 0};
    SHORT legal = kSampleLegal;
    const ChangeRequest request{setting::kPaperSize, kDdmInt16, &legal};
    plat::SetMessageBoxAnswers({IDOK, IDCANCEL, IDCANCEL});
    EXPECT_EQ(Rule_AskLayoutChange(window_, &context, &request,
                                   kChangeFormLayout | kChangeFormWarning, others),
              kAnswerOk);
    EXPECT_EQ(Rule_AskLayoutChange(window_, &context, &request,
                                   kChangeFormPaper | kChangeFormWarning, others),
              kAnswerNo);
    EXPECT_EQ(Rule_AskLayoutChange(window_, &context, &request, kChangeFormPaper, others),
              kAnswerNo);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    // The first line shows the requested value, while the list below shows the stored ones. Paper
    // Size therefore appears twice, as Legal and as Letter.
    EXPECT_EQ(boxes[0].text,
              u"Paper Size: Legal\nThe layout does not fit the paper. Check these settings:\n"
              u"Paper Source: Auto Select\nPaper Size: Letter");
    EXPECT_NE(boxes[1].text.find(u"The paper does not fit the layout."), std::u16string::npos);
    EXPECT_EQ(boxes[2].type, MB_OKCANCEL | MB_ICONINFORMATION);
}

TEST_F(StampOffers, ALayoutThatFitsGoesOnWithoutABox) {
    const RuleContext context = Context();
    // The fit depends on the print style, the zoom switch and the zoom together, so all three are
    // stored before the layout grid is requested.
    SetInt(setting::kPageLayout, kDdmUint16, kPrintStyleMultiple);
    SetInt(setting::kZoomOn, kDdmFlag32, 1);
    SetInt(setting::kZoomPercent, kDdmUint16, 200);  // two pages across at half their size fit
    // Two pages each way, one count in each byte; the box below shows it as "2 x 2 Pages".
    const WORD layout = 0x0202;
    const ChangeRequest request{setting::kLayoutGrid, kDdmUint16, &layout};
    EXPECT_EQ(Rule_WarnLayoutPaperFit(window_, &context, &request), kStepGoOn);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    // Four pages at 300 %: the warning box names the poster's size, and its OK lets the change
    // go on.
    SetInt(setting::kZoomPercent, kDdmUint16, 300);
    EXPECT_EQ(Rule_WarnLayoutPaperFit(window_, &context, &request), kStepGoOn);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with these lines.
    EXPECT_EQ(boxes[0].text.rfind(u"Poster Size: 2 x 2 Pages\nThe layout does not fit", 0), 0u)
        << plat::ToUtf8(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(u"\nZoom: 300"), std::u16string::npos);
}

// Small models of their own: a zoom whose first two items are its range, and an EMF spooling
// switch with its texts.
class CraftedMessages : public MessagesTest {
  protected:
    // Replaces the fixture's model, so it is called before a context is built. The order of the
    // item lists matters: for the zoom, the first item is the lower limit (25) and the second the
    // upper (400). The spooling items supply the texts "Off" and "On" seen in the offer.
    void OpenCrafted() {
        ModelWriter w;
        w.Add(ddd::kKindItem, 1, Item{Str::Inline("25"), 0, 0, 0, {}, {}, Value::U16(25), 0});
        w.Add(ddd::kKindItem, 2, Item{Str::Inline("400"), 0, 0, 0, {}, {}, Value::U16(400), 0});
        w.Add(ddd::kKindFeature, setting::kZoomPercent,
              Feature{Str::Inline("Zoom"), 4, 1, 0, {1, 2}, {}, {}, 0, {}});
        w.Add(ddd::kKindItem, 3, Item{Str::Inline("Off"), 0, 0, 0, {}, {}, Value::Flag(false), 0});
        w.Add(ddd::kKindItem, 4, Item{Str::Inline("On"), 0, 0, 0, {}, {}, Value::Flag(true), 0});
        w.Add(ddd::kKindFeature, setting::kEmfSpooling,
              Feature{Str::Inline("EMF Spooling"), 1, 1, 0, {3, 4}, {}, {}, 0, {}});
        model_ = OpenInMemory(w.Build());
        ASSERT_TRUE(model_);
    }
};

// Both limits belong to the range: 25 and 400 go on, 24 and 401 are refused. Unlike a built-in
// range, the model's range leaves the message text empty, and the warning takes the name "Zoom"
// from the model.
TEST_F(CraftedMessages, TheModelsRangeIsItsFirstTwoItems) {
    OpenCrafted();
    const RuleContext context = Context();
    // Needed for the range to be applied at all; with the switch at 0 all four values would go on.
    SetInt(setting::kZoomOn, kDdmFlag32, 1);
    struct Case {
        WORD zoom;
        int result;
    } cases[] = {
        {25, kStepGoOn}, {400, kStepGoOn}, {24, kStepPromptFirst}, {401, kStepPromptFirst}};
    for (const Case& c : cases) {
        const ChangeRequest request{setting::kZoomPercent, kDdmUint16, &c.zoom};
        RangeMessage message{};
        int prompt = 0;
        EXPECT_EQ(Rule_CheckValueRange(&context, &request, list_, &prompt, &message), c.result)
            << c.zoom;
        if (c.result != kStepPromptFirst) continue;
        EXPECT_EQ(message.text[0], 0);
        EXPECT_EQ(message.minimum, 25);
        EXPECT_EQ(message.maximum, 400);
        // The limits are reported as kDdmInt32 although the request is kDdmUint16, so the warning
        // has to use the message's type and not the request's.
        EXPECT_EQ(message.type, kDdmInt32);
        EXPECT_EQ(message.divisor, 1);
        EXPECT_EQ(message.integer, 1u);
    }
    // Shown with one decimal place, the limits keep their values and the divisor says 10.
    const WORD zoom = 401;
    const ChangeRequest request{setting::kZoomPercent, kDdmUint16, &zoom};
    RangeMessage message{};
    // One decimal place gives divisor 10 and turns the integer form off. The limits stay 25 and
    // 400 and are divided only when shown, as "2.5" and "40.0".
    message.flags = kRangeConvertValue;
    message.decimals = 1;
    int prompt = 0;
    ASSERT_EQ(Rule_CheckValueRange(&context, &request, list_, &prompt, &message), kStepPromptFirst);
    EXPECT_EQ(message.divisor, 10);
    EXPECT_EQ(message.integer, 0u);
    const UnitMode unit;
    ASSERT_EQ(Rule_WarnAdjusted(window_, &context, message.divisor, message.integer,
                                setting::kZoomPercent, message.text, message.type, message.minimum,
                                message.maximum, unit),
              0);
    EXPECT_EQ(plat::MessageBoxCalls().at(0).text,
              u"The value of Zoom must lie between 2.5 and 40.0.");
}

TEST_F(CraftedMessages, AStampThatNeedsEmfSpoolingOffersToSwitchItOff) {
    OpenCrafted();
    // Static because the hook is installed by address. Only the entry that reads a stamp by name
    // is filled in.
    static const StampStoreAnswers store = {
        nullptr,
        [](HANDLE, const WCHAR*, StampRecord* record, ModelHandle*) {
            *record = StampRecord{};
            // The only field that differs from an empty record, so the image file name is what
            // makes this stamp need the spooling switch changed.
            record->imageFile[0] = u'C';
            return kStampOk;
        },
        nullptr};
    Rule_SetStampStoreForTests(&store);
    SetInt(setting::kEmfSpooling, kDdmFlag32, 1);
    const RuleContext context = Context();
    const WCHAR* name = u"Logo";
    // A text value is passed as the address of a pointer to the text, so &name is given and not
    // name.
    const ChangeRequest request{setting::kStampNameList, kDdmText, &name};
    StampOffer offer;
    ASSERT_EQ(Rule_CheckStampConflict(kAnyPrinter, &context, &request, &offer), kOk);
    ASSERT_EQ(offer.count, 1);
    EXPECT_EQ(std::u16string(offer.current), u"EMF Spooling: On");
    EXPECT_EQ(std::u16string(offer.after), u"EMF Spooling: Off");
    EXPECT_EQ(offer.requests[0].ddmid, setting::kEmfSpooling);
    EXPECT_EQ(offer.requests[0].type, kDdmFlag32);
    // A flag is stored as a four-byte number in the request itself, unlike the eight-byte text
    // pointers of the stamp name offer.
    EXPECT_EQ(offer.requests[0].size, 4);
    EXPECT_EQ(*static_cast<const DWORD*>(offer.requests[0].value), 0u);
    Rule_FreeStampOffer(&offer);
    // Spooling already off: nothing to offer.
    SetInt(setting::kEmfSpooling, kDdmFlag32, 0);
    ASSERT_EQ(Rule_CheckStampConflict(kAnyPrinter, &context, &request, &offer), kOk);
    EXPECT_EQ(offer.count, 0);
    Rule_SetStampStoreForTests(nullptr);
}

// Covers settings named by the driver and by the model. A text value is cut at its first line
// break, so "Draft\nsecond line" gives "Draft", and an empty one reads "(not set)". Setting 268 is
// kept in tenths, so 25 reads "2.5".
TEST_F(ConstraintMessages, SettingTextsOfTheDriversOwnAndOfTheModel) {
    const RuleContext context = Context();
    SetText(setting::kSlotName, u"My Card");  // the name of custom paper slot 0
    struct Case {
        WORD ddmid, type;
        LONG number;        // the value, unless a text is given
        const WCHAR* text;  // a text value
        bool named;         // the name is asked, not a value's text
        int withSize;
        std::u16string expected;
    } cases[] = {
        {1296, 0, 0, nullptr, true, 0, u"Finishing"},
        {1299, kDdmByte, 1, nullptr, false, 0, u"On"},
        {1299, kDdmByte, 0, nullptr, false, 0, u"Off"},
        {286, 0, 0, nullptr, true, 0, u"Colour matching"},
        {setting::kStampNameList, 0, 0, nullptr, true, 0, u"Watermark name"},
        {setting::kStampNameList, kDdmText, 0, u"Draft\nsecond line", false, 0, u"Draft"},
        {5129, kDdmText, 0, u"", false, 0, u"(not set)"},
        {5129, kDdmText, 0, u"Invoice", false, 0, u"Invoice"},
        {setting::kPaperSize, 0, 0, nullptr, true, 0, u"Paper Size"},
        {setting::kPaperSize, kDdmInt16, kSampleLegal, nullptr, false, 0, u"Legal"},
        {setting::kCopies, kDdmInt16, 3, nullptr, false, 0, u"3"},
        {268, kDdmInt16, 25, nullptr, false, 0, u"2.5"},
        {setting::kInputTray, kDdmUint16, kSampleTray3, nullptr, false, 1, u"Tray 3 (L)"},
    };
    const UnitMode unit;
    for (const Case& c : cases) {
        WCHAR out[kSettingTextChars] = {};
        ULONGLONG slot = 0;
        if (c.text) {
            // Texts go into the slot as a pointer and numbers as their four bytes, matching how
            // each type is read back.
            Ddm_SetSlotPointer(&slot, c.text);
        } else {
            std::memcpy(&slot, &c.number, sizeof c.number);
        }
        const ChangeRequest value{c.ddmid, c.type, &slot};
        // A null request asks for the setting's name; a request with a value asks for the text of
        // that value.
        ASSERT_EQ(Rule_GetSettingText(c.withSize, resources_, &context, out, c.ddmid,
                                      c.named ? nullptr : &value, unit),
                  1)
            << c.ddmid;
        EXPECT_EQ(std::u16string(out), c.expected) << c.ddmid;
    }
    // A custom paper shows its slot's name and size, in millimetres or inches.
    SetInt(setting::kSlotWidth, kDdmUint16,
           2100);  // the slot's width and length, tenths of a millimetre
    // 2970 tenths of a millimetre read as 297 mm, or as 11.69 inches when divided by 254.
    SetInt(setting::kSlotLength, kDdmUint16, 2970);
    const WORD custom = kSampleCustomPaper;
    const ChangeRequest paper{setting::kOutputPaper, kDdmUint16, &custom};
    WCHAR out[kSettingTextChars] = {};
    ASSERT_EQ(
        Rule_GetSettingText(0, resources_, &context, out, setting::kOutputPaper, &paper, unit), 1);
    EXPECT_EQ(std::u16string(out), u"My Card 210 x 297 mm");
    UnitMode inch;
    inch.inch = 1;
    ASSERT_EQ(
        Rule_GetSettingText(0, resources_, &context, out, setting::kOutputPaper, &paper, inch), 1);
    EXPECT_EQ(std::u16string(out), u"My Card 8.27 x 11.69 in");
    // One decimal is cut, not rounded. The width is 2100 / 254 = 8.267 inches, shown as 8.27 with
    // two decimals but as 8.2 here; the length goes from 11.69 to 11.6.
    inch.oneDecimal = 1;
    ASSERT_EQ(
        Rule_GetSettingText(0, resources_, &context, out, setting::kOutputPaper, &paper, inch), 1);
    EXPECT_EQ(std::u16string(out), u"My Card 8.2 x 11.6 in");
    // An output bin shows its user-size range when asked (900-3000 x 1400-4800).
    const WORD centre = kSampleCentreBin;
    const ChangeRequest bin{setting::kOutputBin, kDdmUint16, &centre};
    // The first argument asks for the size range after the name. The bin's limits are tenths of a
    // millimetre, so 900 to 3000 by 1400 to 4800 is shown as 90 to 300 by 140 to 480; with 0 only
    // the name is written.
    ASSERT_EQ(Rule_GetSettingText(1, resources_, &context, out, setting::kOutputBin, &bin, unit),
              1);
    EXPECT_EQ(std::u16string(out), u"Center Tray (90 - 300 x 140 - 480 mm)");
    ASSERT_EQ(Rule_GetSettingText(0, resources_, &context, out, setting::kOutputBin, &bin, unit),
              1);
    EXPECT_EQ(std::u16string(out), u"Center Tray");
}
