// The PCL XL encoder. A multi-byte value is one channel write of its little-endian bytes, so a
// typed value costs two writes (tag, payload); the channel's buffer makes them cheap copies.
#include "render/xl/xl_encoder.h"

#include <cstdint>

#include "plat/le_bytes.h"
#include "render/device/pdev.h"
#include "render/pipeline/output_channel.h"
#include "render/xl/xl_vocabulary.h"

namespace {

int Write(Pdev* pdev, DWORD length, const void* bytes) {
    return Out_Write(pdev->output, length, bytes) < 0 ? -1 : 0;
}

int Tag(Pdev* pdev, BYTE tag) {
    return Write(pdev, 1, &tag);
}

// Values that fit one byte when taken as 16-bit unsigned numbers, so negatives never do.
bool UByteSized(LONG v) {
    return static_cast<WORD>(v) < 256;
}

int ArrayHeader(Pdev* pdev, BYTE tag, WORD count) {
    if (Tag(pdev, tag) != 0) return -1;
    return count < 256 ? Xl_PutUByte(pdev, count) : Xl_PutUInt16(pdev, count);
}

}  // namespace

int Xl_WriteByte(Pdev* pdev, DWORD value) {
    BYTE b = static_cast<BYTE>(value);
    return Write(pdev, 1, &b);
}

int Xl_WriteUInt16(Pdev* pdev, DWORD value) {
    BYTE b[2];
    le::Store16(b, static_cast<std::uint16_t>(value));
    return Write(pdev, 2, b);
}

int Xl_WriteUInt32(Pdev* pdev, DWORD value) {
    BYTE b[4];
    le::Store32(b, value);
    return Write(pdev, 4, b);
}

int Xl_WriteReal32(Pdev* pdev, FLOAT value) {
    static_assert(sizeof(FLOAT) == 4);
    return Write(pdev, 4, &value);
}

int Xl_WriteBytes(Pdev* pdev, DWORD length, const void* bytes) {
    if (length == 0) return 0;
    return Write(pdev, length, bytes);
}

int Xl_PutOperator(Pdev* pdev, DWORD code) {
    return Xl_WriteByte(pdev, code);
}

int Xl_PutAttribute(Pdev* pdev, DWORD id) {
    WORD id16 = static_cast<WORD>(id);
    if (id16 < 256) {
        if (Tag(pdev, xltag::AttrUByte) != 0) return -1;
        return Xl_WriteByte(pdev, id16);
    }
    if (Tag(pdev, xltag::AttrUInt16) != 0) return -1;
    return Xl_WriteUInt16(pdev, id16);
}

int Xl_PutUByte(Pdev* pdev, DWORD v) {
    if (Tag(pdev, xltag::ubyte) != 0) return -1;
    return Xl_WriteByte(pdev, v);
}

int Xl_PutUInt16(Pdev* pdev, DWORD v) {
    if (Tag(pdev, xltag::uint16) != 0) return -1;
    return Xl_WriteUInt16(pdev, v);
}

int Xl_PutUInt32(Pdev* pdev, DWORD v) {
    if (Tag(pdev, xltag::uint32) != 0) return -1;
    return Xl_WriteUInt32(pdev, v);
}

int Xl_PutSInt16(Pdev* pdev, LONG v) {
    if (Tag(pdev, xltag::sint16) != 0) return -1;
    return Xl_WriteUInt16(pdev, static_cast<DWORD>(v));
}

int Xl_PutReal32(Pdev* pdev, FLOAT v) {
    if (Tag(pdev, xltag::real32) != 0) return -1;
    return Xl_WriteReal32(pdev, v);
}

int Xl_PutUByteXY(Pdev* pdev, LONG x, LONG y) {
    BYTE b[2] = {static_cast<BYTE>(x), static_cast<BYTE>(y)};
    if (Tag(pdev, xltag::ubyte_xy) != 0) return -1;
    return Write(pdev, 2, b);
}

int Xl_PutUInt16XY(Pdev* pdev, LONG x, LONG y) {
    if (Tag(pdev, xltag::uint16_xy) != 0 || Xl_WriteUInt16(pdev, static_cast<DWORD>(x)) != 0)
        return -1;
    return Xl_WriteUInt16(pdev, static_cast<DWORD>(y));
}

int Xl_PutSInt16XY(Pdev* pdev, LONG x, LONG y) {
    if (Tag(pdev, xltag::sint16_xy) != 0 || Xl_WriteUInt16(pdev, static_cast<DWORD>(x)) != 0)
        return -1;
    return Xl_WriteUInt16(pdev, static_cast<DWORD>(y));
}

int Xl_PutReal32XY(Pdev* pdev, FLOAT x, FLOAT y) {
    if (Tag(pdev, xltag::real32_xy) != 0 || Xl_WriteReal32(pdev, x) != 0) return -1;
    return Xl_WriteReal32(pdev, y);
}

int Xl_PutUByteBox(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
    BYTE b[4] = {static_cast<BYTE>(x0), static_cast<BYTE>(y0), static_cast<BYTE>(x1),
                 static_cast<BYTE>(y1)};
    if (Tag(pdev, xltag::ubyte_box) != 0) return -1;
    return Write(pdev, 4, b);
}

int Xl_PutSInt16Box(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
    if (Tag(pdev, xltag::sint16_box) != 0) return -1;
    for (LONG v : {x0, y0, x1, y1})
        if (Xl_WriteUInt16(pdev, static_cast<DWORD>(v)) != 0) return -1;
    return 0;
}

int Xl_PutXY(Pdev* pdev, LONG x, LONG y) {
    if (UByteSized(x) && UByteSized(y)) return Xl_PutUByteXY(pdev, x, y);
    return Xl_PutSInt16XY(pdev, x, y);
}

int Xl_PutBox(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
    if (UByteSized(x0) && UByteSized(y0) && UByteSized(x1) && UByteSized(y1))
        return Xl_PutUByteBox(pdev, x0, y0, x1, y1);
    return Xl_PutSInt16Box(pdev, x0, y0, x1, y1);
}

int Xl_PutUByteArrayHeader(Pdev* pdev, WORD count) {
    return ArrayHeader(pdev, xltag::ubyte_array, count);
}

int Xl_PutUByteArray(Pdev* pdev, WORD count, const BYTE* bytes) {
    if (Xl_PutUByteArrayHeader(pdev, count) != 0) return -1;
    return Xl_WriteBytes(pdev, count, bytes);
}

int Xl_PutUInt16ArrayHeader(Pdev* pdev, WORD count) {
    return ArrayHeader(pdev, xltag::uint16_array, count);
}

int Xl_PutUInt16Array(Pdev* pdev, WORD count, const WORD* values) {
    if (Xl_PutUInt16ArrayHeader(pdev, count) != 0) return -1;
    return Xl_WriteBytes(pdev, 2 * DWORD{count}, values);
}

int Xl_PutSInt16ArrayHeader(Pdev* pdev, WORD count) {
    return ArrayHeader(pdev, xltag::sint16_array, count);
}

int Xl_PutSInt16Array(Pdev* pdev, WORD count, const SHORT* values) {
    if (Xl_PutSInt16ArrayHeader(pdev, count) != 0) return -1;
    return Xl_WriteBytes(pdev, 2 * DWORD{count}, values);
}

int Xl_PutDataLength(Pdev* pdev, DWORD length) {
    if (length < 256) {
        if (Tag(pdev, xltag::DataLengthByte) != 0) return -1;
        return Xl_WriteByte(pdev, length);
    }
    if (Tag(pdev, xltag::DataLength) != 0) return -1;
    return Xl_WriteUInt32(pdev, length);
}

int Xl_PutEmbeddedData(Pdev* pdev, DWORD length, const void* bytes) {
    if (Xl_PutDataLength(pdev, length) != 0) return -1;
    return Xl_WriteBytes(pdev, length, bytes);
}
