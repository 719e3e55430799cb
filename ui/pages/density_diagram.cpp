// The density page: the row edits and spins that follow the chosen colour, and the diagram of
// three rows of seven cells that shows how far each row's curve reaches.
#include "ui/controls/control_behaviours.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/quality_items.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

namespace {

// While this control is disabled or absent, the diagram is drawn with no cell lit.
constexpr int kDensityCheck = 1227;
constexpr int kDensityColours = 4;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// By colour (black, cyan, magenta, yellow) and row.
constexpr COLORREF kCellColours[kDensityColours][kDensityRows] = {
    {0x787878, 0x464646, 0x000000},
    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
    {0xA4F9F9, 0x00FFFF, 0x30CDCD},
};
// The leftmost cell control of each row; the ids decrease to the right.
constexpr int kRowFirstCell[kDensityRows] = {1242, 1249, 1256};
// The density settings of each row, by colour.
constexpr WORD kRowSettings[kDensityRows][kDensityColours] = {
    {401, 392, 395, 398},
    {402, 393, 396, 399},
    {403, 394, 397, 400},
};

// Paints the whole diagram into `target`, whose client area is `size`.
void PaintDiagram(MessageContext* context, HWND dialog, HWND diagram, HDC target,
                  const RECT& size) {
    // The picture is composed in a memory bitmap and copied over in one step, so no half-drawn
    // state reaches the screen. If either object cannot be created, the one that was is released
    // and nothing is painted.
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, size.right, size.bottom);
    if (!memory || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        return;
    }
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HBRUSH black = CreateSolidBrush(kBlack);
    HBRUSH white = CreateSolidBrush(kWhite);
    FillRect(memory, &size, white);
    FrameRect(memory, &size, black);
    DeleteObject(black);
    DeleteObject(white);

    LONG inUse = 0;
    LONG colour = 0;
    // Every reason to show an empty diagram ends up as inUse = 0. The range test on the colour
    // matters most: the loop below indexes kRowSettings with it, and only when inUse is not 0.
    if (!IsWindowEnabled(GetDlgItem(dialog, kDensityCheck)) ||
        !Sht_GetSetting(context, quality::kDensityInUse, &inUse) ||
        !Sht_GetSetting(context, quality::kDensityColour, &colour) || colour < 0 ||
        colour >= kDensityColours || !Sht_GetCanChange(context))
        inUse = 0;
    for (int row = 0; row < kDensityRows; ++row) {
        // Stays 0 when the row's setting cannot be read, so the row is drawn with white cells
        // only.
        int lit = 0;
        LONG word = 0;
        if (inUse && Sht_GetSetting(context, kRowSettings[row][colour], &word))
            lit = Pg_DensityLitCells(Pg_DensityRowBits(static_cast<DWORD>(word), row));
        for (int cell = 0; cell < kDensityCells; ++cell) {
            HWND control = GetDlgItem(dialog, Pg_DensityCellControl(row, cell));
            RECT place{};
            if (!control || !GetWindowRect(control, &place)) continue;
            // The rectangle is passed as two points, turning screen coordinates into the diagram's
            // client coordinates, which the bitmap shares.
            MapWindowPoints(nullptr, diagram, reinterpret_cast<POINT*>(&place), 2);
            Pg_DensityCell(memory, &place,
                           cell < lit ? Pg_DensityColour(static_cast<int>(colour), row) : kWhite);
        }
    }
    // Covers the whole client area, which is why the invalidation need not erase the background.
    BitBlt(target, 0, 0, size.right, size.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before it can be deleted.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace

// The lowest set bit decides: 0x18 has bit 3 as its lowest and gives 4, 0x40 gives 7, and 0x7F
// gives just 1. No bit set gives 0.
int Pg_DensityLitCells(BYTE rowBits) {
    for (int bit = 0; bit < kDensityCells; ++bit)
        if (rowBits & (1u << bit)) return bit + 1;
    return 0;
}

// Each row has its own byte of the word, the lowest for row 0, with the top bit masked off. From
// 0x402010, row 0 gets 0x10, row 1 0x20 and row 2 0x40.
BYTE Pg_DensityRowBits(DWORD word, int row) {
    if (row < 0 || row >= kDensityRows) return 0;
    return static_cast<BYTE>((word >> (8 * row)) & 0x7F);
}

// Row 0 runs from 1242 at cell 0 down to 1236 at cell 6; row 1 starts at 1249. Arguments out of
// range give 0.
int Pg_DensityCellControl(int row, int cell) {
    if (row < 0 || row >= kDensityRows || cell < 0 || cell >= kDensityCells) return 0;
    return kRowFirstCell[row] - cell;
}

// COLORREF keeps blue in the high byte, so 0xFFFF00 in the table is cyan. Indexes out of range
// give the white of an unlit cell.
COLORREF Pg_DensityColour(int colour, int row) {
    if (colour < 0 || colour >= kDensityColours || row < 0 || row >= kDensityRows) return kWhite;
    return kCellColours[colour][row];
}

// Fills the whole cell black, then the inside one pixel smaller on each side: a 10 by 8 cell gets
// an 8 by 6 inside. A cell two pixels wide or high stays all black; an empty one is refused with
// 0.
int Pg_DensityCell(HDC dc, const RECT* cell, COLORREF fill) {
    if (!dc || !cell || cell->right <= cell->left || cell->bottom <= cell->top) return 0;
    HBRUSH border = CreateSolidBrush(kBlack);
    HBRUSH inside = CreateSolidBrush(fill);
    FillRect(dc, cell, border);
    const RECT inner{cell->left + 1, cell->top + 1, cell->right - 1, cell->bottom - 1};
    if (inner.right > inner.left && inner.bottom > inner.top) FillRect(dc, &inner, inside);
    DeleteObject(border);
    DeleteObject(inside);
    return 1;
}

// Points the row's control at the binding of the chosen colour before the default handling runs.
// The colour is the index into the item's bindings, hence the check against bindingCount; if it
// fails, the current binding stays.
INT_PTR Pg_DensityRowBinding(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (dialog && item && Pg_IsSetActiveOrRefresh(message, lParam)) {
        LONG inUse = 0;
        LONG colour = 0;
        if (Sht_GetSetting(context, quality::kDensityInUse, &inUse) &&
            Sht_GetSetting(context, quality::kDensityColour, &colour) && colour >= 0 &&
            colour < item->bindingCount) {
            Sht_SetCurrentBinding(dialog, item, static_cast<int>(colour));
            SHORT state = kStateAllowed;
            // The newly bound setting takes over the state of the colour setting, so both are
            // allowed or barred together.
            if (Sht_GetSettingState(dialog, quality::kDensityColour, &state, nullptr))
                Sht_SetSettingState(dialog, item->bindings[colour].ddmid, state);
        }
    }
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// Answers TRUE only for a draw request; a page activation or refresh merely invalidates the
// control, and the painting follows in a later WM_DRAWITEM.
INT_PTR Pg_DensityDiagram(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                          const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item) return 0;
    HWND diagram = GetDlgItem(dialog, item->controlId);
    if (!diagram) return 0;
    if (message == WM_DRAWITEM && lParam) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        RECT size{};
        GetClientRect(diagram, &size);
        PaintDiagram(context, dialog, diagram, draw->hDC, size);
        return TRUE;
    }
    // Each change of the settings the diagram shows asks for a new picture.
    if (Pg_IsSetActiveOrRefresh(message, lParam)) InvalidateRect(diagram, nullptr, FALSE);
    return 0;
}
