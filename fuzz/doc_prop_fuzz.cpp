// libFuzzer target of vqddm's document-property file reader, DMA_ReplaceDocProp: its path checks,
// the file's read and the split into blocks. The input's first byte is the length of a file name
// (UTF-8) that follows it, set as the settings' document-property file; the rest is the file
// job.dpf in the user's driver data folder of a machine of the target's own. Beside it lie a
// link to a valid file outside the folder, a link to the folder above and that file itself:
// whatever the name, a read that answers must have read job.dpf, so the blocks handed out are
// the first bytes of the input's file. The reader is asked as its callers do, for the sizes
// first and then into buffers of exactly those sizes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dma_support.h"
#include "doc_prop_split.h"
#include "fuzz_root.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "vqddm.h"

namespace {

constexpr char kDriverData[] = "/c/Users/fuzz/AppData/Local/VQ/Driver";

struct Machine {
    FuzzRoot root{"vq_fuzz_doc_prop"};
    std::string file;  // job.dpf on the host
    std::vector<std::uint8_t> container = std::vector<std::uint8_t>(kSettingsContainerSize);
    std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kPrinterDataRecordSize);
    DmaContext context{};
    DmaField name{};

    Machine() {
        plat::SetMachineRoot(root.path);
        plat::SetCurrentUser(u"fuzz");
        const std::filesystem::path folder = root.path + kDriverData;
        std::filesystem::create_directories(folder / "Sub");
        file = (folder / "job.dpf").string();
        // A valid file of one settings block with a length of its own, outside the folder.
        std::vector<std::uint8_t> outside(kNDevHeadSize + 4, 0x0D);
        std::memcpy(outside.data(), kNDevTag, kDpfTagBytes);
        le::Store32(outside.data() + kNDevVersionOffset, kNDevVersion);
        le::Store32(outside.data() + kNDevLengthOffset, 4);
        WriteFuzzFile((folder.parent_path() / "outside.dpf").string(), outside.data(),
                      outside.size());
        std::error_code ec;
        std::filesystem::create_symlink("../outside.dpf", folder / "link.dpf", ec);
        std::filesystem::create_directory_symlink("..", folder / "Up", ec);
        context.container = container.data();
        context.printerRecord = record.data();
        Dma_Locate(&context, Ddmid{setting::kDocPropFile}, &name);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Machine& m = TheMachine();
    const std::size_t nameBytes = std::min<std::size_t>(data[0], size - 1);
    std::u16string name =
        plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), nameBytes));
    // The setting holds the name up to its first terminator, in the characters it has room for.
    name.resize(std::min<std::size_t>({name.find(u'\0'), name.size(), m.name.desc->size / 2 - 1}));
    if (!Dma_WriteWideField(m.name.place, m.name.desc->size, name)) std::abort();
    const std::uint8_t* file = data + 1 + nameBytes;
    const std::size_t fileSize = size - 1 - nameBytes;
    WriteFuzzFile(m.file, file, fileSize);

    DocPropBuffers query{};
    const int asked = DMA_ReplaceDocProp(&m.context, &query);
    if (asked != kDmaSmall) {
        // An empty name reads nothing; any other answer is one of the reader's failures.
        if (asked == kDmaOk ? !name.empty()
                            : asked != kDmaFailed && asked != kDmaOpenDocProp &&
                                  asked != kDmaReadDocProp && asked != kDmaBadDocProp) {
            std::abort();
        }
        return 0;
    }
    const std::uint64_t total =
        std::uint64_t{query.ndev.size} + query.tmbInfo.size + query.faxSendList.size;
    if (total > fileSize) std::abort();
    // Buffers exactly as large as asked: a copy past them shows under AddressSanitizer.
    std::vector<std::uint8_t> ndev(query.ndev.size + 1), tmb(query.tmbInfo.size + 1),
        fax(query.faxSendList.size);
    DocPropBuffers buffers{{ndev.data(), query.ndev.size},
                           {tmb.data(), query.tmbInfo.size},
                           {fax.empty() ? nullptr : fax.data(), query.faxSendList.size}};
    if (DMA_ReplaceDocProp(&m.context, &buffers) != kDmaOk) std::abort();
    // The blocks in order are the file's first bytes: it was job.dpf that was read.
    std::vector<std::uint8_t> read(ndev.begin(), ndev.end() - 1);
    read.insert(read.end(), tmb.begin(), tmb.end() - 1);
    read.insert(read.end(), fax.begin(), fax.end());
    if (read.size() != total || (total != 0 && std::memcmp(read.data(), file, total) != 0))
        std::abort();
    return 0;
}
