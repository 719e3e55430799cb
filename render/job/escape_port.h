// What the job, page and document layers need of the state the escapes above them keep: the
// overrides an application's escapes leave for the job, its data block, the job header the
// interface library prepared and the objects the escapes keep for a document. The escapes
// (render/escapes/) answer it.
#pragma once

#include <windows.h>

struct Pdev;
struct AppEscapeState;

// Writes the overrides an application set by escape into the settings; 0 or -1.
int Rdr_ApplyAppEscOverrides(void* container, AppEscapeState* state);
// Puts back the values the overrides replaced, at the job's end.
int Rdr_RestoreAppEscOverrides(void* container, AppEscapeState* state);
// 1 when an application data block came with the job.
int Rdr_IsAppDataAttached(Pdev* pdev);
// The colour an application escape forced on the page; 0 when none.
int Rdr_AppColourOverride(Pdev* pdev, LONG* state);
// The header the interface library prepared for a destination (RendererEscape 0x5025), with the
// position of its "@BKTP=" placeholder (0 for none); the bytes are the job's own copy.
int Rdr_PreparedJobHeader(Pdev* pdev, WORD destination, BYTE** bytes, DWORD* length,
                          DWORD* placeholder);
// Frees the annotation, the job-header table, the fax send list and the destination owners.
void Rdr_FreeDocumentEscapeObjects(Pdev* pdev);
