// The item handlers of the Image quality page and of its nested adjustment, density and profile
// pages, and the few pure rules under them that tests reach directly.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

// Settings of the page and its nested pages.
namespace quality {
inline constexpr WORD kPrintQuality = 14;
inline constexpr WORD kQualityMode = 23;
inline constexpr WORD kColourMode = 270;
inline constexpr WORD kQuality = 271;
inline constexpr WORD kAdjustTarget = 272;
inline constexpr WORD kProfileIntent = 286;
inline constexpr WORD kFirstRendering = 287;
inline constexpr WORD kSecondRendering = 288;
inline constexpr WORD kScreening = 291;
inline constexpr WORD kImageMode = 293;
inline constexpr WORD kJobType = 334;
inline constexpr WORD kQualityCompanion = 350;
inline constexpr WORD kPrintMode = 390;
inline constexpr WORD kDensityColour = 391;
inline constexpr WORD kPerTargetAdjust = 1314;
inline constexpr WORD kDensityInUse = 1315;
inline constexpr WORD kFirstProfileOn = 1303;
inline constexpr WORD kSecondProfileOn = 1304;
inline constexpr WORD kSecondProfileOwn = 1305;
inline constexpr WORD kFirstProfilePath = 1832;
inline constexpr WORD kSecondProfilePath = 1833;
inline constexpr WORD kNoValue = 36907;
// The quality whose restore also puts the print quality back.
inline constexpr LONG kDraftQuality = 1032;
// The job type on which the first layout's restore button is off.
inline constexpr LONG kLockedJobType = 5;
// A profile path in the system code page, terminator included, as the header check takes it.
inline constexpr int kProfilePathBytes = 128;
// Bytes of a stored profile path (wide text with its terminator).
inline constexpr int kProfileSettingBytes = 258;
}  // namespace quality

// Density diagram: three rows of seven cells.
inline constexpr int kDensityRows = 3;
inline constexpr int kDensityCells = 7;
inline constexpr int kDensityDiagramControl = 2607;

// How many cells of a row are lit: 1 + the position of the lowest set bit among the row's seven
// bits (bits 0-6 of `rowBits`), 0 when none is set.
int Pg_DensityLitCells(BYTE rowBits);
// The row's seven bits inside a density setting's 32-bit word: byte `row`.
BYTE Pg_DensityRowBits(DWORD word, int row);
// The cell control of row `row` (0-2), cell `cell` (0-6 from the left).
int Pg_DensityCellControl(int row, int cell);
// The fill of a lit cell for colour 0-3 (black, cyan, magenta, yellow) and row 0-2.
COLORREF Pg_DensityColour(int colour, int row);
// Paints one cell: a one-pixel black border around `fill`.
int Pg_DensityCell(HDC dc, const RECT* cell, COLORREF fill);

// The profile header check of a path: 0 passes, else an answer of Adj_CheckIccProfile, or
// kIccNoPath when the path does not fit the check or has no exact form in the system code page.
int Pg_CheckProfilePath(const WCHAR* path);
// Checks the profile and shows the refusal: 0 passes.
int Pg_CheckProfile(HWND owner, const WCHAR* path);
int Pg_ProfileMessage(HWND owner, const WCHAR* path);

// Item handlers.
#define VQ_QUALITY_HANDLER(name)                                                      \
    INT_PTR name(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, \
                 const DialogItem* item, const void* typeData)
VQ_QUALITY_HANDLER(Pg_QualityDependentCombo);
VQ_QUALITY_HANDLER(Pg_QualityDependentPicture);
VQ_QUALITY_HANDLER(Pg_QualityDefaultsButton);
VQ_QUALITY_HANDLER(Pg_QualityDefaultsButtonPlain);
VQ_QUALITY_HANDLER(Pg_QualityNestedButton);
VQ_QUALITY_HANDLER(Pg_AdjustTargetBinding);
VQ_QUALITY_HANDLER(Pg_DensityRowBinding);
VQ_QUALITY_HANDLER(Pg_DensityDiagram);
VQ_QUALITY_HANDLER(Pg_ProfileCombo);
VQ_QUALITY_HANDLER(Pg_SecondProfileCombo);
VQ_QUALITY_HANDLER(Pg_ProfileLabel);
VQ_QUALITY_HANDLER(Pg_ProfileDefaultsButton);
#undef VQ_QUALITY_HANDLER

// The shared work of the two restore buttons: 0, or 1 when a setting cannot be read.
int Pg_QualityRestore(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData);
// The open-file checks of the two profile buttons: 1 kept, 0 refused.
int Pg_ProfileChosen(MessageContext* context, const WCHAR* path, WORD nameOffset,
                     WORD extensionOffset);
int Pg_SecondProfileChosen(MessageContext* context, const WCHAR* path, WORD nameOffset,
                           WORD extensionOffset);
// The adjustment pictures: the control's bitmap stretched over its client area.
LRESULT Pg_StretchedPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item);
