// The escapes an application sends to the renderer: the standard printer escapes the renderer
// answers, the application escapes and their records, byte layouts as the application writes
// them, little-endian and packed.
#pragma once

#include <windows.h>

#include <cstddef>

// Standard printer escapes.
inline constexpr ULONG kEscQuerySupport = 8;
inline constexpr ULONG kEscSetCopyCount = 17;
inline constexpr ULONG kEscGetTechnology = 20;

// Application escapes.
inline constexpr ULONG APPESC_CONTROL = 0x1071;
inline constexpr ULONG APPESC_JPEG_PASSTHROUGH = 0x1072;
inline constexpr ULONG APPESC_COLOR_MODE = 0x1073;
inline constexpr ULONG APPESC_LAYOUT = 0x1074;
inline constexpr ULONG APPESC_SET_APP_BLOB = 0x1078;

// The answer -1 of an escape.
inline constexpr ULONG kEscRefused = 0xFFFFFFFF;

#pragma pack(push, 1)

struct AppEscHeader {
    DWORD size;  // 8
    WORD function;
    WORD argument;
};
// Handlers copy the received bytes straight into this struct, so its size is part of the format
// the application writes.
static_assert(sizeof(AppEscHeader) == 8);

// Packing matters here: flags follows the WORD directly at offset 6. With natural alignment it
// would move to 8 and the record would grow from 18 to 20 bytes.
struct AppFeatureInfo {
    DWORD size;  // 18
    // Filled in the answer with the escape number from the matching feature row, such as 0x1073
    // for the colour feature.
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
// Six DWORDs take 24 bytes, the two WORDs reach 28, the reserved bytes 36, and clipOffset ends the
// record at 40.
static_assert(sizeof(JpegTransferRecord) == 40);
static_assert(offsetof(JpegTransferRecord, transferId) == 24);
static_assert(offsetof(JpegTransferRecord, clipOffset) == 36);

// Position and extent are signed 16-bit values while the source size is unsigned, so the two pairs
// must not be read through one type.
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
