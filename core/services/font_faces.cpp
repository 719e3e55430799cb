// The font face list. A face is reported once per character set and may be reported by more
// than one family, so each full name is looked for before it is added. Names are counted in a
// 16-bit total that the dialog sizes its buffer by; the list stops growing before it wraps.
#include "core/services/font_faces.h"

#include <string_view>

#include "core/services/sheet_services.h"

namespace {

// The full name field may fill its 64 characters without a terminator.
std::u16string_view FullNameOf(const LOGFONTW* font) {
    const WCHAR* name = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
    size_t length = 0;
    while (length < LF_FULLFACESIZE && name[length] != 0)
        ++length;
    return {name, length};
}

}  // namespace

int CALLBACK Sys_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW* /*metrics*/,
                                    DWORD fontType, LPARAM list) {
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    auto* faces = reinterpret_cast<FontFaceList*>(list);
    return EnumFontFamiliesW(faces->dc, font->lfFaceName, Sys_EnumFontFaceProc, list);
}

int CALLBACK Sys_EnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW* /*metrics*/,
                                  DWORD fontType, LPARAM list) {
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    auto* faces = reinterpret_cast<FontFaceList*>(list);
    const std::u16string_view name = FullNameOf(font);
    FontFaceNode** tail = &faces->first;
    for (; *tail; tail = &(*tail)->next) {
        if (name == (*tail)->name) return 1;
    }
    const DWORD bytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    if (faces->totalBytes + bytes > 0xFFFF) return 0;

    auto* node = static_cast<FontFaceNode*>(GlobalAlloc(GPTR, sizeof(FontFaceNode)));
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    if (!node || !copy) {
        GlobalFree(node);
        GlobalFree(copy);
        faces->success = 0;
        return 0;
    }
    name.copy(copy, name.size());
    node->name = copy;
    *tail = node;
    faces->totalBytes = static_cast<WORD>(faces->totalBytes + bytes);
    ++faces->count;
    return 1;
}

void Sys_FreeFontFaceList(FontFaceList** list) {
    if (!list || !*list) return;
    FontFaceList* faces = *list;
    for (FontFaceNode* node = faces->first; node;) {
        FontFaceNode* next = node->next;
        GlobalFree(node->name);
        GlobalFree(node);
        node = next;
    }
    faces->count = 0;
    faces->first = nullptr;
    Utl_FreeIfSet(&faces->attached);
    if (faces->attachedSecond) GlobalFree(faces->attachedSecond);
    GlobalFree(faces);
    *list = nullptr;
}
