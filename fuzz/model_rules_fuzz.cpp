// libFuzzer target of the constraint engine over hostile model data: the sample model with
// patches laid over its bytes (so that most inputs still open and reach the rules), then one
// change asked in one mode and, when the engine accepts it, committed. Rule lists, triggers,
// value lists, conditions and connectors all come from the patched file; every evaluation must
// end and stay inside the model's lists whatever they say. The input's head: byte 0 the mode
// (bits 0-1), the feature record instead of the value's item (bit 2), no value (bit 3); a u16
// index into kSettings, or a DDMID from 0x8000 up; a u32 value; the value type (mod 11). Then
// patches: a u16 offset into the model file and the byte put there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/rules/builtin_rules.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/output_destination.h"
#include "core/rules/rule_commit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "modelgen/sample_model.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"

namespace {

// Settings whose features or built-in rules the sample has; other inputs take a raw DDMID.
constexpr WORD kSettings[] = {
    0x0008, 0x0010, 0x0140, 0x0106, 0x0109, 0x019a, 0x019b, 0x014c, 0x010e,
    0x0141, 0x0125, 0x012a, 0x0504, 0x0506, 0x0535, 0x142b, 0x1442, 0x9001,
};
constexpr std::size_t kHeadBytes = 8;
const HANDLE kPrinter = reinterpret_cast<HANDLE>(1);

struct Machine {
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
    Machine() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vq_fuzz_rules-XXXXXX").string();
        plat::SetMachineRoot(mkdtemp(tmpl.data()) ? tmpl : std::string());
        Sys_InitAllLocks();
        ModelHandle* model =
            Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                    sample.base.data(), static_cast<DWORD>(sample.base.size()));
        Ddm_FillDefaults(model, defaults.data(), record.data(), u"Fuzz");
        Ddd_CloseModel(model);
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeadBytes) return 0;
    Machine& m = TheMachine();
    const int mode = data[0] & 3;
    const int choice = (data[0] & 4) ? rules::kRecordFeature : rules::kRecordOfValue;
    const bool withValue = (data[0] & 8) == 0;
    const WORD pick = le::Load16(data + 1);
    const WORD ddmid = pick < 0x8000 ? kSettings[pick % std::size(kSettings)] : pick;
    ULONGLONG value = le::Load32(data + 3);
    const WORD type = data[7] % 11;

    std::vector<BYTE> bytes(m.sample.model);
    for (std::size_t i = kHeadBytes; i + 3 <= size; i += 3)
        bytes[le::Load16(data + i) % bytes.size()] = data[i + 2];
    ModelHandle* model =
        Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()),
                                m.sample.base.data(), static_cast<DWORD>(m.sample.base.size()));
    if (!model) return 0;

    std::vector<BYTE> container(m.defaults);
    std::vector<BYTE> record(m.record);
    const RuleContext context{model, container.data(), record.data()};
    ChangeList* list = Rule_AllocChangeList();
    WORD* out = nullptr;
    // A text is asked as a pointer to a short string.
    const WCHAR* text = u"Draft";
    if (type == kDdmText) std::memcpy(&value, &text, sizeof text);
    const int result =
        Rule_ApplyChange(mode, kPrinter, model, container.data(), record.data(), nullptr, ddmid,
                         type, withValue ? &value : nullptr, list, &out, choice);
    if (out) GlobalFree(out);
    if (result == rules::kOk && withValue) {
        const ChangeRequest request{ddmid, type, &value};
        Rule_SetRequestedValue(&context, &request);
        LocalIdList<rules::kWrittenRoom> written;
        Rule_EvaluateRuleSet(kRuleSetKind7, &context, written.entries(), written.count(),
                             list->kind7Count, list->kind7);
        Rule_EvaluateRuleSet(kRuleSetKind8, &context, written.entries(), written.count(),
                             list->kind8Count, list->kind8);
        WORD* involved = nullptr;
        Rule_CheckLayoutPaperFit(&context, &request, &involved);
        if (involved) GlobalFree(involved);
        ChangeRequest derived{};
        ULONGLONG slot = 0;
        Rule_DeriveOutputBin(model, container.data(), record.data(), &derived, &slot);
    }
    Rule_FreeChangeList(list);
    Ddd_CloseModel(model);
    return 0;
}
