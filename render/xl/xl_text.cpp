// Font download, font selection and text operators over the font rows of the state cache.
#include "render/xl/xl_text.h"

#include <algorithm>
#include <cstring>

#include "plat/le_bytes.h"
#include "render/output/output_channel.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_stream.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// Sends fonts, glyphs, font state and text, in two ways. The Xl_ calls that take a stream write
// through the encoder; the Xl_Append calls build the same kind of download in a memory buffer,
// which Xl_WriteGathered later hands to the output channel in one write. The state setters compare
// with the values cached in the stream and skip a repeat, but only once a Text operator has gone
// out since the font state became unknown. Downloads do not touch that cache.
constexpr BYTE kFontFormatTrueType = 0;

int FontName(XlStream* xl, WORD length, const BYTE* name) {
    if (Xl_PutUByteArray(xl, length, name) != 0) return -1;
    return Xl_PutAttribute(xl, xlattr::FontName);
}

// The name as a C string: up to its first NUL, at most what the cache holds.
std::size_t NameLength(WORD length, const BYTE* name) {
    std::size_t n = 0;
    // One byte is held back for the NUL, so at most 97 bytes count and the cached name can be
    // measured with strlen.
    const std::size_t limit = std::min<std::size_t>(length, kXlFontNameMax - 1);
    while (n < limit && name[n] != 0)
        ++n;
    return n;
}

// Until this holds, the cached values say nothing certain about the printer, so the setters below
// write even a value equal to the cached one.
bool Known(const XlStream* xl) {
    return xl->state.fontStateUnknown == 0;
}

int CharAngle(XlStream* xl, SHORT angle) {
    // The printer refuses an angle beyond a whole turn either way, and a negative one sent as
    // uint16 (-90 reads 65446): the first goes out reduced within the turn, the second signed.
    const LONG turn = kXlCharAngleMax;
    // The remainder keeps the sign of the angle, so a reduced negative angle still takes the
    // signed branch: with a turn of 360, -450 becomes -90. An angle of exactly one turn is sent as
    // it is.
    const LONG a = angle > turn || angle < -turn ? angle % turn : angle;
    if ((a < 0 ? Xl_PutSInt16(xl, a) : Xl_PutUInt16(xl, static_cast<DWORD>(a))) != 0 ||
        Xl_PutAttribute(xl, xlattr::CharAngle) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::SetCharAngle);
}

int Real32XY(XlStream* xl, FLOAT x, FLOAT y, DWORD attribute, DWORD op) {
    if (Xl_PutReal32XY(xl, x, y) != 0 || Xl_PutAttribute(xl, attribute) != 0 ||
        Xl_PutOperator(xl, op) != 0)
        return -1;
    // The printer composes scale and shear with the angle; the angle goes out again after
    // either so that the three keep the order text output relies on.
    return Known(xl) ? CharAngle(xl, xl->state.charAngle) : 0;
}

}  // namespace

// Opens a font download: the name and the format come first, then the header bytes through
// Xl_ReadFontHeader, then Xl_EndFontHeader.
int Xl_BeginFontHeader(XlStream* xl, WORD nameLength, const BYTE* name) {
    if (FontName(xl, nameLength, name) != 0 || Xl_PutUByte(xl, kFontFormatTrueType) != 0 ||
        Xl_PutAttribute(xl, xlattr::FontFormat) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::BeginFontHeader);
}

int Xl_ReadFontHeader(XlStream* xl, WORD length, const BYTE* header) {
    if (Xl_PutUInt16(xl, length) != 0 || Xl_PutAttribute(xl, xlattr::FontHeaderLength) != 0 ||
        Xl_PutOperator(xl, xlop::ReadFontHeader) != 0)
        return -1;
    // The same length is given twice, as the FontHeaderLength attribute and as the embedded data's
    // length, and the two must agree.
    return Xl_PutEmbeddedData(xl, length, header);
}

int Xl_EndFontHeader(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::EndFontHeader);
}

int Xl_BeginChar(XlStream* xl, WORD nameLength, const BYTE* name) {
    if (FontName(xl, nameLength, name) != 0) return -1;
    return Xl_PutOperator(xl, xlop::BeginChar);
}

// Belongs between Xl_BeginChar and Xl_EndChar. The size goes out as uint32 because a glyph's data
// may exceed 65535 bytes, unlike a font header block, whose length is a WORD.
int Xl_ReadChar(XlStream* xl, WORD charCode, DWORD dataSize, const BYTE* glyph) {
    if (Xl_PutUInt16(xl, charCode) != 0 || Xl_PutAttribute(xl, xlattr::CharCode) != 0 ||
        Xl_PutUInt32(xl, dataSize) != 0 || Xl_PutAttribute(xl, xlattr::CharDataSize) != 0 ||
        Xl_PutOperator(xl, xlop::ReadChar) != 0)
        return -1;
    return Xl_PutEmbeddedData(xl, dataSize, glyph);
}

namespace {

// The encoder's bytes appended to memory: tags and payloads as Xl_Put* sends them, composed on
// the stack and appended at once with the data that follows. An insert for each tag took more
// than the glyph's own bytes did.
class Composed {
  public:
    // Does not test the end of the array, so a new composition must be counted against its 24
    // bytes first. ReadChar takes 3 + 3 + 5 + 3 + 1 + 5 = 20 even with both attribute ids in two
    // bytes.
    void Byte(BYTE b) { bytes_[size_++] = b; }
    // The low byte goes first, matching the little-endian store of UInt32.
    void UInt16(BYTE tag, WORD v) {
        Byte(tag);
        Byte(static_cast<BYTE>(v));
        Byte(static_cast<BYTE>(v >> 8));
    }
    void UInt32(BYTE tag, DWORD v) {
        Byte(tag);
        le::Store32(bytes_ + size_, v);
        size_ += 4;
    }
    // A number in one byte after `byteTag` when it fits, else after `wideTag` in two bytes or,
    // for a data length, four.
    void Sized(BYTE byteTag, BYTE wideTag, DWORD v) {
        // A value of 200 becomes byteTag, C8; 300 becomes wideTag, 2C, 01. Only the data length
        // has a four-byte wide form, so other values must fit 16 bits.
        if (v < 256) {
            Byte(byteTag);
            Byte(static_cast<BYTE>(v));
        } else if (wideTag == xltag::DataLength) {
            UInt32(wideTag, v);
        } else {
            UInt16(wideTag, static_cast<WORD>(v));
        }
    }
    void Attribute(WORD id) { Sized(xltag::AttrUByte, xltag::AttrUInt16, id); }
    void DataLength(DWORD length) { Sized(xltag::DataLengthByte, xltag::DataLength, length); }
    // The bytes composed, then `length` bytes of `data`.
    void AppendTo(std::vector<BYTE>* out, DWORD length = 0, const BYTE* data = nullptr) const {
        out->insert(out->end(), bytes_, bytes_ + size_);
        // Lets data be null when length is 0, as in the calls that append tags alone.
        if (length) out->insert(out->end(), data, data + length);
    }

  private:
    BYTE bytes_[24];  // the longest: ReadChar's five tags and payloads with a long data length
    size_t size_ = 0;
};

// An array is its tag, the element count as a number with its own tag, then the raw bytes. The
// FontName attribute is left to the caller, which composes it together with what follows.
void AppendFontName(std::vector<BYTE>* out, WORD length, const BYTE* name) {
    Composed array;
    array.Byte(xltag::ubyte_array);
    array.Sized(xltag::ubyte, xltag::uint16, length);
    array.AppendTo(out, length, name);
}

}  // namespace

void Xl_AppendBeginFontHeader(std::vector<BYTE>* out, WORD nameLength, const BYTE* name) {
    AppendFontName(out, nameLength, name);
    Composed c;
    c.Attribute(xlattr::FontName);
    c.Byte(xltag::ubyte);
    c.Byte(kFontFormatTrueType);
    c.Attribute(xlattr::FontFormat);
    c.Byte(xlop::BeginFontHeader);
    c.AppendTo(out);
}

void Xl_AppendReadFontHeader(std::vector<BYTE>* out, WORD length, const BYTE* header) {
    Composed c;
    c.UInt16(xltag::uint16, length);
    // The attribute length keeps its uint16 form even when small, while the data length below
    // shrinks to one byte under 256.
    c.Attribute(xlattr::FontHeaderLength);
    c.Byte(xlop::ReadFontHeader);
    c.DataLength(length);
    c.AppendTo(out, length, header);
}

void Xl_AppendEndFontHeader(std::vector<BYTE>* out) {
    out->push_back(xlop::EndFontHeader);
}

void Xl_AppendBeginChar(std::vector<BYTE>* out, WORD nameLength, const BYTE* name) {
    AppendFontName(out, nameLength, name);
    Composed c;
    c.Attribute(xlattr::FontName);
    c.Byte(xlop::BeginChar);
    c.AppendTo(out);
}

// Takes the same values in the same order as Xl_ReadChar. The glyph bytes are copied into the
// buffer, so the caller's block is not needed afterwards.
void Xl_AppendReadChar(std::vector<BYTE>* out, WORD charCode, DWORD dataSize, const BYTE* glyph) {
    Composed c;
    c.UInt16(xltag::uint16, charCode);
    c.Attribute(xlattr::CharCode);
    c.UInt32(xltag::uint32, dataSize);
    c.Attribute(xlattr::CharDataSize);
    c.Byte(xlop::ReadChar);
    c.DataLength(dataSize);
    c.AppendTo(out, dataSize, glyph);
}

void Xl_AppendEndChar(std::vector<BYTE>* out) {
    out->push_back(xlop::EndChar);
}

int Xl_WriteGathered(XlStream* xl, std::vector<BYTE>* gathered, DWORD room) {
    // The first `room` bytes of the buffer are space kept ahead of the data and do not count as
    // output, so a buffer holding no more than that has nothing to write. With 40 bytes and a room
    // of 16, 24 are written.
    if (gathered->size() <= room) return 0;
    const DWORD length = static_cast<DWORD>(gathered->size() - room);
    // The channel answers a byte count, and anything other than the full length is a failure.
    return Out_WriteAfterRoom(xl->output, length, gathered->data() + room, room) ==
                   static_cast<LONG>(length)
               ? 0
               : -1;
}

int Xl_EndChar(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::EndChar);
}

int Xl_RemoveFont(XlStream* xl, WORD nameLength, const BYTE* name) {
    if (FontName(xl, nameLength, name) != 0) return -1;
    return Xl_PutOperator(xl, xlop::RemoveFont);
}

int Xl_SetFont(XlStream* xl, WORD nameLength, const BYTE* name, FLOAT charSize, WORD symbolSet) {
    XlStateCache& s = xl->state;
    const std::size_t n = name ? NameLength(nameLength, name) : 0;
    // The lengths are compared before the bytes, so a cached name that merely begins with the new
    // one, or the reverse, is not taken for the same font.
    if (Known(xl) && charSize == s.charSize && symbolSet == s.symbolSet &&
        std::strlen(s.fontName) == n && std::memcmp(s.fontName, name, n) == 0)
        return 0;
    s.charSize = charSize;
    s.symbolSet = symbolSet;
    // Clearing the whole array first leaves a NUL behind a shorter name, which the strlen above
    // depends on.
    std::memset(s.fontName, 0, sizeof s.fontName);
    if (n) std::memcpy(s.fontName, name, n);
    if (FontName(xl, nameLength, name) != 0 || Xl_PutReal32(xl, charSize) != 0 ||
        Xl_PutAttribute(xl, xlattr::CharSize) != 0 || Xl_PutUInt16(xl, symbolSet) != 0 ||
        Xl_PutAttribute(xl, xlattr::SymbolSet) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::SetFont);
}

int Xl_SetCharAngle(XlStream* xl, SHORT angle) {
    if (Known(xl) && angle == xl->state.charAngle) return 0;
    // The cache holds the angle as the caller gave it, before any reduction, so the comparison
    // above works on callers' values. Real32XY sends this same value again after a scale or shear.
    xl->state.charAngle = angle;
    return CharAngle(xl, angle);
}

int Xl_SetCharScale(XlStream* xl, FLOAT x, FLOAT y) {
    XlStateCache& s = xl->state;
    // A change on either axis sends both, since one operator carries the pair.
    if (Known(xl) && x == s.charScale[0] && y == s.charScale[1]) return 0;
    s.charScale[0] = x;
    s.charScale[1] = y;
    return Real32XY(xl, x, y, xlattr::CharScale, xlop::SetCharScale);
}

int Xl_SetCharShear(XlStream* xl, FLOAT x, FLOAT y) {
    XlStateCache& s = xl->state;
    if (Known(xl) && x == s.charShear[0] && y == s.charShear[1]) return 0;
    s.charShear[0] = x;
    s.charShear[1] = y;
    return Real32XY(xl, x, y, xlattr::CharShear, xlop::SetCharShear);
}

int Xl_SetCharBoldValue(XlStream* xl, FLOAT value) {
    if (Known(xl) && value == xl->state.charBoldValue) return 0;
    xl->state.charBoldValue = value;
    if (Xl_PutReal32(xl, value) != 0 || Xl_PutAttribute(xl, xlattr::CharBoldValue) != 0) return -1;
    return Xl_PutOperator(xl, xlop::SetCharBoldValue);
}

int Xl_SetCharSubMode(XlStream* xl, WORD length, const BYTE* modes) {
    // The cache has room for one mode, so the first stands for the whole array; an empty or null
    // array counts as 0.
    const BYTE first = length != 0 && modes ? modes[0] : 0;
    if (Known(xl) && first == xl->state.charSubMode) return 0;
    xl->state.charSubMode = first;
    if (Xl_PutUByteArray(xl, length, modes) != 0 ||
        Xl_PutAttribute(xl, xlattr::CharSubModeArray) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::SetCharSubMode);
}

int Xl_SetCharAttributes(XlStream* xl, BYTE writingMode) {
    if (Known(xl) && writingMode == xl->state.writingMode) return 0;
    xl->state.writingMode = writingMode;
    if (Xl_PutUByte(xl, writingMode) != 0 || Xl_PutAttribute(xl, xlattr::WritingMode) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::SetCharAttributes);
}

// The spacing arrays are read only when their flag is set, and each must then hold count entries,
// one per character code.
int Xl_Text(XlStream* xl, WORD count, const WORD* codes, BOOL withX, BOOL withY,
            const SHORT* xSpacing, const SHORT* ySpacing) {
    if (Xl_PutUInt16Array(xl, count, codes) != 0 || Xl_PutAttribute(xl, xlattr::TextData) != 0)
        return -1;
    if (withX && (Xl_PutSInt16Array(xl, count, xSpacing) != 0 ||
                  Xl_PutAttribute(xl, xlattr::XSpacingData) != 0))
        return -1;
    if (withY && (Xl_PutSInt16Array(xl, count, ySpacing) != 0 ||
                  Xl_PutAttribute(xl, xlattr::YSpacingData) != 0))
        return -1;
    if (Xl_PutOperator(xl, xlop::Text) != 0) return -1;
    // Cleared only after the operator was put without error. From here on the setters may skip
    // values that match the cache; a failed call leaves the flag as it was.
    xl->state.fontStateUnknown = 0;
    return 0;
}
