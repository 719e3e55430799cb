// The fax attributes of a direct-fax job's header: the transmission settings lines among the
// job attributes, the one-time file's text, and one line per destination of the fax send list
// (a "DFAX001" block: a 1442-byte head and 742-byte FaxAddressEntry records).
#pragma once

#include <windows.h>

#include <string>

#include "core/jobheader/pjl_header.h"
#include "core/model/model_file.h"

inline constexpr DWORD kFaxListHeadBytes = 1442;
inline constexpr DWORD kFaxEntryBytes = 742;
inline constexpr DWORD kFaxListCountOffset = 16;

// Offsets of the FaxAddressEntry fields a destination line reads, and their field sizes.
namespace fax_entry {
inline constexpr DWORD kKind = 0;  // 1: the number alone, quoted
inline constexpr DWORD kNumber = 2;
inline constexpr DWORD kNumberBytes = 258;
inline constexpr DWORD kLine = 260;  // 2 first line, 1 second line
inline constexpr DWORD kItem3Code = 510;
inline constexpr DWORD kSubItemKind = 512;  // 2: item 1, 1: item 4
inline constexpr DWORD kItem4Number = 514;
inline constexpr DWORD kItem4Code = 516;
inline constexpr DWORD kItem4CodeBytes = 18;
inline constexpr DWORD kItem1Number = 534;
inline constexpr DWORD kItem1Flag = 536;
inline constexpr DWORD kItem1List = 538;
inline constexpr DWORD kItem1ListBytes = 120;
inline constexpr DWORD kItem5Text = 658;
inline constexpr DWORD kItem5Bytes = 42;
inline constexpr DWORD kItem6Text = 700;
inline constexpr DWORD kItem6Bytes = 42;
static_assert(kNumber + kNumberBytes == kLine);
static_assert(kItem4Code + kItem4CodeBytes == kItem1Number);
static_assert(kItem1List + kItem1ListBytes == kItem5Text);
static_assert(kItem5Text + kItem5Bytes == kItem6Text);
static_assert(kItem6Text + kItem6Bytes == kFaxEntryBytes);
}  // namespace fax_entry

// Settings of the destination lines: the line prefixes and flags of settings 4111, 5141-5145.
struct FaxLineSettings {
    WORD lineSetting;  // 4111
    std::u16string firstPrefix, secondPrefix;
    WORD firstFlag, secondFlag, noLineFlag;
};

// Destination line modes: "@FANU=" plain, "@FAEN=" with protected texts.
inline constexpr int kFaxModePlain = 1;
inline constexpr int kFaxModeProtected = 2;

// 1 when the job's fax lines are written (job type 5 and the fax kit), 0, or a setting's error.
int Pjl_IsFaxAttributeJob(const PjlJobContext* context);

// The settings lines, and the one-time file's PJL lines (lines of other text are left out):
// bytes written, 0 when not a fax job, or a setting's error.
int Pjl_WriteFaxResolutionLine(PjlWriterState* state, PjlOut out);
int Pjl_WriteFareAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteTrreAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteTxheAttr(PjlWriterState* state, PjlOut out);
int Pjl_WriteFaxFileContents(PjlWriterState* state, PjlOut out);

// The full path of a one-time file the driver made, or false: only a file of the driver's
// answer-file form ("QTF", hexadecimal digits, ".tmp") directly in the user's driver data
// folder is taken; any other name is ignored.
bool Fax_OneTimeFilePath(const std::u16string& name, std::u16string* full);
// Reads at most 9600 bytes of such a file (its text up to the first NUL) and deletes it: 1, or
// 0 when the name is not the driver's or the file cannot be opened. For a header that is its
// job's only one.
int Fax_ConsumeOneTimeFile(const std::u16string& name, std::string* ansi);

// The one-time file of a running job. A job may produce its header more than once (once per
// fax destination, for instance), and the file is meant for the whole job: the first header
// reads it, every later one takes the same text from here, and the file goes once, when the
// job ends, whether it completed, failed or was aborted. A plain record, so that it can live in
// process memory beside the job's other records and follow the job to a new Pdev.
inline constexpr DWORD kFaxOneTimeTextBytes = 9600;
inline constexpr DWORD kFaxOneTimePathChars = MAX_PATH + 1;
inline constexpr DWORD kFaxOneTimeFound = 0x1;  // the job's settings were looked at
inline constexpr DWORD kFaxOneTimeRead = 0x2;   // the file was read (or could not be)
inline constexpr DWORD kFaxOneTimeText = 0x4;   // text holds the file's text
inline constexpr DWORD kFaxOneTimeEnded = 0x8;  // the job ended: nothing more is read or deleted
struct FaxOneTimeFile {
    DWORD flags;
    WCHAR path[kFaxOneTimePathChars];  // the driver's file that the job names; empty: none
    char text[kFaxOneTimeTextBytes + 1];
};

// Looks once per job for the file the job's settings name (setting 375, else the answer file
// of setting 1799) and keeps its path when it is the driver's: 1, or a setting's error.
int Fax_FindOneTimeFile(const PjlJobContext* context, FaxOneTimeFile* job);
// The job's one-time text, read from the file by the job's first call only: 1 with the text,
// 0 when the job has none, or a setting's error. The file stays until the job's end.
int Fax_ReadOneTimeFile(const PjlJobContext* context, FaxOneTimeFile* job, std::string* ansi);
// At the job's end: deletes the file found for the job, once, and forgets its text. 1 when it
// was deleted, 0 when there was none, -1 when it could not be deleted.
int Fax_DeleteOneTimeFile(FaxOneTimeFile* job);

// The destination lines of the context's range (none without a range): bytes written, or
// kPjlNotInModel for a bad range, a missing block, an entry outside it or a failed line.
int Pjl_WriteFaxDestinations(const PjlJobContext* context, ModelFile* model, ModelFile* base,
                             PjlOut out, const WCHAR* lineEnd);
int Pjl_WriteFaxDestinationRange(const PjlJobContext* context, ModelFile* model, ModelFile* base,
                                 PjlOut out);

// The send list: a new copy of `length` bytes of `source`, or of the printer's "FaxSendList"
// when there is no source; null unless it starts with the tag and holds its entries. The count
// is the head's; a list of more than 86 entries keeps its first 86 (the copy's count says so).
BYTE* Fax_GetSendList(HANDLE printer, void* unused, DWORD length, const BYTE* source, WORD* count);
int Fax_FreeSendList(BYTE* block);
int Fax_CopySendListHeader(const BYTE* block, BYTE* head);
int Fax_CopySendListEntry(const BYTE* block, WORD index, BYTE* entry);

// One destination line, CR LF included, into `output` of `bufferSize` bytes (null: the length
// only). 1, or 0 with `length` -1 when the text breaks its limits or holds what a PJL value
// cannot, and 0 with `length` 0 when the line does not fit.
int Fax_BuildDestinationAttrs(int mode, const BYTE* entry, const FaxLineSettings* settings,
                              DWORD bufferSize, int wrap, int codeFlag, char* output, int* length);
// "1,23," gives "00010023": pieces of one or two characters padded to four; 1 or 0.
int Fax_FormatNumberList(const WCHAR* list, std::u16string* formatted);
