// The text of a fax cover page: up to 40 items laid out from four fixed item tables (the
// recipient, the sender and the message), long texts split into lines of the system code page,
// and the compact binary stream the fax printer draws them from: two-letter tags, big-endian
// numbers and glyph advances measured with the model's device-font metrics.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/model/model_file.h"
#include "render/device/fax_data.h"

struct Pdev;

// The cover's settings; texts are the raw bytes of their wide strings, not always terminated.
struct FaxCoverSettings {
    SHORT design;  // 0: the tables' first variant
    WCHAR title[5];
    SHORT destinationField;  // one job for all destinations, when there are several
    WCHAR recipient[29];
    SHORT markA;
    SHORT markB;
    SHORT numberPrefix;
    WCHAR senderName[41];
    WCHAR senderAddress[209];
    WCHAR senderPhone[31];
    WCHAR senderFax[31];
};
static_assert(offsetof(FaxCoverSettings, destinationField) == 12);
static_assert(offsetof(FaxCoverSettings, recipient) == 14);
static_assert(offsetof(FaxCoverSettings, markA) == 72);
static_assert(offsetof(FaxCoverSettings, senderName) == 78);
static_assert(offsetof(FaxCoverSettings, senderAddress) == 160);
static_assert(offsetof(FaxCoverSettings, senderPhone) == 578);
static_assert(offsetof(FaxCoverSettings, senderFax) == 640 && sizeof(FaxCoverSettings) == 702);

// The fax line settings of the sender; the prefixes are the first 12 bytes of their texts.
struct FaxSenderSettings {
    DWORD lineSetting;
    WCHAR firstPrefix[6];
    WORD firstFlag;
    WCHAR secondPrefix[6];
    WORD secondFlag;
    WORD noLineFlag;
};
static_assert(offsetof(FaxSenderSettings, firstPrefix) == 4);
static_assert(offsetof(FaxSenderSettings, firstFlag) == 16);
static_assert(offsetof(FaxSenderSettings, secondPrefix) == 18);
static_assert(offsetof(FaxSenderSettings, noLineFlag) == 32);

// A row of an item table: where its text comes from and how it is set.
struct CoverItemDescriptor {
    SHORT kind;
    SHORT stringId;  // kind 1
    SHORT font;      // 1 or 2
    SHORT right;     // 1: right-aligned at x
    SHORT ascent;    // 2: y moved up by the ascent
    SHORT size;      // 1/10 point
    SHORT x;         // 1/10 mm
    SHORT y;
    SHORT width;  // bytes a line holds
    SHORT lines;  // below 2: the text is one line
    SHORT pitch;  // 1/10 mm
};
static_assert(sizeof(CoverItemDescriptor) == 22);

inline constexpr int kCoverItemChars = 129;  // 128 and the terminator
inline constexpr int kCoverItemCount = 40;   // the most the tables give
inline constexpr int kCoverLineBytes = 127;

struct CoverTextItem {
    WORD x;  // 1/10 mm
    WORD y;
    SHORT size;  // 1/10 point
    SHORT font;
    WCHAR text[kCoverItemChars];
};
static_assert(offsetof(CoverTextItem, text) == 8 && sizeof(CoverTextItem) == 266);

struct CoverItemList {
    CoverTextItem items[kCoverItemCount];
    int count;
};

// Where the glyph advances come from: the model's device fonts and the job's resolution.
struct CoverFontSource {
    ModelFile* model;
    ModelFile* base;
    LONG resolutionX;
    LONG resolutionY;
};

// 1, or 0 when memory is missing; the caller frees the list with GlobalFree.
int Rdr_BuildCoverItems(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                        const FaxSenderSettings* sender, CoverItemList** list);
// The lines of a text no wider than `width` bytes, at most `maximum` of them: 1, or 0 when the
// text cannot be converted.
struct CoverLines {
    WCHAR lines[16][kCoverItemChars];
    int count;
};
int Rdr_SplitCoverText(const WCHAR* text, int width, int maximum, CoverLines* lines);
void Rdr_PlaceCoverText(const WCHAR* text, const CoverItemDescriptor& row, CoverItemList* list);
// The size estimate: exact for single-byte texts none of which is empty; -1 on failure.
int Rdr_CoverStreamSize(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                        const FaxSenderSettings* sender);
// Bytes written into `buffer` of `capacity` bytes, or -1 (a font without metrics, a character
// without a width, a buffer too small).
int Rdr_EncodeCoverStream(const CoverItemList* list, const CoverFontSource* fonts, BYTE* buffer,
                          DWORD capacity);
int Rdr_BuildCoverStream(const FaxRecipient* recipient, const FaxCoverSettings* cover,
                         const FaxSenderSettings* sender, Pdev* pdev, BYTE* buffer, DWORD capacity);
// The "Eg" record of a document name: its length, 0 without a name, -1 on failure.
inline constexpr int kDocumentNameRecordBytes = 255 + 29;
int Rdr_EncodeDocumentNameRecord(const WCHAR* name, BYTE* buffer);
int Rdr_BuildDocumentNameRecord(Pdev* pdev, BYTE* buffer);
