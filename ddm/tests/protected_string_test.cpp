// The protected-string codec: Base64 lengths and fill, round trips of every short length,
// white space in stored values, capacity refusals, and the key taken from the machine setting.
#include "core/protected_string.h"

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
