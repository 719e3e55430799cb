// What brackets the pages of one spool job: the PJL job header and its end, the PCL XL stream
// header line with the driver's identification, the session start, and the event notes the
// renderer leaves in the stream as PCL XL Comments; plus the small helpers of the job begin (the
// interface version, the transform-state reset, the capability test, the media source and size
// of a BeginPage). Every byte goes through the PCL XL writer into the Pdev's output channel.
#pragma once

#include <windows.h>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/job_owner.h"
#include "core/model/model_file.h"
#include "core/model/model_records.h"

struct Pdev;
struct PaperBlock;
struct PjlJobContext;

// The spool job of the document, the job-owner record built with its header, and the fax
// one-time file and job-owner code file that its header read (kept for every header of the
// job, deleted at its end).
struct JobIdentity {
    DWORD jobId;
    void* owner;
    FaxOneTimeFile oneTimeFile;
    OwnerCodeFile ownerCodes;
};

// Event-note flags.
inline constexpr DWORD kNoteRestartClock = 1;
inline constexpr DWORD kNoteElapsed = 2;
inline constexpr DWORD kNoteStampAndNames = 4;

// The interface version of setting 8205 limited to the versions a job may carry; the lowest
// without a Pdev, container or printer-level record.
DWORD Rdr_GetInterfaceVersion(Pdev* pdev, void* container, void* printerRecord);

int Rdr_WriteJobStart(Pdev* pdev, WORD destination);
// With the start flag the job header, without it the job's end.
int Rdr_WriteJobHeader(Pdev* pdev, BOOL start, WORD destination);
int Rdr_WriteStreamHeader(Pdev* pdev);
// At the job's end, however it ends: deletes the fax one-time file the job named, when it is
// the driver's. 0, or -1 when the file could not be deleted.
int Rdr_DeleteFaxFile(Pdev* pdev);
// The job-owner record of a header: its code file is read by the job's first header only.
void* Rdr_BuildJobOwner(Pdev* pdev, PjlJobContext* context);
void Rdr_FreeJobOwner(Pdev* pdev);
// At the job's end, however it ends: deletes the job-owner code file the job read.
int Rdr_DeleteOwnerCodes(Pdev* pdev);
int Rdr_BeginSession(Pdev* pdev);
// The session's BeginSession/OpenDataSource and CloseDataSource/EndSession pair.
int Rdr_BeginSessionAndSource(Pdev* pdev);
int Rdr_EndSessionAndSource(Pdev* pdev);
int Rdr_EndJob(Pdev* pdev);
int Rdr_WriteEventNote(Pdev* pdev, const WCHAR* text, DWORD flags);
int Rdr_NoteJobStart(Pdev* pdev);
int Rdr_ResetTransformState(Pdev* pdev, BOOL flag);
// 0 with the answer; -1 without a Pdev or a place for it.
int Rdr_TestModelBit(Pdev* pdev, DWORD bit, int* set);

int Rdr_GetTrayMediaSource(ModelFile* model, ModelFile* base, WORD tray, BYTE* mediaSource);
// The MediaSize code of a paper block: the model record's code, or 'Q' with the block's width
// and length; A4 of a variable paper goes by its name.
int Rdr_GetPaperMediaSize(const PaperBlock* paper, const ModelRecord* record, BYTE* code,
                          WORD* width, WORD* length);

// The "KVSR" Comment of every logical page start.
int Rdr_SendOptionComment(Pdev* pdev);
// "KVCC=00" and an EndPage without copies: the end of an inserted blank page.
int Rdr_EndPageOutput(Pdev* pdev);
