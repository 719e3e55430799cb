// The answers of the job's later work until it lands (see job_seams.h).
#include "render/job/job_seams.h"

#include "render/device/pdev.h"
#include "render/job/job_stream.h"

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

int Rdr_SendFaxDestinations(Pdev*) {
    // Filled by the direct-fax destinations.
    return -1;
}

int Rdr_FaxJobWords(Pdev*, DWORD*, DWORD*) {
    // Filled by the direct-fax destinations.
    return 0;
}
