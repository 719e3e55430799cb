// The handlers and helpers the settings pages share: the output extent and the fit zoom, the
// paper and zoom summary, labels with a mnemonic, visibility rules, the reset list, the unit
// pair and labels, the run-time static child, and the labels the binding engine writes on the
// fixture sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "modelgen/sample_model.h"
#include "sheet_fixture.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/control_port.h"

namespace {

// Checks page helpers at three depths. Plain functions run over tables of numbers and strings, the
// label builders need the resource module loaded, and the handlers run inside an open sheet. In
// the sheet tests Set writes a setting, ContextOf builds by hand the context a handler would be
// given, and the handler is called directly with a message. Results that must outlive the callback
// are kept in statics and compared once the sheet has closed, so each callback has to end by
// pressing OK.
std::u16string TextOf(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

struct ShapeCase {
    const char* what;
    // After the paper size and the two margin pairs come the whole-paper flag, the binding flag,
    // its edge and margin, the N-up flag and the layout. In the layout the high byte counts across
    // and the low byte down: 0x0203 is 2 across, 3 down.
    OutputShape shape;
    WORD width, height;          // printable extent in
    WORD wantWidth, wantHeight;  // extent out
};

TEST(OutputExtent, BindingMarginAndNupShapeThePrintableArea) {
    // Paper 2100 x 2970, margins 50 left/top and 40 right/bottom.
    const PaperPair lt{50, 50}, rb{40, 40};
    // Without binding the printable area is 2100 - 90 by 2970 - 90, that is 2010 x 2880. A binding
    // margin takes the place of the edge's own margin only when it is larger: 100 on the left
    // gives 2100 - 40 - 100 = 1960, while 50 against 50 changes nothing. Layout 0x0102 is the
    // special case: 200 x 300 is turned to 300 wide and 2 x 200 = 400 high, where 0x0203 gives 2 x
    // 200 by 3 x 300.
    const ShapeCase cases[] = {
        {"2-up side by side turns the area",
         {2100, 2970, lt, rb, 0, 0, 0, 0, 1, 0x0102},
         200,
         300,
         300,
         400},
        {"other layouts multiply: 3 down, 2 across",
         {2100, 2970, lt, rb, 0, 0, 0, 0, 1, 0x0203},
         200,
         300,
         400,
         900},
        {"N-up flag off keeps the area",
         {2100, 2970, lt, rb, 0, 0, 0, 0, 0, 0x0102},
         200,
         300,
         200,
         300},
        {"left edge wider than its margin",
         {2100, 2970, lt, rb, 0, 1, 1, 100, 0, 0},
         2010,
         2880,
         2100 - 40 - 100,
         2880},
        {"left margin already at least the binding margin keeps the width",
         {2100, 2970, lt, rb, 0, 1, 1, 50, 0, 0},
         2010,
         2880,
         2010,
         2880},
        {"right edge (7)",
         {2100, 2970, lt, rb, 0, 1, 7, 100, 0, 0},
         2010,
         2880,
         2100 - 50 - 100,
         2880},
        {"top edge (8)",
         {2100, 2970, lt, rb, 0, 1, 8, 100, 0, 0},
         2010,
         2880,
         2010,
         2970 - 40 - 100},
        {"bottom edge (6)",
         {2100, 2970, lt, rb, 0, 1, 6, 100, 0, 0},
         2010,
         2880,
         2010,
         2970 - 50 - 100},
        {"whole paper: margins count as 0",
         {2100, 2970, lt, rb, 1, 1, 1, 50, 0, 0},
         2100,
         2970,
         2100 - 50,
         2970},
        {"binding flag off", {2100, 2970, lt, rb, 0, 0, 1, 100, 0, 0}, 2010, 2880, 2010, 2880},
        {"edge 0 binds nothing", {2100, 2970, lt, rb, 0, 1, 0, 100, 0, 0}, 2010, 2880, 2010, 2880},
        // A binding margin larger than the paper leaves nothing, instead of wrapping to 65000.
        {"margin beyond the paper clamps at 0",
         {2100, 2970, lt, rb, 0, 1, 1, 3000, 0, 0},
         2010,
         2880,
         0,
         2880},
        {"top margin beyond the paper clamps at 0",
         {2100, 2970, lt, rb, 0, 1, 4, 3000, 0, 0},
         2010,
         2880,
         2010,
         0},
    };
    for (const ShapeCase& c : cases) {
        WORD w = c.width, h = c.height;
        ASSERT_EQ(Sht_ShapeOutputExtent(&c.shape, &w, &h), 1) << c.what;
        EXPECT_EQ(w, c.wantWidth) << c.what;
        EXPECT_EQ(h, c.wantHeight) << c.what;
    }
}

TEST(FitZoom, SmallerRatioRoundedAndZeroPaperRefused) {
    LONG zoom = -1;
    // 2-up of a 200 x 300 area gives 300 x 400: across 150 %, down 133 %.
    ASSERT_EQ(Sht_FitPercentage(200, 300, 300, 400, &zoom), 1);
    EXPECT_EQ(zoom, 133);
    ASSERT_EQ(Sht_FitPercentage(2100, 2970, 2100, 2970, &zoom), 1);
    EXPECT_EQ(zoom, 100);
    // A5 onto A4: 141.4 % and 141.4 %, rounded half up to 141.
    ASSERT_EQ(Sht_FitPercentage(1480, 2100, 2100, 2970, &zoom), 1);
    // 2970 / 2100 is 141.43 % and the smaller ratio; 2100 / 1480 is 141.89 % and would round to
    // 142.
    EXPECT_EQ(zoom, 141);
    // Back to a marker: a paper side of 0 would be a divisor, so the call refuses and has to leave
    // the result untouched.
    zoom = -1;
    EXPECT_EQ(Sht_FitPercentage(0, 2970, 2100, 2970, &zoom), 0);
    EXPECT_EQ(Sht_FitPercentage(2100, 0, 2100, 2970, &zoom), 0);
    EXPECT_EQ(zoom, -1);
}

// Kind 2 removes only the last bracketed part and keeps the spaces around it, so "Plain (a) paper
// (b) x" keeps its (a) and has two spaces before the x. Kind 0 cuts from the first round or square
// bracket to the end, and kind 3 leaves the name whole.
TEST(TrimValueName, KindsCutTheirParts) {
    struct Case {
        int kind;
        const char16_t* in;
        const char16_t* out;
    };
    // Resource string 2009 is a single space.
    const Case cases[] = {
        {2, u"Tray 1 (A4)", u"Tray 1 "},       {2, u"Plain (a) paper (b) x", u"Plain (a) paper  x"},
        {2, u"No brackets", u"No brackets"},   {0, u"A4 (210 x 297 mm) [Tray]", u"A4 "},
        {0, u"Letter [8.5 x 11]", u"Letter "}, {3, u"A4 (210 x 297 mm)", u"A4 (210 x 297 mm)"},
    };
    for (const Case& c : cases) {
        // The text is cut in place, so each case needs its own writable copy.
        std::u16string text(c.in);
        Utl_TrimValueName(text.data(), c.kind);
        // Reading through c_str stops at the new terminator; the string object itself still has
        // its old length.
        EXPECT_EQ(std::u16string(text.c_str()), c.out) << c.kind;
    }
}

// The letter is the one after the marker in the mnemonic text, and case does not matter: U from
// (&U) finds the u in Output at index 1 and gives O&utput. With no such letter in the name, no
// marker, or nothing after the marker the result is 0, but the name is still copied unmarked.
TEST(InsertMnemonic, MarksTheFirstMatchingLetter) {
    struct Case {
        const char16_t* name;
        const char16_t* mnemonic;
        const char16_t* marker;
        int result;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"Output size", u"(&U)", u"&", 1, u"O&utput size"},
        {u"unit", u"(&U)", u"&", 1, u"&unit"},
        {u"Paper", u"(&U)", u"&", 0, u"Paper"},
        {u"Paper", u"(&U)", u"", 0, u"Paper"},
        {u"Paper", u"(&", u"&", 0, u"Paper"},
        {u"Paper", u"", u"&", 0, u"Paper"},
    };
    for (const Case& c : cases) {
        WCHAR out[kLabelChars] = {};
        EXPECT_EQ(Utl_InsertMnemonic(out, c.name, c.mnemonic, c.marker), c.result)
            << plat::ToUtf8(c.name);
        EXPECT_EQ(std::u16string(out), c.out) << plat::ToUtf8(c.name);
    }
}

// Labels and the pieces read from the resource module.
class LabelTexts : public ResourceModuleTest {};

// The parts go in the order name, extra, mnemonic text, suffix. The mnemonic text is written only
// when its letter could not be marked inside the name, so Paper with the extra " x" becomes "Paper
// x(&U)..." while Output takes the mark itself. An id of -3 leaves out the mnemonic or the suffix.
TEST_F(LabelTexts, MnemonicExtraAndSuffixInTheirOrder) {
    HMODULE resources = Sys_GetResourceModule();
    ASSERT_NE(resources, nullptr);
    struct Case {
        const char16_t* name;
        int mnemonic, suffix;
        const char16_t* extra;
        const char16_t* out;
    };
    // 9000 "(&U)", 9001 "(&D)", 466 ":", 477 "...".
    const Case cases[] = {
        {u"Output", 9000, 466, nullptr, u"O&utput:"},
        {u"Output", 9000, 466, u" (1 - 9 mm)", u"O&utput (1 - 9 mm):"},
        // The name lacks the letter: the mnemonic text itself follows.
        {u"Paper", 9000, -3, nullptr, u"Paper(&U)"},
        {u"Paper", 9000, 477, u" x", u"Paper x(&U)..."},
        {u"Paper", -3, 466, nullptr, u"Paper:"},
    };
    for (const Case& c : cases) {
        WCHAR out[kLabelChars] = {};
        ASSERT_EQ(Utl_BuildLabelText(resources, out, c.name, c.mnemonic, c.suffix, c.extra), 1);
        EXPECT_EQ(std::u16string(out), c.out) << plat::ToUtf8(c.name);
    }
    WCHAR out[kLabelChars] = {};
    EXPECT_EQ(Utl_BuildLabelText(nullptr, out, u"Paper", 9000, 466, nullptr), 0);
    EXPECT_EQ(Utl_BuildLabelText(resources, nullptr, u"Paper", 9000, 466, nullptr), 0);
    // For the name itself -3 is a failure, unlike for the mnemonic and the suffix.
    EXPECT_EQ(Utl_LoadLabelText(resources, out, -3, 9000, 466, nullptr), 0);
    // Names at the buffer's end are cut, never written past it.
    const std::u16string longName(400, u'x');
    // A cut name still counts as success. It fills all but the terminator's place, so neither the
    // mnemonic text nor the colon gets in.
    ASSERT_EQ(Utl_BuildLabelText(resources, out, longName.c_str(), 9000, 466, nullptr), 1);
    EXPECT_EQ(std::u16string(out), std::u16string(kLabelChars - 1, u'x'));
}

TEST_F(LabelTexts, RangeTextInTheUnitMode) {
    struct Case {
        int inch;
        const char16_t* text;
    };
    // A custom paper width from 127 to 254 mm: 5 to 10 inches, decimals 1 and 2 (format 730).
    const Case cases[] = {{0, u"(127.0 - 254.0 mm)"}, {1, u"(5.00 - 10.00 inch)"}};
    for (const Case& c : cases) {
        // The call allocates the text, and the caller frees it with GlobalFree.
        WCHAR* text = nullptr;
        ASSERT_EQ(Ctl_FormatRangeText(nullptr, 0, 0x1701, 2540, 1270, c.inch, &text), 1);
        EXPECT_EQ(std::u16string(text), c.text);
        GlobalFree(text);
    }
}

TEST_F(LabelTexts, UnitLabelsNeedTheirList) {
    EXPECT_EQ(Ctl_SetUnitLabels(nullptr, 1, nullptr), 0);
}

// The shared handlers on the fixture sheet's paper page.
class SharedItemsSheet : public SheetTest {
  protected:
    void Set(WORD ddmid, WORD type, LONG value) {
        // The size has to match the type. The value's address is passed as it is, which works for
        // 1 and 2 bytes because the low bytes of a LONG come first on Windows.
        const LONG size = type == kDdmByte ? 1 : (type == kDdmUint16 || type == kDdmInt16) ? 2 : 4;
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_EQ(Ddm_SetValue(ddmid, session_->current.settings, session_->current.printerData,
                               type, size, &value),
                  kDdmOk)
            << ddmid;
    }
    // Fills in by hand what the handlers read. The right to change settings is copied here, so
    // state_ has to be set before the call. Fields not listed stay zero, and a handler that needs
    // a default behaviour has to be given one. The page must be the paper page, whose index is
    // fixed.
    MessageContext ContextOf(HWND page) {
        MessageContext context{};
        context.window = page;
        context.owner = GetParent(page);
        context.canChange = state_.canChange;
        context.dialogIndex = fixture::kPaperPage;
        context.model = state_.model;
        context.settings = session_->current.settings;
        context.printerData = session_->current.printerData;
        context.dialogKind = kKindTabPage;
        return context;
    }
    std::u16string FeatureName(WORD ddmid) {
        BYTE style = 0;
        WORD count = 0;
        const WCHAR* name = nullptr;
        ModelRecord* record = nullptr;
        int error = 0;
        std::u16string text;
        // The name is copied before the record is freed. A failed lookup returns an empty text,
        // and a record handed out is freed in either case.
        if (Ddd_GetFeatureInfo(state_.model, ddmid, &style, &count, &name, &record, &error) && name)
            text = name;
        if (record) Ddd_FreeFeatureInfo(record);
        return text;
    }
};

TEST_F(SharedItemsSheet, OutputSize267IsThePaperOnBothSides) {
    Set(setting::kPaperSize, kDdmInt16, modelgen::kSampleA4);
    // One page per sheet, no layout, no zoom and no fit leave nothing that scales, so the zoom has
    // to be 100.
    Set(setting::kNupCount, kDdmByte, 1);
    Set(setting::kPageLayout, kDdmByte, 0);
    Set(setting::kZoomOn, kDdmFlag32, 0);
    Set(setting::kFitOption, kDdmFlag32, 0);
    static std::u16string same, explicitOutput;
    static LONG zoom = -1;
    same.clear();
    explicitOutput.clear();
    RunSheet([this](HWND sheet, const plat::ModalCall&) {
        MessageContext context = ContextOf(dlg::Page(sheet, 0));
        WCHAR text[kSummaryChars] = {};
        // 267 counts as the paper itself, so the summary names no output part; the custom paper
        // set below is another value and gets one.
        Set(setting::kOutputPaper, kDdmUint16, 267);
        EXPECT_EQ(Sht_GetEffectiveZoom(&context, &zoom), 1);
        EXPECT_EQ(Sht_FormatOutputSummary(&context, text), 1);
        same = text;
        Set(setting::kOutputPaper, kDdmUint16, modelgen::kSampleCustomPaper);
        EXPECT_EQ(Sht_FormatOutputSummary(&context, text), 1);
        explicitOutput = text;
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(zoom, 100);
    // Paper name then ", 100%" (9243 ", %d%%"), with no output part between.
    ASSERT_GT(same.size(), 6u);
    // The suffix has six characters, and the size check above keeps size() - 6 from wrapping below
    // zero.
    EXPECT_EQ(same.substr(same.size() - 6), u", 100%");
    const std::u16string paper = same.substr(0, same.size() - 6);
    EXPECT_NE(paper.find(u"A4"), std::u16string::npos) << std::string(paper.begin(), paper.end());
    // Another output paper adds its part (9242 ", " and the value's name).
    EXPECT_EQ(explicitOutput.rfind(paper + u", Custom", 0), 0u) << plat::ToUtf8(explicitOutput);
    EXPECT_EQ(explicitOutput.back(), u'%');
}

TEST_F(SharedItemsSheet, NupOrFitShowsTheFitTextAndSummaryStaysBounded) {
    Set(setting::kOutputPaper, kDdmUint16, 267);
    // Two pages per sheet make the summary end with the fit text instead of a percentage.
    Set(setting::kNupCount, kDdmByte, 2);
    static std::u16string nup, shownText;
    nup.clear();
    shownText.clear();
    RunSheet([this](HWND sheet, const plat::ModalCall&) {
        MessageContext context = ContextOf(dlg::Page(sheet, 0));
        WCHAR text[kSummaryChars + 8];
        // The eight characters past the limit are guards: a write beyond kSummaryChars would
        // replace a #.
        std::fill(std::begin(text), std::end(text), u'#');
        EXPECT_EQ(Sht_FormatOutputSummary(&context, text), 1);
        nup = text;
        // Nothing beyond the caller's 128 characters was touched.
        for (int n = kSummaryChars; n < kSummaryChars + 8; ++n)
            EXPECT_EQ(text[n], u'#');
        // The summary item writes the same text into its control at activation.
        HWND page = dlg::Page(sheet, 0);
        const DialogItem summary{3005,    0,  nullptr, 0,      Ctl_OutputSummaryHandler,
                                 nullptr, -3, -3,      nullptr};
        NMHDR active{page, 0, PSN_SETACTIVE};
        Ctl_OutputSummaryHandler(&context, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active),
                                 &summary, nullptr);
        shownText = TextOf(GetDlgItem(page, 3005));
        dlg::PressOk(sheet);
    });
    ASSERT_GT(nup.size(), 14u);
    EXPECT_EQ(nup.substr(nup.size() - 14), u", Fit to paper");
    EXPECT_EQ(shownText, nup);
}

TEST_F(SharedItemsSheet, VisibilityRulesFollowTheDecidingBinding) {
    Set(setting::kPaperSize, kDdmInt16, modelgen::kSampleA4);
    struct Case {
        const char* what;
        ShowRule rule;
        int shown;
    };
    // A rule names the deciding control, the setting it must be bound to, whether to compare, the
    // value and a second control that follows along. With the compare flag at 0 the value is not
    // looked at, so 12345 changes nothing; a setting other than the combo's own hides both
    // controls.
    const Case cases[] = {
        {"same setting, no compare",
         {fixture::kPaperCombo, setting::kPaperSize, 0, 12345, 3005},
         1},
        {"same setting and value",
         {fixture::kPaperCombo, setting::kPaperSize, 1, modelgen::kSampleA4, 3005},
         1},
        {"same setting, other value",
         {fixture::kPaperCombo, setting::kPaperSize, 1, modelgen::kSampleA5, 3005},
         0},
        {"other setting", {fixture::kPaperCombo, setting::kInputTray, 0, 0, 3005}, 0},
    };
    static std::vector<std::pair<int, int>> seen;  // (shown flag, scroll bar and buddy visible)
    seen.clear();
    RunSheet([&](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = ContextOf(page);
        const DialogItem bar{
            fixture::kLooseScrollBar, 0, nullptr, 0, nullptr, nullptr, -3, -3, nullptr};
        for (const Case& c : cases) {
            int shown = -1;
            // The first call only answers and the second shows or hides. Both return 1 for a
            // hidden result too, as 1 means that the rule could be decided.
            EXPECT_EQ(Ctl_TestVisibilityRule(&context, page, &bar, &c.rule, &shown), 1) << c.what;
            EXPECT_EQ(Ctl_ApplyVisibilityRule(&context, page, &bar, &c.rule), 1) << c.what;
            const bool visible = IsWindowVisible(GetDlgItem(page, fixture::kLooseScrollBar)) &&
                                 IsWindowVisible(GetDlgItem(page, 3005));
            const bool hidden = !IsWindowVisible(GetDlgItem(page, fixture::kLooseScrollBar)) &&
                                !IsWindowVisible(GetDlgItem(page, 3005));
            // -1 marks a bar and a second control that disagree, which matches no expected value.
            seen.push_back({shown, visible ? 1 : hidden ? 0 : -1});
        }
        // No item of the page has the deciding control id.
        const ShowRule loose{fixture::kLooseScrollBar, setting::kPaperSize, 0, 0, -3};
        int shown = -1;
        // A return of 0 says the rule could not be decided, as opposed to a shown flag of 0.
        EXPECT_EQ(Ctl_TestVisibilityRule(&context, page, &bar, &loose, &shown), 0);
        dlg::PressOk(sheet);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t n = 0; n < seen.size(); ++n) {
        EXPECT_EQ(seen[n].first, cases[n].shown) << cases[n].what;
        EXPECT_EQ(seen[n].second, cases[n].shown) << cases[n].what;
    }
}

// A user who may change settings gets the button's own action, the restore of the dialog's
// settings (here the paper page's paper size, not copies); one who may not gets only the listed
// settings back to their defaults (copies, not the paper size), and a refresh.
TEST_F(SharedItemsSheet, ResetListRunsOnlyWhenTheUserMayNotChangeSettings) {
    const LONG copies = Of(opened_, setting::kCopies);
    const LONG paper = Of(opened_, setting::kPaperSize);
    // If the sheet opened with A5, a restored paper size could not be told from a changed one.
    ASSERT_NE(paper, modelgen::kSampleA5);
    const LONG changedCopies = copies + 4;
    // A zero ends the list.
    const WORD list[] = {setting::kCopies, 0};
    struct After {
        LONG copies, paper;
        INT_PTR result;
        bool operator==(const After&) const = default;
    };
    static std::vector<After> after;
    after.clear();
    RunSheet([&](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        static constexpr ButtonAction kRestore{kButtonRestoreDefaults, nullptr};
        const DialogItem button{
            fixture::kMoreButton, 0, nullptr, 6, nullptr, &kRestore, -3, -3, nullptr};
        // Each pass first makes the same changes, so the second does not build on what the first
        // restored. With 1, the paper returns to its opening value and the copies stay 4 higher;
        // with 0, the copies return and A5 stays.
        for (int may : {1, 0}) {
            // This comes before ContextOf, which copies the flag.
            state_.canChange = may;
            Set(setting::kCopies, kDdmInt16, changedCopies);
            Set(setting::kInputTray, kDdmUint16, modelgen::kSampleTray1);
            Set(setting::kPaperSize, kDdmInt16, modelgen::kSampleA5);
            MessageContext context = ContextOf(page);
            // As the dispatch hands the click on: the push button's own behaviour is the default.
            context.defaultBehaviour = Ctl_FindControlType(kControlPushButton);
            const INT_PTR result = Ctl_ResetSettingsButton(
                &context, WM_COMMAND, fixture::kMoreButton, nullptr, &button, &kRestore, list);
            after.push_back({Current(setting::kCopies), Current(setting::kPaperSize), result});
        }
        state_.canChange = 1;
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(after,
              (std::vector<After>{{changedCopies, paper, 0}, {copies, modelgen::kSampleA5, 0}}));
}

TEST_F(SharedItemsSheet, UnitPairSwitchesTheModeAndTheLabelsFollow) {
    static std::vector<int> modes;
    static std::vector<std::u16string> labels;
    static std::vector<UINT> checked;
    modes.clear();
    labels.clear();
    checked.clear();
    RunSheet([&](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        static const int ids[] = {fixture::kPortrait, fixture::kPortrait + 1};
        // The handler gets this through a plain pointer, so the layout has to be the one it reads:
        // a 32-bit count, then the ids.
        struct {
            std::int32_t count;
            const int* ids;
        } pair{2, ids};
        // One item, carrying the first button's id, serves both buttons; the handler tells them
        // apart by the id in the command.
        const DialogItem mmItem{ids[0], 0, nullptr, 5, Ctl_UnitRadioPair, &pair, -3, -3, nullptr};
        const DialogItem unitLabel{3000,    0,  nullptr, 0,      Ctl_UnitLabelHandler,
                                   nullptr, -3, -3,      nullptr};
        MessageContext context = ContextOf(page);
        NMHDR active{page, 0, PSN_SETACTIVE};
        const LPARAM activation = reinterpret_cast<LPARAM>(&active);
        // The inch button's click: inch mode, and the next activation checks it.
        Ctl_UnitRadioPair(&context, WM_COMMAND, MAKEWPARAM(ids[1], BN_CLICKED), 0, &mmItem, &pair);
        modes.push_back(state_.unitMode);
        Ctl_UnitRadioPair(&context, WM_NOTIFY, 0, activation, &mmItem, &pair);
        checked.push_back(IsDlgButtonChecked(page, ids[1]));
        Ctl_UnitLabelHandler(&context, WM_NOTIFY, 0, activation, &unitLabel, nullptr);
        labels.push_back(TextOf(GetDlgItem(page, 3000)));
        Ctl_UnitRadioPair(&context, WM_COMMAND, MAKEWPARAM(ids[0], BN_CLICKED), 0, &mmItem, &pair);
        modes.push_back(state_.unitMode);
        // A refresh message has the same effect as activation, for the buttons and the label
        // alike.
        Ctl_UnitRadioPair(&context, kRefreshMessage, 0, 0, &mmItem, &pair);
        checked.push_back(IsDlgButtonChecked(page, ids[0]));
        Ctl_UnitLabelHandler(&context, kRefreshMessage, 0, 0, &unitLabel, nullptr);
        labels.push_back(TextOf(GetDlgItem(page, 3000)));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    EXPECT_EQ(checked, (std::vector<UINT>{BST_CHECKED, BST_CHECKED}));
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"inch", u"mm"}));
}

TEST_F(SharedItemsSheet, StaticChildTakesThePlaceOfTheNamedControl) {
    static RECT named{}, made{};
    static LONG_PTR style = 0, extended = 0;
    static std::u16string className;
    RunSheet([&](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        // Both rectangles are in screen coordinates, so they can be compared edge by edge.
        GetWindowRect(GetDlgItem(page, fixture::kLooseScrollBar), &named);
        EXPECT_EQ(
            Pic_CreateStaticChild(page, 3999, fixture::kLooseScrollBar, {}, {}, WS_EX_CLIENTEDGE),
            1);
        HWND child = GetDlgItem(page, 3999);
        // A non-fatal check, since returning from the callback here would leave the sheet open.
        EXPECT_NE(child, nullptr);
        if (child) {
            GetWindowRect(child, &made);
            style = GetWindowLongPtrW(child, GWL_STYLE);
            extended = GetWindowLongPtrW(child, GWL_EXSTYLE);
            WCHAR name[32] = {};
            GetClassNameW(child, name, 32);
            className = name;
        }
        // Without a control to take the place of, the given point and size.
        EXPECT_EQ(Pic_CreateStaticChild(page, 3998, 0, {5, 6}, {20, 30}, 0), 1);
        RECT given{};
        // No extended style means no border, so the client area is the full 20 x 30.
        GetClientRect(GetDlgItem(page, 3998), &given);
        EXPECT_EQ(given.right - given.left, 20);
        EXPECT_EQ(given.bottom - given.top, 30);
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(made.left, named.left);
    EXPECT_EQ(made.top, named.top);
    EXPECT_EQ(made.right, named.right);
    EXPECT_EQ(made.bottom, named.bottom);
    // Window class names ignore case, so the comparison does too.
    EXPECT_EQ(lstrcmpiW(className.c_str(), u"STATIC"), 0);
    const LONG_PTR wanted = WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZEIMAGE;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_NE(extended & WS_EX_CLIENTEDGE, 0);
}

TEST_F(SharedItemsSheet, ReloadMakesTheListAndItsValueStatesAgain) {
    static std::vector<LONG> counts;
    static std::vector<int> results;
    counts.clear();
    results.clear();
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        // Fetched before the reload and read after it, so the reload has to refill this same array
        // object, not replace it.
        const ValueStateArray* states = Sht_FindValueStates(page, setting::kPaperSize);
        results.push_back(Sht_ReloadItemInfo(page, fixture::kPaperPage, setting::kPaperSize));
        const DialogItem& combo = fixture::kPaperItems[1];
        const OptionList* list = Sht_GetCurrentOptionList(page, &combo);
        counts.push_back(list ? Opt_GetCount(list) : -1);
        counts.push_back(states ? states->valueCount : -1);
        // Stays true only if every value has its state; one null pointer is enough to fail.
        bool made = states && states->values;
        for (LONG n = 0; made && n < states->valueCount; ++n)
            made = states->values[n] != nullptr;
        results.push_back(made ? 1 : 0);
        // A setting no control of the page shows has nothing to reload.
        results.push_back(Sht_ReloadItemInfo(page, fixture::kPaperPage, setting::kCopies));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[1], counts[0]);
}

TEST_F(SharedItemsSheet, BindingEngineWritesLabelsAtActivationAndAfterAChange) {
    // A5 feeds from tray 1 without a question.
    Set(setting::kInputTray, kDdmUint16, modelgen::kSampleTray1);
    static std::vector<std::u16string> paperLabels, trayLabels;
    paperLabels.clear();
    trayLabels.clear();
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        paperLabels.push_back(TextOf(GetDlgItem(page, 3000)));
        trayLabels.push_back(TextOf(GetDlgItem(page, 3005)));
        // A stale text: the change of the paper writes its own label again.
        SetWindowTextW(GetDlgItem(page, 3000), u"stale");
        HWND combo = GetDlgItem(page, fixture::kPaperCombo);
        const std::u16string a5 = u"A5";
        LRESULT row = -1;
        // There is no break, so the last row that starts with A5 wins, and -1 stays if there is
        // none.
        for (LRESULT n = 0; n < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++n) {
            WCHAR text[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, n, reinterpret_cast<LPARAM>(text));
            if (std::u16string(text).find(a5) == 0) row = n;
        }
        // A missing row is reported, but the callback goes on so that OK still closes the sheet.
        EXPECT_GE(row, 0);
        if (row >= 0) dlg::ChooseEntry(combo, static_cast<int>(row));
        paperLabels.push_back(TextOf(GetDlgItem(page, 3000)));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(Current(setting::kPaperSize), modelgen::kSampleA5);
    const std::u16string paper = FeatureName(setting::kPaperSize) + u":";
    const std::u16string tray = FeatureName(setting::kInputTray) + u":";
    // Both entries are equal because the paper change overwrote the stale text, without another
    // activation.
    EXPECT_EQ(paperLabels, (std::vector<std::u16string>{paper, paper}));
    EXPECT_EQ(trayLabels, (std::vector<std::u16string>{tray}));
}

}  // namespace
