// The rows of one image as ReadImage blocks of at most 350,000 raw bytes, each compressed by the
// image's method when the first block shows that the method pays. BeginImage and EndImage are
// the caller's.
#pragma once

#include <windows.h>

struct XlStream;

constexpr DWORD kImageBlockLimit = 350000;

// The methods of an image; the stream's CompressMode of each is in xl_vocabulary.h.
enum ImageBandMethod : WORD {
    kBandNone = 0,
    kBandDeltaRow = 1,
    kBandRunLength = 2,
};

// The working record of one image.
struct ImageBandState {
    LONG cursorX;
    LONG cursorY;
    BYTE colorMapping;
    BYTE colorSpace;
    BYTE colorDepth;
    WORD method;      // ImageBandMethod; becomes kBandNone when the first block does not shrink
    DWORD startLine;  // of the current block
    DWORD blockRows;  // in the current block
    DWORD paddedRow;  // row bytes with the pad to a multiple of 4
    DWORD rawSize;    // of the current block
    DWORD compressedSize;  // of the current block
    WORD padBytes;         // 0 to 3
    WORD padEncodedSize;   // run length of one row's pad
};

// Sends `rows` rows of `rowBytes` bytes each, stored one after the other in `pixels`. 1 done,
// 0 when memory for the raw block is missing or a write fails.
int Gfx_SendImageBands(XlStream* xl, DWORD rowBytes, DWORD rows, ImageBandState* state,
                       const BYTE* pixels);
