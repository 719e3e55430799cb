// Direct fax: the cover page of a destination and, when every destination needs a cover of its
// own, the whole job sent once per destination: the first in the application's spool job,
// every further one in a RAW spool job of its own on the same printer, each with its own job
// header.
#pragma once

#include <windows.h>

#include "render/device/job_options.h"
#include "render/fax/fax_cover.h"

struct Pdev;

int Rdr_LoadFaxCoverSettings(Pdev* pdev, FaxCoverSettings* cover);
int Rdr_LoadFaxSenderSettings(Pdev* pdev, FaxSenderSettings* sender);
// The model's A4 paper: its block, MediaSize code and a zero custom size; -1 without it.
int Rdr_GetCoverPaper(Pdev* pdev, PaperBlock* paper, BYTE* mediaSize, FLOAT customSize[2]);
int Rdr_RememberFirstDestinationPaper(Pdev* pdev);
// One cover page; -1 fails the job.
int Rdr_WriteFaxCover(Pdev* pdev, const FaxRecipient* recipient);
int Rdr_WriteDocumentNameRecord(Pdev* pdev);
int Rdr_CopyCoverFormFile(Pdev* pdev);
int Rdr_WriteCoverText(Pdev* pdev, const FaxRecipient* recipient);

// The job lifecycle's fax steps.
// The first output of a job sent once per destination: its pages are held for the loop and the
// output paper of the first destination remembered.
int Rdr_BeginFaxOutput(Pdev* pdev);
// After the job start of a job sent once: the cover of destination 0, when the job has covers;
// -1 when the send list does not hold it.
int Rdr_WriteFirstFaxCover(Pdev* pdev);
// The document end of a job sent once per destination.
int Rdr_SendFaxDestinations(Pdev* pdev);
