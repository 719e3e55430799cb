// The interface library's half of every print job: DrvDocumentEvent, which GDI calls in the
// application's process around each step of a printer's device context. The working state of
// one context is a DocEventRecord, found by the printer handle GDI passes with every event; the
// records form one process-wide list under lock slot 2, newest first. The events hand GDI the
// JobDevmode, push what only the application's process knows to the renderer through the
// RendererEscape codes, send the page margins and draw the page decorations.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ddm/include/setting_table.h"
#include "protocol/renderer_escape.h"
#include "win/gdi_print.h"
#include "win/printer_ui.h"

struct ModelHandle;

inline constexpr int kDocumentNameChars = 261;  // 260 characters and the terminator
inline constexpr int kUserNameChars = 257;

// One destination's job-owner record, as the owner list holds it (a u16 count, then these)
// and as the job header's owner field takes its first part. The header's field holds 50 bytes,
// so the owner text lives there, NUL-terminated; what the record adds is the job it is for.
inline constexpr size_t kOwnerTextBytes = 50;
struct DestinationOwner {
    char owner[kOwnerTextBytes];  // ANSI, the job owner's user name (by the owner kind)
    WORD kind;                    // 0, or 1 for a fax model
    WORD destination;             // 0-based index of the first destination it covers
    WORD destinations;            // how many destinations it covers
    BYTE reserved[8];
};
static_assert(offsetof(DestinationOwner, kind) == 50);
static_assert(offsetof(DestinationOwner, destination) == 52);
static_assert(offsetof(DestinationOwner, destinations) == 54);
static_assert(sizeof(DestinationOwner) == 64);
inline constexpr size_t kOwnerListHeadBytes = sizeof(WORD);

struct DocEventRecord {
    HANDLE printer;
    HMODULE moduleReference;  // keeps the library loaded from CreateDC to DeleteDC
    // A reference on the resource module for the same time: every event takes and drops one,
    // and without this the module would be loaded again at every page of the job.
    DWORD resourceHeld;
    DWORD attached;   // RDRESC_ATTACH_UI sent; until then the push does nothing
    DWORD faxModel;   // the renderer drives a fax model
    DWORD confirmed;  // the shared-printer warning was shown
    // A fax job for which no front end is installed and no one-time file named: it goes on as
    // a print, since the renderer would drop a fax job that has no answer file.
    DWORD plainPrint;
    BYTE jobSettings[kSettingsContainerSize];
    BYTE printerSettings[kPrinterDataRecordSize];
    ModelHandle* model;  // opened by the first lookup, closed at DELETEDC
    WCHAR documentName[kDocumentNameChars];
    WCHAR userName[kUserNameChars];
    AnnotationBlock annotation;
    BYTE* headerTable;  // owned; rebuilt at every push while EMF spooling is allowed
    DWORD headerTableBytes;
    BYTE* ownerList;  // owned: u16 count, then DestinationOwner records
    AppEscapeSnapshot appState;
    JobOriginInfo origin;
    // The fax model's destinations (RDRESC_SET_FAX_DESTINATIONS): the printer's stored send
    // list, read at the push; none when the printer has none.
    BYTE* faxDestinations;
    DWORD faxDestinationsBytes;
    // The paper code of the built-in form the last page asked for (0: none). A built-in form's
    // number and name are fixed and the record's model never changes, so the code stays right.
    DWORD keptForm;
    LONG keptPaperCode;
    DocEventRecord* next;
};

int Ui_CreateDocEventRecord(HANDLE printer, const DOCEVENT_CREATEDCPRE* input, DEVMODEW** output);
// The newest record of the printer handle, its model opened on first use; null when none.
DocEventRecord* Ui_FindDocEventRecord(HANDLE printer);
void Ui_ResetDocEventRecord(DocEventRecord* record);
void Ui_FreeDocEventData(DocEventRecord* record);
int Ui_StartDocPre(HANDLE printer, HDC dc, const DOCINFOW* const* info);
int Ui_CheckDocStateWarning(HANDLE printer, HDC dc);
// The job-owner record of each destination, kept in the record for the job headers: 1, or
// -1 (no list kept) when a record cannot be built or the hand-off refuses it.
int Ui_BuildDestinationOwners(HANDLE printer);
int Ui_BuildJobHeaderTable(HANDLE printer, HDC dc);
int Ui_PushJobDataToRenderer(HANDLE printer, HDC dc);
int Ui_SendPageMargins(HANDLE printer, HDC dc);
// 0 with the margins (left, right, top, bottom order of the page-margin record), or -1 without
// a record or model (the outputs then stay at their defaults of 46).
int Ui_GetPaperMargins(HANDLE printer, WORD paperCode, int useUserMargins, WORD margins[4]);
int Ui_CheckRequiredAccountText(HDC dc, HANDLE printer);
// Turns the job of a plain-print record into a print in the settings given; nothing otherwise.
void Ui_ApplyPlainPrint(const DocEventRecord* record, BYTE* jobSettings);
// Sends a RendererEscape on the context; the renderer's answer.
int Ui_Escape(HDC dc, ULONG code, DWORD inputSize, const void* input, DWORD outputSize,
              void* output);
