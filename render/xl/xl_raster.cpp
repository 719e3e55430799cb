// Raster-pattern and image operators: attribute lists and the embedded-data length; the rows
// themselves are written by the callers, straight from their buffers.
#include "render/xl/xl_raster.h"

#include "render/xl/xl_encoder.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// Writes the operators that define raster patterns and draw images, each as a run of value and
// attribute pairs closed by the operator. A Begin call gives the source and destination sizes,
// then Read calls announce blocks of rows by start line, height and byte length, and the row bytes
// must follow each of them directly. Two shared helpers keep the pattern and image forms alike. No
// state is kept here, so the order of calls rests with the caller.
constexpr BYTE kDefaultPadBytes = 4;

// The value goes out before the attribute that names it. The encoder function is passed in, so one
// helper serves both ubyte and uint16 values.
int Put(int (*put)(XlStream*, DWORD), XlStream* xl, DWORD value, DWORD attribute) {
    return put(xl, value) != 0 || Xl_PutAttribute(xl, attribute) != 0 ? -1 : 0;
}

// The attributes BeginImage and BeginRastPattern share.
int RasterHeader(XlStream* xl, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                 WORD sourceHeight, WORD destinationWidth, WORD destinationHeight) {
    if (Put(Xl_PutUByte, xl, colorMapping, xlattr::ColorMapping) != 0 ||
        Put(Xl_PutUByte, xl, colorDepth, xlattr::ColorDepth) != 0 ||
        Put(Xl_PutUInt16, xl, sourceWidth, xlattr::SourceWidth) != 0 ||
        Put(Xl_PutUInt16, xl, sourceHeight, xlattr::SourceHeight) != 0 ||
        Xl_PutUInt16XY(xl, destinationWidth, destinationHeight) != 0)
        return -1;
    // The destination size is a single attribute over an x, y pair, so it is put after both
    // numbers.
    return Xl_PutAttribute(xl, xlattr::DestinationSize);
}

// The attributes of ReadImage and ReadRastPattern, the operator and the data length.
int ReadRows(XlStream* xl, DWORD op, WORD startLine, WORD blockHeight, BYTE compressMode,
             BYTE padBytes, DWORD dataLength) {
    if (Put(Xl_PutUInt16, xl, startLine, xlattr::StartLine) != 0 ||
        Put(Xl_PutUInt16, xl, blockHeight, xlattr::BlockHeight) != 0 ||
        Put(Xl_PutUByte, xl, compressMode, xlattr::CompressMode) != 0)
        return -1;
    // Leaving the attribute out makes the printer use its default, so 0 and 4 mean the same here,
    // while 1 or 2 is written.
    if (padBytes != 0 && padBytes != kDefaultPadBytes &&
        Put(Xl_PutUByte, xl, padBytes, xlattr::PadBytesMultiple) != 0)
        return -1;
    // The length belongs after the operator: it opens the embedded data, and the next dataLength
    // bytes in the stream are taken as rows.
    if (Xl_PutOperator(xl, op) != 0) return -1;
    return Xl_PutDataLength(xl, dataLength);
}

}  // namespace

int Xl_BeginRastPattern(XlStream* xl, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destinationWidth, WORD destinationHeight,
                        SHORT patternId, BYTE persistence) {
    // The pattern's own attributes, the signed id and the persistence, have to precede the
    // operator that consumes them.
    if (RasterHeader(xl, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth,
                     destinationHeight) != 0 ||
        Xl_PutSInt16(xl, patternId) != 0 || Xl_PutAttribute(xl, xlattr::PatternDefineID) != 0 ||
        Put(Xl_PutUByte, xl, persistence, xlattr::PatternPersistence) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::BeginRastPattern);
}

int Xl_ReadRastPattern(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength) {
    return ReadRows(xl, xlop::ReadRastPattern, startLine, blockHeight, compressMode, padBytes,
                    dataLength);
}

int Xl_ReadRastPatternData(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data) {
    // The rows follow only if the whole announcement went out; dataLength serves as both the
    // announced and the written length, so the two agree.
    if (Xl_ReadRastPattern(xl, startLine, blockHeight, compressMode, padBytes, dataLength) != 0)
        return -1;
    return Xl_WriteBytes(xl, dataLength, data);
}

int Xl_BeginImage(XlStream* xl, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destinationWidth, WORD destinationHeight) {
    if (RasterHeader(xl, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth,
                     destinationHeight) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::BeginImage);
}

int Xl_ReadImage(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength) {
    return ReadRows(xl, xlop::ReadImage, startLine, blockHeight, compressMode, padBytes,
                    dataLength);
}

// Adds no tag or length of its own. The lengths passed after one Xl_ReadImage must add up to its
// dataLength, or the printer reads rows as operators or operators as rows.
int Xl_WriteImageData(XlStream* xl, DWORD length, const BYTE* bytes) {
    return Xl_WriteBytes(xl, length, bytes);
}

int Xl_EndImage(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::EndImage);
}
