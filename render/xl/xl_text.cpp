// Font download, font selection and text operators over the font rows of the state cache.
#include "render/xl/xl_text.h"

#include <algorithm>
#include <cstring>

#include "render/device/pdev.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr BYTE kFontFormatTrueType = 0;

int FontName(Pdev* pdev, WORD length, const BYTE* name) {
    if (Xl_PutUByteArray(pdev, length, name) != 0) return -1;
    return Xl_PutAttribute(pdev, xlattr::FontName);
}

// The name as a C string: up to its first NUL, at most what the cache holds.
std::size_t NameLength(WORD length, const BYTE* name) {
    std::size_t n = 0;
    const std::size_t limit = std::min<std::size_t>(length, kXlFontNameMax - 1);
    while (n < limit && name[n] != 0)
        ++n;
    return n;
}

bool Known(const Pdev* pdev) {
    return pdev->xlState.fontStateUnknown == 0;
}

int CharAngle(Pdev* pdev, SHORT angle) {
    // The printer refuses an angle beyond a whole turn either way, and a negative one sent as
    // uint16 (-90 reads 65446): the first goes out reduced within the turn, the second signed.
    const LONG turn = kXlCharAngleMax;
    const LONG a = angle > turn || angle < -turn ? angle % turn : angle;
    if ((a < 0 ? Xl_PutSInt16(pdev, a) : Xl_PutUInt16(pdev, static_cast<DWORD>(a))) != 0 ||
        Xl_PutAttribute(pdev, xlattr::CharAngle) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::SetCharAngle);
}

int Real32XY(Pdev* pdev, FLOAT x, FLOAT y, DWORD attribute, DWORD op) {
    if (Xl_PutReal32XY(pdev, x, y) != 0 || Xl_PutAttribute(pdev, attribute) != 0 ||
        Xl_PutOperator(pdev, op) != 0)
        return -1;
    // The printer composes scale and shear with the angle; the angle goes out again after
    // either so that the three keep the order text output relies on.
    return Known(pdev) ? CharAngle(pdev, pdev->xlState.charAngle) : 0;
}

}  // namespace

int Xl_BeginFontHeader(Pdev* pdev, WORD nameLength, const BYTE* name) {
    if (FontName(pdev, nameLength, name) != 0 || Xl_PutUByte(pdev, kFontFormatTrueType) != 0 ||
        Xl_PutAttribute(pdev, xlattr::FontFormat) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::BeginFontHeader);
}

int Xl_ReadFontHeader(Pdev* pdev, WORD length, const BYTE* header) {
    if (Xl_PutUInt16(pdev, length) != 0 || Xl_PutAttribute(pdev, xlattr::FontHeaderLength) != 0 ||
        Xl_PutOperator(pdev, xlop::ReadFontHeader) != 0)
        return -1;
    return Xl_PutEmbeddedData(pdev, length, header);
}

int Xl_EndFontHeader(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::EndFontHeader);
}

int Xl_BeginChar(Pdev* pdev, WORD nameLength, const BYTE* name) {
    if (FontName(pdev, nameLength, name) != 0) return -1;
    return Xl_PutOperator(pdev, xlop::BeginChar);
}

int Xl_ReadChar(Pdev* pdev, WORD charCode, DWORD dataSize, const BYTE* glyph) {
    if (Xl_PutUInt16(pdev, charCode) != 0 || Xl_PutAttribute(pdev, xlattr::CharCode) != 0 ||
        Xl_PutUInt32(pdev, dataSize) != 0 || Xl_PutAttribute(pdev, xlattr::CharDataSize) != 0 ||
        Xl_PutOperator(pdev, xlop::ReadChar) != 0)
        return -1;
    return Xl_PutEmbeddedData(pdev, dataSize, glyph);
}

int Xl_EndChar(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::EndChar);
}

int Xl_RemoveFont(Pdev* pdev, WORD nameLength, const BYTE* name) {
    if (FontName(pdev, nameLength, name) != 0) return -1;
    return Xl_PutOperator(pdev, xlop::RemoveFont);
}

int Xl_SetFont(Pdev* pdev, WORD nameLength, const BYTE* name, FLOAT charSize, WORD symbolSet) {
    XlStateCache& s = pdev->xlState;
    const std::size_t n = name ? NameLength(nameLength, name) : 0;
    if (Known(pdev) && charSize == s.charSize && symbolSet == s.symbolSet &&
        std::strlen(s.fontName) == n && std::memcmp(s.fontName, name, n) == 0)
        return 0;
    s.charSize = charSize;
    s.symbolSet = symbolSet;
    std::memset(s.fontName, 0, sizeof s.fontName);
    if (n) std::memcpy(s.fontName, name, n);
    if (FontName(pdev, nameLength, name) != 0 || Xl_PutReal32(pdev, charSize) != 0 ||
        Xl_PutAttribute(pdev, xlattr::CharSize) != 0 || Xl_PutUInt16(pdev, symbolSet) != 0 ||
        Xl_PutAttribute(pdev, xlattr::SymbolSet) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::SetFont);
}

int Xl_SetCharAngle(Pdev* pdev, SHORT angle) {
    if (Known(pdev) && angle == pdev->xlState.charAngle) return 0;
    pdev->xlState.charAngle = angle;
    return CharAngle(pdev, angle);
}

int Xl_SetCharScale(Pdev* pdev, FLOAT x, FLOAT y) {
    XlStateCache& s = pdev->xlState;
    if (Known(pdev) && x == s.charScale[0] && y == s.charScale[1]) return 0;
    s.charScale[0] = x;
    s.charScale[1] = y;
    return Real32XY(pdev, x, y, xlattr::CharScale, xlop::SetCharScale);
}

int Xl_SetCharShear(Pdev* pdev, FLOAT x, FLOAT y) {
    XlStateCache& s = pdev->xlState;
    if (Known(pdev) && x == s.charShear[0] && y == s.charShear[1]) return 0;
    s.charShear[0] = x;
    s.charShear[1] = y;
    return Real32XY(pdev, x, y, xlattr::CharShear, xlop::SetCharShear);
}

int Xl_SetCharBoldValue(Pdev* pdev, FLOAT value) {
    if (Known(pdev) && value == pdev->xlState.charBoldValue) return 0;
    pdev->xlState.charBoldValue = value;
    if (Xl_PutReal32(pdev, value) != 0 || Xl_PutAttribute(pdev, xlattr::CharBoldValue) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::SetCharBoldValue);
}

int Xl_SetCharSubMode(Pdev* pdev, WORD length, const BYTE* modes) {
    const BYTE first = length != 0 && modes ? modes[0] : 0;
    if (Known(pdev) && first == pdev->xlState.charSubMode) return 0;
    pdev->xlState.charSubMode = first;
    if (Xl_PutUByteArray(pdev, length, modes) != 0 ||
        Xl_PutAttribute(pdev, xlattr::CharSubModeArray) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::SetCharSubMode);
}

int Xl_SetCharAttributes(Pdev* pdev, BYTE writingMode) {
    if (Known(pdev) && writingMode == pdev->xlState.writingMode) return 0;
    pdev->xlState.writingMode = writingMode;
    if (Xl_PutUByte(pdev, writingMode) != 0 || Xl_PutAttribute(pdev, xlattr::WritingMode) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::SetCharAttributes);
}

int Xl_Text(Pdev* pdev, WORD count, const WORD* codes, BOOL withX, BOOL withY,
            const SHORT* xSpacing, const SHORT* ySpacing) {
    if (Xl_PutUInt16Array(pdev, count, codes) != 0 || Xl_PutAttribute(pdev, xlattr::TextData) != 0)
        return -1;
    if (withX && (Xl_PutSInt16Array(pdev, count, xSpacing) != 0 ||
                  Xl_PutAttribute(pdev, xlattr::XSpacingData) != 0))
        return -1;
    if (withY && (Xl_PutSInt16Array(pdev, count, ySpacing) != 0 ||
                  Xl_PutAttribute(pdev, xlattr::YSpacingData) != 0))
        return -1;
    if (Xl_PutOperator(pdev, xlop::Text) != 0) return -1;
    pdev->xlState.fontStateUnknown = 0;
    return 0;
}
