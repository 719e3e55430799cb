// The device picture: the model's pictures that the settings call for, made into bitmaps over
// one shared palette and drawn in the model's order.
#include "ui/pictures/device_picture.h"

#include "ui/pictures/device_picture_model.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Frees a half-built table on every early return of the provider; a finished table is handed over
// by setting t.table to null first.
struct TableOwner {
    GrowingPictureTable t;
    ~TableOwner() { Pic_FreeBitmapTable(t.table); }
};

// Adds kDevicePictureGrowth entries, 10 to 15 for instance. GMEM_MOVEABLE lets the fixed block
// move when it cannot grow in place, and GMEM_ZEROINIT clears the added entries. On failure the
// old block stays valid, so the table is left as it was for its owner to free.
bool Grow(GrowingPictureTable* table) {
    const std::size_t room = table->room + kDevicePictureGrowth;
    HGLOBAL grown =
        GlobalReAlloc(table->table, room * sizeof(PictureEntry), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    table->table = static_cast<PictureTable>(grown);
    table->room = room;
    return true;
}

// A value outside the enumeration falls out of the switch and counts as kPictureFailed.
constexpr WORD StatusOf(DevicePictureRead read) {
    switch (read) {
        case DevicePictureRead::kCollected:
            return kPictureBuilt;
        case DevicePictureRead::kNullArgument:
            return kPictureNullArgument;
        case DevicePictureRead::kSettingUnreadable:
            return kPictureSettingUnreadable;
        case DevicePictureRead::kModelFailed:
            return kPictureModelFailed;
    }
    return kPictureFailed;
}

}  // namespace
WORD Pic_AppendDibToTable(HINSTANCE resources, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                          LONG x, LONG y, HPALETTE* palette, GrowingPictureTable* table) {
    if (!dib || !table || !table->table) return kPictureNullArgument;
    HBITMAP bitmap = nullptr;
    if (Pic_CreateBitmapFromDib(resources, window, dib, size, palette, &bitmap) != 0 || !bitmap)
        return kPictureBuilt;
    // One entry stays the terminator.
    if (table->used + 1 >= table->room && !Grow(table)) {
        // The bitmap is in no table yet, so nothing else would delete it.
        DeleteObject(bitmap);
        return kPictureNoMemory;
    }
    // With room 10 and 8 used, 9 is below 10: the entry goes to index 8 and the terminator to 9.
    // With 9 used, the table grows to 15 first.
    table->table[table->used++] = {bitmap, x, y};
    table->table[table->used] = {};
    return kPictureBuilt;
}

WORD Pic_DevicePictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette) {
    if (!dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    ModelHandle* model = Sht_GetWindowModel(dialog);
    if (!model || !Sht_GetWindowSettings(dialog, &settings, &printerData) || !settings)
        return kPictureFailed;
    std::vector<DevicePicturePart> parts;
    // The pictures are collected before any table exists, so a failed read leaves nothing to free
    // and *table null.
    const WORD read =
        StatusOf(Pic_CollectDevicePictures(model, controlId, settings, printerData, &parts));
    if (read != kPictureBuilt) return read;
    TableOwner built;
    // GPTR gives fixed, zeroed memory: the handle is itself the pointer, and the empty table
    // already ends at entry 0.
    built.t.table = static_cast<PictureTable>(
        GlobalAlloc(GPTR, kDevicePictureFirstRoom * sizeof(PictureEntry)));
    if (!built.t.table) return kPictureNoMemory;
    built.t.room = kDevicePictureFirstRoom;
    for (const DevicePicturePart& part : parts) {
        const WORD appended = Pic_AppendDibToTable(
            resources, dialog, reinterpret_cast<const BITMAPINFOHEADER*>(part.dib.data()),
            static_cast<DWORD>(part.dib.size()), part.x, part.y, palette, &built.t);
        // Only a null argument or lack of memory gets here; the whole table is then dropped, not
        // shown in part.
        if (appended != kPictureBuilt) return appended;
    }
    // No picture applies (or none could be made): nothing to paint, and the control keeps what
    // it shows.
    if (built.t.used == 0) return kPictureMissing;
    *table = built.t.table;
    // From here the caller owns the table and its bitmaps; without this line the destructor would
    // free what *table points to.
    built.t.table = nullptr;
    return kPictureBuilt;
}
