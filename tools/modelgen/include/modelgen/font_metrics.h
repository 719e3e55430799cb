// The metrics block of a device-font record: a 6-byte head, the 81-byte fixed part and the
// variable part the fixed part points into (names, extra metrics, widths, kerning pairs, the
// font's id text and the extended width tables). Every offset is written from the byte after
// the head, as the renderer reads them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modelgen/model_writer.h"

namespace modelgen {

struct WidthRange {
    std::uint16_t first = 0, last = 0, width = 0;
};
struct WidthSegment {
    std::uint16_t first = 0;
    std::vector<std::uint16_t> widths;  // one per code from first on
};
struct WidthPair {
    std::uint16_t code = 0, width = 0;
};
struct KernPair {
    std::uint8_t first = 0, second = 0;
    std::int16_t amount = 0;
};

struct FontMetrics {
    std::string face, family;
    std::string id = "0";  // hexadecimal text
    std::uint16_t aspectX = 300, aspectY = 300;
    std::int16_t ascent = 800, descentBase = 0, lineSpacingBase = 0;
    std::uint8_t italic = 0, underline = 0, strikeOut = 0;
    std::uint16_t weight = 400;
    std::uint8_t charSet = 0;
    std::uint8_t pitchAndFamily = 0;  // family in the high nibble, low nibble 0 for fixed pitch
    std::uint16_t averageWidth = 0, maximumWidth = 0;
    std::uint8_t firstCode = 32, lastCode = 126, defaultOffset = 0, breakOffset = 0;
    std::vector<std::uint16_t> widths;  // the direct table, first..last; empty: none
    std::vector<KernPair> kerning;
    bool extended = false;  // write the extended width area, even with empty tables
    std::vector<WidthRange> ranges;
    std::vector<WidthSegment> segments;
    std::vector<WidthPair> pairs;  // sorted by code
    // The 52-byte extra metrics, 16-bit fields at even offsets.
    std::int16_t lowestPpem = 8, capHeight = 0, xHeight = 0, strikeOutBase = 0, italicAngle = 0;
    std::int16_t superscriptY = 0, subscriptY = 0, superscriptSize = 0, subscriptSize = 0;
    std::int16_t underscoreSize = 0, strikeOutSize = 0;

    static FontMetrics Named(std::string face, std::string family, std::string id) {
        FontMetrics m;
        m.face = std::move(face);
        m.family = std::move(family);
        m.id = std::move(id);
        return m;
    }
};

// The whole block, head included.
Bytes EncodeFontMetrics(const FontMetrics& m);

}  // namespace modelgen
