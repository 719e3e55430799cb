// The answers of the job's later work until it lands (see job_seams.h). Booklet and poster pages
// are held like any others, but their sheet ends, tiles and imposition refuse them, so such a
// job fails instead of printing pages in a shape nobody asked for.
#include "render/job/job_seams.h"

#include "render/device/pdev.h"
#include "render/job/job_stream.h"

WORD Rdr_BookletSideCount(Pdev*) {
    // Filled by booklet imposition.
    return 0;
}

int Rdr_ImposeBookletAtEnd(Pdev*) {
    // Filled by booklet imposition.
    return -1;
}

int Rdr_DrawCropMarks(Pdev*) {
    // Filled by poster tiles and crop marks.
    return 0;
}

int Rdr_DrawCellBorders(Pdev*, int) {
    // Filled by the N-up cell borders.
    return 0;
}

int Rdr_EndBookletSheet(Pdev*) {
    // Filled by booklet imposition.
    return -1;
}

int Rdr_TilePosterPage(Pdev*, LONG) {
    // Filled by poster tiles.
    return -1;
}

int Rdr_EndPosterSheet(Pdev*) {
    // Filled by poster tiles.
    return -1;
}
