// The private escape link between the interface library and the renderer: the RendererEscape
// codes that the interface library sends through ExtEscape and the renderer answers in
// DrvEscape, and the records they carry, byte layouts as both sides read them, little-endian
// and packed. The renderer (render/escapes/), the driver host (tools/vqprint/host/) and the
// interface library take them from here alone.
#pragma once

#include <windows.h>

#include <cstddef>

// RendererEscape codes.
inline constexpr ULONG RDRESC_GET_PAGE_DECORATION = 0x5001;
inline constexpr ULONG RDRESC_GET_SETTINGS = 0x5002;
inline constexpr ULONG RDRESC_WATERMARK_BRACKET = 0x5003;
inline constexpr ULONG RDRESC_SET_DECORATION_ORIGIN = 0x5004;
inline constexpr ULONG RDRESC_SET_SETTINGS = 0x5005;
inline constexpr ULONG RDRESC_GET_ANNOTATION = 0x5006;
inline constexpr ULONG RDRESC_SET_ANNOTATION = 0x5007;
inline constexpr ULONG RDRESC_ANNOTATION_BRACKET = 0x5008;
inline constexpr ULONG RDRESC_QUERY_FAX_MODEL = 0x5009;
inline constexpr ULONG RDRESC_GET_PAGE_INDEX = 0x500A;
inline constexpr ULONG RDRESC_SET_PRINTER_SETTINGS = 0x500B;
inline constexpr ULONG RDRESC_SET_PAGE_MARGINS = 0x5010;
inline constexpr ULONG RDRESC_ATTACH_UI = 0x5020;
inline constexpr ULONG RDRESC_JOB_DATA_BRACKET = 0x5021;
inline constexpr ULONG RDRESC_SET_DOCUMENT_NAME = 0x5023;
inline constexpr ULONG RDRESC_SET_FAX_DESTINATIONS = 0x5024;
inline constexpr ULONG RDRESC_SET_JOB_HEADERS = 0x5025;
inline constexpr ULONG RDRESC_GET_APP_STATE = 0x5028;
inline constexpr ULONG RDRESC_SET_APP_STATE = 0x5029;
inline constexpr ULONG RDRESC_QUERY_DOC_STATE = 0x502A;
inline constexpr ULONG RDRESC_SET_JOB_CONFIRMED = 0x502B;
inline constexpr ULONG RDRESC_SET_JOB_ORIGIN = 0x502C;
inline constexpr ULONG RDRESC_SET_FAX_SEND_LIST = 0x502D;
inline constexpr ULONG RDRESC_GET_APP_BLOB = 0x502E;
inline constexpr ULONG RDRESC_SET_DESTINATION_OWNERS = 0x502F;
inline constexpr ULONG RDRESC_SET_DESTINATION_INFO = 0x5030;
inline constexpr ULONG RDRESC_SET_APP_BLOB = 0x5031;
inline constexpr ULONG RDRESC_SET_PAPER_REGION = 0x5100;
// Every renderer escape the driver answers.
inline constexpr ULONG kRendererEscapeCodes[] = {RDRESC_GET_PAGE_DECORATION,
                                                 RDRESC_GET_SETTINGS,
                                                 RDRESC_WATERMARK_BRACKET,
                                                 RDRESC_SET_DECORATION_ORIGIN,
                                                 RDRESC_SET_SETTINGS,
                                                 RDRESC_GET_ANNOTATION,
                                                 RDRESC_SET_ANNOTATION,
                                                 RDRESC_ANNOTATION_BRACKET,
                                                 RDRESC_QUERY_FAX_MODEL,
                                                 RDRESC_GET_PAGE_INDEX,
                                                 RDRESC_SET_PRINTER_SETTINGS,
                                                 RDRESC_SET_PAGE_MARGINS,
                                                 RDRESC_ATTACH_UI,
                                                 RDRESC_JOB_DATA_BRACKET,
                                                 RDRESC_SET_DOCUMENT_NAME,
                                                 RDRESC_SET_FAX_DESTINATIONS,
                                                 RDRESC_SET_JOB_HEADERS,
                                                 RDRESC_GET_APP_STATE,
                                                 RDRESC_SET_APP_STATE,
                                                 RDRESC_QUERY_DOC_STATE,
                                                 RDRESC_SET_JOB_CONFIRMED,
                                                 RDRESC_SET_JOB_ORIGIN,
                                                 RDRESC_SET_FAX_SEND_LIST,
                                                 RDRESC_GET_APP_BLOB,
                                                 RDRESC_SET_DESTINATION_OWNERS,
                                                 RDRESC_SET_DESTINATION_INFO,
                                                 RDRESC_SET_APP_BLOB,
                                                 RDRESC_SET_PAPER_REGION};

// The block of RDRESC_GET_SETTINGS and RDRESC_SET_SETTINGS: a whole SettingsContainer.
inline constexpr ULONG kEscSettingsBytes = 5440;
// The block of RDRESC_SET_PRINTER_SETTINGS: a whole PrinterDataRecord.
inline constexpr ULONG kEscPrinterSettingsBytes = 4744;
// RDRESC_SET_DOCUMENT_NAME: the renderer keeps at most this many characters of the name, the
// terminator included.
inline constexpr ULONG kEscDocumentNameChars = 261;
// The WORD of RDRESC_JOB_DATA_BRACKET: a push of the job's data begins and ends.
inline constexpr WORD kJobDataBegin = 0;
inline constexpr WORD kJobDataEnd = 1;
// The DWORD of RDRESC_WATERMARK_BRACKET and RDRESC_ANNOTATION_BRACKET: 1 begins the
// decoration, any other value ends it.
inline constexpr DWORD kDecorationBegin = 1;

#pragma pack(push, 1)

struct PageDecorationInfo {
    DWORD sheetWatermarkDue;
    DWORD pageWatermarkDue;
    DWORD annotationKind;
    FLOAT decoration[4];  // left, top, right, bottom
    FLOAT printable[4];
};
static_assert(sizeof(PageDecorationInfo) == 44);
static_assert(offsetof(PageDecorationInfo, decoration) == 12);
static_assert(offsetof(PageDecorationInfo, printable) == 28);

inline constexpr int kAnnotationUserChars = 64;
inline constexpr int kAnnotationUserComputerChars = 32;
inline constexpr int kAnnotationDocumentChars = 261;
inline constexpr int kAnnotationDateChars = 11;
inline constexpr int kAnnotationTimeChars = 6;

struct AnnotationBlock {
    DWORD present;
    WORD layout[6];
    WCHAR user[kAnnotationUserChars];
    WCHAR userComputer[kAnnotationUserComputerChars];
    WCHAR documentName[kAnnotationDocumentChars];
    WORD pageNumber;
    WCHAR date[kAnnotationDateChars];
    WCHAR time[kAnnotationTimeChars];
    BYTE padding[2];
};
static_assert(sizeof(AnnotationBlock) == 768);
static_assert(offsetof(AnnotationBlock, layout) == 4 && offsetof(AnnotationBlock, user) == 16);
static_assert(offsetof(AnnotationBlock, userComputer) == 144);
static_assert(offsetof(AnnotationBlock, documentName) == 208);
static_assert(offsetof(AnnotationBlock, pageNumber) == 730);
static_assert(offsetof(AnnotationBlock, date) == 732 && offsetof(AnnotationBlock, time) == 754);
static_assert(offsetof(AnnotationBlock, padding) == 766);

struct PageMarginBlock {
    WORD paperCode;
    WORD margins[4];  // left, right, top, bottom in tenths of a millimetre
};
static_assert(sizeof(PageMarginBlock) == 10);

struct JobHeaderTableHead {
    DWORD count;
    DWORD stride;
    DWORD entriesOffset;  // 16
    DWORD arrayOffset;
};
static_assert(sizeof(JobHeaderTableHead) == 16);

struct AppEscapeSnapshot {
    DWORD enabled;
    DWORD colourSwitch;
    WORD colourMode;
    BYTE padding[2];
};
static_assert(sizeof(AppEscapeSnapshot) == 12 && offsetof(AppEscapeSnapshot, colourMode) == 8);

struct JobOriginInfo {
    WCHAR computerName[261];
    WCHAR documentName[277];
    WCHAR userName[257];
    WCHAR printerName[261];
};
static_assert(sizeof(JobOriginInfo) == 2112);
static_assert(offsetof(JobOriginInfo, documentName) == 522);
static_assert(offsetof(JobOriginInfo, userName) == 1076);
static_assert(offsetof(JobOriginInfo, printerName) == 1590);

struct DestinationOwnerRecord {
    DWORD destination;  // from 1
    BYTE owner[64];
};
static_assert(sizeof(DestinationOwnerRecord) == 68);

#pragma pack(pop)
