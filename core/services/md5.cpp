// The MD5 transform of RFC 1321, section 3.4: four rounds of sixteen steps over a 64-byte block,
// with the sine table and shift amounts as the RFC gives them.
#include "core/services/md5.h"

#include <algorithm>
#include <cstring>

#include "plat/le_bytes.h"

namespace md5 {
namespace {

// Indexed by the step number 0 to 63 across all four rounds, so the order of the entries matters
// as much as their values.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Each round's four left-rotation amounts, used in turn.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Needs n from 1 to 31, since at 0 the right shift by 32 would be undefined; kShift holds 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

}  // namespace

void Digest::Block(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = le::Load32(block + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                // Each round reads all sixteen words once in its own order: here step 16 takes
                // word 81 % 16 = 1 and step 17 word 86 % 16 = 6.
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        // Taken before the four variables move along, because it needs the old a; the additions
        // wrap modulo 2^32.
        const std::uint32_t sum = a + f + kSine[i] + x[k];
        a = d;
        d = c;
        c = b;
        b = b + RotateLeft(sum, kShift[round][i % 4]);
    }
    // Until here state_ still holds the values from before this block, and the result is added to
    // them, chaining the blocks.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Digest::Add(const void* bytes, size_t length) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // Read before length_ grows: after 70 bytes, 6 wait at the start of pending_.
    size_t held = static_cast<size_t>(length_ % 64);
    length_ += length;
    while (length > 0) {
        // With 60 bytes held and 10 coming, 4 complete the block and the other 6 start the next.
        const size_t take = std::min(length, 64 - held);
        std::memcpy(pending_ + held, in, take);
        held += take;
        in += take;
        length -= take;
        if (held == 64) {
            Block(pending_);
            held = 0;
        }
    }
}

std::array<std::uint8_t, kDigestBytes> Digest::Finish() {
    // Must come before the padding, which Add also counts into length_.
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    Add(&one, 1);
    const std::uint8_t zero = 0;
    // Leaves 8 bytes for the count: a 3-byte message gets 52 zeros, a 56-byte one 63, running into
    // a second block.
    while (length_ % 64 != 56)
        Add(&zero, 1);
    std::uint8_t count[8];
    le::Store64(count, bits);
    // Fills the block to 64 bytes, so Add runs the last transform before state_ is read.
    Add(count, sizeof count);
    std::array<std::uint8_t, kDigestBytes> digest{};
    for (int i = 0; i < 4; ++i)
        le::Store32(digest.data() + 4 * i, state_[i]);
    return digest;
}

}  // namespace md5
