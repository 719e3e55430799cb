// Image and raster-pattern operators: their attribute lists, the optional PadBytesMultiple, and
// a whole image inside a page read back by the stream reader, which checks the row lengths.
#include "render/xl/xl_raster.h"

#include <cstring>

#include "render/xl/xl_encoder.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_page.h"
#include "xl_stream_fixture.h"

namespace {

class XlRaster : public XlWriterTest {};

// A pad of 4 or 0 yields the same line without PadBytesMultiple, while 1 is written out.
TEST_F(XlRaster, PadBytesGoOutOnlyWhenNotTheDefault) {
    const struct {
        BYTE pad;
        const char* line;
    } cases[] = {
        {4, "ReadImage StartLine:uint16=2 BlockHeight:uint16=3 CompressMode:ubyte=0"},
        {0, "ReadImage StartLine:uint16=2 BlockHeight:uint16=3 CompressMode:ubyte=0"},
        {1,
         "ReadImage StartLine:uint16=2 BlockHeight:uint16=3 CompressMode:ubyte=0 "
         "PadBytesMultiple:ubyte=1"},
    };
    const BYTE rows[12] = {};
    for (auto c : cases) {
        // The last argument announces 12 data bytes, which the next call must supply in full, as
        // the decoder reads both calls back as one operator with data[12].
        ASSERT_EQ(Xl_ReadImage(xl(), 2, 3, 0, c.pad, 12), 0);
        ASSERT_EQ(Xl_WriteImageData(xl(), 12, rows), 0);
        EXPECT_EQ(Take(), Lines{std::string(c.line) + " data[12]=000000000000000000000000"});
    }
    // The pad of 2 is written, and the announced length of 0 means no data call has to follow.
    ASSERT_EQ(Xl_ReadRastPattern(xl(), 0, 1, 0, 2, 0), 0);
    EXPECT_EQ(Take(), Lines{"ReadRastPattern StartLine:uint16=0 BlockHeight:uint16=1 "
                            "CompressMode:ubyte=0 PadBytesMultiple:ubyte=2"});
}

TEST_F(XlRaster, AnImageInAPageIsWellFramed) {
    const char header[] = ") HP-PCL XL;2;1;Comment test\n";
    // The minus 1 drops the terminating NUL, which would otherwise land between the header line
    // and the first operator.
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof header - 1, header), 0);
    ASSERT_EQ(Xl_BeginSession(xl(), 600, 600, 0, 0), 0);
    ASSERT_EQ(Xl_OpenDataSource(xl(), 0, 1), 0);
    ASSERT_EQ(Xl_BeginPage(xl(), 0, kXlOmit, 2, 0, 0, 0, "", kXlOmit, kXlOmit, kXlOmit, kXlOmit),
              0);
    ASSERT_EQ(Xl_SetColorSpace(xl(), kXlColorSpaceRgb), 0);
    ASSERT_EQ(Xl_SetCursor(xl(), {100, 100}), 0);
    // Three RGB pixels a row, two rows: 9 bytes padded to 12 a row.
    ASSERT_EQ(Xl_BeginImage(xl(), 0, 2, 3, 2, 30, 20), 0);
    // Two rows of 12 bytes make 24, the length that ReadImage announces and WriteImageData sends.
    BYTE rows[24];
    std::memset(rows, 0x80, sizeof rows);
    ASSERT_EQ(Xl_ReadImage(xl(), 0, 2, 0, 4, 24), 0);
    ASSERT_EQ(Xl_WriteImageData(xl(), 24, rows), 0);
    // What was opened is closed in reverse order: image, page, data source, session.
    ASSERT_EQ(Xl_EndImage(xl()), 0);
    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    ASSERT_EQ(Xl_CloseDataSource(xl()), 0);
    ASSERT_EQ(Xl_EndSession(xl()), 0);

    std::vector<BYTE> bytes = TakeBytes();
    XldStream stream;
    XldError error;
    // Job mode takes the stream from its header line on, unlike Take, which decodes loose
    // operators as a fragment.
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
        << error.message;
    // Index 5 counts operators only, not the header: BeginSession is 0, then OpenDataSource,
    // BeginPage, SetColorSpace, SetCursor and BeginImage.
    EXPECT_EQ(Xld_FormatOperator(stream.operators.at(5)),
              "BeginImage ColorMapping:ubyte=0 ColorDepth:ubyte=2 SourceWidth:uint16=3 "
              "SourceHeight:uint16=2 DestinationSize:uint16_xy=(30,20)");
}

}  // namespace
