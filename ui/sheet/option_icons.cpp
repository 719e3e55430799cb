// The tip texts are cut by their ANSI form, as the common controls of a system without Unicode
// tooltips show them: whole characters only, so that a double-byte character of code page 932
// or a surrogate pair is never split. The data never destroys the sheet's shared tooltip window:
// that window stays with the SheetState, which destroys it with the sheet; only a window the
// data made for itself goes with the data.
#include "ui/sheet/option_icons.h"

#include <memory>
#include <string_view>

#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sheet_services.h"
#include "core/services/spooler_forms.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Sht_GetTrayPaperFit tests this capability to decide which feed value a usage code stands for.
// When it is set, FitOfUsage swaps the meaning of feed 1 and feed 2.
constexpr DWORD kFeedAlongIsLongMask = 0x80000000u;
constexpr int kTooltipWidth = 300;

struct RecordFree {
    void operator()(ModelRecord* record) const { Ddd_FreeRecord(&record, -1); }
};
using Record = std::unique_ptr<ModelRecord, RecordFree>;

// True for the first half of a surrogate pair. The caller must still check that a second unit
// follows, as a text can end on a lone half.
bool IsLead(WCHAR c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The length is passed explicitly, so the terminator is not counted. An empty text is answered
// here because WideCharToMultiByte treats a length of 0 as an error.
int AnsiBytes(const WCHAR* text, int length) {
    return length ? WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr) : 0;
}

// The fit of one usage code in the feed direction.
int FitOfUsage(WORD usage, LONG feed, bool alongIsLong) {
    // Usage 1 and 2 each allow one feed direction, usage 3 allows both. For example, usage 1 with
    // feed 2 is kFitUsable when alongIsLong is true and kFitNotListed when it is false; usage 2
    // gives the opposite answers.
    switch (usage) {
        case 3:
            return kFitUsable;
        case 1:
            return (alongIsLong ? feed == 2 : feed == 1) ? kFitUsable : kFitNotListed;
        case 2:
            return (alongIsLong ? feed == 1 : feed == 2) ? kFitUsable : kFitNotListed;
        case 0:
            return kFitNotUsable;
        default:
            return kFitNotListed;
    }
}

}  // namespace

// The text must be terminated on entry, since the copy starts at its present end. A result of 0
// can also mean a shortened copy, and the text is still terminated then.
int Sht_AppendTipText(WCHAR* text, int capacity, const WCHAR* source, int ansiBytes) {
    if (!text || !source || capacity <= 0) return 0;
    int length = static_cast<int>(std::u16string_view(text).size());
    int bytes = AnsiBytes(text, length);
    for (const WCHAR* at = source; *at;) {
        // A complete surrogate pair is measured and copied as one step of two units, so the limits
        // below accept or reject both halves together.
        const int units = IsLead(at[0]) && at[1] ? 2 : 1;
        const int more = AnsiBytes(at, units);
        // Reaching the capacity counts as full because the terminator needs a place. With capacity
        // 128, a single unit still fits at length 126 but not at 127. With 126 bytes used of 127,
        // a double-byte character would make 128 and is left out whole.
        if (more <= 0 || bytes + more > ansiBytes || length + units >= capacity) {
            text[length] = 0;
            return 0;
        }
        for (int i = 0; i < units; ++i)
            text[length++] = at[i];
        bytes += more;
        at += units;
    }
    text[length] = 0;
    return 1;
}

// Collects the table bits of the model's tray records, which are numbered from 1. A failed read
// returns 0 with the bits found so far still in *bits, so use them only after a result of 1.
int Sht_GetInstalledTrayBits(ModelHandle* model, DWORD* bits) {
    if (!model || !bits) return 0;
    *bits = 0;
    const WORD count = Ddd_CountRecords(model->model, ddd::kKindTrayA);
    if (count == 0) return 0;
    for (WORD n = 1; n <= count; ++n) {
        ModelRecord* record = nullptr;
        if (Ddd_GetRecordByIndex(0, model->model, model->base, ddd::kKindTrayA, n, &record) !=
            kDddOk)
            return 0;
        const Record owned(record);
        // A tray code without a table row adds no bit, and a repeated code sets the same bit
        // again.
        for (const OptionIconRow& row : kOptionIconRows)
            if (row.trayCode == record->key) *bits |= row.bit;
    }
    return 1;
}

// Follows the setting's feature record to its first item and from there to a size pair, whose two
// sizes serve as opposite corners. Corners (10, 20) and (30, 50) with x 100 and y 5 give the
// rectangle 110, 25, 130, 55. The rectangle is written only on success.
int Sht_GetOptionIconRect(ModelHandle* model, WORD rectDdmid, int x, int y, RECT* rect) {
    if (!model || !rect) return 0;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(1, model->model, model->base, rectDdmid, nullptr, &kind, &record) !=
        kDddOk)
        return 0;
    const Record feature(record);
    // The casts below depend on this check, because only these two kinds are read as a
    // FeatureRecord. The kind also selects which kind of item record to look up.
    if (kind != ddd::kKindDeviceFeature && kind != ddd::kKindFeature) return 0;
    const auto& f = static_cast<const FeatureRecord&>(*record);
    if (f.items.empty()) return 0;
    const WORD itemKind = kind == ddd::kKindDeviceFeature ? ddd::kKindDeviceItem : ddd::kKindItem;
    ModelRecord* itemRecord = nullptr;
    if (Ddd_GetRecordByKey(1, model->model, model->base, itemKind, f.items[0], 0, &itemRecord) !=
        kDddOk)
        return 0;
    const Record item(itemRecord);
    ModelRecord* pairRecord = nullptr;
    if (Ddd_GetRecordByKey(1, model->model, model->base, ddd::kKindSizePair,
                           static_cast<const ItemRecord&>(*itemRecord).refKey, 0,
                           &pairRecord) != kDddOk)
        return 0;
    const Record pair(pairRecord);
    const auto& corners = static_cast<const SizePairRecord&>(*pairRecord);
    *rect = {x + corners.first.width, y + corners.first.height, x + corners.second.width,
             y + corners.second.height};
    return 1;
}

// A paper missing from the tray's list is a valid answer: the result is 1 and *fit stays
// kFitNotListed. The result is 0 only for null arguments or a record that cannot be read.
int Sht_GetTrayPaperFit(const MessageContext*, ModelHandle* model, WORD trayCode, LONG paperSize,
                        LONG feed, int* fit) {
    if (!model || !fit) return 0;
    *fit = kFitNotListed;
    const DWORD code = trayCode;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(1, model->model, model->base, ddd::kPseudoTray, &code, &kind,
                             &record) != kDddOk)
        return 0;
    const Record tray(record);
    const bool alongIsLong = Ddd_HasCapability(model->model, kFeedAlongIsLongMask) != 0;
    WORD paper = 0;
    // Entries count from 1 and the first refused index ends the list. The first entry with this
    // paper decides, and its index also fetches the usage code.
    for (WORD n = 1; Ddd_GetTrayPaperEntry(record, n, &paper) == kDddOk; ++n) {
        if (paper != paperSize) continue;
        WORD usage = 0;
        if (Ddd_GetTrayPaperMode(record, n, &usage) != kDddOk) return 0;
        *fit = FitOfUsage(usage, feed, alongIsLong);
        break;
    }
    return 1;
}

// Here paperSize and feed are setting ids, not values; the current values are read through the
// context. The buffer must hold kOptionTipChars characters.
int Sht_BuildTrayTooltipText(const MessageContext* context, ModelHandle* model, WORD trayCode,
                             WORD paperSize, WORD feed, WCHAR* text) {
    if (!context || !model || !text) return 0;
    text[0] = 0;
    LONG paper = 0, direction = 0;
    if (!Sht_GetSetting(context, paperSize, &paper) || !Sht_GetSetting(context, feed, &direction))
        return 0;
    int fit = kFitNotListed;
    if (!Sht_GetTrayPaperFit(context, model, trayCode, paper, direction, &fit)) return 0;
    // Both fits mean that the tray lists the current paper, so the tip names the current paper and
    // feed even when the usage code rules the paper out.
    if (fit == kFitUsable || fit == kFitNotUsable) {
        const WCHAR* paperName = nullptr;
        const WCHAR* feedName = nullptr;
        if (!Sht_GetCurrentValueName(context, paperSize, &paperName) ||
            !Sht_GetCurrentValueName(context, feed, &feedName))
            return 0;
        // The names follow each other as the model writes them: no separator between.
        if (Sht_AppendTipText(text, kOptionTipChars, paperName, kOptionTipAnsiBytes))
            Sht_AppendTipText(text, kOptionTipChars, feedName, kOptionTipAnsiBytes);
        return 1;
    }
    // For a paper the tray does not list, the tip is the name of the first item of the paper size
    // setting. An item without a name leaves the tip empty and still succeeds.
    ItemCopy* first = nullptr;
    int error = 0;
    if (!Ddd_GetFeatureItem(model, paperSize, 1, &first, &error) || !first) return 0;
    if (first->name) Sht_AppendTipText(text, kOptionTipChars, first->name, kOptionTipAnsiBytes);
    Ddd_FreeFeatureItem(&first);
    return 1;
}

// Can be called repeatedly for one sheet: once the state holds the data, later calls return 1
// without building anything.
int Sht_CreateOptionIconData(HWND dialog) {
    SheetState* state = Sht_GetWindowState(dialog);
    if (!state) return 0;
    if (Sht_GetOptionIconData(state)) return 1;
    DWORD bits = 0;
    // A model without tray records has no option icons.
    if (!Sht_GetInstalledTrayBits(state->model, &bits)) return 0;
    // GPTR clears the block, so the tip texts start empty and ownsTooltip starts as FALSE.
    auto* data = static_cast<OptionIconData*>(GlobalAlloc(GPTR, sizeof(OptionIconData)));
    if (!data) return 0;
    data->installedTrays = bits;
    data->tooltip = Sht_GetTooltipWindow(state, kKindTabPage);
    if (!data->tooltip) {
        data->tooltip = Ctl_CreateTooltipWindow(dialog, kTooltipWidth);
        data->ownsTooltip = data->tooltip != nullptr;
    }
    // Until the state accepts the data, this function owns it and must undo everything itself. A
    // borrowed tooltip window is left alone.
    if (!data->tooltip || !Sht_SetOptionIconData(state, data)) {
        if (data->ownsTooltip) DestroyWindow(data->tooltip);
        GlobalFree(data);
        return 0;
    }
    return 1;
}

void Sht_FreeOptionIconData(SheetState* state) {
    auto* data = static_cast<OptionIconData*>(Sht_GetOptionIconData(state));
    if (!data) return;
    // The comparison with the state's window spares a tooltip that the sheet now counts as its
    // own, even if ownsTooltip is set.
    if (data->ownsTooltip && data->tooltip &&
        data->tooltip != Sht_GetTooltipWindow(state, kKindTabPage))
        DestroyWindow(data->tooltip);
    GlobalFree(data);
    // Clearing the pointer makes a second call harmless and lets Sht_CreateOptionIconData build
    // new data.
    Sht_SetOptionIconData(state, nullptr);
}
