// Owner-drawn list boxes and combo boxes as their parent sees them: each item measured and
// drawn in the control's font, a closed drop-down combo box the height of its selection field
// with the stock combo's frame and button around it, and a disabled one drawn disabled.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/windows_script.h"
#include "win/gdi_dc.h"

namespace {

constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr int kFieldHeight = 24;  // what the parent answers for a combo's selection field
constexpr int kRowHeight = 18;    // and for every other item

// What the parent saw of one WM_DRAWITEM.
struct Drawn {
    DRAWITEMSTRUCT item;
    HGDIOBJ font;
    LONG weight;
};
std::vector<Drawn> g_drawn;
std::vector<MEASUREITEMSTRUCT> g_measured;
bool g_answerMeasure = true;

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            g_measured.push_back(*measure);
            if (g_answerMeasure)
                measure->itemHeight =
                    measure->itemID == static_cast<UINT>(-1) ? kFieldHeight : kRowHeight;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            TEXTMETRICW metrics{};
            GetTextMetricsW(item->hDC, &metrics);
            g_drawn.push_back({*item, GetCurrentObject(item->hDC, OBJ_FONT), metrics.tmWeight});
            HBRUSH brush = CreateSolidBrush(kCyan);
            FillRect(item->hDC, &item->rcItem, brush);
            DeleteObject(brush);
            RECT text = item->rcItem;
            SetBkMode(item->hDC, TRANSPARENT);
            DrawTextW(item->hDC, u"Tray 1", -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            return TRUE;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

class OwnerDrawnLists : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_drawn.clear();
        g_measured.clear();
        g_answerMeasure = true;
        WNDCLASSW cls{};
        cls.lpfnWndProc = PageProc;
        cls.lpszClassName = u"OwnerDrawnPage";
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        ASSERT_NE(RegisterClassW(&cls), 0);
        page_ = CreateWindowExW(0, u"OwnerDrawnPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(page_);
        MachineTest::TearDown();
    }
    HWND Child(const char16_t* cls, DWORD style, int id, RECT r) {
        HWND child =
            CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, page_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(child, nullptr);
        return child;
    }
    static void Fill(HWND control, bool combo) {
        for (const char16_t* text : {u"Tray 1", u"Tray 2"})
            SendMessageW(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(text));
        SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, 0, 0);
    }
    plat::Picture Take(const char* png) {
        plat::PumpUntilIdle();
        g_drawn.clear();
        plat::Picture picture;
        HDC dc = plat::PaintWindow(page_);
        EXPECT_NE(dc, nullptr);
        if (dc) {
            EXPECT_TRUE(plat::ReadPicture(dc, &picture));
            DeleteDC(dc);
        }
        if (const char* folder = std::getenv("VQ_DIALOG_PICTURES"))
            plat::WritePng(picture, std::string(folder) + "/" + png + ".png");
        return picture;
    }
    static const Drawn* DrawnOf(int id, UINT itemID) {
        for (const Drawn& d : g_drawn)
            if (d.item.CtlID == static_cast<UINT>(id) && d.item.itemID == itemID) return &d;
        return nullptr;
    }
    static RECT WindowRectOn(HWND control, HWND page) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND page_ = nullptr;
};

// The stand-in of the dialog font, which controls without a font of their own paint with.
LONG DialogFontHeight() {
    HDC dc = CreateCompatibleDC(nullptr);
    const LOGFONTW plain{};
    HFONT font = CreateFontIndirectW(&plain);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return metrics.tmHeight;
}

}  // namespace

TEST_F(OwnerDrawnLists, ItemsAreDrawnInTheControlsFont) {
    LOGFONTW big{};
    big.lfHeight = -20;
    HFONT bigFont = CreateFontIndirectW(&big);
    struct Case {
        const char* what;
        const char16_t* cls;
        DWORD style;
        bool combo;
        bool ownFont;
    } const cases[] = {
        {"a list with a font", u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, false, true},
        {"a list without", u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, false, false},
        {"a combo with a font", u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
         true, true},
        {"a combo without", u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
         true, false},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_measured.clear();
        g_answerMeasure = false;
        HWND control = Child(c.cls, c.style, ++id, {10, 10, 200, 150});
        Fill(control, c.combo);
        // Offered the height of a line of the dialog font: the control has none yet.
        ASSERT_FALSE(g_measured.empty());
        for (const MEASUREITEMSTRUCT& m : g_measured)
            EXPECT_GE(static_cast<LONG>(m.itemHeight), DialogFontHeight());
        if (c.ownFont) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont), FALSE);
        Take("owner_drawn_font");
        const Drawn* drawn = DrawnOf(id, 0);
        ASSERT_NE(drawn, nullptr);
        if (c.ownFont) {
            EXPECT_EQ(drawn->font, bigFont);
        } else {
            // The dialog font's stand-in, not the bold system font a bare context holds.
            EXPECT_NE(drawn->font, GetStockObject(SYSTEM_FONT));
            EXPECT_EQ(drawn->weight, FW_NORMAL);
        }
        DestroyWindow(control);
    }
    DeleteObject(bigFont);
}

TEST_F(OwnerDrawnLists, AClosedComboIsItsSelectionFieldWithTheStockFrameAndButton) {
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    // Each 120 wide and made 150 high: a stock drop-down list, and beside it two owner-drawn
    // ones, the first measuring its field as the stock one's, the second taller.
    HWND stock = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 1, {10, 10, 130, 160});
    g_answerMeasure = false;
    HWND plain = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 2,
                       {150, 10, 270, 160});
    g_answerMeasure = true;
    HWND tall = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, 3,
                      {150, 100, 270, 250});
    for (HWND combo : {stock, plain, tall})
        Fill(combo, true);

    EXPECT_EQ(SendMessageW(tall, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), kFieldHeight);
    const RECT tallRect = WindowRectOn(tall, page_);
    EXPECT_EQ(tallRect.bottom - tallRect.top, kFieldHeight + 6);
    EXPECT_EQ(tallRect.right - tallRect.left, 120);

    const plat::Picture p = Take("owner_drawn_combo");
    // The selection field: the field less its edge, a pixel and the button.
    const Drawn* field = DrawnOf(3, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->item.itemState & ODS_COMBOBOXEDIT);
    const RECT want{3, 3, 120 - 2 - button - 1, kFieldHeight + 3};
    EXPECT_TRUE(EqualRect(&field->item.rcItem, &want));
    // Below the closed combo the page shows.
    EXPECT_EQ(p.At(210, 100 + kFieldHeight + 6 + 2), GetSysColor(COLOR_BTNFACE));

    // Measured as the stock field, the owner-drawn combo is the stock one's size, and its
    // frame and button the same pixels.
    const RECT stockRect = WindowRectOn(stock, page_);
    const RECT plainRect = WindowRectOn(plain, page_);
    const int height = plainRect.bottom - plainRect.top;
    EXPECT_LT(height, 40);
    const Drawn* plainField = DrawnOf(2, 0);
    ASSERT_NE(plainField, nullptr);
    const RECT& inside = plainField->item.rcItem;
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 120; ++x) {
            if (x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom)
                continue;
            differing += p.At(stockRect.left + x, stockRect.top + y) !=
                         p.At(plainRect.left + x, plainRect.top + y);
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(OwnerDrawnLists, ADisabledComboOrListIsDrawnDisabled) {
    HWND stock = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 1, {10, 10, 130, 160});
    g_answerMeasure = false;
    HWND combo = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 2,
                       {150, 10, 270, 160});
    g_answerMeasure = true;
    HWND list = Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 3, {150, 100, 270, 160});
    for (HWND control : {stock, combo})
        Fill(control, true);
    Fill(list, false);
    for (HWND control : {stock, combo, list})
        EnableWindow(control, FALSE);
    const plat::Picture p = Take("owner_drawn_disabled");

    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        const Drawn* drawn = DrawnOf(id, 0);
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(drawn->item.itemState & ODS_DISABLED);
    }
    // The frame's margin and the greyed button, as the disabled stock combo shows them.
    const RECT stockRect = WindowRectOn(stock, page_);
    const RECT comboRect = WindowRectOn(combo, page_);
    EXPECT_EQ(p.At(comboRect.left + 2, comboRect.top + 2), GetSysColor(COLOR_BTNFACE));
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    int differing = 0, grey = 0;
    for (int y = 2; y < comboRect.bottom - comboRect.top - 2; ++y)
        for (int x = 120 - 2 - button; x < 118; ++x) {
            const COLORREF seen = p.At(comboRect.left + x, comboRect.top + y);
            differing += seen != p.At(stockRect.left + x, stockRect.top + y);
            grey += seen == GetSysColor(COLOR_GRAYTEXT);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(grey, 4);  // the arrow
}

// An owner-drawn list with WS_BORDER and WS_VSCROLL has the stock list's sunken edge and
// scroll bar around the items its parent draws; without them the items fill the control.
TEST_F(OwnerDrawnLists, ABorderedListHasTheStockEdgeAndScrollBar) {
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const DWORD framed = WS_BORDER | WS_VSCROLL;
    // Each 120 by 100, with more rows than it shows: a stock list, and owner-drawn ones with
    // and without the frame styles.
    HWND stock = Child(u"ListBox", LBS_HASSTRINGS | framed, 1, {10, 10, 130, 110});
    HWND owned =
        Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | framed, 2, {150, 10, 270, 110});
    HWND bare = Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 3, {10, 120, 130, 220});
    for (HWND list : {stock, owned, bare})
        for (int i = 0; i < 12; ++i)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray"));
    const plat::Picture p = Take("owner_drawn_list_border");

    // The first row lies inside the edge and left of the bar; a bare list's fills its width.
    struct Case {
        int id;
        RECT want;
    } const cases[] = {{2, {edge, edge, 120 - edge - bar, edge + kRowHeight}},
                       {3, {0, 0, 120, kRowHeight}}};
    for (const Case& c : cases) {
        const Drawn* first = DrawnOf(c.id, 0);
        ASSERT_NE(first, nullptr) << c.id;
        EXPECT_TRUE(EqualRect(&first->item.rcItem, &c.want)) << c.id;
    }
    // The edge and the bar's two arrow buttons are the stock list's pixels, whatever the
    // parent drew in its rows; a bare list's corner is its parent's row.
    const RECT stockRect = WindowRectOn(stock, page_);
    const RECT ownedRect = WindowRectOn(owned, page_);
    const RECT bareRect = WindowRectOn(bare, page_);
    const auto same = [&](int x, int y) {
        return p.At(stockRect.left + x, stockRect.top + y) ==
               p.At(ownedRect.left + x, ownedRect.top + y);
    };
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool ring = x < edge || y < edge || x >= 120 - edge || y >= 100 - edge;
            const bool arrows = x >= 120 - edge - bar && (y < edge + bar || y >= 100 - edge - bar);
            if ((ring || arrows) && !same(x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(p.At(bareRect.left, bareRect.top), kCyan);
    EXPECT_EQ(p.At(bareRect.right - 1, bareRect.top), kCyan);
}
