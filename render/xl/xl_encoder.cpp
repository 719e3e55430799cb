// The PCL XL encoder. A multi-byte value is one channel write of its little-endian bytes, so a
// typed value costs two writes (tag, payload); the channel's buffer makes them cheap copies.
#include "render/xl/xl_encoder.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "plat/le_bytes.h"
#include "render/output/output_channel.h"
#include "render/xl/xl_stream.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// Folds the channel's result into this file's convention: a negative result becomes -1 and
// anything else 0, so callers only compare with 0.
int Write(XlStream* xl, DWORD length, const void* bytes) {
    return Out_Write(xl->output, length, bytes) < 0 ? -1 : 0;
}

int Tag(XlStream* xl, BYTE tag) {
    return Write(xl, 1, &tag);
}

// Values that fit one byte when taken as 16-bit unsigned numbers, so negatives never do.
bool UByteSized(LONG v) {
    // The cast makes -1 into 65535, which fails the test. 65541 counts as 5 and passes, which
    // agrees with the sint16 form, since that also keeps just the low 16 bits.
    return static_cast<WORD>(v) < 256;
}

// The count is itself a tagged value. Count 3 gives the array tag, the ubyte tag and 03; count 300
// gives the array tag, the uint16 tag and 2C 01.
int ArrayHeader(XlStream* xl, BYTE tag, WORD count) {
    if (Tag(xl, tag) != 0) return -1;
    return count < 256 ? Xl_PutUByte(xl, count) : Xl_PutUInt16(xl, count);
}

}  // namespace

int Xl_WriteByte(XlStream* xl, DWORD value) {
    BYTE b = static_cast<BYTE>(value);
    return Write(xl, 1, &b);
}

int Xl_WriteUInt16(XlStream* xl, DWORD value) {
    BYTE b[2];
    le::Store16(b, static_cast<std::uint16_t>(value));
    return Write(xl, 2, b);
}

int Xl_WriteUInt32(XlStream* xl, DWORD value) {
    BYTE b[4];
    le::Store32(b, value);
    return Write(xl, 4, b);
}

// The float goes out exactly as it lies in memory, so the little-endian order of the format comes
// from the processor. The assertion checks the size, not the order.
int Xl_WriteReal32(XlStream* xl, FLOAT value) {
    static_assert(sizeof(FLOAT) == 4);
    return Write(xl, 4, &value);
}

int Xl_WriteBytes(XlStream* xl, DWORD length, const void* bytes) {
    // An empty array stops here, so the channel is never called for it and `bytes` may then be
    // null.
    if (length == 0) return 0;
    return Write(xl, length, bytes);
}

int Xl_PutOperator(XlStream* xl, DWORD code) {
    return Xl_WriteByte(xl, code);
}

// The identifier closes the value written just before it, so it must follow that value directly.
// It is cut to 16 bits before the form is chosen: 300 takes the two-byte form as 2C 01.
int Xl_PutAttribute(XlStream* xl, DWORD id) {
    WORD id16 = static_cast<WORD>(id);
    if (id16 < 256) {
        if (Tag(xl, xltag::AttrUByte) != 0) return -1;
        return Xl_WriteByte(xl, id16);
    }
    if (Tag(xl, xltag::AttrUInt16) != 0) return -1;
    return Xl_WriteUInt16(xl, id16);
}

int Xl_PutUByte(XlStream* xl, DWORD v) {
    if (Tag(xl, xltag::ubyte) != 0) return -1;
    return Xl_WriteByte(xl, v);
}

int Xl_PutUInt16(XlStream* xl, DWORD v) {
    if (Tag(xl, xltag::uint16) != 0) return -1;
    return Xl_WriteUInt16(xl, v);
}

int Xl_PutUInt32(XlStream* xl, DWORD v) {
    if (Tag(xl, xltag::uint32) != 0) return -1;
    return Xl_WriteUInt32(xl, v);
}

// Negative values survive the casts as two's complement: -2 becomes FFFFFFFE, and its low 16 bits
// leave as FE FF.
int Xl_PutSInt16(XlStream* xl, LONG v) {
    if (Tag(xl, xltag::sint16) != 0) return -1;
    return Xl_WriteUInt16(xl, static_cast<DWORD>(v));
}

int Xl_PutReal32(XlStream* xl, FLOAT v) {
    if (Tag(xl, xltag::real32) != 0) return -1;
    return Xl_WriteReal32(xl, v);
}

// Each coordinate keeps just its low byte, so 256 would leave as 0. Xl_PutXY checks the range
// before it picks this form; a direct caller must do so itself.
int Xl_PutUByteXY(XlStream* xl, LONG x, LONG y) {
    BYTE b[2] = {static_cast<BYTE>(x), static_cast<BYTE>(y)};
    if (Tag(xl, xltag::ubyte_xy) != 0) return -1;
    return Write(xl, 2, b);
}

int Xl_PutUInt16XY(XlStream* xl, LONG x, LONG y) {
    if (Tag(xl, xltag::uint16_xy) != 0 || Xl_WriteUInt16(xl, static_cast<DWORD>(x)) != 0) return -1;
    return Xl_WriteUInt16(xl, static_cast<DWORD>(y));
}

// The payload bytes are the same as in Xl_PutUInt16XY; the tag alone tells the reader to take them
// as signed.
int Xl_PutSInt16XY(XlStream* xl, LONG x, LONG y) {
    if (Tag(xl, xltag::sint16_xy) != 0 || Xl_WriteUInt16(xl, static_cast<DWORD>(x)) != 0) return -1;
    return Xl_WriteUInt16(xl, static_cast<DWORD>(y));
}

int Xl_PutReal32XY(XlStream* xl, FLOAT x, FLOAT y) {
    if (Tag(xl, xltag::real32_xy) != 0 || Xl_WriteReal32(xl, x) != 0) return -1;
    return Xl_WriteReal32(xl, y);
}

int Xl_PutUByteBox(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1) {
    BYTE b[4] = {static_cast<BYTE>(x0), static_cast<BYTE>(y0), static_cast<BYTE>(x1),
                 static_cast<BYTE>(y1)};
    if (Tag(xl, xltag::ubyte_box) != 0) return -1;
    return Write(xl, 4, b);
}

int Xl_PutSInt16Box(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1) {
    if (Tag(xl, xltag::sint16_box) != 0) return -1;
    for (LONG v : {x0, y0, x1, y1})
        if (Xl_WriteUInt16(xl, static_cast<DWORD>(v)) != 0) return -1;
    return 0;
}

int Xl_PutXY(XlStream* xl, LONG x, LONG y) {
    // Both coordinates share one tag, so one large value widens the pair: (255, 10) takes 3 bytes,
    // (256, 10) takes 5.
    if (UByteSized(x) && UByteSized(y)) return Xl_PutUByteXY(xl, x, y);
    return Xl_PutSInt16XY(xl, x, y);
}

int Xl_PutBox(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1) {
    if (UByteSized(x0) && UByteSized(y0) && UByteSized(x1) && UByteSized(y1))
        return Xl_PutUByteBox(xl, x0, y0, x1, y1);
    return Xl_PutSInt16Box(xl, x0, y0, x1, y1);
}

// Writes no elements. A caller that uses the header alone must follow it with exactly `count`
// elements, or the reader takes later bytes for array data.
int Xl_PutUByteArrayHeader(XlStream* xl, WORD count) {
    return ArrayHeader(xl, xltag::ubyte_array, count);
}

int Xl_PutUByteArray(XlStream* xl, WORD count, const BYTE* bytes) {
    if (Xl_PutUByteArrayHeader(xl, count) != 0) return -1;
    return Xl_WriteBytes(xl, count, bytes);
}

int Xl_PutUInt16ArrayHeader(XlStream* xl, WORD count) {
    return ArrayHeader(xl, xltag::uint16_array, count);
}

int Xl_PutUInt16Array(XlStream* xl, WORD count, const WORD* values) {
    if (Xl_PutUInt16ArrayHeader(xl, count) != 0) return -1;
    // The header counts elements but the channel counts bytes. The product can pass 16 bits: 40000
    // elements are 80000 bytes.
    return Xl_WriteBytes(xl, 2 * DWORD{count}, values);
}

int Xl_PutSInt16ArrayHeader(XlStream* xl, WORD count) {
    return ArrayHeader(xl, xltag::sint16_array, count);
}

int Xl_PutSInt16Array(XlStream* xl, WORD count, const SHORT* values) {
    if (Xl_PutSInt16ArrayHeader(xl, count) != 0) return -1;
    return Xl_WriteBytes(xl, 2 * DWORD{count}, values);
}

// Unlike an array count, the length has its own tags and no nested value tag. 200 leaves as one
// byte after DataLengthByte, 300 as 2C 01 00 00 after DataLength.
int Xl_PutDataLength(XlStream* xl, DWORD length) {
    if (length < 256) {
        if (Tag(xl, xltag::DataLengthByte) != 0) return -1;
        return Xl_WriteByte(xl, length);
    }
    if (Tag(xl, xltag::DataLength) != 0) return -1;
    return Xl_WriteUInt32(xl, length);
}

int Xl_PutEmbeddedData(XlStream* xl, DWORD length, const void* bytes) {
    if (Xl_PutDataLength(xl, length) != 0) return -1;
    // Glyphs and path points are mostly a kilobyte or two, more than the buffer has left: copied
    // behind room for the buffered bytes, they leave with them in one delivery instead of two.
    // Larger data goes through uncopied, as before.
    constexpr DWORD kJoinedMost = 6144;
    // These cases skip the joining copy: an empty block ends after its length, and a null pointer
    // must not reach memcpy.
    if (length == 0 || length > kJoinedMost || !bytes) return Xl_WriteBytes(xl, length, bytes);
    BYTE joined[kOutBufferSize + kJoinedMost];
    // The data starts kOutBufferSize bytes into the array, which leaves a full channel buffer's
    // worth of free space directly before it. The last argument of the call tells the channel how
    // much room that is, so the two must stay equal.
    std::memcpy(joined + kOutBufferSize, bytes, length);
    return Out_WriteAfterRoom(xl->output, length, joined + kOutBufferSize, kOutBufferSize) < 0 ? -1
                                                                                               : 0;
}
