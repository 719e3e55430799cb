// The output channel: every byte a job produces passes through it. Small writes collect in a
// 2048-byte buffer; by its mode the channel delivers them to a spool job, into the page store
// of its temporary file, or to a file on disk. Large writes flush once and go out unbuffered.
#pragma once

#include <windows.h>

#include "render/output/page_store.h"
#include "render/output/spool_temp_file.h"

enum OutputMode : WORD {
    kOutClosed = 0,
    kOutPrinter = 1,
    kOutPageStore = 2,
    kOutFile = 3,
};

inline constexpr DWORD kOutBufferSize = 2048;

// Resource string ids of the channel's message texts.
inline constexpr UINT kOutFolderFailureTextId = 2;
inline constexpr UINT kOutFormFileWriteTextId = 4;
inline constexpr UINT kOutCaptionTextId = 6;

struct OutputChannel {
    WORD mode;        // OutputMode
    HANDLE spoolJob;  // printer handle of mode 1; null when closed
    WORD firstPage;   // page store: the group's first page index
    WORD pageCount;   // pages stored so far
    GrowArray pages;  // PageRecord per stored page
    DWORD fill;
    BYTE buffer[kOutBufferSize];
    SpoolTempFile storeFile;
    HMODULE resourceModule;
    HANDLE outputFile;  // the file of mode 3; INVALID_HANDLE_VALUE when none
    DWORD messageId;    // text of the short-write box; 0 for none
    GrowArray offsets;  // PageOffsetEntry per stored page
    RecordChain chain;
    LONG failed;  // a destination refused bytes: every later write fails too
};
#if defined(__LP64__)
static_assert(offsetof(OutputChannel, spoolJob) == 8 && offsetof(OutputChannel, firstPage) == 16);
static_assert(offsetof(OutputChannel, pageCount) == 18 && offsetof(OutputChannel, pages) == 24);
static_assert(offsetof(OutputChannel, fill) == 40 && offsetof(OutputChannel, buffer) == 44);
static_assert(offsetof(OutputChannel, storeFile) == 2096);
static_assert(offsetof(OutputChannel, resourceModule) == 2648);
static_assert(offsetof(OutputChannel, outputFile) == 2656);
static_assert(offsetof(OutputChannel, messageId) == 2664 &&
              offsetof(OutputChannel, offsets) == 2672);
static_assert(offsetof(OutputChannel, chain) == 2688 && offsetof(OutputChannel, failed) == 2716);
static_assert(sizeof(OutputChannel) == 2720);
#endif

OutputChannel* Out_CreateChannel(HMODULE resourceModule);
int Out_DestroyChannel(OutputChannel* channel);
int Out_OpenOnPrinter(OutputChannel* channel, HANDLE printer);
int Out_OpenRawJob(OutputChannel* channel, HANDLE printer, const WCHAR* documentName);
int Out_HasSpoolJob(const OutputChannel* channel);

// The length when the bytes were accepted, 0 for a length of 0 (whatever the pointer), -1 when
// the channel is missing or closed, bytes are missing for a nonzero length, or the destination
// refused them. A write that a destination takes only in part is a failure, and the channel
// stays failed: every later write and flush answers -1, so no later byte follows a hole.
LONG Out_Write(OutputChannel* channel, DWORD length, const void* bytes);
// Out_Write of bytes that follow `room` bytes the caller gives up: the buffered bytes, when they
// fit there, are moved in front of them and both go out in one delivery instead of two.
LONG Out_WriteAfterRoom(OutputChannel* channel, DWORD length, BYTE* bytes, DWORD room);
int Out_Flush(OutputChannel* channel);
int Out_SetMode(OutputChannel* channel, WORD mode);

int Out_BeginFileOutput(OutputChannel* channel, const WCHAR* path, DWORD* position, BOOL create);
int Out_EndFileOutput(OutputChannel* channel, DWORD* position);
int Out_BeginFormFile(OutputChannel* channel, const WCHAR* path);
int Out_ReturnToPrinter(OutputChannel* channel);
int Out_Close(OutputChannel* channel);
int Out_CloseRawJob(OutputChannel* channel);

// Folders of the form-overlay file. -1 continues without the file, -2 fails the job.
inline constexpr int kFolderFailureContinue = -1;
inline constexpr int kFolderFailureStop = -2;
int Out_CreateFolderPath(HMODULE resourceModule, const WCHAR* path);
int Out_CreateFolder(HMODULE resourceModule, const WCHAR* path);
int Out_AskFolderFailure(const WCHAR* text, const WCHAR* caption);
