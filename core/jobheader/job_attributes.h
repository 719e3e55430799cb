// The maker's job attributes and the fax destination lines that the job header carries at its
// anchor record, and the job-header extension library some of them come from. None of these
// attributes is produced yet: the writers answer that they wrote nothing, so every header has
// its anchor and booklet attribute but no job attributes or destination lines.
#pragma once

#include <windows.h>

#include "core/jobheader/pjl_header.h"

int Pjl_WriteJobAttributes(PjlWriterState* state, PjlOut out, const WCHAR* lineEnd);
int Pjl_WriteFaxDestinations(const PjlJobContext* context, ModelFile* model, ModelFile* base,
                             PjlOut out, const WCHAR* lineEnd);
// Frees the extension library when a header loaded it.
void Pjl_ReleaseHelperLibrary(PjlWriterState* state);
