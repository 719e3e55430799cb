// Raster-pattern and image operators: attribute lists and the embedded-data length; the rows
// themselves are written by the callers, straight from their buffers.
#include "render/xl/xl_raster.h"

#include "render/xl/xl_encoder.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr BYTE kDefaultPadBytes = 4;

int Put(int (*put)(Pdev*, DWORD), Pdev* pdev, DWORD value, DWORD attribute) {
    return put(pdev, value) != 0 || Xl_PutAttribute(pdev, attribute) != 0 ? -1 : 0;
}

// The attributes BeginImage and BeginRastPattern share.
int RasterHeader(Pdev* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                 WORD sourceHeight, WORD destinationWidth, WORD destinationHeight) {
    if (Put(Xl_PutUByte, pdev, colorMapping, xlattr::ColorMapping) != 0 ||
        Put(Xl_PutUByte, pdev, colorDepth, xlattr::ColorDepth) != 0 ||
        Put(Xl_PutUInt16, pdev, sourceWidth, xlattr::SourceWidth) != 0 ||
        Put(Xl_PutUInt16, pdev, sourceHeight, xlattr::SourceHeight) != 0 ||
        Xl_PutUInt16XY(pdev, destinationWidth, destinationHeight) != 0)
        return -1;
    return Xl_PutAttribute(pdev, xlattr::DestinationSize);
}

// The attributes of ReadImage and ReadRastPattern, the operator and the data length.
int ReadRows(Pdev* pdev, DWORD op, WORD startLine, WORD blockHeight, BYTE compressMode,
             BYTE padBytes, DWORD dataLength) {
    if (Put(Xl_PutUInt16, pdev, startLine, xlattr::StartLine) != 0 ||
        Put(Xl_PutUInt16, pdev, blockHeight, xlattr::BlockHeight) != 0 ||
        Put(Xl_PutUByte, pdev, compressMode, xlattr::CompressMode) != 0)
        return -1;
    if (padBytes != 0 && padBytes != kDefaultPadBytes &&
        Put(Xl_PutUByte, pdev, padBytes, xlattr::PadBytesMultiple) != 0)
        return -1;
    if (Xl_PutOperator(pdev, op) != 0) return -1;
    return Xl_PutDataLength(pdev, dataLength);
}

}  // namespace

int Xl_BeginRastPattern(Pdev* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destinationWidth, WORD destinationHeight,
                        SHORT patternId, BYTE persistence) {
    if (RasterHeader(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth,
                     destinationHeight) != 0 ||
        Xl_PutSInt16(pdev, patternId) != 0 || Xl_PutAttribute(pdev, xlattr::PatternDefineID) != 0 ||
        Put(Xl_PutUByte, pdev, persistence, xlattr::PatternPersistence) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::BeginRastPattern);
}

int Xl_ReadRastPattern(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength) {
    return ReadRows(pdev, xlop::ReadRastPattern, startLine, blockHeight, compressMode, padBytes,
                    dataLength);
}

int Xl_ReadRastPatternData(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data) {
    if (Xl_ReadRastPattern(pdev, startLine, blockHeight, compressMode, padBytes, dataLength) != 0)
        return -1;
    return Xl_WriteBytes(pdev, dataLength, data);
}

int Xl_BeginImage(Pdev* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destinationWidth, WORD destinationHeight) {
    if (RasterHeader(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth,
                     destinationHeight) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::BeginImage);
}

int Xl_ReadImage(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength) {
    return ReadRows(pdev, xlop::ReadImage, startLine, blockHeight, compressMode, padBytes,
                    dataLength);
}

int Xl_WriteImageData(Pdev* pdev, DWORD length, const BYTE* bytes) {
    return Xl_WriteBytes(pdev, length, bytes);
}

int Xl_EndImage(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::EndImage);
}
