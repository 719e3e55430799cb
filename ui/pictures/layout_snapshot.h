// The layout snapshot: the page-layout and finishing settings that the layout picture and the
// settings-summary tooltips are drawn from, read from a sheet's current settings. A setting the
// constraint engine does not leave in force keeps its default.
#pragma once

#include <windows.h>

struct ModelHandle;

struct LayoutSnapshot {
    WORD orientation;
    WORD flag18;
    WORD value1313;
    WORD pagesPerSheet;
    WORD pageOrder;
    WORD value1337;
    WORD layoutKind;
    WORD tiling;
    WORD value1285;
    const WCHAR* stampText;
    WORD value320;
    WORD value341;
    WORD value322;
    WORD value446;
    WORD value437;
    WORD value1328;
    WORD value332;
    WORD value458;
    WORD value339;
    WORD value1330;
    WORD value448;
    WORD value404;
    WORD value405;
    WORD value406;
    WORD firstAnnotation;  // the first non-zero of 1296-1301
};

// Where a snapshot is read from: the sheet's printer and model, its current settings pair and
// capability bit 45 (booklets chosen by 465 in place of 1328).
struct LayoutSource {
    HANDLE printer;
    ModelHandle* model;
    BYTE* settings;
    BYTE* printerData;
    bool bookletBySelection;
};

// Sht_ReadLayoutSnapshot and its field reads.
inline constexpr int kSnapshotRead = 0;
inline constexpr int kSnapshotNotInForce = 1;  // the default is kept
inline constexpr int kSnapshotNoSettings = 2;  // or out of memory
inline constexpr int kSnapshotReadFailed = 4;

// One field: the setting's value as 16 bits when the setting is in force.
int Sht_ReadSettingIfInForce(const LayoutSource& source, WORD ddmid, WORD* field);
int Sht_ReadSettingPlain(const LayoutSource& source, WORD ddmid, WORD* field);
// Defaults, then the fields in their order; the first read answering 2 or 4 ends it.
int Sht_ReadLayoutSnapshotFrom(const LayoutSource& source, LayoutSnapshot* snapshot);
// The same for the sheet session of a dialog window.
int Sht_ReadLayoutSnapshot(BYTE* settings, HWND dialog, LayoutSnapshot* snapshot);
