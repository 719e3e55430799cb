// The job-owner record: when a job carries owner data (setting 1321), the renderer describes
// the job's owner and account for a job-owner hand-off while it writes the job header. The
// hand-off is an empty hook in this system, so what stays visible is the fax job's code file,
// which is read once per job and is gone when the job has ended.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/model/model_file.h"

// Field sizes of the record; each text is NUL-terminated within its field.
inline constexpr size_t kOwnerAccountBytes = 82;
inline constexpr size_t kOwnerPortBytes = 261;
inline constexpr size_t kOwnerDocumentBytes = 261;
inline constexpr size_t kOwnerPrinterBytes = 258;
inline constexpr size_t kOwnerUserBytes = 66;
inline constexpr size_t kOwnerFurtherBytes = 66;
inline constexpr size_t kOwnerCodeBytes = 34;
inline constexpr size_t kOwnerCodeChars = 32;

// ANSI texts of the system code page.
struct JobOwnerRecord {
    char account[kOwnerAccountBytes];
    char port[kOwnerPortBytes];
    char document[kOwnerDocumentBytes];
    char printer[kOwnerPrinterBytes];
    char user[kOwnerUserBytes];
    char further[kOwnerFurtherBytes];  // left empty
    char firstCode[kOwnerCodeBytes];
    char secondCode[kOwnerCodeBytes];
};
static_assert(offsetof(JobOwnerRecord, port) == 82);
static_assert(offsetof(JobOwnerRecord, document) == 343);
static_assert(offsetof(JobOwnerRecord, printer) == 604);
static_assert(offsetof(JobOwnerRecord, user) == 862);
static_assert(offsetof(JobOwnerRecord, further) == 928);
static_assert(offsetof(JobOwnerRecord, firstCode) == 994);
static_assert(offsetof(JobOwnerRecord, secondCode) == 1028);
static_assert(sizeof(JobOwnerRecord) == 1062);

// Job kinds of the descriptor.
inline constexpr DWORD kOwnerKindOther = 0;
inline constexpr DWORD kOwnerKindFax = 1;
inline constexpr DWORD kOwnerKindSecure = 2;
inline constexpr DWORD kOwnerKindProof = 3;
inline constexpr DWORD kOwnerKindDelayed = 4;
inline constexpr DWORD kOwnerKindTimedFax = 5;
inline constexpr DWORD kOwnerKindFiltered = 7;
inline constexpr DWORD kOwnerKindAccount = 8;

// What the hand-off receives: pointers into one JobOwnerRecord.
struct JobOwnerDescriptor {
    DWORD fax;  // 1 for fax jobs
    DWORD kind;
    const char* port;
    const char* document;
    const char* account;  // null for fax jobs
    const char* printer;
    const char* user;
    const char* further;
    const char* firstCode;  // null unless fax
    const char* secondCode;
    BYTE hour;  // delayed jobs only
    BYTE minute;
    DWORD version;   // 1
    DWORD timeFlag;  // setting 320 is not 0
};
#if defined(__LP64__)
static_assert(offsetof(JobOwnerDescriptor, port) == 8);
static_assert(offsetof(JobOwnerDescriptor, secondCode) == 64);
static_assert(offsetof(JobOwnerDescriptor, hour) == 72);
static_assert(offsetof(JobOwnerDescriptor, minute) == 73);
static_assert(offsetof(JobOwnerDescriptor, version) == 76);
static_assert(offsetof(JobOwnerDescriptor, timeFlag) == 80);
static_assert(sizeof(JobOwnerDescriptor) == 88);
#endif

// The code file of a running job. A job may write its header more than once (once per fax
// destination), and the file is meant for the whole job: the first header reads it, every
// later one takes the same codes from here, and the file goes once, at the job's end. A plain
// record, so that it lives in process memory beside the job's other records.
inline constexpr DWORD kOwnerCodesRead = 0x1;   // the file was read (or could not be)
inline constexpr DWORD kOwnerCodesKept = 0x2;   // the codes hold the file's text
inline constexpr DWORD kOwnerCodesEnded = 0x4;  // the job ended: nothing more is read or deleted
struct OwnerCodeFile {
    DWORD flags;
    WCHAR path[MAX_PATH + 1];  // the file that was read; empty: none
    char firstCode[kOwnerCodeBytes];
    char secondCode[kOwnerCodeBytes];
};

// The builder's input; every text may be null.
struct JobOwnerSource {
    HMODULE resources;
    HANDLE printer;
    ModelHandle* model;
    void* settings;       // SettingsContainer
    void* printerRecord;  // PrinterDataRecord
    const WCHAR* userName;
    const WCHAR* documentName;
    const WCHAR* portName;
    const WCHAR* printerName;
    // The running job's code file; without one the file is read and deleted at once.
    OwnerCodeFile* codeFile;
};

// The handle of the hand-off (null in this system); null also without owner data, when memory
// fails, when a fax job's code file cannot be read, or when an account job's text cannot be
// built.
HANDLE Pjl_BuildJobOwnerRecord(const JobOwnerSource* source, const void* ownerData);
// Steps of the builder before the hand-off: the record filled and the descriptor pointing into
// it; 1, or 0 where the builder answers null.
int Pjl_FillJobOwnerRecord(const JobOwnerSource* source, JobOwnerRecord* record,
                           JobOwnerDescriptor* descriptor);
// The hand-off hook: accepts the descriptor, answers 1 and gives no handle.
int Pjl_JobOwnerHandOff(const JobOwnerDescriptor* descriptor, HANDLE* handle);

// The owner's user name by the owner kind (setting 5127): at most 65 ANSI bytes; 1 or 0.
int Pjl_GetOwnerUserName(const JobOwnerSource* source, char* user);
// The source's printer and port names, the missing ones from the spooler: 1, or 0 with the
// missing ones empty.
int Pjl_GetOwnerPrinterPort(const JobOwnerSource* source, char* printer, char* port);
// An account job's text: the model's name of setting 435, resource string 5144 (12 in the
// renderer) and the setting's text, at most 81 bytes; 1 or 0.
int Pjl_GetOwnerModelText(const JobOwnerSource* source, JobOwnerRecord* record);
// The model's item text for the current value of setting 266, cut at its first CR; 1 or 0.
int Pjl_GetOwnerAccountText(const JobOwnerSource* source, JobOwnerRecord* record);
// Reads and deletes `path` + ".cw": two codes of at most 32 characters from bytes 0-32 and
// 33-65. The path must be the fax job's answer file that the driver made (the file is taken
// only from the user's driver data folder); 1, or 0 when it cannot be opened or read.
int Pjl_ReadOwnerCodeFile(const WCHAR* path, char* firstCode, char* secondCode);
// The same codes for a running job: read from the file by the job's first call and kept, the
// file left in place; 1 with the codes, 0 when the job has none.
int Pjl_ReadJobOwnerCodes(const WCHAR* path, OwnerCodeFile* job, char* firstCode, char* secondCode);
// At the job's end: deletes the file read for the job, once, and forgets its codes. 1 when it
// was deleted, 0 when there was none, -1 when it could not be deleted.
int Pjl_DeleteOwnerCodeFile(OwnerCodeFile* job);
