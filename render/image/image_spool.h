// The document's image objects beside the queue: the spool mode that says which compressions
// images may use, with the temporary file that stages JPEG output, and the buffer that turned
// images are built in.
#pragma once

#include <windows.h>

#include "render/output/spool_temp_file.h"

enum ImageSpoolMode : BYTE {
    kSpoolUncompressed = 1,
    kSpoolJpeg = 4,
    kSpoolDeltaRow = 7,  // run length for grey and 1-bit images
};

struct ImageSpool {
    SpoolTempFile file;
    BYTE mode;  // ImageSpoolMode
};

struct BandBuffer {
    DWORD size;
    BYTE* data;
};

// The mode from the compression setting: 0 none, 2 JPEG, any other delta row. 0; -1 without a
// place for it or when the temporary file cannot be set up; -2 when memory is short.
int Gfx_CreateImageSpool(ImageSpool** spool, LONG setting, HMODULE resourceModule);
// Deletes the temporary file when open and frees the spool. 0.
int Gfx_FreeImageSpool(ImageSpool** spool);
BandBuffer* Gfx_CreateBandBuffer();
void Gfx_FreeBandBuffer(BandBuffer* buffer);
