// A JPEG made with libjpeg goes through the application's pass-through in pieces: the stream
// carries it unchanged inside one image, the page turns colour for a colour picture, and the
// real PCL XL interpreter (VQ_PCL_RENDER) decompresses and draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "job_pdev.h"
#include "render/pipeline/app_escapes.h"
#include "render/pipeline/dma_binding.h"
#include "render/pipeline/escape_records.h"
#include "render/pipeline/page_group.h"
#include "render/pipeline/renderer_escapes.h"

namespace {

// A width x height picture of one colour, compressed by libjpeg.
std::vector<BYTE> MakeJpeg(int width, int height, int components, BYTE value) {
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

    // One piece's record: the head, the descriptor, the header information and the bytes.
    static std::vector<BYTE> Piece(const std::vector<BYTE>& jpeg, DWORD offset, DWORD size, WORD id,
                                   WORD sourceSize, SHORT x, SHORT y, SHORT extent) {
        JpegTransferRecord r{};
        JpegImageDescriptor d{};
        JpegHeaderInfo h{};
        const DWORD descriptorAt = sizeof r, headerAt = descriptorAt + sizeof d;
        const DWORD dataAt = headerAt + sizeof h;
        r.size = dataAt + size;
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
        return v;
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
    const std::string job = Root() + "/jpeg.pxl";
    std::ofstream(job, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + Root() +
                                "/jpeg%d.pgm\" 100 pgmraw 2>\"" + Root() + "/report.txt\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(Root() + "/report.txt").rdbuf();
    std::ifstream in(Root() + "/jpeg1.pgm", std::ios::binary);
    ASSERT_TRUE(in);
    auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#')
            std::getline(in, token);
        return token;
    };
    ASSERT_EQ(field(), "P5");
    const int width = std::atoi(field().c_str());
    const int height = std::atoi(field().c_str());
    field();
    in.get();
    ASSERT_GT(width, 450);
    ASSERT_GT(height, 450);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    ASSERT_TRUE(in);
    // The picture covers 200 x 200 pixels at 100 dpi one inch inside the printable area: the
    // region it covers is no longer white, and the paper around it is.
    int marked = 0, left = width, right = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)] < 200) {
                ++marked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR(marked, 200 * 200, 2 * 200 * 4);
    EXPECT_NEAR(right - left + 1, 200, 4);
    EXPECT_GE(left, 100);
    EXPECT_LE(left, 130);  // one inch, plus the printable area's offset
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

}  // namespace
