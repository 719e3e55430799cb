// The page preview: the settings become a few small numbers (paper family and size class,
// rotation, printed side, feed, finishing, cover, binding edge, mark), those numbers index the
// eight layer tables, and the rows taken are drawn in the layers' order.
#include "ui/pictures/page_preview.h"

#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"
#include "ui/sheet/sheet_queries.h"

namespace {

constexpr WORD kPortrait = 1;
constexpr WORD kFeedShortEdge = 1;  // 328: any other value turns the sheet

// Settings the preview reads that the settings table leaves unnamed.
constexpr WORD kPreviewFeed = 0x0148;      // 328
constexpr WORD kPreviewEdge = 0x0156;      // 342
constexpr WORD kPreviewMarkOn = 0x0157;    // 343
constexpr WORD kPreviewCover = 0x0531;     // 1329
constexpr WORD kPreviewMarkKind = 0x01bd;  // 445

// Each family holds both a small and a large paper, so papers 9 and 8 share family 0 and differ
// only in large.
struct PaperFamily {
    WORD paper;
    int family;
    int large;
};
constexpr PaperFamily kFamilies[] = {
    {1, 2, 0},  {3, 2, 1},   {8, 0, 1},   {9, 0, 0},   {12, 1, 1},
    {13, 1, 0}, {257, 3, 1}, {282, 3, 1}, {258, 3, 0}, {283, 3, 0},
};

// Mark kinds by the first byte of 445.
struct MarkRow {
    WORD kind;
    int mark;
};
// The mark is not the kind itself: kind 2 gives mark 2, but kind 1 gives mark 3. A kind not listed
// leaves the mark at 0.
constexpr MarkRow kMarks[] = {{0, 1}, {2, 2}, {1, 3}};

// Keeps the low 16 bits of a setting, low byte first. With firstByte set, or for a byte-typed
// setting, only the first byte counts: bytes 02 01 give 258 as a word but 2 as a first byte. On
// failure *out is left untouched.
WORD ReadLow(WORD ddmid, BYTE* settings, BYTE* printerData, WORD* out, bool firstByte) {
    BYTE value[8] = {};
    WORD type = 0;
    LONG length = sizeof value;
    if (Ddm_GetValue(ddmid, settings, printerData, &type, &length, value) != 0)
        return kPictureSettingUnreadable;
    *out = firstByte || type == ddd::kTypeByte ? value[0]
                                               : static_cast<WORD>(value[0] | value[1] << 8);
    return kPictureBuilt;
}

// Releases a partly filled table when the provider returns early. On success the provider clears
// the pointer first, which hands the table to the caller.
struct TableOwner {
    PictureTable table = nullptr;
    ~TableOwner() { Pic_FreeBitmapTable(table); }
};

}  // namespace

PreviewState Pic_DerivePreviewState(const PreviewSettings& s) {
    PreviewState p{};
    // Unlisted paper keeps these defaults: having no family drops layers 1, 3 and 4, while
    // counting as large keeps the other indexes usable.
    p.family = kNoFamily;
    p.large = 1;
    for (const PaperFamily& f : kFamilies)
        if (f.paper == s.paper) {
            p.family = f.family;
            p.large = f.large;
            break;
        }
    const bool portrait = s.orientation == kPortrait;
    // Large and small paper read the orientation the opposite way, and side and feed swap their
    // sources. With feed setting 1, portrait paper 8 gives rotated 1, side 0, feed 0, while
    // portrait paper 9 gives 0 for all three.
    if (p.large) {
        p.rotated = portrait ? 1 : 0;
        p.side = portrait ? 0 : 1;
        p.feed = s.feed != kFeedShortEdge ? 1 : 0;
    } else {
        p.rotated = p.feed = portrait ? 0 : 1;
        p.side = s.feed != kFeedShortEdge ? 1 : 0;
    }
    // Values outside 1 to 3 become 0, because finish is the last base-4 digit of i1 and a larger
    // value would spill into the digit for side.
    const int finish = s.finish & 0xFF;
    p.finish = finish >= 1 && finish <= 3 ? finish : 0;
    p.cover = s.cover != 0;
    const int edge = s.edge & 0xFF;
    p.edge = edge == 1 || edge == 2 ? edge : 0;
    p.mark = 0;
    if (s.markOn != 0)
        for (const MarkRow& m : kMarks)
            if (m.kind == (s.markKind & 0xFF)) p.mark = m.mark;
    return p;
}

// Apart from i2, each index packs state fields as mixed-radix digits, so a field must stay below
// its base. Paper 9 in landscape with feed setting 1, finish 2 and no cover, edge or mark has
// rotated 1, feed 1 and side 0, hence i0 = 1, i1 = 1 * 2 * 4 + 2 = 10, i3 = 3 and i4 = 4.
LayerIndexes Pic_ComputeLayerIndexes(const PreviewState& p) {
    LayerIndexes i{};
    i.i0 = (p.cover * 2 + p.large) * 2 + p.rotated;
    i.i1 =
        p.family == kNoFamily
            ? kNoLayer
            : ((((p.cover * 4 + p.family) * 2 + p.large) * 2 + p.feed) * 2 + p.side) * 4 + p.finish;
    i.i2 = p.cover == 1 && p.large == 1 && p.side == 1 ? 0 : kNoLayer;
    i.i3 = (p.large * 2 + p.rotated) * 3 + p.edge;
    i.i4 = (p.large * 2 + p.rotated) * 4 + p.mark;
    return i;
}

std::vector<LayerRow> Pic_CollectPreviewLayers(const LayerIndexes& i) {
    // L0 and L2 share i0; L1, L3 and L4 share i1.
    const int order[kPreviewLayers] = {i.i0, i.i1, i.i0, i.i1, i.i1, i.i2, i.i3, i.i4};
    std::vector<LayerRow> rows;
    for (int layer = 0; layer < kPreviewLayers; ++layer) {
        if (order[layer] == kNoLayer) continue;
        const LayerRow row = Pic_TakeLayerEntry(layer, order[layer]);
        if (row.bitmap) rows.push_back(row);
    }
    return rows;
}

WORD Pic_ReadPreviewSettings(BYTE* settings, BYTE* printerData, PreviewSettings* out) {
    if (!settings || !out) return kPictureNullArgument;
    struct Field {
        WORD ddmid;
        WORD PreviewSettings::*field;
        bool firstByte;
    };
    static constexpr Field kFields[] = {
        {setting::kOrientation, &PreviewSettings::orientation, false},
        {kPreviewFeed, &PreviewSettings::feed, false},
        {setting::kPaperSize, &PreviewSettings::paper, false},
        {kPreviewEdge, &PreviewSettings::edge, true},
        {kPreviewMarkOn, &PreviewSettings::markOn, false},
        {setting::kRotate180, &PreviewSettings::finish, true},
        {kPreviewCover, &PreviewSettings::cover, false},
        {kPreviewMarkKind, &PreviewSettings::markKind, true},
    };
    for (const Field& f : kFields) {
        const WORD r = ReadLow(f.ddmid, settings, printerData, &(out->*f.field), f.firstByte);
        if (r != kPictureBuilt) return r;
    }
    return kPictureBuilt;
}

WORD Pic_PagePreviewProvider(HINSTANCE resources, HWND dialog, int, PictureTable* table,
                             HPALETTE* palette) {
    if (!dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetWindowSettings(dialog, &settings, &printerData) || !settings) return kPictureFailed;
    PreviewSettings read{};
    const WORD status = Pic_ReadPreviewSettings(settings, printerData, &read);
    if (status != kPictureBuilt) return status;
    const std::vector<LayerRow> rows =
        Pic_CollectPreviewLayers(Pic_ComputeLayerIndexes(Pic_DerivePreviewState(read)));
    TableOwner built;
    // GPTR zeroes the block and one entry more than the rows is allocated, so the table ends in an
    // empty entry even when there are no rows or a later load fails.
    built.table =
        static_cast<PictureTable>(GlobalAlloc(GPTR, (rows.size() + 1) * sizeof(PictureEntry)));
    if (!built.table) return kPictureNoMemory;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        HBITMAP bitmap = nullptr;
        // One bitmap that fails to load fails the whole preview. *table is still null then, but
        // the palette may already be set and stays the caller's to delete.
        if (Pic_LoadBitmapResource(resources, dialog, rows[n].bitmap, palette, &bitmap) != 0 ||
            !bitmap)
            return kPictureMissing;
        built.table[n] = {bitmap, rows[n].x, rows[n].y};
    }
    *table = built.table;
    built.table = nullptr;
    return kPictureBuilt;
}
