// The Main page and the dialogs its buttons open, on a sheet of the sample model's printer with
// the resource module's templates: the three layouts' tables, the copies, duplex and paper
// changed through their controls, the job-type set-up dialogs' required details and time
// fields, the feed-direction label and the media note, the favorites combo's Escape rule and
// the model link's addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "core/settings/typed_values.h"
#include "modelgen/model_writer.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/pages/main_page.h"
#include "ui/pages/page_entries.h"
#include "ui/sheet/device_options.h"
#include "ui/sheet/option_icons.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"

namespace {

// Every entry a Main page of the given layout opens, page first.
std::vector<const DialogEntry*> EntriesWith(const DialogEntry* page) {
    return {page,
            &kDialog10Entry,
            &kDialog20Entry,
            &kDialog21Entry,
            &kDialog22Entry,
            &kDialog35Entry,
            &kDialog36Entry,
            &kDialog37Entry,
            &kDialog40Entry,
            &kDialog41Entry,
            &kDialog42Entry,
            &kDialog43Entry,
            &kDialog44Entry,
            &kDialog48Entry,
            &kDialog53Entry,
            &kDialog54Entry,
            &kDialog55Entry};
}

std::filesystem::path PictureFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    const std::filesystem::path dir =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

class MainPage : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        UseLayout(&kMainPageEntry);
        plat::ClearMessageBoxCalls();
        plat::ClearModalCalls();
    }
    void UseLayout(const DialogEntry* page) {
        Sht_DestroyRegistry(state_.registry);
        const std::vector<const DialogEntry*> entries = EntriesWith(page);
        state_.registry = Sht_CreateRegistry(entries.data(), static_cast<int>(entries.size()));
        ASSERT_NE(state_.registry, nullptr);
        page_ = page;
        // The sample model gives no ranges for copies, the job types' texts and times, nor a
        // list of job types: the sheet's cache holds them from the start.
        AddRange(setting::kCopies, kDdmInt16, 1, 999);
        AddRange(5129, kDdmText, 0, 8);
        AddRange(5130, kDdmText, 0, 8);
        AddRange(1831, kDdmText, 0, 24);
        AddRange(435, kDdmText, 0, 3);
        AddRange(451, kDdmByte, 0, 23);
        AddRange(452, kDdmByte, 0, 59);
        AddJobTypes();
    }
    OptionList* NewList(WORD ddmid, WORD style, WORD type, int count) {
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, count * sizeof(OptionItem)));
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        EXPECT_TRUE(items && list && entry);
        *list = {ddmid, nullptr, style, static_cast<SHORT>(type), count, items};
        *entry = {ddmid, list, 1};
        EXPECT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
        return list;
    }
    void AddRange(WORD ddmid, WORD type, SHORT low, SHORT high) {
        OptionList* list = NewList(ddmid, kStyleMinMax, type, 2);
        list->items[0].value = static_cast<WORD>(low);
        list->items[1].value = static_cast<WORD>(high);
    }
    static WCHAR* Copy(const std::u16string& text) {
        auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
        std::char_traits<char16_t>::copy(copy, text.data(), text.size());
        return copy;
    }
    // Job types 0-4, each a name and, after a carriage return, its description.
    void AddJobTypes() {
        const char16_t* texts[] = {u"Normal Print\r\nPrints the job at once.",
                                   u"Secure Print\r\nHolds the job until its user releases it.",
                                   u"Hold Print\r\nHolds the job at the printer.",
                                   u"Store in Box\r\nStores the job in a box.",
                                   u"Delayed Print\r\nPrints the job at the time given."};
        OptionList* list = NewList(334, kStyleList, kDdmByte, 5);
        list->name = Copy(u"Job Type");
        for (int n = 0; n < 5; ++n) {
            list->items[n].value = static_cast<ULONGLONG>(n);
            list->items[n].text = Copy(texts[n]);
        }
    }
    // Runs the page alone in a sheet: `onSheet` acts on the page, `onDialog` on each dialog it
    // opens (by template); the sheet closes with OK unless told otherwise.
    void Run(const std::function<void(HWND sheet, HWND page)>& onSheet,
             const std::function<void(HWND dialog, int templateId)>& onDialog = nullptr,
             bool ok = true) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = Sys_GetResourceModule();
        page.pszTemplate = MAKEINTRESOURCEW(page_->descriptor->templateId);
        page.pfnDlgProc = page_->descriptor->procedure;
        page.lParam = reinterpret_cast<LPARAM>(session_);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.pszCaption = u"Office Printing Preferences";
        header.nPages = 1;
        header.ppsp = &page;
        plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
            if (call.kind == plat::ModalKind::PropertySheet) {
                onSheet(window, dlg::Page(window, 0));
                if (ok)
                    dlg::PressOk(window);
                else
                    dlg::PressCancel(window);
            } else if (call.kind == plat::ModalKind::Dialog && onDialog) {
                const std::u16string& name = call.templateName;
                const int id = name.size() > 1 && name[0] == u'#'
                                   ? std::atoi(plat::ToUtf8(name.substr(1)).c_str())
                                   : 0;
                onDialog(window, id);
            }
        });
        PropertySheetW(&header);
        plat::SetDialogScript(nullptr);
    }
    void SetCurrent(WORD ddmid, WORD type, LONG value) {
        ASSERT_EQ(Ddm_SetValue(ddmid, session_->current.settings, session_->current.printerData,
                               type, Ddm_TypeWidth(type), &value),
                  kDdmOk);
    }
    void SetText(WORD ddmid, const char16_t* text) {
        ASSERT_EQ(Ddm_SetValueOfType(session_->current.settings, session_->current.printerData,
                                     ddmid, kDdmText, text),
                  0);
    }
    std::u16string TextOf(WORD ddmid) const {
        const WCHAR* text =
            Ddm_GetTypedText(session_->current.settings, session_->current.printerData, ddmid);
        return text ? text : u"<none>";
    }
    std::vector<std::u16string> Boxes() const {
        std::vector<std::u16string> texts;
        for (const plat::MessageBoxCall& box : plat::MessageBoxCalls())
            texts.push_back(box.text);
        return texts;
    }
    static std::u16string Load(UINT id) {
        WCHAR text[512] = {};
        LoadStringW(Sys_GetResourceModule(), id, text, 512);
        return text;
    }
    void Picture(HWND window, const std::string& name) {
        const std::string path = (PictureFolder() / name).string();
        EXPECT_TRUE(plat::WriteWindowPng(window, path)) << path;
    }

    const DialogEntry* page_ = nullptr;
};

}  // namespace

// Each layout's table holds the Part's number of items, and no control is claimed by two items
// (the favorites combo and the two bit settings once shared control 1013).
TEST(MainPageTables, EachLayoutHasItsItemsAndOneItemPerControl) {
    const struct {
        const DialogEntry* entry;
        WORD templateId;
        DWORD items;
    } layouts[] = {{&kMainPageEntry, 518, 32},
                   {&kMainPageVariant2Entry, 3856, 25},
                   {&kMainPageVariant3Entry, 580, 31}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.templateId);
        EXPECT_EQ(layout.entry->descriptor->templateId, layout.templateId);
        ASSERT_EQ(layout.entry->layout->itemCount, layout.items);
        std::map<int, int> claims;
        std::set<WORD> bound;
        for (DWORD n = 0; n < layout.entry->layout->itemCount; ++n) {
            const DialogItem& item = layout.entry->layout->items[n];
            if (item.controlId > 0) ++claims[item.controlId];
            for (int b = 0; b < item.bindingCount; ++b)
                bound.insert(item.bindings[b].ddmid);
        }
        for (const auto& [id, count] : claims)
            EXPECT_EQ(count, 1) << "control " << id;
        // The two bit settings stay bound on every layout.
        EXPECT_TRUE(bound.count(1326) && bound.count(1327));
    }
}

// The feed direction's label, from the paper, orientation, feed setting 328 and rotation 437.
TEST(MainDialogs, FeedDirectionLabelFollowsPaperAndOrientation) {
    const struct {
        LONG paper, orientation, feed, t;
        int h, id;
    } rows[] = {
        {1, 2, 2, 0, 0, 441},    // landscape, 328 = 2: u = 3, Letter crosses
        {1, 2, 2, 0, 1, 748},    // the same with capability bit 5
        {1, 1, 2, 0, 0, 442},    // portrait, u = 1: Letter runs along
        {1, 1, 2, 1, 0, 441},    // t neither 0 nor 3 turns it
        {3, 1, 1, 0, 0, 441},    // u = 0 for A4-class papers crosses
        {3, 2, 1, 3, 1, 749},    // u = 2 runs along
        {257, 2, 1, 5, 0, 441},  // u = 2 with t = 5 crosses
        {5, 1, 2, 0, 0, -3},     // another paper: none
        {1, 3, 2, 0, 0, -3},     // another orientation
        {1, 1, 3, 0, 0, -3},     // 328 neither 1 nor 2
    };
    for (const auto& r : rows)
        EXPECT_EQ(Pg_FeedDirectionTextId(r.paper, r.orientation, r.feed, r.t, r.h), r.id)
            << r.paper << " " << r.orientation << " " << r.feed << " " << r.t << " " << r.h;
}

TEST(MainDialogs, MediaNoteShowsOnlyForABannerOnTrayFourOnTwoSides) {
    EXPECT_EQ(Pg_MediaNoteShown(1, 4, 2, 0), 1);
    EXPECT_EQ(Pg_MediaNoteShown(1, 4, 3, 0), 1);  // duplex never hides it by itself
    EXPECT_EQ(Pg_MediaNoteShown(1, 4, 1, 0), 0);  // simplex always does
    EXPECT_EQ(Pg_MediaNoteShown(1, 4, 2, 1), 0);
    EXPECT_EQ(Pg_MediaNoteShown(2, 4, 2, 0), 0);
    EXPECT_EQ(Pg_MediaNoteShown(1, 3, 2, 0), 0);
}

// The model link opens only web addresses with a host.
TEST(MainPageTables, ModelLinkTakesOnlyHttpAndHttpsAddresses) {
    const struct {
        const char16_t* text;
        int web;
    } rows[] = {
        {u"http://printers.example.com/p5000", 1},
        {u"HTTPS://printers.example.com", 1},
        {u"http://", 0},
        {u"https:///etc/passwd", 0},
        {u"file:///C:/Windows/notepad.exe", 0},
        {u"C:\\Windows\\notepad.exe", 0},
        {u"\\\\server\\share\\setup.exe", 0},
        {u"javascript:alert(1)", 0},
        {u"ftp://printers.example.com", 0},
        {u"httpx://printers.example.com", 0},
        {u"", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Pg_IsModelLinkAddress(r.text), r.web) << plat::ToUtf8(r.text);
    EXPECT_EQ(Pg_IsModelLinkAddress(nullptr), 0);
}

// Duplex chosen on the page is stored; the copies field takes no more digits than its range
// has.
TEST_F(MainPage, DuplexChosenThroughThePageIsStored) {
    const LONG duplexBefore = Current(setting::kDuplex);
    LRESULT limit = 0;
    Run([&](HWND, HWND page) {
        Picture(page, "main_518_defaults.png");
        limit = SendDlgItemMessageW(page, 1011, EM_GETLIMITTEXT, 0, 0);
        HWND duplex = GetDlgItem(page, 1012);
        const LRESULT rows = SendMessageW(duplex, CB_GETCOUNT, 0, 0);
        const LRESULT current = SendMessageW(duplex, CB_GETCURSEL, 0, 0);
        ASSERT_GE(rows, 2);
        dlg::ChooseEntry(duplex, current == 0 ? 1 : 0);
        Picture(page, "main_518_changed.png");
    });
    EXPECT_EQ(limit, 3);
    EXPECT_NE(Current(setting::kDuplex), duplexBefore);
}

// The paper of layout 1 is chosen in dialog 53, which the page's button opens; OK there and on
// the sheet keeps it.
TEST_F(MainPage, PaperChosenInThePaperDialogReachesThePage) {
    const LONG paperBefore = Current(setting::kPaperSize);
    Run([&](HWND, HWND page) { dlg::Click(page, 3855); },
        [&](HWND dialog, int templateId) {
            if (templateId != 3731) return;
            Picture(dialog, "dialog53_defaults.png");
            HWND paper = GetDlgItem(dialog, 1006);
            const LRESULT current = SendMessageW(paper, CB_GETCURSEL, 0, 0);
            ASSERT_GE(SendMessageW(paper, CB_GETCOUNT, 0, 0), 2);
            dlg::ChooseEntry(paper, current == 0 ? 1 : 0);
            Picture(dialog, "dialog53_changed.png");
            dlg::Click(dialog, 1092);
        });
    EXPECT_NE(Current(setting::kPaperSize), paperBefore);
}

// Job type 1 needs its user name: OK in dialog 22 with the field empty shows message 701 and
// keeps the dialog; Cancel shows 711 and sets the job type back to 0.
TEST_F(MainPage, JobTypeOneRefusesOkWithoutItsRequiredText) {
    SetCurrent(334, kDdmByte, 1);
    SetText(5129, u"");
    bool stayed = false;
    Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); },
        [&](HWND dialog, int templateId) {
            if (templateId != 533) return;
            Picture(dialog, "dialog22_defaults.png");
            dlg::Click(dialog, 1092);
            stayed = IsWindow(dialog) && dlg::Visible(dialog);
            dlg::Click(dialog, 1091);
        });
    EXPECT_TRUE(stayed);
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find(u"This setting needs a value"), std::u16string::npos)
        << plat::ToUtf8(boxes[0]);
    EXPECT_EQ(boxes[1].rfind(u"The job type is reset:", 0), 0u) << plat::ToUtf8(boxes[1]);
    EXPECT_EQ(Current(334), 0);
}

// With the text filled in the OK passes without a box and the text is kept.
TEST_F(MainPage, JobTypeOneTakesItsTextAndCode) {
    SetCurrent(334, kDdmByte, 1);
    SetText(5129, u"");
    Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); },
        [&](HWND dialog, int templateId) {
            if (templateId != 533) return;
            dlg::Type(GetDlgItem(dialog, 1549), u"ANNA");
            dlg::Leave(GetDlgItem(dialog, 1549));
            dlg::Type(GetDlgItem(dialog, 1550), u"1234");
            dlg::Leave(GetDlgItem(dialog, 1550));
            Picture(dialog, "dialog22_changed.png");
            dlg::Click(dialog, 1092);
        });
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(TextOf(5129), u"ANNA");
    EXPECT_EQ(Current(334), 1);
    EXPECT_EQ(TextOf(5130), u"1234");
}

// The job types' codes never show in clear: their fields are masked.
TEST_F(MainPage, JobTypeCodesAreMasked) {
    for (const int templateId : {533, 3400}) {
        const int field = templateId == 533 ? 1550 : 1558;
        HWND dialog = CreateDialogParamW(
            Sys_GetResourceModule(), MAKEINTRESOURCEW(templateId), nullptr,
            [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, field), GWL_STYLE) & ES_PASSWORD)
            << templateId;
        DestroyWindow(dialog);
    }
}

// The box number of job type 3: "0", a number above the maximum and a non-digit are refused
// with message 446 and the old value back; an empty field passes.
TEST_F(MainPage, BoxNumberOutsideItsRangeIsRefused) {
    SetCurrent(334, kDdmByte, 3);
    SetText(435, u"12");
    SetText(1831, u"report");
    const struct {
        const char16_t* typed;
        bool refused;
    } rows[] = {{u"0", true}, {u"501", true}, {u"1a", true}, {u"7", false}, {u"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(plat::ToUtf8(row.typed));
        plat::ClearMessageBoxCalls();
        std::u16string shown, before;
        Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); },
            [&](HWND dialog, int templateId) {
                if (templateId != 3400) return;
                before = dlg::Text(dialog, 1557);
                dlg::Type(GetDlgItem(dialog, 1557), row.typed);
                dlg::Leave(GetDlgItem(dialog, 1557));
                shown = dlg::Text(dialog, 1557);
                dlg::Click(dialog, 1091);
            });
        const std::vector<std::u16string> boxes = Boxes();
        if (row.refused) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0].rfind(u"Enter a number from 1 to 500", 0), 0u)
                << plat::ToUtf8(boxes[0]);
            EXPECT_EQ(before, u"12");
            EXPECT_EQ(shown, u"12");
        } else {
            for (const std::u16string& box : boxes)
                EXPECT_EQ(box.find(u"Enter a number"), std::u16string::npos);
            if (row.typed[0]) {
                EXPECT_EQ(shown, row.typed);
            }
        }
    }
}

// Job type 3 with an empty job name: the dialog's OK shows 4723 and stays.
TEST_F(MainPage, BoxJobNeedsItsName) {
    SetCurrent(334, kDdmByte, 3);
    SetText(435, u"12");
    SetText(1831, u"");
    bool stayed = false;
    Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); },
        [&](HWND dialog, int templateId) {
            if (templateId != 3400) return;
            dlg::Click(dialog, 1092);
            stayed = IsWindow(dialog) && dlg::Visible(dialog);
            dlg::Click(dialog, 1091);
        });
    EXPECT_TRUE(stayed);
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], Load(4723));
}

// The delayed job's time: 7 shows as "07" and 5 as "05".
TEST_F(MainPage, TimeFieldsShowTwoDigits) {
    SetCurrent(334, kDdmByte, 4);
    SetCurrent(451, kDdmByte, 7);
    SetCurrent(452, kDdmByte, 15);
    std::u16string hour, minute;
    Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); },
        [&](HWND dialog, int templateId) {
            if (templateId != 3377) return;
            hour = dlg::Text(dialog, 3371);
            minute = dlg::Text(dialog, 3374);
            Picture(dialog, "dialog43_defaults.png");
            dlg::Click(dialog, 1091);
        });
    EXPECT_EQ(hour, u"07");
    EXPECT_EQ(minute, u"15");
}

// A time spin at an end of its range, with the setting already there, goes to the other end.
TEST(MainDialogs, TimeSpinsWrapAtTheirEnds) {
    const struct {
        LONG position, current, low, high, to;
    } rows[] = {
        {23, 23, 0, 23, 0},                       // the hour at its upper end wraps to 0
        {0, 0, 0, 23, 23},                        // and at its lower end to 23
        {23, 22, 0, 23, 23},                      // reaching the end is no wrap
        {0, 1, 0, 59, 0},    {59, 59, 0, 59, 0},  // minutes
        {12, 12, 0, 23, 12},                      // inside the range
        {5, 5, 5, 5, 5},                          // a range of one value stays
    };
    for (const auto& r : rows)
        EXPECT_EQ(Job_WrapSpinPosition(r.position, r.current, r.low, r.high), r.to)
            << r.position << " " << r.current;
}

// Dropping the favorites list down and closing it with Escape (CBN_DROPDOWN, CBN_SELENDCANCEL,
// CBN_CLOSEUP, then the combo's CBN_SELCHANGE) never reaches the combo's behaviour as a choice;
// a plain choice does.
namespace {
std::vector<UINT> g_reached;
INT_PTR RecordSelChange(MessageContext*, UINT message, WPARAM wParam, LPARAM, const DialogItem*,
                        const void*) {
    if (message == WM_COMMAND) g_reached.push_back(HIWORD(wParam));
    return 0;
}
}  // namespace

TEST_F(MainPage, FavoritesEscapeLeavesTheValue) {
    HWND frame = plat::CreateTestWindow(plat::WindowSetup{});
    ASSERT_NE(frame, nullptr);
    HWND page = CreateDialogParamW(
        Sys_GetResourceModule(), MAKEINTRESOURCEW(518), frame,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_NE(page, nullptr);
    MessageContext context{};
    context.window = page;
    context.defaultBehaviour = RecordSelChange;
    const DialogItem* combo = nullptr;
    for (DWORD n = 0; n < kMainPageEntry.layout->itemCount; ++n)
        if (kMainPageEntry.layout->items[n].controlId == 1013)
            combo = &kMainPageEntry.layout->items[n];
    ASSERT_NE(combo, nullptr);
    const auto send = [&](UINT code) {
        g_reached.clear();
        Pg_FavoritesCombo(&context, WM_COMMAND, MAKEWPARAM(1013, code), 0, combo, combo->typeData);
        return !g_reached.empty() && g_reached.back() == code;
    };
    const struct {
        std::vector<UINT> before;
        bool applied;
    } rows[] = {
        {{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}, false},  // Escape
        {{CBN_DROPDOWN, CBN_CLOSEUP}, true},                     // closed with a choice
        {{}, true},                                              // chosen with the keys
        {{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_SELCHANGE}, true},  // once only
    };
    for (const auto& row : rows) {
        for (UINT code : row.before)
            send(code);
        EXPECT_EQ(send(CBN_SELCHANGE), row.applied);
    }
    DestroyWindow(page);
    DestroyWindow(frame);
}

namespace {

// A user's change of a dialog: another entry of the first combo box that offers one, else the
// first check box.
void ChangeSomething(HWND dialog) {
    for (const plat::WindowView& v : plat::ViewWindowTree(dialog)) {
        if (v.handle == dialog || !v.enabled || !v.visible) continue;
        if (v.className == u"ComboBox" && SendMessageW(v.handle, CB_GETCOUNT, 0, 0) >= 2) {
            const LRESULT current = SendMessageW(v.handle, CB_GETCURSEL, 0, 0);
            dlg::ChooseEntry(v.handle, current == 0 ? 1 : 0);
            return;
        }
    }
    for (const plat::WindowView& v : plat::ViewWindowTree(dialog)) {
        if (v.handle == dialog || !v.enabled || !v.visible || v.className != u"Button") continue;
        if ((GetWindowLongW(v.handle, GWL_STYLE) & 0x0F) == BS_AUTOCHECKBOX) {
            dlg::Click(v.handle);
            return;
        }
    }
}

}  // namespace

// Every layout of the page and every dialog it opens, pictured with their defaults and after a
// change, as the user reaches them: the paper and trays dialog opens the second-source and
// banner dialogs, the set-up button the job type's dialog.
TEST_F(MainPage, EveryLayoutAndDialogIsPictured) {
    std::set<int> pictured;
    const auto onDialog = [&](HWND dialog, int templateId) {
        const std::string name = "dialog_" + std::to_string(templateId);
        Picture(dialog, name + "_defaults.png");
        ChangeSomething(dialog);
        Picture(dialog, name + "_changed.png");
        pictured.insert(templateId);
        if (templateId == 3731) {
            dlg::Click(dialog, 1001);  // second source: dialog 10
            dlg::Click(dialog, 1004);  // page list of mode 0: dialog 21
        }
        dlg::Click(dialog, 1092);
    };
    const struct {
        const DialogEntry* entry;
        std::vector<int> buttons;
    } layouts[] = {{&kMainPageEntry, {1003, 3855}},
                   {&kMainPageVariant2Entry, {3859}},
                   {&kMainPageVariant3Entry, {}}};
    for (const auto& layout : layouts) {
        UseLayout(layout.entry);
        const std::string name = "main_" + std::to_string(layout.entry->descriptor->templateId);
        Run(
            [&](HWND sheet, HWND page) {
                Picture(sheet, name + "_defaults.png");
                ChangeSomething(page);
                Picture(sheet, name + "_changed.png");
                pictured.insert(layout.entry->descriptor->templateId);
                for (int button : layout.buttons)
                    dlg::Click(page, button);
            },
            onDialog, false);
    }
    UseLayout(&kMainPageEntry);
    for (LONG jobType = 1; jobType <= 4; ++jobType) {
        // A cancelled sheet goes back to the settings it was made with: set them each time.
        SetText(5129, u"ANNA");
        SetText(435, u"12");
        SetText(1831, u"report");
        SetCurrent(334, kDdmByte, jobType);
        Run([&](HWND, HWND page) { dlg::Click(page, kJobTypeButton); }, onDialog, false);
    }
    const std::set<int> expected = {518, 3856, 580, 532,  3731, 509,
                                    534, 3771, 533, 3340, 3400, 3377};
    EXPECT_EQ(pictured, expected);
}

// The Japanese interface: the sheet's frame and the delayed job's dialog from its Japanese copy,
// run by the dialog's own procedure.
TEST_F(MainPage, JapaneseInterfaceIsPictured) {
    plat::LocaleFacts locale = plat::Locale();
    const plat::LocaleFacts before = locale;
    locale.uiLanguage = 1041;
    plat::SetLocale(locale);
    SetCurrent(334, kDdmByte, 4);
    SetCurrent(451, kDdmByte, 7);
    SetCurrent(452, kDdmByte, 30);
    std::u16string hour;
    Run(
        [&](HWND sheet, HWND page) {
            Picture(sheet, "main_518_1041.png");
            HRSRC found =
                FindResourceExW(Sys_GetResourceModule(), RT_DIALOG, MAKEINTRESOURCEW(3377), 1041);
            ASSERT_NE(found, nullptr);
            const void* bytes = LockResource(LoadResource(Sys_GetResourceModule(), found));
            SheetSession* opener = Sht_GetWindowSession(page);
            SheetSession* session =
                Sht_CreateSession(page, opener->state, &opener->current, nullptr);
            DialogBoxIndirectParamW(Sys_GetResourceModule(), static_cast<LPCDLGTEMPLATEW>(bytes),
                                    page, Job_Dialog43Proc, reinterpret_cast<LPARAM>(session));
            Sht_DestroySession(&session);
        },
        [&](HWND dialog, int) {
            hour = dlg::Text(dialog, 3371);
            Picture(dialog, "dialog_3377_1041.png");
            dlg::Click(dialog, 1091);
        },
        false);
    plat::SetLocale(before);
    EXPECT_EQ(hour, u"07");
}

// The status icon's 5-second timer runs while the page is shown, and not at all with capability
// bit 50 (the device button then opens the printer's web page).
TEST_F(MainPage, StatusIconTimerRunsWhileThePageIsShown) {
    const struct {
        DWORD highBits;
        bool timed;
    } rows[] = {{0, true}, {1u << (50 - 32), false}};
    for (const auto& row : rows) {
        state_.capabilities[1] = row.highBits;
        bool timed = false;
        HWND icon = nullptr;
        Run([&](HWND, HWND page) {
            icon = GetDlgItem(page, 3856);
            for (const auto& [window, id] : plat::ActiveTimers())
                if (window == icon && id == kStatusIconTimer) timed = true;
        });
        EXPECT_EQ(timed, row.timed);
        for (const auto& [window, id] : plat::ActiveTimers())
            EXPECT_FALSE(window == icon && id == kStatusIconTimer) << "left running";
    }
}

// With capability bit 37 the banner dialog's media note shows for a banner on tray 4 printed
// on two sides, and hides when the job is one-sided.
TEST_F(MainPage, BannerMediaNoteFollowsDuplex) {
    state_.capabilities[1] = 1u << (37 - 32);
    SetCurrent(332, kDdmByte, 1);
    SetCurrent(333, kDdmUint16, 4);
    const struct {
        LONG duplex;
        bool shown;
    } rows[] = {{2, true}, {1, false}};
    for (const auto& row : rows) {
        SetCurrent(setting::kDuplex, kDdmInt16, row.duplex);
        bool note = !row.shown, icon = !row.shown;
        Run([&](HWND, HWND page) { dlg::Click(page, 3855); },
            [&](HWND dialog, int templateId) {
                if (templateId == 3731) {
                    dlg::Click(dialog, 1004);
                    dlg::Click(dialog, 1091);
                } else if (templateId == 534) {
                    note = dlg::Visible(GetDlgItem(dialog, 1572));
                    icon = dlg::Visible(GetDlgItem(dialog, 1573));
                    dlg::Click(dialog, 1091);
                }
            },
            false);
        EXPECT_EQ(note, row.shown) << row.duplex;
        EXPECT_EQ(icon, row.shown) << row.duplex;
    }
}

// With capability bit 46, leaving the page with job type 1 and no user name shows string 4727,
// opens dialog 22 and keeps the page; without the bit the page is left as it is.
TEST_F(MainPage, LeavingWithoutJobTypeDetailsOpensTheirDialog) {
    const struct {
        DWORD highBits;
        bool kept;
    } rows[] = {{1u << (46 - 32), true}, {0, false}};
    for (const auto& row : rows) {
        state_.capabilities[1] = row.highBits;
        SetCurrent(334, kDdmByte, 1);
        SetText(5129, u"");
        plat::ClearMessageBoxCalls();
        bool opened = false;
        Run([&](HWND, HWND) {},
            [&](HWND dialog, int templateId) {
                opened = opened || templateId == 533;
                dlg::Click(dialog, 1091);
            });
        EXPECT_EQ(opened, row.kept);
        const std::vector<std::u16string> boxes = Boxes();
        if (row.kept) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0], Load(4727));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

namespace {

// A model whose tray 1 has its place in the device picture, {10, 20}-{50, 40}, and takes A4
// (code 9) in any feed; tray 3 has no place and lists no paper.
modelgen::Bytes TrayPlaceModel() {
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
    w.Add(ddd::kKindTrayA, 3,
          modelgen::Tray{Str::Inline("Tray 2"), 6, 5, {}, {}, 1, Str::Inline("TRAY2")});
    return w.Build();
}

}  // namespace

// The page's start adds a tip for each tray of the model and its activation places the installed
// one over the device picture (1187), naming the paper and feed the tray holds; the tray that is
// not installed has no place.
TEST_F(MainPage, TheDevicePictureTipNamesTheInstalledTraysPaper) {
    const modelgen::Bytes bytes = TrayPlaceModel();
    ModelHandle* crafted =
        Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
    ASSERT_NE(crafted, nullptr);
    WORD ids[3] = {};
    ASSERT_EQ(Dev_GetTrayItemIds(1, ids), 1);
    for (const auto& [ddmid, value] :
         std::map<WORD, LONG>{{4609, 1}, {4610, 0}, {ids[0], 9}, {ids[1], 1}}) {
        WORD type = 0;
        LONG length = 8;
        BYTE slot[8] = {};
        ASSERT_EQ(Ddm_GetValue(ddmid, session_->current.settings, session_->current.printerData,
                               &type, &length, slot),
                  kDdmOk)
            << ddmid;
        SetCurrent(ddmid, type, value);
    }
    OptionList* papers = NewList(ids[0], kStyleList, kDdmUint16, 1);
    papers->items[0] = {9, Copy(u"A4"), nullptr, nullptr};
    OptionList* feeds = NewList(ids[1], kStyleList, kDdmUint16, 1);
    feeds->items[0] = {1, Copy(u"Short Edge"), nullptr, nullptr};
    ModelHandle* sample = state_.model;
    state_.model = crafted;
    RECT picture{}, tray1{}, tray3{};
    std::u16string tip;
    size_t tools = 0;
    Run([&](HWND sheet, HWND page) {
        auto* data = static_cast<OptionIconData*>(Sht_GetOptionIconData(Sht_GetWindowState(page)));
        if (data) {
            const auto seen = dlg::View(data->tooltip).tools;
            tools = seen.size();
            if (tools == 2) {
                tray1 = seen[0].rect;
                tray3 = seen[1].rect;
            }
            tip = dlg::TooltipText(data->tooltip, page, 1);
        }
        GetWindowRect(GetDlgItem(page, kDevicePictureControl), &picture);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&picture), 2);
        (void)sheet;
    });
    state_.model = sample;
    Ddd_CloseModel(crafted);
    ASSERT_EQ(tools, 2u);
    EXPECT_EQ(tip, u"A4Short Edge");
    const RECT expected{picture.left + 10, picture.top + 20, picture.left + 50, picture.top + 40};
    EXPECT_TRUE(EqualRect(&tray1, &expected));
    EXPECT_TRUE(IsRectEmpty(&tray3));
}
