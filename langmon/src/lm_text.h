// Small text, memory and model-mask helpers that every topic of the monitor uses. Every text
// they give is a block of the monitor's heap, owned by the caller and freed with Lm_FreeBlock.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lm {

char* Lm_DupText(const char* text);
LPWSTR Lm_DupWideText(LPCWSTR text);
// Replaces *owned by a new block holding it followed by text; FALSE, *owned unchanged, for no
// text or no memory.
BOOL Lm_AppendText(char** owned, const char* text);
char* Lm_WideToAnsi(LPCWSTR text);
LPWSTR Lm_Utf8ToWide(const char* text);
const char* Lm_FindChar(const char* text, char byte);
// Compares exactly count bytes, zeros included.
int Lm_CompareBytes(const void* a, const void* b, size_t count);

// A model mask: each supported printer model owns bits of a 64-bit set.
uint32_t Lm_ModelMaskIntersects(uint64_t a, uint64_t b);
uint32_t Lm_ModelMaskDiffers(uint64_t a, uint64_t b);
void Lm_SetModelMask(uint64_t* place, uint64_t value);

}  // namespace lm
