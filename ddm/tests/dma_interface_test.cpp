// The DMA_ calls as an outside program sees them: libvqddm loaded by file name, every export
// found by name, a caller-built DmaContext over a SettingsContainer, a PrinterDataRecord, a
// FaxSendListBlock and DataLists, and the answers with their codes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddm/shared/protected_string.h"
#include "machine_test.h"
#include "plat/facts.h"
#include "plat/le_bytes.h"
#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

using le::Load16;
using le::Load32;

// Reads a UTF-16 field up to its zero unit or its end, so a field without a terminator is returned
// whole. The size is in bytes: 66 means at most 33 units.
std::u16string Wide(const std::uint8_t* p, std::size_t bytes) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < bytes && Load16(p + i) != 0; i += 2)
        s.push_back(Load16(p + i));
    return s;
}

// Adds nothing to the base fixture but the suite name. GoogleTest builds a new fixture object for
// every test, so no test may count on values set by another.
class DmaTest : public DmaRecordsTest {};

TEST_F(DmaTest, EveryCallIsExportedByName) {
    for (const char* name : {"DMA_GetValue",
                             "DMA_SetValue",
                             "DMA_GetStringData",
                             "DMA_SetStringData",
                             "DMA_GetStringData_StrLength",
                             "DMA_SetStringData_StrLength",
                             "DMA_GetLogFontData",
                             "DMA_SetLogFontData",
                             "DMA_EnumDMAID_ByTargetInfo",
                             "DMA_GetNameFromInfo",
                             "DMA_AccessibleData",
                             "DMA_DeleteData",
                             "DMA_ApplyData",
                             "DMA_QueryStructSize",
                             "DMA_ExtractDocPropEx",
                             "DMA_ExtractDocProp",
                             "DMA_ExtractOneTimeEx",
                             "DMA_ExtractOneTime",
                             "DMA_ReplaceDocProp",
                             "DMA_GetFaxAddressNum",
                             "DMA_SetFaxAddressNum",
                             "DMA_GetUserSettingInfo",
                             "DMA_SetUserSettingInfo",
                             "dma_GetValue",
                             "dma_SetValue"}) {
        // The lookup uses the plain, case-sensitive name, so a C++-mangled export would not be
        // found. EXPECT rather than ASSERT lets one run report every missing name.
        EXPECT_NE(dlsym(Library(), name), nullptr) << name;
    }
}

TEST_F(DmaTest, StructSizes) {
    // Types 2 to 5 are the numbers by which the record calls below choose stamps, senders, margins
    // and fax addresses. An unknown type answers 0 rather than a negative code.
    const std::pair<DWORD, int> cases[] = {{2, 308},  {3, 706}, {4, 20}, {5, 742},
                                           {6, 1442}, {1, 0},   {7, 0}};
    for (auto [type, size] : cases)
        EXPECT_EQ(DMA(DMA_QueryStructSize)(type), size) << type;
}

// Separates the refusals by cause: the DMAID is unknown, its type does not suit the call, or a
// pointer or record is missing. The stored values after them show how each width is cut and read
// back.
TEST_F(DmaTest, ValueRefusalsAndBits) {
    DWORD v = 77;
    struct Case {
        WORD dmaid;
        int result;
    };
    const Case cases[] = {
        {0xA001, -2},  // fax head: string calls only
        {0x9001, -2},  // a text
        {0x0130, -7},  // a font
        {0x7fff, -1},  // in no row
    };
    for (const Case& c : cases)
        EXPECT_EQ(DMA(DMA_GetValue)(&ctx, c.dmaid, &v), c.result) << std::hex << c.dmaid;
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x017c, nullptr), -10);
    // 0x12345 does not fit 16 bits; the upper part is dropped without an error and 0x2345 is read
    // back.
    EXPECT_EQ(DMA(DMA_SetValue)(&ctx, 0x017c, 0x12345), 1);  // uint16: low bytes only
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x017c, &v), 1);
    EXPECT_EQ(v, 0x2345u);
    // A bit setting: its lowest byte decides, so 256 clears it.
    EXPECT_EQ(DMA(DMA_SetValue)(&ctx, 0x01c7, 1), 1);
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x01c7, &v), 1);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(DMA(DMA_SetValue)(&ctx, 0x01c7, 256), 1);
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x01c7, &v), 1);
    EXPECT_EQ(v, 0u);
    // The value comes in its reported width into a cleared word: an int16 is not widened.
    EXPECT_EQ(DMA(DMA_SetValue)(&ctx, 0x0007, 0xFFFFFFFFu), 1);  // dmOrientation
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x0007, &v), 1);
    EXPECT_EQ(v, 0xFFFFu);
    // The int16 occupies bytes 76 and 77 of the container. A store of all four bytes of 0xFFFFFFFF
    // would have set byte 78 to 0xFF.
    EXPECT_EQ(container[78], 0) << "nothing written past the int16";
    // A lookup that fails (no record to look in) is -10, after the DMAID was found.
    ctx.container = nullptr;
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x0007, &v), -10);
    EXPECT_EQ(DMA(DMA_SetValue)(&ctx, 0x0007, 1), -10);
    // Even without a container an unknown DMAID still answers -1, so the search for the DMAID
    // comes before the search for the record.
    EXPECT_EQ(DMA(DMA_GetValue)(&ctx, 0x7fff, &v), -1);
    EXPECT_EQ(DMA(DMA_GetValue)(nullptr, 0x0007, &v), -10);
}

// Covers the two ways of sizing a text. The plain calls go by the capacity of the field, the
// _StrLength calls by the text itself.
TEST_F(DmaTest, TextsThroughTheCodePage) {
    // The length 9 is the eight characters and the terminator. Byte 0xFC is one character in code
    // page 1252 and becomes one UTF-16 unit.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, "Entw\xfcrfe", 9), 1);  // 1252
    EXPECT_EQ(Wide(&container[382], 66), u"Entw\u00fcrfe");
    DWORD size = 0;
    // No buffer together with a size of 0 is the size query. It answers -5 and reports 33, the
    // 66-byte field in characters, however short the stored text is.
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, nullptr, &size), -5);
    EXPECT_EQ(size, 33u);
    char buffer[40];
    size = 32;
    // 32 is one below the capacity of the field and is refused, although the text would need only
    // 9 bytes.
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, buffer, &size), -5);
    size = 40;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, buffer, &size), 1);
    EXPECT_STREQ(buffer, "Entw\xfcrfe");
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x017c, buffer, &size), -3);
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, std::string(34, 'x').c_str(), 34), -6);
    // Exactly 33 characters leave no room for the terminator: refused, never cut.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, std::string(33, 'x').c_str(), 33), -6);
    // The refused texts have left the earlier value in place.
    EXPECT_EQ(Wide(&container[382], 66), u"Entw\u00fcrfe");

    size = 0;
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0129, nullptr, &size), -5);
    // Here the text counts: eight characters and the terminator. The size stays 9 for the read
    // below, which is more than enough for "ab".
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0129, "ab"), 1);
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0129, buffer, &size), 1);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(DmaTest, DeclaredLengthNeverReadsPastTheTerminator) {
    // A heap block of exactly 4 bytes; the sanitizer build sees any read beyond it.
    std::vector<char> text = {'a', 'b', 'c', 0};
    // The declared length is an upper bound only. The call has to stop at the zero in the fourth
    // byte although 30, and below 49, are announced.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, text.data(), 30), 1);
    EXPECT_EQ(Wide(&container[382], 66), u"abc");
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0149, text.data(), 49), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&container[693])), "abc");
}

TEST_F(DmaTest, StringSizeRulesAndTheByteText) {
    char buffer[64];
    DWORD size = 5;
    // A missing buffer is accepted only with a size of 0. With a size of 5 it counts as a bad
    // argument, so -10 and not -5.
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, nullptr, &size), -10);  // no buffer, a size
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, buffer, nullptr), -10);
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0129, nullptr, &size), -10);
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, nullptr, 3), -10);
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x7fff, "x", 1), -1);
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0130, "x", 1), -7);
    EXPECT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x017c, "x"), -3);

    // 0x0149 is a byte text of 49 bytes: sized and read in bytes, as they are.
    size = 0;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0149, nullptr, &size), -5);
    EXPECT_EQ(size, 49u);
    const std::string full(48, 'b');
    // 49 characters and a terminator need 50 bytes and the field has 49, so 48 characters are the
    // most that fit.
    EXPECT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0149, (full + "b").c_str()), -6);
    EXPECT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0149, full.c_str()), 1);
    // The declared length alone causes this refusal: the text itself has 48 characters and would
    // fit.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0149, full.c_str(), 50), -6);
    size = 48;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0149, buffer, &size), -5);
    EXPECT_EQ(size, 48u) << "a small buffer leaves the size";
    // The buffer is filled with a marker so that a write past the 49 bytes of the field would show
    // at index 49.
    std::memset(buffer, 'z', sizeof buffer);
    size = 49;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0149, buffer, &size), 1);
    EXPECT_EQ(std::string(buffer, 49), full + std::string(1, '\0'));
    EXPECT_EQ(buffer[49], 'z') << "no more than the field";
    size = 0;
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0149, nullptr, &size), -5);
    EXPECT_EQ(size, 49u);
    size = 48;
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0149, buffer, &size), -5);
    // A field without a terminator needs more than its size.
    std::memset(&container[693], 'c', 49);
    size = 64;
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x0149, buffer, &size), -10);
}

TEST_F(DmaTest, FailedConversionAnswersMinusTenTerminated) {
    // 32 Japanese characters need 64 bytes in code page 932; the field's buffer holds 33.
    const std::u16string kana(32, u'\u3042');
    std::memcpy(&container[382], kana.data(), 64);
    // ASSERT, because the rest has no meaning under another code page: in 932 each of these
    // characters takes two bytes, which is what makes the conversion overflow.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    char buffer[33];
    std::memset(buffer, 'z', sizeof buffer);
    DWORD size = 33;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0129, buffer, &size), -10);
    // The marker is gone from the first byte, so a caller that ignores the answer finds an empty
    // text and not leftovers.
    EXPECT_EQ(buffer[0], 0);
}

// The size of a protected text can be asked for, but its content is not handed out. What was
// stored is therefore checked in the printer record itself, with the codec the libraries share.
TEST_F(DmaTest, ProtectedTextsAreWriteOnlyAndScrambled) {
    DWORD size = 0;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x9005, nullptr, &size), -5);
    EXPECT_EQ(size, 21u);
    char buffer[64];
    size = 64;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x9005, buffer, &size), -10);
    EXPECT_EQ(DMA(DMA_GetStringData_StrLength)(&ctx, 0x9001, buffer, &size), -10);
    // The setting's ordinary DMAID is no way around it.
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0x0427, buffer, &size), -10);

    // The limit applies to the declared length: 14 is refused although "1234" is short, and 13 is
    // accepted.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9001, "1234", 14), -6);
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9001, "1234", 13), 1);
    const std::u16string stored = Wide(&printer[3052], 34);
    // Four bytes make two Base64 groups, hence eight characters.
    EXPECT_EQ(stored.size(), 8u);
    // Base64 characters are ASCII, so narrowing each UTF-16 unit to a char loses nothing.
    std::string ascii(stored.begin(), stored.end());
    std::uint8_t plain[16] = {};
    int written = 0;
    ASSERT_EQ(Scr_DecodeThenUnscramble(ascii.c_str(), static_cast<int>(ascii.size()), plain,
                                       &written, sizeof plain),
              0);
    // The codec writes no terminator, so the string is built from the count in written.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), written), "1234");
    EXPECT_EQ(ascii.find("1234"), std::string::npos);
    // Through the plain-length call too: never stored in the clear.
    EXPECT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0427, "9876"), 1);
    EXPECT_NE(Wide(&printer[3052], 34), u"9876");
    // The codec refuses a length of zero, yet an empty text is valid here and empties the field.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9001, "", 1), 1);
    EXPECT_EQ(Wide(&printer[3052], 34), u"");
    // 12 characters encode to 16 and fit 17 with the terminator; 13 would not.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9003, "abcdefghijkl", 13), 1);
    EXPECT_EQ(Wide(&printer[3120], 34).size(), 16u);
    // 13 characters would encode to 20, and the 34-byte field holds 17 units. The declared length
    // is the same as in the accepted call above, so here the text itself decides.
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9003, "abcdefghijklm", 13), -6);
}

TEST_F(DmaTest, FaxHeadTexts) {
    const std::string forty(40, 'h');
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0xA001, forty.c_str(), 40), 1);
    // Storing a head text also puts the tag at the start of the block: seven characters and a
    // terminator, 16 bytes.
    EXPECT_EQ(std::memcmp(fax.data(), u"DFAX001", 16), 0);
    // The 82-byte field holds 41 units, so 40 characters fit with their terminator. The refusal of
    // 41 below must leave them as they are.
    EXPECT_EQ(Wide(&fax[18], 82), std::u16string(40, u'h'));
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0xA001, (forty + "x").c_str(), 41), -6);
    EXPECT_EQ(Wide(&fax[18], 82), std::u16string(40, u'h'));
    EXPECT_EQ(DMA(DMA_SetStringData)(&ctx, 0xA002, "long", 4), 1);
    DWORD size = 2;
    char buffer[8];
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0xA002, buffer, &size), -5);
    // Unlike the ordinary texts above, a buffer that is too small gets the needed size back, four
    // characters and the terminator. The next call relies on that value.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0xA002, buffer, &size), 1);
    EXPECT_STREQ(buffer, "long");
    // Without a fax block a head text answers -1, the code of an unknown DMAID, and not the -10 of
    // a missing container.
    ctx.faxSendList = nullptr;
    EXPECT_EQ(DMA(DMA_GetStringData)(&ctx, 0xA001, buffer, &size), -1);
}

TEST_F(DmaTest, LogFontA) {
    DWORD size = 0;
    LOGFONTA font{};
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x0130, nullptr, &size), -5);
    // LOGFONTA has five 4-byte numbers, eight single bytes and a face name of 32 bytes: 60 in all.
    EXPECT_EQ(size, 60u);
    size = 59;
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x0130, &font, &size), -5);
    // These DMAIDs are no fonts or are unknown, and each gets the code of its own cause, not the
    // -5 for a small size.
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x0129, &font, &size), -2);
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x017c, &font, &size), -3);
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0xA001, &font, &size), -2);
    EXPECT_EQ(DMA(DMA_SetLogFontData)(&ctx, 0xA002, &font, 60), -2);
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x7fff, &font, &size), -1);
    size = 5;
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x0130, nullptr, &size), -10);
    EXPECT_EQ(DMA(DMA_SetLogFontData)(&ctx, 0x0130, nullptr, 60), -10);
    font.lfHeight = -24;
    font.lfItalic = 1;
    std::strcpy(font.lfFaceName, "Courier \xc9");
    EXPECT_EQ(DMA(DMA_SetLogFontData)(&ctx, 0x0130, &font, 61), -6);
    EXPECT_EQ(DMA(DMA_SetLogFontData)(&ctx, 0x0130, &font, 60), 1);
    // The record keeps the wide form of the font. Its face name also starts 28 bytes in but takes
    // 64 bytes, and 0xC9 has become U+00C9.
    EXPECT_EQ(Wide(&container[588 + 28], 64), u"Courier \u00c9");
    LOGFONTA back{};
    size = 60;
    EXPECT_EQ(DMA(DMA_GetLogFontData)(&ctx, 0x0130, &back, &size), 1);
    EXPECT_EQ(back.lfHeight, -24);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_STREQ(back.lfFaceName, "Courier \xc9");
}

TEST_F(DmaTest, Enumeration) {
    WORD count = 0;
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 1, &count, nullptr), -5);
    EXPECT_EQ(count, 742);
    // The access bytes start as 0xF0 so the test can tell the low bits that the call sets from the
    // high bits it has to leave alone.
    std::vector<DmaIdAccess> pairs(742, DmaIdAccess{0, 0xF0});
    // With room for 10 the call fills just those 10 and answers -5. Entry 9 is therefore set while
    // entry 10 is still zero.
    count = 10;
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 1, &count, pairs.data()), -5);
    EXPECT_NE(pairs[9].dmaid, 0u);
    EXPECT_EQ(pairs[9].access & 0xF0, 0xF0u);  // the caller's bits stay
    EXPECT_EQ(pairs[10].dmaid, 0u);
    count = 742;
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 1, &count, pairs.data()), 1);
    EXPECT_EQ(count, 742);
    // More room than needed is accepted, and count comes back as the number of pairs written.
    count = 20;
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 2, &count, pairs.data()), 1);
    ASSERT_EQ(count, 9);
    EXPECT_EQ(pairs[0].dmaid, 0x0129u);
    EXPECT_EQ(pairs[0].access & 3, 1u);  // text
    EXPECT_EQ(pairs[8].access & 3, 2u);  // font
    EXPECT_EQ(pairs[2].access & 3, 0u);  // number
    count = 20;
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 4, &count, pairs.data()), 1);
    EXPECT_EQ(count, 4);
    // Target 4 lists the margins in their stored order, not by rising number. MarginRecords
    // depends on the same order.
    EXPECT_EQ(pairs[0].dmaid, 0x0223u);
    EXPECT_EQ(pairs[1].dmaid, 0x0224u);
    EXPECT_EQ(pairs[2].dmaid, 0x0222u);
    EXPECT_EQ(pairs[3].dmaid, 0x0221u);
    for (auto [target, pairCount] : {std::pair{2, 9}, {3, 5}, {4, 4}, {5, 14}}) {
        count = 0;
        EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, target, &count, nullptr), -5);
        EXPECT_EQ(count, pairCount) << target;
    }
    // The targets run from 1 to 5. Type 6 has a structure size in StructSizes but cannot be
    // enumerated.
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 0, &count, pairs.data()), -19);
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 6, &count, pairs.data()), -19);
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 7, &count, pairs.data()), -19);
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(&ctx, 1, nullptr, pairs.data()), -10);
    EXPECT_EQ(DMA(DMA_EnumDMAID_ByTargetInfo)(nullptr, 1, &count, pairs.data()), -10);
}

// DataLists the caller owns.
struct Lists {
    // Record i starts at i * size in records and has its state at index i in states. The attached
    // list only points into these vectors, so this object must outlive its use.
    std::vector<std::uint8_t> records, states;
    void Attach(DmaDataList* list, std::uint32_t count, std::uint32_t size) {
        // Both vectors are filled before their addresses go into the list, because assign may move
        // the storage. State 0 marks a record as unused.
        records.assign(static_cast<std::size_t>(count) * size, 0);
        states.assign(count, 0);
        *list = {count, size, states.data(), records.data()};
    }
};

// Follows one margin record through store, load, overwrite and delete. The paper code is the key,
// as decimal text, and the orientation decides in which order the four margins are stored and
// loaded.
TEST_F(DmaTest, MarginRecords) {
    Lists l;
    l.Attach(&ctx.paperMargins, 2, 20);
    // Stored order m0..m3 are settings 0x0723, 0x0724, 0x0722, 0x0721.
    for (auto [dmaid, value] : {std::pair{0x0223, 1}, {0x0224, 2}, {0x0222, 3}, {0x0221, 4}})
        ASSERT_EQ(DMA(DMA_SetValue)(&ctx, static_cast<WORD>(dmaid), value), 1);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 4, 1, "210"), 1);
    // Each record has 20 bytes: the paper code in the first two and the margins as 32-bit numbers
    // from byte 4 on.
    const std::uint8_t* r = &l.records[20];
    EXPECT_EQ(Load16(r), 210);
    EXPECT_EQ(l.states[1], 1);
    // Portrait is order 1: (m0, m1, m3, m2).
    EXPECT_EQ(Load32(r + 4), 1u);
    // The margins were set as m0 = 1, m1 = 2, m2 = 3 and m3 = 4, so the record reads 1, 2, 4, 3.
    EXPECT_EQ(Load32(r + 8), 2u);
    EXPECT_EQ(Load32(r + 12), 4u);
    EXPECT_EQ(Load32(r + 16), 3u);
    const auto before = l.records;
    // The state is cleared so that a refused call that still marked the record would show. The
    // keys are code zero, too many digits, a letter, and a number above 16 bits.
    l.states[1] = 0;
    for (const char* key : {"0", "123456", "x12", "70000"}) {
        EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 4, 1, key), -10) << key;
        EXPECT_EQ(l.states[1], 0) << "a refused key leaves the record unmarked";
    }
    EXPECT_EQ(l.records, before);
    l.states[1] = 1;
    char name[8];
    DWORD size = sizeof name;
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(r, 4, &size, name), 1);
    EXPECT_STREQ(name, "210");
    // Landscape makes it current in order 2: caller (a, b, c, d) is stored (c, d, a, b).
    std::int16_t landscape = 2;
    std::memcpy(&container[76], &landscape, 2);
    // The record holds 1, 2, 4, 3. Taken as (a, b, c, d) and stored as (c, d, a, b), it gives m0 =
    // 4, m1 = 3, m2 = 1 and m3 = 2.
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 4, "210"), 1);
    DWORD v = 0;
    DMA(DMA_GetValue)(&ctx, 0x0223, &v);
    EXPECT_EQ(v, 4u);
    DMA(DMA_GetValue)(&ctx, 0x0221, &v);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 4, "211"), -21);
    // Stored into a record in landscape: caller order 2 is (m2, m3, m0, m1).
    l.states[0] = 1;
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 4, 0, "0"), -10);  // record 0 is found, code 0 refused
    EXPECT_EQ(Load32(&l.records[4]), 0u);
    for (auto [dmaid, value] : {std::pair{0x0223, 11}, {0x0224, 12}, {0x0222, 13}, {0x0221, 14}})
        ASSERT_EQ(DMA(DMA_SetValue)(&ctx, static_cast<WORD>(dmaid), value), 1);
    // With 0 as the third argument the record is found by its key, so record 1 is overwritten. The
    // margins 11 to 14 are stored as 13, 14, 11, 12.
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 4, 0, "210"), 1);
    EXPECT_EQ(Load16(r), 210);
    EXPECT_EQ(Load32(r + 4), 13u);
    EXPECT_EQ(Load32(r + 8), 14u);
    EXPECT_EQ(Load32(r + 12), 11u);
    EXPECT_EQ(Load32(r + 16), 12u);
    EXPECT_EQ(DMA(DMA_DeleteData)(&ctx, 4, "210"), 1);
    // Deleting only changes the state to 2. The record is then no longer found for loading.
    EXPECT_EQ(l.states[1], 2);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 4, "210"), -21);
}

TEST_F(DmaTest, StampRecords) {
    Lists l;
    // The step of 320 is larger than the 308 bytes of a stamp record, so record 1 must be found by
    // the step of the list and not by the structure size.
    l.Attach(&ctx.stamps, 2, 320);
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x012b, "CONFIDENTIAL"), 1);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 2, 1, "Secret"), 1);
    EXPECT_EQ(Wide(&l.records[320], 66), u"Secret");
    EXPECT_EQ(Wide(&l.records[320 + 66], 130), u"CONFIDENTIAL");
    // With 0 the key must already exist, so an unknown name answers -22. 3 is no valid way of
    // storing and answers -23.
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 2, 0, "Other"), -22);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 2, 3, "Secret"), -23);
    // The setting is changed first, so the old text can only come back from the record.
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x012b, "changed"), 1);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 2, "Secret"), 1);
    EXPECT_EQ(Wide(&container[448], 130), u"CONFIDENTIAL");
    l.states[1] = 2;
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 2, "Secret"), -22);
    EXPECT_EQ(DMA(DMA_DeleteData)(&ctx, 5, "Secret"), -19);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 9, "Secret"), -19);
    // A list whose step is smaller than the record is refused.
    l.Attach(&ctx.stamps, 2, 300);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 2, 1, "Secret"), -10);
}

TEST_F(DmaTest, SenderRecordsStatesAndNames) {
    Lists l;
    l.Attach(&ctx.senders, 3, 706);
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x021d, "Street 1"), 1);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 3, 1, "Office"), 1);
    // Storing with 1 fills the last of the three records although the first two are free, so the
    // argument is a way of storing and not an index.
    EXPECT_EQ(l.states[2], 1);
    EXPECT_EQ(Wide(&l.records[2 * 706], 82), u"Office");
    EXPECT_EQ(Wide(&l.records[2 * 706 + 164], 418), u"Street 1");
    // A key that does not fit its field with the terminator is refused; the record stays.
    l.states[2] = 5;  // any other non-zero state counts as valid
    const auto before = l.records;
    // 41 characters need 42 units and the key field has 41. With 0 no such record is found (-22);
    // with 1 the key itself is refused (-10).
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 3, 0, std::string(41, 'k').c_str()), -22);
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 3, 1, std::string(41, 'k').c_str()), -10);
    EXPECT_EQ(l.records, before);
    EXPECT_EQ(l.states[2], 5);
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x021d, "elsewhere"), 1);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 3, "Office"), 1);
    EXPECT_EQ(Wide(&container[1556 + 1506], 418), u"Street 1");
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 3, "office"), -22);  // byte for byte
    EXPECT_EQ(DMA(DMA_DeleteData)(&ctx, 3, "Office"), 1);
    EXPECT_EQ(l.states[2], 2);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 3, "Office"), -22);
    // A deleted record is still found for storing and deleting.
    EXPECT_EQ(DMA(DMA_DeleteData)(&ctx, 3, "Office"), 1);
    // Storing over a deleted record brings it back: its state goes from 2 to 1.
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 3, 0, "Office"), 1);
    EXPECT_EQ(l.states[2], 1);
    EXPECT_EQ(DMA(DMA_DeleteData)(&ctx, 3, "Nobody"), -22);
    EXPECT_EQ(DMA(DMA_DeleteData)(nullptr, 3, "Office"), -10);

    const std::uint8_t* record = &l.records[2 * 706];
    char name[8];
    DWORD size = 6;
    // "Office" needs seven bytes with its terminator. The refused call puts 7 into size, and the
    // next call succeeds with it.
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(record, 3, &size, name), -5);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(record, 3, &size, name), 1);
    EXPECT_STREQ(name, "Office");
    size = 0;
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(record, 3, &size, nullptr), -5);
    EXPECT_EQ(size, 7u);
    // Fax address records have no name to return; they are addressed by number, as the next test
    // shows.
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(record, 5, &size, name), -19);
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(nullptr, 3, &size, name), -10);
    EXPECT_EQ(DMA(DMA_GetNameFromInfo)(record, 3, nullptr, name), -10);
}

TEST_F(DmaTest, FaxAddressRecordField0715) {
    Lists l;
    l.Attach(&ctx.faxAddresses, 2, 742);
    // The setting holds 10 bytes; the record field 18.
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0215, "1234"), 1);
    ASSERT_EQ(DMA(DMA_SetValue)(&ctx, 0x0216, 0xBEEF), 1);
    // Fax addresses take no name, so the key is null when a new record is stored.
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 5, 1, nullptr), 1);
    const std::uint8_t* r = &l.records[742];
    EXPECT_EQ(Wide(r + 516, 18), u"1234");
    // Bytes 10 to 17 of the record field have no source in the setting and must be zero. A copy of
    // 18 bytes would bring in whatever follows the setting.
    for (int i = 516 + 10; i < 534; ++i)
        EXPECT_EQ(r[i], 0) << "copied past the setting at " << i;
    EXPECT_EQ(Load16(r + 534), 0xBEEF);
    EXPECT_EQ(std::memcmp(fax.data(), u"DFAX001", 16), 0);
    // A record text of 8 characters does not fit the setting: refused, neighbour intact.
    std::memcpy(&l.records[742 + 516], u"12345678", 18);
    // For this target the pointer argument carries a record number that starts at 1, so 2 means
    // the record at byte 742.
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 5, reinterpret_cast<LPCSTR>(2)), -10);
    DWORD v = 0;
    DMA(DMA_GetValue)(&ctx, 0x0216, &v);
    EXPECT_EQ(v, 0xBEEFu);
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 5, reinterpret_cast<LPCSTR>(1)), -20);  // state 0
    EXPECT_EQ(DMA(DMA_AccessibleData)(&ctx, 5, reinterpret_cast<LPCSTR>(3)), -20);
    // Number 0 lies before the first record and is refused just like 3, which lies past the last.
    EXPECT_EQ(DMA(DMA_ApplyData)(&ctx, 5, 0, reinterpret_cast<LPCSTR>(0)), -20);
}

TEST_F(DmaTest, FaxAddressCount) {
    WORD count = 0;
    EXPECT_EQ(DMA(DMA_GetFaxAddressNum)(fax.data(), &count), -10);  // no tag yet
    std::memcpy(fax.data(), u"DFAX001", 16);
    EXPECT_EQ(DMA(DMA_SetFaxAddressNum)(&ctx, -1, TRUE), -10);
    // FALSE sets the count and TRUE adds to it: 3 and then 5 more give 8.
    EXPECT_EQ(DMA(DMA_SetFaxAddressNum)(&ctx, 3, FALSE), 1);
    EXPECT_EQ(DMA(DMA_SetFaxAddressNum)(&ctx, 5, TRUE), 1);
    EXPECT_EQ(DMA(DMA_GetFaxAddressNum)(fax.data(), &count), 1);
    EXPECT_EQ(count, 8);
    DWORD v = 0;
    // The ordinary setting 0x017c reads the same count, so the two ways of asking must agree.
    DMA(DMA_GetValue)(&ctx, 0x017c, &v);
    EXPECT_EQ(v, 8u);
    // More than 16 bits can count is refused, not cut.
    EXPECT_EQ(DMA(DMA_SetFaxAddressNum)(&ctx, 65535, TRUE), -10);
    EXPECT_EQ(DMA(DMA_GetFaxAddressNum)(fax.data(), &count), 1);
    EXPECT_EQ(count, 8);
}

}  // namespace
