// The colour-adjustment preview. Each group of settings adjusts its own range of the colour
// table through the core's colour matrix, starting from the resource's colours every time, so
// a paint shows the current settings and nothing of the paint before.
#include "ui/pictures/adjust_preview.h"

#include <cstring>
#include <new>

#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/settings/colour_adjust.h"
#include "core/settings/settings_access.h"
#include "setting_ids.h"
#include "ui/sheet/sheet_queries.h"

namespace {

constexpr WORD kMonochrome = 1;

// Three groups by object kind when the adjustment is per group, else one over all colours.
constexpr AdjustGroup kPerGroup[] = {{2, 2, 97}, {0, 98, 113}, {1, 114, 127}};
constexpr AdjustGroup kWhole[] = {{3, 2, 127}};

// Colour count of a DIB header: its own, else 2 to the power of its depth up to 8 bits.
int ColourCount(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed) return static_cast<int>(h.biClrUsed);
    return h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
}

bool ReadShort(WORD ddmid, BYTE* settings, BYTE* printerData, SHORT* out) {
    LONG value = 0;
    if (Ddm_GetInt(ddmid, settings, printerData, &value) != 1) return false;
    *out = static_cast<SHORT>(value);
    return true;
}

// The copy as a DIB header with its colour table.
BITMAPINFOHEADER* Header(AdjustPreviewData* data) {
    return reinterpret_cast<BITMAPINFOHEADER*>(data->copy.data());
}
RGBQUAD* CopyTable(AdjustPreviewData* data) {
    return reinterpret_cast<RGBQUAD*>(data->copy.data() + Header(data)->biSize);
}
const RGBQUAD* ResourceTable(const AdjustPreviewData* data) {
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(data->dib) +
                                            data->dib->biSize);
}

struct TableOwner {
    PictureTable table = nullptr;
    ~TableOwner() { Pic_FreeBitmapTable(table); }
};

}  // namespace

void Pic_AdjustPaletteRange(const RGBQUAD* source, RGBQUAD* target, int colours, int first,
                            int last, const AdjustValues& values) {
    if (!source || !target) return;
    if (first < 0) first = 0;
    if (last >= colours) last = colours - 1;
    const bool grey = values.colourMode == kMonochrome;
    const int saturation = grey ? 0 : values.saturation;
    ColorMatrix matrix{};
    const bool adjust = values.brightness != 0 || saturation != 0 || values.contrast != 0;
    if (adjust) Adj_BuildColorMatrix(&matrix, values.brightness, saturation, values.contrast);
    for (int i = first; i <= last; ++i) {
        // Colour tables hold blue, green, red: the pixel order the matrix takes.
        BYTE pixel[3] = {source[i].rgbBlue, source[i].rgbGreen, source[i].rgbRed};
        if (adjust) Adj_ApplyColorMatrix(&matrix, pixel, pixel, 1);
        if (grey) {
            BYTE g = 0;
            Sys_RgbToGrayRows(pixel, &g, 1, 1);
            pixel[0] = pixel[1] = pixel[2] = g;
        }
        target[i].rgbBlue = pixel[0];
        target[i].rgbGreen = pixel[1];
        target[i].rgbRed = pixel[2];
    }
}

WORD Pic_ReadAdjustGroup(BYTE* settings, BYTE* printerData, int type, AdjustValues* values) {
    if (!values) return kPictureNullArgument;
    if (type < 0 || type >= kAdjustGroupTypes) return kPictureFailed;
    const WORD* ids = kAdjustGroupSettings[type];
    LONG mode = 0, quality = 0;
    if (!ReadShort(ids[0], settings, printerData, &values->brightness) ||
        !ReadShort(ids[1], settings, printerData, &values->saturation) ||
        !ReadShort(ids[2], settings, printerData, &values->contrast) ||
        Ddm_GetInt(setting::kColorMode, settings, printerData, &mode) != 1 ||
        Ddm_GetInt(setting::kImageMode, settings, printerData, &quality) != 1)
        return kPictureSettingUnreadable;
    values->colourMode = static_cast<WORD>(mode);
    return kPictureBuilt;
}

WORD Pic_ApplyAdjustGroup(AdjustPreviewData* data, BYTE* settings, BYTE* printerData,
                          const AdjustGroup& group) {
    if (!data) return kPictureNullArgument;
    AdjustValues values{};
    const WORD read = Pic_ReadAdjustGroup(settings, printerData, group.type, &values);
    if (read != kPictureBuilt) return read;
    Pic_AdjustPaletteRange(ResourceTable(data), CopyTable(data), data->colours, group.first,
                           group.last, values);
    return kPictureBuilt;
}

std::vector<AdjustGroup> Pic_AdjustGroupsFor(LONG perGroup) {
    if (perGroup == 1) return {std::begin(kPerGroup), std::end(kPerGroup)};
    return {std::begin(kWhole), std::end(kWhole)};
}

// The header, the colour table and the pixel rows must lie inside the locked resource: they are
// copied, and the copy is what the palette and the bitmap are made from at every paint. Only a
// paletted picture (1, 4 or 8 bits) has colours to adjust, and a table of none or of more than
// 256 colours makes no palette.
bool Pic_MeasurePreviewDib(const BITMAPINFOHEADER* dib, DWORD size, int* colours,
                           DWORD* copyBytes) {
    if (!dib || !colours || !copyBytes) return false;
    if (size < sizeof(BITMAPINFOHEADER) || dib->biSize < sizeof(BITMAPINFOHEADER) ||
        dib->biSize > size)
        return false;
    if (dib->biBitCount != 1 && dib->biBitCount != 4 && dib->biBitCount != 8) return false;
    if (dib->biClrUsed > static_cast<DWORD>(kMaxPreviewColours)) return false;
    const int count = ColourCount(*dib);
    const DWORD headerBytes = dib->biSize + static_cast<DWORD>(count) * sizeof(RGBQUAD);
    if (count <= 0 || headerBytes > size) return false;
    const unsigned long long width =
        dib->biWidth > 0 ? static_cast<unsigned long long>(dib->biWidth) : 0;
    const unsigned long long height =
        dib->biHeight < 0 ? 0ull - static_cast<long long>(dib->biHeight) : dib->biHeight;
    const unsigned long long rowBytes = (width * dib->biBitCount + 31) / 32 * 4;
    // Divided, not multiplied: a huge height times the row cannot wrap past the check.
    if (rowBytes == 0 || height == 0 || height > (size - headerBytes) / rowBytes) return false;
    *colours = count;
    *copyBytes = headerBytes + static_cast<DWORD>(rowBytes * height);
    return true;
}

WORD Pic_MakeAdjustPreview(HINSTANCE resources, AdjustPreviewData** data) {
    if (!data) return kPictureNullArgument;
    *data = nullptr;
    HGLOBAL resource = nullptr;
    DWORD size = 0;
    const BITMAPINFOHEADER* dib =
        Pic_LockBitmapResource(resources, kAdjustPreviewBitmap, &resource, &size);
    if (!dib) return kPictureMissing;
    int colours = 0;
    DWORD copyBytes = 0;
    if (!Pic_MeasurePreviewDib(dib, size, &colours, &copyBytes)) {
        Pic_FreeBitmapResource(resource);
        return kPictureMissing;
    }
    auto* made = new (std::nothrow) AdjustPreviewData{resource, dib, size, {}, colours};
    if (!made) {
        Pic_FreeBitmapResource(resource);
        return kPictureNoMemory;
    }
    try {
        made->copy.assign(reinterpret_cast<const BYTE*>(dib),
                          reinterpret_cast<const BYTE*>(dib) + copyBytes);
    } catch (const std::bad_alloc&) {
        Pic_FreeAdjustPreviewData(made);
        return kPictureNoMemory;
    }
    // The copy says how many colours it holds, whatever the resource left at 0.
    Header(made)->biClrUsed = static_cast<DWORD>(colours);
    *data = made;
    return kPictureBuilt;
}

void Pic_FreeAdjustPreviewData(AdjustPreviewData* data) {
    if (!data) return;
    Pic_FreeBitmapResource(data->resource);
    delete data;
}

WORD Pic_LoadAdjustPreviewBase(HINSTANCE resources, SheetState* state) {
    if (!state) return kPictureNullArgument;
    if (state->colourPreview) return kPictureBuilt;
    AdjustPreviewData* data = nullptr;
    const WORD made = Pic_MakeAdjustPreview(resources, &data);
    if (made != kPictureBuilt) return made;
    state->colourPreview = data;
    return kPictureBuilt;
}

void Pic_FreeAdjustPreview(SheetState* state) {
    if (!state) return;
    Pic_FreeAdjustPreviewData(static_cast<AdjustPreviewData*>(state->colourPreview));
    state->colourPreview = nullptr;
}

WORD Pic_AdjustPreviewProvider(HINSTANCE, HWND dialog, int, PictureTable* table,
                               HPALETTE* palette) {
    if (!dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetWindowSettings(dialog, &settings, &printerData) || !settings)
        return kPictureFailed;
    // Painted only while its page holds the data.
    auto* data = static_cast<AdjustPreviewData*>(state->colourPreview);
    if (!data) return kPictureFailed;
    LONG perGroup = 0;
    if (Ddm_GetInt(setting::kAdjustPerGroup, settings, printerData, &perGroup) != 1)
        return kPictureSettingUnreadable;
    for (const AdjustGroup& group : Pic_AdjustGroupsFor(perGroup)) {
        const WORD applied = Pic_ApplyAdjustGroup(data, settings, printerData, group);
        if (applied != kPictureBuilt) return applied;
    }
    const BITMAPINFOHEADER* header = Header(data);
    if (!*palette) *palette = Pic_CreateDibPalette(header, static_cast<DWORD>(data->copy.size()));
    if (!*palette) return kPictureFailed;
    const BYTE* bits =
        data->copy.data() + header->biSize + static_cast<DWORD>(data->colours) * sizeof(RGBQUAD);
    HBITMAP bitmap = Pic_CreateBitmapViaPalette(dialog, header, bits, *palette);
    if (!bitmap) return kPictureFailed;
    TableOwner built;
    built.table = Pic_NewSingleTable(bitmap);
    if (!built.table) {
        DeleteObject(bitmap);
        return kPictureNoMemory;
    }
    *table = built.table;
    built.table = nullptr;
    return kPictureBuilt;
}
