// The list of TrueType face names a device context can use, for the font choices of the
// property sheets: collected by a family callback and a face callback of EnumFontFamiliesW,
// each full name once, and freed with the buffers the dialog attaches to the list.
#pragma once

#include <windows.h>

#include <cstddef>

struct FontFaceNode {
    FontFaceNode* next;
    WCHAR* name;
};

// A zero-filled global-heap block; the dialog sets the device context and the success flag
// (1) before the enumeration and keeps the pointer to the list in its own state.
struct FontFaceList {
    HDC dc;               // the context whose families are enumerated
    WORD count;           // names in the list
    FontFaceNode* first;  // in the order the faces were found
    HGLOBAL attached;     // buffers the dialog attaches, freed with the list
    void* reserved;
    HGLOBAL attachedSecond;
    DWORD success;    // cleared when memory ran out
    WORD totalBytes;  // all names with their terminators
};
#if defined(__LP64__)
static_assert(sizeof(FontFaceList) == 56 && offsetof(FontFaceList, count) == 8);
static_assert(offsetof(FontFaceList, first) == 16 && offsetof(FontFaceList, attached) == 24);
static_assert(offsetof(FontFaceList, attachedSecond) == 40);
static_assert(offsetof(FontFaceList, success) == 48 && offsetof(FontFaceList, totalBytes) == 52);
static_assert(sizeof(FontFaceNode) == 16);
#endif

// Family callback, lParam the list: enumerates the faces of each TrueType family with
// Sys_EnumFontFaceProc and answers what that enumeration answers; other families are skipped.
int CALLBACK Sys_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                    DWORD fontType, LPARAM list);
// Face callback, lParam the list: appends a TrueType face's full name unless the list holds it
// already (exact comparison). Answers 0, ending the enumeration, when memory runs out (the
// success flag is then cleared) or when the names would no longer fit the 16-bit total.
int CALLBACK Sys_EnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                                  LPARAM list);
// Frees the nodes, their names, the attached buffers and the list, and clears the dialog's
// pointer to it.
void Sys_FreeFontFaceList(FontFaceList** list);
