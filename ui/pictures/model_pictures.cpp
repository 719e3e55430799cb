// The model's pictures, read from the model data of the dialog's sheet.
#include "ui/pictures/model_pictures.h"

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/sheet_services.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

// The model's picture named by header attribute `attribute`, made into a one-entry table; a
// model without one answers `missing`.
WORD ModelPicture(HWND dialog, WORD attribute, WORD missing, PictureTable* table, HPALETTE* palette,
                  HINSTANCE resources) {
    if (!dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    SheetState* state = Sht_GetWindowState(dialog);
    if (!state || !state->model) return kPictureModelFailed;
    DWORD size = 0;
    BYTE* dib = Ddd_GetModelBitmap(state->model->model, state->model->base, attribute, nullptr,
                                   nullptr, &size);
    if (!dib) return missing;
    HBITMAP bitmap = nullptr;
    const int made = Pic_CreateBitmapFromDib(
        resources, dialog, reinterpret_cast<const BITMAPINFOHEADER*>(dib), size, palette, &bitmap);
    Ddd_FreeBlock(dib);
    if (made != 0) return kPictureFailed;
    *table = Pic_NewSingleTable(bitmap);
    if (!*table) {
        DeleteObject(bitmap);
        return kPictureNoMemory;
    }
    return kPictureBuilt;
}

}  // namespace

WORD Pic_ModelPictureProvider(HINSTANCE resources, HWND dialog, int, PictureTable* table,
                              HPALETTE* palette) {
    return ModelPicture(dialog, ddd::kAttrModelBitmap, kPictureMissing, table, palette, resources);
}

// Like the illustrations, the second picture answers 0 or, for any failure (its absence
// included), 6.
WORD Pic_ModelPicture2Provider(HINSTANCE resources, HWND dialog, int, PictureTable* table,
                               HPALETTE* palette) {
    const WORD status =
        ModelPicture(dialog, ddd::kAttrSecondBitmap, kPictureFailed, table, palette, resources);
    return status == kPictureBuilt ? kPictureBuilt : kPictureFailed;
}
