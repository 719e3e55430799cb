// The paint model: update regions made of the parts invalidated, children sharing their
// parent's invalidation, WM_PAINT from the pump after everything else and once per window,
// BeginPaint's context clipped to the update region with WM_ERASEBKGND first, the screen's
// contexts, and the bad cases that must neither crash nor loop.
#include <windows.h>

#include <thread>
#include <vector>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/windows_script.h"
#include "win/gdi_dc.h"
#include "win/gdi_print.h"

namespace {

struct Seen {
    HWND window;
    UINT message;
};
std::vector<Seen> g_seen;
// What the test class's WM_PAINT does.
enum class PaintDoes { Validate, Nothing, UpdateFirst, FillRed, FillRedInTwoColumns };
PaintDoes g_paint = PaintDoes::Validate;
int g_depth = 0;
int g_deepest = 0;
PAINTSTRUCT g_lastPaint{};
HDC g_erasedWith = nullptr;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

LRESULT CALLBACK Painted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message});
    if (message == WM_ERASEBKGND) g_erasedWith = reinterpret_cast<HDC>(wParam);
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    ++g_depth;
    g_deepest = std::max(g_deepest, g_depth);
    switch (g_paint) {
        case PaintDoes::Nothing:
            break;
        case PaintDoes::UpdateFirst:
            // Bounded here so that a layer that recurses fails the test instead of the stack.
            if (g_depth < 4) UpdateWindow(window);
            [[fallthrough]];
        case PaintDoes::Validate:
            BeginPaint(window, &g_lastPaint);
            EndPaint(window, &g_lastPaint);
            break;
        case PaintDoes::FillRed:
        case PaintDoes::FillRedInTwoColumns: {
            HDC dc = BeginPaint(window, &g_lastPaint);
            RECT client;
            GetClientRect(window, &client);
            if (g_paint == PaintDoes::FillRedInTwoColumns) {
                // Columns 0-10 and 40-50 of the client area, whatever the update region is.
                HRGN columns = CreateRectRgn(0, 0, 10, 50);
                HRGN right = CreateRectRgn(40, 0, 50, 50);
                CombineRgn(columns, columns, right, RGN_OR);
                SelectClipRgn(dc, columns);
                DeleteObject(columns);  // the context keeps its own copy
                DeleteObject(right);
            }
            HBRUSH red = CreateSolidBrush(kRed);
            FillRect(dc, &client, red);
            DeleteObject(red);
            EndPaint(window, &g_lastPaint);
            break;
        }
    }
    --g_depth;
    return 0;
}

size_t Count(HWND window, UINT message) {
    size_t n = 0;
    for (const Seen& s : g_seen)
        n += s.window == window && s.message == message;
    return n;
}

class PaintModel : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_seen.clear();
        g_paint = PaintDoes::Validate;
        g_depth = g_deepest = 0;
        g_erasedWith = nullptr;
        blue_ = CreateSolidBrush(kBlue);
        WNDCLASSW cls{};
        cls.lpfnWndProc = Painted;
        cls.lpszClassName = u"Painted";
        cls.hbrBackground = blue_;
        ASSERT_NE(RegisterClassW(&cls), 0);
    }
    void TearDown() override {
        DeleteObject(blue_);
        MachineTest::TearDown();
    }
    HWND Make(HWND parent, RECT r, DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, u"Painted", u"", style | (parent ? WS_CHILD : WS_POPUP), r.left,
                               r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr,
                               nullptr);
    }
    // Paints the part of the screen the tests use white, through the desktop's context.
    static void ClearScreen() {
        HDC screen = GetDC(nullptr);
        ASSERT_NE(screen, nullptr);
        RECT all{0, 0, 300, 300};  // all the tests draw on
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(screen, &all, white);
        DeleteObject(white);
        EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    }
    static COLORREF ScreenAt(int x, int y) {
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return colour;
    }
    static int Kind(HWND window, RECT* box) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const int kind = GetUpdateRgn(window, region, FALSE);
        GetRgnBox(region, box);
        DeleteObject(region);
        return kind;
    }
    HBRUSH blue_ = nullptr;
};

}  // namespace

TEST_F(PaintModel, UpdateRegionsHoldThePartsInvalidatedAndLoseThePartsValidated) {
    HWND w = Make(nullptr, {0, 0, 100, 100});
    plat::PumpUntilIdle();
    RECT box;
    EXPECT_EQ(Kind(w, &box), NULLREGION);

    // Two separate parts make one region of two rectangles, the part outside the window cut.
    const RECT a{10, 10, 20, 20}, b{50, 50, 200, 200};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    EXPECT_EQ(Kind(w, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 100);

    // Validating one of them leaves the other; a part of a part leaves the rest of it.
    ValidateRect(w, &a);
    EXPECT_EQ(Kind(w, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 50);
    HRGN corner = CreateRectRgn(50, 50, 60, 60);
    ValidateRgn(w, corner);
    EXPECT_EQ(Kind(w, &box), COMPLEXREGION);
    EXPECT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_EQ(box.left, 50);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &box, FALSE));

    // A region invalidates exactly its own points.
    InvalidateRgn(w, corner, FALSE);
    EXPECT_EQ(Kind(w, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 60);
    DeleteObject(corner);
}

TEST_F(PaintModel, AParentShareItsInvalidationWithTheChildrenItCoversUnlessItClipsThem) {
    struct Case {
        DWORD parentStyle;
        UINT flags;  // RedrawWindow's, or 0 for InvalidateRect
        bool childInvalid;
    };
    const Case cases[] = {
        {WS_VISIBLE, 0, true},
        {WS_VISIBLE | WS_CLIPCHILDREN, 0, false},
        {WS_VISIBLE | WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
        {WS_VISIBLE, RDW_INVALIDATE | RDW_NOCHILDREN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentStyle | c.flags);
        HWND parent = Make(nullptr, {0, 0, 100, 100}, c.parentStyle);
        HWND covered = Make(parent, {10, 10, 40, 40});
        HWND elsewhere = Make(parent, {60, 60, 90, 90});
        plat::PumpUntilIdle();
        const RECT part{0, 0, 20, 20};
        if (c.flags)
            RedrawWindow(parent, &part, nullptr, c.flags);
        else
            InvalidateRect(parent, &part, FALSE);
        RECT box;
        EXPECT_EQ(GetUpdateRect(covered, &box, FALSE), c.childInvalid ? TRUE : FALSE);
        if (c.childInvalid) {
            // The child's part, in its own coordinates.
            EXPECT_EQ(box.left, 0);
            EXPECT_EQ(box.right, 10);
            EXPECT_EQ(box.bottom, 10);
        }
        EXPECT_FALSE(GetUpdateRect(elsewhere, &box, FALSE));
        DestroyWindow(parent);
    }
}

TEST_F(PaintModel, ThePumpPaintsAfterTheQueuedMessagesOncePerWindowParentsFirst) {
    HWND parent = Make(nullptr, {0, 0, 100, 100});
    HWND child = Make(parent, {10, 10, 40, 40});
    HWND hidden = Make(parent, {50, 50, 60, 60}, 0);
    plat::PumpUntilIdle();
    g_seen.clear();
    InvalidateRect(parent, nullptr, FALSE);
    InvalidateRect(child, nullptr, FALSE);
    InvalidateRect(hidden, nullptr, FALSE);
    PostMessageW(child, WM_APP, 0, 0);
    PostMessageW(parent, WM_APP, 0, 0);
    plat::PumpUntilIdle();
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : g_seen)
        if (s.message == WM_APP || s.message == WM_PAINT) order.emplace_back(s.window, s.message);
    const std::vector<std::pair<HWND, UINT>> expected{
        {child, WM_APP}, {parent, WM_APP}, {parent, WM_PAINT}, {child, WM_PAINT}};
    EXPECT_EQ(order, expected);
    // A hidden window keeps its region until it shows.
    EXPECT_TRUE(GetUpdateRect(hidden, nullptr, FALSE));
    EXPECT_EQ(Count(hidden, WM_PAINT), 0u);
}

TEST_F(PaintModel, APaintThatNeverValidatesIsNotSentAgainUntilTheQueueWasIdle) {
    HWND w = Make(nullptr, {0, 0, 50, 50});
    plat::PumpUntilIdle();
    g_seen.clear();
    g_paint = PaintDoes::Nothing;
    InvalidateRect(w, nullptr, FALSE);
    // A layer that sends it again would hand out a paint on every look: ten looks at most.
    MSG msg;
    for (int look = 0; look < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++look)
        DispatchMessageW(&msg);
    EXPECT_EQ(Count(w, WM_PAINT), 1u);
    EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));

    // Once the queue has been idle, or the window is invalidated again, it comes once more.
    PostMessageW(w, WM_APP, 0, 0);
    EXPECT_EQ(plat::PumpUntilIdle(), 2u);
    EXPECT_EQ(Count(w, WM_PAINT), 2u);
    g_paint = PaintDoes::Validate;
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(plat::PumpUntilIdle(), 1u);
    EXPECT_EQ(Count(w, WM_PAINT), 3u);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    EXPECT_EQ(plat::PumpUntilIdle(), 0u);
}

TEST_F(PaintModel, UpdateWindowInsideTheWindowsOwnPaintSendsNoOther) {
    HWND w = Make(nullptr, {0, 0, 50, 50});
    plat::PumpUntilIdle();
    g_seen.clear();
    g_paint = PaintDoes::UpdateFirst;
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_EQ(g_deepest, 1);
    EXPECT_EQ(Count(w, WM_PAINT), 1u);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    // Nothing left for the pump, and nothing more for UpdateWindow.
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_EQ(plat::PumpUntilIdle(), 0u);
    EXPECT_EQ(Count(w, WM_PAINT), 1u);
}

TEST_F(PaintModel, BeginPaintErasesFirstAndDrawsOnlyInsideTheUpdateRegion) {
    ClearScreen();
    HWND w = Make(nullptr, {100, 100, 150, 150});
    plat::PumpUntilIdle();
    ClearScreen();
    g_seen.clear();
    g_paint = PaintDoes::FillRed;
    const RECT a{0, 0, 10, 10}, b{20, 20, 30, 30};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    plat::PumpUntilIdle();
    EXPECT_EQ(Count(w, WM_ERASEBKGND), 0u);
    EXPECT_EQ(g_lastPaint.rcPaint.left, 0);
    EXPECT_EQ(g_lastPaint.rcPaint.right, 30);
    EXPECT_EQ(ScreenAt(105, 105), kRed);
    EXPECT_EQ(ScreenAt(115, 115), kWhite);  // inside the box, outside the region
    EXPECT_EQ(ScreenAt(125, 125), kRed);
    EXPECT_EQ(ScreenAt(140, 140), kWhite);

    // With erasing, WM_ERASEBKGND comes first on the paint's own context, and the class's brush
    // fills the region.
    ClearScreen();
    g_paint = PaintDoes::Validate;
    g_seen.clear();
    InvalidateRect(w, &b, TRUE);
    plat::PumpUntilIdle();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_PAINT);
    EXPECT_EQ(g_seen[1].message, WM_ERASEBKGND);
    EXPECT_EQ(g_erasedWith, g_lastPaint.hdc);
    EXPECT_FALSE(g_lastPaint.fErase);
    EXPECT_EQ(ScreenAt(125, 125), kBlue);
    EXPECT_EQ(ScreenAt(105, 105), kWhite);
}

TEST_F(PaintModel, AClipRegionSelectedInAPaintNarrowsTheUpdateRegionAndThePicture) {
    ClearScreen();
    HWND w = Make(nullptr, {100, 100, 150, 150});
    plat::PumpUntilIdle();
    ClearScreen();
    g_paint = PaintDoes::FillRedInTwoColumns;
    const RECT top{0, 0, 50, 25};
    InvalidateRect(w, &top, FALSE);
    plat::PumpUntilIdle();
    struct Point {
        int x, y;
        COLORREF colour;
    } const points[] = {
        {105, 105, kRed},    // left column, updated
        {145, 105, kRed},    // right column, updated
        {125, 105, kWhite},  // between the columns
        {105, 135, kWhite},  // left column, outside the update region
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.x * 1000 + p.y);
        EXPECT_EQ(ScreenAt(p.x, p.y), p.colour);
    }
    // The window's picture paints it whole: both columns from top to bottom, the class brush
    // between them.
    HDC picture = plat::PaintWindow(w);
    ASSERT_NE(picture, nullptr);
    plat::Picture read;
    ASSERT_TRUE(plat::ReadPicture(picture, &read));
    DeleteDC(picture);
    EXPECT_EQ(read.At(5, 45), kRed);
    EXPECT_EQ(read.At(45, 5), kRed);
    EXPECT_EQ(read.At(25, 45), kBlue);
}

TEST_F(PaintModel, ClipRegionsCombineByTheirModes) {
    ClearScreen();
    HWND w = Make(nullptr, {100, 100, 150, 150});
    plat::PumpUntilIdle();
    HRGN a = CreateRectRgn(0, 0, 20, 10);   // holds (5, 5) and (15, 5)
    HRGN b = CreateRectRgn(10, 0, 30, 10);  // holds (15, 5) and (25, 5)
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{0, 0, 50, 50};
    struct Case {
        int mode;
        int kind;
        bool onlyA, both, onlyB;
    } const cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false}, {RGN_OR, SIMPLEREGION, true, true, true},
        {RGN_XOR, COMPLEXREGION, true, false, true}, {RGN_DIFF, SIMPLEREGION, true, false, false},
        {RGN_COPY, SIMPLEREGION, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearScreen();
        HDC dc = GetDC(w);
        ASSERT_EQ(SelectClipRgn(dc, a), SIMPLEREGION);
        EXPECT_EQ(ExtSelectClipRgn(dc, b, c.mode), c.kind);
        FillRect(dc, &all, red);
        ReleaseDC(w, dc);
        EXPECT_EQ(ScreenAt(105, 105), c.onlyA ? kRed : kWhite);
        EXPECT_EQ(ScreenAt(115, 105), c.both ? kRed : kWhite);
        EXPECT_EQ(ScreenAt(125, 105), c.onlyB ? kRed : kWhite);
        EXPECT_EQ(ScreenAt(135, 105), kWhite);
    }

    // A blt through a clip of two rectangles combines each pixel inside once and none outside,
    {
        ClearScreen();
        HDC dc = GetDC(w);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 50, 50);
        HGDIOBJ old = SelectObject(memory, bitmap);
        FillRect(memory, &all, red);
        SelectClipRgn(dc, a);
        ASSERT_EQ(ExtSelectClipRgn(dc, b, RGN_XOR), COMPLEXREGION);
        BitBlt(dc, 0, 0, 50, 50, memory, 0, 0, SRCINVERT);
        // and an inversion of the destination through the same clip turns it back to red
        PatBlt(dc, 0, 0, 50, 50, DSTINVERT);
        ReleaseDC(w, dc);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EXPECT_EQ(ScreenAt(105, 105), kRed);  // white XOR red, inverted
        EXPECT_EQ(ScreenAt(115, 105), kWhite);
        EXPECT_EQ(ScreenAt(125, 105), kRed);
        EXPECT_EQ(ScreenAt(105, 115), kWhite);
        EXPECT_EQ(ScreenAt(135, 105), kWhite);
    }

    // A refused call leaves the clip; SaveDC keeps it and a null region removes it.
    ClearScreen();
    HDC dc = GetDC(w);
    SelectClipRgn(dc, a);
    EXPECT_EQ(ExtSelectClipRgn(dc, b, 9), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(SelectClipRgn(dc, reinterpret_cast<HRGN>(8)), ERROR);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    const int saved = SaveDC(dc);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    EXPECT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 8, 8), SIMPLEREGION);
    FillRect(dc, &all, red);
    EXPECT_EQ(ScreenAt(105, 105), kRed);
    EXPECT_EQ(ScreenAt(109, 105), kWhite);
    EXPECT_EQ(ScreenAt(115, 105), kWhite);
    SelectClipRgn(dc, nullptr);
    FillRect(dc, &all, red);
    EXPECT_EQ(ScreenAt(145, 145), kRed);
    ReleaseDC(w, dc);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(red);
}

TEST_F(PaintModel, WindowContextsDrawWhereTheWindowShows) {
    ClearScreen();
    HWND parent = Make(nullptr, {100, 100, 200, 200}, WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = Make(parent, {80, 10, 130, 40});  // half outside its parent
    plat::PumpUntilIdle();
    ClearScreen();
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{0, 0, 500, 500};
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    FillRect(dc, &all, red);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(ScreenAt(185, 115), kRed);    // the child, inside its parent
    EXPECT_EQ(ScreenAt(205, 115), kWhite);  // the child, outside its parent
    EXPECT_EQ(ScreenAt(185, 145), kWhite);  // the parent, below the child

    // A parent that clips its children leaves them alone; one that does not, draws over them.
    ClearScreen();
    dc = GetDC(parent);
    FillRect(dc, &all, red);
    ReleaseDC(parent, dc);
    EXPECT_EQ(ScreenAt(185, 115), kWhite);
    EXPECT_EQ(ScreenAt(150, 150), kRed);
    EXPECT_EQ(ScreenAt(250, 250), kWhite);
    ClearScreen();
    dc = GetDCEx(parent, nullptr, 0);
    FillRect(dc, &all, red);
    ReleaseDC(parent, dc);
    EXPECT_EQ(ScreenAt(185, 115), kWhite);  // the style holds for GetDCEx as well
    HRGN keep = CreateRectRgn(0, 0, 10, 10);
    ClearScreen();
    dc = GetDCEx(parent, keep, DCX_INTERSECTRGN);
    FillRect(dc, &all, red);
    ReleaseDC(parent, dc);
    EXPECT_EQ(ScreenAt(105, 105), kRed);
    EXPECT_EQ(ScreenAt(115, 115), kWhite);
    DeleteObject(keep);
    DeleteObject(red);
}

TEST_F(PaintModel, BadHandlesAndReleasesAreRefusedWithoutHarm) {
    HWND w = Make(nullptr, {0, 0, 50, 50});
    HWND other = Make(nullptr, {60, 0, 90, 50});
    plat::PumpUntilIdle();

    // A context goes back once, to its own window, from its own thread.
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ReleaseDC(other, dc), 0);
    int fromThread = -1;
    std::thread([&] { fromThread = ReleaseDC(w, dc); }).join();
    EXPECT_EQ(fromThread, 0);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);  // no longer a context

    // A paint's context ended twice.
    InvalidateRect(w, nullptr, FALSE);
    PAINTSTRUCT paint;
    ASSERT_NE(BeginPaint(w, &paint), nullptr);
    EXPECT_TRUE(EndPaint(w, &paint));
    EXPECT_TRUE(EndPaint(w, &paint));

    // A destroyed window: nothing to invalidate, update or paint, no context.
    DestroyWindow(w);
    SetLastError(0);
    EXPECT_FALSE(InvalidateRect(w, nullptr, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(ValidateRect(w, nullptr));
    EXPECT_FALSE(UpdateWindow(w));
    EXPECT_FALSE(RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(BeginPaint(w, &paint), nullptr);
    EXPECT_EQ(GetDC(w), nullptr);
    EXPECT_EQ(GetUpdateRgn(w, nullptr, FALSE), ERROR);
    // A region handle that is none.
    EXPECT_FALSE(InvalidateRgn(other, reinterpret_cast<HRGN>(0x1234), FALSE));
    EXPECT_EQ(plat::PumpUntilIdle(), 0u);
}
