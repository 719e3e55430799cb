// Session, page, page-transform, stream and comment operators, and the coordinate shift. The
// float arithmetic of the page transform (real32 scales, the quarter-turn decomposition, the
// Pythagorean sum) is done in single precision step by step, so the stream is reproducible.
#include "render/xl/xl_page.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "render/xl/ctm_state.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_stream.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr LONG kSInt16Min = -32768;
constexpr LONG kSInt16Max = 32767;

bool Omitted(WORD v) {
    return (v & 0x8000) != 0;
}

// A page-transform operator went out: the printer's clip is no longer known, unless it is the
// whole page, which no transform changes.
void ForgetClip(XlStream* xl) {
    if (xl->state.clipState != kXlClipPage) xl->state.clipState = kXlClipUnknown;
}

// SetPageOrigin steps of at most 16 bits each until the offset is used up.
int OriginSteps(XlStream* xl, std::int64_t x, std::int64_t y, bool atLeastOne) {
    if (!atLeastOne && x == 0 && y == 0) return 0;
    do {
        std::int64_t sx = x < kSInt16Min + 1 ? kSInt16Min : (x > kSInt16Max ? kSInt16Max : x);
        std::int64_t sy = y < kSInt16Min + 1 ? kSInt16Min : (y > kSInt16Max ? kSInt16Max : y);
        if (Xl_SetPageOrigin(xl, static_cast<LONG>(sx), static_cast<LONG>(sy)) != 0) return -1;
        x -= sx;
        y -= sy;
    } while (x != 0 || y != 0);
    return 0;
}

SHORT OrientationAngle(LONG code) {
    switch (code) {
        case kXlTurned180:
            return 180;
        case kXlTurned90:
            return 90;
        case kXlTurned270:
            return 270;
        default:
            return 0;
    }
}

// Float to integer, truncating toward zero, without leaving the 32-bit range.
LONG Truncate(FLOAT v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return static_cast<LONG>(v);
}

struct Decomposition {
    FLOAT sx, sy;
    SHORT angle;
    const char* comment;  // what the printer is told about a transform it cannot follow
};

Decomposition Decompose(const Matrix2x3& m) {
    if (m.m12 == 0 && m.m21 == 0) {
        Decomposition d{std::fabs(m.m11), std::fabs(m.m22), 0, nullptr};
        if (m.m11 < 0 && m.m22 < 0) {
            d.angle = 180;
        } else if (!(m.m11 > 0 && m.m22 > 0)) {
            d.comment = "MIRROR!!!";
        }
        return d;
    }
    if (m.m11 == 0 && m.m22 == 0) {
        Decomposition d{std::fabs(m.m12), std::fabs(m.m21), 90, nullptr};
        if (m.m12 > 0 && m.m21 < 0) {
            d.angle = 270;
        } else if (!(m.m12 < 0 && m.m21 > 0)) {
            d.comment = "MIRROR!!!";
        }
        return d;
    }
    return {Xl_Hypot(m.m11, m.m12), Xl_Hypot(m.m21, m.m22), 0, "CTM!!!"};
}

// A float whose reciprocal and products are exact: a power of two.
bool PowerOfTwo(FLOAT v) {
    int exponent = 0;
    return v > 0 && std::frexp(v, &exponent) == 0.5f;
}

// Translations stay exact in the printer's single-precision CTM while every sum keeps a few
// bits to spare below the 24-bit mantissa.
constexpr LONG kExactOriginLimit = 1 << 22;

bool IsZero(const Matrix2x3& m) {
    static constexpr Matrix2x3 kZero = {};
    return std::memcmp(&m, &kZero, sizeof m) == 0;
}

// The page CTM in force, or null while the page runs on its default CTM.
const Matrix2x3* PageCtm(const XlStream* xl) {
    const CtmState* state = xl->ctmState;
    if (!state || !state->current || IsZero(state->current->matrix)) return nullptr;
    return &state->current->matrix;
}

// Whether the inverse steps of a shift give the printer back exactly the CTM it had: every
// scale involved must be a power of two, and the origin steps small enough to add exactly.
bool PopIsExact(const XlStream* xl, const XlCoordShift& shift) {
    if (shift.angle != 0 || !PowerOfTwo(shift.sx) || !PowerOfTwo(shift.sy)) return false;
    if (shift.dx == 0 && shift.dy == 0) return true;
    if (shift.dx <= -kExactOriginLimit || shift.dx >= kExactOriginLimit ||
        shift.dy <= -kExactOriginLimit || shift.dy >= kExactOriginLimit)
        return false;
    const Matrix2x3* page = PageCtm(xl);
    if (!page) return true;
    Decomposition d = Decompose(*page);
    return !d.comment && PowerOfTwo(d.sx) && PowerOfTwo(d.sy);
}

int PutText(XlStream* xl, const char* text, DWORD attribute) {
    std::size_t length = text ? std::strlen(text) : 0;
    WORD count = static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length);
    if (Xl_PutUByteArray(xl, count, reinterpret_cast<const BYTE*>(text)) != 0) return -1;
    return Xl_PutAttribute(xl, attribute);
}

// Stream names always carry a 16-bit element count.
int PutStreamName(XlStream* xl, const char* name) {
    std::size_t length = name ? std::strlen(name) : 0;
    WORD count = static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length);
    if (Xl_WriteByte(xl, xltag::ubyte_array) != 0 || Xl_WriteByte(xl, xltag::uint16) != 0 ||
        Xl_WriteUInt16(xl, count) != 0 || Xl_WriteBytes(xl, count, name) != 0)
        return -1;
    return Xl_PutAttribute(xl, xlattr::StreamName);
}

int CommentNumber(XlStream* xl, const char* key, DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s=%02u", key, static_cast<unsigned>(value & 0xFF));
    return Xl_Comment(xl, text);
}

}  // namespace

int Xl_BeginSession(XlStream* xl, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport) {
    if (Xl_PutUInt16XY(xl, unitsX, unitsY) != 0 ||
        Xl_PutAttribute(xl, xlattr::UnitsPerMeasure) != 0 || Xl_PutUByte(xl, measure) != 0 ||
        Xl_PutAttribute(xl, xlattr::Measure) != 0 || Xl_PutUByte(xl, errorReport) != 0 ||
        Xl_PutAttribute(xl, xlattr::ErrorReport) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::BeginSession);
}

int Xl_EndSession(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::EndSession);
}

int Xl_OpenDataSource(XlStream* xl, BYTE sourceType, BYTE dataOrganisation) {
    if (Xl_PutUByte(xl, sourceType) != 0 || Xl_PutAttribute(xl, xlattr::SourceType) != 0 ||
        Xl_PutUByte(xl, dataOrganisation) != 0 || Xl_PutAttribute(xl, xlattr::DataOrg) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::OpenDataSource);
}

int Xl_CloseDataSource(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::CloseDataSource);
}

int Xl_BeginPage(XlStream* xl, WORD orientation, WORD mediaSource, WORD mediaSize,
                 FLOAT customWidth, FLOAT customHeight, WORD customUnits, const char* mediaType,
                 WORD mediaDestination, WORD simplexMode, WORD duplexMode, WORD duplexSide) {
    // A kept cache would skip operators that the new page, starting from the printer's default
    // graphics state, needs.
    Xl_InvalidateStateCache(xl);
    auto ubyte = [xl](WORD value, DWORD attribute) {
        if (Omitted(value)) return 0;
        return Xl_PutUByte(xl, value) != 0 || Xl_PutAttribute(xl, attribute) != 0 ? -1 : 0;
    };
    if (Xl_PutUByte(xl, orientation) != 0 || Xl_PutAttribute(xl, xlattr::Orientation) != 0 ||
        ubyte(mediaSource, xlattr::MediaSource) != 0)
        return -1;
    if (Omitted(mediaSize)) {
        if (Xl_PutReal32XY(xl, customWidth, customHeight) != 0 ||
            Xl_PutAttribute(xl, xlattr::CustomMediaSize) != 0 ||
            Xl_PutUByte(xl, customUnits) != 0 ||
            Xl_PutAttribute(xl, xlattr::CustomMediaSizeUnits) != 0)
            return -1;
    } else if (ubyte(mediaSize, xlattr::MediaSize) != 0) {
        return -1;
    }
    if (mediaType && mediaType[0] && PutText(xl, mediaType, xlattr::MediaType) != 0) return -1;
    if (ubyte(mediaDestination, xlattr::MediaDestination) != 0 ||
        ubyte(simplexMode, xlattr::SimplexPageMode) != 0)
        return -1;
    if (!Omitted(duplexMode) && (ubyte(duplexMode, xlattr::DuplexPageMode) != 0 ||
                                 ubyte(duplexSide, xlattr::DuplexPageSide) != 0))
        return -1;
    return Xl_PutOperator(xl, xlop::BeginPage);
}

int Xl_EndPage(XlStream* xl, WORD copies) {
    if (copies != 0 &&
        (Xl_PutUInt16(xl, copies) != 0 || Xl_PutAttribute(xl, xlattr::PageCopies) != 0))
        return -1;
    return Xl_PutOperator(xl, xlop::EndPage);
}

int Xl_SetPageDefaultCTM(XlStream* xl) {
    if (Xl_PutOperator(xl, xlop::SetPageDefaultCTM) != 0) return -1;
    ForgetClip(xl);
    return 0;
}

int Xl_SetPageOrigin(XlStream* xl, LONG x, LONG y) {
    if (Xl_PutSInt16XY(xl, x, y) != 0 || Xl_PutAttribute(xl, xlattr::PageOrigin) != 0 ||
        Xl_PutOperator(xl, xlop::SetPageOrigin) != 0)
        return -1;
    ForgetClip(xl);
    return 0;
}

int Xl_SetPageOriginClamped(XlStream* xl, LONG x, LONG y) {
    return OriginSteps(xl, x, y, true);
}

int Xl_SetPageRotation(XlStream* xl, SHORT angle) {
    LONG a = angle;
    if (a > 360) {
        a = (a - 361) % 360 + 1;
    } else if (a < -360) {
        a = -((-a - 361) % 360 + 1);
    }
    if (Xl_PutSInt16(xl, a) != 0 || Xl_PutAttribute(xl, xlattr::PageAngle) != 0 ||
        Xl_PutOperator(xl, xlop::SetPageRotation) != 0)
        return -1;
    ForgetClip(xl);
    return 0;
}

int Xl_SetPageScale(XlStream* xl, FLOAT sx, FLOAT sy) {
    if (Xl_PutReal32XY(xl, sx, sy) != 0 || Xl_PutAttribute(xl, xlattr::PageScale) != 0 ||
        Xl_PutOperator(xl, xlop::SetPageScale) != 0)
        return -1;
    ForgetClip(xl);
    return 0;
}

int Xl_SendPageCtm(XlStream* xl, const Matrix2x3& matrix) {
    Decomposition d = Decompose(matrix);
    // A failing note is not the transform's failure; the operators that follow tell.
    if (d.comment) Xl_Comment(xl, d.comment);
    if (Xl_SetPageRotation(xl, OrientationAngle(xl->orientation)) != 0 ||
        Xl_SetPageDefaultCTM(xl) != 0 ||
        Xl_SetPageOriginClamped(xl, Truncate(matrix.dx), Truncate(matrix.dy)) != 0 ||
        Xl_SetPageScale(xl, d.sx, d.sy) != 0)
        return -1;
    return Xl_SetPageRotation(xl, d.angle);
}

int Xl_PushCoordShift(XlStream* xl, const XlCoordShift& shift) {
    if (OriginSteps(xl, shift.dx, shift.dy, false) != 0) return -1;
    if (shift.angle != 0 && Xl_SetPageRotation(xl, shift.angle) != 0) return -1;
    if ((shift.sx != 1.0f || shift.sy != 1.0f) && Xl_SetPageScale(xl, shift.sx, shift.sy) != 0)
        return -1;
    return 0;
}

int Xl_PopCoordShift(XlStream* xl, const XlCoordShift& shift) {
    if (!PopIsExact(xl, shift)) {
        // The inverse steps would leave a rounding residue in the printer's CTM that adds up
        // over many shifted operators; the page transform itself restores it exactly.
        if (const Matrix2x3* page = PageCtm(xl)) return Xl_SendPageCtm(xl, *page);
        return Xl_SetPageDefaultCTM(xl);
    }
    if ((shift.sx != 1.0f || shift.sy != 1.0f) &&
        Xl_SetPageScale(xl, 1.0f / shift.sx, 1.0f / shift.sy) != 0)
        return -1;
    if (shift.angle != 0 && Xl_SetPageRotation(xl, static_cast<SHORT>(-shift.angle)) != 0)
        return -1;
    return OriginSteps(xl, -std::int64_t{shift.dx}, -std::int64_t{shift.dy}, false);
}

int Xl_PushGS(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::PushGS);
}

int Xl_PopGS(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::PopGS);
}

int Xl_BeginStream(XlStream* xl, const char* name) {
    if (PutStreamName(xl, name) != 0) return -1;
    return Xl_PutOperator(xl, xlop::BeginStream);
}

int Xl_ReadStream(XlStream* xl, DWORD length) {
    if (Xl_PutUInt32(xl, length) != 0 || Xl_PutAttribute(xl, xlattr::StreamDataLength) != 0)
        return -1;
    return Xl_PutOperator(xl, xlop::ReadStream);
}

int Xl_ExecStream(XlStream* xl, const char* name) {
    if (PutStreamName(xl, name) != 0) return -1;
    return Xl_PutOperator(xl, xlop::ExecStream);
}

int Xl_Comment(XlStream* xl, const char* text) {
    if (PutText(xl, text, xlattr::CommentData) != 0) return -1;
    return Xl_PutOperator(xl, xlop::Comment);
}

int Xl_CommentPc(XlStream* xl, DWORD value) {
    return CommentNumber(xl, "KVPC", value);
}

int Xl_CommentSr(XlStream* xl, DWORD a, DWORD b) {
    return CommentNumber(xl, "KVSR", a | b * 4);
}

int Xl_CommentCc(XlStream* xl) {
    return Xl_Comment(xl, "KVCC=00");
}

// The Pythagorean sum of Moler and Morrison: three rounds give single precision.
FLOAT Xl_Hypot(FLOAT a, FLOAT b) {
    FLOAT p = std::fabs(a), q = std::fabs(b);
    if (p < q) {
        FLOAT t = p;
        p = q;
        q = t;
    }
    if (q == 0.0f) return p;
    for (int i = 0; i < 3; ++i) {
        FLOAT t = q / p;
        FLOAT r = t * t;
        FLOAT s = r / (4.0f + r);
        p = p + 2.0f * s * p;
        q = q * s;
    }
    return p;
}
