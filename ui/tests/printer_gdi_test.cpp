// An application's GDI on a printer's context with the real renderer behind it: paths built
// between BeginPath and EndPath, pens of ExtCreatePen, brushes and DIBs reach the driver as its
// drawing entries, which take them; what a context cannot do is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printer_context_fixture.h"
#include "win/gdi_print.h"

namespace {

class PrinterGdi : public PrinterContextTest {
  protected:
    void SetUp() override {
        PrinterContextTest::SetUp();
        dc_ = Create();
        ASSERT_NE(dc_, nullptr);
        DOCINFOW doc{sizeof doc, u"Drawing", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc_, &doc), 0) << Steps();
        ASSERT_GT(StartPage(dc_), 0);
        steps_.clear();
    }
    void TearDown() override {
        if (dc_) {
            EndDoc(dc_);
            DeleteDC(dc_);
        }
        PrinterContextTest::TearDown();
    }
    // The driver entries the context called since the last look, with their answers.
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (const std::string& s : steps_)
            if (s.rfind("Drv", 0) == 0 && s.rfind("DrvDocumentEvent", 0) != 0) entries.push_back(s);
        steps_.clear();
        return entries;
    }
    bool Triangle() {
        const POINT curve[3] = {{400, 100}, {500, 300}, {300, 300}};
        return BeginPath(dc_) && MoveToEx(dc_, 100, 100, nullptr) && LineTo(dc_, 300, 100) &&
               PolyBezierTo(dc_, curve, 3) && CloseFigure(dc_) && EndPath(dc_);
    }

    HDC dc_ = nullptr;
};

TEST_F(PrinterGdi, PathsPensAndBrushesBecomeTheDriversPathCalls) {
    const DWORD dashes[] = {20, 10};
    const LOGBRUSH solid{BS_SOLID, RGB(0, 0, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &solid,
                            2, dashes);
    ASSERT_NE(pen, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HGDIOBJ oldBrush = SelectObject(dc_, hatch);
    EXPECT_EQ(SetPolyFillMode(dc_, WINDING), ALTERNATE);

    ASSERT_TRUE(Triangle());
    EXPECT_TRUE(StrokeAndFillPath(dc_));
    // The path is used up by the call that took it.
    EXPECT_FALSE(FillPath(dc_));
    ASSERT_TRUE(Triangle());
    EXPECT_TRUE(FillPath(dc_));
    ASSERT_TRUE(Triangle());
    EXPECT_TRUE(StrokePath(dc_));
    // Outside a path a line is stroked at once.
    MoveToEx(dc_, 10, 10, nullptr);
    EXPECT_TRUE(LineTo(dc_, 200, 10));
    // A path as the clip of what follows.
    ASSERT_TRUE(Triangle());
    EXPECT_TRUE(SelectClipPath(dc_, RGN_COPY));
    EXPECT_TRUE(Ellipse(dc_, 100, 100, 300, 200));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"DrvStrokeAndFillPath answered 1", "DrvFillPath answered 1",
                                        "DrvStrokePath answered 1", "DrvStrokePath answered 1",
                                        "DrvStrokeAndFillPath answered 1"}));
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(pen);
    DeleteObject(hatch);
}

TEST_F(PrinterGdi, DibsGoToTheBltEntriesByHowTheyAreDrawn) {
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    const WORD pixels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // two rows of two, word-aligned
    const auto* bitmap = reinterpret_cast<const BITMAPINFO*>(&info);
    EXPECT_EQ(SetDIBitsToDevice(dc_, 10, 10, 2, 2, 0, 0, 0, 2, pixels, bitmap, DIB_RGB_COLORS), 2);
    EXPECT_EQ(
        StretchDIBits(dc_, 10, 10, 40, 40, 0, 0, 2, 2, pixels, bitmap, DIB_RGB_COLORS, SRCCOPY), 2);
    // Masks of no format the driver knows are refused.
    info.masks[0] = 0xF0F0;
    EXPECT_EQ(
        StretchDIBits(dc_, 10, 10, 40, 40, 0, 0, 2, 2, pixels, bitmap, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"DrvCopyBits answered 1", "DrvStretchBlt answered 1"}));
}

TEST_F(PrinterGdi, PathCallsOutOfOrderOrOffAPrinterAreRefused) {
    EXPECT_FALSE(EndPath(dc_));
    EXPECT_FALSE(CloseFigure(dc_));
    EXPECT_FALSE(StrokePath(dc_));
    const POINT curve[2] = {{1, 1}, {2, 2}};
    ASSERT_TRUE(BeginPath(dc_));
    EXPECT_FALSE(PolyBezierTo(dc_, curve, 2));  // curves come in threes
    EXPECT_FALSE(FillPath(dc_));                // the path is still open
    ASSERT_TRUE(EndPath(dc_));
    EXPECT_FALSE(FillPath(dc_));  // nothing drawn in it
    EXPECT_FALSE(SelectClipPath(dc_, 1));
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr);
    EXPECT_TRUE(Entries().empty());
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(BeginPath(memory));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    DeleteDC(memory);
}

}  // namespace
