// The renderer's small helpers and its readings of model records: ANSI texts in the system code
// page, bounded copies, block growth, the device part of the settings, the fixed answers for
// core services, and tray, paper and device-font fields of records written by the model writer.
#include "core/model/model_file.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/base/ansi_text.h"
#include "render/base/core_answers.h"
#include "render/base/memory_blocks.h"
#include "render/device/dma_binding.h"

#include <numeric>

#include "core/model/model_owners.h"
#include "core/services/sys_locale.h"
#include "machine_test.h"
#include "modelgen/model_writer.h"
#include "plat/facts.h"
#include "render/device/model_accessors.h"

namespace {

// Checks small helpers of the renderer one by one, with buffers filled so that a byte too many or
// too few shows. The text tests depend on the machine's active code page, and the paper-group test
// on its locale. The last test goes further: it builds a model in memory in two format versions,
// fetches its records by kind and key, and reads fields from them, including from records of the
// wrong kind.
class RenderHelpers : public MachineTest {};

TEST_F(RenderHelpers, AnsiTextsConvertWithTheSystemCodePage) {
    WCHAR out[8] = {};
    DWORD written = 0;
    // Sizes and results are in bytes, not characters: three characters give 6.
    EXPECT_EQ(Rdr_AnsiToWide(out, sizeof out, &written, "\xE9t\xE9", 3), 6);  // 1252
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(std::u16string(out, 3), u"\u00E9t\u00E9");

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    WCHAR japanese[4] = {};
    // In code page 932 the two bytes form a single character, so the result is 2 bytes and not 4.
    EXPECT_EQ(Rdr_AnsiToWide(japanese, sizeof japanese, &written, "\x82\xA0", 2), 2);
    EXPECT_EQ(japanese[0], u'\u3042');
}

// The count n is in characters and includes the terminator: "abcdef" with n = 4 keeps "abc" and a
// zero. With n = 0 the three characters of "abc" plus one make 4 positions.
TEST_F(RenderHelpers, BufferConversionsAreCutAndTerminatedInside) {
    struct Case {
        const char* text;
        int n;
        std::u16string expected;  // all n positions
    } cases[] = {
        {"abc", 8, std::u16string(u"abc\0\0\0\0\0", 8)},
        {"abcdef", 4, std::u16string(u"abc\0", 4)},
        {"abc", 0, std::u16string(u"abc\0", 4)},  // n below 1: the text's length + 1
        {"", 2, std::u16string(u"\0\0", 2)},
    };
    for (const Case& c : cases) {
        std::u16string out(c.expected.size(), u'\0');
        Rdr_AnsiToWideBuffer(out.data(), c.text, c.n);
        EXPECT_EQ(out, c.expected) << c.text << " " << c.n;
    }

    WCHAR copy[5];
    // The filler makes the padding visible: after "ab" the remaining three positions must have
    // been set to zero.
    std::fill(std::begin(copy), std::end(copy), u'#');
    Rdr_CopyWideBounded(copy, u"ab", 5);
    EXPECT_EQ(std::u16string(copy, 5), std::u16string(u"ab\0\0\0", 5));
    Rdr_CopyWideBounded(copy, u"abcdefg", 5);
    EXPECT_EQ(std::u16string(copy, 5), std::u16string(u"abcd\0", 5));
}

TEST_F(RenderHelpers, ABlockGrowsOrShrinksKeepingItsFront) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, 8));
    std::iota(block, block + 8, BYTE{1});
    // The caller passes the old size as well as the new one. From here on only the returned
    // pointer is used, and only the last block is freed.
    auto* grown = static_cast<BYTE*>(Rdr_ReallocBlock(block, 8, 12));
    ASSERT_NE(grown, nullptr);
    const BYTE expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(grown, grown + 12, expected));
    auto* shrunk = static_cast<BYTE*>(Rdr_ReallocBlock(grown, 12, 3));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(GlobalSize(shrunk), 3u);
    EXPECT_EQ(shrunk[2], 3);
    Rdr_FreeIfSet(shrunk);
    Rdr_FreeIfSet(nullptr);
}

TEST_F(RenderHelpers, OnlyTheDeviceRecordIsCopied) {
    // The two fills differ, so the copied range can be told from the untouched one. The record
    // starts at byte 1556 in both buffers and runs to the end, 5440 - 1556 = 3884 bytes.
    std::vector<BYTE> source(5440), destination(5440, 0xAA);
    std::iota(source.begin(), source.end(), BYTE{0});
    Rdr_CopyDeviceRecord(destination.data(), source.data());
    EXPECT_TRUE(std::all_of(destination.begin(), destination.begin() + 1556,
                            [](BYTE b) { return b == 0xAA; }));
    EXPECT_TRUE(std::equal(destination.begin() + 1556, destination.end(), source.begin() + 1556));
}

TEST_F(RenderHelpers, CoreServiceAnswersOfTheRenderer) {
    int present = 1;
    EXPECT_EQ(Rdr_ProbeComClassStub(u"C:\\P5000X1.DDD", &present), 1);
    // The result 1 means that an answer was given, and the answer is "not present"; without a
    // place to put it the result is 0.
    EXPECT_EQ(present, 0);
    EXPECT_EQ(Rdr_ProbeComClassStub(u"C:\\P5000X1.DDD", nullptr), 0);

    plat::SetLocale(plat::JapanLocale());  // an A-paper country
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 2);
    // A group that has been set takes precedence over the country's own, and a refused value
    // leaves the last accepted one in force.
    EXPECT_EQ(Rdr_SetPaperGroup(1), 1);
    EXPECT_EQ(Sys_GetCountryPaperGroup(1), 1);
    for (int refused : {0, 3, -1}) {
        EXPECT_EQ(Rdr_SetPaperGroup(refused), 0);
        EXPECT_EQ(Sys_GetCountryPaperGroup(1), 1);
    }
    // Drops the locale facts this test changed, so they do not carry over into the next.
    Sys_ResetLocaleFacts();
}

// An image that cannot be opened gives an empty pointer, so callers check it before they reach for
// the model.
ModelPtr Open(modelgen::ModelWriter& writer) {
    modelgen::Bytes bytes = writer.Build();
    return ModelPtr(
        Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0));
}

// Freeing a record takes its kind, so the deleter carries the one the record was fetched with.
struct RecordFree {
    int kind;
    void operator()(ModelRecord* r) const { Ddd_FreeRecord(&r, kind); }
};

TEST_F(RenderHelpers, TrayPaperAndFontFieldsOfTheModel) {
    // One version on each side of 512, from which on the tray's enable byte and the paper's size
    // range can be read.
    for (int32_t format : {0x1600, 256}) {
        modelgen::ModelWriter writer;
        writer.formatVersion = format;
        // Smallest width and height, then largest. The paper below refers to this pair by key 1,
        // which is how its size range comes to be 900 wide at least and 6000 high at most.
        writer.Add(17, 1, modelgen::SizePair{900, 1480, 2970, 6000});
        writer.Add(5, 1, modelgen::Tray{modelgen::Str::Inline("Tray"), 1, 0x0104, {9}, {3}, 7, {}});
        writer.Add(6, 2, modelgen::Tray{modelgen::Str::Inline("Exit"), 1, 0, {9}, {3}, 5, {}});
        modelgen::Paper paper;
        paper.name = modelgen::Str::Inline("A4");
        paper.sizeKey = paper.printableKey = paper.marginKey = 1;
        paper.v1 = 2;      // the media-size code
        paper.extra2 = 2;  // the size-range kind
        writer.Add(10, 9, paper);
        modelgen::DeviceFont font;
        font.name = modelgen::Str::Inline("Courier");
        font.metrics = modelgen::Bytes(70, 1);
        writer.Add(11, 3, font);
        ModelPtr model = Open(writer);
        ASSERT_TRUE(model) << format;
        auto read = [&](WORD kind, WORD key) {
            ModelRecord* record = nullptr;
            EXPECT_EQ(Ddd_GetRecordByKey(1, model->model, model->base, kind, key, 0, &record),
                      kDddOk);
            return std::unique_ptr<ModelRecord, RecordFree>(record, RecordFree{kind});
        };
        // Declared after the model, so the records are freed before it.
        auto tray = read(5, 1), exit = read(6, 2), a4 = read(10, 9), courier = read(11, 3);
        const bool late = format >= 512;

        BYTE byte = 0;
        EXPECT_EQ(Rdr_GetTrayMediaByte(tray.get(), &byte), 0);
        // The media byte is the low byte of the tray's 0x0104.
        EXPECT_EQ(byte, 0x04);
        EXPECT_EQ(Rdr_GetTrayMediaByte(exit.get(), &byte), 1);  // input trays only
        EXPECT_EQ(Rdr_GetTrayEnableByte(tray.get(), &byte), late ? 0 : 1);
        // The byte is compared only where the call succeeded; after a failure it still holds what
        // an earlier call left.
        if (late) {
            EXPECT_EQ(byte, 7);
        }
        EXPECT_EQ(Rdr_GetTrayEnableByte(exit.get(), &byte), late ? 0 : 1);
        // A paper record is no tray and is refused in both versions.
        EXPECT_EQ(Rdr_GetTrayEnableByte(a4.get(), &byte), 1);

        EXPECT_EQ(Rdr_GetPaperMediaCode(a4.get()), 2);
        EXPECT_EQ(Rdr_GetPaperMediaCode(tray.get()), 0);
        BYTE range = 0;
        SizePairValue minimum{}, maximum{};
        EXPECT_EQ(Rdr_GetPaperSizeRange(a4.get(), &range, &minimum, &maximum), late ? 0 : 1);
        if (late) {
            EXPECT_EQ(range, 2);
            EXPECT_EQ(minimum.width, 900);
            EXPECT_EQ(maximum.height, 6000);
        }
        EXPECT_EQ(Rdr_GetPaperSizeRange(tray.get(), &range, &minimum, &maximum), 1);

        EXPECT_EQ(Rdr_GetFontMetricsSize(courier.get()), 70u);
        // A record that is not a font, or none at all, has metrics of size 0.
        EXPECT_EQ(Rdr_GetFontMetricsSize(a4.get()), 0u);
        EXPECT_EQ(Rdr_GetFontMetricsSize(nullptr), 0u);
    }
}

}  // namespace
