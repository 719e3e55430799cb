// MD5 (RFC 1321): 64-byte blocks, the message padded with a one bit, zeros and its length in
// bits as 8 little-endian bytes. The printer identifier is the only digest the driver makes; a
// computation of our own spares every process that loads the driver a crypto library's load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace md5 {

inline constexpr size_t kDigestBytes = 16;

// One computation's state; each caller has its own.
class Digest {
  public:
    void Add(const void* bytes, size_t length);
    // The digest of everything added; the state is spent afterwards.
    std::array<std::uint8_t, kDigestBytes> Finish();

  private:
    void Block(const std::uint8_t* block);

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t length_ = 0;  // bytes added
    std::uint8_t pending_[64] = {};
};

}  // namespace md5
