// The font substitution table: which printer-resident device font replaces a TrueType face.
// Pairs of zero-terminated UTF-16 strings (face name, device font name) ended by one empty
// string; an empty table is a single zero. Defaults come from the model's device fonts; the
// printer's own table is chunked printer data "FontSubTable".
#pragma once

#include <windows.h>

#include "core/model/model_file.h"

// Tables handed out are new zero-filled global-heap blocks that the caller frees (GlobalFree).

// The model's table: each face name of each device font, paired with that font's name; none
// when a record or name cannot be read or memory runs out.
WCHAR* Prd_BuildFontSubTable(ModelHandle* model);
// The device font name of the first pair whose face name equals `faceName` exactly, pointing
// into the table; none when absent.
const WCHAR* Prd_FindFontSub(const WCHAR* table, const WCHAR* faceName);
// A new table with the pair's device font name replaced by `deviceFont`, the pair removed (no
// device font given) or the pair appended (face not present). None for a missing table, an
// empty face name, a new pair longer than 152 bytes or no memory; the input stays unchanged.
WCHAR* Prd_EditFontSub(const WCHAR* table, const WCHAR* faceName, const WCHAR* deviceFont);

// The stored table; none when none is stored or the stored bytes do not form a table.
WCHAR* Prd_ReadFontSubTable(HANDLE printer);
// The stored table, else the one built from the printer's model.
WCHAR* Prd_LoadFontSubTable(HANDLE printer);
// 1 when every chunk and the size were written.
int Prd_WriteFontSubTable(HANDLE printer, const void* reserved, const WCHAR* table);
// 1 when a valid table is stored already (left untouched) or the model's table was written.
int Prd_InitFontSubTable(HANDLE printer, const void* reserved, ModelHandle* model);
