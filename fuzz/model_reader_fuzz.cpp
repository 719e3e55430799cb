// libFuzzer target over the model reader, which opens the input from memory: a model file,
// optionally followed by a base file (a u32 at the end gives the model's length). Every record
// of every kind is parsed both ways, and the queries of attributes, defaults, items, values and
// papers run over the result. The checked-in corpus is fuzz/corpus/model_reader_fuzz.
#include <cstdint>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

void Queries(ModelHandle* h) {
    ModelFile* m = h->model;
    ModelFile* b = h->base;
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
    for (WORD kind = ddd::kFirstFileKind; kind <= ddd::kLastFileKind; ++kind) {
        WORD count = Ddd_CountRecords(m, kind);
        if (count > 64) count = 64;
        for (WORD n = 1; n <= count; ++n) {
            for (int full = 0; full < 2; ++full) {
                ModelRecord* r = nullptr;
                if (Ddd_GetRecordByIndex(full, m, b, kind, n, &r) != kDddOk) continue;
                if (kind == ddd::kKindRuleA || kind == ddd::kKindRuleB) {
                    auto* rule = static_cast<RuleRecord*>(r);
                    Ddd_ExpandValueList(m, &rule->trigger);
                    for (auto& c : rule->conditions)
                        Ddd_ExpandValueList(m, &c);
                }
                if (kind == ddd::kKindDeviceFeature || kind == ddd::kKindFeature) {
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
                    for (const ModelValueRef& asked :
                         {text, ModelValueRef{ddd::kTypeUint16, 2, &r->key}}) {
                        WORD found = 0;
                        ModelRecord* item = nullptr;
                        if (Ddd_GetSettingRecordOfValue(full, m, b, r->key, &asked, &found,
                                                        &item) == kDddOk)
                            Ddd_FreeRecord(&item, -1);
                    }
                    Ddd_IsValueInModel(h, r->key, 9);
                }
                Ddd_FreeRecord(&r, -1);
            }
        }
    }
    int error = 0;
    for (WORD ddmid : {8, 0x0109, 0x000e, 0x1104, 0x1106, 0x0725, 0x070c, 259}) {
        WCHAR* name = Ddd_GetDefaultValueName(h, ddmid, &error);
        Ddd_FreeBlock(name);
    }
    PaperQuery q{9, 2100, 2970, u"A4"};
    for (int mode = 1; mode <= 3; ++mode) {
        PaperAnswer a;
        if (Ddd_FindPaperItem(h, 8, mode, &q, &a, &error)) Ddd_FreePaperItem(&a);
    }
    WCHAR* name = Ddd_GetModelName(h, &error);
    Ddd_FreeBlock(name);
}

}  // namespace

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::size_t modelLength = size;
    if (size >= 4) {
        std::uint32_t split;
        std::memcpy(&split, data + size - 4, 4);
        if (split <= size - 4) modelLength = split;
    }
    const std::uint8_t* base = data + modelLength;
    const std::size_t baseLength = size - modelLength >= 4 ? size - modelLength - 4 : 0;
    ModelHandle* h = Ddd_OpenModelFromMemory(data, static_cast<DWORD>(modelLength), base,
                                             static_cast<DWORD>(baseLength));
    if (!h) return 0;
    Queries(h);
    Ddd_CloseModel(h);
    return 0;
}
