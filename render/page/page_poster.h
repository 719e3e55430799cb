// Poster tiles over the Pdev: each poster page is stored whole and replayed once per tile, each
// time with the transform that brings that tile of the enlarged page onto the sheet.
#pragma once

#include <windows.h>

struct Pdev;
struct PosterGrid;

// One tile: its transform, then the stored page with its BeginPage, the job's colour mode and
// its own tray.
int Rdr_ReplayPosterTile(Pdev* pdev, const PosterGrid* grid, LONG page, LONG tile);
// Every tile of a stored page, the last tile first with reverse order.
int Rdr_TilePosterPage(Pdev* pdev, LONG page);
// The physical page end of a poster page while pages are not held: the page is tiled at once and
// its one-page group closed.
int Rdr_EndPosterSheet(Pdev* pdev);
