// The conditions of the model's pictures. A condition's connector links it to the next one: an
// OR (2) offers the next as an alternative, 3 and 4 end an AND group, anything else ANDs it with
// the next. A record applies when one group is met in full.
#include "ui/pictures/picture_conditions.h"

#include <cstring>

#include "core/model/model_queries.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

constexpr WORD kFirstInstallableOption = 0x1001;
constexpr WORD kLastInstallableOption = 0x110A;
constexpr WORD kDeviceOptionShownOnOptions = 0x1403;
constexpr WORD kHiddenMainPageOption = 0x1012;

bool EndsGroup(BYTE connector) {
    return connector == kPictureLinkEndGroup || connector == kPictureLinkEndGroupToo;
}

// A list element as a number of up to 32 bits, read at its own width (elements may be narrower
// than the setting, never read past their stride).
DWORD ElementNumber(const BYTE* element, DWORD size) {
    BYTE bytes[4] = {};
    std::memcpy(bytes, element, size < 4 ? size : 4);
    return DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
}

enum class Compare { kEqual, kDiffers, kCannot };

Compare CompareNumber(WORD settingType, const BYTE* setting, const BYTE* element, DWORD size) {
    const DWORD listed = ElementNumber(element, size);
    DWORD stored = 0;
    std::memcpy(&stored, setting, 4);
    switch (settingType) {
        case ddd::kTypeFlag32:
        case ddd::kTypeInt32:
        case ddd::kTypeUint32:
            return stored == listed ? Compare::kEqual : Compare::kDiffers;
        case ddd::kTypeInt16:
        case ddd::kTypeUint16:
            return (stored & 0xFFFF) == (listed & 0xFFFF) ? Compare::kEqual : Compare::kDiffers;
        case ddd::kTypeByte:
            return (stored & 0xFF) == (listed & 0xFF) ? Compare::kEqual : Compare::kDiffers;
        default:
            return Compare::kCannot;
    }
}

Compare CompareText(const BYTE* setting, const ModelValue& listed) {
    const WCHAR* text = listed.text();
    const WCHAR* stored = nullptr;
    std::memcpy(&stored, setting, sizeof stored);
    if (!text || !stored) return Compare::kCannot;
    return lstrcmpW(stored, text) == 0 ? Compare::kEqual : Compare::kDiffers;
}

}  // namespace

int Pic_ConditionTakesPart(WORD ddmid, int controlId, DWORD attribute26) {
    if (controlId == kOptionsDevicePicture)
        return (ddmid >= kFirstInstallableOption && ddmid <= kLastInstallableOption) ||
               ddmid == kDeviceOptionShownOnOptions;
    if (ddmid == kHiddenMainPageOption && (attribute26 & kHideDeviceOption4114)) return 0;
    return 1;
}

int Pic_TestPictureCondition(ModelFile* model, RuleCondition* condition, int, void* settings,
                             void* printerData) {
    if (!condition) return kConditionNullArgument;
    BYTE setting[8] = {};
    WORD type = 0;
    LONG length = sizeof setting;
    if (Ddm_GetValue(condition->ddmid, settings, printerData, &type, &length, setting) != 0)
        return kConditionUnreadable;
    if (condition->value.type == ddd::kTypeList && Ddd_ExpandValueList(model, condition) != kDddOk)
        return kConditionMet;
    const ModelValue& listed = condition->value;
    if (listed.count == 0 || !listed.data)
        return condition->op == kPictureOpOneOf ? kConditionNotMet : kConditionMet;
    const bool noneOf = condition->op == kPictureOpNoneOf;
    // A text condition holds one text; numbers stand one stride apart.
    const WORD elements = type == ddd::kTypeText ? 1 : listed.count;
    for (WORD i = 0; i < elements; ++i) {
        const Compare r = type == ddd::kTypeText
                              ? CompareText(setting, listed)
                              : CompareNumber(type, setting,
                                              static_cast<const BYTE*>(listed.data) +
                                                  std::size_t{i} * listed.size,
                                              listed.size);
        if (r == Compare::kCannot) return kConditionNotMet;
        if (r == Compare::kEqual) return noneOf ? kConditionNotMet : kConditionMet;
    }
    return noneOf ? kConditionMet : kConditionNotMet;
}

// The end of the list closes a group the model left open: an AND member that fails with no group
// end after it fails the record (it is not handed to the next condition to decide alone), and an
// OR chain that runs to the end is an OR of all its members. Both keep the walk's rule that a
// record applies only when every member of one group is met.
int Pic_WalkConditions(const BYTE* connectors, std::size_t count,
                       const std::function<int(std::size_t)>& test) {
    if (count == 0) return 1;
    if (!connectors) return kConditionNullArgument;
    bool lastMet = false;
    std::size_t i = 0;
    while (i < count) {
        const int r = test(i);
        if (r < 0) return r;
        lastMet = r == kConditionMet;
        const BYTE link = connectors[i];
        if (lastMet) {
            if (EndsGroup(link)) return 1;
            if (link != kPictureLinkOr) {
                ++i;
                continue;
            }
            // The other alternatives of the chain need no test; its last member's connector
            // tells whether the group ends there.
            std::size_t last = i + 1;
            while (last < count && connectors[last] == kPictureLinkOr)
                ++last;
            if (last >= count) return 1;
            if (EndsGroup(connectors[last])) return 1;
            i = last + 1;
            if (i >= count) return 1;
            continue;
        }
        if (link == kPictureLinkOr) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && !EndsGroup(connectors[end]))
            ++end;
        if (end >= count) return 0;
        i = end + 1;
    }
    return lastMet ? 1 : 0;
}
