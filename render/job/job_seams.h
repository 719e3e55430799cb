// Where the job's road reaches work of its own that comes later: the booklet's side count, page
// decorations of posters and N-up sheets, and the tiles
// of posters. Each answers what the direct path needs until the code
// that fills it lands: nothing prepared, nothing stored, nothing to add to the stream.
#pragma once

#include <windows.h>

struct Pdev;

// The "@BKTP=" value: the side count of the booklet for the job's pages; 0 when not a booklet.
WORD Rdr_BookletSideCount(Pdev* pdev);

// Decorations of posters and N-up sheets.
int Rdr_DrawCropMarks(Pdev* pdev);
int Rdr_DrawCellBorders(Pdev* pdev, int cells);
// The ends of a booklet's and a poster's stored sheet.
int Rdr_EndBookletSheet(Pdev* pdev);
int Rdr_EndPosterSheet(Pdev* pdev);

// A held poster page at the document end, tiled over its sheets.
int Rdr_TilePosterPage(Pdev* pdev, LONG page);

// The imposition of a booklet's held pages at the document end.
int Rdr_ImposeBookletAtEnd(Pdev* pdev);
