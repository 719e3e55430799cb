// Option lists: the choices of one setting built from its feature handler or from the model's
// feature and item records, with icons made from the items' pictures, paper items relabelled
// with the user-defined sizes they stand for, and the accessors the property sheets read.
#pragma once

#include <windows.h>

#include "core/settings/feature_defaults.h"
#include "core/settings/option_list.h"

struct ModelHandle;

// Unit flags of paper texts: [0] inch display, [1] one decimal digit instead of two.
OptionList* Opt_BuildList(HANDLE printer, ModelHandle* model, WORD ddmid, HMODULE resources,
                          WORD requesterValue, const WCHAR* const* names, void* container,
                          void* printerRecord, const int unitFlags[2]);
// The list with its header only; for the stamp name the stored names come back in
// *stampNames (a global block the caller frees; null otherwise).
OptionList* Opt_CreateList(HANDLE printer, ModelHandle* model, WORD ddmid, HMODULE resources,
                           WORD requesterValue, void* container, void* printerRecord,
                           const DefaultEntry** entry, WCHAR** stampNames);
int Opt_FillHeader(ModelHandle* model, WORD ddmid, HMODULE resources, OptionList* list,
                   const DefaultEntry* entry, WORD requesterValue, const WCHAR* stampNames);
int Opt_FillItems(ModelHandle* model, WORD ddmid, OptionList* list, HMODULE resources,
                  const DefaultEntry* entry, const WCHAR* const* names, const WCHAR* stampNames,
                  void* container, void* printerRecord, const int unitFlags[2]);
int Opt_FreeList(OptionList* list);

// For handlers whose items are resource texts: the text is string (base id + item number) in
// the block's text buffer, the value goes into the block's slot. 1, or 0 when the string or
// the value cannot be had.
int Opt_SetItemFromResource(HandlerBlock* block, UINT baseId, WORD type, const void* value);

// Relabelling of paper items.
int Opt_LabelUserSizeItem(HMODULE resources, OptionList* list, void* container, void* printerRecord,
                          const int unitFlags[2]);
int Opt_LabelCustomPaperItems(HMODULE resources, OptionList* list, void* container,
                              void* printerRecord, const int unitFlags[2]);
int Opt_LabelTraySizeItem(HMODULE resources, OptionList* list, void* container, void* printerRecord,
                          const int unitFlags[2]);

// Accessors; each tolerates a missing list.
const WCHAR* Opt_GetName(const OptionList* list);
WORD Opt_GetStyle(const OptionList* list);
int Opt_SetStyle(OptionList* list, WORD style);
LONG Opt_GetCount(const OptionList* list);
OptionItem* Opt_GetItem(const OptionList* list, LONG n);
OptionItem* Opt_GetItemAt(const OptionList* list, LONG n);
const WCHAR* Opt_GetItemText(const OptionList* list, LONG n);
HICON Opt_GetItemIcon(const OptionList* list, LONG n);
HPALETTE Opt_GetItemPalette(const OptionList* list, LONG n);
// The first item whose text begins with `text` (case-sensitive), or null.
OptionItem* Opt_FindItemByText(const OptionList* list, const WCHAR* text);

// A picture is a BITMAPINFOHEADER or BITMAPCOREHEADER with its colour table and bits: the
// colour image above its mask, the header's height counting both. 1 with the icon (and for a
// 256-colour picture its palette), 0 when no icon can be made, which includes a picture wider
// or taller than the 32 x 32 mask, and one whose parts pass the end of its `size` bytes.
int Opt_CreateIconFromBitmap(HMODULE resources, const BYTE* picture, DWORD size, HICON* icon,
                             HPALETTE* palette);
inline constexpr int kIconMaskRows = 32;
inline constexpr int kIconMaskColumns = 32;
