// A window's picture is what its windows paint: a subclassed control's own WM_PAINT, owner
// drawing of lists and buttons, the parent's WM_CTLCOLORSTATIC brush and text colour and a
// WM_SETFONT font all reach it, each where its window stands.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/windows_script.h"
#include "win/commctrl.h"
#include "win/gdi_dc.h"

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kPurple = RGB(128, 0, 128);

enum Id { kLabel = 1, kPreview, kList, kOwnerButton, kBigText, kPlainText };

HBRUSH g_yellow = nullptr;
std::vector<DRAWITEMSTRUCT> g_drawn;
WNDPROC g_staticProc = nullptr;

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kLabel) break;
            SetTextColor(reinterpret_cast<HDC>(wParam), kGreen);
            return reinterpret_cast<LRESULT>(g_yellow);
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            g_drawn.push_back(*item);
            COLORREF colour = kPurple;
            if (item->CtlType == ODT_LISTBOX)
                colour = (item->itemState & ODS_SELECTED) ? kMagenta : kCyan;
            Fill(item->hDC, item->rcItem, colour);
            return TRUE;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A static that shows a preview of its own.
LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    Fill(dc, client, kBlue);
    EndPaint(window, &paint);
    return 0;
}

class WindowPictures : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_drawn.clear();
        g_yellow = CreateSolidBrush(kYellow);
        WNDCLASSW cls{};
        cls.lpfnWndProc = PageProc;
        cls.lpszClassName = u"PicturePage";
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        ASSERT_NE(RegisterClassW(&cls), 0);
        page_ = CreateWindowExW(0, u"PicturePage", u"", WS_POPUP | WS_VISIBLE, 40, 30, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(page_);
        DeleteObject(g_yellow);
        MachineTest::TearDown();
    }
    HWND Child(const char16_t* cls, const char16_t* text, DWORD style, int id, RECT r) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, page_,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
    plat::Picture Take() {
        plat::Picture picture;
        HDC dc = plat::PaintWindow(page_);
        EXPECT_NE(dc, nullptr);
        if (dc) {
            EXPECT_TRUE(plat::ReadPicture(dc, &picture));
            DeleteDC(dc);
        }
        return picture;
    }
    // Rows of the rectangle with any pixel darker than the face colour's grey.
    static int InkedRows(const plat::Picture& p, RECT r) {
        int rows = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            bool inked = false;
            for (int x = r.left; x < r.right && !inked; ++x)
                inked = GetGValue(p.At(x, y)) < 128;
            rows += inked;
        }
        return rows;
    }
    HWND page_ = nullptr;
};

}  // namespace

TEST_F(WindowPictures, WhatTheWindowsPaintIsWhatThePictureShows) {
    Child(u"Static", u"Label", SS_LEFT, kLabel, {10, 10, 110, 30});
    HWND preview = Child(u"Static", u"", SS_LEFT, kPreview, {120, 10, 170, 60});
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviewProc)));
    HWND list =
        Child(u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, kList, {10, 70, 110, 130});
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"second"));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    Child(u"Button", u"", BS_OWNERDRAW, kOwnerButton, {120, 70, 170, 100});
    LOGFONTW big{};
    big.lfHeight = -40;
    HFONT bigFont = CreateFontIndirectW(&big);
    HWND bigText = Child(u"Static", u"M", SS_LEFT, kBigText, {180, 10, 290, 80});
    SendMessageW(bigText, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont), FALSE);
    Child(u"Static", u"M", SS_LEFT, kPlainText, {180, 100, 290, 170});
    plat::PumpUntilIdle();
    g_drawn.clear();

    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(p.At(295, 195), GetSysColor(COLOR_BTNFACE));  // the page's own background

    // The label: the parent's brush behind it, its text in the parent's colour.
    EXPECT_EQ(p.At(105, 27), kYellow);
    bool green = false;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x)
            green = green || p.At(x, y) == kGreen;
    EXPECT_TRUE(green);

    EXPECT_EQ(p.At(145, 35), kBlue);  // the subclassed static's own painting

    // The owner-drawn list: each row as its parent drew it, the selected one with its state.
    ASSERT_GE(g_drawn.size(), 3u);
    EXPECT_EQ(p.At(60, 70 + 12), kCyan);
    EXPECT_EQ(p.At(60, 70 + 32), kMagenta);
    EXPECT_EQ(p.At(145, 85), kPurple);  // the owner-drawn button
    bool buttonDrawn = false;
    for (const DRAWITEMSTRUCT& item : g_drawn)
        buttonDrawn = buttonDrawn || (item.CtlType == ODT_BUTTON && item.CtlID == kOwnerButton);
    EXPECT_TRUE(buttonDrawn);

    // The font set with WM_SETFONT: a far taller letter than the default font's.
    const int bigRows = InkedRows(p, {180, 10, 290, 80});
    const int plainRows = InkedRows(p, {180, 100, 290, 170});
    EXPECT_GT(bigRows, 24);
    EXPECT_GT(plainRows, 4);
    EXPECT_LT(plainRows, 16);
    DeleteObject(bigFont);
}

namespace {

// A preview whose colour the test sets, painted only when the window is repainted.
std::map<HWND, COLORREF> g_previewColours;
LRESULT CALLBACK ColouredPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    Fill(dc, client, g_previewColours[window]);
    EndPaint(window, &paint);
    return 0;
}

}  // namespace

TEST_F(WindowPictures, ARepaintAfterInvalidateRectChangesOnlyTheInvalidatedControl) {
    Child(u"Static", u"Label", SS_LEFT, kLabel, {10, 10, 110, 30});
    HWND check = Child(u"Button", u"Check", BS_AUTOCHECKBOX, kOwnerButton, {10, 40, 110, 60});
    HWND previews[2] = {Child(u"Static", u"", SS_LEFT, kPreview, {120, 10, 170, 60}),
                        Child(u"Static", u"", SS_LEFT, kPlainText, {180, 10, 230, 60})};
    for (HWND preview : previews) {
        g_staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ColouredPreviewProc)));
        g_previewColours[preview] = kBlue;
    }
    plat::PumpUntilIdle();
    // The page as the screen shows it.
    const auto screen = [&] {
        plat::Picture picture;
        HDC dc = GetDC(page_);
        EXPECT_TRUE(plat::ReadPicture(dc, &picture));
        ReleaseDC(page_, dc);
        return picture;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        RECT changed;  // the control's rectangle on the page
        const char* png;
    } const cases[] = {
        // Both previews change colour, only the first is invalidated: the second stays as it
        // was painted until something invalidates it.
        {"a preview",
         [&] {
             g_previewColours[previews[0]] = g_previewColours[previews[1]] = kGreen;
             InvalidateRect(previews[0], nullptr, TRUE);
         },
         {120, 10, 170, 60},
         "invalidate_rect"},
        // A stock control invalidates itself when its state changes.
        {"a check box",
         [&] { SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0); },
         {10, 40, 110, 60},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::Picture before = screen();
        c.change();
        plat::PumpUntilIdle();
        const plat::Picture after = screen();
        ASSERT_EQ(before.width, after.width);
        if (const char* folder = std::getenv("VQ_DIALOG_PICTURES"); folder && c.png) {
            plat::WritePng(before, std::string(folder) + "/" + c.png + "_before.png");
            plat::WritePng(after, std::string(folder) + "/" + c.png + "_after.png");
        }
        int differing = 0, outside = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                if (before.At(x, y) == after.At(x, y)) continue;
                ++differing;
                const RECT& r = c.changed;
                outside += x < r.left || x >= r.right || y < r.top || y >= r.bottom;
            }
        EXPECT_GT(differing, 8);
        EXPECT_EQ(outside, 0);
    }
    EXPECT_EQ(screen().At(145, 35), kGreen);
    EXPECT_EQ(screen().At(205, 35), kBlue);
    g_previewColours.clear();
}

TEST_F(WindowPictures, AProcedureThatNeverPaintsLeavesItsPlaceAsItsParentPaintedIt) {
    HWND preview = Child(u"Static", u"", SS_LEFT, kPreview, {120, 10, 170, 60});
    g_staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        preview, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            return message == WM_PAINT ? 0 : 1;
        })));
    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    EXPECT_EQ(p.At(145, 35), GetSysColor(COLOR_BTNFACE));
    // The window stays invalid, and the pump neither spins on it nor loses it for good.
    EXPECT_TRUE(GetUpdateRect(preview, nullptr, FALSE));
    EXPECT_LT(plat::PumpUntilIdle(), 5u);
}

// A child's WS_EX_CLIENTEDGE is a two-pixel sunken edge and WS_EX_STATICEDGE a one-pixel one,
// seen around what the child paints; a picture static that holds no picture shows its parent's
// background alone.
TEST_F(WindowPictures, AChildsEdgeShowsAroundWhatItPaintsAndAnEmptyPictureShowsNothing) {
    const auto child = [&](DWORD exStyle, DWORD style, RECT r) {
        HWND window =
            CreateWindowExW(exStyle, u"Static", u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, page_, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    };
    for (HWND preview : {child(WS_EX_CLIENTEDGE, SS_LEFT, {10, 10, 60, 60}),
                         child(WS_EX_STATICEDGE, SS_LEFT, {80, 10, 130, 60})})
        g_staticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviewProc)));
    child(0, SS_BITMAP, {150, 10, 200, 60});
    child(0, SS_ICON, {210, 10, 260, 60});
    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), white = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Client edge: outer then inner ring, dark at the top and left, light at the bottom and right.
    EXPECT_EQ(p.At(10, 35), shadow);
    EXPECT_EQ(p.At(11, 35), dark);
    EXPECT_EQ(p.At(35, 10), shadow);
    EXPECT_EQ(p.At(35, 11), dark);
    EXPECT_EQ(p.At(59, 35), white);
    EXPECT_EQ(p.At(58, 35), light);
    EXPECT_EQ(p.At(35, 59), white);
    EXPECT_EQ(p.At(12, 35), kBlue);
    EXPECT_EQ(p.At(35, 35), kBlue);
    // Static edge: the outer ring alone.
    EXPECT_EQ(p.At(80, 35), shadow);
    EXPECT_EQ(p.At(81, 35), kBlue);
    EXPECT_EQ(p.At(129, 35), white);
    EXPECT_EQ(p.At(128, 35), kBlue);
    for (int x = 150; x < 260; ++x)
        for (int y = 10; y < 60; ++y)
            ASSERT_EQ(p.At(x, y), face) << x << "," << y;
}

TEST_F(WindowPictures, AListsTabStopsPlaceTheColumnsOfItsEntries) {
    plat::SetFontFiles({{u"Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}});
    HWND list = Child(u"ListBox", u"", LBS_USETABSTOPS | LBS_HASSTRINGS, kList, {10, 10, 290, 190});
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"\tX"));
    // 40 dialog units of the base width 6: 60 pixels from the entry's text.
    const INT stop = 40;
    ASSERT_TRUE(SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    const int text = 10 + 2 + 2;  // the sunken edge, then the entry's margin
    int left = -1;
    for (int x = text + 1; x < 290 && left < 0; ++x)
        for (int y = 12; y < 40 && left < 0; ++y)
            if (GetGValue(p.At(x, y)) < 128) left = x;
    EXPECT_GE(left, text + 60);
    EXPECT_LT(left, text + 60 + 10);
}

TEST_F(WindowPictures, ATreeShowsItsShownRowsAndItsSelection) {
    HWND tree = Child(WC_TREEVIEWW, u"", 0, kList, {10, 10, 200, 190});
    const auto insert = [&](HTREEITEM parent, const char16_t* text) {
        std::u16string copy(text);
        TVINSERTSTRUCTW add{};
        add.hParent = parent;
        add.hInsertAfter = TVI_LAST;
        add.item.mask = TVIF_TEXT;
        add.item.pszText = copy.data();
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&add)));
    };
    HTREEITEM first = insert(TVI_ROOT, u"First");
    insert(first, u"Inner");
    HTREEITEM second = insert(TVI_ROOT, u"Second");
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
    // The row holding the selection's highlight, counted from the tree's top.
    const auto highlightedRow = [&](const plat::Picture& p, int rowHeight) {
        for (int y = 10; y < 190; ++y)
            for (int x = 10; x < 200; ++x)
                if (p.At(x, y) == GetSysColor(COLOR_HIGHLIGHT)) return (y - 10) / rowHeight;
        return -1;
    };
    TEXTMETRICW m{};
    HDC screen = GetDC(nullptr);
    const LOGFONTW plain{};
    HFONT font = CreateFontIndirectW(&plain);
    SelectObject(screen, font);
    GetTextMetricsW(screen, &m);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    const int row = m.tmHeight + 2;
    EXPECT_EQ(highlightedRow(Take(), row), 1);  // the inner row is hidden
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(highlightedRow(Take(), row), 2);
}

TEST_F(WindowPictures, ATrackingTipShowsItsTextWhereItIsPut) {
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, page_, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    std::u16string text = u"Paper size";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = page_;
    tool.uId = 1;
    tool.lpszText = text.data();
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(120, 90));
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT at{};
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, 120);
    EXPECT_EQ(at.top, 90);
    EXPECT_GT(at.right - at.left, 30);  // as wide as its text and margins

    plat::Picture p;
    HDC dc = plat::PaintWindow(tip);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(plat::ReadPicture(dc, &p));
    DeleteDC(dc);
    EXPECT_EQ(p.At(0, 0), GetSysColor(COLOR_INFOTEXT));  // its frame
    EXPECT_EQ(p.At(2, 1), GetSysColor(COLOR_INFOBK));
    int ink = 0;
    for (int y = 1; y + 1 < p.height; ++y)
        for (int x = 1; x + 1 < p.width; ++x)
            ink += p.At(x, y) != GetSysColor(COLOR_INFOBK);
    EXPECT_GT(ink, 20);

    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

TEST_F(WindowPictures, AProgressBarKeepsItsPositionInItsRangeAndShowsItsShare) {
    HWND bar = Child(PROGRESS_CLASSW, u"", 0, kList, {10, 10, 110, 20});
    ASSERT_NE(bar, nullptr);
    PBRANGE range{};
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 100);  // 0 to 100 at first
    SendMessageW(bar, PBM_SETRANGE32, 0, 200);
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 500, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 200);  // kept within the range
    SendMessageW(bar, PBM_SETPOS, 150, 0);
    SendMessageW(bar, PBM_SETSTEP, 100, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 150);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);  // past the top it starts over
    EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, static_cast<WPARAM>(-20), 0), 50);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 30);
    SendMessageW(bar, PBM_SETPOS, 50, 0);

    // A quarter of the well inside its one-pixel edge (98 pixels) is filled.
    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    EXPECT_EQ(p.At(20, 15), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.At(11 + 23, 15), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.At(11 + 25, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(p.At(100, 15), GetSysColor(COLOR_BTNFACE));
}

// A multi-line edit ends a line at a CR LF pair only: "AB" CR LF "CD" shows "AB" as an edit
// holding "AB" alone shows it, and "CD" on the line below; a lone LF is no line break, so "AB"
// LF "CD" keeps to one line. The line count follows the same rule.
TEST_F(WindowPictures, AMultiLineEditBreaksItsLinesAtCrLfOnly) {
    plat::SetFontFiles({{u"Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}});
    const DWORD multi = ES_MULTILINE | ES_AUTOVSCROLL;
    const RECT alone{10, 10, 140, 80}, pair{150, 10, 280, 80}, lone{10, 100, 140, 170};
    HWND ab = Child(u"Edit", u"AB", multi, kLabel, alone);
    HWND crlf = Child(u"Edit", u"AB\r\nCD", multi, kBigText, pair);
    HWND lf = Child(u"Edit", u"AB\nCD", multi, kPlainText, lone);
    EXPECT_EQ(SendMessageW(ab, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(crlf, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(lf, EM_GETLINECOUNT, 0, 0), 1);
    const plat::Picture p = Take();
    ASSERT_EQ(p.width, 300);
    // The inked pixels inside an edit's sunken edge, as (x, y) from the edit's corner.
    const auto ink = [&p](RECT r) {
        std::vector<std::pair<int, int>> dots;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x)
                if (GetGValue(p.At(x, y)) < 128) dots.push_back({x - r.left, y - r.top});
        return dots;
    };
    const auto lowest = [](const std::vector<std::pair<int, int>>& dots) {
        int y = -1;
        for (const auto& d : dots)
            y = std::max(y, d.second);
        return y;
    };
    const auto above = [](const std::vector<std::pair<int, int>>& dots, int row) {
        std::vector<std::pair<int, int>> kept;
        for (const auto& d : dots)
            if (d.second <= row) kept.push_back(d);
        return kept;
    };
    const std::vector<std::pair<int, int>> first = ink(alone);
    ASSERT_FALSE(first.empty());
    const int firstBottom = lowest(first);
    const std::vector<std::pair<int, int>> two = ink(pair);
    // The first line is "AB" and nothing more; the second line stands below it.
    EXPECT_EQ(above(two, firstBottom), first);
    int secondTop = 1000;
    for (const auto& d : two)
        if (d.second > firstBottom) secondTop = std::min(secondTop, d.second);
    ASSERT_LT(secondTop, 1000) << "no second line";
    EXPECT_GT(secondTop, firstBottom + 1);
    // A lone LF leaves "CD" on the first line (the LF drawn as a character of it): nothing
    // where the second line stands.
    EXPECT_LT(lowest(ink(lone)), secondTop);
}
