// libFuzzer target over the model reader, which opens the input from memory: a model file,
// optionally followed by a base file, then a u16 that chooses the query and a u32 that gives the
// model's length. Each input asks one thing of the opened model: every attribute; one record it
// chooses, parsed both ways, with the lookups its kind leads to (value lists of rules; items,
// defaults and values of features); a default's name, a paper search or the model's name.
// Asking every query of every record made an input of the sample model's size cost ten
// milliseconds, so that the fuzzer hardly left its seeds. The checked-in
// corpus is fuzz/corpus/model_reader_fuzz; its sample_model is the sample model and its base
// file as data/model of the build holds them.
#include <cstdint>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"

namespace {

void Attributes(ModelFile* m) {
    for (WORD id = 0; id <= ddd::kAttributeCount; ++id) {
        for (WORD size : {1, 2, 4})
            Ddd_GetAttributeNumber(m, id, size, 0);
        WCHAR* text = nullptr;
        Ddd_ReadAttributeString(m, id, 0, &text);
        Ddd_FreeBlock(text);
        WORD count = 0;
        void* array = nullptr;
        for (WORD size : {1, 2, 4}) {
            Ddd_ReadAttributeArray(m, id, size, &count, &array);
            Ddd_FreeBlock(array);
        }
    }
}

void FeatureLookups(ModelHandle* h, int full, WORD kind, ModelRecord* r) {
    ModelFile* m = h->model;
    ModelFile* b = h->base;
    for (WORD item = 1; item <= 4; ++item) {
        ModelRecord* it = nullptr;
        if (Ddd_GetRecordByKey(full, m, b, kind, r->key, item, &it) == kDddOk)
            Ddd_FreeRecord(&it, -1);
    }
    DWORD_PTR value = 0;
    WORD type = 0;
    int error = 0;
    if (Ddd_GetFeatureDefault(h, r->key, &value, &type, &error))
        Ddd_FreeFeatureDefault(value, type);
    const ModelValueRef text{ddd::kTypeText, sizeof u"A4", u"A4"};
    for (const ModelValueRef& asked : {text, ModelValueRef{ddd::kTypeUint16, 2, &r->key}}) {
        WORD found = 0;
        ModelRecord* item = nullptr;
        if (Ddd_GetSettingRecordOfValue(full, m, b, r->key, &asked, &found, &item) == kDddOk)
            Ddd_FreeRecord(&item, -1);
    }
    Ddd_IsValueInModel(h, r->key, 9);
}

// A record of a kind, parsed both ways, with what its kind leads to: the one of the chosen
// number among those the directory counts, or the first when it counts none.
void Record(ModelHandle* h, WORD kind, WORD chosen) {
    ModelFile* m = h->model;
    ModelFile* b = h->base;
    const WORD count = Ddd_CountRecords(m, kind);
    const WORD n = static_cast<WORD>(1 + (count ? chosen % count : 0));
    for (int full = 0; full < 2; ++full) {
        ModelRecord* r = nullptr;
        if (Ddd_GetRecordByIndex(full, m, b, kind, n, &r) != kDddOk) continue;
        if (kind == ddd::kKindRuleA || kind == ddd::kKindRuleB) {
            auto* rule = static_cast<RuleRecord*>(r);
            Ddd_ExpandValueList(m, &rule->trigger);
            for (auto& c : rule->conditions)
                Ddd_ExpandValueList(m, &c);
        }
        if (kind == ddd::kKindDeviceFeature || kind == ddd::kKindFeature)
            FeatureLookups(h, full, kind, r);
        Ddd_FreeRecord(&r, -1);
    }
}

// The settings whose default value's name is asked.
constexpr WORD kNamedDefaults[] = {8, 0x0109, 0x000e, 0x1104, 0x1106, 0x0725, 0x070c, 259};
constexpr WORD kNamedDefaultCount = sizeof kNamedDefaults / sizeof kNamedDefaults[0];
constexpr WORD kPaperModes = 3;

// A default's name, a paper search in one of its modes, or the model's name.
void ModelQuery(ModelHandle* h, WORD which) {
    int error = 0;
    if (which < kNamedDefaultCount) {
        Ddd_FreeBlock(Ddd_GetDefaultValueName(h, kNamedDefaults[which], &error));
    } else if (which < kNamedDefaultCount + kPaperModes) {
        PaperQuery q{9, 2100, 2970, u"A4"};
        PaperAnswer a;
        if (Ddd_FindPaperItem(h, 8, which - kNamedDefaultCount + 1, &q, &a, &error))
            Ddd_FreePaperItem(&a);
    } else {
        Ddd_FreeBlock(Ddd_GetModelName(h, &error));
    }
}

// The choice's low two bits name the group. For a record, the next five bits give the kind and
// the nine above them the record's number less one (modulo the count); for a query of the
// model, the bits above the group which one.
void Queries(ModelHandle* h, WORD choice) {
    constexpr WORD kKinds = ddd::kLastFileKind - ddd::kFirstFileKind + 1;
    switch (choice & 3) {
        case 0:
            Attributes(h->model);
            break;
        case 1:
        case 2:
            Record(h, static_cast<WORD>(ddd::kFirstFileKind + ((choice >> 2) & 31) % kKinds),
                   static_cast<WORD>(choice >> 7));
            break;
        default:
            ModelQuery(h,
                       static_cast<WORD>((choice >> 2) % (kNamedDefaultCount + kPaperModes + 1)));
            break;
    }
}

}  // namespace

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kTrailer = 6;
    if (size > (1u << 20)) return 0;
    std::size_t bodyLength = size, modelLength = size;
    WORD choice = 0;
    if (size >= kTrailer) {
        bodyLength = size - kTrailer;
        choice = le::Load16(data + bodyLength);
        const std::uint32_t split = le::Load32(data + bodyLength + 2);
        modelLength = split <= bodyLength ? split : bodyLength;
    }
    ModelHandle* h =
        Ddd_OpenModelFromMemory(data, static_cast<DWORD>(modelLength), data + modelLength,
                                static_cast<DWORD>(bodyLength - modelLength));
    if (!h) return 0;
    Queries(h, choice);
    Ddd_CloseModel(h);
    return 0;
}
