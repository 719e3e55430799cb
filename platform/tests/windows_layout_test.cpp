// Right-to-left layouts: a mirrored context counts its columns from its right edge (shapes and
// pictures come out mirrored, text still reads left to right), a window of WS_EX_LAYOUTRTL
// paints through such contexts and places its children mirrored, and children take the layout
// of their parent unless it keeps it with WS_EX_NOINHERITLAYOUT.
#include <windows.h>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/windows_script.h"
#include "win/gdi_dc.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

LRESULT CALLBACK FilledRed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH red = CreateSolidBrush(kRed);
    // The left third only: mirrored, it lies at the right.
    client.right /= 3;
    FillRect(dc, &client, red);
    DeleteObject(red);
    EndPaint(window, &paint);
    return 0;
}

class Layouts : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        screen_ = plat::CreateScreenDC(16, 16);
        WNDCLASSW cls{};
        cls.lpfnWndProc = FilledRed;
        cls.lpszClassName = u"FilledRed";
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_NE(RegisterClassW(&cls), 0);
    }
    void TearDown() override {
        DeleteDC(screen_);
        MachineTest::TearDown();
    }
    static plat::Picture Read(HDC dc) {
        plat::Picture picture;
        EXPECT_TRUE(plat::ReadPicture(dc, &picture));
        return picture;
    }
    HDC screen_ = nullptr;
};

TEST_F(Layouts, AMirroredContextCountsFromItsRightEdgeAndMirrorsPictures) {
    HDC memory = CreateCompatibleDC(screen_);
    HBITMAP target = CreateCompatibleBitmap(screen_, 10, 2);
    SelectObject(memory, target);
    PatBlt(memory, 0, 0, 10, 2, WHITENESS);
    EXPECT_EQ(GetLayout(memory), 0u);
    EXPECT_EQ(SetLayout(memory, LAYOUT_RTL), 0u);
    EXPECT_EQ(GetLayout(memory), LAYOUT_RTL);

    SetPixel(memory, 0, 0, kRed);
    EXPECT_EQ(GetPixel(memory, 0, 0), kRed);  // the caller's own count
    HBRUSH blue = CreateSolidBrush(kBlue);
    const RECT first{1, 0, 3, 1};
    FillRect(memory, &first, blue);
    // A picture of red then blue comes out blue then red.
    HDC source = CreateCompatibleDC(screen_);
    HBITMAP pair = CreateCompatibleBitmap(screen_, 2, 1);
    SelectObject(source, pair);
    SetPixel(source, 0, 0, kRed);
    SetPixel(source, 1, 0, kBlue);
    ASSERT_TRUE(BitBlt(memory, 0, 1, 2, 1, source, 0, 0, SRCCOPY));
    RECT box{};
    GetClipBox(memory, &box);
    EXPECT_EQ(box.right, 10);

    const plat::Picture p = Read(memory);  // the pixels as they lie
    EXPECT_EQ(p.At(9, 0), kRed);
    EXPECT_EQ(p.At(8, 0), kBlue);
    EXPECT_EQ(p.At(7, 0), kBlue);
    EXPECT_EQ(p.At(6, 0), kWhite);
    EXPECT_EQ(p.At(0, 0), kWhite);
    EXPECT_EQ(p.At(9, 1), kRed);
    EXPECT_EQ(p.At(8, 1), kBlue);

    // Kept orientation: the picture reads red then blue where the mirror puts it.
    SetLayout(memory, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    ASSERT_TRUE(BitBlt(memory, 4, 1, 2, 1, source, 0, 0, SRCCOPY));
    const plat::Picture kept = Read(memory);
    EXPECT_EQ(kept.At(4, 1), kRed);
    EXPECT_EQ(kept.At(5, 1), kBlue);
    // A mirrored source is read in its own count: copied between two mirrored contexts, a
    // picture keeps its looks.
    SetLayout(memory, LAYOUT_RTL);
    SetLayout(source, LAYOUT_RTL);  // its red stands at its column 1 now
    ASSERT_TRUE(BitBlt(memory, 2, 1, 2, 1, source, 0, 0, SRCCOPY));
    const plat::Picture copied = Read(memory);
    EXPECT_EQ(copied.At(6, 1), kRed);
    EXPECT_EQ(copied.At(7, 1), kBlue);

    EXPECT_EQ(SetLayout(memory, 0), LAYOUT_RTL);
    SetPixel(memory, 0, 0, kBlue);
    EXPECT_EQ(Read(memory).At(0, 0), kBlue);
    EXPECT_EQ(SetLayout(reinterpret_cast<HDC>(8), LAYOUT_RTL), GDI_ERROR);
    EXPECT_EQ(GetLayout(reinterpret_cast<HDC>(8)), GDI_ERROR);
    DeleteDC(source);
    DeleteDC(memory);
    DeleteObject(pair);
    DeleteObject(target);
    DeleteObject(blue);
}

TEST_F(Layouts, TextInAMirroredContextReadsAsEverWhereTheMirrorPutsIt) {
    const auto draw = [&](DWORD layout) {
        HDC memory = CreateCompatibleDC(screen_);
        HBITMAP target = CreateCompatibleBitmap(screen_, 60, 20);
        SelectObject(memory, target);
        PatBlt(memory, 0, 0, 60, 20, WHITENESS);
        SetLayout(memory, layout);
        TextOutW(memory, 0, 0, u"Lg", 2);
        SIZE extent{};
        GetTextExtentPoint32W(memory, u"Lg", 2, &extent);
        plat::Picture p = Read(memory);
        DeleteDC(memory);
        DeleteObject(target);
        return std::make_pair(p, static_cast<int>(extent.cx));
    };
    const auto [plain, width] = draw(0);
    const auto [mirrored, same] = draw(LAYOUT_RTL);
    ASSERT_EQ(width, same);
    ASSERT_GT(width, 4);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int u = 0; u < width; ++u) {
            EXPECT_EQ(mirrored.At(60 - width + u, y), plain.At(u, y)) << u << "," << y;
            inked += plain.At(u, y) == kBlack;
        }
    EXPECT_GT(inked, 10);
    for (int y = 0; y < 20; ++y)  // nothing where the text would stand unmirrored
        EXPECT_EQ(mirrored.At(0, y), kWhite);
}

TEST_F(Layouts, ARightToLeftWindowPlacesItsChildrenMirroredWhichTakeItsLayout) {
    HWND parent = CreateWindowExW(WS_EX_LAYOUTRTL, u"FilledRed", u"", WS_POPUP | WS_VISIBLE, 100,
                                  100, 90, 40, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"FilledRed", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20,
                                 parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent && child);
    EXPECT_TRUE(GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    HDC dc = GetDC(child);
    EXPECT_EQ(GetLayout(dc), LAYOUT_RTL);
    ReleaseDC(child, dc);

    HDC picture = plat::PaintWindow(parent);
    ASSERT_NE(picture, nullptr);
    const plat::Picture p = Read(picture);
    DeleteDC(picture);
    // The parent's left third (0-30) lies at its right (60-90); the child, at 10-40 from the
    // right edge, lies at 50-80 and its own left third (0-10) at its right (70-80).
    struct Point {
        int x, y;
        COLORREF colour;
    } const points[] = {
        {85, 2, kRed},    {5, 2, kWhite},   {45, 2, kWhite},  // the parent, above the child
        {75, 20, kRed},   {55, 20, kWhite},                   // the child
        {15, 20, kWhite},                                     // where the child would stand
    };
    for (const Point& at : points) {
        SCOPED_TRACE(at.x);
        EXPECT_EQ(p.At(at.x, at.y), at.colour);
    }

    // The child's own picture: its left third at its right.
    picture = plat::PaintWindow(child);
    ASSERT_NE(picture, nullptr);
    const plat::Picture own = Read(picture);
    DeleteDC(picture);
    ASSERT_EQ(own.width, 30);
    EXPECT_EQ(own.At(25, 10), kRed);
    EXPECT_EQ(own.At(5, 10), kWhite);

    // A parent that keeps its layout has children of the usual layout.
    HWND keeper =
        CreateWindowExW(WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT, u"FilledRed", u"",
                        WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND plain = CreateWindowExW(0, u"FilledRed", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, keeper,
                                 nullptr, nullptr, nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(plain, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    dc = GetDC(plain);
    EXPECT_EQ(GetLayout(dc), 0u);
    ReleaseDC(plain, dc);
}

}  // namespace
