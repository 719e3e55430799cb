// Image rows as ReadImage blocks: the run-length and delta-row bytes where their forms switch,
// the cut into blocks of at most 350,000 bytes, the choice made on the first block, and every
// block decompressed by the stream reader back to the rows that were sent.
#include "render/xl/xl_image_bands.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "render/xl/xl_compress.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_vocabulary.h"
#include "xl_stream_fixture.h"

namespace {

using ByteList = std::vector<BYTE>;

constexpr XlDeltaRowBuild kEveryBuild[] = {XlDeltaRowBuild::kPortable, XlDeltaRowBuild::kShuffling,
                                           XlDeltaRowBuild::kWide, XlDeltaRowBuild::kPacking};

// Makes the image path run one build of the delta-row encoder for a scope, then the best again.
class UsingBuild {
  public:
    explicit UsingBuild(XlDeltaRowBuild build) : runs_(Xl_UseDeltaRowBuild(build)) {}
    ~UsingBuild() { Xl_UseDeltaRowBuild(Xl_BestDeltaRowBuild()); }
    UsingBuild(const UsingBuild&) = delete;
    UsingBuild& operator=(const UsingBuild&) = delete;
    bool Runs() const { return runs_; }

  private:
    bool runs_;
};

ByteList Rle(const ByteList& row) {
    ByteList out(Xl_RleBound(static_cast<DWORD>(row.size())));
    const DWORD counted = Xl_EncodeRleRow(nullptr, row.data(), static_cast<DWORD>(row.size()));
    out.resize(Xl_EncodeRleRow(out.data(), row.data(), static_cast<DWORD>(row.size())));
    EXPECT_EQ(counted, out.size()) << "the counting pass disagrees with the bytes written";
    return out;
}

ByteList Delta(const ByteList& row, const ByteList& seed) {
    ByteList out(Xl_DeltaRowBound(static_cast<DWORD>(row.size())));
    out.resize(
        Xl_EncodeDeltaRow(out.data(), row.data(), seed.data(), static_cast<DWORD>(row.size())));
    return out;
}

ByteList Repeat(std::size_t n, BYTE b) {
    return ByteList(n, b);
}

ByteList Join(std::initializer_list<ByteList> parts) {
    ByteList all;
    for (const ByteList& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

ByteList Noise(std::size_t n, unsigned seed);

ByteList Counting(std::size_t n, BYTE from = 0) {
    ByteList v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(from + i);
    return v;
}

TEST(XlCompress, RunLengthBytes) {
    struct Case {
        const char* name;
        ByteList row, encoded;
    };
    const Case cases[] = {
        {"run then literal", {0, 0, 0, 1, 2}, {0xFE, 0x00, 0x01, 0x01, 0x02}},
        {"one byte", {0x41}, {0x00, 0x41}},
        {"pad of one", {0}, {0x00, 0x00}},
        {"pad of two", {0, 0}, {0xFF, 0x00}},
        {"pad of three", {0, 0, 0}, {0xFE, 0x00}},
        {"run of 127", Repeat(127, 7), {0x82, 7}},
        {"run of 130 splits", Repeat(130, 7), {0x82, 7, 0xFE, 7}},
        {"run of 128 leaves a literal", Repeat(128, 7), {0x82, 7, 0x00, 7}},
        {"literal ends before a run", {1, 2, 3, 3, 3, 4}, {0x01, 1, 2, 0xFE, 3, 0x00, 4}},
        {"literal takes a closing pair", {1, 2, 3, 3}, {0x03, 1, 2, 3, 3}},
        {"literal of 127 stops", Join({Counting(127), Counting(3, 200)}),
         Join({{0x7E}, Counting(127), {0x02}, Counting(3, 200)})},
        {"literal of 127 takes a last byte", Counting(128), Join({{0x7F}, Counting(128)})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rle(c.row), c.encoded) << c.name;
}

TEST(XlCompress, DeltaRowBytes) {
    struct Case {
        const char* name;
        ByteList row, seed, encoded;
    };
    ByteList zeros(300, 0);
    ByteList at40 = zeros;
    at40[40] = 0x5A;
    ByteList first12 = zeros;
    for (int i = 0; i < 12; ++i)
        first12[i] = static_cast<BYTE>(i + 1);
    ByteList at30 = zeros;
    at30[30] = 9;
    ByteList at286 = zeros;
    at286[286] = 9;
    ByteList gaps = zeros;
    gaps[2] = 1;
    gaps[5] = 2;
    // Equal stretches are passed word by word: differences beside and past word edges.
    ByteList across = zeros;
    across[7] = 1;
    across[8] = 2;
    ByteList tail(13, 0);
    tail[12] = 7;
    const Case cases[] = {
        {"same as the seed", zeros, zeros, {0x00, 0x00}},
        {"one byte at 40", at40, zeros, {0x03, 0x00, 0x1F, 0x09, 0x5A}},
        {"offset 30 inline", at30, zeros, {0x02, 0x00, 0x1E, 9}},
        {"offset 286 needs a 255", at286, zeros, {0x04, 0x00, 0x1F, 0xFF, 0x00, 9}},
        {"twelve bytes from 0",
         first12,
         zeros,
         {0x0E, 0x00, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x60, 9, 10, 11, 12}},
        {"offsets count from the previous end", gaps, zeros, {0x04, 0x00, 0x02, 1, 0x02, 2}},
        {"bytes 7 and 8, across a word's edge", across, zeros, {0x03, 0x00, 0x27, 1, 2}},
        {"the last byte, past the last whole word", tail, ByteList(13, 0), {0x02, 0x00, 0x0C, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Delta(c.row, c.seed), c.encoded) << c.name;
}

// Delta row as the printer's description of it reads: skip equal bytes, replace up to 8
// differing ones, the offset counted from the end of the previous replacement.
ByteList DeltaByTheRule(const ByteList& row, const ByteList& seed) {
    ByteList commands;
    std::size_t last = 0;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        std::size_t count = 1;
        while (count < 8 && i + count < row.size() && row[i + count] != seed[i + count])
            ++count;
        const std::size_t offset = i - last;
        if (offset <= 30) {
            commands.push_back(static_cast<BYTE>((count - 1) * 32 + offset));
        } else {
            commands.push_back(static_cast<BYTE>((count - 1) * 32 + 31));
            for (std::size_t n = 0; n < (offset - 31) / 255; ++n)
                commands.push_back(255);
            commands.push_back(static_cast<BYTE>((offset - 31) % 255));
        }
        commands.insert(commands.end(), row.begin() + i, row.begin() + i + count);
        i += count;
        last = i;
    }
    ByteList out{static_cast<BYTE>(commands.size()), static_cast<BYTE>(commands.size() >> 8)};
    out.insert(out.end(), commands.begin(), commands.end());
    return out;
}

// Rows whose changes fall everywhere the encoder takes a row apart: runs of every length that
// start, end and cross the edges of the stretches compared at once, lone bytes close together
// and far apart, offsets of one, two and several bytes, and rows that end inside a stretch.
// Every build of the encoder that this machine runs writes the bytes of the rule.
TEST(XlCompress, DeltaRowFollowsTheRuleWhereverTheChangesFall) {
    for (XlDeltaRowBuild build : kEveryBuild) {
        if (!Xl_RunsDeltaRowBuild(build)) {
            std::printf("delta-row build %d: not run by this processor\n", static_cast<int>(build));
            continue;
        }
        std::mt19937 random(40);
        for (int trial = 0; trial < 3000; ++trial) {
            const std::size_t length = 1 + random() % (trial < 1500 ? 300 : 2000);
            const ByteList seed = Noise(length, random());
            ByteList row = seed;
            // How the changes come: lone bytes, short runs, long runs; near or far apart.
            const unsigned longest = 1 + random() % 20;
            const unsigned spacing = 1 + random() % (trial % 3 == 0   ? 4
                                                     : trial % 3 == 1 ? 40
                                                                      : 700);
            for (std::size_t at = random() % (spacing + 1); at < length;) {
                const std::size_t run = 1 + random() % longest;
                for (std::size_t k = at; k < std::min(length, at + run); ++k)
                    row[k] = static_cast<BYTE>(seed[k] + 1 + random() % 255);
                at += run + 1 + random() % spacing;
            }
            ByteList encoded(Xl_DeltaRowBound(static_cast<DWORD>(length)));
            encoded.resize(Xl_EncodeDeltaRowBuild(build, encoded.data(), row.data(), seed.data(),
                                                  static_cast<DWORD>(length)));
            ASSERT_EQ(encoded, DeltaByTheRule(row, seed))
                << "build " << static_cast<int>(build) << ", trial " << trial << ", length "
                << length;
        }
    }
}

// Chunks dense with changes, where the encoder writes the commands of eight bytes at once: a gap
// inside the chunk either side of the longest inline offset (30), and runs of every length up to
// 8 that cross from one eight bytes to the next, in rows long enough for the wide moves.
TEST(XlCompress, DenseChunksFollowTheRule) {
    for (XlDeltaRowBuild build : kEveryBuild) {
        if (!Xl_RunsDeltaRowBuild(build)) continue;
        for (std::size_t gap = 28; gap <= 33; ++gap) {
            for (std::size_t run = 1; run <= 8; ++run) {
                for (std::size_t shift = 0; shift < 8; ++shift) {
                    const ByteList seed(512, 0x40);
                    ByteList row = seed;
                    // A change close before the chunk, twelve lone bytes, the gap, then runs of
                    // `run` two bytes apart.
                    row[60] = 1;
                    std::size_t at = 64 + shift;
                    for (int k = 0; k < 12; ++k, at += 2)
                        row[at] = static_cast<BYTE>(k + 1);
                    at += gap - 1;
                    for (; at + run < 64 * 4; at += run + 2)
                        for (std::size_t b = 0; b < run; ++b)
                            row[at + b] = static_cast<BYTE>(0x80 + b);
                    ByteList encoded(Xl_DeltaRowBound(static_cast<DWORD>(row.size())));
                    encoded.resize(Xl_EncodeDeltaRowBuild(build, encoded.data(), row.data(),
                                                          seed.data(),
                                                          static_cast<DWORD>(row.size())));
                    ASSERT_EQ(encoded, DeltaByTheRule(row, seed))
                        << "build " << static_cast<int>(build) << ", gap " << gap << ", run " << run
                        << ", shift " << shift;
                }
            }
        }
    }
}

// The bounds that size the compressed buffers hold for the costliest rows of each method.
TEST(XlCompress, BoundsHoldForTheCostliestRows) {
    ByteList lonely;  // a literal byte between runs of two
    for (int i = 0; i < 3000; ++i)
        lonely.push_back(i % 3 == 0 ? 9 : static_cast<BYTE>(i / 3));
    ByteList alternate(3001);
    for (std::size_t i = 0; i < alternate.size(); ++i)
        alternate[i] = static_cast<BYTE>(i % 2);
    for (const ByteList& row : {lonely, alternate, Counting(3001), Repeat(1, 5)}) {
        EXPECT_LE(Rle(row).size(), Xl_RleBound(static_cast<DWORD>(row.size())));
        ByteList seed(row.size(), 0);
        EXPECT_LE(Delta(row, seed).size(), Xl_DeltaRowBound(static_cast<DWORD>(row.size())));
    }
}

class XlImageBands : public XlWriterTest {
  protected:
    // Sends `rows` grey rows of `width` pixels (or RGB rows, three bytes a pixel) and reads the
    // image back through the stream reader.
    XldImage Send(WORD width, WORD rows, bool rgb, WORD method, const ByteList& pixels) {
        const DWORD rowBytes = width * (rgb ? 3u : 1u);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(rowBytes) * rows);
        // Each image is read back alone, so its colour space must be in its own bytes.
        Xl_InvalidateStateCache(xl());
        EXPECT_EQ(Xl_SetColorSpace(xl(), rgb ? kXlColorSpaceRgb : kXlColorSpaceGray), 0);
        EXPECT_EQ(Xl_BeginImage(xl(), 0, 2, width, rows, width, rows), 0);
        ImageBandState state{};
        state.method = method;
        EXPECT_EQ(Gfx_SendImageBands(xl(), rowBytes, rows, &state, pixels.data()), 1);
        EXPECT_EQ(Xl_EndImage(xl()), 0);
        const ByteList bytes = TakeBytes();
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream_, &error), 0)
            << error.message;
        std::vector<XldImage> images;
        EXPECT_EQ(Xld_DecodeImages(stream_.operators, &images, &error), 0) << error.message;
        if (images.size() != 1) {
            ADD_FAILURE() << "expected one image";
            return {};
        }
        return images[0];
    }

    std::vector<const XldOperator*> Reads() const {
        std::vector<const XldOperator*> reads;
        for (const XldOperator& op : stream_.operators)
            if (op.code == xlop::ReadImage) reads.push_back(&op);
        return reads;
    }

    static double Attr(const XldOperator* op, unsigned id) {
        const XldValue* v = op->Find(id);
        return v && !v->elements.empty() ? v->elements[0] : -1;
    }

    XldStream stream_;
};

ByteList Photo(std::size_t rowBytes, std::size_t rows, unsigned seed) {
    // Smooth areas with noise in places: delta row and run length both find work.
    std::mt19937 random(seed);
    ByteList v(rowBytes * rows);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            v[y * rowBytes + x] = static_cast<BYTE>(
                (x / 16) * 9 + (y / 7) * 5 + ((x / 50 + y / 50) % 3 == 0 ? random() % 4 : 0));
    return v;
}

ByteList Noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    ByteList v(n);
    for (BYTE& b : v)
        b = static_cast<BYTE>(random());
    return v;
}

TEST_F(XlImageBands, EveryMethodGivesBackTheRowsSent) {
    struct Case {
        const char* name;
        WORD width, rows;
        bool rgb;
        WORD method;
        ByteList pixels;
        int compressMode;  // of the first block
    };
    const Case cases[] = {
        // Two bytes of run and two of pad: never smaller than the raw row.
        {"grey run length, 3-byte rows", 3, 40, false, kBandRunLength, Repeat(120, 0x80),
         xlcompress::None},
        {"grey run length, 7-byte rows", 7, 40, false, kBandRunLength, Repeat(280, 0x80),
         xlcompress::RunLength},
        {"grey run length, photo", 501, 300, false, kBandRunLength, Photo(501, 300, 1),
         xlcompress::RunLength},
        {"rgb delta row, photo", 333, 700, true, kBandDeltaRow, Photo(999, 700, 2),
         xlcompress::DeltaRow},
        {"rgb delta row, one pixel", 1, 1, true, kBandDeltaRow, {0, 0, 0}, xlcompress::DeltaRow},
        // The length, one command and one byte: as large as the row, so not smaller.
        {"grey delta row as large as the row",
         4,
         1,
         false,
         kBandDeltaRow,
         {0, 0, 0, 9},
         xlcompress::None},
        {"rgb none", 17, 5, true, kBandNone, Photo(51, 5, 3), xlcompress::None},
        {"noise does not shrink", 64, 64, false, kBandRunLength, Noise(64 * 64, 4),
         xlcompress::None},
    };
    // Every build of the delta-row encoder that this machine runs.
    for (XlDeltaRowBuild build : kEveryBuild) {
        const UsingBuild forced(build);
        if (!forced.Runs()) continue;
        for (const Case& c : cases) {
            XldImage image = Send(c.width, c.rows, c.rgb, c.method, c.pixels);
            EXPECT_EQ(image.pixels, c.pixels) << c.name << ", build " << static_cast<int>(build);
            ASSERT_FALSE(image.compressModes.empty()) << c.name;
            EXPECT_EQ(image.compressModes[0], c.compressMode) << c.name;
        }
    }
}

TEST_F(XlImageBands, ARunLengthRowEndsWithItsEncodedPad) {
    Send(7, 2, false, kBandRunLength, Join({Repeat(7, 5), {1, 2, 3, 4, 4, 4, 4}}));
    ASSERT_EQ(Reads().size(), 1u);
    EXPECT_EQ(Reads()[0]->data,
              (ByteList{0xFA, 5, 0x00, 0x00, 0x02, 1, 2, 3, 0xFD, 4, 0x00, 0x00}));
}

TEST_F(XlImageBands, BlocksHoldAtMost350000Bytes) {
    // 1000 rows of 400 bytes: 875 rows a block, then the 125 left.
    const ByteList pixels = Photo(400, 1000, 5);
    XldImage image = Send(400, 1000, false, kBandRunLength, pixels);
    EXPECT_EQ(image.pixels, pixels);
    std::vector<std::pair<double, double>> blocks;
    for (const XldOperator* read : Reads())
        blocks.emplace_back(Attr(read, xlattr::StartLine), Attr(read, xlattr::BlockHeight));
    EXPECT_EQ(blocks, (std::vector<std::pair<double, double>>{{0, 875}, {875, 125}}));
}

TEST_F(XlImageBands, TheFirstBlockDecidesForTheWholeImage) {
    // A noisy first block sends the image raw, though the rows after it are flat.
    const DWORD width = 700;  // 500 rows a block
    ByteList pixels = Noise(width * 500, 6);
    pixels.resize(width * 1200, 0x33);
    XldImage image = Send(width, 1200, false, kBandDeltaRow, pixels);
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.compressModes, (std::vector<int>{0, 0, 0}));

    // A flat first block keeps delta row even where later rows grow.
    ByteList flatFirst(width * 500, 0x33);
    const ByteList noise = Noise(width * 700, 7);
    flatFirst.insert(flatFirst.end(), noise.begin(), noise.end());
    image = Send(width, 1200, false, kBandDeltaRow, flatFirst);
    EXPECT_EQ(image.pixels, flatFirst);
    EXPECT_EQ(image.compressModes,
              (std::vector<int>{xlcompress::DeltaRow, xlcompress::DeltaRow, xlcompress::DeltaRow}));
}

TEST_F(XlImageBands, RowsTooWideForTheCountsGoRaw) {
    // A run-length row must encode within a signed 16-bit count, whatever its bytes.
    const WORD width = 30000;
    const ByteList pixels = Photo(width, 3, 8);
    XldImage image = Send(width, 3, false, kBandRunLength, pixels);
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.compressModes, (std::vector<int>{xlcompress::None}));
}

TEST_F(XlImageBands, ARowWiderThanABlockGoesOneRowABlock) {
    const DWORD rowBytes = kImageBlockLimit + 4;
    const ByteList pixels = Photo(rowBytes, 2, 9);
    ImageBandState state{};
    state.method = kBandDeltaRow;
    ASSERT_EQ(Gfx_SendImageBands(xl(), rowBytes, 2, &state, pixels.data()), 1);
    Take();
    const ByteList bytes = Bytes();
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream_, &error), 0);
    ASSERT_EQ(Reads().size(), 2u);
    EXPECT_EQ(Attr(Reads()[0], xlattr::BlockHeight), 1);
    EXPECT_EQ(Attr(Reads()[1], xlattr::StartLine), 1);
}

}  // namespace
