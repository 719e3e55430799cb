// Sending a job file the driver wrote earlier (a PJL-wrapped print stream) to the printer again
// as a RAW spool job: its header replaced by one built for the current settings, its body
// copied unchanged, its end of job replaced when the model wants another form.
#pragma once

#include <windows.h>

struct ModelHandle;

inline constexpr int kPreparedSent = 0;
inline constexpr int kPreparedFailed = -1;
inline constexpr int kPreparedNoFile = -2;

// Where a prepared file's job ends and its body begins.
inline constexpr DWORD kEndKindPrinterLanguage = 1;  // "@PL>" header line
inline constexpr DWORD kEndKindEnterLanguage = 2;    // "@PJL ENTER LANGUAGE=" header line
inline constexpr DWORD kEndKindJobInfo = 3;          // a job-information end behind the last exit

// Parts Ui_WritePreparedJobPart writes.
inline constexpr int kPreparedHeader = 0;
inline constexpr int kPreparedEndOfJob = 1;

struct JobOwnerRecord;

// 0 sent, -2 the file cannot be opened, -1 any other failure (the spool job is aborted).
int Ui_SendPreparedJobFile(ModelHandle* model, BYTE* container, BYTE* printerRecord,
                           const WCHAR* path, const WCHAR* printerName, const WCHAR* jobText);
// 1 with the file's size, the body start, the last universal exit and the end kind; 0 when the
// file has no header line or no universal exit in its last 1024 bytes.
int Ui_FindJobBoundaries(HANDLE file, DWORD* size, DWORD* bodyStart, DWORD* trailerStart,
                         DWORD* endKind);
// 1 when the part was written to the spool job completely.
int Ui_WritePreparedJobPart(ModelHandle* model, BYTE* container, BYTE* printerRecord,
                            HANDLE printer, const JobOwnerRecord* owner, int part,
                            DWORD wantedEndForm);
