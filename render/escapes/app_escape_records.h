// The records of the private escape link between the interface library and the renderer, and
// of the application escapes: byte layouts as both sides read them, little-endian and packed.
#pragma once

#include <windows.h>

#include <cstddef>

// Standard printer escapes.
inline constexpr ULONG kEscQuerySupport = 8;
inline constexpr ULONG kEscSetCopyCount = 17;
inline constexpr ULONG kEscGetTechnology = 20;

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

// Application escapes.
inline constexpr ULONG APPESC_CONTROL = 0x1071;
inline constexpr ULONG APPESC_JPEG_PASSTHROUGH = 0x1072;
inline constexpr ULONG APPESC_COLOR_MODE = 0x1073;
inline constexpr ULONG APPESC_LAYOUT = 0x1074;
inline constexpr ULONG APPESC_SET_APP_BLOB = 0x1078;

// The answer -1 of an escape.
inline constexpr ULONG kEscRefused = 0xFFFFFFFF;

// Job-data word of JobOptions.
inline constexpr WORD kJobDataReceived = 0x1;
inline constexpr WORD kJobDataLock = 0x10;
// Set between the begin and end of a push: pushed settings are taken only then.
inline constexpr WORD kJobDataPushOpen = 0x20;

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

struct AppEscHeader {
    DWORD size;  // 8
    WORD function;
    WORD argument;
};
static_assert(sizeof(AppEscHeader) == 8);

struct AppFeatureInfo {
    DWORD size;  // 18
    WORD escape;
    DWORD flags;
    DWORD valueA;
    DWORD valueB;
};
static_assert(sizeof(AppFeatureInfo) == 18 && offsetof(AppFeatureInfo, flags) == 6);

struct JpegTransferRecord {
    DWORD size;
    DWORD reserved;
    DWORD descriptorOffset;
    DWORD total;
    DWORD pieceOffset;
    DWORD pieceSize;
    WORD transferId;
    WORD rotation;
    BYTE reserved2[8];
    DWORD clipOffset;
};
static_assert(sizeof(JpegTransferRecord) == 40);
static_assert(offsetof(JpegTransferRecord, transferId) == 24);
static_assert(offsetof(JpegTransferRecord, clipOffset) == 36);

struct JpegImageDescriptor {
    BYTE reserved[4];
    SHORT x;
    SHORT y;
    SHORT width;
    SHORT height;
    WORD zero[2];
    WORD sourceWidth;
    WORD sourceHeight;
    DWORD dataOffset;
    DWORD headerOffset;
    DWORD rop;
};
static_assert(sizeof(JpegImageDescriptor) == 32);
static_assert(offsetof(JpegImageDescriptor, sourceWidth) == 16);
static_assert(offsetof(JpegImageDescriptor, dataOffset) == 20);
static_assert(offsetof(JpegImageDescriptor, rop) == 28);

struct JpegHeaderInfo {
    BYTE reserved[4];
    DWORD width;
    DWORD height;
    BYTE reserved2[4];
    DWORD format;  // 4: JPEG
};
static_assert(sizeof(JpegHeaderInfo) == 20 && offsetof(JpegHeaderInfo, format) == 16);

struct JpegClipRect {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};
static_assert(sizeof(JpegClipRect) == 8);

#pragma pack(pop)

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
