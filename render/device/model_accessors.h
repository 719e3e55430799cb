// What the renderer alone reads of the model's records: the PCL XL media source of a tray, the
// enable byte of a tray, a paper's media-size code and size range, and the size of a device
// font's metrics. Results 0 with the value, 1 for a record of another kind or none.
#pragma once

#include <windows.h>

#include "core/model/model_records.h"

inline constexpr WORD kMediaCodeNone = 0xFFFF;
inline constexpr WORD kMediaCodeByDimensions = 81;  // 'Q'

int Rdr_GetTrayMediaByte(const ModelRecord* tray, BYTE* mediaSource);
int Rdr_GetTrayEnableByte(const ModelRecord* tray, BYTE* enable);
// The media-size code; 0 for a record that is not a paper.
WORD Rdr_GetPaperMediaCode(const ModelRecord* paper);
int Rdr_GetPaperSizeRange(const ModelRecord* paper, BYTE* rangeKind, SizePairValue* minimum,
                          SizePairValue* maximum);
// Byte size of the metrics block, its head included; 0 for other kinds or metrics not read.
DWORD Rdr_GetFontMetricsSize(const ModelRecord* font);
