// The colour-adjustment preview (control 1282): the resource module's preview bitmap 373 drawn
// through a colour table that follows the brightness, saturation and contrast settings. The
// bitmap stays locked while its page is active; each paint adjusts a copy of its colour table
// and builds a fresh bitmap from it.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/picture_table.h"

inline constexpr int kAdjustPreviewBitmap = 373;
inline constexpr int kMaxPreviewColours = 256;

// Held in the SheetState while the page is active.
struct AdjustPreviewData {
    HGLOBAL resource;             // the locked resource bitmap
    const BITMAPINFOHEADER* dib;  // the resource's DIB
    DWORD dibSize;                // bytes of the locked resource
    std::vector<BYTE> copy;       // its header and colour table, adjusted at each paint
    int colours;                  // entries of the colour table
};

// {group type 0-3, first palette index, last palette index}.
struct AdjustGroup {
    int type;
    int first;
    int last;
};

// The adjustment settings of one group and the colour mode.
struct AdjustValues {
    SHORT brightness;
    SHORT saturation;
    SHORT contrast;
    WORD colourMode;  // 270; 1 is monochrome
};

// Group types: the DDMIDs of brightness, saturation and contrast.
inline constexpr int kAdjustGroupTypes = 4;
inline constexpr WORD kAdjustGroupSettings[kAdjustGroupTypes][3] = {
    {0x0113, 0x0117, 0x011b},
    {0x0114, 0x0118, 0x011c},
    {0x0115, 0x0119, 0x011d},
    {0x0112, 0x0116, 0x011a},
};

// Adjusts entries first..last of `target` from the same entries of `source` (never from earlier
// adjustments); entries outside the range, and past `colours`, are left alone.
void Pic_AdjustPaletteRange(const RGBQUAD* source, RGBQUAD* target, int colours, int first,
                            int last, const AdjustValues& values);
// A provider status: 0, 3 a setting cannot be read, 6 a group type outside 0-3.
WORD Pic_ReadAdjustGroup(BYTE* settings, BYTE* printerData, int type, AdjustValues* values);
WORD Pic_ApplyAdjustGroup(AdjustPreviewData* data, BYTE* settings, BYTE* printerData,
                          const AdjustGroup& group);

// The groups a paint applies: three when 1314 is 1 (per-object adjustment), else one.
std::vector<AdjustGroup> Pic_AdjustGroupsFor(LONG perGroup);

// True with the colour count and the bytes of header, colour table and pixel rows when all of
// them lie inside the `size` bytes of the DIB and it is paletted with 1 to 256 colours.
bool Pic_MeasurePreviewDib(const BITMAPINFOHEADER* dib, DWORD size, int* colours, DWORD* copyBytes);
// Status 0 with new data, 5 when the bitmap is missing or its header and colour table do not fit
// its resource, 2 out of memory. (Pic_LoadAdjustPreviewBase keeps what this makes in the
// SheetState, Pic_FreeAdjustPreview frees it there; device_picture_port.h.)
WORD Pic_MakeAdjustPreview(HINSTANCE resources, AdjustPreviewData** data);
void Pic_FreeAdjustPreviewData(AdjustPreviewData* data);
