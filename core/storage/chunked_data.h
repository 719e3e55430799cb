// Chunked printer data: a binary value too large for one printer-data value, stored as a DWORD
// size value and numbered REG_BINARY chunks ("<base>1" .. "<base>N", 768 bytes each, the last
// one the rest, N at most 99). The size value is written last and chunks are checked against
// it on read, so a value whose chunks disagree with its size is never handed out.
#pragma once

#include <windows.h>

inline constexpr DWORD kChunkBytes = 768;
inline constexpr DWORD kMaxChunks = 99;
inline constexpr DWORD kMaxChunkedBytes = kChunkBytes * kMaxChunks;  // 76,032

// The indexed values and their names.
enum PrinterDataIndex : int {
    kPrdFontSubTable = 0,
    kPrdSysTTFontList = 1,
    kPrdPrinterData = 2,
    kPrdUserSettingInfo = 3,
    kPrdPaperMarginArray = 4,
};

// 1 when every chunk and then the size value were written. A failed write puts back the chunks
// it had overwritten, so the value stored before stays readable.
int Prd_WriteChunkedData(HANDLE printer, const BYTE* data, DWORD length, const WCHAR* baseName,
                         const WCHAR* sizeName);
// 1 with a new zeroed global-heap block the caller frees; 0 (and no block) when the value is
// missing or its chunks do not match its size.
int Prd_ReadChunkedData(HANDLE printer, BYTE** data, DWORD* length, const WCHAR* baseName,
                        const WCHAR* sizeName);

// The same by index; 0 for another index, no printer or a length of 0.
int Prd_WriteIndexedData(HANDLE printer, const BYTE* data, DWORD length, int index);
// Without a buffer: the stored length, 1. With one: 1 when the value was read whole; 0 with a
// length of 0 for a missing value or a buffer too small, or with the bytes read so far when a
// chunk is missing or does not match the size.
int Prd_ReadIndexedData(HANDLE printer, int index, BYTE* buffer, DWORD* length);
// The whole value in a new global-heap block, as Prd_ReadChunkedData; 0 for another index.
// Its size value is read once, so the value is never refused for having grown in between.
int Prd_ReadIndexedDataAlloc(HANDLE printer, int index, BYTE** data, DWORD* length);
// 1 when the value is gone or was never there.
int Prd_DeleteIndexedData(HANDLE printer, int index);
