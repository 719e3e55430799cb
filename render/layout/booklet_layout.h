// Booklet imposition as arithmetic: which two stored pages share each side of a folded booklet,
// where blank halves fall, how a job's pages are cut into signatures or sub-booklets, and the
// transform that places one page in its half of the sheet taken crosswise. Plain values in and
// out, so that every table can be checked against pages counted by hand.
#pragma once

#include <windows.h>

#include "render/layout/imposition.h"

// The page of a half that holds none; the 0x8000 bit of its 16-bit form marks "no page".
inline constexpr LONG kBookletBlank = -100;

// Number of sides (two a sheet) of a booklet of the pages first..last. A refused cover tray
// leaves the first booklet of the job one side short, the cover printed on its own side.
LONG Imp_BookletSides(LONG first, LONG last, int coverRefused);

// The store index that side c shows in half e (0 left, 1 right), or kBookletBlank.
// direction: 1 the higher page of the outer side on the left, 2 on the right; outerFirst: 1 the
// sides run from the outer sheet inwards, 0 from the centre spread outwards.
LONG Imp_BookletPageOfSide(LONG first, LONG last, LONG side, LONG direction, int half,
                           int outerFirst, int coverRefused);

// 1 when the pages first..last fill a signature of `sheets` sheets, else 2 (always 2 for 0).
int Imp_SignatureFull(LONG first, LONG last, WORD sheets, int coverRefused);

// One booklet of a cut: its first and last store index.
struct BookletRange {
    WORD first;
    WORD last;
};
static_assert(sizeof(BookletRange) == 4);

// Sub-booklets of about `sheets` sheets each over `pages` pages counted from 0, the spare sheets
// going to the first ones. Without a list: their number; with one (room for that number): the
// list filled, starting with the last sub-booklet when reverse is set, and their number. -1 for
// no sheets per sub-booklet.
int Imp_SplitSubBooklets(LONG pages, int reverse, WORD sheets, BookletRange* list);

// Signatures of `sheets` sheets over the held pages start..start + pages - 1: as for
// Imp_SplitSubBooklets, their number without a list, else the list (the last signature first
// when reverse is set). With a refused cover the job's first signature is two pages short, as its
// side count expects, and the cut goes on from its end, so every page lands in exactly one
// signature. -1 for no sheets per signature.
int Imp_HeldSignatures(LONG start, LONG pages, WORD sheets, int coverRefused, int reverse,
                       BookletRange* list);

// Where one page of a side goes, all lengths in device units of the page's own paper.
struct BookletPlacement {
    FLOAT paperWidth, paperLength;
    FLOAT printableX0, printableYbottom, printableX1, printableYtop;
    LONG landscape;
    FLOAT outputWidth, outputLength;
    FLOAT outputX0, outputYbottom, outputX1, outputYtop;
    FLOAT marginLeft, marginRight, marginTop, marginBottom;
    LONG rightHalf;
    LONG direction2;
    LONG startCorner;
    WORD resolutionX, resolutionY;
    FLOAT creep;
    LONG rotate180Mode;
    LONG option1292;  // the creep narrows each half instead of moving it
    LONG nupLandscape;
    LONG imageShiftMode;
    FLOAT shiftX, shiftY;
};

// The booklet fields of the page setup beside the geometry's own.
struct BookletSetup {
    SHORT creep;  // tenths of a millimetre
    LONG option1292;
    LONG bindingDirection;  // 1 or 2
};

// The placement of store index `page` (its start corner mirrored on odd pages) in its half.
int Imp_BookletPlacement(BookletPlacement* out, const ImpositionSetup* setup,
                         const BookletSetup* booklet, int rightHalf, LONG page);
// The page transform of one half: the page placed 1-up on the output sheet taken crosswise,
// half-turned for binding direction 2, then stood upright on the sheet.
int Imp_BookletHalfCtm(Matrix2x3* out, const BookletPlacement* placement);
