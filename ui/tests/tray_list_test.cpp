// The paper-source list drawn in three columns on a page of its own, the tooltip wrappers and
// the installed-option tooltips over the device picture, over the sample model's trays (codes
// 1, 2, 3, the bypass 4 and the automatic choice 7).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "sheet_fixture.h"
#include "ui/controls/option_icon_tips.h"
#include "ui/controls/tooltips.h"
#include "ui/controls/tray_list.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/device_options.h"
#include "ui/sheet/option_icons.h"
#include "win/commctrl.h"

namespace {

// The same number goes into the descriptor, the entry and the message contexts built by Context,
// so a change here must reach all of them together.
constexpr int kTrayPage = 31;
constexpr WORD kTrayTemplate = 9170;
// The list is looked up by this id in the scripts, and the same id is passed when the source type
// setting is queried.
constexpr int kSourceList = 1739;

// The kind kListDrawCallback goes with the draw member of the union, so the handler set here
// paints the rows of the list and no text callback takes part.
constexpr ListControlData kTrayListData{
    kListOfValues, 0, 0, kListDrawCallback, nullptr, {.draw = Ctl_TrayListItemHandler}, nullptr};
constexpr DialogItem kTrayItems[] = {
    {kSourceList, 1, fixture::kTrayBinding, kControlList, nullptr, &kTrayListData, -3, -3, nullptr},
};
// The 1 is the length of kTrayItems and has to grow with that array.
constexpr DialogLayout kTrayLayout = {kTrayItems, 1, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kTrayDescriptor = {
    kTrayTemplate, fixture::Procedure<kTrayPage, kKindTabPage>, kTrayPage, -3, 0, nullptr, 0};
const DialogEntry kTrayEntry = {kTrayPage, &kTrayLayout, &kTrayDescriptor};

// Tray settings by tray code: code 1 is row 0 (6145, 6160, 6175), code 3 row 1, code 2 row 2.
constexpr WORD kTray1[3] = {6145, 6160, 6175};
// The three ids of a tray stand in a fixed order, paper, feed, type; SetUp and the tests index
// them as [0], [1] and [2].
constexpr WORD kTray3[3] = {6146, 6161, 6176};
constexpr WORD kTray2[3] = {6147, 6162, 6177};
// The media type settings of the two sources that are not in the tray arrays: 388 is the answer
// for source code 4 and 453 the one for source code 7.
constexpr WORD kManualType = 388;
constexpr WORD kFeederType = 453;

// Gives a movable string to code that releases it with GlobalFree. GPTR zero-fills the block, so
// the terminator is there although only the characters are copied: "A4" takes 6 bytes and the copy
// writes 4 of them.
WCHAR* Copy(const std::u16string& text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.c_str(), text.size() * sizeof(WCHAR));
    return copy;
}

std::u16string Take(WCHAR* text) {
    std::u16string out = text ? text : u"<none>";
    if (text) GlobalFree(text);
    return out;
}

// Runs the tests on a registry that knows a single page, with option lists placed in the cache by
// hand, so the names the rows show come from SetUp and not from the sample model's own texts.
class TrayList : public SheetTest {
  public:
    using SheetTest::StoreInBoth;  // the page's scripted steps store through the fixture too
    ModelHandle* Model() { return state_.model; }
    // Builds a new context for the page on each call. Tests that change a setting while the page
    // is open ask for another one before they call the code under test again.
    MessageContext Context(HWND page) {
        MessageContext context{};
        Sht_InitContext(&context, page, nullptr, kTrayPage, kRefreshMessage, kKindTabPage);
        return context;
    }

  protected:
    // The order matters: the base class creates state_, then the registry is replaced, and only
    // then are lists cached, because Cache stores into the registry that state_ holds at that
    // moment.
    void SetUp() override {
        SheetTest::SetUp();
        // The fixture's registry is released before its pointer is overwritten; otherwise nothing
        // would hold it any more.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kTrayEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
        // The names are picked for the row texts: a plain one, one with its measure in
        // parentheses, and one for a paper without a detected size.
        const std::vector<std::pair<LONG, std::u16string>> papers = {
            {9, u"A4"}, {275, u"Custom Size (210 x 297 mm)"}, {273, u"Not Detected"}};
        const std::vector<std::pair<LONG, std::u16string>> feeds = {{1, u"Short Edge"},
                                                                    {2, u"Long Edge"}};
        const std::vector<std::pair<LONG, std::u16string>> types = {
            {1, u"Plain"}, {2, u"Thick"}, {14, u"User Type 2"}};
        // Each tray gets lists under its own three ids, although the contents are equal, since a
        // list is found by the id of the setting it belongs to.
        for (const WORD* tray : {kTray1, kTray2, kTray3}) {
            Cache(tray[0], papers);
            Cache(tray[1], feeds);
            Cache(tray[2], types);
        }
        Cache(kManualType, types);
        Cache(kFeederType, types);
        // Tray 1: A4, short edge first, plain; tray 3: a custom size along its long edge, on the
        // user's type 2 named "Letterhead"; tray 2: a paper the printer did not name, thick.
        StoreInBoth(kTray1[0], 9);
        StoreInBoth(kTray1[1], 1);
        StoreInBoth(kTray1[2], 1);
        StoreInBoth(kTray3[0], 275);
        StoreInBoth(kTray3[1], 2);
        StoreInBoth(kTray3[2], 14);
        StoreInBoth(kTray2[0], 273);
        StoreInBoth(kTray2[1], 1);
        StoreInBoth(kTray2[2], 2);
        // The manual and the feeder type differ, 2 against 1, so a mix-up of the two settings
        // would not go unseen on the page's picture.
        StoreInBoth(kManualType, 2);
        StoreInBoth(kFeederType, 1);
        SetText(6402, u"Letterhead");
    }
    // Builds one cached option list from value and name pairs. The list, its items, their names
    // and the cache entry are separate GlobalAlloc blocks that this helper does not free once they
    // are in the registry. A failed ASSERT leaves just this helper, and SetUp carries on.
    void Cache(WORD ddmid, const std::vector<std::pair<LONG, std::u16string>>& items) {
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entries =
            static_cast<OptionItem*>(GlobalAlloc(GPTR, items.size() * sizeof(OptionItem)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(list && entries && entry);
        for (size_t n = 0; n < items.size(); ++n)
            entries[n] = {static_cast<ULONGLONG>(items[n].first), Copy(items[n].second), nullptr,
                          nullptr};
        *list = {ddmid, nullptr, kStyleList, kDdmUint16, static_cast<LONG>(items.size()), entries};
        *entry = {ddmid, list, 1};
        // The key is the setting id together with kAnySubkey, so a lookup for this id does not
        // depend on a subkey.
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // Stores a text in both snapshots. The size is in bytes and counts the terminator:
    // "Letterhead" has 10 characters, so (10 + 1) * 2 = 22.
    void SetText(WORD ddmid, const char16_t* text) {
        // Ddm_SetValue takes the address of the value, which for a text is the address of a
        // pointer, hence the local variable.
        const WCHAR* value = text;
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(Ddm_SetValue(ddmid, s->settings, s->printerData, kDdmText,
                                   static_cast<LONG>((lstrlenW(text) + 1) * 2), &value),
                      kDdmOk);
    }
    // Opens a sheet with this one page and runs the script in it; results are compared after the
    // sheet has gone.
    INT_PTR RunPage(plat::DialogScript script) {
        return RunPages({&kTrayDescriptor}, std::move(script));
    }
    // Pictures go to the folder named by VQ_SHEET_PICTURES, or to a folder under the temporary
    // directory if the variable is unset or empty. The path comes back with ".png" added, so
    // callers pass the bare name.
    static std::string PicturePath(const std::string& name) {
        const char* chosen = std::getenv("VQ_SHEET_PICTURES");
        const std::filesystem::path dir =
            chosen && *chosen ? std::filesystem::path(chosen)
                              : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
        // A folder that exists already is no error here, so several tests can share it.
        std::filesystem::create_directories(dir);
        return (dir / (name + ".png")).string();
    }
};

}  // namespace

TEST_F(TrayList, EachRowNamesItsPaperFeedAndType) {
    // The script lambda captures nothing and reaches the fixture and its results through static
    // variables.
    static TrayList* test;
    test = this;
    struct Row {
        std::u16string paper;
        int icon;
        std::u16string type;
    };
    static std::vector<Row> rows;
    static WORD feederSource, manualSource, otherSource;
    static std::vector<std::u16string> listed;
    // Statics keep their contents when the test is repeated in one process, so old rows are
    // dropped before the sheet opens.
    rows.clear();
    listed.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = test->Context(page);
        // This is the row order, 1, 3, 2, and not the order of the codes; the expectations index
        // rows by it.
        for (const WORD* tray : {kTray1, kTray3, kTray2}) {
            Row row;
            WCHAR* paper = nullptr;
            WCHAR* type = nullptr;
            Ctl_GetTrayPaperText(&context, tray, &row.icon, &paper);
            Ctl_GetTrayTypeText(&context, tray[2], &type);
            row.paper = Take(paper);
            row.type = Take(type);
            rows.push_back(row);
        }
        Ctl_GetSourceTypeSetting(&context, 7, kSourceList, &feederSource);
        Ctl_GetSourceTypeSetting(&context, 4, kSourceList, &manualSource);
        // Code 9 belongs to no source with a type setting here; the answer expected for it is 0.
        Ctl_GetSourceTypeSetting(&context, 9, kSourceList, &otherSource);
        HWND list = GetDlgItem(page, kSourceList);
        // Reads the rows back from the control itself, independently of the text functions called
        // above.
        for (LRESULT n = 0; n < SendMessageW(list, LB_GETCOUNT, 0, 0); ++n) {
            WCHAR text[64] = {};
            SendMessageW(list, LB_GETTEXT, n, reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        // The picture is written while the sheet is still open, as the window is needed for it.
        EXPECT_TRUE(plat::WriteWindowPng(sheet, PicturePath("tray_list")));
        dlg::PressCancel(sheet);
    });
    // ASSERT stops the test here if the script collected fewer rows, before rows[0] to rows[2] are
    // read.
    ASSERT_EQ(rows.size(), 3u);
    // Two value names joined by one blank; 275 shows only what its name encloses; 273 has no
    // feed icon and no feed name; a user type shows the user's name for it.
    EXPECT_EQ(rows[0].paper, u"A4 Short Edge");
    EXPECT_EQ(rows[0].icon, kIconFeedShortEdge);
    EXPECT_EQ(rows[0].type, u"Plain");
    // The cached name is "Custom Size (210 x 297 mm)"; the part inside the parentheses is kept,
    // then a blank and the feed name follow.
    EXPECT_EQ(rows[1].paper, u"210 x 297 mm Long Edge");
    EXPECT_EQ(rows[1].icon, kIconFeedLongEdge);
    EXPECT_EQ(rows[1].type, u"Letterhead");
    // The join appends its blank before a second text it does not have.
    EXPECT_EQ(rows[2].paper, u"Not Detected ");
    // Icon 0 stands for no feed icon, even though this tray has a feed value of 1 stored.
    EXPECT_EQ(rows[2].icon, 0);
    EXPECT_EQ(rows[2].type, u"Thick");
    EXPECT_EQ(feederSource, kFeederType);
    EXPECT_EQ(manualSource, kManualType);
    EXPECT_EQ(otherSource, 0);
    // Three trays, the bypass and the automatic choice make five rows.
    EXPECT_EQ(listed.size(), 5u);
}

// Compares the ellipsis function with a slow but simple search that measures each shorter prefix
// in the same device context.
TEST_F(TrayList, ARowTextLongerThanItsColumnEndsInTheEllipsis) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTW face{};
    // A negative height asks for a character height of 11 pixels without the internal leading; a
    // positive one would mean the cell height.
    face.lfHeight = -11;
    face.lfWeight = FW_NORMAL;
    lstrcpynW(face.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&face);
    // The font has to be selected before any width is taken, since both the reference and the
    // function under test measure with the font in dc.
    HGDIOBJ old = SelectObject(dc, font);
    // DT_CALCRECT measures without drawing, and DT_NOPREFIX keeps an ampersand an ordinary
    // character, which would otherwise be left out of the width.
    const auto width = [dc](const std::u16string& text) {
        RECT box{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOPREFIX);
        return static_cast<int>(box.right);
    };
    // The reference: the longest prefix that fits with the module's ellipsis ("..."), else the
    // ellipsis alone.
    const auto expected = [&](const std::u16string& text, int right) {
        if (width(text) <= right) return text;
        // The test happens before the decrement, so the body sees k from size - 1 down to 0: "Tray
        // 1" would start with "Tray " and the dots.
        for (size_t k = text.size(); k-- > 0;) {
            // A prefix whose last unit is a lead surrogate would cut a pair in half, so that
            // length is passed over and the next shorter one is tried.
            if (k > 0 && text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF) continue;
            const std::u16string shown = text.substr(0, k) + u"...";
            if (width(shown) <= right || k == 0) return shown;
        }
        return std::u16string(u"...");
    };
    const std::u16string pair = u"\U0001F4C4";  // a surrogate pair
    struct Case {
        std::u16string text;
        int right;
    } cases[] = {
        {u"Tray 1", 400},
        {u"Large Capacity Tray (2000 sheets)", 90},
        {u"Large Capacity Tray (2000 sheets)", 40},
        {u"Large Capacity Tray", 3},
        {u"", 50},
        {u"AB" + pair + pair + pair + u"CDEFGHIJ", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.text) + " " + std::to_string(c.right));
        WCHAR shown[300] = {};
        // The answer is 1 whether the text was shortened or not; the difference shows just in the
        // buffer.
        ASSERT_EQ(Ctl_FitTextEllipsis(dc, Sys_GetResourceModule(), 0, 0, c.right, c.text.c_str(),
                                      shown, 300),
                  1);
        EXPECT_EQ(std::u16string(shown), expected(c.text, c.right));
        // A lead surrogate never ends the kept part.
        const std::u16string kept(shown);
        // The last "..." marks the end of the kept part. A text that fitted has none, and a result
        // of dots alone has no unit in front of them, so both are left out of the check.
        const size_t dots = kept.rfind(u"...");
        if (dots != std::u16string::npos && dots > 0) {
            EXPECT_FALSE(kept[dots - 1] >= 0xD800 && kept[dots - 1] <= 0xDBFF);
        }
    }
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Follows two tools through one tooltip window: refused and accepted texts, a text from a string
// id, a changed text and a changed rectangle.
TEST_F(TrayList, TooltipWrappersAddUpdateAndPlaceTools) {
    HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND tips = Ctl_CreateTooltipWindow(owner, 240);
    ASSERT_NE(tips, nullptr);
    WCHAR name[32] = {};
    GetClassNameW(tips, name, 32);
    EXPECT_EQ(std::u16string(name), u"tooltips_class32");
    EXPECT_EQ(GetWindowLongPtrW(tips, GWL_STYLE) & TTS_ALWAYSTIP, TTS_ALWAYSTIP);
    EXPECT_EQ(GetWindow(tips, GW_OWNER), owner);
    EXPECT_EQ(SendMessageW(tips, TTM_GETMAXTIPWIDTH, 0, 0), 240);
    // A width of 0 sets no limit; the control then reports -1, its value for tips that do not wrap
    // by width.
    HWND unbounded = Ctl_CreateTooltipWindow(owner, 0);
    EXPECT_EQ(SendMessageW(unbounded, TTM_GETMAXTIPWIDTH, 0, 0), -1);

    // A null text is refused with 0 and adds no tool, which the count of 2 further down confirms:
    // ids 7 and 8, with 7 added once.
    EXPECT_EQ(Ctl_AddTooltip(owner, tips, 7, TTF_SUBCLASS, nullptr), 0);
    EXPECT_EQ(Ctl_AddTooltip(owner, tips, 7, TTF_SUBCLASS, u"Tray 1"), 1);
    // A string id loads from the resource module, the tools' instance.
    EXPECT_EQ(Ctl_AddTooltip(owner, tips, 8, TTF_SUBCLASS, MAKEINTRESOURCEW(kEllipsisString)), 1);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(dlg::TooltipText(tips, owner, 7), u"Tray 1");
    EXPECT_EQ(dlg::TooltipText(tips, owner, 8), u"...");
    EXPECT_EQ(Ctl_UpdateTooltipText(owner, tips, 7, TTF_SUBCLASS, u"A4 Short Edge"), 1);
    // An update with a null text fails and leaves the text of the update before it in place.
    EXPECT_EQ(Ctl_UpdateTooltipText(owner, tips, 7, TTF_SUBCLASS, nullptr), 0);
    EXPECT_EQ(dlg::TooltipText(tips, owner, 7), u"A4 Short Edge");
    const RECT place{10, 20, 60, 40};
    EXPECT_EQ(Ctl_SetTooltipRect(owner, tips, 7, TTF_SUBCLASS, &place), 1);
    const plat::WindowView view = dlg::View(tips);
    ASSERT_EQ(view.tools.size(), 2u);
    // The flags hold TTF_SUBCLASS alone; without TTF_IDISHWND the id is a plain number and the
    // tool is an area given by its rectangle.
    EXPECT_EQ(view.tools[0].flags, static_cast<UINT>(TTF_SUBCLASS));
    EXPECT_TRUE(EqualRect(&view.tools[0].rect, &place));
    // Both tooltip windows are owned by this window and are destroyed along with it.
    DestroyWindow(owner);
}

// The limit is counted in bytes of the active code page, while the buffer holds UTF-16. A
// character that would cross the limit is dropped whole.
TEST_F(TrayList, TipTextsKeepTheirAnsiFormWithin127BytesAndWholeCharacters) {
    const std::u16string kana(70, u'\u3042');  // two bytes each in code page 932
    // The count in chars includes the prefix. For kana alone 127 / 2 gives 63 characters in 126
    // bytes; with "A" in front, 1 + 63 * 2 = 127 bytes make 64 characters. The last case needs 2 +
    // 10 * 2 = 22 bytes and is complete.
    struct Case {
        UINT codePage;
        std::u16string prefix, source;
        size_t chars;
        int complete;
    } cases[] = {
        {1252, u"", std::u16string(200, u'x'), 127, 0},
        {1252, u"", u"A4 Short Edge", 13, 1},
        {932, u"", kana, 63, 0},
        {932, u"A", kana, 64, 0},
        {932, u"", u"A4" + std::u16string(10, u'\u3042'), 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(plat::SetActiveCodePage(c.codePage));
        WCHAR text[kOptionTipChars] = {};
        lstrcpynW(text, c.prefix.c_str(), kOptionTipChars);
        // Appends to what the buffer already holds, so the prefix uses up part of the byte limit.
        // The result is 1 if the whole source went in and 0 if it was cut.
        EXPECT_EQ(Sht_AppendTipText(text, kOptionTipChars, c.source.c_str(), kOptionTipAnsiBytes),
                  c.complete);
        EXPECT_EQ(std::u16string(text).size(), c.chars);
        // A length of -1 makes the conversion count the terminator too, hence the + 1 in the
        // comparison.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        EXPECT_LE(bytes, kOptionTipAnsiBytes + 1);
    }
    // The code page outlasts this test, so the value used by the others is put back.
    ASSERT_TRUE(plat::SetActiveCodePage(1252));
}

// Goes through both cases of ownership: a tooltip window lent by the sheet survives the icon data,
// while one the data made for itself is destroyed with it.
TEST_F(TrayList, TheOptionIconDataLeavesTheSheetsTooltipWindowWithTheSheet) {
    plat::WindowSetup setup;
    // The DWLP_USER slot lies in the extra window bytes, so a window without DLGWINDOWEXTRA would
    // have no room for the session pointer stored below.
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND page = plat::CreateTestWindow(setup);
    ASSERT_NE(page, nullptr);
    // Sht_CreateOptionIconData gets just the page window; the session stored here leads it to the
    // sheet's state.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(session_));
    // The sheet's own tooltip window for pages: the data uses it and never destroys it.
    HWND shared = Ctl_CreateTooltipWindow(page, 0);
    // Must come before the icon data is created, since that is when the data decides between a
    // lent window and one of its own.
    Sht_SetTooltipWindow(&state_, kKindTabPage, shared);
    ASSERT_EQ(Sht_CreateOptionIconData(page), 1);
    auto* data = static_cast<OptionIconData*>(Sht_GetOptionIconData(&state_));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->tooltip, shared);
    // The sample's trays 1, 2, 3 and 4 are installed; 7 has no icon.
    EXPECT_EQ(data->installedTrays, 0x1u | 0x4u | 0x2u | 0x800u);
    // A second call answers 1 and keeps the existing data instead of replacing it, so the pointer
    // taken above stays valid.
    EXPECT_EQ(Sht_CreateOptionIconData(page), 1);
    EXPECT_EQ(Sht_GetOptionIconData(&state_), data);
    EXPECT_EQ(Ctl_AddOptionIconTooltips(page), 1);
    // Four tools, one for each bit set in installedTrays.
    EXPECT_EQ(SendMessageW(shared, TTM_GETTOOLCOUNT, 0, 0), 4);
    Sht_FreeOptionIconData(&state_);
    EXPECT_EQ(Sht_GetOptionIconData(&state_), nullptr);
    EXPECT_TRUE(IsWindow(shared));
    // Freeing the data does not take the lent window out of the sheet's state either.
    EXPECT_EQ(Sht_GetTooltipWindow(&state_, kKindTabPage), shared);

    // Without one the data makes its own, and frees it with itself.
    Sht_SetTooltipWindow(&state_, kKindTabPage, nullptr);
    ASSERT_EQ(Sht_CreateOptionIconData(page), 1);
    // The handle is read before the data is freed, because the structure that holds it goes away
    // with it.
    HWND own = static_cast<OptionIconData*>(Sht_GetOptionIconData(&state_))->tooltip;
    ASSERT_NE(own, nullptr);
    Sht_FreeOptionIconData(&state_);
    EXPECT_FALSE(IsWindow(own));
    EXPECT_TRUE(IsWindow(shared));
    DestroyWindow(page);
}

// Updates the tips twice: once with no tray option installed, then with an option whose picture
// place cannot be found.
TEST_F(TrayList, UninstalledTraysHaveNoTipAndAFailureLeavesLaterRowsAlone) {
    static TrayList* test;
    test = this;
    struct Seen {
        // The -1 is neither of the two answers, so a script that never got this far cannot pass
        // for a success or a failure of the update.
        int updated = -1;
        std::vector<RECT> rects;
        int failed = -1;
        std::vector<RECT> after;
    };
    static Seen seen;
    seen = {};
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND tips = Ctl_CreateTooltipWindow(page, 0);
        // The icon data made on the next line takes over this window, so tips can be used below to
        // inspect its tools.
        Sht_SetTooltipWindow(Sht_GetWindowState(page), kKindTabPage, tips);
        ASSERT_EQ(Sht_CreateOptionIconData(page), 1);
        ASSERT_EQ(Ctl_AddOptionIconTooltips(page), 1);
        // Give every tool a place first, to see which ones the update empties.
        for (UINT id : {1u, 3u, 2u, 4u}) {
            const RECT somewhere{1, 1, 5, 5};
            Ctl_SetTooltipRect(page, tips, id, TTF_SUBCLASS, &somewhere);
        }
        MessageContext context = test->Context(page);
        // With no option installed the update still succeeds with 1; it empties the rectangles
        // given above, so the mouse finds no tool.
        seen.updated = Ctl_UpdateOptionIconTooltips(&context, page);
        for (const auto& tool : dlg::View(tips).tools)
            seen.rects.push_back(tool.rect);
        // Tray code 3 installed: the sample has no picture rectangle for it, so the update
        // stops there and the rows after it keep what they had.
        const RECT marked{2, 2, 9, 9};
        // The rectangle for tray 2 differs from the first one, so an untouched row can be told
        // from an emptied one.
        Ctl_SetTooltipRect(page, tips, 2, TTF_SUBCLASS, &marked);
        test->StoreInBoth(4610, 1);
        // The context is built anew after the stored setting has changed.
        context = test->Context(page);
        seen.failed = Ctl_UpdateOptionIconTooltips(&context, page);
        for (const auto& tool : dlg::View(tips).tools)
            seen.after.push_back(tool.rect);
        // The data is freed while the page window still exists, since the state is reached through
        // it.
        Sht_FreeOptionIconData(Sht_GetWindowState(page));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(seen.updated, 1);
    ASSERT_EQ(seen.rects.size(), 4u);
    for (const RECT& rect : seen.rects)
        EXPECT_TRUE(IsRectEmpty(&rect));
    EXPECT_EQ(seen.failed, 0);
    ASSERT_EQ(seen.after.size(), 4u);
    // Table order: 1, 3, 2, ..., 4. Row 1 emptied again, row 3 failed, row 2 kept its mark.
    EXPECT_EQ(seen.after[2].right, 9);
}

// The usage of a paper works as bits: 1 allows feed 1, 2 allows feed 2 and 3 both. Paper 5 has
// usage 1, so feed 1 is usable and feed 2 is not listed; paper 8 has usage 2 and behaves the other
// way round.
TEST_F(TrayList, TrayPaperFitFollowsTheTraysUsageAndFeed) {
    // The sample's bypass tray takes papers 1, 5, 7, 8, 9, 11 with usages 3, 1, 3, 2, 3, 3;
    // capability mask 0x80000000 is clear.
    struct Case {
        WORD tray;
        LONG paper, feed;
        int fit;
    } cases[] = {
        {modelgen::kSampleBypass, 9, 1, kFitUsable},
        {modelgen::kSampleBypass, 5, 1, kFitUsable},
        {modelgen::kSampleBypass, 5, 2, kFitNotListed},
        {modelgen::kSampleBypass, 8, 2, kFitUsable},
        {modelgen::kSampleBypass, 8, 1, kFitNotListed},
        {modelgen::kSampleBypass, 2, 1, kFitNotListed},
        {modelgen::kSampleTray3, 9, 1, kFitUsable},
        {modelgen::kSampleTray3, 5, 1, kFitNotListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tray) + " " + std::to_string(c.paper));
        int fit = 0;
        // The return value tells whether the question could be answered, and fit holds the
        // verdict; a paper that is not listed is therefore still an answer of 1.
        EXPECT_EQ(Sht_GetTrayPaperFit(nullptr, state_.model, c.tray, c.paper, c.feed, &fit), 1);
        EXPECT_EQ(fit, c.fit);
    }
    int fit = 0;
    // The model has no tray 99, so the call itself fails with 0.
    EXPECT_EQ(Sht_GetTrayPaperFit(nullptr, state_.model, 99, 9, 1, &fit), 0);
}

// The tip of tray 1 names its paper and feed as the model writes them, one after the other; it
// is shown as a tracking tip and pictured beside the page.
TEST_F(TrayList, ATraysTipNamesItsPaperAndFeed) {
    static TrayList* test;
    test = this;
    static std::u16string tip;
    static bool pictured = false;
    tip.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        MessageContext context = test->Context(page);
        WCHAR text[kOptionTipChars] = {};
        // The paper and feed settings are passed by id. The two names follow each other without a
        // blank, unlike in the list rows, where a blank joins them.
        ASSERT_EQ(Sht_BuildTrayTooltipText(&context, test->Model(), 1, kTray1[0], kTray1[1], text),
                  1);
        tip = text;
        HWND tips = Ctl_CreateTooltipWindow(page, 300);
        // TTF_TRACK shows the tip on command instead of after the mouse rests, and TTF_ABSOLUTE
        // puts it exactly where TTM_TRACKPOSITION says.
        Ctl_AddTooltip(page, tips, 1, TTF_TRACK | TTF_ABSOLUTE, text);
        RECT row{};
        SendMessageW(GetDlgItem(page, kSourceList), LB_GETITEMRECT, 1,
                     reinterpret_cast<LPARAM>(&row));
        // A RECT is passed as two points, and the null target means the screen, because the
        // tracking position is given in screen coordinates.
        MapWindowPoints(GetDlgItem(page, kSourceList), nullptr, reinterpret_cast<POINT*>(&row), 2);
        SendMessageW(tips, TTM_TRACKPOSITION, 0, MAKELPARAM(row.left + 40, row.bottom + 2));
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = page;
        // The tool is found by window and id, so both must equal those given to Ctl_AddTooltip.
        info.uId = 1;
        SendMessageW(tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
        // Pending messages are worked off first, so the tip is painted by the time its picture is
        // taken.
        plat::PumpUntilIdle();
        pictured = plat::WriteWindowPng(tips, PicturePath("tray_list_tip"));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(tip, u"A4Short Edge");
    EXPECT_TRUE(pictured);
}

namespace {

// A model whose tray 1 has its place in the device picture: feature 4609's item names the
// size pair {10, 20}-{50, 40}. Tray 1 takes A4 (code 9) in any feed; tray 3 lists no paper.
modelgen::Bytes PictureModel() {
    using modelgen::Str;
    modelgen::ModelWriter w;
    w.modelName = "P 5000/X-1";
    w.Add(ddd::kKindSizePair, 5, modelgen::SizePair{10, 20, 50, 40});
    w.Add(ddd::kKindSizePair, 6, modelgen::SizePair{1000, 1480, 2970, 4200});
    w.Add(ddd::kKindItem, 1,
          modelgen::Item{Str::Inline("Tray 1 place"),
                         ddd::kKindSizePair,
                         5,
                         0,
                         {},
                         {},
                         modelgen::Value::Flag(true),
                         0});
    w.Add(ddd::kKindFeature, 4609,
          modelgen::Feature{Str::Inline("Tray 1 installed"), 2, 1, 0, {1}, {}, {}, 0, {}});
    w.Add(ddd::kKindTrayA, 1,
          modelgen::Tray{Str::Inline("Tray 1"), 6, 4, {9}, {3}, 1, Str::Inline("TRAY1")});
    // This tray has code 3 although its name is "Tray 2". No feature 4610 is added for it, so it
    // has no place in the picture.
    w.Add(ddd::kKindTrayA, 3,
          modelgen::Tray{Str::Inline("Tray 2"), 6, 5, {}, {}, 1, Str::Inline("TRAY2")});
    return w.Build();
}

}  // namespace

// Swaps the crafted model into the open sheet and compares the tip's rectangle with the place that
// model gives.
TEST_F(TrayList, AnInstalledTraysTipLiesOverItsPlaceInTheDevicePicture) {
    static TrayList* test;
    test = this;
    // Static, so the bytes remain in place while the model opened from them is in use by the
    // script.
    static modelgen::Bytes bytes;
    bytes = PictureModel();
    static ModelHandle* crafted;
    crafted = Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
    ASSERT_NE(crafted, nullptr);
    // Marks tray 1 as installed; without it the update would leave its rectangle empty.
    StoreInBoth(4609, 1);
    struct Seen {
        int updated = -1;
        RECT picture{}, tool{}, other{};
        std::u16string text;
        bool pictured = false;
    };
    static Seen seen;
    seen = {};
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        SheetState* state = Sht_GetWindowState(page);
        // The sheet's own model is remembered and put back before Cancel, so the sheet closes with
        // the model it opened with and the crafted one can be closed afterwards.
        ModelHandle* sample = state->model;
        state->model = crafted;
        HWND tips = Ctl_CreateTooltipWindow(page, 300);
        Sht_SetTooltipWindow(state, kKindTabPage, tips);
        // Created after the swap, so the tools follow the crafted model: two trays give two tools,
        // where the sample gives four.
        EXPECT_EQ(Sht_CreateOptionIconData(page), 1);
        EXPECT_EQ(Ctl_AddOptionIconTooltips(page), 1);
        MessageContext context = test->Context(page);
        // The context carries a model pointer of its own, which has to name the same model as the
        // state.
        context.model = crafted;
        seen.updated = Ctl_UpdateOptionIconTooltips(&context, page);
        GetWindowRect(GetDlgItem(page, kDevicePictureControl), &seen.picture);
        // The picture's rectangle is turned from screen into page coordinates, the ones in which
        // the tool rectangles are kept.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&seen.picture), 2);
        const auto tools = dlg::View(tips).tools;
        // If the number of tools differs, both rectangles stay empty and the comparison after the
        // run fails, without an access past the end.
        if (tools.size() == 2) {
            seen.tool = tools[0].rect;
            seen.other = tools[1].rect;
        }
        seen.text = dlg::TooltipText(tips, page, 1);
        // The tip shown where the mouse would rest over the tray's place.
        Ctl_AddTooltip(page, tips, 99, TTF_TRACK | TTF_ABSOLUTE, seen.text.c_str());
        // The tool's lower left corner is in page coordinates and is converted to the screen
        // before the tip is placed 2 pixels below it.
        POINT at{seen.tool.left, seen.tool.bottom};
        ClientToScreen(page, &at);
        SendMessageW(tips, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y + 2));
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = page;
        info.uId = 99;
        SendMessageW(tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
        plat::PumpUntilIdle();
        seen.pictured = plat::WriteWindowPng(tips, PicturePath("tray_option_tip"));
        // The icon data made for the crafted model goes before the sample model returns.
        Sht_FreeOptionIconData(state);
        state->model = sample;
        dlg::PressCancel(sheet);
    });
    Ddd_CloseModel(crafted);
    EXPECT_EQ(seen.updated, 1);
    // The size pair {10, 20}-{50, 40} counts in pixels from the picture's upper left corner,
    // unscaled. With the picture at (100, 50) the tool would span (110, 70) to (150, 90).
    const RECT expected{seen.picture.left + 10, seen.picture.top + 20, seen.picture.left + 50,
                        seen.picture.top + 40};
    EXPECT_TRUE(EqualRect(&seen.tool, &expected));
    EXPECT_EQ(seen.text, u"A4Short Edge");
    // Tray code 3 is not installed (4610 is 0): no tip shows over it.
    EXPECT_TRUE(IsRectEmpty(&seen.other));
    EXPECT_TRUE(seen.pictured);
}

// The custom paper slots of the printer's record: row i has code 262 + i up to row 5, then
// 282 + i, and its width, length and name in 5889 + i, 5909 + i and 5929 + i.
TEST_F(TrayList, CustomPaperSlotsReadTheirRowOfThePrinterRecord) {
    // Works directly on the printer record of the current snapshot; the entry function gets the
    // same pointer.
    BYTE* record = session_->current.printerData;
    StoreInBoth(5889 + 5, 1200);
    StoreInBoth(5909 + 5, 1800);
    const WCHAR* name = u"Postcard";
    // The 18 is a size in bytes: 8 characters and the terminator, 2 bytes each.
    ASSERT_EQ(Ddm_SetValue(5929 + 5, nullptr, record, kDdmText, 18, &name), kDdmOk);
    struct Case {
        WORD index;
        int answer;
        WORD code;
    } cases[] = {{1, 1, 262}, {5, 1, 266}, {6, 1, 287}, {20, 1, 301}, {21, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The outputs start at 0, so a refused index is expected to leave the code at 0.
        WORD index = c.index, code = 0, width = 0, height = 0;
        const WCHAR* text = nullptr;
        EXPECT_EQ(Dev_GetCustomPaperEntry(&index, record, &code, &width, &height, &text), c.answer);
        EXPECT_EQ(code, c.code);
        // Index 6 is row 5, the one filled above; the other rows are checked by their code alone.
        if (c.index == 6) {
            EXPECT_EQ(width, 1200);
            EXPECT_EQ(height, 1800);
            EXPECT_EQ(std::u16string(text), u"Postcard");
        }
    }
    WORD zero = 0, code = 0;
    // Index 0 is refused as well, which leaves 1 to 20 as the valid range.
    EXPECT_EQ(Dev_GetCustomPaperEntry(&zero, record, &code, nullptr, nullptr, nullptr), 0);
}
