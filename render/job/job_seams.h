// Where the job's road reaches work of its own that comes later: the booklet's side count, fax
// destinations, the job-owner record, page decorations of posters and N-up sheets, and the tiles
// of posters. Each answers what the direct path needs until the code
// that fills it lands: nothing prepared, nothing stored, nothing to add to the stream.
#pragma once

#include <windows.h>

struct Pdev;
struct PjlJobContext;
struct FaxDestinationRange;

// The "@BKTP=" value: the side count of the booklet for the job's pages; 0 when not a booklet.
WORD Rdr_BookletSideCount(Pdev* pdev);
// The fax destinations the header carries; 0 for a job that is not a direct fax.
int Rdr_FaxHeaderRange(Pdev* pdev, WORD destination, FaxDestinationRange* range);
// The job-owner record kept with the job identity, when the settings ask for one.
void* Rdr_BuildJobOwner(Pdev* pdev, PjlJobContext* context);
void Rdr_FreeJobOwner(Pdev* pdev);
// The direct-fax data the job information reports: nonzero when the job has it, with its
// destination mode and delayed-send words.
int Rdr_FaxJobWords(Pdev* pdev, DWORD* destinationMode, DWORD* delayedSend);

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
int Rdr_SendFaxDestinations(Pdev* pdev);
