// The page preview of the finishing dialog (control 1527): up to eight bitmap layers of the
// resource module, chosen by paper, orientation and finishing settings and drawn on top of each
// other (sheet, finishing, shadow, feed sign, finishing edge, cover, binding edge, mark).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/pictures/picture_table.h"

inline constexpr int kPagePreviewControl = 1527;

// The settings the preview reads, as their first 16 bits.
struct PreviewSettings {
    WORD orientation;  // 7
    WORD feed;         // 328
    WORD paper;        // 8
    WORD edge;         // 342
    WORD markOn;       // 343
    WORD finish;       // 437 (first byte)
    WORD cover;        // 1329
    WORD markKind;     // 445 (first byte)
};

inline constexpr int kNoFamily = -1;

struct PreviewState {
    int family;  // 0-3, or kNoFamily
    int large;
    int rotated;
    int side;
    int feed;
    int finish;
    int cover;
    int edge;
    int mark;
};

inline constexpr int kNoLayer = -1;
inline constexpr int kPreviewLayers = 8;

// A layer row: a bitmap (0: none) at its offset.
struct LayerRow {
    std::uint16_t bitmap;
    std::uint8_t x;
    std::uint8_t y;
};

// i0 to i4 of the layer tables; kNoLayer for none.
struct LayerIndexes {
    int i0, i1, i2, i3, i4;
};

PreviewState Pic_DerivePreviewState(const PreviewSettings& settings);
LayerIndexes Pic_ComputeLayerIndexes(const PreviewState& state);
// The row of layer `layer` (0-7) at `index`; a bitmap of 0 for kNoLayer or a row without one.
LayerRow Pic_TakeLayerEntry(int layer, int index);
// The rows in drawing order that carry a bitmap.
std::vector<LayerRow> Pic_CollectPreviewLayers(const LayerIndexes& indexes);

// 0 read, or 3 (a provider status) when a setting cannot be read.
WORD Pic_ReadPreviewSettings(BYTE* settings, BYTE* printerData, PreviewSettings* out);

// Provider of control 1527.
WORD Pic_PagePreviewProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                             HPALETTE* palette);
