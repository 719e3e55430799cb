// Global memory blocks. A block is replaced only once its successor exists, so a failed growth
// leaves the caller with what it had.
#include "render/base/memory_blocks.h"

#include <cstring>

void* Rdr_ReallocBlock(void* block, SIZE_T oldSize, SIZE_T newSize) {
    void* grown = GlobalAlloc(GPTR, newSize);
    if (!grown) return nullptr;
    if (block) {
        std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
        GlobalFree(block);
    }
    return grown;
}

void Rdr_FreeIfSet(void* block) {
    if (block) GlobalFree(block);
}
