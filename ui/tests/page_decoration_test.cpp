// Watermarks and annotation lines as the printer prints them: a job through an application's
// printer context with a text watermark centred on the printable area and the user and
// document annotation on one line at the page's top left, rendered by the real PCL XL
// interpreter.
// Where each lands is compared with a reference drawn apart from the driver: the same texts
// drawn with FreeType on a screen context where the decoration rules place them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bitmap_fixture.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "plat/clock.h"
#include "plat/gdi_dc.h"
#include "plat/spooler.h"
#include "printer_context_fixture.h"
#include "spool_jobs.h"
#include "ui/library/page_decoration.h"

namespace {

constexpr int kRenderDpi = 100;
constexpr COLORREF kWatermarkColour = RGB(255, 0, 0);
constexpr COLORREF kAnnotationColour = RGB(0, 0, 255);
constexpr WORD kStampFrame = 0x012E;
constexpr WORD kStampLayout = 0x012F;
constexpr WORD kStampTextFont = 0x0130;
constexpr WORD kAnnotationColourSetting = 0x0175;
constexpr WORD kCentreMiddle = 0x202;
constexpr WORD kLeftTop = 0x101;
constexpr WORD kStampImageScale = 0x0740;
constexpr LONG kWatermarkPoints = 72;
constexpr LONG kAnnotationPoints = 14;
constexpr char16_t kFace[] = u"DejaVu Sans";
// Two rasterisers and two font paths: a box may differ by this fraction of the sheet's side
// in place, and by this fraction of its own size.
constexpr double kPlaceBound = 0.015;
constexpr double kSizeBound = 0.12;

struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    double CentreX() const { return (left + right) / 2.0; }
    double CentreY() const { return (top + bottom) / 2.0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The pixels whose colour leans to the wanted primary: ink of that decoration alone.
Box InkOf(const plat::Picture& picture, COLORREF colour) {
    Box box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const COLORREF c = picture.At(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            const bool red = r > 160 && g < 120 && b < 120;
            const bool blue = b > 160 && r < 120 && g < 120;
            if ((colour == kWatermarkColour && red) || (colour == kAnnotationColour && blue)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

LOGFONTW FontOf(LONG height, LONG weight) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    std::copy(std::begin(kFace), std::end(kFace), font.lfFaceName);
    return font;
}

class PageDecoration : public PrinterContextTest {
  protected:
    // A white sheet of `width` by `height` pixels to draw the reference on, as large as the
    // printed page's picture is painted; null when it cannot be made.
    static HDC BlankSheet(int width, int height, const plat::Picture& printed) {
        HDC screen = plat::CreateScreenDC(width, height);
        if (!screen) return nullptr;
        RECT all{0, 0, printed.width, printed.height};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(screen, &all, white);
        DeleteObject(white);
        SetBkMode(screen, TRANSPARENT);
        return screen;
    }
    // The spool job's first page as the interpreter renders it at kRenderDpi.
    // The printable area and the sheet of a printer's context, in its pixels.
    struct Sheet {
        int dpi, offsetX, offsetY, width, height, sheetWidth, sheetHeight;
    };
    static Sheet SheetOf(HDC dc) {
        return {GetDeviceCaps(dc, LOGPIXELSX),      GetDeviceCaps(dc, PHYSICALOFFSETX),
                GetDeviceCaps(dc, PHYSICALOFFSETY), GetDeviceCaps(dc, HORZRES),
                GetDeviceCaps(dc, VERTRES),         GetDeviceCaps(dc, PHYSICALWIDTH),
                GetDeviceCaps(dc, PHYSICALHEIGHT)};
    }
    // Starts the document "Report" and its page, whose own content is a grey polygon; the job's
    // id, 0 when the document or the page did not start.
    static int StartReport(HDC dc, const POINT (&shape)[4]) {
        DOCINFOW doc{sizeof doc, u"Report", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &doc);
        if (job <= 0 || StartPage(dc) <= 0) return 0;
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        HGDIOBJ oldBrush = SelectObject(dc, grey);
        EXPECT_TRUE(Polygon(dc, shape, 4));
        SelectObject(dc, oldBrush);
        DeleteObject(grey);
        return job;
    }
    // Prints the document "Report" of one page whose own content is a small grey square.
    void PrintReportPage() {
        HDC dc = Create();
        ASSERT_NE(dc, nullptr);
        ASSERT_GT(StartReport(dc, {{100, 100}, {400, 100}, {400, 400}, {100, 400}}), 0) << Steps();
        ASSERT_GT(EndPage(dc), 0) << Steps();
        ASSERT_GT(EndDoc(dc), 0) << Steps();
        DeleteDC(dc);
    }
    bool RenderJob(const char* render, DWORD job, plat::Picture* page) {
        const std::vector<BYTE> bytes = SpoolJobBytes(job);
        if (bytes.empty()) return false;
        const std::string stream = Root() + "/decorated.pxl", png = Root() + "/decorated-%d.png";
        std::ofstream(stream, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::string command = std::string("\"") + render + "\" \"" + stream + "\" \"" + png +
                                    "\" " + std::to_string(kRenderDpi) + " png16m 2>\"" + Root() +
                                    "/report.txt\"";
        if (std::system(command.c_str()) != 0) return false;
        if (const char* keep = std::getenv("VQ_KEEP_RASTERS"))
            std::ofstream(std::string(keep) + "/" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                              ".png",
                          std::ios::binary)
                << std::ifstream(Root() + "/decorated-1.png", std::ios::binary).rdbuf();
        return plat::ReadPng(Root() + "/decorated-1.png", page);
    }
    void SetUp() override {
        PrinterContextTest::SetUp();
        SetText(setting::kStampName, u"Draft");
        SetText(setting::kStampText, u"DRAFT");
        Set(setting::kStampColor, static_cast<LONG>(kWatermarkColour));
        Set(kStampFrame, 0);
        Set(kStampLayout, kCentreMiddle);
        Set(setting::kStampInFront, 0);
        LOGFONTW watermark = FontOf(kWatermarkPoints, FW_BOLD);
        SetFont(kStampTextFont, watermark);
        // The user name and the document name on one line at the top left.
        Set(setting::kAnnotationSwitchFirst, 1);
        Set(setting::kAnnotationSwitchFirst + 2, 1);
        Set(setting::kAnnotationValueFirst, kLeftTop);
        Set(setting::kAnnotationValueFirst + 2, kLeftTop);
        LOGFONTW annotation = FontOf(kAnnotationPoints, FW_NORMAL);
        SetFont(setting::kStampFont, annotation);
        Set(kAnnotationColourSetting, static_cast<LONG>(kAnnotationColour));
    }
};

TEST_F(PageDecoration, TheInterpreterPrintsTheWatermarkAndTheAnnotationWhereTheyArePlaced) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const auto [dpi, offsetX, offsetY, width, height, sheetWidth, sheetHeight] = SheetOf(dc);
    ASSERT_GT(dpi, 0);
    // The page's own content: a grey square in the middle of the sheet's lower half.
    const int job = StartReport(dc, {{width / 2 - 300, height - 1500},
                                     {width / 2 + 300, height - 1500},
                                     {width / 2 + 300, height - 900},
                                     {width / 2 - 300, height - 900}});
    ASSERT_GT(job, 0) << Steps();
    ASSERT_GT(EndPage(dc), 0) << Steps();
    ASSERT_GT(EndDoc(dc), 0) << Steps();
    DeleteDC(dc);
    // Every drawing call reached the renderer and was taken.
    for (const std::string& s : steps_) {
        EXPECT_EQ(s.find("left out"), std::string::npos) << s;
        if (s.rfind("Drv", 0) == 0 && s.rfind("DrvDocumentEvent", 0) != 0) {
            EXPECT_EQ(s.find("answered 0"), std::string::npos) << s;
        }
    }

    plat::Picture printed;
    ASSERT_TRUE(RenderJob(render, static_cast<DWORD>(job), &printed));

    // The reference: the sheet at the render's resolution, the watermark centred on the
    // printable area (its area flag is set), the annotation line at the top left of the page's
    // extents (an annotation's area flag is never set).
    const double scale = static_cast<double>(kRenderDpi) / dpi;
    HDC screen = BlankSheet(static_cast<int>(sheetWidth * scale),
                            static_cast<int>(sheetHeight * scale), printed);
    ASSERT_NE(screen, nullptr);
    LOGFONTW big = FontOf(-kWatermarkPoints * kRenderDpi / 72, FW_BOLD);
    HFONT bigFont = CreateFontIndirectW(&big);
    HGDIOBJ old = SelectObject(screen, bigFont);
    SetTextColor(screen, kWatermarkColour);
    SetTextAlign(screen, TA_CENTER | TA_BASELINE);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    const double centreX = (offsetX + width / 2.0) * scale,
                 centreY = (offsetY + height / 2.0) * scale;
    TextOutW(screen, static_cast<int>(centreX),
             static_cast<int>(centreY + (metrics.tmAscent - metrics.tmDescent) / 2.0), u"DRAFT", 5);
    SelectObject(screen, old);
    DeleteObject(bigFont);
    WCHAR user[257] = {};
    DWORD size = 257;
    GetUserNameW(user, &size);
    const std::u16string line = std::u16string(user) + u" : Report";
    LOGFONTW small = FontOf(-kAnnotationPoints * kRenderDpi / 72, FW_NORMAL);
    HFONT smallFont = CreateFontIndirectW(&small);
    old = SelectObject(screen, smallFont);
    SetTextColor(screen, kAnnotationColour);
    SetTextAlign(screen, TA_LEFT | TA_TOP);
    TextOutW(screen, 0, 0, line.c_str(), static_cast<int>(line.size()));
    SelectObject(screen, old);
    DeleteObject(smallFont);
    plat::Picture reference;
    ASSERT_TRUE(plat::ReadPicture(screen, &reference));
    DeleteDC(screen);
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
        plat::WritePng(reference, std::string(keep) + "/decoration-reference.png");
        plat::WritePng(printed, std::string(keep) + "/decoration-printed.png");
    }

    for (COLORREF colour : {kWatermarkColour, kAnnotationColour}) {
        const Box want = InkOf(reference, colour), got = InkOf(printed, colour);
        const char* what = colour == kWatermarkColour ? "watermark" : "annotation";
        ASSERT_FALSE(want.Empty()) << what;
        ASSERT_FALSE(got.Empty()) << what << " not printed\n" << Steps();
        EXPECT_NEAR(got.left, want.left, kPlaceBound * printed.width) << what;
        EXPECT_NEAR(got.top, want.top, kPlaceBound * printed.height) << what;
        EXPECT_NEAR(got.Width(), want.Width(), kSizeBound * want.Width()) << what;
        EXPECT_NEAR(got.Height(), want.Height(), kSizeBound * want.Height()) << what;
    }
}

// A bitmap watermark: its file and scale belong to the device record, which the document's
// start loads from the printer's store, so that is where the printer's settings page leaves
// them. A 2 x 1 inch red bitmap at full scale lands centred on the printable area.
TEST_F(PageDecoration, TheInterpreterPrintsTheBitmapWatermarkCentred) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    // 200 x 100 pixels of 100 per inch, 24 bits, bottom-up rows of red.
    const std::string file = fixture::BitmapFile(200, 100, 3937, fixture::SizeField::kStated,
                                                 [](LONG, LONG) { return RGB(255, 0, 0); });
    WCHAR folder[MAX_PATH + 1] = {};
    const std::u16string name =
        std::u16string(folder, GetTempPathW(MAX_PATH, folder)) + u"watermark.bmp";
    ASSERT_NO_FATAL_FAILURE(fixture::WriteWholeFile(name, file));

    // No text: the file is drawn. Without EMF spooling, whose jobs leave a file alone out.
    SetText(setting::kStampText, u"");
    Set(setting::kEmfSpooling, 0);
    std::vector<BYTE> container(devmode_.begin(), devmode_.begin() + kSettingsContainerSize);
    BYTE* device = container.data() + kDriverDevmodeSize;
    ASSERT_EQ(Prd_BuildDefaultDeviceRecord(printer_, device), 1);
    ASSERT_EQ(Ddm_SetValueOfType(container.data(), printerRecord_.data(), setting::kStampImage,
                                 kDdmText, name.c_str()),
              kDdmOk);
    ASSERT_EQ(Ddm_SetValueOfType(container.data(), printerRecord_.data(), kStampImageScale,
                                 kDdmUint16, 1000),
              kDdmOk);
    std::u16string printerName = u"Office";
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(printerName.data(), &admin, &rights));
    ModelHandle* model = Ddd_OpenModel(admin);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Prd_SaveDocProp(admin, model, nullptr, 2, nullptr, 0, device, nullptr, 0), 1);
    Ddd_CloseModel(model);
    ClosePrinter(admin);

    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const auto [dpi, offsetX, offsetY, width, height, sheetWidth, sheetHeight] = SheetOf(dc);
    ASSERT_GT(dpi, 0);
    // The page's own content, grey, in a corner the watermark leaves free.
    const int job = StartReport(dc, {{100, 100}, {400, 100}, {400, 400}, {100, 400}});
    ASSERT_GT(job, 0) << Steps();
    ASSERT_GT(EndPage(dc), 0) << Steps();
    ASSERT_GT(EndDoc(dc), 0) << Steps();
    DeleteDC(dc);
    DeleteFileW(name.c_str());
    plat::Picture printed;
    ASSERT_TRUE(RenderJob(render, static_cast<DWORD>(job), &printed));

    // The reference box: the bitmap's own size at the render's resolution, centred on the
    // printable area.
    const double scale = static_cast<double>(kRenderDpi) / dpi;
    const double wide = 2.0 * kRenderDpi, high = 1.0 * kRenderDpi;
    const double left = (offsetX + width / 2.0) * scale - wide / 2,
                 top = (offsetY + height / 2.0) * scale - high / 2;
    const Box got = InkOf(printed, kWatermarkColour);
    ASSERT_FALSE(got.Empty()) << "bitmap watermark not printed\n" << Steps();
    EXPECT_NEAR(got.left, left, kPlaceBound * printed.width);
    EXPECT_NEAR(got.top, top, kPlaceBound * printed.height);
    EXPECT_NEAR(got.Width(), wide, 0.03 * wide);
    EXPECT_NEAR(got.Height(), high, 0.03 * high);
}

// A text watermark tiled over the printable area in circles: every circle holds its text at
// its centre. The cells are found on the print itself: the circles' tops along the first ink
// row give the columns, their left sides along the first ink column give the rows.
TEST_F(PageDecoration, ATiledTextWatermarkSitsInEveryCircle) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    Set(kStampFrame, 2);
    Set(kStampLayout, 0);
    SetFont(kStampTextFont, FontOf(36, FW_BOLD));
    Set(setting::kAnnotationSwitchFirst, 0);
    Set(setting::kAnnotationSwitchFirst + 2, 0);
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const int job = StartReport(dc, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_GT(job, 0) << Steps();
    ASSERT_GT(EndPage(dc), 0) << Steps();
    ASSERT_GT(EndDoc(dc), 0) << Steps();
    DeleteDC(dc);
    plat::Picture printed;
    ASSERT_TRUE(RenderJob(render, static_cast<DWORD>(job), &printed));
    const Box all = InkOf(printed, kWatermarkColour);
    ASSERT_FALSE(all.Empty()) << Steps();
    const auto red = [&](int x, int y) {
        const COLORREF c = printed.At(x, y);
        return GetRValue(c) > 160 && GetGValue(c) < 120 && GetBValue(c) < 120;
    };
    // The middles of the runs of ink along a line: the circles it crosses at their edges.
    const auto runs = [&](bool across, int at, int from, int to) {
        std::vector<int> middles;
        int start = -1;
        for (int p = from; p <= to + 1; ++p) {
            const bool ink = p <= to && (across ? red(p, at) : red(at, p));
            if (ink && start < 0) start = p;
            if (!ink && start >= 0) {
                middles.push_back((start + p - 1) / 2);
                start = -1;
            }
        }
        return middles;
    };
    const std::vector<int> columns = runs(true, all.top + 1, all.left, all.right);
    const std::vector<int> rows = runs(false, all.left + 1, all.top, all.bottom);
    ASSERT_GE(columns.size(), 3u);
    ASSERT_GE(rows.size(), 3u);
    const int side = columns[1] - columns[0];
    int cells = 0;
    for (int row : rows) {
        for (int column : columns) {
            // Only circles whole on the page.
            if (row + side / 2 >= printed.height || column + side / 2 >= printed.width) continue;
            ++cells;
            bool inked = false;
            for (int y = row - side / 8; y <= row + side / 8 && !inked; ++y)
                for (int x = column - side / 5; x <= column + side / 5 && !inked; ++x)
                    inked = red(x, y);
            EXPECT_TRUE(inked) << "no text in the circle at " << column << ", " << row;
        }
    }
    EXPECT_GE(cells, 9);
}

// A text watermark of a few points tiled over the page would be drawn in thousands of places:
// it is drawn in no more than kMaxWatermarkTiles of them, each announced by its origin.
TEST_F(PageDecoration, ATinyTiledTextIsDrawnInAtMostTheMostTiles) {
    SetText(setting::kStampText, u"WWWW");
    Set(kStampLayout, 0);
    SetFont(kStampTextFont, FontOf(4, FW_NORMAL));
    Set(setting::kAnnotationSwitchFirst, 0);
    Set(setting::kAnnotationSwitchFirst + 2, 0);
    ASSERT_NO_FATAL_FAILURE(PrintReportPage());
    const std::vector<std::string> exchange = Exchange();
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), "0x5004"), kMaxWatermarkTiles);
}

// The administrator's annotation lock holds also for an application that hands the printer a
// whole JobDevmode of its own, which is never merged: its annotation is not printed while the
// lock is on (the printer's own settings have none), and is once the lock is off.
TEST_F(PageDecoration, TheAnnotationLockHoldsForAJobDevmodeHandedInWhole) {
    SetText(setting::kStampText, u"");
    SetText(setting::kStampName, u"");
    for (const LONG lock : {1, 0}) {
        ASSERT_NO_FATAL_FAILURE(SetPrinterLevel(5138, kDdmByte, lock));
        steps_.clear();
        ASSERT_NO_FATAL_FAILURE(PrintReportPage());
        const std::vector<std::string> exchange = Exchange();
        const bool annotated =
            std::find(exchange.begin(), exchange.end(), "0x5008") != exchange.end();
        EXPECT_EQ(annotated, lock == 0) << "lock " << lock << "\n" << Steps();
    }
}

// An annotation line of one item or of items sharing a place prints that item's text at the top
// left of the page: the date alone, the time alone, the page number with its blank before the
// suffix, and the date and time joined. The texts are those of the resource module's formats
// filled at the clock's time: month-day-year (the locale's order here), hours and minutes in two
// digits each. The ink is compared with the line drawn apart from the driver, and so is the
// widest gap between its characters, which the blank of "1 Page" makes.
struct AnnotationCase {
    const char* name;
    std::vector<int> items;  // placed together at the top left
    const char16_t* text;    // null: the user name, a backslash and the computer name
    friend void PrintTo(const AnnotationCase& c, std::ostream* out) { *out << c.name; }
};

class AnnotationLine : public PageDecoration,
                       public ::testing::WithParamInterface<AnnotationCase> {};

TEST_P(AnnotationLine, PrintsItsOwnItems) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    constexpr LONG kPoints = 36;
    plat::UseVirtualClock(SYSTEMTIME{2024, 3, 0, 5, 9, 7, 9, 0});
    SetText(setting::kStampText, u"");
    SetText(setting::kStampName, u"");
    Set(setting::kAnnotationSwitchFirst, 0);
    Set(setting::kAnnotationSwitchFirst + 2, 0);
    for (int item : GetParam().items) {
        Set(static_cast<WORD>(setting::kAnnotationSwitchFirst + item), 1);
        Set(static_cast<WORD>(setting::kAnnotationValueFirst + item), kLeftTop);
    }
    SetFont(setting::kStampFont, FontOf(kPoints, FW_NORMAL));
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const auto [dpi, offsetX, offsetY, width, height, sheetWidth, sheetHeight] = SheetOf(dc);
    ASSERT_GT(dpi, 0);
    const int job = StartReport(dc, {{2000, 3000}, {2300, 3000}, {2300, 3300}, {2000, 3300}});
    ASSERT_GT(job, 0) << Steps();
    ASSERT_GT(EndPage(dc), 0) << Steps();
    ASSERT_GT(EndDoc(dc), 0) << Steps();
    DeleteDC(dc);
    plat::Picture printed;
    ASSERT_TRUE(RenderJob(render, static_cast<DWORD>(job), &printed));

    const double scale = static_cast<double>(kRenderDpi) / dpi;
    HDC screen = BlankSheet(static_cast<int>(sheetWidth * scale),
                            static_cast<int>(sheetHeight * scale), printed);
    ASSERT_NE(screen, nullptr);
    LOGFONTW small = FontOf(-kPoints * kRenderDpi / 72, FW_NORMAL);
    HFONT font = CreateFontIndirectW(&small);
    HGDIOBJ old = SelectObject(screen, font);
    SetTextColor(screen, kAnnotationColour);
    SetTextAlign(screen, TA_LEFT | TA_TOP);
    std::u16string text;
    if (GetParam().text) {
        text = GetParam().text;
    } else {
        // The user and the machine, as the platform names them.
        WCHAR name[MAX_COMPUTERNAME_LENGTH + 100] = {};
        DWORD size = std::size(name);
        ASSERT_TRUE(GetUserNameW(name, &size));
        text = name;
        size = std::size(name);
        ASSERT_TRUE(GetComputerNameW(name, &size));
        text += u"\\";
        text += name;
    }
    TextOutW(screen, 0, 0, text.c_str(), static_cast<int>(text.size()));
    SelectObject(screen, old);
    DeleteObject(font);
    plat::Picture reference;
    ASSERT_TRUE(plat::ReadPicture(screen, &reference));
    DeleteDC(screen);
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS"))
        plat::WritePng(reference,
                       std::string(keep) + "/annotation-reference-" + GetParam().name + ".png");

    // The widest run of columns without ink inside the line's box.
    const auto widestGap = [](const plat::Picture& picture, const Box& box) {
        int widest = 0, run = 0;
        for (int x = box.left; x <= box.right; ++x) {
            bool ink = false;
            for (int y = box.top; y <= box.bottom && !ink; ++y) {
                const COLORREF c = picture.At(x, y);
                ink = GetBValue(c) > 160 && GetRValue(c) < 120 && GetGValue(c) < 120;
            }
            run = ink ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        return widest;
    };
    const Box want = InkOf(reference, kAnnotationColour), got = InkOf(printed, kAnnotationColour);
    ASSERT_FALSE(want.Empty());
    ASSERT_FALSE(got.Empty()) << "annotation not printed\n" << Steps();
    EXPECT_NEAR(got.left, want.left, kPlaceBound * printed.width);
    EXPECT_NEAR(got.top, want.top, kPlaceBound * printed.height);
    EXPECT_NEAR(got.Width(), want.Width(), kSizeBound * want.Width());
    EXPECT_NEAR(got.Height(), want.Height(), kSizeBound * want.Height());
    const int wantGap = widestGap(reference, want);
    EXPECT_NEAR(widestGap(printed, got), wantGap, wantGap / 3.0 + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Items, AnnotationLine,
    ::testing::Values(AnnotationCase{"Date", {4}, u"03/05/2024"},
                      AnnotationCase{"Time", {5}, u"09:07"},
                      AnnotationCase{"PageNumber", {3}, u"1 Page"},
                      AnnotationCase{"DateAndTime", {4, 5}, u"03/05/2024 : 09:07"},
                      // The sample model lacks capability bit 25: the computer name follows.
                      AnnotationCase{"UserAndComputer", {1}, nullptr}),
    [](const ::testing::TestParamInfo<AnnotationCase>& info) { return info.param.name; });

}  // namespace
