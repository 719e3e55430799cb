// The image spool and the band buffer of a document.
#include "render/image/image_spool.h"

#include <new>

// Creates and frees the document's image spool and band buffer; a spool is handed out only once
// its temporary file is set up, and freeing it nulls the caller's pointer, so a second free does
// nothing.
int Gfx_CreateImageSpool(ImageSpool** spool, LONG setting, HMODULE resourceModule) {
    if (!spool) return -1;
    *spool = new (std::nothrow) ImageSpool{};
    if (!*spool) return -2;
    (*spool)->mode = setting == 0 ? kSpoolUncompressed : setting == 2 ? kSpoolJpeg : kSpoolDeltaRow;
    if (Out_TempFileInit(&(*spool)->file, 0, resourceModule) != 0) {
        delete *spool;
        *spool = nullptr;
        return -1;
    }
    return 0;
}

int Gfx_FreeImageSpool(ImageSpool** spool) {
    if (!spool || !*spool) return 0;
    // The file goes first because its state lives inside the spool.
    if (Out_TempFileIsOpen(&(*spool)->file) == 1) Out_TempFileDelete(&(*spool)->file);
    delete *spool;
    *spool = nullptr;
    return 0;
}

BandBuffer* Gfx_CreateBandBuffer() {
    return new (std::nothrow) BandBuffer{};
}

void Gfx_FreeBandBuffer(BandBuffer* buffer) {
    if (!buffer) return;
    delete[] buffer->data;
    delete buffer;
}
