// The job information of the renderer's job state: one page record for every BeginPage the job
// writes, the job-wide items at its end, and the comment sent between the UEL and the end of
// job in pieces of 513 bytes. A job whose writer could not be made goes on without it.
#pragma once

#include <windows.h>

struct Pdev;
struct ModelFile;

inline constexpr DWORD kJobInfoPieceBytes = 513;

// At the start of a document: the writer, unless the Pdev has one; -1 when it cannot be made.
int Rdr_JobInfoCreate(Pdev* pdev);
// At the job's clean-up.
void Rdr_JobInfoDestroy(Pdev* pdev);
DWORD Rdr_JobInfoBufferSize();
// The next piece of the comment into `buffer` of Rdr_JobInfoBufferSize bytes: its length, with
// `more` 1 while pieces are left; -1 without a writer.
int Rdr_JobInfoWritePiece(Pdev* pdev, char* buffer, int* more);
// At the job's end, before the end of job: the items of the whole job; -1 without a writer.
int Rdr_JobInfoSetJobItems(Pdev* pdev);
// At every BeginPage written, told whether it carried a custom media size; 0 or -1.
int Rdr_JobInfoAddPage(Pdev* pdev, BOOL customSize);

// Writes the "@BKTP=" attribute of `value` over the placeholder of spaces at `offset` in a
// prepared header of `length` bytes, in the model's form (wrapped as a job attribute with
// capability bit 18); the spaces it does not cover stay. 1 when done or no placeholder was left
// (offset 0), 0 when the attribute does not fit the placeholder's spaces.
int Rdr_FillBookletAttr(ModelFile* model, ModelFile* base, WORD value, DWORD offset, BYTE* header,
                        DWORD length);
