// What the private heaps of the layer show a test: how many are alive, and a switch that makes
// HeapCreate or a later private-heap allocation fail as it would when memory runs out, so that
// a caller's clean-up after each failure can be walked.
#pragma once

#include <cstddef>

namespace plat {

size_t LivePrivateHeaps();
// The size of the live block of any heap (the process heap, which GlobalAlloc and LocalAlloc
// serve too, or a private one) that starts at `block`; false for an address that starts none.
bool HeapBlockSize(const void* block, size_t* size);
// The blocks of a heap not yet freed, so that a test sees an owner free everything it held.
size_t LiveHeapBlocks(void* heap);
// While set, HeapCreate answers null with ERROR_NOT_ENOUGH_MEMORY.
void SetHeapCreateFailure(bool fails);
// The next `allowed` allocations from private heaps succeed and the one after them fails; a
// negative count switches the failure off. ResetAll switches both off.
void FailPrivateHeapAllocationAfter(int allowed);
// The same for GlobalAlloc and LocalAlloc.
void FailGlobalAllocationAfter(int allowed);

}  // namespace plat
