/*
 * Lays out a device font's metrics as one byte block. EncodeFontMetrics fills the fixed fields
 * first, then gets room for each table at the end of the Block, fills it and stores its offset in
 * the fixed part or in the extended area. Block zero-fills new bytes, so a field that is not
 * written, the six head bytes included, reads as 0, and so does the offset of a table that is left
 * out. The order of appends decides where the tables lie, and the length field is written last
 * because it counts them all.
 */
#include "modelgen/font_metrics.h"

#include <stdexcept>

namespace modelgen {

namespace {

// Metrics offsets do not count these bytes, so offset 0x04 lies at bytes_[10].
constexpr std::size_t kHead = 6;
// The last fixed field, the offset at 0x4D, ends at 0x51 = 81, where the variable part starts.
constexpr std::size_t kFixed = 81;
constexpr std::size_t kExtraMetrics = 52;

// Hands out offsets instead of pointers, so they stay valid when a later append reallocates the
// vector.
class Block {
  public:
    explicit Block(std::size_t size) : bytes_(kHead + size, 0) {}
    // Offsets from the metrics base, the byte after the head.
    void U8(std::size_t at, std::uint8_t v) { Ensure(at + 1), bytes_[kHead + at] = v; }
    void U16(std::size_t at, std::uint16_t v) {
        U8(at, static_cast<std::uint8_t>(v));
        U8(at + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::size_t at, std::uint32_t v) {
        U16(at, static_cast<std::uint16_t>(v));
        U16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // Appends at the end of the variable part; answers where it went.
    std::size_t Text(const std::string& s) {
        // Taken before the loop, because each U8 past the end moves End().
        const std::size_t at = End();
        for (std::size_t i = 0; i < s.size(); ++i)
            U8(at + i, static_cast<std::uint8_t>(s[i]));
        U8(at + s.size(), 0);
        return at;
    }
    std::size_t Reserve(std::size_t n) {
        const std::size_t at = End();
        Ensure(at + n);
        return at;
    }
    std::size_t End() const { return bytes_.size() - kHead; }
    Bytes Take() { return std::move(bytes_); }

  private:
    void Ensure(std::size_t end) {
        if (kHead + end > bytes_.size()) bytes_.resize(kHead + end, 0);
    }
    Bytes bytes_;
};

}  // namespace

Bytes EncodeFontMetrics(const FontMetrics& m) {
    Block b(kFixed);
    b.U16(0x04, m.aspectY);
    b.U16(0x06, m.aspectX);
    b.U16(0x08, static_cast<std::uint16_t>(m.ascent));
    b.U16(0x0A, static_cast<std::uint16_t>(m.descentBase));
    b.U16(0x0C, static_cast<std::uint16_t>(m.lineSpacingBase));
    b.U8(0x0E, m.italic);
    b.U8(0x0F, m.underline);
    b.U8(0x10, m.strikeOut);
    b.U16(0x11, m.weight);
    b.U8(0x13, m.charSet);
    b.U8(0x18, m.pitchAndFamily);
    b.U16(0x19, m.averageWidth);
    b.U16(0x1B, m.maximumWidth);
    b.U8(0x1D, m.firstCode);
    b.U8(0x1E, m.lastCode);
    b.U8(0x1F, m.defaultOffset);
    b.U8(0x20, m.breakOffset);

    const std::size_t extra = b.Reserve(kExtraMetrics);
    // As the first append, this area gets offset 81 and ends at 133.
    b.U32(0x35, static_cast<std::uint32_t>(extra));
    b.U16(extra + 8, static_cast<std::uint16_t>(m.lowestPpem));
    b.U16(extra + 14, static_cast<std::uint16_t>(m.capHeight));
    b.U16(extra + 16, static_cast<std::uint16_t>(m.xHeight));
    b.U16(extra + 18, static_cast<std::uint16_t>(m.strikeOutBase));
    b.U16(extra + 22, static_cast<std::uint16_t>(m.italicAngle));
    b.U16(extra + 24, static_cast<std::uint16_t>(m.superscriptY));
    b.U16(extra + 26, static_cast<std::uint16_t>(m.subscriptY));
    b.U16(extra + 28, static_cast<std::uint16_t>(m.superscriptSize));
    b.U16(extra + 30, static_cast<std::uint16_t>(m.subscriptSize));
    b.U16(extra + 34, static_cast<std::uint16_t>(m.underscoreSize));
    b.U16(extra + 46, static_cast<std::uint16_t>(m.strikeOutSize));

    // Only the offset of the face is stored, so the family must follow it at once: after "Courier"
    // at 133 it starts at 141.
    const std::size_t names = b.Text(m.face);
    b.Text(m.family);
    b.U32(0x27, static_cast<std::uint32_t>(names));
    b.U32(0x49, static_cast<std::uint32_t>(b.Text(m.id)));

    if (!m.widths.empty()) {
        // Both ends count: codes 32 to 126 need 95 widths.
        if (m.widths.size() != std::size_t{m.lastCode} - m.firstCode + 1u)
            throw std::invalid_argument("direct width table does not match first..last");
        const std::size_t at = b.Reserve(2 * m.widths.size());
        for (std::size_t i = 0; i < m.widths.size(); ++i)
            b.U16(at + 2 * i, m.widths[i]);
        b.U32(0x39, static_cast<std::uint32_t>(at));
    }
    if (!m.kerning.empty()) {
        // A pair takes four bytes after the count: with at = 200, pair 1 has its codes at 206 and
        // 207 and its amount at 208.
        const std::size_t at = b.Reserve(2 + 4 * m.kerning.size());
        b.U16(at, static_cast<std::uint16_t>(m.kerning.size()));
        for (std::size_t i = 0; i < m.kerning.size(); ++i) {
            b.U8(at + 2 + 4 * i, m.kerning[i].first);
            b.U8(at + 3 + 4 * i, m.kerning[i].second);
            b.U16(at + 4 + 4 * i, static_cast<std::uint16_t>(m.kerning[i].amount));
        }
        b.U32(0x41, static_cast<std::uint32_t>(at));
    }
    if (m.extended || !m.ranges.empty() || !m.segments.empty() || !m.pairs.empty()) {
        // Absent tables keep offset 0 in this area, so `extended` alone yields an area that points
        // at nothing.
        const std::size_t area = b.Reserve(18);
        b.U32(0x4D, static_cast<std::uint32_t>(area));
        if (!m.ranges.empty()) {
            const std::size_t at = b.Reserve(2 + 6 * m.ranges.size());
            b.U16(at, static_cast<std::uint16_t>(m.ranges.size()));
            for (std::size_t i = 0; i < m.ranges.size(); ++i) {
                b.U16(at + 2 + 6 * i, m.ranges[i].first);
                b.U16(at + 4 + 6 * i, m.ranges[i].last);
                b.U16(at + 6 + 6 * i, m.ranges[i].width);
            }
            b.U32(area + 6, static_cast<std::uint32_t>(at));
        }
        if (!m.segments.empty()) {
            // The whole table is reserved before the loop, so the width arrays land behind it and
            // its 8-byte entries stay together.
            const std::size_t at = b.Reserve(6 + 8 * m.segments.size());
            b.U16(at + 4, static_cast<std::uint16_t>(m.segments.size()));
            for (std::size_t i = 0; i < m.segments.size(); ++i) {
                const WidthSegment& s = m.segments[i];
                const std::size_t widths = b.Reserve(2 * s.widths.size());
                for (std::size_t k = 0; k < s.widths.size(); ++k)
                    b.U16(widths + 2 * k, s.widths[k]);
                b.U16(at + 6 + 8 * i, s.first);
                // The last code is inclusive: first 0x20 with three widths gives 0x22.
                b.U16(at + 8 + 8 * i, static_cast<std::uint16_t>(s.first + s.widths.size() - 1));
                b.U32(at + 10 + 8 * i, static_cast<std::uint32_t>(widths));
            }
            b.U32(area + 10, static_cast<std::uint32_t>(at));
        }
        if (!m.pairs.empty()) {
            // Written in the given order; sorting by code is up to the caller.
            const std::size_t at = b.Reserve(2 + 4 * m.pairs.size());
            b.U16(at, static_cast<std::uint16_t>(m.pairs.size()));
            for (std::size_t i = 0; i < m.pairs.size(); ++i) {
                b.U16(at + 2 + 4 * i, m.pairs[i].code);
                b.U16(at + 4 + 4 * i, m.pairs[i].width);
            }
            b.U32(area + 14, static_cast<std::uint32_t>(at));
        }
    }
    // Must follow every append; the six head bytes are not counted.
    b.U16(0x23, static_cast<std::uint16_t>(b.End()));
    return b.Take();
}

}  // namespace modelgen
