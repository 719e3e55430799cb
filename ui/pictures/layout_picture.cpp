// The layout picture. The three layout kinds share one indexing: the choice c of the kind, then
// landscape, then whether the pages turn (180 degrees in portrait with 2, in landscape with 1,
// always with 3), so each choice has its four pictures side by side in the resource module.
#include "ui/pictures/layout_picture.h"

#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr WORD kPortrait = 1;

// Layout kind 0: pages per sheet and page order give c (before the borders' + 1).
struct PagesRow {
    WORD pages;
    WORD order;  // 0: any order
    int choice;
};
constexpr PagesRow kPagesChoices[] = {
    {1, 0, 0},   {2, 1, 1},   {2, 2, 3},   {4, 3, 5},   {4, 4, 7},   {4, 5, 9},   {4, 6, 11},
    {8, 3, 13},  {8, 4, 15},  {8, 5, 17},  {8, 6, 19},  {16, 3, 21}, {16, 4, 23}, {16, 5, 25},
    {16, 6, 27}, {32, 3, 29}, {32, 4, 31}, {32, 5, 33}, {32, 6, 35},
};
// Layout kind 0's bitmaps stand in two runs of the resource module.
constexpr int kPagesFirstRun = 5410;
constexpr int kPagesFirstRunLast = 104;
constexpr int kPagesSecondRun = 5442;

// Layout kind 1: tiling (columns and rows in one word) gives c (before the crop marks' + 1).
struct TilingRow {
    WORD tiling;
    int choice;
};
constexpr TilingRow kTilingChoices[] = {{0x0202, 0}, {0x0303, 2}, {0x0404, 4}};
constexpr int kTilingBitmaps = 5590;

constexpr int kBookletBitmaps = 5614;

enum LayoutKind : WORD { kLayoutPages = 0, kLayoutTiling = 1, kLayoutBooklet = 2 };

}  // namespace

int Pic_LayoutIndex(const LayoutSnapshot& s, int choice) {
    const int landscape = s.orientation != kPortrait;
    const int turned =
        s.value437 == 3 || (s.value437 == 2 && !landscape) || (s.value437 == 1 && landscape);
    return (choice * 2 + landscape) * 2 + turned;
}

int Pic_LayoutBitmapByPages(const LayoutSnapshot& s) {
    const int borders = s.value1337 != 0;
    for (const PagesRow& row : kPagesChoices) {
        if (row.pages != s.pagesPerSheet || (row.order != 0 && row.order != s.pageOrder)) continue;
        const int choice = row.pages == 1 ? 0 : row.choice + borders;
        const int index = Pic_LayoutIndex(s, choice);
        return index <= kPagesFirstRunLast ? kPagesFirstRun + index : kPagesSecondRun + index;
    }
    return kNoLayoutPicture;
}

int Pic_LayoutBitmapMode2(const LayoutSnapshot& s) {
    const int booklet = s.value1328 != 0;
    const int signature = s.value446 != 0 ? 2 : 0;
    int choice = 0;
    if (s.value322 == 0)
        choice = signature + booklet;
    else if (s.value322 == 1)
        choice = 4 + signature + booklet;
    else
        return kNoLayoutPicture;
    return kBookletBitmaps + Pic_LayoutIndex(s, choice);
}

int Pic_LayoutBitmapNumber(const LayoutSnapshot& s) {
    switch (s.layoutKind) {
        case kLayoutPages:
            return Pic_LayoutBitmapByPages(s);
        case kLayoutTiling:
            for (const TilingRow& row : kTilingChoices)
                if (row.tiling == s.tiling)
                    return kTilingBitmaps + Pic_LayoutIndex(s, row.choice + (s.value1285 != 0));
            return kNoLayoutPicture;
        case kLayoutBooklet:
            return Pic_LayoutBitmapMode2(s);
        default:
            return kUnknownLayoutKind;
    }
}

WORD Pic_LoadLayoutBitmap(HINSTANCE resources, HWND dialog, int controlId,
                          const LayoutSnapshot& snapshot, PictureTable* table, HPALETTE* palette) {
    const int bitmap = Pic_LayoutBitmapNumber(snapshot);
    if (bitmap < 0) return kPictureFailed;
    return Pic_LoadControlBitmap(resources, dialog, controlId, bitmap, table, palette);
}

WORD Pic_LayoutPictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette) {
    if (!dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    SheetState* state = Sht_GetWindowState(dialog);
    if (!state || !Sht_GetWindowSettings(dialog, &settings, &printerData) || !settings)
        return kPictureFailed;
    LayoutSnapshot snapshot{};
    switch (Sht_ReadLayoutSnapshot(settings, dialog, &snapshot)) {
        case kSnapshotRead:
            break;
        case kSnapshotNoSettings:
            return kPictureNullArgument;
        case kSnapshotReadFailed:
            return kPictureSettingUnreadable;
        default:
            return kPictureFailed;
    }
    // Models without the fax function show the summary tooltips over this place instead.
    if (!Ddd_HasFaxFunction(state->model)) return kPictureMissing;
    return Pic_LoadLayoutBitmap(resources, dialog, controlId, snapshot, table, palette);
}
