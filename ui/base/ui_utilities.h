// Small stateless helpers of the property-sheet framework and the settings pages: conversion
// of setting values between their stored and shown forms, lengths and their decimals, number
// parsing and formatting, text conversion, resource texts and message boxes, folders and the
// machine key. Text buffers they hand out are zero-filled global blocks the caller frees.
#pragma once

#include <windows.h>

#include <cstdint>

struct ModelHandle;

// The first argument of Utl_ConvertSettingValue: from the shown form to the stored one; any
// other value converts the other way.
inline constexpr int kShownToStored = 1;
inline constexpr int kStoredToShown = 2;

// Format flags of Utl_FormatFixedPoint.
inline constexpr DWORD kFormatFixed = 0x40;
inline constexpr DWORD kFormatDropZeroFraction = 0x100;

// A string id that stands for a text given directly.
inline constexpr int kTextGiven = -3;

// Four margins in the order left, top, right, bottom as sides 0-3; side 4 means all four.
struct MarginQuad {
    std::int32_t side[4];
};
static_assert(sizeof(MarginQuad) == 16);
inline constexpr int kAllSides = 4;

int Utl_ConvertSettingValue(int direction, WORD ddmid, WORD type, const void* in, DWORD* out);
LONG Utl_MmToInchValue(LONG tenthMm, WORD ddmid);
LONG Utl_InchToMmValue(LONG hundredthInch);
// 1 with the decimals a length setting shows in the unit mode (1: inches), 0 for a setting
// without a decimals rule.
int Utl_GetLengthDecimals(WORD ddmid, int inches, int* decimals);
int Utl_SetMarginSide(MarginQuad* quad, int side, std::int32_t left, std::int32_t top,
                      std::int32_t right, std::int32_t bottom);
int Utl_GetMarginSide(const MarginQuad* quad, int side, std::int32_t* left, std::int32_t* top,
                      std::int32_t* right, std::int32_t* bottom);
// The settings 20 and 21 together; 1 when both were written.
int Sht_SetResolution(BYTE* container, BYTE* printerRecord, WORD value);
// 2 for a monochrome model, 1 for any other, 0xFFFF when the class cannot be read.
WORD Sht_GetModelColourClass(ModelHandle* model);
// 1 monochrome output, 2 colour, 0xFFFF when it cannot be told.
WORD Sht_GetOutputColourClass(BYTE* container, BYTE* printerRecord, ModelHandle* model);

int Utl_FormatFixedPoint(WCHAR** out, int decimals, int isSigned, DWORD flags, DWORD value);
// 1 with the value of a decimal text of at most ten digits within 32 bits, 0 refused.
int Utl_ParseInt32(const char* text, DWORD* value);
// The leading decimal number of a text, as _wtoi reads it: blanks, a sign and digits, the
// digits stopping once past 31 bits; 0 when there is none.
int Utl_ReadLeadingNumber(const WCHAR* text);
// The count of hexadecimal numbers in the text; their low bytes into `out` when given.
int Utl_ParseHexByteList(const WCHAR* text, BYTE* out);
// The bytes of the strings of a zero-ended id list, joined, ended by four zero bytes; a global
// block, or null.
BYTE* Utl_LoadByteTable(const UINT* ids);
int Utl_WideToAnsi(const WCHAR* text, char** out, int* length);
int Utl_AnsiToWide(const char* text, WCHAR** out, int* length);
// 0 when a character has no exact mapping in the ANSI code page.
int Utl_WideToAnsiStrict(const WCHAR* text, char** out, int* length);
int Utl_AppendBounded(WCHAR* destination, const WCHAR* text, int capacity);
int Utl_ExtractEnclosed(WCHAR** out, int* length, const WCHAR* source, WCHAR opening,
                        WCHAR closing);
const WCHAR* Utl_FileNamePart(const WCHAR* path);
int Utl_FormatResourceString(HANDLE unused, WCHAR** out, int capacity, UINT id, ...);
int Utl_MessageBoxFromResources(HWND owner, int captionId, const WCHAR* caption, UINT style,
                                int textId, const WCHAR* text);

int Utl_IsTallRowId(int id);
// A pixel length of the 96-dpi design at the pixel density of `dc`: across for index
// LOGPIXELSX, down for any other; unchanged before version 6.0 or without a context.
int Utl_ScaleForDpi(HDC dc, int value, int index);
// 1 when the full path (drive or network) names an existing folder; relative paths count as
// not accessible. The current directory is neither used nor changed.
int Utl_IsFolderAccessible(const WCHAR* path);
int Utl_CreateFolderPath(const WCHAR* path);
int Utl_CanWriteMachineKey();
