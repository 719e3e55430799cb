// The fax cover's text stream, byte for byte: the expected streams are written out here record by
// record (tags, big-endian numbers, single-precision floats) from the layout rules, and the
// cover's fonts are those of the direct-fax sample model (font 1 Mincho: 500 thousandths for a
// single-byte code, 1000 for a double-byte one). Texts of code page 932 keep a double-byte
// character whole, on one line and under one advance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "machine_test.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "render/fax/fax_cover.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr LONG kDpi = 600;
constexpr WORD kMinchoWord = modelgen::kSampleCoverFont1 | 0x2;

// The expected stream, built the way the records are defined.
struct Expected {
    Bytes bytes;
    Expected& Tag(const char* tag) {
        bytes.insert(bytes.end(), tag, tag + 2);
        return *this;
    }
    Expected& U8(BYTE v) {
        bytes.push_back(v);
        return *this;
    }
    Expected& U16(WORD v) {
        bytes.push_back(static_cast<BYTE>(v >> 8));
        bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    Expected& U32(DWORD v) { return U16(static_cast<WORD>(v >> 16)).U16(static_cast<WORD>(v)); }
    Expected& F32(double v) {
        const float f = static_cast<float>(v);
        DWORD bits;
        std::memcpy(&bits, &f, sizeof bits);
        return U32(bits);
    }
    Expected& Text(const std::string& ansi) {
        bytes.insert(bytes.end(), ansi.begin(), ansi.end());
        return *this;
    }
    // The 12-byte header and the 7-byte "AM" record.
    Expected& Head() {
        Tag("AR").Tag("AK").U8(2).Tag("AL").U8(1).U32(13);
        return Tag("AM").U8(2).U8(4).U8(0).U8(0).U8(0);
    }
    Expected& Font(WORD word) { return Tag("DA").U16(word); }
    Expected& Size(int tenths) {
        Tag("Db").F32(tenths * kDpi / 720.0).F32(0).F32(0).F32(-(tenths * kDpi / 720.0));
        return F32(0).F32(0);
    }
    // A "Dd" record: the place in tenths of a millimetre, one advance per character from the
    // widths in thousandths of an em.
    Expected& Line(int x, int y, int tenths, const std::vector<int>& widths,
                   const std::string& ansi) {
        Tag("Dd").F32(x * kDpi / 254.0).F32(y * kDpi / 254.0).U8(2);
        U16(static_cast<WORD>(widths.size()));
        for (int w : widths)
            F32(w * static_cast<double>(tenths) / 1000 * kDpi / 72 / 10);
        return U16(static_cast<WORD>(ansi.size())).Text(ansi);
    }
};

std::vector<int> Widths(size_t n, int w) {
    return std::vector<int>(n, w);
}

void PutEntryText(FaxRecipient* r, DWORD offset, const std::u16string& text) {
    std::memcpy(r->entry + offset, text.data(), text.size() * sizeof(char16_t));
}

template <size_t N>
void PutField(WCHAR (&field)[N], const std::u16string& text) {
    std::memcpy(field, text.data(), std::min(N, text.size()) * sizeof(char16_t));
}

class FaxCover : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        sample_ = modelgen::BuildSampleModel(false, {}, true);
        model_ = Ddd_OpenModelFromMemory(sample_.model.data(), DWORD(sample_.model.size()),
                                         sample_.base.data(), DWORD(sample_.base.size()));
        ASSERT_NE(model_, nullptr);
        fonts_ = {model_->model, model_->base, kDpi, kDpi};
    }
    void TearDown() override {
        if (model_) Ddd_CloseModel(model_);
        plat::SetActiveCodePage(1252);
        MachineTest::TearDown();
    }

    // The stream of the three records; its length is the build's answer.
    Bytes Stream() {
        CoverItemList* list = nullptr;
        EXPECT_EQ(Rdr_BuildCoverItems(&recipient_, &cover_, &sender_, &list), 1);
        Bytes out(4096, 0xEE);
        const int length =
            Rdr_EncodeCoverStream(list, &fonts_, out.data(), static_cast<DWORD>(out.size()));
        GlobalFree(list);
        EXPECT_GE(length, 0);
        out.resize(length < 0 ? 0 : static_cast<size_t>(length));
        return out;
    }
    std::vector<CoverTextItem> Items() {
        CoverItemList* list = nullptr;
        EXPECT_EQ(Rdr_BuildCoverItems(&recipient_, &cover_, &sender_, &list), 1);
        std::vector<CoverTextItem> items(list->items, list->items + list->count);
        GlobalFree(list);
        return items;
    }

    modelgen::SampleModel sample_;
    ModelHandle* model_ = nullptr;
    CoverFontSource fonts_{};
    FaxRecipient recipient_{};
    FaxCoverSettings cover_{};
    FaxSenderSettings sender_{};
};

// One item of three characters: the title, right-aligned at 139.7 mm less half an em per byte
// (10 points: trunc(10 x 25.4 / 72 x 1.5 x 10) = 52), 19 + 4 + 26 + 15 + 4 x 3 + 3 = 79 bytes,
// which the estimate also gives.
TEST_F(FaxCover, OneItemOfThreeCharactersIsSeventyNineBytes) {
    PutField(cover_.title, u"ABC");
    const Bytes expected = Expected()
                               .Head()
                               .Font(kMinchoWord)
                               .Size(100)
                               .Line(1345, 518, 100, Widths(3, 500), "ABC")
                               .bytes;
    EXPECT_EQ(Stream(), expected);
    EXPECT_EQ(expected.size(), 79u);
    EXPECT_EQ(Rdr_CoverStreamSize(&recipient_, &cover_, &sender_), 79);
}

// A double-byte recipient: each character is one code (lead x 256 + trail) with one advance, and
// its two bytes stay together. The stream is shorter than the estimate, which counts an
// advance per byte.
TEST_F(FaxCover, DoubleByteTextsCarryOneAdvancePerCharacter) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    PutEntryText(&recipient_, fax_entry::kName, u"東京 Ltd");
    const std::string sjis = "\x93\x8C\x8B\x9E Ltd";
    const Bytes expected = Expected()
                               .Head()
                               .Font(kMinchoWord)
                               .Size(145)
                               .Line(680, 669, 145, {1000, 1000, 500, 500, 500, 500}, sjis)
                               .bytes;
    EXPECT_EQ(Stream(), expected);
    EXPECT_EQ(Rdr_CoverStreamSize(&recipient_, &cover_, &sender_),
              static_cast<int>(expected.size()) + 8);
}

// A message line of 40 bytes whose 40th byte would be the lead byte of a character: the
// character moves whole to the next line, which follows at the row's pitch of 4.9 mm.
TEST_F(FaxCover, ADoubleByteCharacterIsNeverSplitAcrossLines) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    const std::u16string first(39, u'a');
    PutField(recipient_.longHead, first + u"東京");
    const Bytes expected = Expected()
                               .Head()
                               .Font(kMinchoWord)
                               .Size(110)
                               .Line(680, 1744, 110, Widths(39, 500), std::string(39, 'a'))
                               .Line(680, 1793, 110, {1000, 1000}, "\x93\x8C\x8B\x9E")
                               .bytes;
    EXPECT_EQ(Stream(), expected);
}

// Sizes and places of the rows: the number field's size follows its length from 52 bytes on,
// a long message keeps its first 16 lines, CR LF ends a line, and a one-line text is cut at
// the 128 characters an item holds.
TEST_F(FaxCover, RowsPlaceTheirLines) {
    struct Case {
        const char* what;
        std::u16string number;                    // entry text at byte 2
        std::u16string message;                   // the long head text
        std::vector<std::pair<int, int>> places;  // (y, size) of each item
        std::vector<size_t> lengths;              // characters of each item
    };
    std::u16string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += u"line\r\n";
    const Case cases[] = {
        {"number of 51", std::u16string(51, u'9'), u"", {{864, 120}}, {51}},
        {"number of 52", std::u16string(52, u'9'), u"", {{864, 116}}, {52}},
        {"number of 60", std::u16string(60, u'9'), u"", {{864, 101}}, {60}},
        {"number of 100", std::u16string(100, u'9'), u"", {{864, 60}}, {100}},
        {"number of 128", std::u16string(128, u'9'), u"", {{864, 47}}, {128}},
        {"twenty message lines",
         u"",
         twenty,
         {{1744, 110},
          {1793, 110},
          {1842, 110},
          {1891, 110},
          {1940, 110},
          {1989, 110},
          {2038, 110},
          {2087, 110},
          {2136, 110},
          {2185, 110},
          {2234, 110},
          {2283, 110},
          {2332, 110},
          {2381, 110},
          {2430, 110},
          {2479, 110}},
         std::vector<size_t>(16, 4)},
        {"eighty bytes", u"", std::u16string(80, u'x'), {{1744, 110}, {1793, 110}}, {40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recipient_ = FaxRecipient{};
        PutEntryText(&recipient_, fax_entry::kNumber, c.number);
        PutField(recipient_.longHead, c.message);
        const std::vector<CoverTextItem> items = Items();
        ASSERT_EQ(items.size(), c.places.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].x, 680) << i;
            EXPECT_EQ(items[i].y, c.places[i].first) << i;
            EXPECT_EQ(items[i].size, c.places[i].second) << i;
            EXPECT_EQ(std::u16string(items[i].text).size(), c.lengths[i]) << i;
        }
    }
}

// The destination number behind the first line's prefix, when the cover asks for it: the whole
// text counts for the size, and the item keeps 128 characters of it.
TEST_F(FaxCover, TheNumberTakesTheLinePrefix) {
    cover_.numberPrefix = 1;
    PutField(sender_.firstPrefix, u"0");
    const WORD firstLine = 2;
    std::memcpy(recipient_.entry + fax_entry::kLine, &firstLine, sizeof firstLine);
    PutEntryText(&recipient_, fax_entry::kNumber, u"0123");
    std::vector<CoverTextItem> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::u16string(items[0].text), u"00123");
    EXPECT_EQ(items[0].size, 120);

    PutEntryText(&recipient_, fax_entry::kNumber, std::u16string(128, u'7'));
    items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::u16string(items[0].text), u"0" + std::u16string(127, u'7'));
    // 129 bytes fill the field at trunc(107 / 129 x 2 / 0.3527... x 10) = 47.
    EXPECT_EQ(items[0].size, 47);

    // An entry whose number stands alone, or one cover for every destination, has none.
    const WORD alone = 1;
    std::memcpy(recipient_.entry, &alone, sizeof alone);
    EXPECT_TRUE(Items().empty());
    recipient_.entry[0] = 0;
    cover_.destinationField = 1;
    EXPECT_TRUE(Items().empty());
}

// The document-name record: the name's bytes, the identity matrix and a zero byte.
TEST_F(FaxCover, TheDocumentNameRecord) {
    BYTE record[kDocumentNameRecordBytes] = {};
    ASSERT_EQ(Rdr_EncodeDocumentNameRecord(u"Memo", record), 33);
    const Bytes expected = Expected()
                               .Tag("Eg")
                               .U16(4)
                               .Text("Memo")
                               .F32(1)
                               .F32(0)
                               .F32(0)
                               .F32(1)
                               .F32(0)
                               .F32(0)
                               .U8(0)
                               .bytes;
    EXPECT_EQ(Bytes(record, record + 33), expected);
    EXPECT_EQ(Rdr_EncodeDocumentNameRecord(u"", record), 0);
}

// A character the cover font has no width for fails the whole stream; so does a buffer that
// cannot hold it.
TEST_F(FaxCover, AStreamThatCannotBeMeasuredOrHeldFails) {
    PutField(cover_.title, u"A\u00E9");  // a code above the font's single-byte table
    CoverItemList* list = nullptr;
    ASSERT_EQ(Rdr_BuildCoverItems(&recipient_, &cover_, &sender_, &list), 1);
    BYTE out[256];
    EXPECT_EQ(Rdr_EncodeCoverStream(list, &fonts_, out, sizeof out), -1);
    GlobalFree(list);

    cover_ = FaxCoverSettings{};
    PutField(cover_.title, u"ABC");
    ASSERT_EQ(Rdr_BuildCoverItems(&recipient_, &cover_, &sender_, &list), 1);
    EXPECT_EQ(Rdr_EncodeCoverStream(list, &fonts_, out, 78), -1);
    EXPECT_EQ(Rdr_EncodeCoverStream(list, &fonts_, out, 79), 79);
    GlobalFree(list);
}

}  // namespace
