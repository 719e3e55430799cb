// Split of a document-property file. Lengths come from the file, so every comparison is made
// against what is left of it (L <= S - p - head) in 64-bit arithmetic that cannot wrap.
#include "doc_prop_split.h"

#include <cstring>

#include "plat/le_bytes.h"

using le::Load16;
using le::Load32;

bool Dpf_HasTag(const std::uint8_t* block, const char16_t (&tag)[8]) {
    return std::memcmp(block, tag, kDpfTagBytes) == 0;
}

int Dpf_Split(const std::uint8_t* data, std::uint64_t size, DocPropBuffers* buffers) {
    if (buffers == nullptr || (data == nullptr && size != 0)) return kDmaFailed;
    std::uint64_t p = 0;
    std::uint64_t ndev = 0, tmb = 0, fax = 0;  // block sizes found, 0 for none
    if (size >= kNDevHeadSize) {
        const std::uint64_t length = Load32(data + kNDevLengthOffset);
        if (!Dpf_HasTag(data, kNDevTag) || Load32(data + kNDevVersionOffset) != kNDevVersion ||
            length > size - kNDevHeadSize) {
            return kDmaBadDocProp;
        }
        ndev = length + kNDevHeadSize;
        p = ndev;
    }
    if (size - p >= kTmbHeadSize) {
        const std::uint64_t length = Load32(data + p + kTmbLengthOffset);
        if (!Dpf_HasTag(data + p, kTmbTag) || length > size - p - kTmbHeadSize)
            return kDmaBadDocProp;
        tmb = length + kTmbHeadSize;
        p += tmb;
    }
    if (size - p >= kFaxHeadSize) {
        const std::uint64_t entries = Load16(data + p + kFaxCountOffset);
        if (!Dpf_HasTag(data + p, kFaxTag) || kFaxEntrySize * entries > size - p - kFaxHeadSize) {
            return kDmaBadDocProp;
        }
        fax = kFaxHeadSize + kFaxEntrySize * entries;
    }
    // Blocks never exceed the file, which the caller has bounded below 4 GiB.
    const bool fits =
        buffers->ndev.data != nullptr && buffers->ndev.size >= ndev &&
        buffers->tmbInfo.data != nullptr && buffers->tmbInfo.size >= tmb &&
        (fax == 0 || (buffers->faxSendList.data != nullptr && buffers->faxSendList.size >= fax));
    if (!fits || size > 0xffffffffu) {
        buffers->ndev.size = static_cast<DWORD>(ndev);
        buffers->tmbInfo.size = static_cast<DWORD>(tmb);
        buffers->faxSendList.size = static_cast<DWORD>(fax);
        return kDmaSmall;
    }
    if (ndev != 0) std::memcpy(buffers->ndev.data, data, ndev);
    if (tmb != 0) std::memcpy(buffers->tmbInfo.data, data + ndev, tmb);
    if (fax != 0) std::memcpy(buffers->faxSendList.data, data + ndev + tmb, fax);
    return kDmaOk;
}
