// libFuzzer target of the fax cover: a send list's recipient record and the cover's settings
// taken from the input (texts unterminated, any code units), in the western or the Japanese
// code page; the items, the size estimate and the stream in a heap block of exactly the
// estimate, so a stream that outgrew it or a byte touched past it is found.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "render/fax/fax_cover.h"

namespace {

ModelHandle* FaxModel() {
    static const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, {}, true);
    static ModelHandle* model =
        Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                sample.base.data(), static_cast<DWORD>(sample.base.size()));
    return model;
}

template <class T>
void Take(const uint8_t*& data, size_t& size, T* record) {
    std::memset(record, 0, sizeof *record);
    const size_t n = size < sizeof *record ? size : sizeof *record;
    std::memcpy(record, data, n);
    data += n;
    size -= n;
}

}  // namespace

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    plat::SetActiveCodePage(data[0] & 1 ? 932 : 1252);
    ++data;
    --size;
    FaxCoverSettings cover;
    FaxSenderSettings sender;
    FaxRecipient recipient;
    Take(data, size, &cover);
    Take(data, size, &sender);
    Take(data, size, &recipient);
    ModelHandle* model = FaxModel();
    if (!model) return 0;
    const int estimate = Rdr_CoverStreamSize(&recipient, &cover, &sender);
    CoverItemList* list = nullptr;
    if (estimate <= 0 || !Rdr_BuildCoverItems(&recipient, &cover, &sender, &list)) return 0;
    const CoverFontSource fonts{model->model, model->base, 600, 600};
    std::vector<BYTE> stream(static_cast<size_t>(estimate));
    const int length =
        Rdr_EncodeCoverStream(list, &fonts, stream.data(), static_cast<DWORD>(stream.size()));
    if (length > estimate) __builtin_trap();
    GlobalFree(list);
    return 0;
}
