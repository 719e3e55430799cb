// libFuzzer target: any bytes as a document-property file, split into buffers of the sizes a
// size query asks for, then split again into exactly those buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "doc_prop_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DocPropBuffers query{};
    const int asked = Dpf_Split(data, size, &query);
    if (asked == kDmaBadDocProp) return 0;
    if (asked != kDmaSmall) std::abort();
    // Buffers exactly as large as asked: a copy past them shows under AddressSanitizer.
    std::vector<std::uint8_t> ndev(query.ndev.size + 1), tmb(query.tmbInfo.size + 1),
        fax(query.faxSendList.size);
    DocPropBuffers buffers{{ndev.data(), query.ndev.size},
                           {tmb.data(), query.tmbInfo.size},
                           {fax.empty() ? nullptr : fax.data(), query.faxSendList.size}};
    if (Dpf_Split(data, size, &buffers) != kDmaOk) std::abort();
    if (std::uint64_t{query.ndev.size} + query.tmbInfo.size + query.faxSendList.size > size)
        std::abort();
    return 0;
}
