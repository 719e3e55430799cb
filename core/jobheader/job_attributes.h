// The maker's job attributes that the job header carries at its anchor record: the N-up,
// host-address, job-owner and host-name texts of the job-header extension library, with the
// fax settings lines and the one-time file between them. The library is the file the model
// names (a bare file name in the driver folder), bound once per header and freed with it.
#pragma once

#include <windows.h>

#include "core/jobheader/pjl_header.h"

// The attribute sequence: bytes written, or the first error.
int Pjl_WriteJobAttributes(PjlWriterState* state, PjlOut out, const WCHAR* lineEnd);

// Loads the model's extension library on first need and looks `entry` up: 1 when found. A load
// that failed is tried again at the next entry.
int Pjl_BindHelperEntry(PjlWriterState* state, const char* entry, FARPROC* found);
// Frees the extension library when a header loaded it.
void Pjl_ReleaseHelperLibrary(PjlWriterState* state);

// Each item: bytes written, 0 for nothing, kPjlHelperFailed when its entry is missing or fails,
// or a setting's error. A text the library answers goes out only when it ends within the
// buffer it was given and passes the check of every header text; otherwise nothing is written.
int Pjl_WriteNupAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteHostAddressAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteJobOwnerAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteHostNameAttr(PjlWriterState* state, PjlOut out);
// The owner entry that takes an owner text, converted to ANSI: the entry's result, 0 when it
// is missing.
int Pjl_CallJobOwnerFromInput(PjlWriterState* state, WORD kindCode, const WCHAR* owner, WORD layout,
                              WORD outputCode, char* buffer, WORD* size, DWORD* unused);
// The output code the owner entries take: 1, or a setting's error.
int Pjl_GetOutputCode(PjlWriterState* state, WORD* code);
