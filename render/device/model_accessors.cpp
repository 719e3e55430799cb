// The renderer's readings of tray, paper and device-font records. Fields that exist only from
// format version 512 are answered from the record's own file, whose version decided whether
// the parser read them.
#include "render/device/model_accessors.h"

#include "core/model/model_format.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

// A record with no owning file counts as older than format 512, so callers refuse it instead of
// handing out a field that may not have been read.
bool FromFormat512(const ModelRecord* record) {
    return record->file && record->file->formatVersion >= ddd::kFormat512;
}

}  // namespace

// Takes the first tray kind alone, unlike Rdr_GetTrayEnableByte, which accepts both. On a result
// of 1 the output byte is left untouched.
int Rdr_GetTrayMediaByte(const ModelRecord* tray, BYTE* mediaSource) {
    if (!tray || !mediaSource || tray->kind != ddd::kKindTrayA) return 1;
    *mediaSource = static_cast<BYTE>(static_cast<const TrayRecord*>(tray)->value);
    return 0;
}

int Rdr_GetTrayEnableByte(const ModelRecord* tray, BYTE* enable) {
    if (!tray || !enable) return 1;
    if (tray->kind != ddd::kKindTrayA && tray->kind != ddd::kKindTrayB) return 1;
    if (!FromFormat512(tray)) return 1;
    *enable = static_cast<const TrayRecord*>(tray)->extra;
    return 0;
}

// The 0 for a non-paper differs from kMediaCodeNone (0xFFFF), which a real paper record can hold.
// Callers must keep the two apart.
WORD Rdr_GetPaperMediaCode(const ModelRecord* paper) {
    if (!paper || paper->kind != ddd::kKindPaper) return 0;
    return static_cast<const PaperRecord*>(paper)->value1;
}

// Each output pointer may be null, so a caller can ask for the range kind or one end of the range
// alone.
int Rdr_GetPaperSizeRange(const ModelRecord* paper, BYTE* rangeKind, SizePairValue* minimum,
                          SizePairValue* maximum) {
    if (!paper || paper->kind != ddd::kKindPaper || !FromFormat512(paper)) return 1;
    const auto* record = static_cast<const PaperRecord*>(paper);
    if (rangeKind) *rangeKind = record->extra2;
    if (minimum) *minimum = record->minSize;
    if (maximum) *maximum = record->maxSize;
    return 0;
}

DWORD Rdr_GetFontMetricsSize(const ModelRecord* font) {
    if (!font || font->kind != ddd::kKindDeviceFont) return 0;
    return static_cast<DWORD>(static_cast<const DeviceFontRecord*>(font)->metrics.size());
}
