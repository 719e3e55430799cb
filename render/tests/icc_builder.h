// Small ICC version 2 profiles built by the tests: a header of the chosen class, colour space and
// connection space, and tags of the types the renderer reads (XYZ, curv, lut8, lut16). The bytes
// are big-endian as the format has them, and each tag starts on a 4-byte boundary.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace icc {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
inline void PutSignature(Bytes& b, const char* s) {
    b.insert(b.end(), s, s + 4);
}
inline void PutS15Fixed16(Bytes& b, double v) {
    Put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536))));
}
inline void Store32(Bytes& b, size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

inline Bytes TypeHead(const char* type) {
    Bytes b;
    PutSignature(b, type);
    Put32(b, 0);
    return b;
}

inline Bytes Xyz(double x, double y, double z) {
    Bytes b = TypeHead("XYZ ");
    PutS15Fixed16(b, x);
    PutS15Fixed16(b, y);
    PutS15Fixed16(b, z);
    return b;
}

inline Bytes CurveEntries(const std::vector<std::uint16_t>& entries) {
    Bytes b = TypeHead("curv");
    Put32(b, static_cast<std::uint32_t>(entries.size()));
    for (std::uint16_t e : entries)
        Put16(b, e);
    return b;
}

// A gamma given as the u8Fixed8 number of the tag.
inline Bytes CurveGamma(std::uint16_t u8Fixed8) {
    return CurveEntries({u8Fixed8});
}

// Device RGB in 0..1 to three outputs on the 16-bit scale.
using LutFunction = std::function<void(double r, double g, double b, double out[3])>;

// lut8 (wide false) or lut16 with identity input and output tables of the given lengths.
inline Bytes Lut(bool wide, int grid, int inEntries, int outEntries, const LutFunction& f) {
    Bytes b = TypeHead(wide ? "mft2" : "mft1");
    b.push_back(3);
    b.push_back(3);
    b.push_back(static_cast<std::uint8_t>(grid));
    b.push_back(0);
    for (int i = 0; i < 9; ++i)
        PutS15Fixed16(b, i % 4 == 0 ? 1.0 : 0.0);
    if (wide) {
        Put16(b, static_cast<std::uint32_t>(inEntries));
        Put16(b, static_cast<std::uint32_t>(outEntries));
    }
    auto put = [&](double unit) {  // 0..1
        if (wide)
            Put16(b, static_cast<std::uint32_t>(std::lround(unit * 65535)));
        else
            b.push_back(static_cast<std::uint8_t>(std::lround(unit * 255)));
    };
    const int in = wide ? inEntries : 256;
    const int out = wide ? outEntries : 256;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < in; ++i)
            put(i / static_cast<double>(in - 1));
    for (int r = 0; r < grid; ++r) {
        for (int g = 0; g < grid; ++g) {
            for (int bl = 0; bl < grid; ++bl) {
                double value[3];
                f(r / double(grid - 1), g / double(grid - 1), bl / double(grid - 1), value);
                for (double v : value)
                    put(std::fmin(std::fmax(v / 65535, 0.0), 1.0));
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < out; ++i)
            put(i / static_cast<double>(out - 1));
    return b;
}

struct Tag {
    std::string signature;
    Bytes data;
};

// A profile whose tags are laid out in order after the tag table.
inline Bytes Profile(const char* deviceClass, const char* colourSpace, const char* connection,
                     const std::vector<Tag>& tags) {
    Bytes b(128, 0);
    Store32(b, 8, 0x02100000);  // version 2.1
    std::memcpy(&b[12], deviceClass, 4);
    std::memcpy(&b[16], colourSpace, 4);
    std::memcpy(&b[20], connection, 4);
    std::memcpy(&b[36], "acsp", 4);
    // The connection space's illuminant, D50.
    Store32(b, 68, 0x0000F6D6);
    Store32(b, 72, 0x00010000);
    Store32(b, 76, 0x0000D32D);
    Put32(b, static_cast<std::uint32_t>(tags.size()));
    size_t at = b.size() + 12 * tags.size();
    std::vector<size_t> offsets;
    for (const Tag& tag : tags) {
        at = (at + 3) & ~size_t{3};
        offsets.push_back(at);
        at += tag.data.size();
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        PutSignature(b, tags[i].signature.c_str());
        Put32(b, static_cast<std::uint32_t>(offsets[i]));
        Put32(b, static_cast<std::uint32_t>(tags[i].data.size()));
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        b.resize(offsets[i], 0);
        b.insert(b.end(), tags[i].data.begin(), tags[i].data.end());
    }
    Store32(b, 0, static_cast<std::uint32_t>(b.size()));
    return b;
}

// Colorants of sRGB adapted to D50, as sRGB profiles carry them.
inline std::vector<Tag> SrgbColorants() {
    return {{"rXYZ", Xyz(0.4361, 0.2225, 0.0139)},
            {"gXYZ", Xyz(0.3851, 0.7169, 0.0971)},
            {"bXYZ", Xyz(0.1431, 0.0606, 0.7141)}};
}

// A monitor profile: colorants, one curve for all channels and a white point.
inline Bytes MatrixProfile(const std::vector<Tag>& colorants, const Bytes& curve,
                           const Bytes& white, const char* deviceClass = "mntr") {
    std::vector<Tag> tags = colorants;
    tags.push_back({"rTRC", curve});
    tags.push_back({"gTRC", curve});
    tags.push_back({"bTRC", curve});
    tags.push_back({"wtpt", white});
    return Profile(deviceClass, "RGB ", "XYZ ", tags);
}

}  // namespace icc
