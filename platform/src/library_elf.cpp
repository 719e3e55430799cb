// Finding a named section in a shared-object file without loading it: how a code library's
// embedded resources are read when it is loaded as a data file, so none of its code runs.
// Only 64-bit little-endian ELF is understood; every header is bounded by the file's size, and
// only the headers and the names of the sections are read, not the whole file.
#include <cstring>
#include <vector>

#include "library_modules.h"
#include "plat/le_bytes.h"

namespace plat::detail {
namespace {

// ELF64 header and section header fields used here.
constexpr size_t kEhdrSize = 64;
constexpr size_t kShoff = 0x28, kShentsize = 0x3a, kShnum = 0x3c, kShstrndx = 0x3e;
constexpr size_t kShdrSize = 64;
constexpr size_t kShName = 0x00, kShType = 0x04, kShOffset = 0x18, kShSize = 0x20;
constexpr uint32_t kShtNobits = 8;

}  // namespace

bool FindElfSection(uint64_t fileSize, const ElfReader& read, const char* section, size_t* offset,
                    size_t* size) {
    const uint64_t n = fileSize;
    uint8_t f[kEhdrSize];
    if (n < kEhdrSize || !read(0, kEhdrSize, f) ||
        std::memcmp(f,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        f[4] != 2 /* 64-bit */ || f[5] != 1 /* little-endian */)
        return false;
    uint64_t shoff = le::Load64(f + kShoff);
    uint64_t entsize = le::Load16(f + kShentsize);
    uint64_t count = le::Load16(f + kShnum);
    uint64_t strIndex = le::Load16(f + kShstrndx);
    if (entsize != kShdrSize || strIndex >= count || shoff > n || count * kShdrSize > n - shoff)
        return false;
    std::vector<uint8_t> headers(count * kShdrSize);
    if (!read(shoff, headers.size(), headers.data())) return false;
    auto header = [&](uint64_t i) { return headers.data() + i * kShdrSize; };
    uint64_t strOff = le::Load64(header(strIndex) + kShOffset);
    uint64_t strSize = le::Load64(header(strIndex) + kShSize);
    if (strOff > n || strSize > n - strOff) return false;
    std::vector<uint8_t> names(strSize);
    if (!read(strOff, names.size(), names.data())) return false;
    size_t wantedLength = std::strlen(section);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* h = header(i);
        uint64_t nameAt = le::Load32(h + kShName);
        if (nameAt >= strSize || strSize - nameAt < wantedLength + 1) continue;
        if (std::memcmp(names.data() + nameAt, section, wantedLength + 1) != 0) continue;
        uint64_t at = le::Load64(h + kShOffset);
        uint64_t length = le::Load64(h + kShSize);
        if (le::Load32(h + kShType) == kShtNobits || at > n || length > n - at) return false;
        *offset = static_cast<size_t>(at);
        *size = static_cast<size_t>(length);
        return true;
    }
    return false;
}

}  // namespace plat::detail
