// Session, page, page-transform, stream and comment operators, and the coordinate shift. The
// float arithmetic of the page transform (real32 scales, the quarter-turn decomposition, the
// Pythagorean sum) is done in single precision step by step, so the stream is reproducible.
#include "render/xl/xl_page.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "render/device/pdev.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr LONG kSInt16Min = -32768;
constexpr LONG kSInt16Max = 32767;

bool Omitted(WORD v) {
    return (v & 0x8000) != 0;
}

// A page-transform operator went out: the printer's clip is no longer known, unless it is the
// whole page, which no transform changes.
void ForgetClip(Pdev* pdev) {
    if (pdev->xlState.clipState != kXlClipPage) pdev->xlState.clipState = kXlClipUnknown;
}

// SetPageOrigin steps of at most 16 bits each until the offset is used up.
int OriginSteps(Pdev* pdev, std::int64_t x, std::int64_t y, bool atLeastOne) {
    if (!atLeastOne && x == 0 && y == 0) return 0;
    do {
        std::int64_t sx = x < kSInt16Min + 1 ? kSInt16Min : (x > kSInt16Max ? kSInt16Max : x);
        std::int64_t sy = y < kSInt16Min + 1 ? kSInt16Min : (y > kSInt16Max ? kSInt16Max : y);
        if (Xl_SetPageOrigin(pdev, static_cast<LONG>(sx), static_cast<LONG>(sy)) != 0) return -1;
        x -= sx;
        y -= sy;
    } while (x != 0 || y != 0);
    return 0;
}

SHORT OrientationAngle(LONG code) {
    switch (code) {
        case kPdevTurned180:
            return 180;
        case kPdevTurned90:
            return 90;
        case kPdevTurned270:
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
const Matrix2x3* PageCtm(const Pdev* pdev) {
    const CtmState* state = pdev->ctmState;
    if (!state || !state->current || IsZero(state->current->matrix)) return nullptr;
    return &state->current->matrix;
}

// Whether the inverse steps of a shift give the printer back exactly the CTM it had: every
// scale involved must be a power of two, and the origin steps small enough to add exactly.
bool PopIsExact(const Pdev* pdev, const XlCoordShift& shift) {
    if (shift.angle != 0 || !PowerOfTwo(shift.sx) || !PowerOfTwo(shift.sy)) return false;
    if (shift.dx == 0 && shift.dy == 0) return true;
    if (shift.dx <= -kExactOriginLimit || shift.dx >= kExactOriginLimit ||
        shift.dy <= -kExactOriginLimit || shift.dy >= kExactOriginLimit)
        return false;
    const Matrix2x3* page = PageCtm(pdev);
    if (!page) return true;
    Decomposition d = Decompose(*page);
    return !d.comment && PowerOfTwo(d.sx) && PowerOfTwo(d.sy);
}

int PutText(Pdev* pdev, const char* text, DWORD attribute) {
    std::size_t length = text ? std::strlen(text) : 0;
    WORD count = static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length);
    if (Xl_PutUByteArray(pdev, count, reinterpret_cast<const BYTE*>(text)) != 0) return -1;
    return Xl_PutAttribute(pdev, attribute);
}

// Stream names always carry a 16-bit element count.
int PutStreamName(Pdev* pdev, const char* name) {
    std::size_t length = name ? std::strlen(name) : 0;
    WORD count = static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length);
    if (Xl_WriteByte(pdev, xltag::ubyte_array) != 0 || Xl_WriteByte(pdev, xltag::uint16) != 0 ||
        Xl_WriteUInt16(pdev, count) != 0 || Xl_WriteBytes(pdev, count, name) != 0)
        return -1;
    return Xl_PutAttribute(pdev, xlattr::StreamName);
}

int CommentNumber(Pdev* pdev, const char* key, DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s=%02u", key, static_cast<unsigned>(value & 0xFF));
    return Xl_Comment(pdev, text);
}

}  // namespace

int Xl_BeginSession(Pdev* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport) {
    if (Xl_PutUInt16XY(pdev, unitsX, unitsY) != 0 ||
        Xl_PutAttribute(pdev, xlattr::UnitsPerMeasure) != 0 || Xl_PutUByte(pdev, measure) != 0 ||
        Xl_PutAttribute(pdev, xlattr::Measure) != 0 || Xl_PutUByte(pdev, errorReport) != 0 ||
        Xl_PutAttribute(pdev, xlattr::ErrorReport) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::BeginSession);
}

int Xl_EndSession(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::EndSession);
}

int Xl_OpenDataSource(Pdev* pdev, BYTE sourceType, BYTE dataOrganisation) {
    if (Xl_PutUByte(pdev, sourceType) != 0 || Xl_PutAttribute(pdev, xlattr::SourceType) != 0 ||
        Xl_PutUByte(pdev, dataOrganisation) != 0 || Xl_PutAttribute(pdev, xlattr::DataOrg) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::OpenDataSource);
}

int Xl_CloseDataSource(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::CloseDataSource);
}

int Xl_BeginPage(Pdev* pdev, WORD orientation, WORD mediaSource, WORD mediaSize, FLOAT customWidth,
                 FLOAT customHeight, WORD customUnits, const char* mediaType, WORD mediaDestination,
                 WORD simplexMode, WORD duplexMode, WORD duplexSide) {
    // A kept cache would skip operators that the new page, starting from the printer's default
    // graphics state, needs.
    Xl_InvalidateStateCache(pdev);
    auto ubyte = [pdev](WORD value, DWORD attribute) {
        if (Omitted(value)) return 0;
        return Xl_PutUByte(pdev, value) != 0 || Xl_PutAttribute(pdev, attribute) != 0 ? -1 : 0;
    };
    if (Xl_PutUByte(pdev, orientation) != 0 || Xl_PutAttribute(pdev, xlattr::Orientation) != 0 ||
        ubyte(mediaSource, xlattr::MediaSource) != 0)
        return -1;
    if (Omitted(mediaSize)) {
        if (Xl_PutReal32XY(pdev, customWidth, customHeight) != 0 ||
            Xl_PutAttribute(pdev, xlattr::CustomMediaSize) != 0 ||
            Xl_PutUByte(pdev, customUnits) != 0 ||
            Xl_PutAttribute(pdev, xlattr::CustomMediaSizeUnits) != 0)
            return -1;
    } else if (ubyte(mediaSize, xlattr::MediaSize) != 0) {
        return -1;
    }
    if (mediaType && mediaType[0] && PutText(pdev, mediaType, xlattr::MediaType) != 0) return -1;
    if (ubyte(mediaDestination, xlattr::MediaDestination) != 0 ||
        ubyte(simplexMode, xlattr::SimplexPageMode) != 0)
        return -1;
    if (!Omitted(duplexMode) && (ubyte(duplexMode, xlattr::DuplexPageMode) != 0 ||
                                 ubyte(duplexSide, xlattr::DuplexPageSide) != 0))
        return -1;
    return Xl_PutOperator(pdev, xlop::BeginPage);
}

int Xl_EndPage(Pdev* pdev, WORD copies) {
    if (copies != 0 &&
        (Xl_PutUInt16(pdev, copies) != 0 || Xl_PutAttribute(pdev, xlattr::PageCopies) != 0))
        return -1;
    return Xl_PutOperator(pdev, xlop::EndPage);
}

int Xl_SetPageDefaultCTM(Pdev* pdev) {
    if (Xl_PutOperator(pdev, xlop::SetPageDefaultCTM) != 0) return -1;
    ForgetClip(pdev);
    return 0;
}

int Xl_SetPageOrigin(Pdev* pdev, LONG x, LONG y) {
    if (Xl_PutSInt16XY(pdev, x, y) != 0 || Xl_PutAttribute(pdev, xlattr::PageOrigin) != 0 ||
        Xl_PutOperator(pdev, xlop::SetPageOrigin) != 0)
        return -1;
    ForgetClip(pdev);
    return 0;
}

int Xl_SetPageOriginClamped(Pdev* pdev, LONG x, LONG y) {
    return OriginSteps(pdev, x, y, true);
}

int Xl_SetPageRotation(Pdev* pdev, SHORT angle) {
    LONG a = angle;
    if (a > 360) {
        a = (a - 361) % 360 + 1;
    } else if (a < -360) {
        a = -((-a - 361) % 360 + 1);
    }
    if (Xl_PutSInt16(pdev, a) != 0 || Xl_PutAttribute(pdev, xlattr::PageAngle) != 0 ||
        Xl_PutOperator(pdev, xlop::SetPageRotation) != 0)
        return -1;
    ForgetClip(pdev);
    return 0;
}

int Xl_SetPageScale(Pdev* pdev, FLOAT sx, FLOAT sy) {
    if (Xl_PutReal32XY(pdev, sx, sy) != 0 || Xl_PutAttribute(pdev, xlattr::PageScale) != 0 ||
        Xl_PutOperator(pdev, xlop::SetPageScale) != 0)
        return -1;
    ForgetClip(pdev);
    return 0;
}

int Xl_SendPageCtm(Pdev* pdev, const Matrix2x3& matrix) {
    Decomposition d = Decompose(matrix);
    // A failing note is not the transform's failure; the operators that follow tell.
    if (d.comment) Xl_Comment(pdev, d.comment);
    if (Xl_SetPageRotation(pdev, OrientationAngle(pdev->orientation)) != 0 ||
        Xl_SetPageDefaultCTM(pdev) != 0 ||
        Xl_SetPageOriginClamped(pdev, Truncate(matrix.dx), Truncate(matrix.dy)) != 0 ||
        Xl_SetPageScale(pdev, d.sx, d.sy) != 0)
        return -1;
    return Xl_SetPageRotation(pdev, d.angle);
}

int Xl_PushCoordShift(Pdev* pdev, const XlCoordShift& shift) {
    if (OriginSteps(pdev, shift.dx, shift.dy, false) != 0) return -1;
    if (shift.angle != 0 && Xl_SetPageRotation(pdev, shift.angle) != 0) return -1;
    if ((shift.sx != 1.0f || shift.sy != 1.0f) && Xl_SetPageScale(pdev, shift.sx, shift.sy) != 0)
        return -1;
    return 0;
}

int Xl_PopCoordShift(Pdev* pdev, const XlCoordShift& shift) {
    if (!PopIsExact(pdev, shift)) {
        // The inverse steps would leave a rounding residue in the printer's CTM that adds up
        // over many shifted operators; the page transform itself restores it exactly.
        if (const Matrix2x3* page = PageCtm(pdev)) return Xl_SendPageCtm(pdev, *page);
        return Xl_SetPageDefaultCTM(pdev);
    }
    if ((shift.sx != 1.0f || shift.sy != 1.0f) &&
        Xl_SetPageScale(pdev, 1.0f / shift.sx, 1.0f / shift.sy) != 0)
        return -1;
    if (shift.angle != 0 && Xl_SetPageRotation(pdev, static_cast<SHORT>(-shift.angle)) != 0)
        return -1;
    return OriginSteps(pdev, -std::int64_t{shift.dx}, -std::int64_t{shift.dy}, false);
}

int Xl_PushGS(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::PushGS);
}

int Xl_PopGS(Pdev* pdev) {
    return Xl_PutOperator(pdev, xlop::PopGS);
}

int Xl_BeginStream(Pdev* pdev, const char* name) {
    if (PutStreamName(pdev, name) != 0) return -1;
    return Xl_PutOperator(pdev, xlop::BeginStream);
}

int Xl_ReadStream(Pdev* pdev, DWORD length) {
    if (Xl_PutUInt32(pdev, length) != 0 || Xl_PutAttribute(pdev, xlattr::StreamDataLength) != 0)
        return -1;
    return Xl_PutOperator(pdev, xlop::ReadStream);
}

int Xl_ExecStream(Pdev* pdev, const char* name) {
    if (PutStreamName(pdev, name) != 0) return -1;
    return Xl_PutOperator(pdev, xlop::ExecStream);
}

int Xl_Comment(Pdev* pdev, const char* text) {
    if (PutText(pdev, text, xlattr::CommentData) != 0) return -1;
    return Xl_PutOperator(pdev, xlop::Comment);
}

int Xl_CommentPc(Pdev* pdev, DWORD value) {
    return CommentNumber(pdev, "KVPC", value);
}

int Xl_CommentSr(Pdev* pdev, DWORD a, DWORD b) {
    return CommentNumber(pdev, "KVSR", a | b * 4);
}

int Xl_CommentCc(Pdev* pdev) {
    return Xl_Comment(pdev, "KVCC=00");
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
