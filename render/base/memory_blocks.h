// The global memory blocks the renderer keeps for a document's objects: growth that keeps the
// front of a block, and a free that takes the null of an object never made.
#pragma once

#include <windows.h>

// A new zeroed block with the first min(old, new) bytes; the old one is freed. Null, and the
// old block untouched, when memory is short.
void* Rdr_ReallocBlock(void* block, SIZE_T oldSize, SIZE_T newSize);
void Rdr_FreeIfSet(void* block);
