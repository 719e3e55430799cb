// Range checks of requested values. A few settings have ranges fixed in the driver (font sizes,
// angles, a scale); every other range is the model's: the values of the first two items of the
// feature's item list are the minimum and the maximum.
#include "core/rules/range_checks.h"

#include <cstring>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_table.h"

namespace {

// String resource numbers; CheckFixed loads the text from the module that Sys_GetResourceModule
// returns and hands it to the warning through the message.
constexpr UINT kAngleText = 300;
constexpr UINT kFontSizeText = 301;

// The request is compared with minimum and maximum in the setting's own unit, while the shown pair
// and the divisor go into the message unchanged, so a new row must keep both pairs in step. For
// 385 a request of 250 fails against 50..240 and the message carries 5 and 24 with divisor 1; for
// 309 a request of 901 fails and the message carries -900 and 900 with divisor 10, shown as -90 to
// 90.
struct FixedRange {
    WORD ddmid;
    LONG minimum, maximum;  // allowed
    UINT text;
    LONG shownMinimum, shownMaximum;
    WORD divisor;
};
constexpr FixedRange kFixedRanges[] = {
    {306, 7, 600, kFontSizeText, 7, 600, 1},     {359, 5, 24, kFontSizeText, 5, 24, 1},
    {385, 50, 240, kFontSizeText, 5, 24, 1},  // tenths of a point, shown as points
    {309, -900, 900, kAngleText, -900, 900, 10}, {310, -900, 900, kAngleText, -900, 900, 10},
    {311, -900, 900, kAngleText, -900, 900, 10}, {1856, 0, 10000, kAngleText, 0, 10000, 10},
};
// Read as an unsigned 16-bit number whatever the request's type says.

int Fill(RangeMessage* message, int* promptType, const WCHAR* text, LONG minimum, LONG maximum,
         WORD type, DWORD integer, WORD divisor) {
    // A caller without a message still gets the step result. The fields flags, unit and decimals
    // are left alone because they are input to the check. lstrcpynW cuts a long text to 127
    // characters and terminates it.
    if (message) {
        lstrcpynW(message->text, text ? text : u"", kRangeTextChars);
        message->minimum = minimum;
        message->maximum = maximum;
        message->type = type;
        message->integer = integer;
        message->divisor = divisor;
    }
    if (promptType) *promptType = kPromptRange;
    return kStepPromptFirst;
}

// The first row with the request's number decides. A setting without a row ends in kStepFailed
// rather than passing, so using kRangeFixed for another setting also needs a row for it.
int CheckFixed(const ChangeRequest& request, int* promptType, RangeMessage* message) {
    for (const FixedRange& range : kFixedRanges) {
        if (range.ddmid != request.ddmid) continue;
        LONG value = 0;
        // Two bytes are read here and zero-extended: 0xFFFF counts as 65535, not -1, and fails
        // against the maximum.
        if (request.ddmid == setting::kFontHeight) {
            WORD number = 0;
            std::memcpy(&number, request.value, sizeof number);
            value = number;
        } else {
            value = Ddm_ValueToInt(request.type, request.value);
        }
        if (value >= range.minimum && value <= range.maximum) return kStepGoOn;
        // Zeroed first, so a string that cannot be loaded leaves an empty text instead of stray
        // characters.
        WCHAR text[kRangeTextChars] = {};
        LoadStringW(Sys_GetResourceModule(), range.text, text, kRangeTextChars);
        return Fill(message, promptType, text, range.shownMinimum, range.shownMaximum, request.type,
                    1, range.divisor);
    }
    return kStepFailed;
}

// The value of the model's n-th range item in the width the setting's type gives.
bool ReadLimit(ModelHandle* model, WORD itemKind, WORD key, WORD type, LONG* limit) {
    ModelRecord* record = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, itemKind, key, 0, &record) != kDddOk) {
        return false;
    }
    // Ownership is taken before the cast, so the early returns below release the record too.
    const RecordPtr owned(record);
    const auto* item = dynamic_cast<const ItemRecord*>(record);
    if (!item || !item->value.data || item->value.count == 0) return false;
    // The width follows the setting's type, not the item: two bytes for the 16-bit types, four for
    // any other. An item holding fewer bytes fails the read; from a longer one the leading bytes
    // are used.
    const bool narrow = type == kDdmInt16 || type == kDdmUint16;
    const DWORD width = narrow ? 2 : 4;
    if (item->value.size < width) return false;
    BYTE bytes[4] = {};
    std::memcpy(bytes, item->value.data, width);
    *limit = Ddm_ValueToInt(type, bytes);
    return true;
}

int CheckModel(const RuleContext& context, const ChangeRequest& request, int* promptType,
               RangeMessage* message) {
    // With the stored zoom switch at 0 any percentage passes, because it has no effect to check.
    // The switch comes from the stored settings, not from the request.
    if (request.ddmid == setting::kZoomPercent) {
        LONG given = 0;
        if (!Ddm_GetInt(setting::kZoomOn, context.container, context.printerRecord, &given))
            return kStepFailed;
        if (given == 0) return kStepGoOn;
    }
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(0, context.model->model, context.model->base, request.ddmid, nullptr,
                             &kind, &record) != kDddOk) {
        return kStepFailed;
    }
    const RecordPtr owned(record);
    const auto* feature = dynamic_cast<const FeatureRecord*>(record);
    if (!feature || feature->items.size() < 2) return kStepFailed;
    // Items must be fetched under the kind that matches their feature's kind, or the key would be
    // looked up among the wrong records.
    const WORD itemKind = kind == ddd::kKindDeviceFeature ? ddd::kKindDeviceItem : ddd::kKindItem;
    LONG minimum = 0, maximum = 0;
    if (!ReadLimit(context.model, itemKind, feature->items[0], request.type, &minimum) ||
        !ReadLimit(context.model, itemKind, feature->items[1], request.type, &maximum)) {
        return kStepFailed;
    }
    // Both ends are allowed. This comparison uses the model's raw limits; the conversions below
    // change just the numbers shown and so have to stay after it.
    const LONG value = Ddm_ValueToInt(request.type, request.value);
    if (value >= minimum && value <= maximum) return kStepGoOn;

    DWORD integer = 1;
    WORD divisor = 1;
    const WORD flags = message ? message->flags : 0;
    if (flags & (kRangeConvertValue | kRangeMmToInch)) {
        // The divisor becomes ten to the number of decimals: 2 gives 100. The loop stops once it
        // exceeds 1000, so 10000 is the largest result and the WORD cannot overflow.
        if (message->decimals > 0) {
            divisor = 1;
            for (LONG d = 0; d < message->decimals && divisor <= 1000; ++d)
                divisor = static_cast<WORD>(divisor * 10);
            integer = 0;
        }
        if (flags & kRangeConvertValue) {
            LONG converted = 0;
            // A limit the conversion makes 0 is shown as it is.
            if (Utl_ConvertSettingValue(2, request.ddmid, request.type, minimum, &converted) &&
                converted != 0) {
                minimum = converted;
            }
            if (Utl_ConvertSettingValue(2, request.ddmid, request.type, maximum, &converted) &&
                converted != 0) {
                maximum = converted;
            }
        }
        // Runs after the conversion above, so with both flags set the inch values are made from
        // the converted limits.
        if ((flags & kRangeMmToInch) && message->unit == 1) {
            minimum = Utl_MmToInchValue(minimum, request.ddmid);
            maximum = Utl_MmToInchValue(maximum, request.ddmid);
        }
    }
    // The limits are LONGs by now, so the message names the 32-bit type whatever type the request
    // had.
    return Fill(message, promptType, u"", minimum, maximum, kDdmInt32, integer, divisor);
}

}  // namespace

int Rule_CheckValueRange(const RuleContext* context, const ChangeRequest* request,
                         const ChangeList* /*list*/, int* promptType, RangeMessage* message) {
    if (!request) return kStepFailed;
    if (!request->value) return kStepStop;
    // Without a message there are no flags, and the model's range is used. The fixed check needs
    // no context, which is why the context is tested after it.
    if (message && (message->flags & kRangeFixed)) return CheckFixed(*request, promptType, message);
    if (!context || !context->model) return kStepFailed;
    return CheckModel(*context, *request, promptType, message);
}
