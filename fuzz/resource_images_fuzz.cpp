// libFuzzer target of LoadIconW and LoadBitmapW over a resource module whose pictures are the
// input: its first byte splits the rest into an icon group (the first part) and the picture's
// DIB (the rest), stored as RT_GROUP_ICON 1, RT_ICON 1 and RT_BITMAP 1 of a container written
// to a machine of the target's own. A picture made must have the size its DIB gives; a faulty
// one gives none; nothing outlives its release but the shared icon.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "fuzz_root.h"
#include "plat/gdi_bitmaps.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/resource_container.h"
#include "plat/resource_images.h"

namespace {

namespace rsrc = plat::rsrc;

struct Machine {
    FuzzRoot root{"vq_fuzz_resource_images"};
    Machine() {
        plat::SetMachineRoot(root.path);
        std::filesystem::create_directories(root.path + "/c");
    }
};

struct Entry {
    uint16_t type;
    std::vector<uint8_t> data;
};

// A container of the given entries, each named 1, laid out as the compiler lays it out.
std::vector<uint8_t> Container(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out(rsrc::kHeaderSize + entries.size() * rsrc::kEntrySize);
    std::memcpy(out.data(), rsrc::kMagic, 4);
    le::Store16(out.data() + rsrc::kOffVersion, rsrc::kVersion);
    le::Store16(out.data() + rsrc::kOffHeaderSize, rsrc::kHeaderSize);
    le::Store32(out.data() + rsrc::kOffEntryCount, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        out.resize((out.size() + 3) & ~size_t{3});
        uint8_t* e = out.data() + rsrc::kHeaderSize + i * rsrc::kEntrySize;
        le::Store32(e + rsrc::kOffType, entries[i].type);
        le::Store32(e + rsrc::kOffName, 1);
        le::Store32(e + rsrc::kOffDataOffset, static_cast<uint32_t>(out.size()));
        le::Store32(e + rsrc::kOffDataSize, static_cast<uint32_t>(entries[i].data.size()));
        out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
    }
    le::Store32(out.data() + rsrc::kOffTotalSize, static_cast<uint32_t>(out.size()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Machine machine;
    if (size < 1) return 0;
    const size_t split = std::min<size_t>(data[0], size - 1);
    const std::vector<uint8_t> group(data + 1, data + 1 + split);
    const std::vector<uint8_t> dib(data + 1 + split, data + size);
    const std::vector<uint8_t> file = Container(
        {{rsrc::kBitmapType, dib}, {rsrc::kIconType, dib}, {rsrc::kGroupIconType, group}});
    WriteFuzzFile(machine.root.path + "/c/pictures.xrs", file.data(), file.size());
    HMODULE module = LoadLibraryExW(u"C:\\pictures.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) std::abort();

    rsrc::DibLayout picture, icon;
    const bool bitmapFits = rsrc::ReadDibLayout(dib.data(), dib.size(), false, &picture);
    const bool iconFits = rsrc::ReadDibLayout(dib.data(), dib.size(), true, &icon);
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(1));
    if (bitmapFits != (bitmap != nullptr)) std::abort();
    if (bitmap) {
        BITMAP facts{};
        if (GetObjectW(bitmap, sizeof facts, &facts) != sizeof facts ||
            facts.bmWidth != picture.width || facts.bmHeight != picture.height)
            std::abort();
        DeleteObject(bitmap);
    }
    if (HICON shown = LoadIconW(module, MAKEINTRESOURCEW(1))) {
        plat::IconData data;
        if (!iconFits || !plat::GetIconData(shown, &data) || data.width != icon.width ||
            data.height != icon.height)
            std::abort();
    }
    FreeLibrary(module);
    if (plat::LiveGdiObjects().bitmaps) std::abort();
    // The shared icons are kept per image; start each input from none.
    plat::ResetAll();
    plat::SetMachineRoot(machine.root.path);
    return 0;
}
