// Where the job's road reaches work of its own that comes later: fax destinations and the
// job-owner record. Each answers what the direct path needs until the code that fills it lands:
// nothing prepared, nothing stored, nothing to add to the stream.
#pragma once

#include <windows.h>

struct Pdev;
struct PjlJobContext;
struct FaxDestinationRange;

// The fax destinations the header carries; 0 for a job that is not a direct fax.
int Rdr_FaxHeaderRange(Pdev* pdev, WORD destination, FaxDestinationRange* range);
// The job-owner record kept with the job identity, when the settings ask for one.
void* Rdr_BuildJobOwner(Pdev* pdev, PjlJobContext* context);
void Rdr_FreeJobOwner(Pdev* pdev);
// The direct-fax data the job information reports: nonzero when the job has it, with its
// destination mode and delayed-send words.
int Rdr_FaxJobWords(Pdev* pdev, DWORD* destinationMode, DWORD* delayedSend);

int Rdr_SendFaxDestinations(Pdev* pdev);
