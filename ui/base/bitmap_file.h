// A watermark's bitmap file read into a packed DIB: one zero-initialised global block (fixed,
// so the handle is its memory) holding a 40-byte BITMAPINFOHEADER, the colour table in 4-byte
// entries and the pixel rows. The
// preview and the printed page take the same block. The file is named by the job's settings, so
// it is outside input: every header field is checked, sizes are counted in 64 bits under a cap,
// and no loop reaches past the block.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The largest pixel block taken (an A4 page at 600 dpi in 24 bits is about 100 MiB).
inline constexpr uint64_t kMaxDibBitsBytes = 256u << 20;
// Pieces in which the pixel rows are read.
inline constexpr DWORD kDibReadPieceBytes = 32768;

// Why a read gave no block, or what it noted on the way: the string shown to the user.
inline constexpr UINT kDibNoteNone = 0;
inline constexpr UINT kDibNoteHeaderUnreadable = 9363;  // short file, a header refused
inline constexpr UINT kDibNoteNotBitmapFile = 9364;     // missing, or no "BM" at its start

// The bytes a reader takes from: a file or, for the fuzz target and tests, memory.
class DibSource {
  public:
    virtual ~DibSource() = default;
    // Up to `count` bytes at the current position; the number read.
    virtual DWORD Read(BYTE* buffer, DWORD count) = 0;
    virtual bool SeekTo(uint64_t position) = 0;
    virtual uint64_t Position() = 0;
    virtual uint64_t Size() = 0;
};

// The colour count of a 12-byte or 40-byte header (its first field tells which).
WORD Wmk_GetDibColourCount(const BITMAPINFOHEADER* header);
// The colour table's size in bytes: 3 a colour behind a 12-byte header, 4 otherwise.
WORD Wmk_GetDibColourTableSize(const BITMAPINFOHEADER* header);
// The 40-byte header of a packed DIB, its image size filled when it was 0; 0 for no block.
int Wmk_GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* header);
// Grey as the loader and preview make it: ((red + blue) x 85 + green x 86) >> 8.
BYTE Wmk_GreyOf(BYTE red, BYTE green, BYTE blue);

// Reads a packed DIB from `source`. `grey` turns the colour table, and a 24-bit image without
// one, grey (the output is black and white). `note` receives kDibNoteNotBitmapFile when the
// bytes lacked "BM" (then read as a packed DIB all the same) or the reason of a null answer.
HGLOBAL Wmk_ReadDib(DibSource* source, BOOL grey, UINT* note);
HGLOBAL Wmk_ReadDibFromBytes(const BYTE* bytes, size_t size, BOOL grey, UINT* note);
// The same over a file opened for reading only, without any box.
HGLOBAL Wmk_ReadDibFromFile(const WCHAR* fileName, BOOL grey, UINT* note);
// `count` bytes read in pieces of at most kDibReadPieceBytes; `count` when all came, else 0.
DWORD Wmk_ReadFileChunked(HANDLE file, void* buffer, DWORD count);

// The reader with its warning boxes, as the preview (an owner) and the printed page (none: the
// failure is traced and no box shown) use it. A warning for the file named last is not shown
// again. The caller frees the block with GlobalFree.
HGLOBAL Wmk_LoadBitmapFile(const WCHAR* fileName, HWND owner, BOOL grey);
// Stretches the block onto `dc`; with no block the destination is filled by PatBlt with `rop`.
int Wmk_DrawDib(HDC dc, int x, int y, int width, int height, HGLOBAL block, int xSource,
                int ySource, int sourceWidth, int sourceHeight, DWORD rop);
// Forgets the file name last warned about (a new sheet or a test starts afresh).
void Wmk_ForgetWarnedFile();
