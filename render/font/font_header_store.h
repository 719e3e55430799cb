// The TrueType font headers of a job. Every page downloads its fonts afresh, header first, and
// a face's header is the same bytes on every page; it is built on the face's first page and
// answered from here after that, as long as the font file's tables still hold those bytes.
#pragma once

#include <windows.h>

#include <vector>

#include "render/font/truetype_subset.h"

struct FontHeaderStore;

// The job keeps at most this many headers; the least recently used goes first.
inline constexpr size_t kStoredFontHeaders = 16;

// The header Fnt_BuildTrueTypeHeader makes of these arguments, from the store (created on first
// use) or built and stored. 0 with `*header` valid until the store's next call, -1 when the
// header cannot be built or memory runs out.
int Fnt_StoredTrueTypeHeader(FontHeaderStore** store, const TrueTypeFontInfo& info, WORD capacity,
                             bool withMetrics, const std::vector<BYTE>** header);
// The number of headers held; 0 without a store.
size_t Fnt_StoredHeaderCount(const FontHeaderStore* store);
void Fnt_FreeHeaderStore(FontHeaderStore** store);
