// Little-endian loads and stores of unaligned fields, the one byte-order helper of the tree:
// settings records, document-property files, model data files, resource containers and the
// print stream are little-endian byte layouts on every build.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The loads copy in host order; every target of this tree is little-endian.
static_assert(std::endian::native == std::endian::little, "little-endian host required");

namespace le {

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline void Store64(std::uint8_t* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

}  // namespace le
