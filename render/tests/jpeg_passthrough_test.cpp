// A JPEG made with libjpeg goes through the application's pass-through in pieces: the stream
// carries it unchanged inside one image, the page turns colour for a colour picture, and the
// real PCL XL interpreter (VQ_PCL_RENDER) decompresses and draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "job_pdev.h"
#include "plat/gdi_objects.h"
#include "render/device/dma_binding.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/draw/paths.h"
#include "render/escapes/app_escape_records.h"
#include "render/escapes/app_escapes.h"
#include "render/escapes/renderer_escapes.h"
#include "render/output/page_group.h"
#include "render/output/spool_temp_file.h"

namespace {

// A width x height picture of one colour, compressed by libjpeg; `comment` bytes of a comment
// segment lie before the frame header, as large metadata segments do.
std::vector<BYTE> MakeJpeg(int width, int height, int components, BYTE value,
                           unsigned comment = 0) {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (comment) {
        const std::vector<JOCTET> text(comment, 'x');
        jpeg_write_marker(&c, JPEG_COM, text.data(), comment);
    }
    std::vector<BYTE> row(static_cast<size_t>(width * components), value);
    if (components == 3)
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x * 3)] = 0xFF;  // red over the value: a colour picture
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<BYTE> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return jpeg;
}

class JpegPassThrough : public EscapeJobTest {
  protected:
    ULONG Escape(ULONG code, std::vector<BYTE>& in) {
        return Rdr_Escape(&surface_, code, static_cast<ULONG>(in.size()), in.data(), 0, nullptr);
    }

    // One piece's record: the head, the descriptor, the header information, the bytes and a clip
    // rectangle when one is given.
    static std::vector<BYTE> Piece(const std::vector<BYTE>& jpeg, DWORD offset, DWORD size, WORD id,
                                   WORD sourceSize, SHORT x, SHORT y, SHORT extent,
                                   const JpegClipRect* clip = nullptr) {
        JpegTransferRecord r{};
        JpegImageDescriptor d{};
        JpegHeaderInfo h{};
        const DWORD descriptorAt = sizeof r, headerAt = descriptorAt + sizeof d;
        const DWORD dataAt = headerAt + sizeof h;
        const DWORD clipAt = dataAt + size;
        r.size = clipAt + (clip ? sizeof *clip : 0);
        r.clipOffset = clip ? clipAt : 0;
        r.descriptorOffset = descriptorAt;
        r.total = static_cast<DWORD>(jpeg.size());
        r.pieceOffset = offset;
        r.pieceSize = size;
        r.transferId = id;
        d.x = x;
        d.y = y;
        d.width = d.height = extent;
        d.sourceWidth = d.sourceHeight = sourceSize;
        d.dataOffset = dataAt;
        d.headerOffset = headerAt;
        d.rop = 0xCC0020;
        h.width = h.height = sourceSize;
        h.format = 4;
        std::vector<BYTE> v(r.size);
        std::memcpy(v.data(), &r, sizeof r);
        std::memcpy(v.data() + descriptorAt, &d, sizeof d);
        std::memcpy(v.data() + headerAt, &h, sizeof h);
        std::memcpy(v.data() + dataAt, jpeg.data() + offset, size);
        if (clip) std::memcpy(v.data() + clipAt, clip, sizeof *clip);
        return v;
    }

    struct Grey {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        unsigned char At(int x, int y) const {
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                          static_cast<size_t>(x)];
        }
    };
    // The job's first page rendered by the interpreter in grey at 100 dpi.
    bool RenderFirstPage(const std::vector<BYTE>& bytes, Grey* page) {
        const std::string job = Root() + "/jpeg.pxl";
        std::ofstream(job, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::string command = std::string("\"") + std::getenv("VQ_PCL_RENDER") + "\" \"" +
                                    job + "\" \"" + Root() + "/jpeg%d.pgm\" 100 pgmraw 2>\"" +
                                    Root() + "/report.txt\"";
        if (std::system(command.c_str()) != 0) {
            std::stringstream words;
            words << std::ifstream(Root() + "/report.txt").rdbuf();
            ADD_FAILURE() << "the interpreter refused the job: " << words.str();
            return false;
        }
        std::ifstream in(Root() + "/jpeg1.pgm", std::ios::binary);
        auto field = [&in] {
            std::string token;
            while (in >> token && token[0] == '#')
                std::getline(in, token);
            return token;
        };
        if (field() != "P5") return false;
        page->width = std::atoi(field().c_str());
        page->height = std::atoi(field().c_str());
        field();
        in.get();
        page->pixels.resize(static_cast<size_t>(page->width) * static_cast<size_t>(page->height));
        in.read(reinterpret_cast<char*>(page->pixels.data()),
                static_cast<std::streamsize>(page->pixels.size()));
        return static_cast<bool>(in);
    }

    // Every byte the job has written so far, wherever the channel holds it: the spool job, the
    // page store or the channel's buffer.
    size_t Written() const {
        const OutputChannel* channel = pdev_->xl.output;
        const LONG stored = Out_TempFileSize(&channel->storeFile);
        return JobBytes().size() + static_cast<size_t>(stored > 0 ? stored : 0) + channel->fill;
    }

    void Enable() {
        std::vector<BYTE> on(sizeof(AppEscHeader));
        const AppEscHeader h{8, 1, 0};
        std::memcpy(on.data(), &h, sizeof h);
        ASSERT_EQ(Escape(APPESC_CONTROL, on), 1u);
    }
};

TEST_F(JpegPassThrough, PiecesBecomeOneImageThatTheInterpreterDraws) {
    const std::vector<BYTE> jpeg = MakeJpeg(64, 64, 3, 0x00);
    ASSERT_GT(jpeg.size(), 200u);
    Enable();
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    // One inch from the corner, two inches wide, whatever the device resolution.
    const SHORT inch = Rdr_GetSettingShort(pdev_, 20);
    ASSERT_GT(inch, 0);
    const SHORT place = inch, extent = static_cast<SHORT>(2 * inch);
    const DWORD half = static_cast<DWORD>(jpeg.size() / 2);
    std::vector<BYTE> first = Piece(jpeg, 0, half, 0, 64, place, place, extent);
    const ULONG id = Escape(APPESC_JPEG_PASSTHROUGH, first);
    ASSERT_GE(id, 1u);
    ASSERT_LE(id, 0x3FFFu);
    // A piece out of sequence is refused and the transfer runs on.
    std::vector<BYTE> early =
        Piece(jpeg, half + 1, 1, static_cast<WORD>(id), 64, place, place, extent);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, early), static_cast<ULONG>(-4));
    std::vector<BYTE> second = Piece(jpeg, half, static_cast<DWORD>(jpeg.size()) - half,
                                     static_cast<WORD>(id), 64, place, place, extent);
    ASSERT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, second), id);
    EXPECT_EQ(pdev_->jobState.pageColourState, kPageColour);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_TRUE(EndDocument());

    const std::vector<std::string> ops = Sequence(Decoded());
    const auto at = std::find(ops.begin(), ops.end(), "BeginImage");
    ASSERT_NE(at, ops.end());
    EXPECT_EQ(*(at + 1), "ReadImage");
    EXPECT_EQ(*(at + 2), "EndImage");
    // The JPEG bytes are in the stream unchanged.
    const std::vector<BYTE> bytes = JobBytes();
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), jpeg.begin(), jpeg.end()), bytes.end());

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    Grey page;
    ASSERT_TRUE(RenderFirstPage(bytes, &page));
    ASSERT_GT(page.width, 450);
    ASSERT_GT(page.height, 450);
    // The picture covers 200 x 200 pixels at 100 dpi one inch inside the printable area: the
    // region it covers is no longer white, and the paper around it is.
    int marked = 0, left = page.width, right = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) < 200) {
                ++marked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR(marked, 200 * 200, 2 * 200 * 4);
    EXPECT_NEAR(right - left + 1, 200, 4);
    EXPECT_GE(left, 100);
    EXPECT_LE(left, 130);  // one inch, plus the printable area's offset
}

// A picture with a clip rectangle is clipped to that rectangle within the page, whatever path
// was drawn before it, and a drawing after it without a clip is clipped to the page again.
TEST_F(JpegPassThrough, AClippedPictureShowsOnlyInsideItsRectangle) {
    const std::vector<BYTE> jpeg = MakeJpeg(64, 64, 1, 0x00);
    Enable();
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    const SHORT inch = Rdr_GetSettingShort(pdev_, 20);
    ASSERT_GT(inch, 0);
    // Black inch squares at four inches across, drawn without a clip.
    plat::gdi::Brush black(0x000000);
    auto square = [&](LONG top) {
        const LONG fix = 16;  // FIX units of a pixel
        const LONG l = 4 * inch * fix, r = 5 * inch * fix, t = top * inch * fix,
                   b = (top + 1) * inch * fix;
        plat::gdi::Path path;
        path.MoveTo({l, t});
        path.LineTo({r, t});
        path.LineTo({r, b});
        path.LineTo({l, b});
        path.CloseFigure();
        return Gfx_FillPathWork(&surface_, path.Object(), nullptr, black.Object(), nullptr,
                                R2_COPYPEN | (R2_COPYPEN << 8), FP_ALTERNATEMODE);
    };
    ASSERT_TRUE(square(3));
    // The picture is two inches square, one inch from the corner; the clip keeps its left half.
    const JpegClipRect clip = {inch, inch, static_cast<SHORT>(2 * inch),
                               static_cast<SHORT>(3 * inch)};
    std::vector<BYTE> piece = Piece(jpeg, 0, static_cast<DWORD>(jpeg.size()), 0, 64, inch, inch,
                                    static_cast<SHORT>(2 * inch), &clip);
    const ULONG id = Escape(APPESC_JPEG_PASSTHROUGH, piece);
    ASSERT_GE(id, 1u);
    ASSERT_LE(id, 0x3FFFu);
    ASSERT_TRUE(square(1));
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_TRUE(EndDocument());

    // The rectangle within the page clip: a clip replaced by the path left from the square
    // would hide the picture.
    const std::vector<std::string> ops = Sequence(Decoded());
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "SetClipReplace"), 0);
    const auto image = std::find(ops.begin(), ops.end(), "BeginImage");
    ASSERT_NE(image, ops.end());
    const auto isClip = [](const std::string& op) { return op.rfind("SetClip", 0) == 0; };
    const auto lastClip = std::find_if(std::make_reverse_iterator(image), ops.rend(), isClip);
    ASSERT_NE(lastClip, ops.rend());
    EXPECT_EQ(*lastClip, "SetClipRectangle");
    const auto pageClip = std::find_if(lastClip + 1, ops.rend(), isClip);
    ASSERT_NE(pageClip, ops.rend());
    EXPECT_EQ(*pageClip, "SetClipToPage");
    const auto end = std::find(image, ops.end(), "EndImage");
    const auto fill = std::find_if(end, ops.end(), [](const std::string& op) {
        return op == "Rectangle" || op == "PaintPath";
    });
    EXPECT_NE(std::find(end, fill, "SetClipToPage"), fill) << "the square drawn under the clip";

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    Grey page;
    ASSERT_TRUE(RenderFirstPage(JobBytes(), &page));
    ASSERT_GT(page.width, 600);
    // At 100 dpi: the picture's left half, 100 x 200 pixels, and two squares of 100 x 100.
    int left = page.width, right = 0, top = page.height, bottom = 0, squares = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.At(x, y) >= 128) continue;
            if (x >= 350) {
                ++squares;
                continue;
            }
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(right - left + 1, 100, 3);
    EXPECT_NEAR(bottom - top + 1, 200, 3);
    EXPECT_NEAR(squares, 2 * 100 * 100, 8 * 100);
}

TEST_F(JpegPassThrough, RefusedPiecesLeaveTheApplicationToDraw) {
    const std::vector<BYTE> jpeg = MakeJpeg(16, 16, 1, 0x80);
    // Interface off: 0.
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    std::vector<BYTE> piece = Piece(jpeg, 0, static_cast<DWORD>(jpeg.size()), 0, 16, 0, 0, 16);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, piece), 0u);
    Enable();
    // Another raster operation: 0.
    std::vector<BYTE> rop = piece;
    const DWORD other = 0x660046;
    std::memcpy(rop.data() + sizeof(JpegTransferRecord) + 28, &other, 4);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, rop), 0u);
    // A header that disagrees with the descriptor: -5.
    std::vector<BYTE> size = piece;
    const DWORD wrong = 17;
    std::memcpy(size.data() + sizeof(JpegTransferRecord) + 32 + 4, &wrong, 4);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, size), static_cast<ULONG>(-5));
    // Bytes named past the record's end: -5, nothing read beyond it.
    std::vector<BYTE> cut(piece.begin(), piece.end() - 1);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, cut), static_cast<ULONG>(-5));
    // A rotation other than a quarter turn: -5.
    std::vector<BYTE> turned = Piece(jpeg, 0, static_cast<DWORD>(jpeg.size()), 0, 16, 0, 0, 16);
    const WORD angle = 45;
    std::memcpy(turned.data() + 26, &angle, 2);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, turned), static_cast<ULONG>(-5));
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    EXPECT_TRUE(EndDocument());
}

// A real JPEG whose header segments push the frame header past the first 1,000-byte piece: the
// colour space cannot be decided, so nothing of an image is written, the transfer does not
// start, and the job fails instead of carrying an image the printer cannot read.
TEST_F(JpegPassThrough, AFrameHeaderBeyondTheFirstPieceFailsTheJobWithoutWritingAnImage) {
    const std::vector<BYTE> jpeg = MakeJpeg(64, 64, 3, 0x00, 2000);
    const BYTE frame[] = {0xFF, 0xC0};  // baseline start of frame
    ASSERT_GT(std::search(jpeg.begin(), jpeg.end(), frame, frame + 2) - jpeg.begin(), 2000);
    Enable();
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    const size_t before = Written();

    std::vector<BYTE> first = Piece(jpeg, 0, 1000, 0, 64, 600, 600, 600);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, first), static_cast<ULONG>(-1));
    EXPECT_EQ(Written(), before) << "bytes written for a piece that was refused";
    // No transfer runs: the next piece has none to join.
    std::vector<BYTE> second = Piece(jpeg, 1000, 1000, 0, 64, 600, 600, 600);
    EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, second), static_cast<ULONG>(-4));
    Rdr_SendPage(&surface_);
    EXPECT_FALSE(EndDocument());
}

// Once a transfer's image is open in the stream, a piece that cannot go out leaves it short of
// the data its ReadImage announced: the transfer ends and the job fails. A piece merely out of
// order is refused and the transfer runs on to a whole image.
TEST_F(JpegPassThrough, APieceLostFromAnOpenImageFailsTheJob) {
    const std::vector<BYTE> jpeg = MakeJpeg(64, 64, 3, 0x00);
    const DWORD half = static_cast<DWORD>(jpeg.size() / 2);
    const DWORD rest = static_cast<DWORD>(jpeg.size()) - half;
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>*)> spoil;  // of the second piece
        ULONG answer;
        bool jobCompletes;
    };
    const Case cases[] = {
        {"the second piece whole", [](std::vector<BYTE>*) {}, 0, true},
        {"a piece of another transfer",
         [](std::vector<BYTE>* p) {
             const WORD other = 0x3000;
             std::memcpy(p->data() + 24, &other, 2);
         },
         static_cast<ULONG>(-4), false},
        {"a descriptor whose source size disagrees with the header",
         [](std::vector<BYTE>* p) {
             const WORD wrong = 65;
             std::memcpy(p->data() + sizeof(JpegTransferRecord) + 16, &wrong, 2);
         },
         static_cast<ULONG>(-5), false},
    };
    Enable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartDocument());
        ASSERT_TRUE(Rdr_StartPage(&surface_));
        std::vector<BYTE> first = Piece(jpeg, 0, half, 0, 64, 600, 600, 600);
        const ULONG id = Escape(APPESC_JPEG_PASSTHROUGH, first);
        ASSERT_GE(id, 1u);
        ASSERT_LE(id, 0x3FFFu);
        std::vector<BYTE> second =
            Piece(jpeg, half, rest, static_cast<WORD>(id), 64, 600, 600, 600);
        c.spoil(&second);
        EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, second), c.answer ? c.answer : id);
        if (!c.jobCompletes) {
            // The transfer is over: the whole piece sent again finds none to join.
            std::vector<BYTE> again =
                Piece(jpeg, half, rest, static_cast<WORD>(id), 64, 600, 600, 600);
            EXPECT_EQ(Escape(APPESC_JPEG_PASSTHROUGH, again), static_cast<ULONG>(-4));
        }
        Rdr_SendPage(&surface_);
        EXPECT_EQ(EndDocument(), c.jobCompletes);
    }
}

}  // namespace
