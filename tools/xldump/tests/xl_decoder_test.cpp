// The stream reader against small streams: a whole PJL-wrapped job read back operator by
// operator, and one fault of each kind of framing reported at its offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/xl/xl_vocabulary.h"
#include "tools/xldump/xl_decoder.h"

namespace {

// Builds PCL XL bytes token by token, in the little-endian binding.
struct Xl {
    // Holds the stream built so far. The builder calls append to it and return the same object, so
    // a chain of calls reads in stream order.
    std::vector<std::uint8_t> b;
    Xl& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Only the low eight bits are kept, which the wider writers rely on: U16(277) sends 277 and
    // then 1, giving the bytes 15 01.
    Xl& Byte(unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Xl& U16(unsigned v) { return Byte(v).Byte(v >> 8); }
    // The low half goes first, so 0x3F000000 becomes 00 00 00 3F.
    Xl& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // An attribute identifier follows its value, so the value helpers below end with this call. It
    // writes the one-byte identifier form, so an id must be below 256.
    Xl& Attr(unsigned id) { return Byte(xltag::AttrUByte).Byte(id); }
    Xl& UByte(unsigned v, unsigned id) { return Byte(xltag::ubyte).Byte(v).Attr(id); }
    Xl& UInt16(unsigned v, unsigned id) { return Byte(xltag::uint16).U16(v).Attr(id); }
    Xl& UInt32(std::uint32_t v, unsigned id) { return Byte(xltag::uint32).U32(v).Attr(id); }
    Xl& UByteXY(unsigned x, unsigned y, unsigned id) {
        return Byte(xltag::ubyte_xy).Byte(x).Byte(y).Attr(id);
    }
    Xl& UInt16XY(unsigned x, unsigned y, unsigned id) {
        return Byte(xltag::uint16_xy).U16(x).U16(y).Attr(id);
    }
    Xl& Box(unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned id) {
        return Byte(xltag::ubyte_box).Byte(x0).Byte(y0).Byte(x1).Byte(y1).Attr(id);
    }
    // The array length is written as one ubyte, so a text may have at most 255 characters. A
    // longer one would announce a wrong length.
    Xl& Text(const std::string& s, unsigned id) {
        Byte(xltag::ubyte_array).Byte(xltag::ubyte).Byte(static_cast<unsigned>(s.size()));
        return Raw(s).Attr(id);
    }
    Xl& Op(unsigned code) { return Byte(code); }
    // Uses the one-byte length form, so a block holds at most 255 bytes. The length is that of the
    // vector; a test makes a wrong block by passing more or fewer bytes than the attributes
    // announce.
    Xl& Data(std::vector<std::uint8_t> d) {
        Byte(xltag::DataLengthByte).Byte(static_cast<unsigned>(d.size()));
        b.insert(b.end(), d.begin(), d.end());
        return *this;
    }
    Xl& Header() { return Raw(") HP-PCL XL;2;1;Comment test\n"); }
    // Opens the data source as well as the session, because in job mode the reader refuses
    // embedded data while no source is open.
    Xl& Session() {
        return UInt16XY(600, 600, xlattr::UnitsPerMeasure)
            .UByte(0, xlattr::Measure)
            .UByte(3, xlattr::ErrorReport)
            .Op(xlop::BeginSession)
            .UByte(0, xlattr::SourceType)
            .UByte(1, xlattr::DataOrg)
            .Op(xlop::OpenDataSource);
    }
    // The source must close before the session ends: the reader faults an EndSession that finds
    // the source still open.
    Xl& EndSession() { return Op(xlop::CloseDataSource).Op(xlop::EndSession); }
    Xl& Page() {
        return UByte(0, xlattr::Orientation).UByte(2, xlattr::MediaSize).Op(xlop::BeginPage);
    }
    Xl& EndPage() { return Op(xlop::EndPage); }
};

// Keeps the result, the stream and the error together, so a test can look at the operators read
// before a fault as well as at the fault itself.
struct Decoded {
    int result;
    XldStream stream;
    XldError error;
};

Decoded Decode(const Xl& x, XldMode mode = XldMode::Job) {
    Decoded d;
    d.result = Xld_Decode(x.b.data(), x.b.size(), mode, &d.stream, &d.error);
    return d;
}

TEST(XlDecoder, ReadsAPjlWrappedJobOperatorByOperator) {
    Xl x;
    // The first universal exit puts the reader into PJL, and the ENTER LANGUAGE line puts it into
    // PCL XL. The exit after EndSession leads back to PJL for the EOJ line, and the last one ends
    // the job with nothing after it. The path carries 2 points of PointType 1 at 2 bytes each,
    // which are the 4 bytes of its data.
    x.Raw("\x1B%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE = PCLXL\r\n")
        .Header()
        .Session()
        .Page()
        .UByte(2, xlattr::ColorSpace)
        .Op(xlop::SetColorSpace)
        .Byte(xltag::ubyte_array)
        .Byte(xltag::ubyte)
        .Byte(3)
        .Byte(255)
        .Byte(0)
        .Byte(0)
        .Attr(xlattr::RGBColor)
        .Op(xlop::SetBrushSource)
        .Box(10, 20, 200, 100, xlattr::BoundingBox)
        .Op(xlop::Rectangle)
        .UInt16(2, xlattr::NumberOfPoints)
        .UByte(1, xlattr::PointType)
        .Op(xlop::LineRelPath)
        .Data({5, 0, 0xFB, 3})
        .Byte(xltag::real32)
        .U32(0x3F000000)
        .Attr(xlattr::CharSize)
        .Text("Courier", xlattr::FontName)
        .UInt16(277, xlattr::SymbolSet)
        .Op(xlop::SetFont)
        .EndPage()
        .EndSession()
        .Raw("\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
    Decoded d = Decode(x);
    ASSERT_EQ(d.result, 0) << d.error.message << " at " << d.error.offset;
    // PJL lines are kept as written, spaces included, but without their line ends. The spaces
    // around the equals sign are dropped only for the language comparison.
    EXPECT_EQ(d.stream.pjl, (std::vector<std::string>{"@PJL JOB NAME=\"t\"",
                                                      "@PJL ENTER LANGUAGE = PCLXL", "@PJL EOJ"}));
    EXPECT_EQ(d.stream.headers, std::vector<std::string>{") HP-PCL XL;2;1;Comment test"});
    // Attributes appear in stream order. The real32 bits 0x3F000000 print as 0.5, the colour array
    // is shown in brackets, and the font name, which is also a ubyte array, is shown as quoted
    // text.
    EXPECT_EQ(Xld_FormatOperators(d.stream.operators),
              (std::vector<std::string>{
                  "BeginSession UnitsPerMeasure:uint16_xy=(600,600) Measure:ubyte=0 "
                  "ErrorReport:ubyte=3",
                  "OpenDataSource SourceType:ubyte=0 DataOrg:ubyte=1",
                  "BeginPage Orientation:ubyte=0 MediaSize:ubyte=2",
                  "SetColorSpace ColorSpace:ubyte=2",
                  "SetBrushSource RGBColor:ubyte_array=[255,0,0]",
                  "Rectangle BoundingBox:ubyte_box=(10,20,200,100)",
                  "LineRelPath NumberOfPoints:uint16=2 PointType:ubyte=1 data[4]=0500FB03",
                  "SetFont CharSize:real32=0.5 FontName:ubyte_array=\"Courier\" "
                  "SymbolSet:uint16=277",
                  "EndPage",
                  "CloseDataSource",
                  "EndSession",
              }));
    // Offsets count from the first byte of the job.
    EXPECT_EQ(x.b[d.stream.operators[0].offset], xlop::BeginSession);
}

TEST(XlDecoder, ReadsBareStreamsAndFragments) {
    Xl job;
    // Without a universal exit the header must be the first byte, and the end of the bytes ends
    // the job.
    job.Header().Session().Page().EndPage().EndSession();
    EXPECT_EQ(Decode(job).result, 0);

    // One writer call's bytes: no header, no session around them.
    Xl fragment;
    // One point of PointType 3 takes 4 bytes, so the length check passes here too. Fragment mode
    // drops the nesting checks, not the data checks.
    fragment.UInt16(1, xlattr::NumberOfPoints)
        .UByte(3, xlattr::PointType)
        .Op(xlop::LinePath)
        .Data({0x10, 0x27, 0xF0, 0xD8});
    Decoded d = Decode(fragment, XldMode::Fragment);
    ASSERT_EQ(d.result, 0) << d.error.message;
    ASSERT_EQ(d.stream.operators.size(), 1u);
    EXPECT_EQ(d.stream.operators[0].data.size(), 4u);
}

TEST(XlDecoder, DecodesTheOperatorsOfADefinedStream) {
    // The body has its own header but no session or page, since the reader treats a defined stream
    // as running inside both. It must stay within 255 bytes because Data writes a one-byte length.
    Xl body;
    body.Header().UByte(1, xlattr::ColorSpace).Op(xlop::SetColorSpace).Op(xlop::NewPath);
    Xl x;
    x.Header()
        .Session()
        .Text("Form", xlattr::StreamName)
        .Op(xlop::BeginStream)
        .UInt32(static_cast<std::uint32_t>(body.b.size()), xlattr::StreamDataLength)
        .Op(xlop::ReadStream)
        .Data(body.b)
        .Op(xlop::EndStream)
        .Page()
        .Text("Form", xlattr::StreamName)
        .Op(xlop::ExecStream)
        .EndPage()
        .EndSession();
    Decoded d = Decode(x);
    ASSERT_EQ(d.result, 0) << d.error.message;
    std::vector<std::string> lines = Xld_FormatOperators(d.stream.operators);
    EXPECT_EQ(lines[5], "  | SetColorSpace ColorSpace:ubyte=1");
    EXPECT_EQ(lines[6], "  | NewPath");
}

// Each fault reported with its message at the offset of the token that shows it.
TEST(XlDecoder, ReportsEachFramingFault) {
    // Leaves the session, data source and page open, so the body starts where drawing operators
    // are allowed and the first fault met is the one the body makes. Nothing is closed afterwards,
    // which also lets one case test a stream that ends too soon.
    auto job = [](auto&& body) {
        Xl x;
        x.Header().Session().Page();
        body(x);
        return x;
    };
    // The message is compared as a whole, so a change of wording in the reader has to be made here
    // as well.
    struct Case {
        const char* name;
        Xl bytes;
        std::string message;
    };
    Case cases[] = {
        {"unknown operator", job([](Xl& x) { x.Op(0x8A); }), "unknown operator 0x8A"},
        {"unknown data type", job([](Xl& x) { x.Byte(0xC6).Byte(0); }), "unknown data type 0xC6"},
        {"attribute without a value", job([](Xl& x) { x.Attr(xlattr::PenWidth); }),
         "attribute identifier without a value"},
        {"value without an attribute",
         job([](Xl& x) { x.Byte(xltag::ubyte).Byte(1).Op(xlop::SetPenWidth); }),
         "value without an attribute identifier"},
        {"unknown attribute", job([](Xl& x) { x.UByte(1, 200).Op(xlop::SetPenWidth); }),
         "unknown attribute 200"},
        {"attribute twice",
         job([](Xl& x) { x.UByte(1, xlattr::PenWidth).UByte(2, xlattr::PenWidth); }),
         "attribute PenWidth given twice"},
        {"array length of another type",
         job([](Xl& x) { x.Byte(xltag::ubyte_array).Byte(xltag::sint16).U16(1); }),
         "array length is not a ubyte or uint16"},
        {"truncated value", job([](Xl& x) { x.Byte(xltag::real32).Byte(0); }),
         "the stream ends inside a real32"},
        {"points that do not match their count", job([](Xl& x) {
             // Two points of PointType 1 need 2 * 2 = 4 bytes, one more than the block has.
             x.UInt16(2, xlattr::NumberOfPoints)
                 .UByte(1, xlattr::PointType)
                 .Op(xlop::LinePath)
                 .Data({1, 2, 3});
         }),
         "LinePath announces 4 bytes of data but carries 3"},
        {"path without its data", job([](Xl& x) {
             // NumberOfPoints is what makes the data compulsory. The reader then looks for a
             // length tag and finds the PaintPath operator instead.
             x.UInt16(1, xlattr::NumberOfPoints)
                 .UByte(1, xlattr::PointType)
                 .Op(xlop::LinePath)
                 .Op(xlop::PaintPath);
         }),
         "LinePath without its embedded data"},
        {"data after an operator that reads none",
         job([](Xl& x) { x.Op(xlop::NewPath).Data({1}); }),
         "embedded data after an operator that reads none"},
        {"image rows of the wrong length", job([](Xl& x) {
             // A row of 3 pixels at 8 bits is 3 bytes, padded to 4 by default, so 2 rows need 8.
             // The colour space has to be set first, because the reader checks no row length while
             // it is unknown.
             x.UByte(1, xlattr::ColorSpace)
                 .Op(xlop::SetColorSpace)
                 .UByte(0, xlattr::ColorMapping)
                 .UByte(2, xlattr::ColorDepth)
                 .UInt16(3, xlattr::SourceWidth)
                 .UInt16(2, xlattr::SourceHeight)
                 .UInt16XY(3, 2, xlattr::DestinationSize)
                 .Op(xlop::BeginImage)
                 .UInt16(0, xlattr::StartLine)
                 .UInt16(2, xlattr::BlockHeight)
                 .UByte(0, xlattr::CompressMode)
                 .Op(xlop::ReadImage)
                 .Data({1, 2, 3, 4, 5, 6});
         }),
         "ReadImage announces 8 bytes of data but carries 6"},
        {"image rows beyond the image", job([](Xl& x) {
             // Row 1 plus a height of 1 reaches 2 in an image of 1 row. No colour space is set
             // here, which shows that the row range is checked even when the data length cannot
             // be.
             x.UByte(0, xlattr::ColorMapping)
                 .UByte(2, xlattr::ColorDepth)
                 .UInt16(1, xlattr::SourceWidth)
                 .UInt16(1, xlattr::SourceHeight)
                 .UInt16XY(1, 1, xlattr::DestinationSize)
                 .Op(xlop::BeginImage)
                 .UInt16(1, xlattr::StartLine)
                 .UInt16(1, xlattr::BlockHeight)
                 .UByte(0, xlattr::CompressMode)
                 .Op(xlop::ReadImage)
                 .Data({1, 0, 0, 0});
         }),
         "ReadImage reads rows beyond SourceHeight"},
        {"operator inside an image", job([](Xl& x) {
             // BeginImage leaves its block open, and NewPath is not one of the operators that
             // belong in it.
             x.UByte(0, xlattr::ColorMapping)
                 .UByte(2, xlattr::ColorDepth)
                 .UInt16(1, xlattr::SourceWidth)
                 .UInt16(1, xlattr::SourceHeight)
                 .UInt16XY(1, 1, xlattr::DestinationSize)
                 .Op(xlop::BeginImage)
                 .Op(xlop::NewPath);
         }),
         "NewPath inside a image"},
        {"ReadImage outside an image", job([](Xl& x) {
             // No data block is needed: the nesting check comes before the search for embedded
             // data.
             x.UInt16(0, xlattr::StartLine)
                 .UInt16(1, xlattr::BlockHeight)
                 .UByte(0, xlattr::CompressMode)
                 .Op(xlop::ReadImage);
         }),
         "ReadImage outside a image"},
        {"page inside a page", job([](Xl& x) { x.Page(); }), "BeginPage inside a page"},
        {"session left inside a page", job([](Xl& x) { x.EndSession(); }),
         "EndSession inside a page"},
        {"undefined stream",
         job([](Xl& x) { x.Text("F", xlattr::StreamName).Op(xlop::ExecStream); }),
         "stream \"F\" is not defined"},
        {"unbalanced PopGS", job([](Xl& x) { x.Op(xlop::PopGS); }), "PopGS without a PushGS"},
        {"stream that ends inside its session", job([](Xl& x) { x.EndPage(); }),
         "the stream ends inside a session"},
        {"drawing outside a page", Xl().Header().Session().Op(xlop::NewPath),
         "NewPath outside a page"},
        {"page outside a session", Xl().Header().Page(), "BeginPage outside a session"},
        {"big-endian binding", Xl().Raw("( HP-PCL XL;2;1\n"),
         "only the little-endian binding is read"},
        {"later class", Xl().Raw(") HP-PCL XL;3;0\n"), "the stream is not of class 2.1"},
        {"no header", Xl().Session(), "a PCL XL stream header was expected"},
        {"other language", Xl().Raw("\x1B%-12345X@PJL ENTER LANGUAGE=PCL\n"),
         "the job enters a language other than PCL XL"},
    };
    // The case name is printed with each failed check, since the cases share these lines.
    for (Case& c : cases) {
        Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.result, -1) << c.name;
        EXPECT_EQ(d.error.message, c.message) << c.name;
        // A stream that ends too soon is reported at its end, so an offset equal to the size is
        // allowed and only one beyond it fails.
        EXPECT_LT(d.error.offset, c.bytes.b.size() + 1) << c.name;
    }
}

// Framing is the reader's business, not the range of a value: a printer may refuse these, the
// stream is still well-formed class 2.1.
TEST(XlDecoder, AcceptsWellFramedValuesAPrinterMayRefuse) {
    // 65506 is the uint16 pattern of -30 and is read as the plain number 65506. The dash array has
    // 25 elements of 2 bytes. Neither the angle nor the array length is held against a printer's
    // limits.
    Xl x;
    x.Header().Session().Page().UInt16(65506, xlattr::CharAngle).Op(xlop::SetCharAngle);
    x.Byte(xltag::uint16_array).Byte(xltag::ubyte).Byte(25);
    for (int i = 0; i < 25; ++i)
        x.U16(30);
    x.Attr(xlattr::LineDashStyle).Op(xlop::SetLineDash).EndPage().EndSession();
    Decoded d = Decode(x);
    EXPECT_EQ(d.result, 0) << d.error.message;
    // The count is two operators to open the session, BeginPage, the two under test, EndPage, and
    // two to close the session.
    EXPECT_EQ(d.stream.operators.size(), 8u);
}

// An image whose geometry is given as empty arrays: the reader cannot follow it, so it reads
// on without checking row lengths instead of reaching past the values.
TEST(XlDecoder, ReadsAnImageWhoseGeometryValuesAreEmpty) {
    Xl x;
    x.Header().Session().Page();
    // Each value is an array with a length of 0. The attributes are therefore present, which
    // BeginImage demands, but there is no element to take a width, height, depth or mapping from.
    for (unsigned id :
         {xlattr::SourceWidth, xlattr::SourceHeight, xlattr::ColorDepth, xlattr::ColorMapping})
        x.Byte(xltag::ubyte_array).Byte(xltag::ubyte).Byte(0).Attr(id);
    x.UInt16XY(1, 1, xlattr::DestinationSize).Op(xlop::BeginImage);
    x.UInt16(0, xlattr::StartLine)
        .UInt16(1, xlattr::BlockHeight)
        .UByte(0, xlattr::CompressMode)
        .Op(xlop::ReadImage)
        .Data({0, 0, 0, 0})
        .Op(xlop::EndImage)
        .EndPage()
        .EndSession();
    Decoded d = Decode(x);
    EXPECT_EQ(d.result, 0) << d.error.message;
}

TEST(XlDecoder, PointsAtTheFaultyToken) {
    Xl x;
    x.Header().Session().Page();
    // Taken before the bad byte is added, so it is the index of that byte itself.
    std::size_t at = x.b.size();
    x.Op(0x8A);
    Decoded d = Decode(x);
    EXPECT_EQ(d.error.offset, at);
    EXPECT_EQ(d.stream.operators.size(), 3u);  // those read before the fault are kept
}

}  // namespace

namespace {

// Builds an operator directly, without going through the reader, so the image tests depend only on
// the image decoder. Each attribute gets a single element, and the offset is left at its default.
XldOperator Op(std::uint8_t code, std::vector<std::pair<std::uint8_t, double>> attributes,
               std::vector<std::uint8_t> data = {}) {
    XldOperator op;
    op.code = code;
    for (auto [id, value] : attributes)
        op.attributes.push_back({id, {0xC1, {value}}});
    op.data = std::move(data);
    return op;
}

// Blocks that do not make exactly their rows are faults, not pictures with shifted rows.
TEST(XldImages, BlocksMustMakeExactlyTheirRows) {
    // The image is 3 pixels wide and 2 rows high with one 8-bit value per pixel. A row is 3 bytes
    // of pixels and, where the format pads, 1 byte more, so the padded block is 8 bytes.
    const XldOperator begin = Op(xlop::BeginImage, {{xlattr::ColorMapping, 0},
                                                    {xlattr::ColorDepth, 2},
                                                    {xlattr::SourceWidth, 3},
                                                    {xlattr::SourceHeight, 2}});
    // The block covers both rows from row 0. Only the compression mode and the bytes change from
    // case to case.
    auto read = [](double mode, std::vector<std::uint8_t> data) {
        return Op(xlop::ReadImage,
                  {{xlattr::StartLine, 0}, {xlattr::BlockHeight, 2}, {xlattr::CompressMode, mode}},
                  std::move(data));
    };
    struct Case {
        const char* name;
        XldOperator read;
        int result;
        std::vector<std::uint8_t> pixels;
    };
    // In the run-length data 02 copies three bytes, 00 copies one pad byte, and FD repeats the 4
    // four times, for 3 + 1 + 4 = 8 bytes. FE repeats three times and leaves 7, FC five times and
    // makes 9. In the delta data 03 00 is a row's byte count, and 21 puts two bytes at offset 1.
    // The count of 0 repeats the row above. With 22 the second byte would land at offset 3, past a
    // 3-byte row.
    const Case cases[] = {
        {"run length", read(1, {0x02, 1, 2, 3, 0x00, 0x00, 0xFD, 4}), 0, {1, 2, 3, 4, 4, 4}},
        {"run length short", read(1, {0x02, 1, 2, 3, 0x00, 0x00, 0xFE, 4}), -1, {}},
        {"run length long", read(1, {0x02, 1, 2, 3, 0x00, 0x00, 0xFC, 4}), -1, {}},
        {"delta row", read(3, {0x03, 0x00, 0x21, 7, 8, 0x00, 0x00}), 0, {0, 7, 8, 0, 7, 8}},
        {"delta row past the row", read(3, {0x03, 0x00, 0x22, 7, 8, 0x00, 0x00}), -1, {}},
        {"raw of the wrong length", read(0, {1, 2, 3, 0, 4, 5, 6}), -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<XldImage> images;
        XldError error;
        EXPECT_EQ(Xld_DecodeImages({begin, c.read}, &images, &error), c.result) << c.name;
        // Pixels are compared only for blocks that decode. They are expected without the pad byte,
        // so 6 values stand for the 8 bytes.
        if (c.result == 0) {
            ASSERT_EQ(images.size(), 1u) << c.name;
            EXPECT_EQ(images[0].pixels, c.pixels) << c.name;
        }
    }
}

}  // namespace
