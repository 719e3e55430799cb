// dma_GetValue and dma_SetValue as the renderer sees them: libvqddm.so loaded by file name,
// both entries found by name, and the bytes of a 5440-byte SettingsContainer and a 4744-byte
// PrinterDataRecord checked after each write.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plat/le_bytes.h"
#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

struct Read {
    WORD result = 0xEEEE;
    WORD type = 0xEEEE;
    LONG length = -1;
    std::uint64_t value = 0;
    WORD section = 0xEEEE;
};

class DmaValueTest : public DmaRecordsTest {
  protected:
    Read Get(WORD id, std::uint64_t fill = 0) {
        return GetFrom(id, container.data(), printer.data(), fill);
    }
    Read GetFrom(WORD id, const void* c, const void* p, std::uint64_t fill = 0) {
        Read r;
        r.value = fill;
        r.result = DMA(dma_GetValue)(id, c, p, &r.type, &r.length, &r.value, &r.section);
        return r;
    }
    template <typename T>
    WORD Set(WORD id, WORD type, LONG size, T value) {
        return DMA(dma_SetValue)(id, container.data(), printer.data(), type, size, &value);
    }
    WORD SetText(WORD id, const std::u16string& text, LONG size = -1) {
        const char16_t* p = text.c_str();
        if (size < 0) size = static_cast<LONG>(2 * text.size() + 2);
        return DMA(dma_SetValue)(id, container.data(), printer.data(), 6, size, &p);
    }
    std::uint32_t Word(const std::vector<std::uint8_t>& rec, std::size_t offset) {
        return le::Load32(rec.data() + offset);
    }
    std::uint16_t Half(const std::vector<std::uint8_t>& rec, std::size_t offset) {
        return le::Load16(rec.data() + offset);
    }
    std::u16string TextAt(const std::vector<std::uint8_t>& rec, std::size_t offset) {
        std::u16string s;
        for (std::size_t o = offset; Half(rec, o) != 0; o += 2)
            s.push_back(Half(rec, o));
        return s;
    }
};

TEST_F(DmaValueTest, EntryRoutineAnswersOne) {
    ASSERT_NE(DMA(DllMain), nullptr);
    EXPECT_EQ(DMA(DllMain)(nullptr, 1, nullptr), 1);
    EXPECT_EQ(DMA(DllMain)(nullptr, 0, nullptr), 1);
}

// Read results by case: code, and the section reported with it.
TEST_F(DmaValueTest, ReadResultCodes) {
    struct Case {
        WORD id;
        bool container, printer;
        WORD result, section;
    } cases[] = {
        {0x0000, true, true, 1, 0xFFFF}, {0x3000, true, true, 1, 0xFFFF},
        {0x0200, true, true, 1, 0xFFFF}, {0x0121, true, true, 0x10, 0},
        {0x1402, true, true, 0x10, 2},   {0x2015, true, true, 0x10, 2},
        {0x0008, false, true, 0x10, 0},  {0x0701, false, true, 0x10, 1},
        {0x1001, true, false, 0x10, 2},  {0x0008, true, false, 0, 0},
        {0x1001, false, true, 0, 2},     {0x0749, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        Read r = GetFrom(c.id, c.container ? container.data() : nullptr,
                         c.printer ? printer.data() : nullptr);
        EXPECT_EQ(r.result, c.result) << std::hex << c.id;
        EXPECT_EQ(r.section, c.section) << std::hex << c.id;
    }
    WORD type, section;
    LONG length;
    std::uint64_t value;
    EXPECT_EQ(
        DMA(dma_GetValue)(0x0008, container.data(), nullptr, nullptr, &length, &value, &section),
        0x10);
    EXPECT_EQ(
        DMA(dma_GetValue)(0x0008, container.data(), nullptr, &type, nullptr, &value, &section),
        0x10);
    EXPECT_EQ(
        DMA(dma_GetValue)(0x0008, container.data(), nullptr, &type, &length, nullptr, &section),
        0x10);
    EXPECT_EQ(DMA(dma_GetValue)(0x0008, container.data(), nullptr, &type, &length, &value, nullptr),
              0);
}

// Reported type and width: the buffer is cleared for the reported width only.
TEST_F(DmaValueTest, ReadsInTheReportedType) {
    container[300] = 0xC5;  // 0x0108, byte as uint16
    Read r = Get(0x0108, 0xAAAAAAAAAAAAAAAAull);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.value, 0xAAAAAAAAAAAA00C5ull);

    container[290] = 0x10;  // bit 20 of 288: 0x0515, flag32 as byte
    r = Get(0x0515);
    EXPECT_EQ(r.type, 8);
    EXPECT_EQ(r.length, 1);
    EXPECT_EQ(r.value & 0xFF, 1u);

    r = Get(0x0504);  // inverted bit, zeroed record
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.value & 0xFFFFFFFF, 1u);

    std::memcpy(&container[76], "\xfe\xff", 2);  // dmOrientation -2
    r = Get(0x0007);
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.value & 0xFFFFFFFF, 0xFFFEu);  // zero-extended

    r = Get(0x0130);
    EXPECT_EQ(r.type, 9);
    EXPECT_EQ(r.length, 92);
    EXPECT_EQ(r.value, 588u);
    EXPECT_EQ(r.section, 0);
}

TEST_F(DmaValueTest, TextsReadAsOffsetAndLength) {
    ASSERT_EQ(SetText(0x0749, u"abc"), 0);
    Read r = Get(0x0749);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.type, 6);
    EXPECT_EQ(r.section, 1);
    EXPECT_EQ(r.value, 3820u);
    EXPECT_EQ(r.length, 8);
    EXPECT_EQ(TextAt(container, 1556 + 3820), u"abc");

    ASSERT_EQ(SetText(0x2014, u"public"), 0);
    r = Get(0x2014);
    EXPECT_EQ(r.section, 2);
    EXPECT_EQ(r.value, 4492u);
    EXPECT_EQ(TextAt(printer, 4492), u"public");

    // A field without terminator reports its own size, not more.
    std::memset(&container[616], 'x', 64);
    r = Get(0x0131);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.length, 64);
}

// Write results by case; a failed write changes no byte. A flag with a reported type (0x0504,
// 0x052a) keeps the caller's size whichever of its two types it is given in.
TEST_F(DmaValueTest, WriteResultCodes) {
    struct Case {
        WORD id, type;
        LONG size;
        std::uint32_t value;
        WORD result;
    } cases[] = {
        {0x0000, 3, 2, 1, 1}, {0x3000, 3, 2, 1, 1}, {0x0121, 3, 2, 1, 0x10}, {0x0108, 5, 4, 1, 2},
        {0x0108, 3, 4, 1, 8}, {0x0108, 8, 2, 1, 8}, {0x0008, 3, 2, 1, 2},    {0x0008, 2, 4, 1, 8},
        {0x0515, 1, 1, 1, 8}, {0x0515, 2, 2, 1, 2}, {0x0103, 3, 2, 1, 2},    {0x0103, 5, 4, 1, 2},
        {0x0129, 3, 2, 1, 2}, {0x0130, 6, 8, 0, 2}, {0x000e, 5, 2, 1, 8},    {0x0504, 1, 1, 1, 8},
        {0x0504, 5, 2, 1, 8}, {0x052a, 1, 2, 1, 8}, {0x052a, 3, 4, 1, 8},
    };
    const auto original = container;
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.id, c.type, c.size, c.value), c.result) << std::hex << c.id;
        EXPECT_EQ(container, original) << std::hex << c.id;
    }
    EXPECT_EQ(DMA(dma_SetValue)(0x0008, container.data(), printer.data(), 2, 2, nullptr), 0x10);
    EXPECT_EQ(DMA(dma_SetValue)(0x0129, container.data(), printer.data(), 6, 66, nullptr), 0x10);
    const void* none = nullptr;
    EXPECT_EQ(DMA(dma_SetValue)(0x0129, container.data(), printer.data(), 6, 66, &none), 0x10);
    EXPECT_EQ(DMA(dma_SetValue)(0x0130, container.data(), printer.data(), 9, 92, &none), 0x10);
    EXPECT_EQ(DMA(dma_SetValue)(0x0103, container.data(), printer.data(), 6, 64, &none), 0x10);
    std::uint16_t v = 1;
    EXPECT_EQ(DMA(dma_SetValue)(0x0008, nullptr, printer.data(), 2, 2, &v), 0x10);
    EXPECT_EQ(DMA(dma_SetValue)(0x0701, nullptr, printer.data(), 3, 2, &v), 0x10);
    EXPECT_EQ(DMA(dma_SetValue)(0x1105, container.data(), nullptr, 8, 1, &v), 0x10);
    EXPECT_EQ(container, original);
    EXPECT_EQ(printer, std::vector<std::uint8_t>(4744));
}

TEST_F(DmaValueTest, ByteReportedAsWordStoresOneByte) {
    container[301] = 0x77;  // the next field's byte stays
    EXPECT_EQ(Set<std::uint16_t>(0x0108, 3, 2, 0x1234), 0);
    EXPECT_EQ(container[300], 0x34);
    EXPECT_EQ(container[301], 0x77);
    EXPECT_EQ(Set<std::uint8_t>(0x0108, 8, 1, 0x56), 0);
    EXPECT_EQ(container[300], 0x56);
    EXPECT_EQ(Set<std::uint16_t>(0x0008, 2, 2, 9), 0);
    EXPECT_EQ(Half(container, 78), 9);
    EXPECT_EQ(Set<std::uint16_t>(0x1888, 3, 2, 0xBEEF), 0);
    EXPECT_EQ(Half(printer, 4582), 0xBEEF);
}

TEST_F(DmaValueTest, FlagsShareTheirWord) {
    EXPECT_EQ(Set<std::uint32_t>(0x0501, 1, 4, 1), 0);
    EXPECT_EQ(Set<std::uint32_t>(0x0520, 1, 4, 1), 0);
    const std::uint32_t before = Word(container, 288);
    EXPECT_EQ(Set<std::uint8_t>(0x0505, 1, 1, 2), 0);  // size ignored; any non-zero byte sets
    EXPECT_EQ(Word(container, 288), before | 0x10u);
    EXPECT_EQ(Set<std::uint32_t>(0x0505, 1, 77, 0x100), 0);  // first byte 0 clears
    EXPECT_EQ(Word(container, 288), before);
    EXPECT_EQ(Get(0x0104).value & 0xFFFFFFFF, 0x80000001u);  // the word is a setting too

    EXPECT_EQ(Set<std::uint8_t>(0x0515, 8, 1, 1), 0);  // flag32 as byte
    EXPECT_EQ(Word(container, 288), 0x80000001u | (1u << 20));
    EXPECT_EQ(Set<std::uint16_t>(0x052a, 3, 2, 1), 0);  // flag32 as uint16, bit 9 of 292
    EXPECT_EQ(Word(container, 292), 1u << 9);
    EXPECT_EQ(Set<std::uint32_t>(0x0560, 1, 4, 1), 0);
    EXPECT_EQ(Word(container, 1516), 0x80000000u);

    EXPECT_EQ(Set<std::uint32_t>(0x1001, 1, 4, 1), 0);
    EXPECT_EQ(Set<std::uint32_t>(0x1021, 1, 4, 1), 0);
    EXPECT_EQ(Set<std::uint32_t>(0x1220, 1, 4, 1), 0);
    EXPECT_EQ(Word(printer, 8), 1u);
    EXPECT_EQ(Word(printer, 4444), 1u);
    EXPECT_EQ(Word(printer, 2988), 0x80000000u);
    EXPECT_EQ(Get(0x1220).value & 0xFFFFFFFF, 1u);
    EXPECT_EQ(Get(0x121f).value & 0xFFFFFFFF, 0u);

    // Plain flag32 settings outside the groups are whole words.
    EXPECT_EQ(Set<std::uint32_t>(0x1430, 1, 4, 0x12345678), 0);
    EXPECT_EQ(Word(printer, 3980), 0x12345678u);
}

TEST_F(DmaValueTest, InvertedFlag) {
    EXPECT_EQ(Set<std::uint32_t>(0x0504, 5, 4, 1), 0);
    EXPECT_EQ(Word(container, 288) & 8, 0u);
    EXPECT_EQ(Get(0x0504).value & 0xFFFFFFFF, 1u);
    EXPECT_EQ(Set<std::uint32_t>(0x0504, 5, 4, 0), 0);
    EXPECT_EQ(Word(container, 288), 8u);
    EXPECT_EQ(Get(0x0504).value & 0xFFFFFFFF, 0u);
    EXPECT_EQ(Set<std::uint32_t>(0x0504, 1, 4, 2), 0);  // only bit 0 of the first byte counts
    EXPECT_EQ(Word(container, 288), 8u);
}

TEST_F(DmaValueTest, ResolutionPairTouchesQualityAndYResolutionOnly) {
    ASSERT_EQ(Set<std::int16_t>(0x000f, 2, 2, 0x1234), 0);  // dmColor
    EXPECT_EQ(Set<std::uint32_t>(0x000e, 5, 4, 600u * 65536u + 400u), 0);
    EXPECT_EQ(Half(container, 90), 600);
    EXPECT_EQ(Half(container, 96), 400);
    EXPECT_EQ(Half(container, 92), 0x1234);
    Read pair = Get(0x000e);
    EXPECT_EQ(pair.value, 600u * 65536u + 400u);
    EXPECT_EQ(pair.type, 5);
    EXPECT_EQ(pair.length, 4);
    EXPECT_EQ(Get(0x0014).value & 0xFFFF, 600u);
    EXPECT_EQ(Get(0x0015).value & 0xFFFF, 400u);
    EXPECT_EQ(Get(0x000f).value & 0xFFFF, 0x1234u);

    // Both halves are signed: a negative dmYResolution borrows from the upper half.
    ASSERT_EQ(Set<std::int16_t>(0x0015, 2, 2, -4), 0);
    EXPECT_EQ(Get(0x000e).value, 600u * 65536u - 4u);
    ASSERT_EQ(Set<std::int16_t>(0x0014, 2, 2, -1), 0);
    ASSERT_EQ(Set<std::int16_t>(0x0015, 2, 2, 300), 0);
    EXPECT_EQ(Get(0x000e).value, 0xFFFF012Cu);
}

TEST_F(DmaValueTest, ByteInWordExchangedInPlace) {
    const std::uint32_t words[] = {0xAABBCCDD, 0x11223344, 0x55667788, 0x99AABBCC};
    std::memcpy(&container[356], words, sizeof words);
    EXPECT_EQ(Set<std::uint32_t>(0x0189, 5, 4, 0x1234), 0);
    EXPECT_EQ(Word(container, 356), 0xAABB12DDu);
    EXPECT_EQ(Get(0x0189).value, 0x1200u);
    struct Case {
        WORD id;
        std::uint64_t value;
    } reads[] = {{0x0188, 0xDD},   {0x018a, 0xBB0000}, {0x018b, 0x44},     {0x018d, 0x220000},
                 {0x018e, 0x88},   {0x018f, 0x7700},   {0x0190, 0x660000}, {0x0191, 0xCC},
                 {0x0192, 0xBB00}, {0x0193, 0xAA0000}};
    for (const Case& c : reads)
        EXPECT_EQ(Get(c.id).value, c.value) << std::hex << c.id;
    EXPECT_EQ(Set<std::uint32_t>(0x0190, 5, 4, 0xFFFFFFFF), 0);
    EXPECT_EQ(Word(container, 364), 0x55FF7788u);
    EXPECT_EQ(Word(container, 368), 0x99AABBCCu);
}

TEST_F(DmaValueTest, EscapementAndOrientationTogether) {
    EXPECT_EQ(Set<std::int32_t>(0x0137, 10, 4, 900), 0);
    EXPECT_EQ(Word(container, 596), 900u);
    EXPECT_EQ(Word(container, 600), 900u);
    EXPECT_EQ(Get(0x0137).value & 0xFFFFFFFF, 900u);
    EXPECT_EQ(Get(0x0136).value & 0xFFFFFFFF, 900u);
    EXPECT_EQ(Set<std::int32_t>(0x0135, 10, 4, 450), 0);
    EXPECT_EQ(Get(0x0137).result, 0x10);

    EXPECT_EQ(Set<std::int32_t>(0x016c, 10, 4, -2700), 0);
    EXPECT_EQ(Word(container, 824), static_cast<std::uint32_t>(-2700));
    EXPECT_EQ(Word(container, 828), static_cast<std::uint32_t>(-2700));
    EXPECT_EQ(Get(0x016c).result, 0);
    // The second font's pair is only written together; it reads its escapement even when the
    // orientation differs.
    EXPECT_EQ(Set<std::int32_t>(0x016a, 10, 4, 450), 0);
    Read r = Get(0x016c);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.type, 10);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.value, 450u);
    EXPECT_EQ(Word(container, 828), static_cast<std::uint32_t>(-2700));
}

TEST_F(DmaValueTest, FontAndItsFields) {
    std::uint8_t font[92] = {};
    const std::int32_t height = -24;
    std::memcpy(font, &height, 4);
    font[20] = 1;  // lfItalic
    std::memcpy(font + 28, u"Arial", 12);
    const void* p = font;
    EXPECT_EQ(DMA(dma_SetValue)(0x0165, container.data(), printer.data(), 9, 93, &p), 4);
    EXPECT_EQ(DMA(dma_SetValue)(0x0165, container.data(), printer.data(), 9, 92, &p), 0);
    EXPECT_EQ(std::memcmp(&container[816], font, 92), 0);
    EXPECT_EQ(Get(0x0167).value & 0xFFFFFFFF, static_cast<std::uint32_t>(-24));
    EXPECT_EQ(Get(0x0169).value & 0xFF, 1u);
    Read r = Get(0x0166);
    EXPECT_EQ(r.value, 844u);
    EXPECT_EQ(r.length, 12);
}

// A font shorter than a LOGFONTW is read only as far as the caller gave it; the rest of the
// field is zeroed. The bytes are a heap block of exactly that size, so the sanitizer build
// catches a read past them.
TEST_F(DmaValueTest, ShortFontReadsOnlyTheCallersBytes) {
    std::memset(&container[816], 0xAB, 92);
    for (LONG size : {0, 1, 20, 60, 91}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> font(static_cast<std::size_t>(size) + (size == 0 ? 1 : 0), 0x11);
        const void* p = font.data();
        ASSERT_EQ(DMA(dma_SetValue)(0x0165, container.data(), printer.data(), 9, size, &p), 0);
        for (LONG i = 0; i < 92; ++i)
            ASSERT_EQ(container[816 + i], i < size ? 0x11 : 0) << i;
    }
}

TEST_F(DmaValueTest, TextLimits) {
    // 0x0129: 66 bytes, so 32 characters and the terminator.
    const std::u16string full(32, u'a');
    EXPECT_EQ(SetText(0x0129, full), 0);
    EXPECT_EQ(TextAt(container, 382), full);
    EXPECT_EQ(Get(0x012a).length, 66);  // the stamp name shares the field
    const auto before = container;
    EXPECT_EQ(SetText(0x0129, full + u"b"), 4);
    EXPECT_EQ(SetText(0x0129, u"short", 68), 4);  // caller size above the field
    EXPECT_EQ(SetText(0x0129, u"short", 8), 4);   // text longer than the caller says
    EXPECT_EQ(container, before);
    EXPECT_EQ(SetText(0x0129, u"short", 12), 0);
    EXPECT_EQ(TextAt(container, 382), u"short");
    EXPECT_EQ(container[382 + 12], 'a');  // bytes after the terminator are left alone
}

// Every length a text field takes, the caller's text in a block of exactly its size: the text
// and its terminator land in the field, no other byte changes, and a read reports the length; a
// size that cuts the terminator off changes nothing.
TEST_F(DmaValueTest, TextsOfEveryLengthUpToTheirField) {
    struct Field {
        WORD id;
        std::size_t offset, bytes;
    };
    for (const Field& f : {Field{0x0129, 382, 66}, Field{0x0176, 930, 258}}) {
        for (std::size_t n = 0; 2 * n + 2 <= f.bytes; ++n) {
            std::memset(container.data(), 0x5A, container.size());
            std::vector<char16_t> text(n + 1, static_cast<char16_t>(0x4100 + n));
            text[n] = 0;
            const char16_t* p = text.data();
            const auto size = static_cast<LONG>(2 * n + 2);
            auto expected = container;
            std::memcpy(&expected[f.offset], text.data(), 2 * n + 2);
            ASSERT_EQ(DMA(dma_SetValue)(f.id, container.data(), printer.data(), 6, size, &p), 0)
                << f.id << " " << n;
            ASSERT_EQ(container, expected) << f.id << " " << n;
            const Read r = Get(f.id);
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.length, size) << f.id << " " << n;
            if (n == 0) continue;
            std::vector<char16_t> cut(text.begin(), text.end() - 1);
            p = cut.data();
            EXPECT_EQ(DMA(dma_SetValue)(f.id, container.data(), printer.data(), 6, size - 2, &p), 4)
                << f.id << " " << n;
            ASSERT_EQ(container, expected) << f.id << " " << n;
        }
    }
}

// A caller's block that holds more than the text: the text ends at its first terminator, and
// only it and that terminator are stored, even where the block's last unit is zero as well and
// no other unit near the block's end is, whatever the block's size.
TEST_F(DmaValueTest, OnlyTheTextUpToItsFirstTerminatorIsStored) {
    struct Case {
        WORD id;
        std::size_t offset;
        std::size_t block;  // bytes the caller hands over
        std::size_t units;  // of the text before its first terminator
    };
    const Case cases[] = {
        {0x0129, 382, 40, 3},    {0x0129, 382, 64, 2},   {0x0129, 382, 66, 20},
        {0x0176, 930, 100, 10},  {0x0176, 930, 128, 40}, {0x0176, 930, 130, 1},
        {0x0176, 930, 200, 30},  {0x0176, 930, 200, 60}, {0x0176, 930, 256, 0},
        {0x0176, 930, 256, 100}, {0x0176, 930, 258, 70},
    };
    for (const Case& c : cases) {
        std::memset(container.data(), 0x5A, container.size());
        std::vector<char16_t> block(c.block / 2, u'x');
        block[c.units] = 0;
        block.back() = 0;
        const char16_t* p = block.data();
        auto expected = container;
        std::memcpy(&expected[c.offset], block.data(), 2 * c.units + 2);
        ASSERT_EQ(DMA(dma_SetValue)(c.id, container.data(), printer.data(), 6,
                                    static_cast<LONG>(c.block), &p),
                  0)
            << c.block << " " << c.units;
        EXPECT_TRUE(container == expected) << c.block << " " << c.units;
        EXPECT_EQ(Get(c.id).length, static_cast<LONG>(2 * c.units + 2))
            << c.block << " " << c.units;
    }
}

TEST_F(DmaValueTest, EightBitTextField) {
    const std::string full(48, 'z');
    const char* p = full.c_str();
    EXPECT_EQ(DMA(dma_SetValue)(0x0149, container.data(), printer.data(), 6, 49, &p), 0);
    EXPECT_EQ(std::memcmp(&container[693], full.c_str(), 49), 0);
    Read r = Get(0x0149);
    EXPECT_EQ(r.length, 49);
    EXPECT_EQ(r.value, 693u);
    const std::string longer(49, 'y');
    p = longer.c_str();
    EXPECT_EQ(DMA(dma_SetValue)(0x0149, container.data(), printer.data(), 6, 50, &p), 4);
    EXPECT_EQ(DMA(dma_SetValue)(0x0149, container.data(), printer.data(), 6, 49, &p), 4);
    EXPECT_EQ(container[741], 0);           // the failed write left the field as it was
    std::memset(&container[693], 'q', 49);  // unterminated field read back
    EXPECT_EQ(Get(0x0149).length, 49);
}

TEST_F(DmaValueTest, ModelNameKeepsThirtyOneCharactersTerminated) {
    std::memset(&container[224], 0x41, 64);
    std::u16string forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(static_cast<char16_t>(u'A' + i % 26));
    EXPECT_EQ(SetText(0x0103, forty, 80), 0);
    EXPECT_EQ(TextAt(container, 224), forty.substr(0, 31));
    EXPECT_EQ(Half(container, 224 + 62), 0);
    EXPECT_EQ(Get(0x0103).length, 64);
    EXPECT_EQ(SetText(0x0103, u"Model X"), 0);
    EXPECT_EQ(TextAt(container, 224), u"Model X");
    EXPECT_EQ(SetText(0x0103, forty.substr(0, 31)), 0);
    EXPECT_EQ(TextAt(container, 224), forty.substr(0, 31));
}

// The model name is cut rather than refused, but only from the bytes the caller handed over:
// a size short of the text's terminator cuts it there.
TEST_F(DmaValueTest, ModelNameReadsNoMoreThanTheCallersSize) {
    const std::u16string forty(40, u'M');
    const struct {
        LONG size;
        std::size_t kept;
    } cases[] = {{10, 5}, {11, 5}, {62, 31}, {80, 31}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        std::memset(&container[224], 0x41, 64);
        EXPECT_EQ(SetText(0x0103, forty, c.size), 0) << c.size;
        EXPECT_EQ(TextAt(container, 224), forty.substr(0, c.kept)) << c.size;
    }
    // Exactly the caller's bytes on the heap, without terminator: a read past them is caught
    // by AddressSanitizer.
    const std::unique_ptr<char16_t[]> exact(new char16_t[3]{u'a', u'b', u'c'});
    const char16_t* p = exact.get();
    EXPECT_EQ(DMA(dma_SetValue)(0x0103, container.data(), printer.data(), 6, 6, &p), 0);
    EXPECT_EQ(TextAt(container, 224), u"abc");
}

TEST_F(DmaValueTest, StaplePositionWritesItsGroup) {
    EXPECT_EQ(Set<std::uint16_t>(0x010b, 3, 2, 7), 0);
    EXPECT_EQ(container[308], 7);
    EXPECT_EQ(container[686], 4);
    EXPECT_EQ(Get(0x0145).value & 0xFFFF, 4u);
    // No group for 9: the position stays written, the group does not change.
    EXPECT_EQ(Set<std::uint8_t>(0x010b, 8, 1, 9), 0x10);
    EXPECT_EQ(container[308], 9);
    EXPECT_EQ(container[686], 4);
}

TEST_F(DmaValueTest, FinishingPositionsDeriveDeviceSide) {
    struct Case {
        WORD id;
        std::int16_t orientation;
        std::uint16_t edge, value;
        WORD result;
        std::size_t target;
        std::uint16_t device;
    } cases[] = {
        {0x0140, 1, 1, 3, 0, 688, 0x0101},    {0x0140, 1, 2, 3, 0, 688, 0x0303},
        {0x0140, 2, 2, 5, 0, 688, 0x0404},    {0x0155, 1, 1, 2, 0, 794, 0x0101},
        {0x0155, 2, 1, 4, 0, 794, 0x0404},    {0x0155, 1, 1, 6, 0x10, 794, 0xEEEE},
        {0x0140, 0, 1, 3, 0x10, 688, 0xEEEE}, {0x0140, 0, 0, 0, 0, 688, 0},
    };
    for (const Case& c : cases) {
        std::memcpy(&container[688], "\xee\xee", 2);
        std::memcpy(&container[794], "\xee\xee", 2);
        ASSERT_EQ(Set(0x0007, 2, 2, c.orientation), 0);
        ASSERT_EQ(Set<std::uint16_t>(0x0127, 3, 2, c.edge), 0);
        EXPECT_EQ(Set(c.id, 3, 2, c.value), c.result) << std::hex << c.id << " " << c.value;
        EXPECT_EQ(container[c.id == 0x0140 ? 680 : 790], c.value);
        EXPECT_EQ(Half(container, c.target), c.device) << std::hex << c.id << " " << c.value;
    }
}

}  // namespace
