// The font substitution dialog's face list: the system's TrueType faces with the device font
// each is replaced by, the model's device fonts, and the printer's table being edited.
#pragma once

#include <windows.h>

#include "ui/sheet/font_list.h"
#include "ui/sheet/message_context.h"

struct ModelHandle;

// Told when the printer's table could not be stored.
inline constexpr int kFontTableNotStored = 268;

struct FontSubFace {
    WCHAR name[LF_FACESIZE];
    WORD index;  // 0 no substitute, n the n-th device font
};

// Zero-filled global blocks; Pg_FontSubFreeList frees all of it.
struct FontSubList {
    WCHAR* table;  // the printer's FontSubTable
    int faceCount;
    FontSubFace* faces;
    int deviceFontCount;
    WCHAR (*deviceFonts)[kModelFontNameChars];
    WCHAR noSubstitute[kModelFontNameChars];
};

// The faces of the system, each once, matched against the printer's table (stored, else the
// model's); none when anything cannot be had.
FontSubList* Pg_FontSubBuildList(ModelHandle* model, HANDLE printer);
// Each face's index: its substitute's position among the device fonts, 0 when it is none.
void Pg_FontSubMatch(FontSubList* list);
// The face of `row` gets device font `index` (0 none) in the table; 1 done.
int Pg_FontSubApply(FontSubList* list, int row, WORD index);
// The index a double click steps to: the next device font, after the last none.
WORD Pg_FontSubNextIndex(const FontSubList* list, WORD index);
void Pg_FontSubFreeList(FontSubList* list);

INT_PTR Pg_FontSubList(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_FontSubCombo(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_FontSubOk(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_FontSubCancel(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_FontSubDefaults(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
