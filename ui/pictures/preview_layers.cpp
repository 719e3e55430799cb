// The layer tables of the page preview. L0, L2 and L5-L7 are short and written out; L1, L3 and
// L4 have a row for each of the 256 combinations of cover, paper family, large paper, feed,
// printed side and finishing, and are built at compile time by the rules written beside them,
// which place this resource module's artwork.
#include <array>
#include <cstddef>

#include "ui/pictures/page_preview.h"

namespace {

using Table256 = std::array<LayerRow, 256>;

// L0: the sheet, by cover, large paper and rotation.
constexpr LayerRow kL0[] = {{7597, 32, 31}, {7598, 40, 19}, {7599, 32, 31}, {7600, 40, 19},
                            {7601, 32, 31}, {7602, 40, 19}, {7599, 32, 31}, {7600, 40, 19}};
// L2: the sheet's shadow, by the same index.
constexpr LayerRow kL2[] = {{7599, 27, 26}, {7600, 35, 14}, {7683, 27, 26}, {7684, 35, 14},
                            {7599, 27, 26}, {7600, 35, 14}, {7685, 27, 14}, {7686, 23, 14}};
// L5: the cover of a large sheet printed on its second side.
constexpr LayerRow kL5[] = {{7719, 52, 39}};
// L6: the binding edge, by large paper, rotation and edge.
constexpr LayerRow kL6[] = {{0, 0, 0},      {7505, 29, 28}, {7504, 29, 42}, {0, 0, 0},
                            {7505, 37, 16}, {7506, 51, 16}, {0, 0, 0},      {7505, 30, 29},
                            {7504, 32, 42}, {0, 0, 0},      {7505, 38, 17}, {7506, 51, 19}};
// L7: the mark, by large paper, rotation and mark kind.
constexpr LayerRow kL7[] = {{0, 0, 0}, {7518, 30, 53}, {7522, 30, 36}, {7520, 30, 36},
                            {0, 0, 0}, {7523, 62, 17}, {7527, 45, 17}, {7525, 45, 17},
                            {0, 0, 0}, {7518, 34, 53}, {7522, 34, 36}, {7520, 34, 36},
                            {0, 0, 0}, {7523, 62, 21}, {7527, 45, 21}, {7525, 45, 21}};

// The fields of a row number of L1, L3 and L4 (the i1 index).
struct Row256 {
    int cover, family, large, feed, side, finish;
};
constexpr Row256 Split(int row) {
    return {row >> 7, (row >> 5) & 3, (row >> 4) & 1, (row >> 3) & 1, (row >> 2) & 1, row & 3};
}

// L1, the finishing picture: a pair of pictures a side, the first side by finishing {0, 1} and
// {2, 3}, the second alternating by odd finishing. Each cover, family, large and feed has its
// four pictures (7603 on); with a cover the feed does not matter, and the cover's families 2
// and 3 have no finishing picture (192 rows with 80 pictures).
constexpr Table256 BuildL1() {
    Table256 t{};
    for (int row = 0; row < 256; ++row) {
        const Row256 r = Split(row);
        int group = 0;
        if (r.cover == 0)
            group = (r.family * 2 + r.large) * 2 + r.feed;
        else if (r.family < 2)
            group = 16 + r.family * 2 + r.large;
        else
            continue;
        const int pick = r.side == 0 ? r.finish / 2 : 2 + r.finish % 2;
        const int x = r.side == 0 ? 80 - 4 * r.large : 75 - 4 * r.large;
        const int y = r.side == 0 ? 44 : 57;
        t[static_cast<std::size_t>(row)] = {static_cast<std::uint16_t>(7603 + group * 4 + pick),
                                            static_cast<std::uint8_t>(x),
                                            static_cast<std::uint8_t>(y)};
    }
    return t;
}

// L3, the feed sign: only without a cover and with the feed flag, one of 16 pictures (7687 on)
// by family, large paper and side (64 rows; rows 0-15 are empty).
constexpr Table256 BuildL3() {
    Table256 t{};
    for (int row = 0; row < 256; ++row) {
        const Row256 r = Split(row);
        if (r.cover != 0 || r.feed == 0) continue;
        const int pick = (r.family * 2 + r.large) * 2 + r.side;
        t[static_cast<std::size_t>(row)] = {static_cast<std::uint16_t>(7687 + pick),
                                            static_cast<std::uint8_t>(r.large ? 76 : 14),
                                            static_cast<std::uint8_t>(r.large ? 20 : 60)};
    }
    return t;
}

// L4, the finishing edge, in every row: without a cover one of 16 pictures (7703 on) by family,
// large paper and finishing {0, 1} or {2, 3}; with a cover the 14 pictures 7605-7618 in turn.
constexpr Table256 BuildL4() {
    Table256 t{};
    for (int row = 0; row < 256; ++row) {
        const Row256 r = Split(row);
        const int pick = (r.family * 2 + r.large) * 2 + r.finish / 2;
        const int bitmap = r.cover == 0 ? 7703 + pick : 7605 + pick % 14;
        t[static_cast<std::size_t>(row)] = {static_cast<std::uint16_t>(bitmap),
                                            static_cast<std::uint8_t>(r.large ? 43 : 35),
                                            static_cast<std::uint8_t>(r.large ? 41 : 53)};
    }
    return t;
}

constexpr Table256 kL1 = BuildL1();
constexpr Table256 kL3 = BuildL3();
constexpr Table256 kL4 = BuildL4();

constexpr int CountFilled(const Table256& t) {
    int n = 0;
    for (const LayerRow& row : t)
        n += row.bitmap != 0;
    return n;
}
static_assert(CountFilled(kL1) == 192 && CountFilled(kL3) == 64 && CountFilled(kL4) == 256);
static_assert(kL1[0].bitmap == 7603 && kL1[2].bitmap == 7604 && kL1[4].bitmap == 7605 &&
              kL1[5].bitmap == 7606 && kL1[0].x == 80 && kL1[0].y == 44 && kL1[4].x == 75 &&
              kL1[4].y == 57);
static_assert(kL4[0].bitmap == 7703 && kL4[2].bitmap == 7704 && kL4[4].bitmap == 7703 &&
              kL4[7].bitmap == 7704 && kL4[0].x == 35 && kL4[0].y == 53);

constexpr int MaxBitmap(const Table256& t) {
    int most = 0;
    for (const LayerRow& row : t)
        most = row.bitmap > most ? row.bitmap : most;
    return most;
}
static_assert(MaxBitmap(kL1) == 7682 && MaxBitmap(kL3) == 7702 && MaxBitmap(kL4) == 7718);

struct LayerTable {
    const LayerRow* rows;
    std::size_t count;
};
template <std::size_t N>
constexpr LayerTable Of(const LayerRow (&rows)[N]) {
    return {rows, N};
}
constexpr LayerTable Of(const Table256& rows) {
    return {rows.data(), rows.size()};
}
constexpr LayerTable kLayers[kPreviewLayers] = {Of(kL0), Of(kL1), Of(kL2), Of(kL3),
                                                Of(kL4), Of(kL5), Of(kL6), Of(kL7)};

}  // namespace

LayerRow Pic_TakeLayerEntry(int layer, int index) {
    if (layer < 0 || layer >= kPreviewLayers || index < 0) return {};
    const LayerTable& table = kLayers[layer];
    if (static_cast<std::size_t>(index) >= table.count) return {};
    return table.rows[index];
}
