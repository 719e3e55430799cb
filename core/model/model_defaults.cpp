// Model defaults: the default item's value read straight from the file (no name, no rule lists
// decoded), then the adjustments that depend on the user's country and the resource language,
// each only where the model's capability bits ask for it. Also capability bits and value texts.
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"

#include <cstring>

#include "core/model/model_platform.h"
#include "core/services/capability_bits.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

using namespace mdl;

namespace {

// Settings whose model default is adjusted at run time.

// Capability bits that allow the adjustments.
constexpr DWORD kCapLetterDefault = 22;
constexpr DWORD kCapCountrySeries = 32;
constexpr DWORD kCapCountrySwitch = 33;
constexpr DWORD kCapSeriesFlag = 39;
constexpr int kCountryUnknown = 254;  // the country facts' answer when they have none
constexpr int kLanguageJapanese = 1041;

// The adjusted paper defaults replace the first 16 bits of the value, whatever its type; every
// default block holds at least four bytes.
void SetLow16(void* value, WORD number) {
    le::Store16(static_cast<BYTE*>(value), number);
}

}  // namespace

int Ddd_ReadFeatureDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value,
                           WORD* type) {
    if (!model || !value || !type) return kDddBad;
    *value = nullptr;
    *type = 0;
    WORD kind = 0, key = 0;
    if (!FeatureOf(ddmid, &kind, &key) || key == 0) return kDddBad;
    RecordPlace place;
    DDD_TRY(PlaceByKey(model, base, kind, key, 0, &place));
    ModelCursor c(*place.file, place.entry.offset);
    FeatureFields feature;
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    DDD_TRY(ReadFeatureFields(c, place.file->formatVersion, true, &feature));
    if (feature.defaultItem == 0 || feature.defaultItem > feature.items.count) return kDddBad;

    // The item, by its key in the model file's directory, up to its value.
    const WORD itemKind = kind == ddd::kKindDeviceFeature ? ddd::kKindDeviceItem : ddd::kKindItem;
    const WORD itemKey = feature.items[static_cast<WORD>(feature.defaultItem - 1)];
    DDD_TRY(PlaceByKey(model, base, itemKind, itemKey, 0, &place));
    ModelCursor i(*place.file, place.entry.offset);
    ItemFields item;
    DDD_TRY(i.Skip(ddd::kRecordHeadSize));
    DDD_TRY(ReadItemFields(i, false, &item));
    const RawValue& v = item.value;
    if (v.storedSize == 0) return kDddNotFound;
    if (v.type == ddd::kTypeText) {
        std::u16string s;
        // A default whose text cannot be loaded is not found; no block is handed out with it.
        DDD_TRY(ReadString(*place.file, v.offset, v.storedSize, &s));
        *value = CopyText(s);
        if (!*value) return kDddNoMemory;
        *type = ddd::kTypeText;
        return kDddOk;
    }
    const DWORD size = v.type == ddd::kTypeFlag32 ? 4 : v.length;
    auto* block = static_cast<BYTE*>(mdlp::Alloc(size < 4 ? 4 : size));
    if (!block) return kDddNoMemory;
    if (v.type == ddd::kTypeFlag32) {
        le::Store32(block, v.bytes[0] != 0);
    } else {
        std::memcpy(block, v.bytes, size);
    }
    *value = block;
    *type = v.type;
    return kDddOk;
}

int Ddd_GetModelDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type) {
    DDD_TRY(Ddd_ReadFeatureDefault(model, base, ddmid, value, type));
    DWORD caps[2] = {};
    Ddd_GetCapabilityBits(model, caps);
    const auto has = [&](DWORD bit) {
        return Ddd_TestCapabilityBit(caps, kCapabilityBitForm + bit);
    };
    auto* byte = static_cast<BYTE*>(*value);
    switch (ddmid) {
        case setting::kPaperSize:
        case setting::kDefaultPaper:
        case setting::kMarginPaperCode:
            // Letter in the countries of the letter group: code 1, or 3 in the private setting.
            if (has(kCapLetterDefault) && mdlp::CountryPaperGroup() == 1)
                SetLow16(*value, ddmid == setting::kDefaultPaper ? 3 : 1);
            break;
        case setting::kPaperSeries:
            if (has(kCapCountrySeries)) {
                const int series = mdlp::CountryPaperSeries(has(kCapSeriesFlag));
                if (series != kCountryUnknown) *byte = static_cast<BYTE>(series);
            }
            break;
        case setting::kSizeSwitch:
            if (has(kCapCountrySwitch)) {
                const int paperSwitch = mdlp::CountryPaperSwitch();
                if (paperSwitch != kCountryUnknown) *byte = static_cast<BYTE>(paperSwitch);
            }
            break;
        case setting::kFormsFolder: {
            std::u16string folder;
            if (*type == ddd::kTypeText && mdlp::FormsFolder(&folder)) {
                WCHAR* text = CopyText(folder);
                if (!text) return kDddNoMemory;
                mdlp::Free(*value);
                *value = text;
            }
            break;
        }
        case setting::kLanguageByte: {
            int language = 0;
            if (mdlp::ResourceLanguageNumber(&language) && language != kLanguageJapanese) *byte = 1;
            break;
        }
        default:
            break;
    }
    return kDddOk;
}

int Ddd_GetCapabilityBits(ModelFile* file, DWORD words[2]) {
    if (!words) return 1;
    words[0] = Ddd_GetAttributeNumber(file, ddd::kAttrCapabilityWord0, 4, 0);
    words[1] = 0;
    if (file && file->formatVersion >= ddd::kFormatCapabilityWord1)
        words[1] = Ddd_GetAttributeNumber(file, ddd::kAttrCapabilityWord1, 4, 0);
    return 1;
}

int Ddd_HasCapability(ModelFile* file, DWORD bit) {
    DWORD words[2] = {};
    Ddd_GetCapabilityBits(file, words);
    return Ddd_TestCapabilityBit(words, bit);
}

int Ddd_GetValueText(ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                     WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    DDD_TRY(Ddd_GetSettingRecord(0, model, base, ddmid, value, &kind, &rec));
    const RecordPtr owned(rec);
    const ModelText* name = Ddd_GetRecordName(rec);
    if (!name || !*name) return kDddBad;
    *text = CopyText(**name);
    return *text ? kDddOk : kDddNoMemory;
}
