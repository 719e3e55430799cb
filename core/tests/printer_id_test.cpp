// The printer identifier: the digest of the moment and the name, its text form, and a stored
// identifier that is never replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/printer_id.h"
#include "plat/clock.h"
#include "printer_fixture.h"

namespace {

// Returns the whole buffer, not just the text: 33 characters for the digits and terminator plus
// four more, all preset to '#', so a comparison also shows where the formatter stopped writing.
std::u16string Hex(const BYTE* id, DWORD length = kPrnIdTextChars) {
    WCHAR text[kPrnIdTextChars + 4];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(Usr_FormatPrnIdHex(id, text, length), 1);
    return std::u16string(text, std::size(text));
}

class PrinterId : public PrinterTest {
  protected:
    // Leaves the milliseconds at 0, so the clock stands at the very start of the given second; the
    // steps of 999 and 1 in the digest test count on that.
    void At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
        SYSTEMTIME t{};
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        t.wHour = hour;
        t.wMinute = minute;
        t.wSecond = second;
        plat::UseVirtualClock(t);
    }
};

TEST_F(PrinterId, IsTheDigestOfTheSecondAndTheName) {
    At(2024, 1, 2, 3, 4, 5);  // 1704164645 s after 1970
    BYTE id[kPrnIdBytes], again[kPrnIdBytes];
    ASSERT_EQ(Usr_CreatePrnId(printer_, id), 1);
    // MD5 of the seconds as 8 little-endian bytes followed by "Office" in UTF-16LE.
    EXPECT_EQ(Hex(id).substr(0, 32), u"4151E58720D6B60F1A46B2220DBC1B40");
    // 03:04:05.000 becomes 03:04:05.999, and the digest takes whole seconds, so the identifier
    // must not change; one more millisecond reaches 03:04:06.
    plat::AdvanceClock(999);
    ASSERT_EQ(Usr_CreatePrnId(printer_, again), 1);
    EXPECT_EQ(Hex(again), Hex(id)) << "the same second";
    plat::AdvanceClock(1);
    ASSERT_EQ(Usr_CreatePrnId(printer_, again), 1);
    EXPECT_NE(Hex(again), Hex(id)) << "the next second";
    EXPECT_FALSE(Exists(u"PRNID")) << "making stores nothing";
}

TEST_F(PrinterId, TextFormIsUpperCaseHexInByteOrder) {
    const BYTE id[kPrnIdBytes] = {0x00, 0xAB, 0x1F, 0x70, 0x09, 0xFF, 0x10, 0x01,
                                  0xC3, 0x5E, 0x00, 0x00, 0x80, 0x7F, 0xDE, 0xAD};
    const std::u16string digits = u"00AB1F7009FF1001C35E0000807FDEAD";
    // 32 digits, the terminator and the four untouched guards make up the 37 characters of the
    // buffer.
    EXPECT_EQ(Hex(id), digits + u'\0' + u"####");
    // A shorter length copies only that many digits, with no terminator.
    EXPECT_EQ(Hex(id, 16), digits.substr(0, 16) + std::u16string(21, u'#'));
    WCHAR text[4] = {u'#', u'#', u'#', u'#'};
    // A length of 0 or a missing buffer is refused with 0, and nothing is written.
    EXPECT_EQ(Usr_FormatPrnIdHex(id, text, 0), 0);
    EXPECT_EQ(Usr_FormatPrnIdHex(id, nullptr, 33), 0);
    EXPECT_EQ(text[0], u'#');
}

TEST_F(PrinterId, AStoredIdentifierIsNeverReplaced) {
    const BYTE first[kPrnIdBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Differs from the first identifier in every byte (0xEE, then zeros), so even a partial
    // overwrite would show in the stored value.
    const BYTE second[kPrnIdBytes] = {0xEE};
    BYTE read[kPrnIdBytes];
    EXPECT_EQ(Usr_ReadPrnId(printer_, read), 0);
    ASSERT_EQ(Usr_StorePrnId(printer_, first), 1);
    // Success here means that the printer has an identifier, not that these bytes were written:
    // the raw value read below is still the first one.
    EXPECT_EQ(Usr_StorePrnId(printer_, second), 1);
    DWORD type = 0;
    std::vector<BYTE> raw;
    ASSERT_TRUE(Raw(u"PRNID", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(raw, std::vector<BYTE>(first, first + kPrnIdBytes));
    // With a value already stored, this hands back those bytes instead of making a new digest.
    ASSERT_EQ(Usr_EnsurePrnId(printer_, read), 1);
    EXPECT_EQ(std::vector<BYTE>(read, read + kPrnIdBytes), raw);

    // A value longer than an identifier is none.
    ASSERT_EQ(SetRaw(u"PRNID", REG_BINARY, std::vector<BYTE>(17, 1)), 0u);
    EXPECT_EQ(Usr_ReadPrnId(printer_, read), 0);
}

TEST_F(PrinterId, EnsureMakesAndKeepsOneOnlyWithAdministerRights) {
    HANDLE user = Open(0);
    ASSERT_NE(user, nullptr);
    BYTE id[kPrnIdBytes];
    // The call fails as a whole when the new identifier cannot be kept, so a caller never gets
    // success for one that the next call would not find.
    EXPECT_EQ(Usr_EnsurePrnId(user, id), 0) << "a plain handle cannot store one";
    EXPECT_FALSE(Exists(u"PRNID"));
    ASSERT_EQ(Usr_EnsurePrnId(printer_, id), 1);
    BYTE seen[kPrnIdBytes];
    // The same handle succeeds now because the value exists and nothing has to be stored.
    ASSERT_EQ(Usr_EnsurePrnId(user, seen), 1) << "reading needs no rights";
    EXPECT_EQ(std::vector<BYTE>(seen, seen + kPrnIdBytes), std::vector<BYTE>(id, id + kPrnIdBytes));
    ClosePrinter(user);
}

}  // namespace
