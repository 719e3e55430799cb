// The PJL job header that starts every print job and the trailer that ends it: the job's
// context as the caller fills it, the state of one header write, and the writers of the header,
// its size estimate, the UEL, the end-of-job lines and the line end. Both driver libraries
// build headers with these; the bytes are ANSI of the system code page or UTF-8.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/jobheader/pjl_text.h"
#include "core/model/model_file.h"

// Which destinations of a fax send list (a "DFAX001" block) a header carries, 0-based and
// inclusive.
struct FaxDestinationRange {
    WORD first;
    WORD last;
    const BYTE* sendList;
};

inline constexpr size_t kPjlOwnerDataBytes = 50;
inline constexpr size_t kPjlHostChars = 65;

// What the caller hands the header writer for one job.
struct PjlJobContext {
    void* settings;       // the job's SettingsContainer
    void* printerRecord;  // the printer's PrinterDataRecord
    DWORD ownerDataValid;
    char ownerData[kPjlOwnerDataBytes];  // ANSI job-owner text
    WCHAR hostText[kPjlHostChars];       // computer name for the job-owner record
    const WCHAR* documentName;           // may be null
    DWORD writeJobAttributes;            // every caller sets 1
    const FaxDestinationRange* faxRange;
    HANDLE printer;       // for the spooler's forms
    WORD bookletValue;    // "@BKTP=" value; 0: not known yet
    DWORD bookletOffset;  // out: offset of the "@BKTP=" placeholder, 0 when none was left
};
#if defined(__LP64__)
static_assert(offsetof(PjlJobContext, ownerDataValid) == 16);
static_assert(offsetof(PjlJobContext, ownerData) == 20);
static_assert(offsetof(PjlJobContext, hostText) == 70);
static_assert(offsetof(PjlJobContext, documentName) == 200);
static_assert(offsetof(PjlJobContext, writeJobAttributes) == 208);
static_assert(offsetof(PjlJobContext, faxRange) == 216);
static_assert(offsetof(PjlJobContext, printer) == 224);
static_assert(offsetof(PjlJobContext, bookletValue) == 232);
static_assert(offsetof(PjlJobContext, bookletOffset) == 236);
static_assert(sizeof(PjlJobContext) == 240);
static_assert(offsetof(FaxDestinationRange, sendList) == 8 && sizeof(FaxDestinationRange) == 16);
#endif

struct FaxOneTimeFile;

// One header write: the job, the model and what is known of it.
struct PjlWriterState {
    PjlJobContext* context;
    ModelFile* model;
    ModelFile* base;
    HMODULE helper;               // the job-header extension library, loaded on first need
    DWORD capabilityWord;         // model attribute 26
    DWORD capabilities[2];        // the 64 capability bits
    FaxOneTimeFile* oneTimeFile;  // the running job's one-time file; null: the header is the job
};

// The duplicate test's memory of one header: the last command text or attribute key that a
// filtered record left out.
inline constexpr size_t kPjlTrackedChars = 128;
inline constexpr WORD kPjlFilteredMode = 1;
struct PjlCommandTracker {
    DWORD tracked;
    WCHAR command[kPjlTrackedChars];
    WCHAR attributeKey[kPjlTrackedChars];
    WORD modeBits;
};
static_assert(offsetof(PjlCommandTracker, command) == 4);
static_assert(offsetof(PjlCommandTracker, attributeKey) == 260);
static_assert(offsetof(PjlCommandTracker, modeBits) == 516 && sizeof(PjlCommandTracker) == 520);

// The job header into `output` of `capacity` bytes: the bytes written (a NUL follows them), or
// a negative PjlResult. A header that does not fit fails with kPjlNoRoom. A job that produces
// its header more than once hands its one-time file record, so that every header of the job
// carries the same text (see fax_attributes.h).
int Pjl_WriteJobHeader(ModelFile* model, ModelFile* base, PjlJobContext* context, char* output,
                       DWORD capacity, FaxOneTimeFile* oneTimeFile = nullptr);
// An upper bound of one header's size, or kPjlNoSizes.
int Pjl_EstimateHeaderSize(ModelFile* model, ModelFile* base);
int Pjl_FaxHeaderSize(ModelFile* model);
// The model's fax class (kFaxNone to kFaxByJobType of the settings access layer).
WORD Pjl_GetFaxClass(ModelFile* model);

// Trailer: UEL, "@PJL EOJ" (wrapped attributes) or "@EOJO", line end.
int Pjl_EndOfJobSize(ModelFile* model, ModelFile* base);
int Pjl_WriteEndOfJob(ModelFile* model, ModelFile* base, char* output, DWORD capacity);
int Pjl_EndOfJobLineSize(ModelFile* model, ModelFile* base);
int Pjl_WriteEndOfJobLine(ModelFile* model, ModelFile* base, char* output, DWORD capacity);
int Pjl_UelSize();
int Pjl_WriteUel(char* output, DWORD capacity);
// The line end (one LF) into a wide buffer of `chars` characters; its length.
int Pjl_WriteLineEnd(ModelFile* model, ModelFile* base, WCHAR* buffer, DWORD chars);

// Steps of the header, in its order.
int Pjl_WriteJobModeLine(PjlWriterState* state, PjlOut out, PjlCommandTracker* tracker,
                         const WCHAR* lineEnd);
int Pjl_WriteCommentLines(ModelFile* model, ModelFile* base, PjlOut out,
                          const PjlJobContext* context, const WCHAR* lineEnd);
int Pjl_WriteBktpAttr(const PjlWriterState* state, PjlOut out);
int Pjl_IsBktpSuppressed(const DWORD capabilities[2], const PjlJobContext* context);
// 1 when the document name may go into the "DNAME=" comment.
int Pjl_IsCommentName(const WCHAR* documentName);
