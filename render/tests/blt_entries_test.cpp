// The blt entries' own checks before the one blt, and the fills' operators: a read of the device
// into a bitmap is white, missing arguments are refused, a solid fill sets its brush as a grey
// level, and a fill given right to left stays inside its clip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_pdev.h"
#include "plat/gdi_objects.h"
#include "render/colour/image_queue.h"
#include "render/ddi/ddi_work.h"
#include "render/image/image_output.h"
#include "render/image/image_spool.h"
#include "setting_ids.h"
#include "test_bitmap.h"

namespace {

using plat::gdi::Brush;
using plat::gdi::Clip;
using plat::gdi::Xlate;
using ByteList = std::vector<BYTE>;

// A top-down 24-bit bitmap of one byte value.
TestBitmap Bitmap24(LONG width, LONG height, BYTE fill) {
    const LONG stride = (width * 3 + 3) & ~3;
    return TestBitmap(BMF_24BPP, width, height, stride, false,
                      ByteList(static_cast<size_t>(stride) * height, fill));
}

class BltEntries : public PdevDrawTest {
  protected:
    void SetUp() override {
        PdevDrawTest::SetUp();
        Gfx_AttachImageSender(pdev());
        ASSERT_EQ(Gfx_CreateImageSpool(&pdev()->imageSpool, 1, nullptr), 0);
        device_.dhpdev = pdev();
        device_.iType = STYPE_DEVICE;
        device_.iBitmapFormat = BMF_24BPP;
        device_.sizlBitmap = {4800, 6600};
        // The page's clip is known, so that only what a blt sends is taken.
        ASSERT_EQ(Gfx_ApplyClip(pdev(), nullptr, nullptr), 1);
        Take();
    }
    void TearDown() override {
        if (pdev_) Gfx_FreeImageSpool(&pdev()->imageSpool);
        PdevDrawTest::TearDown();
    }
    static int Count(const Lines& lines, const char* op) {
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(op, 0) == 0 ? 1 : 0;
        return n;
    }
    SURFOBJ device_{};
};

TEST_F(BltEntries, CopyBitsFromTheDeviceErasesTheBitmapToWhite) {
    TestBitmap target = Bitmap24(4, 3, 0x11);
    RECTL part{1, 1, 3, 2};
    POINTL from{0, 0};
    EXPECT_EQ(Gfx_CopyBits(&target.surface, &device_, nullptr, nullptr, &part, &from), TRUE);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x < 3 && y == 1;
            const BYTE* p = target.bits.data() + y * target.surface.lDelta + x * 3;
            EXPECT_EQ((ByteList{p[0], p[1], p[2]}), inside ? ByteList(3, 0xFF) : ByteList(3, 0x11))
                << x << "," << y;
        }
    EXPECT_EQ(Take(), Lines{}) << "nothing reaches the printer";
}

TEST_F(BltEntries, MissingArgumentsAndABitmapTargetAreInvalid) {
    TestBitmap source = Bitmap24(2, 2, 0x40);
    TestBitmap stranger = Bitmap24(2, 2, 0x22);
    auto trivial = Xlate::Trivial();
    RECTL d{0, 0, 2, 2};
    POINTL p{0, 0};
    struct Case {
        const char* what;
        BOOL (*call)(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, POINTL*);
    };
    const Case cases[] = {
        {"CopyBits without a source",
         [](SURFOBJ* dev, SURFOBJ*, SURFOBJ*, XLATEOBJ* x, RECTL* r, POINTL* at) {
             return Gfx_CopyBits(dev, nullptr, nullptr, x, r, at);
         }},
        {"CopyBits without a rectangle",
         [](SURFOBJ* dev, SURFOBJ* src, SURFOBJ*, XLATEOBJ* x, RECTL*, POINTL* at) {
             return Gfx_CopyBits(dev, src, nullptr, x, nullptr, at);
         }},
        {"CopyBits onto a bitmap that is not the device",
         [](SURFOBJ*, SURFOBJ* src, SURFOBJ* other, XLATEOBJ* x, RECTL* r, POINTL* at) {
             return Gfx_CopyBits(other, src, nullptr, x, r, at);
         }},
        {"StretchBlt without a source rectangle",
         [](SURFOBJ* dev, SURFOBJ* src, SURFOBJ*, XLATEOBJ* x, RECTL* r, POINTL*) {
             POINTL origin{0, 0};
             return Gfx_StretchBlt(dev, src, nullptr, nullptr, x, nullptr, &origin, r, nullptr,
                                   nullptr, COLORONCOLOR);
         }},
        {"StretchBltROP without a source rectangle",
         [](SURFOBJ* dev, SURFOBJ* src, SURFOBJ*, XLATEOBJ* x, RECTL* r, POINTL*) {
             POINTL origin{0, 0};
             return Gfx_StretchBltRop(dev, src, nullptr, nullptr, x, nullptr, &origin, r, nullptr,
                                      nullptr, COLORONCOLOR, nullptr, 0xCCCC);
         }},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(&device_, &source.surface, &stranger.surface, trivial->Object(), &d, &p),
                  FALSE)
            << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
    EXPECT_EQ(stranger.bits, ByteList(stranger.bits.size(), 0x22));
    EXPECT_EQ(Take(), Lines{});
}

// Black and white fills set their brush as a grey level; the colour engine's answer (colour on
// this page) only picks the colour space that follows.
TEST_F(BltEntries, ASolidFillSetsAGreyBrushThenTheEnginesColourSpace) {
    for (const ROP4 rop4 : {ROP4{0x0000}, ROP4{0xFFFF}}) {
        RECTL d{10, 10, 20, 20};
        POINTL p{0, 0};
        ASSERT_EQ(Gfx_BitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &d, &p, nullptr, nullptr,
                             nullptr, rop4),
                  TRUE);
        const Lines lines = Take();
        std::vector<std::string> ops;
        for (const std::string& l : lines)
            ops.push_back(l.substr(0, l.find(' ')));
        const std::vector<std::string> wanted = {
            "SetColorSpace", "SetBrushSource", "SetPenSource",   "SetColorSpace",   "SetFillMode",
            "SetPenSource",  "SetROP",         "SetPaintTxMode", "SetSourceTxMode", "Rectangle"};
        // The state cache may leave out what the printer already has; the order stays.
        size_t at = 0;
        for (const std::string& op : ops) {
            while (at < wanted.size() && wanted[at] != op)
                ++at;
            ASSERT_LT(at, wanted.size()) << op << " out of order:\n"
                                         << ::testing::PrintToString(lines);
            ++at;
        }
        ASSERT_GE(lines.size(), 5u);
        EXPECT_NE(lines[0].find("ColorSpace:ubyte=1"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(rop4 == 0 ? "GrayLevel:ubyte=0" : "GrayLevel:ubyte=255"),
                  std::string::npos)
            << lines[1];
        EXPECT_EQ(Count(lines, "SetColorSpace"), 2) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[3].find("ColorSpace:ubyte=2"), std::string::npos) << lines[3];
        EXPECT_EQ(Count(lines, "Rectangle"), 1);
    }
}

// A scaled fill whose destination runs right to left under a rectangle clip it reaches past:
// the clip is sent, so nothing lands outside it.
TEST_F(BltEntries, AFillGivenRightToLeftKeepsItsClip) {
    auto clip = Clip::Rectangle(RECTL{0, 0, 50, 10});
    RECTL d{100, 0, 0, 10};
    RECTL from{0, 0, 4, 4};
    POINTL origin{0, 0};
    ASSERT_EQ(Gfx_StretchBltRop(&device_, nullptr, nullptr, clip->Object(), nullptr, nullptr,
                                &origin, &d, &from, nullptr, COLORONCOLOR, nullptr, 0x0000),
              TRUE);
    const Lines lines = Take();
    ASSERT_EQ(Count(lines, "SetClipRectangle"), 1) << ::testing::PrintToString(lines);
    for (const std::string& l : lines) {
        if (l.rfind("SetClipRectangle", 0) == 0) {
            EXPECT_NE(l.find("_box=(0,0,50,10)"), std::string::npos) << l;
        }
        if (l.rfind("Rectangle", 0) == 0) {
            EXPECT_NE(l.find("_box=(0,0,100,10)"), std::string::npos) << l;
        }
    }
}

// A blt that changes nothing still sends what is queued, so the page keeps its order.
TEST_F(BltEntries, ANoOpBltFlushesQueuedImages) {
    const BYTE bgr[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(QueueTwoPixelImage(pdev()->imageQueue, bgr, RECTL{10, 10, 12, 11}), 0);
    RECTL target{0, 0, 10, 10};
    POINTL p{0, 0};
    ASSERT_EQ(Gfx_BitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &target, &p, nullptr,
                         nullptr, nullptr, 0xAAAA),
              TRUE);
    EXPECT_EQ(pdev()->imageQueue->count, 0);
    const Lines lines = Take();
    EXPECT_EQ(Count(lines, "BeginImage"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "Rectangle"), 0);
}

// A bitmap's ROP3 that combines only source and destination leaves the blt's brush unselected;
// one that reads the pattern sends it.
TEST_F(BltEntries, ABitmapSelectsTheBrushOnlyForARopThatUsesIt) {
    TestBitmap source = Bitmap24(2, 2, 0x80);
    auto trivial = Xlate::Trivial();
    Brush brush(0x000000FF);
    for (const ROP4 rop4 : {ROP4{0x6666}, ROP4{0x9696}}) {
        RECTL d{0, 0, 2, 2};
        POINTL p{0, 0};
        ASSERT_EQ(Gfx_BitBlt(&device_, &source.surface, nullptr, nullptr, trivial->Object(), &d, &p,
                             nullptr, brush.Object(), nullptr, rop4),
                  TRUE);
        const Lines lines = Take();
        EXPECT_EQ(Count(lines, "SetBrushSource"), rop4 == 0x6666 ? 0 : 1)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(Count(lines, "BeginImage"), 1);
    }
}

}  // namespace
