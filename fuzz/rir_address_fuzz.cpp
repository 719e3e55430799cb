// libFuzzer target of vqpsw's reading of a caller's address text: any text is IP, IPX or
// unusable, without reading past it; an IP answer holds the three dots and an IPX answer the
// colon and the 21 characters of network and node.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rir_address.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The caller's text ends at its first NUL.
    const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
    const int kind = NRir::ClassifyAddress(text.c_str());
    Check(kind >= 0 && kind <= 2);
    if (kind == 2) Check(text.size() == 21 && text.find(':') != std::string::npos);
    if (kind == 1) {
        int dots = 0;
        for (char c : text)
            dots += c == '.';
        Check(dots >= 3);
    }
    return 0;
}
