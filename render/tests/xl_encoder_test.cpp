// The encoder's bytes, pinned byte by byte where the compact forms switch (attribute, array
// and data lengths, the ubyte/sint16 choice for points and boxes), and its short-circuit on a
// channel that refuses bytes.
#include "render/xl/xl_encoder.h"

#include <functional>

#include "xl_stream_fixture.h"

namespace {

using ByteList = std::vector<BYTE>;

class XlEncoder : public XlWriterTest {};

TEST_F(XlEncoder, WritesTheCompactFormsAtTheirBoundaries) {
    struct Case {
        const char* name;
        std::function<int(XlStream*)> write;
        ByteList bytes;
    };
    static const BYTE k255[255] = {};
    static const BYTE k256[256] = {};
    const Case cases[] = {
        {"attribute 255", [](XlStream* p) { return Xl_PutAttribute(p, 255); }, {0xF8, 0xFF}},
        {"attribute 256", [](XlStream* p) { return Xl_PutAttribute(p, 256); }, {0xF9, 0x00, 0x01}},
        {"data length 255", [](XlStream* p) { return Xl_PutDataLength(p, 255); }, {0xFB, 0xFF}},
        {"data length 256",
         [](XlStream* p) { return Xl_PutDataLength(p, 256); },
         {0xFA, 0x00, 0x01, 0x00, 0x00}},
        {"ubyte array of 255",
         [](XlStream* p) { return Xl_PutUByteArrayHeader(p, 255); },
         {0xC8, 0xC0, 0xFF}},
        {"ubyte array of 256",
         [](XlStream* p) { return Xl_PutUByteArrayHeader(p, 256); },
         {0xC8, 0xC1, 0x00, 0x01}},
        {"uint16 array",
         [](XlStream* p) { return Xl_PutUInt16ArrayHeader(p, 2); },
         {0xC9, 0xC0, 2}},
        {"sint16 array",
         [](XlStream* p) { return Xl_PutSInt16ArrayHeader(p, 300); },
         {0xCB, 0xC1, 0x2C, 0x01}},
        {"point 255,0", [](XlStream* p) { return Xl_PutXY(p, 255, 0); }, {0xD0, 0xFF, 0x00}},
        {"point 256,0",
         [](XlStream* p) { return Xl_PutXY(p, 256, 0); },
         {0xD3, 0x00, 0x01, 0x00, 0x00}},
        {"point -1,5",
         [](XlStream* p) { return Xl_PutXY(p, -1, 5); },
         {0xD3, 0xFF, 0xFF, 0x05, 0x00}},
        {"box of bytes",
         [](XlStream* p) { return Xl_PutBox(p, 1, 2, 255, 4); },
         {0xE0, 1, 2, 255, 4}},
        {"box with a negative",
         [](XlStream* p) { return Xl_PutBox(p, -2, 0, 1, 300); },
         {0xE3, 0xFE, 0xFF, 0, 0, 1, 0, 0x2C, 0x01}},
        {"uint32", [](XlStream* p) { return Xl_PutUInt32(p, 0x01020304); }, {0xC2, 4, 3, 2, 1}},
        {"sint16 truncates",
         [](XlStream* p) { return Xl_PutSInt16(p, 0x18000); },
         {0xC3, 0x00, 0x80}},
        {"ubyte truncates", [](XlStream* p) { return Xl_PutUByte(p, 0x1FF); }, {0xC0, 0xFF}},
        {"real32", [](XlStream* p) { return Xl_PutReal32(p, 1.0f); }, {0xC5, 0, 0, 0x80, 0x3F}},
        {"real32 pair",
         [](XlStream* p) { return Xl_PutReal32XY(p, 0.5f, -2.0f); },
         {0xD5, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0}},
        {"uint16 pair",
         [](XlStream* p) { return Xl_PutUInt16XY(p, 600, 1); },
         {0xD1, 0x58, 0x02, 1, 0}},
        {"no bytes", [](XlStream* p) { return Xl_WriteBytes(p, 0, nullptr); }, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(xl()), 0) << c.name;
        EXPECT_EQ(TakeBytes(), c.bytes) << c.name;
    }
    // Long forms carry their elements after the header.
    ASSERT_EQ(Xl_PutUByteArray(xl(), 255, k255), 0);
    EXPECT_EQ(TakeBytes().size(), 3u + 255);
    ASSERT_EQ(Xl_PutEmbeddedData(xl(), 256, k256), 0);
    EXPECT_EQ(TakeBytes().size(), 5u + 256);
}

TEST_F(XlEncoder, StopsAtTheFirstRefusedWrite) {
    // Room for the tag and value of a ubyte, not for the attribute that follows.
    FailAfter(channel(), printer_, 2);
    EXPECT_EQ(Xl_PutUByte(xl(), 7), 0);
    EXPECT_EQ(Xl_PutAttribute(xl(), 9), -1);
    // Nothing more was attempted after the refusal: the emptied buffer stayed empty.
    EXPECT_EQ(channel()->fill, 0u);

    FailAfter(channel(), printer_, 3);
    EXPECT_EQ(Xl_PutSInt16Box(xl(), 1, 2, 3, 4), -1);
    EXPECT_EQ(channel()->fill, 0u);

    // A stream without a channel fails at once.
    OutputChannel* channel = xl()->output;
    xl()->output = nullptr;
    EXPECT_EQ(Xl_PutOperator(xl(), 0x41), -1);
    EXPECT_EQ(Xl_WriteBytes(xl(), 0, nullptr), 0);
    xl()->output = channel;
}

}  // namespace
