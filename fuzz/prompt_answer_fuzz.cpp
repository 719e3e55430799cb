// libFuzzer target over the answer the printer maker's prompt component leaves in its buffer:
// the first byte chooses the ANSI code page (1252 or 932) and whether the model keeps the third
// answer protected; the rest fills the component's 1024-byte buffer as the component may, with
// or without terminators. The driver reads the three "name=value" items into the job's settings
// and must never read past the buffer (held here in a block of exactly its size).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "plat/facts.h"
#include "sample_printer.h"
#include "setting_table.h"
#include "ui/library/print_time_prompt.h"

namespace {

struct Models {
    ModelHandle* plain = nullptr;
    ModelHandle* protecting = nullptr;
    modelgen::SampleModel withBit30 = modelgen::BuildSampleModel(false, {1u << 30, 0});
};

Models& TheModels(SamplePrinter& installed) {
    static Models models = [&] {
        Models m;
        m.plain = Ddd_OpenModel(installed.printer);
        m.protecting = Ddd_OpenModelFromMemory(
            m.withBit30.model.data(), static_cast<DWORD>(m.withBit30.model.size()),
            m.withBit30.base.data(), static_cast<DWORD>(m.withBit30.base.size()));
        return m;
    }();
    return models;
}

SamplePrinter* g_installed = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static SamplePrinter installed("vq_fuzz_prompt_answer");
    g_installed = &installed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    plat::SetActiveCodePage((data[0] & 0x80) ? 932 : 1252);
    Models& models = TheModels(*g_installed);
    ModelHandle* model = (data[0] & 0x01) ? models.protecting : models.plain;
    if (!model) return 0;
    // The component's buffer, exactly its size, filled with what the input gives and the rest
    // left as the driver hands it over (zeros) or, by the choice byte, as garbage without any
    // terminator at all.
    const auto buffer = std::make_unique<char[]>(kPromptAnswerBytes);
    std::memset(buffer.get(), (data[0] & 0x02) ? 'x' : 0, kPromptAnswerBytes);
    std::memcpy(buffer.get(), data + 1, std::min<std::size_t>(size - 1, kPromptAnswerBytes));
    static std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    Ui_StorePromptAnswers(buffer.get(), container.data(), record.data(), model);
    return 0;
}
