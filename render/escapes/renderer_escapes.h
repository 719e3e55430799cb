// DrvEscape: the standard printer escapes, the application escapes and the private link through
// which the interface library reads and writes the renderer's job state
// (protocol/renderer_escape.h); and what the renderer keeps of the link's records for a
// document.
#pragma once

#include <windows.h>

#include "protocol/renderer_escape.h"

ULONG Rdr_Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// The job-data word of JobOptions, kept by the job-data bracket.
inline constexpr WORD kJobDataReceived = 0x1;
inline constexpr WORD kJobDataLock = 0x10;
// Set between the begin and end of a push: pushed settings are taken only then.
inline constexpr WORD kJobDataPushOpen = 0x20;

// What the renderer keeps of RendererEscape 0x5007.
struct AnnotationRecord {
    WCHAR user[kAnnotationUserChars];
    WCHAR userComputer[kAnnotationUserComputerChars];
    WCHAR documentName[kAnnotationDocumentChars];
    WCHAR date[kAnnotationDateChars];
    WCHAR time[kAnnotationTimeChars];
};

// The copy of RendererEscape 0x5025: entries stride bytes apart, each a u32 length and that
// many header bytes, then count u32 placeholder positions. Checked when it was taken.
struct JobHeaderTable {
    DWORD count;
    DWORD stride;
    BYTE* entries;
    DWORD* placeholders;
};

// A byte block that an escape replaced whole (application blob, fax send list).
struct EscapeBlock {
    DWORD size;
    BYTE bytes[1];
};
