// The device capabilities: DrvDeviceCapabilities' answer for each DC_ index, from a fixed table
// of handlers over the model, the caller's merged settings container and the printer's
// PrinterDataRecord. Papers come from the spooler-form paper list or the model's paper items;
// bins are the trays the constraint engine lets the caller's settings choose.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;

// What the caller could prepare: the model is open; the container holds the printer's settings
// (merged with the caller's DEVMODE) and the PrinterDataRecord is loaded (these two together).
inline constexpr WORD kCapModelOpen = 0x1;
inline constexpr WORD kCapSettingsLoaded = 0x2;
inline constexpr WORD kCapRecordLoaded = 0x4;

// Answer of a question that cannot be answered, and of an index the table does not list.
inline constexpr int kCapUnavailable = -1;

// Slot widths of the name answers, in characters with the terminator.
inline constexpr int kCapPaperNameChars = 64;
inline constexpr int kCapBinNameChars = 24;

// One paper of the model, as the paper answers list it; sizes in 1/10 mm.
struct PaperInfo {
    WORD code;
    WCHAR name[kCapPaperNameChars];
    LONG width;
    LONG length;
};
static_assert(sizeof(PaperInfo) == 140);
static_assert(offsetof(PaperInfo, name) == 2 && offsetof(PaperInfo, width) == 132);
static_assert(offsetof(PaperInfo, length) == 136);

// One bin the caller may choose: its dmDefaultSource value and name.
struct BinInfo {
    WORD value;
    WCHAR name[kCapBinNameChars + 1];
};
static_assert(sizeof(BinInfo) == 52);
static_assert(offsetof(BinInfo, name) == 2);

// One item of a setting: its display name (the list's own copy) and value; flags bit 0 marks a
// dmDefaultSource item that is also an item of the input tray setting.
inline constexpr WORD kCapItemIsTray = 0x1;
struct CapItem {
    WCHAR* name;
    WORD value;
    WORD flags;
};

// Every handler and the dispatcher take these arguments; the answer is the DC_ index's value.
using CapHandler = int (*)(HANDLE printer, WORD index, void* output, WORD flags, void* container,
                           void* printerRecord, ModelHandle* model);

int Cap_DeviceCapabilities(HANDLE printer, WORD index, void* output, WORD flags, void* container,
                           void* printerRecord, ModelHandle* model);

// The number of the model's papers (the items of the paper-size setting), the one of code 256
// left out unless `includeUserSize`; with an array, the papers themselves.
int Cap_EnumModelPapers(HANDLE printer, void* container, void* printerRecord, ModelHandle* model,
                        PaperInfo* papers, int includeUserSize);
// 1 with a new global block of the bins on offer (null when none) and their count; 0 on failure.
int Cap_ListBins(HANDLE printer, ModelHandle* model, void* container, void* printerRecord,
                 WORD* count, BinInfo** bins);
// 1 with a new list of the setting's items and their count; 0 on failure (nothing to free).
int Cap_ListFeatureItems(ModelHandle* model, WORD ddmid, WORD* count, CapItem** items);
void Cap_FreeItemList(CapItem* items, WORD count);
// The number of resolutions of the model; with an array, each as {x dpi, y dpi}.
int Cap_ListResolutions(ModelHandle* model, POINT* resolutions);
// A setting as a 16-bit number; 0 when it cannot be read.
SHORT Cap_GetShort(void* container, WORD ddmid);
