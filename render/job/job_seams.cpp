// The answers of the job's later work until it lands (see job_seams.h). A store group is never
// opened yet by the page pipeline's own modes, so the replays are reached only by a job that
// holds pages, which they refuse.
#include "render/job/job_seams.h"

#include "core/services/trace_log.h"
#include "render/device/pdev.h"
#include "render/job/job_stream.h"

WORD Rdr_BookletSideCount(Pdev*) {
    // Filled by booklet imposition.
    return 0;
}

int Rdr_FaxHeaderRange(Pdev*, WORD, FaxDestinationRange*) {
    // Filled by the direct-fax destinations.
    return 0;
}

void* Rdr_BuildJobOwner(Pdev*, PjlJobContext*) {
    // Filled by the job-owner record of the job header.
    return nullptr;
}

void Rdr_FreeJobOwner(Pdev* pdev) {
    if (pdev->jobIdentity) pdev->jobIdentity->owner = nullptr;
}

void Rdr_SettlePageOrder(Pdev* pdev) {
    JobOptions& options = pdev->jobOptions;
    if (!options.reverseOrder) return;
    Trc_Printf(u"Reverse order cannot be printed yet: the pages print in their own order");
    options.reverseOrder = 0;
    options.storePages = options.driverCopies ? 1 : 0;
}

int Rdr_ReplayCopies(Pdev*) {
    // Filled by driver copies and reverse order.
    return -1;
}

int Rdr_ImposeBookletAtEnd(Pdev*) {
    // Filled by booklet imposition.
    return -1;
}

int Rdr_FinishFormCreation(Pdev*) {
    // Filled by form creation.
    return -1;
}

int Rdr_SendFaxDestinations(Pdev*) {
    // Filled by the direct-fax destinations.
    return -1;
}

int Rdr_EndCopyGroupAtJobEnd(Pdev*) {
    // Filled by the job end of driver copies and reverse order.
    return 0;
}

int Rdr_FaxJobWords(Pdev*, DWORD*, DWORD*) {
    // Filled by the direct-fax destinations.
    return 0;
}

int Rdr_DefineFormOverlay(Pdev*) {
    // Filled by the form overlay.
    return 0;
}

int Rdr_ExecuteFormOverlay(Pdev*) {
    return 0;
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

int Rdr_EndPosterSheet(Pdev*) {
    // Filled by poster tiles.
    return -1;
}
