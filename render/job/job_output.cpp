// The job's output channel. A write that failed leaves the channel failed for the rest of the
// job: the stream would otherwise go on with a hole in it, which the printer reads as other
// operators than the ones written.
#include "render/job/job_output.h"

#include "core/services/sys_locks.h"
#include "render/device/pdev.h"
#include "render/output/output_channel.h"

namespace {

void ClearGroupFlags(Pdev* pdev) {
    pdev->jobState.storeFlags = 0;
}

}  // namespace

int Rdr_CreateOutput(Pdev* pdev) {
    // A channel left from a document that GDI never ended goes first.
    if (pdev->xl.output) Rdr_DestroyOutput(pdev);
    ClearGroupFlags(pdev);
    pdev->xl.output = Out_CreateChannel(Sys_GetResourceModule());
    return pdev->xl.output ? 0 : -1;
}

int Rdr_DestroyOutput(Pdev* pdev) {
    ClearGroupFlags(pdev);
    if (pdev->xl.output) Out_DestroyChannel(pdev->xl.output);
    pdev->xl.output = nullptr;
    return 0;
}

int Rdr_OpenOutput(Pdev* pdev) {
    ClearGroupFlags(pdev);
    Rdr_ColourSetInit(&pdev->pageColours, 0, 0, kColourSetIgnoreWhite);
    return Out_OpenOnPrinter(pdev->xl.output, pdev->jobOptions.printer);
}

int Rdr_CloseOutput(Pdev* pdev, BOOL failed) {
    OutputChannel* channel = pdev->xl.output;
    if (!channel || Out_HasSpoolJob(channel) != 1) return 0;
    if (!failed) {
        Out_Close(channel);
        return 0;
    }
    // Nothing of a failed job may reach the printer: what is buffered is dropped and the spool
    // job of the document taken back.
    channel->fill = 0;
    Out_SetMode(channel, kOutClosed);
    channel->spoolJob = nullptr;
    AbortPrinter(pdev->jobOptions.printer ? pdev->jobOptions.printer : pdev->printer);
    return 0;
}

int Rdr_WriteJobBytes(Pdev* pdev, DWORD length, const void* bytes) {
    if (!pdev || !(pdev->jobState.jobFlags & kJobOutputBegun)) return -1;
    return Out_Write(pdev->xl.output, length, bytes) == static_cast<LONG>(length) ? 0 : -1;
}

int Rdr_OutputFailed(const Pdev* pdev) {
    return pdev->xl.output && pdev->xl.output->failed ? 1 : 0;
}

int Rdr_OpenRawJob(Pdev* pdev) {
    if (!pdev || !pdev->xl.output) return -1;
    return Out_OpenRawJob(pdev->xl.output, pdev->jobOptions.printer, pdev->jobOptions.documentName);
}

int Rdr_CloseRawJob(Pdev* pdev, HANDLE own, BOOL failed) {
    OutputChannel* channel = pdev ? pdev->xl.output : nullptr;
    if (!channel || !channel->spoolJob) return -1;
    // The document's own spool job is only let go: ending it is the document end's business.
    if (channel->spoolJob == own) return Out_Close(channel);
    if (!failed) return Out_CloseRawJob(channel);
    // A destination that failed is taken back, so that none of it reaches the printer.
    HANDLE raw = channel->spoolJob;
    channel->fill = 0;
    channel->spoolJob = nullptr;
    channel->mode = kOutClosed;
    AbortPrinter(raw);
    ClosePrinter(raw);
    return -1;
}

int Rdr_ReturnToOwnJob(Pdev* pdev, HANDLE own) {
    OutputChannel* channel = pdev ? pdev->xl.output : nullptr;
    if (!channel || !own) return -1;
    // The page store stays: the held pages' group is closed after this.
    channel->spoolJob = own;
    channel->mode = kOutPrinter;
    channel->fill = 0;
    channel->failed = 0;
    return 0;
}
