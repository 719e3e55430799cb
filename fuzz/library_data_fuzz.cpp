// libFuzzer target of a code library loaded as a data file, as vqprint reads a printer's
// interface library: a 64-bit ELF file whose ".vq_resources" section holds the input's
// container. The input's first byte picks a field of the ELF or section headers (0: none) and the
// next eight bytes its value; the rest is the container. A library loads, finding nothing where
// its headers do not lead to the section, or is refused with ERROR_BAD_EXE_FORMAT for a damaged
// container; a loaded one's strings are read.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "fuzz_root.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"

namespace {

struct Machine {
    FuzzRoot root{"vq_fuzz_library_data"};
    Machine() {
        plat::SetMachineRoot(root.path);
        std::filesystem::create_directories(root.path + "/c");
    }
};

// The ELF64 header's and a section header's sizes and the fields written here (offsets into
// the ELF header and into a section header).
constexpr size_t kEhdr = 64, kShdr = 64;
constexpr size_t kShoff = 0x28, kShentsize = 0x3a, kShnum = 0x3c, kShstrndx = 0x3e;
constexpr size_t kName = 0x00, kType = 0x04, kOffset = 0x18, kSize = 0x20;
constexpr char kNames[] = "\0.shstrtab\0.vq_resources";  // names at 1 and 11

// A library of three sections (none, the names, the container) around `container`.
std::vector<uint8_t> Library(const uint8_t* container, size_t length) {
    std::vector<uint8_t> out(kEhdr);
    std::memcpy(out.data(),
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    const size_t names = out.size();
    out.insert(out.end(), kNames, kNames + sizeof kNames);
    out.resize((out.size() + 15) & ~size_t{15});
    const size_t data = out.size();
    out.insert(out.end(), container, container + length);
    out.resize((out.size() + 7) & ~size_t{7});
    const size_t headers = out.size();
    out.resize(headers + 3 * kShdr);
    le::Store64(out.data() + kShoff, headers);
    le::Store16(out.data() + kShentsize, kShdr);
    le::Store16(out.data() + kShnum, 3);
    le::Store16(out.data() + kShstrndx, 1);
    uint8_t* h = out.data() + headers + kShdr;
    le::Store32(h + kName, 1);
    le::Store32(h + kType, 3);  // SHT_STRTAB
    le::Store64(h + kOffset, names);
    le::Store64(h + kSize, sizeof kNames);
    h += kShdr;
    le::Store32(h + kName, 11);
    le::Store32(h + kType, 1);  // SHT_PROGBITS
    le::Store64(h + kOffset, data);
    le::Store64(h + kSize, length);
    return out;
}

// Sets the picked field, or cuts the file, to `value`.
void Damage(std::vector<uint8_t>* file, uint8_t pick, uint64_t value) {
    const size_t headers = le::Load64(file->data() + kShoff);
    struct Field {
        size_t at, width;
    } const fields[] = {
        {kShoff, 8},
        {kShentsize, 2},
        {kShnum, 2},
        {kShstrndx, 2},
        {headers + kShdr + kOffset, 8},
        {headers + kShdr + kSize, 8},
        {headers + 2 * kShdr + kName, 4},
        {headers + 2 * kShdr + kType, 4},
        {headers + 2 * kShdr + kOffset, 8},
        {headers + 2 * kShdr + kSize, 8},
    };
    constexpr size_t kFields = sizeof fields / sizeof fields[0];
    if (pick == 0) return;
    if (pick % (kFields + 1) == kFields) {
        file->resize(value % file->size());
        return;
    }
    const Field& f = fields[pick % (kFields + 1)];
    std::memcpy(file->data() + f.at, &value, f.width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Machine machine;
    if (size < 9) return 0;
    std::vector<uint8_t> file = Library(data + 9, size - 9);
    Damage(&file, data[0], le::Load64(data + 1));
    WriteFuzzFile(machine.root.path + "/c/library.dll", file.data(), file.size());
    HMODULE module = LoadLibraryExW(u"C:\\library.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        if (GetLastError() != ERROR_BAD_EXE_FORMAT) std::abort();
        return 0;
    }
    for (UINT id : {0u, 1u, 15u, 16u, 32767u}) {
        WCHAR text[64];
        if (LoadStringW(module, id, text, 64) < 0) std::abort();
    }
    if (!FreeLibrary(module)) std::abort();
    // A file the loader kept would be answered without a read: start each input afresh.
    plat::ResetAll();
    plat::SetMachineRoot(machine.root.path);
    return 0;
}
