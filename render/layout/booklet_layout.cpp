// Booklet imposition arithmetic. A side pairs the pages P and 2S - 1 - P counted from the
// booklet's first page, so that the folded sheets read in order; the parity of the side and the
// binding direction decide which of the two goes left. The half transform reuses the cell
// placement of the imposition geometry on the sheet taken crosswise, with the spine as binding
// edge, so that creep moves (or narrows) each half away from the fold.
#include "render/layout/booklet_layout.h"

namespace {

// Works out which pages share a booklet side, where signatures begin and end, and the matrix that
// puts a page on its half of the sheet. Page indices count from 0 and ranges include both ends.
// Imp_BookletPageOfSide relies on the side count of Imp_BookletSides; the two range functions list
// signatures, either evenly sized or filled one after another. Imp_BookletPlacement turns tenths
// into device units through Device, axis by axis, and its result is the input of
// Imp_BookletHalfCtm. No state is kept between calls.
FLOAT Device(const ImpositionSetup& setup, LONG tenths, bool horizontal) {
    FLOAT value = 0;
    Imp_TenthsToDevice(&setup, &value, tenths, horizontal ? 1 : 0);
    return value;
}

// Start corners of an odd page: the even page's corner seen across the spine.
constexpr LONG kMirrorTurned[5] = {3, 2, 1, 0, 4};
// Applying either table twice gives the first corner back, and entry 4 stays itself.
constexpr LONG kMirrorUpright[5] = {1, 0, 3, 2, 4};

// Fills `list` from its front, or from its back when reverse is set; the count either way.
class RangeList {
  public:
    RangeList(BookletRange* list, int count, int reverse)
        : list_(list), count_(count), reverse_(reverse) {}
    void Add(LONG first, LONG last) {
        if (list_) {
            // In reverse the first range goes to the last slot: of 3, it lands at index 2. `count`
            // must therefore equal the number of Add calls.
            const int at = reverse_ ? count_ - 1 - used_ : used_;
            list_[at] = {static_cast<WORD>(first), static_cast<WORD>(last)};
        }
        ++used_;
    }

  private:
    BookletRange* list_;
    int count_;
    int reverse_;
    int used_ = 0;
};

}  // namespace

// Four pages fill a sheet of two sides: pages 0 to 4 need 2 sheets, so 4 sides. With the cover's
// back refused, a booklet from page 0 loses one side and two slots: pages 0 to 4 then give 3
// sides, and page 6 is the first to need 5.
LONG Imp_BookletSides(LONG first, LONG last, int coverRefused) {
    if (coverRefused && first == 0) return 2 * ((last + 6) / 4) - 1;
    return 2 * ((last - first + 4) / 4);
}

LONG Imp_BookletPageOfSide(LONG first, LONG last, LONG side, LONG direction, int half,
                           int outerFirst, int coverRefused) {
    const LONG sides = Imp_BookletSides(first, last, coverRefused);
    LONG k = 0;
    // The refused side is not counted in `side`, though it still takes up a place on the sheet.
    // `k` adds it back, so that left and right keep alternating with the physical sides. With the
    // inner side first, the cover comes last, and the shift falls on that side alone.
    if (first == 0 && coverRefused) {
        if (outerFirst == 0)
            k = sides == side + 1 ? 1 : 0;
        else
            k = side != 0 ? 1 : 0;
    }
    // For pages 0 to 7, outer side first and a direction other than 1, side 0 has page 7 on half 1
    // and page 0 on the other; side 1 has 1 and 6. Direction 1 swaps the halves. With the inner
    // side first, side 0 pairs 3 and 4.
    const bool parity = (((side + k) % 2) != 0) != (direction == 1);
    const bool other = parity != (half == 1);
    LONG index;
    if (outerFirst == 0)
        index = other ? first + sides - side - 1 : first + sides + side;
    else
        index = other ? first + 2 * sides - side - 1 : first + side;
    // Slots past the last page stay blank.
    return index > last ? kBookletBlank : index;
}

// Answers 1 for a full signature and 2 for one that can take more; 0 sheets means no limit. With 2
// sheets, 8 pages fill it, or 6 when it starts at page 0 with the cover's back refused.
int Imp_SignatureFull(LONG first, LONG last, WORD sheets, int coverRefused) {
    if (sheets == 0) return 2;
    const LONG capacity = 4 * static_cast<LONG>(sheets);
    if (coverRefused && first == 0) return last + 1 >= capacity - 2 ? 1 : 2;
    return last - first + 1 >= capacity ? 1 : 2;
}

int Imp_SplitSubBooklets(LONG pages, int reverse, WORD sheets, BookletRange* list) {
    if (sheets == 0 || pages < 0) return -1;
    const LONG total = (pages + 3) / 4;
    const LONG count = (total + sheets - 1) / sheets;
    // A null list asks for the count alone, so the caller can size the list before a second call.
    if (!list || count == 0) return static_cast<int>(count);
    RangeList out(list, static_cast<int>(count), reverse);
    LONG next = 0;
    for (LONG i = 0; i < count; ++i) {
        // Sheets are spread evenly, the remainder going to the first booklets. 37 pages at 4
        // sheets need 10 sheets in 3 booklets of 4, 3 and 3: pages 0-15, 16-27 and 28-36, the last
        // one cut at the final page.
        const LONG own = total / count + (i < total % count ? 1 : 0);
        LONG last = next + 4 * own - 1;
        if (last > pages - 1) last = pages - 1;
        out.Add(next, last);
        next += 4 * own;
    }
    return static_cast<int>(count);
}

int Imp_HeldSignatures(LONG start, LONG pages, WORD sheets, int coverRefused, int reverse,
                       BookletRange* list) {
    if (sheets == 0 || pages < 0) return -1;
    const LONG size = 4 * static_cast<LONG>(sheets);
    const LONG end = start + pages - 1;
    // The job's first signature gives its cover side two slots.
    const LONG firstSize = coverRefused && start == 0 ? size - 2 : size;
    int count = 0;
    // Counts with the same steps as the filling loop below, since a reversed list needs the count
    // beforehand; change both together. `own` becomes `size` after the step, so the shorter size
    // applies to the first signature alone. 15 pages from 0 at 2 sheets with the cover's back
    // refused give 0-5, 6-13 and 14.
    for (LONG at = start, own = firstSize; at <= end; at += own, own = size)
        ++count;
    if (!list) return count;
    RangeList out(list, count, reverse);
    for (LONG at = start, own = firstSize; at <= end; at += own, own = size)
        out.Add(at, at + own - 1 < end ? at + own - 1 : end);
    return count;
}

int Imp_BookletPlacement(BookletPlacement* out, const ImpositionSetup* setup,
                         const BookletSetup* booklet, int rightHalf, LONG page) {
    if (!out || !setup || !booklet) return -1;
    const ImpositionSetup& s = *setup;
    const ImpositionPaper& doc = s.document;
    const ImpositionPaper& paper = s.output;
    const bool landscape = s.landscape != 0;
    *out = BookletPlacement{};
    out->paperWidth = Device(s, doc.width, true);
    out->paperLength = Device(s, doc.length, false);
    out->printableX0 = Device(s, doc.leftOffset, true);
    out->printableX1 = Device(s, doc.leftOffset + doc.printableWidth, true);
    out->printableYtop = Device(s, doc.topOffset, false);
    out->printableYbottom = Device(s, doc.topOffset + doc.printableLength, false);
    out->landscape = s.landscape;
    out->outputWidth = Device(s, paper.width, true);
    out->outputLength = Device(s, paper.length, false);
    out->outputX0 = Device(s, paper.leftOffset, true);
    out->outputX1 = Device(s, paper.leftOffset + paper.printableWidth, true);
    out->outputYtop = Device(s, paper.topOffset, false);
    out->outputYbottom = Device(s, paper.topOffset + paper.printableLength, false);
    // On a landscape page the left and right margins run along the paper's length, so the axis
    // used for conversion changes with the orientation.
    out->marginLeft = Device(s, doc.marginLeft, !landscape);
    out->marginRight = Device(s, doc.marginRight, !landscape);
    out->marginTop = Device(s, doc.marginTop, landscape);
    out->marginBottom = Device(s, doc.marginBottom, landscape);
    out->rightHalf = rightHalf ? 1 : 0;
    out->direction2 = booklet->bindingDirection == 2 ? 1 : 0;
    // Values outside 0 to 4 fall back to 4, which also keeps the table lookups below in bounds.
    const LONG corner = s.startCorner >= 0 && s.startCorner <= 4 ? s.startCorner : 4;
    if (page % 2 == 0)
        out->startCorner = corner;
    else
        out->startCorner = s.nupLandscape ? kMirrorTurned[corner] : kMirrorUpright[corner];
    out->resolutionX = s.resolutionX;
    out->resolutionY = s.resolutionY;
    out->creep = Device(s, booklet->creep, true);
    out->rotate180Mode = s.rotate180Mode;
    out->option1292 = booklet->option1292;
    out->nupLandscape = s.nupLandscape;
    out->imageShiftMode = s.imageShiftMode;
    out->shiftX = Device(s, s.imageShiftX, true);
    out->shiftY = Device(s, s.imageShiftY, true);
    return 0;
}

int Imp_BookletHalfCtm(Matrix2x3* out, const BookletPlacement* placement) {
    if (!out || !placement) return -1;
    const BookletPlacement& r = *placement;
    PlacementInput pi{};
    // A landscape page swaps its axes, so that x runs along the page as it is read.
    if (r.landscape) {
        pi.paperX = r.paperLength;
        pi.paperY = r.paperWidth;
        pi.srcX0 = r.printableYtop;
        pi.srcX1 = r.printableYbottom;
        pi.srcYtop = r.printableX0;
        pi.srcYbot = r.printableX1;
    } else {
        pi.paperX = r.paperWidth;
        pi.paperY = r.paperLength;
        pi.srcX0 = r.printableX0;
        pi.srcX1 = r.printableX1;
        pi.srcYtop = r.printableYtop;
        pi.srcYbot = r.printableYbottom;
    }
    // The sheet taken crosswise: x runs along the output paper's length, y along its width.
    pi.outW = r.outputLength;
    pi.outL = r.outputWidth;
    // The fold is taken at the middle of the printable length: bounds of 100 and 6900 put it at
    // 3500.
    const FLOAT middle = (r.outputYtop + r.outputYbottom) / 2;
    pi.outX0 = r.rightHalf ? middle : r.outputYtop;
    pi.outX1 = r.rightHalf ? r.outputYbottom : middle;
    pi.outYtop = r.outputX0;
    pi.outYbot = r.outputX1;
    // The spine is the binding edge of each half.
    pi.bindingPosition = r.rightHalf ? 1 : 2;
    // Half the sheet plus the creep: a length of 7000 with a creep of 20 gives 3520, which holds
    // the page 20 units off the fold.
    pi.bindingMargin1 = pi.bindingMargin2 = r.outputLength / 2 + r.creep;
    pi.fitOption = r.option1292;
    pi.startCorner = r.startCorner;
    pi.zoomOn = 0;
    pi.zoomPercent = 100;
    pi.nupCount = 1;
    pi.columns = pi.rows = 1;
    pi.nupOrder = 0;
    pi.duplexBinding = 0;
    pi.turnedCells = 0;
    pi.landscape = r.landscape;
    pi.nupLandscape = r.nupLandscape;
    pi.cellsTurnedOnSheet = r.nupLandscape;
    pi.rotate180Mode = r.rotate180Mode;
    pi.marginLeft = r.marginLeft;
    pi.marginRight = r.marginRight;
    pi.marginTop = r.marginTop;
    pi.marginBottom = r.marginBottom;
    pi.imageShiftMode = r.imageShiftMode;
    pi.shiftX = r.shiftX;
    pi.shiftY = r.shiftY;

    Matrix2x3 m = Imp_CellTransform(pi, 1, 1, nullptr);
    if (r.direction2) {
        // Maps x to outputLength - x and y to outputWidth - y. These are the extents of the
        // crosswise sheet, so the turn has to come before the sheet is set upright.
        const Matrix2x3 halfTurn{-1, 0, 0, -1, r.outputLength, r.outputWidth};
        Imp_MatrixConcat(&m, &halfTurn);
    }
    // Takes the crosswise point (x, y) to (outputWidth - y, x) on the upright paper; the origin
    // lands at (outputWidth, 0).
    const Matrix2x3 upright{0, 1, -1, 0, r.outputWidth, 0};
    Imp_MatrixConcat(&m, &upright);
    *out = Imp_ComposePageCtm(pi, m, r.outputLength);
    return 0;
}
