// The job's TrueType font headers, most recently used first. A stored header is answered only
// when its tables are byte for byte those of the font file at hand, so a face whose file changed
// or a different face at the same address never gets another's header.
#include "render/font/font_header_store.h"

#include <list>
#include <new>

struct FontHeaderStore {
    std::list<std::vector<BYTE>> headers;
};

int Fnt_StoredTrueTypeHeader(FontHeaderStore** store, const TrueTypeFontInfo& info, WORD capacity,
                             bool withMetrics, const std::vector<BYTE>** header) {
    if (!store || !header) return -1;
    if (!*store) {
        *store = new (std::nothrow) FontHeaderStore;
        if (!*store) return -1;
    }
    std::list<std::vector<BYTE>>& headers = (*store)->headers;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (!Fnt_HeaderMatches(info, capacity, withMetrics, *it)) continue;
        headers.splice(headers.begin(), headers, it);
        *header = &headers.front();
        return 0;
    }
    try {
        std::vector<BYTE> built;
        if (Fnt_BuildTrueTypeHeader(info, capacity, withMetrics, &built) != 0) return -1;
        if (headers.size() >= kStoredFontHeaders) headers.pop_back();
        headers.push_front(std::move(built));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    *header = &headers.front();
    return 0;
}

size_t Fnt_StoredHeaderCount(const FontHeaderStore* store) {
    return store ? store->headers.size() : 0;
}

void Fnt_FreeHeaderStore(FontHeaderStore** store) {
    if (!store) return;
    delete *store;
    *store = nullptr;
}
