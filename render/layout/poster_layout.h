// Poster tiles as arithmetic: a page fitted into a virtual output paper N times larger in
// printable area, cut into N x N tiles of the real paper's printable area, each tile the virtual
// transform moved by its tile's offset.
#pragma once

#include <windows.h>

#include "render/layout/imposition.h"

struct PosterGrid {
    Matrix2x3 virtualCtm;  // the whole enlarged page
    FLOAT tileWidth, tileHeight;
    LONG columns;  // N1: tiles across
    LONG rows;     // N2: tiles down
    LONG xFastest;
    LONG xStart, xEnd, xStep;
    LONG yStart, yEnd, yStep;
};

// The grid of a page over rows x columns tiles of the setup's output paper; -1 for an empty grid
// or a transform that is not an axis-aligned turn or mirror.
int Imp_PosterGrid(PosterGrid* out, const ImpositionSetup* setup, WORD rows, WORD columns);
// The traversal of the grid from the signs of its virtual transform.
int Imp_PosterOrder(PosterGrid* grid);
// The transform of tile n (0 to N1 x N2 - 1) in traversal order; -1 beyond the grid.
int Imp_PosterTileCtm(Matrix2x3* out, const PosterGrid* grid, LONG n);
