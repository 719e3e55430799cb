// Font download, font selection and text operators: what goes out after a font-state reset, what
// the cache skips once a Text went out, and a download read back with its lengths checked.
#include "render/xl/xl_text.h"

#include <algorithm>

#include "plat/spooler.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_graphics_state.h"
#include "xl_stream_fixture.h"

namespace {

class XlText : public XlWriterTest {
  protected:
    int Text() {
        const WORD codes[] = {65};
        return Xl_Text(xl(), 1, codes, FALSE, FALSE, nullptr, nullptr);
    }
};

const BYTE kArial[] = {'A', 'r', 'i', 'a', 'l'};
const BYTE kArialPadded[] = {'A', 'r', 'i', 'a', 'l', 0, 0, 0};

TEST_F(XlText, AfterAResetEveryFontOperatorGoesOut) {
    const BYTE modes[] = {1};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Xl_SetCharBoldValue(xl(), 0), 0);
        ASSERT_EQ(Xl_SetCharShear(xl(), 0, 0), 0);
        ASSERT_EQ(Xl_SetCharScale(xl(), 1, 1), 0);
        ASSERT_EQ(Xl_SetCharSubMode(xl(), 1, modes), 0);
        ASSERT_EQ(Xl_SetCharAttributes(xl(), 0), 0);
        ASSERT_EQ(Xl_SetFont(xl(), 5, kArial, 12.5f, 629), 0);
        ASSERT_EQ(Xl_SetCharAngle(xl(), 0), 0);
    }
    // Both rounds, since no Text went out; scale and shear carry no extra angle.
    Lines once = {"SetCharBoldValue CharBoldValue:real32=0",
                  "SetCharShear CharShear:real32_xy=(0,0)",
                  "SetCharScale CharScale:real32_xy=(1,1)",
                  "SetCharSubMode CharSubModeArray:ubyte_array=[1]",
                  "SetCharAttributes WritingMode:ubyte=0",
                  "SetFont FontName:ubyte_array=\"Arial\" CharSize:real32=12.5 "
                  "SymbolSet:uint16=629",
                  "SetCharAngle CharAngle:uint16=0"};
    Lines twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Take(), twice);

    // Once a Text went out the cache decides; the name compares up to its NUL.
    ASSERT_EQ(Text(), 0);
    ASSERT_EQ(Xl_SetFont(xl(), 8, kArialPadded, 12.5f, 629), 0);
    ASSERT_EQ(Xl_SetCharScale(xl(), 1, 1), 0);
    ASSERT_EQ(Xl_SetCharAngle(xl(), 0), 0);
    EXPECT_EQ(Take(), Lines{"Text TextData:uint16_array=[65]"});

    // A changed scale or shear is followed by the cached angle.
    ASSERT_EQ(Xl_SetCharAngle(xl(), 90), 0);
    ASSERT_EQ(Xl_SetCharScale(xl(), 2, 1), 0);
    ASSERT_EQ(Xl_SetCharShear(xl(), 0.5f, 0), 0);
    EXPECT_EQ(Take(),
              (Lines{"SetCharAngle CharAngle:uint16=90", "SetCharScale CharScale:real32_xy=(2,1)",
                     "SetCharAngle CharAngle:uint16=90", "SetCharShear CharShear:real32_xy=(0.5,0)",
                     "SetCharAngle CharAngle:uint16=90"}));

    // A reset by the soft-font cache starts over.
    Xl_ResetFontState(xl());
    ASSERT_EQ(Xl_SetFont(xl(), 5, kArial, 12.5f, 629), 0);
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(XlText, CharAnglesGoOutAsThePrinterTakesThem) {
    // Within a turn either way; a negative angle signed, never as its 16-bit pattern.
    const struct {
        SHORT angle;
        const char* line;
    } cases[] = {
        {90, "SetCharAngle CharAngle:uint16=90"},     {-90, "SetCharAngle CharAngle:sint16=-90"},
        {360, "SetCharAngle CharAngle:uint16=360"},   {-360, "SetCharAngle CharAngle:sint16=-360"},
        {450, "SetCharAngle CharAngle:uint16=90"},    {-450, "SetCharAngle CharAngle:sint16=-90"},
        {-32768, "SetCharAngle CharAngle:sint16=-8"}, {32767, "SetCharAngle CharAngle:uint16=7"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Xl_SetCharAngle(xl(), c.angle), 0) << c.angle;
        EXPECT_EQ(Take(), Lines{c.line}) << c.angle;
    }
}

TEST_F(XlText, TextCarriesTheSpacingsAsked) {
    const WORD codes[] = {72, 105, 33};
    const SHORT dx[] = {10, -2, 300};
    const SHORT dy[] = {0, 1, 0};
    ASSERT_EQ(Xl_Text(xl(), 3, codes, TRUE, FALSE, dx, dy), 0);
    ASSERT_EQ(Xl_Text(xl(), 3, codes, FALSE, TRUE, dx, dy), 0);
    EXPECT_EQ(Take(), (Lines{"Text TextData:uint16_array=[72,105,33] "
                             "XSpacingData:sint16_array=[10,-2,300]",
                             "Text TextData:uint16_array=[72,105,33] "
                             "YSpacingData:sint16_array=[0,1,0]"}));
}

TEST_F(XlText, DownloadsFontsWithTheirAnnouncedLengths) {
    const BYTE header[300] = {0, 0, 1};
    const BYTE glyph[40] = {1, 0, 2};
    ASSERT_EQ(Xl_BeginFontHeader(xl(), 5, kArial), 0);
    ASSERT_EQ(Xl_ReadFontHeader(xl(), 300, header), 0);
    ASSERT_EQ(Xl_EndFontHeader(xl()), 0);
    ASSERT_EQ(Xl_BeginChar(xl(), 5, kArial), 0);
    ASSERT_EQ(Xl_ReadChar(xl(), 65, 40, glyph), 0);
    ASSERT_EQ(Xl_EndChar(xl()), 0);
    ASSERT_EQ(Xl_RemoveFont(xl(), 5, kArial), 0);
    Lines lines = Take();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "BeginFontHeader FontName:ubyte_array=\"Arial\" FontFormat:ubyte=0");
    EXPECT_EQ(lines[1].substr(0, 56), "ReadFontHeader FontHeaderLength:uint16=300 data[300]=000");
    EXPECT_EQ(lines[4].substr(0, 65),
              "ReadChar CharCode:uint16=65 CharDataSize:uint32=40 data[40]=01000");
    EXPECT_EQ(lines[6], "RemoveFont FontName:ubyte_array=\"Arial\"");
}

// A run's font header and glyphs gathered in memory are the bytes the download operators send
// one by one, for short and long names, header pieces and data lengths alike, and leave in one
// spool write together with the bytes buffered before them.
TEST_F(XlText, GatheredDownloadsAreTheBytesTheOperatorsSendAndLeaveInOneWrite) {
    UseSpoolJob();
    const DWORD job = Jobs().at(0).id;
    const DWORD sizes[] = {0, 40, 255, 256, 7000};
    std::vector<std::vector<BYTE>> glyphs;
    for (DWORD size : sizes) {
        std::vector<BYTE> glyph(size);
        for (size_t i = 0; i < glyph.size(); ++i)
            glyph[i] = static_cast<BYTE>(i * 7 + size);
        glyphs.push_back(glyph);
    }
    std::vector<BYTE> header(300);
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<BYTE>(i * 3);
    for (WORD nameLength : {WORD{5}, WORD{300}}) {
        SCOPED_TRACE(nameLength);
        std::vector<BYTE> name(nameLength);
        for (size_t i = 0; i < name.size(); ++i)
            name[i] = static_cast<BYTE>('A' + i % 26);
        ASSERT_EQ(Out_Flush(channel()), 0);
        const size_t alone = JobBytes(job).size();
        ASSERT_EQ(Xl_BeginFontHeader(xl(), nameLength, name.data()), 0);
        ASSERT_EQ(Xl_ReadFontHeader(xl(), 300, header.data()), 0);
        ASSERT_EQ(Xl_ReadFontHeader(xl(), 40, header.data()), 0);
        ASSERT_EQ(Xl_EndFontHeader(xl()), 0);
        ASSERT_EQ(Xl_BeginChar(xl(), nameLength, name.data()), 0);
        for (size_t i = 0; i < glyphs.size(); ++i)
            ASSERT_EQ(Xl_ReadChar(xl(), static_cast<WORD>(300 + i), sizes[i], glyphs[i].data()), 0);
        ASSERT_EQ(Xl_EndChar(xl()), 0);
        ASSERT_EQ(Out_Flush(channel()), 0);
        std::vector<BYTE> expected = JobBytes(job);
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(alone));

        const std::vector<BYTE> buffered(1000, 0x41);
        ASSERT_EQ(Xl_WriteBytes(xl(), 1000, buffered.data()), 0);
        const size_t writesBefore = plat::SpoolJobPieces(job).size();
        const size_t sent = JobBytes(job).size();
        std::vector<BYTE> gathered(kOutBufferSize);
        Xl_AppendBeginFontHeader(&gathered, nameLength, name.data());
        Xl_AppendReadFontHeader(&gathered, 300, header.data());
        Xl_AppendReadFontHeader(&gathered, 40, header.data());
        Xl_AppendEndFontHeader(&gathered);
        Xl_AppendBeginChar(&gathered, nameLength, name.data());
        for (size_t i = 0; i < glyphs.size(); ++i)
            Xl_AppendReadChar(&gathered, static_cast<WORD>(300 + i), sizes[i], glyphs[i].data());
        Xl_AppendEndChar(&gathered);
        ASSERT_EQ(Xl_WriteGathered(xl(), &gathered, kOutBufferSize), 0);
        EXPECT_EQ(plat::SpoolJobPieces(job).size() - writesBefore, 1u);
        ASSERT_EQ(Out_Flush(channel()), 0);
        const std::vector<BYTE> all = JobBytes(job);
        ASSERT_EQ(all.size(), sent + buffered.size() + expected.size());
        EXPECT_TRUE(std::equal(buffered.begin(), buffered.end(), all.begin() + sent));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.end() - expected.size()));
    }
}

// A glyph the channel's buffer has no room for leaves together with the buffered bytes before it
// in one spool write, where flushing first made two; a glyph that fits stays buffered, and one
// past the joined bound still goes out on its own after the buffer. The bytes are the same.
TEST_F(XlText, AGlyphLeavesWithTheBytesBufferedBeforeIt) {
    struct Case {
        const char* name;
        DWORD glyph;
        size_t writes;  // spool writes made by the glyph's ReadChar
    } cases[] = {{"fits the buffer", 300, 0}, {"joined", 1500, 1}, {"past the bound", 7000, 2}};
    UseSpoolJob();
    const DWORD job = Jobs().at(0).id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Out_Flush(channel()), 0);
        const std::vector<DWORD> before = plat::SpoolJobPieces(job);
        size_t sent = 0;
        for (DWORD piece : before)
            sent += piece;
        const std::vector<BYTE> buffered(1000, 0x41);
        ASSERT_EQ(Xl_WriteBytes(xl(), 1000, buffered.data()), 0);
        std::vector<BYTE> glyph(c.glyph);
        for (size_t i = 0; i < glyph.size(); ++i)
            glyph[i] = static_cast<BYTE>(i * 7);
        ASSERT_EQ(Xl_ReadChar(xl(), 66, c.glyph, glyph.data()), 0);
        EXPECT_EQ(plat::SpoolJobPieces(job).size() - before.size(), c.writes);
        ASSERT_EQ(Out_Flush(channel()), 0);
        const std::vector<BYTE> all = JobBytes(job);
        ASSERT_GE(all.size(), sent + 1000);
        EXPECT_TRUE(std::equal(buffered.begin(), buffered.end(), all.begin() + sent));
        XldStream stream;
        XldError error;
        ASSERT_EQ(Xld_Decode(all.data() + sent + 1000, all.size() - sent - 1000, XldMode::Fragment,
                             &stream, &error),
                  0)
            << error.message;
        ASSERT_EQ(stream.operators.size(), 1u);
        const std::string size = std::to_string(c.glyph);
        const std::string line = "ReadChar CharCode:uint16=66 CharDataSize:uint32=" + size +
                                 " data[" + size + "]=00070E15";
        EXPECT_EQ(Xld_FormatOperator(stream.operators[0]).substr(0, line.size()), line);
        EXPECT_TRUE(std::equal(glyph.begin(), glyph.end(), all.end() - c.glyph));
    }
}

}  // namespace
