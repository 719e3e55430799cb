// Path operators and the piecewise senders of point lists. A list is first cut into pieces
// (each with its coordinate shift, point type and form, encoded into its own buffer), then the
// pieces are written: a list that cannot be fitted is refused before any byte goes out.
#include "render/xl/xl_paths.h"

#include <vector>

#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_points.h"
#include "render/xl/xl_vocabulary.h"

namespace {

int BytesPerPoint(BYTE type) {
    switch (type) {
        case kXlPointUByte:
        case kXlPointSByte:
            return 2;
        case kXlPointUInt16:
        case kXlPointSInt16:
            return 4;
        default:
            return 0;
    }
}

int PathOperator(XlStream* xl, DWORD op, WORD count, const BYTE* encoded, BYTE type) {
    if (Xl_PutUInt16(xl, count) != 0 || Xl_PutAttribute(xl, xlattr::NumberOfPoints) != 0 ||
        Xl_PutUByte(xl, type) != 0 || Xl_PutAttribute(xl, xlattr::PointType) != 0 ||
        Xl_PutOperator(xl, op) != 0)
        return -1;
    return Xl_PutEmbeddedData(xl, DWORD{count} * BytesPerPoint(type), encoded);
}

// One operator's worth of a point list, encoded under its shift.
struct Piece {
    XlCoordShift shift;
    BYTE type;
    int relative;
    WORD count;
    BYTE* points;
};

// Owns the encoded buffers of a planned list.
class Pieces {
  public:
    Pieces() = default;
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    ~Pieces() {
        for (Piece& p : list_)
            GlobalFree(p.points);
    }
    void Add(const Piece& piece) { list_.push_back(piece); }
    const std::vector<Piece>& List() const { return list_; }

  private:
    std::vector<Piece> list_;
};

// Each piece under its own shift; all three steps run and their results are ORed, so the
// printer's transform is put back even after a failed path operator.
int WritePieces(XlStream* xl, const Pieces& pieces, bool curves) {
    for (const Piece& p : pieces.List()) {
        int result = Xl_PushCoordShift(xl, p.shift);
        result |= curves ? Xl_BezierPath(xl, p.count, p.points, p.type, p.relative)
                         : Xl_LinePath(xl, p.count, p.points, p.type, p.relative);
        result |= Xl_PopCoordShift(xl, p.shift);
        if (result != 0) return -1;
    }
    return 0;
}

int PlanCurves(ULONG count, const POINTL* points, POINTL current, Pieces* pieces) {
    XlCoordShift shift = kXlIdentityShift;
    bool refitted = false;
    for (ULONG i = 0; i < count;) {
        BYTE type = 0;
        int accepted = 0, relative = 0;
        BYTE* encoded = Xl_EncodePoints(count - i, points + i, shift, &type, &accepted, &current,
                                        &relative, true);
        if (accepted < 0) return -1;
        if (accepted >= 3) {
            WORD whole = static_cast<WORD>(accepted / 3 * 3);
            pieces->Add({shift, type, relative, whole, encoded});
            i += whole;
            refitted = false;
            continue;
        }
        GlobalFree(encoded);
        if (refitted) return -1;
        POINTL curve[3] = {points[i], points[i + 1], points[i + 2]};
        Xl_FitPoints(3, curve, &shift);
        refitted = true;
    }
    return 0;
}

int PlanLines(ULONG count, const POINTL* points, POINTL current, Pieces* pieces) {
    XlCoordShift shift = kXlIdentityShift;
    bool moved = false;
    for (ULONG i = 0; i < count;) {
        BYTE type = 0;
        int accepted = 0, relative = 0;
        BYTE* encoded = Xl_EncodePoints(count - i, points + i, shift, &type, &accepted, &current,
                                        &relative, false);
        if (accepted < 0) return -1;
        if (accepted > 0) {
            pieces->Add({shift, type, relative, static_cast<WORD>(accepted), encoded});
            i += static_cast<ULONG>(accepted);
            moved = false;
            continue;
        }
        // A point at the origin always fits; not fitting again would be a fault of the encoder.
        if (moved) return -1;
        shift = {points[i].x, points[i].y, 0, 1.0f, 1.0f};
        moved = true;
    }
    return 0;
}

// An operator whose one or two points go out through a fitted shift.
int Fitted(XlStream* xl, DWORD op, DWORD attribute, POINTL* points, ULONG count) {
    XlCoordShift shift;
    Xl_FitPoints(count, points, &shift);
    if (Xl_PushCoordShift(xl, shift) != 0) return -1;
    int put = count == 1 ? Xl_PutXY(xl, points[0].x, points[0].y)
                         : Xl_PutBox(xl, points[0].x, points[0].y, points[1].x, points[1].y);
    if (put != 0 || Xl_PutAttribute(xl, attribute) != 0 || Xl_PutOperator(xl, op) != 0) return -1;
    return Xl_PopCoordShift(xl, shift);
}

}  // namespace

int Xl_NewPath(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::NewPath);
}

int Xl_PaintPath(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::PaintPath);
}

int Xl_CloseSubPath(XlStream* xl) {
    return Xl_PutOperator(xl, xlop::CloseSubPath);
}

int Xl_BezierPath(XlStream* xl, WORD count, const BYTE* encoded, BYTE pointType, int relative) {
    return PathOperator(xl, relative ? xlop::BezierRelPath : xlop::BezierPath, count, encoded,
                        pointType);
}

int Xl_LinePath(XlStream* xl, WORD count, const BYTE* encoded, BYTE pointType, int relative) {
    return PathOperator(xl, relative ? xlop::LineRelPath : xlop::LinePath, count, encoded,
                        pointType);
}

int Xl_SendBezierPoints(XlStream* xl, ULONG count, const POINTL* points, POINTL current) {
    const ULONG whole = count / 3 * 3;
    Pieces pieces;
    if (PlanCurves(whole, points, current, &pieces) != 0) return -1;
    if (WritePieces(xl, pieces, true) != 0) return -1;
    return whole == count ? 0 : -1;
}

int Xl_SendLinePoints(XlStream* xl, ULONG count, const POINTL* points, POINTL current) {
    Pieces pieces;
    if (PlanLines(count, points, current, &pieces) != 0) return -1;
    return WritePieces(xl, pieces, false);
}

int Xl_LinePathTo(XlStream* xl, POINTL point) {
    return Fitted(xl, xlop::LinePath, xlattr::EndPoint, &point, 1);
}

int Xl_Ellipse(XlStream* xl, POINTL corner1, POINTL corner2) {
    POINTL box[2] = {corner1, corner2};
    return Fitted(xl, xlop::Ellipse, xlattr::BoundingBox, box, 2);
}

int Xl_Rectangle(XlStream* xl, POINTL corner1, POINTL corner2) {
    POINTL box[2] = {corner1, corner2};
    return Fitted(xl, xlop::Rectangle, xlattr::BoundingBox, box, 2);
}
