// The protected-string codec: Base64 lengths and fill, round trips of every short length,
// white space in stored values, capacity refusals, and the key taken from the machine setting.
#include "ddm/shared/protected_string.h"

#include <gtest/gtest.h>

#include <string>

#include "machine_test.h"
#include "windows.h"

namespace {

std::string Protect(const std::string& text) {
    std::string out(static_cast<std::size_t>(Scr_EncodedLength(static_cast<int>(text.size()))), 0);
    int written = 0;
    EXPECT_EQ(Scr_ScrambleThenEncode(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     static_cast<int>(text.size()), out.data(), &written,
                                     static_cast<int>(out.size())),
              0);
    out.resize(static_cast<std::size_t>(written));
    return out;
}
std::string Unprotect(const std::string& stored) {
    std::string out(stored.size() + 3, 0);
    int written = 0;
    EXPECT_EQ(Scr_DecodeThenUnscramble(stored.c_str(), static_cast<int>(stored.size()),
                                       reinterpret_cast<std::uint8_t*>(out.data()), &written,
                                       static_cast<int>(out.size())),
              0);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

using ProtectedStringTest = MachineTest;

TEST_F(ProtectedStringTest, EncodedLengths) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 5}, {3, 5}, {4, 9}, {12, 17}, {-1, -10}};
    for (auto [n, length] : cases)
        EXPECT_EQ(Scr_EncodedLength(n), length) << n;
}

TEST_F(ProtectedStringTest, FillAndRoundTrip) {
    EXPECT_EQ(Protect("a").substr(2), "==");
    EXPECT_EQ(Protect("ab").substr(3), "=");
    EXPECT_EQ(Protect("abc").size(), 4u);
    EXPECT_EQ(Protect("abc").find('='), std::string::npos);
    for (std::size_t n = 1; n <= 21; ++n) {
        const std::string text = std::string("0123456789abcdefghijk").substr(0, n);
        EXPECT_EQ(Unprotect(Protect(text)), text) << n;
    }
    // Standard Base64 of the scrambled bytes, white space between characters skipped.
    const std::string stored = Protect("secret");
    std::string spaced;
    for (char c : stored)
        spaced += std::string(" \r\n") + c;
    EXPECT_EQ(Unprotect(spaced), "secret");
}

TEST_F(ProtectedStringTest, Refusals) {
    const std::uint8_t in[1] = {'x'};
    char out[8];
    int written = 0;
    EXPECT_EQ(Scr_Base64Encode(in, 1, out, &written, 3), -3);
    EXPECT_EQ(Scr_Base64Encode(in, 0, out, &written, 8), -2);
    EXPECT_EQ(Scr_Base64Encode(nullptr, 1, out, &written, 8), -1);
    std::uint8_t bytes[4];
    EXPECT_EQ(Scr_Base64Decode("QUJD", 4, bytes, &written, 2), -3);
    EXPECT_EQ(Scr_Base64Decode("QUJD", 4, bytes, &written, 3), 0);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(Scr_XorScramble(in, 1, bytes, &written, 0), -2);
    EXPECT_EQ(Scr_XorScramble(nullptr, 1, bytes, &written, 4), -1);
    EXPECT_EQ(Scr_Base64Decode("QUJD", 0, bytes, &written, 3), -2);
    EXPECT_EQ(Scr_Base64Decode(nullptr, 4, bytes, &written, 3), -1);
    EXPECT_EQ(Scr_ScrambleThenEncode(in, -1, out, &written, 8), -10);
    EXPECT_EQ(Scr_DecodeThenUnscramble("QUJD", -1, bytes, &written, 4), -10);
    // A whole group that does not fit: the count stays at the groups written.
    const std::uint8_t five[5] = {1, 2, 3, 4, 5};
    std::uint8_t four[4] = {};
    written = 9;
    EXPECT_EQ(Scr_XorScramble(five, 5, four, &written, 4), -3);
    EXPECT_EQ(written, 4);
}

TEST_F(ProtectedStringTest, LenientDecoder) {
    struct Case {
        const char* input;
        int length;
        const char* bytes;
    };
    const Case cases[] = {
        {"QUJD", 4, "ABC"},
        {"  \tQUJD", 7, "ABC"},   // leading white space
        {"QUJDRA==", 8, "ABCD"},  // fill ends it
        {"QQ==QUJD", 8, "A"},     // nothing after the fill
        {"QUI=QUJD", 8, "AB"},
        {"QUJD\0QUJD", 9, "ABC"},  // the terminator ends it before the length
        {"QUJDQUJD", 4, "ABC"},    // the length ends it before the terminator
        {"QU", 2, ""},             // a group needs a third character
        {"QUJ", 3, "A"},           // and a fourth for the second byte
    };
    for (const Case& c : cases) {
        std::uint8_t out[16] = {};
        int written = -1;
        EXPECT_EQ(Scr_Base64Decode(c.input, c.length, out, &written, 16), 0) << c.input;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(written)),
                  c.bytes)
            << c.input;
    }
    // Characters outside the alphabet are not refused; only their low bits count.
    std::uint8_t out[4] = {};
    int written = 0;
    EXPECT_EQ(Scr_Base64Decode("Q*JD", 4, out, &written, 4), 0);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(Scr_Base64Decode("QU\xc1"
                               "D",
                               4, out, &written, 4),
              0);
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(Scr_IsBase64Space(9) && Scr_IsBase64Space(13) && Scr_IsBase64Space(32));
    EXPECT_FALSE(Scr_IsBase64Space(8) || Scr_IsBase64Space(14) || Scr_IsBase64Space(0));
}

TEST_F(ProtectedStringTest, KeyIsAMachineSetting) {
    const std::string withDefault = Protect("1234");
    // Scrambling with the all-zero key leaves the plain Base64 of the text.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VQ\\Driver", &key), ERROR_SUCCESS);
    const std::uint8_t zero[4] = {};
    ASSERT_EQ(RegSetValueExW(key, u"ProtectedTextKey", 0, REG_BINARY, zero, 4), ERROR_SUCCESS);
    EXPECT_EQ(Protect("1234"), "MTIzNA==");
    // A value of another size is no key: the default stays.
    ASSERT_EQ(RegSetValueExW(key, u"ProtectedTextKey", 0, REG_BINARY, zero, 3), ERROR_SUCCESS);
    EXPECT_EQ(Protect("1234"), withDefault);
    RegCloseKey(key);
}

}  // namespace
