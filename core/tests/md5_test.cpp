// MD5 against the test suite of RFC 1321 (appendix A.5) and lengths around the padding's
// boundary, each message fed whole and in pieces that cross the 64-byte blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/services/md5.h"

namespace {

std::string Hex(const std::array<std::uint8_t, md5::kDigestBytes>& digest) {
    std::string text;
    char two[3];
    for (std::uint8_t b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

std::string DigestOf(const std::string& message, size_t piece) {
    md5::Digest digest;
    for (size_t at = 0; at < message.size(); at += piece)
        digest.Add(message.data() + at, std::min(piece, message.size() - at));
    return Hex(digest.Finish());
}

struct Case {
    std::string message;
    const char* digest;
};

TEST(Md5, DigestsOfTheRfcTestSuite) {
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // One byte short of a block's room for the length, exactly at it, and a whole block.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestOf(c.message, c.message.size() + 1), c.digest) << c.message;
        EXPECT_EQ(DigestOf(c.message, 7), c.digest) << c.message;
    }
}

}  // namespace
