// The driver folder is taken from the spooler's driver path rather than from the module's own
// file name, so that it names the folder the spooler installed the driver files into.
#include "render/device/driver_files.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "render/colour/colour_port.h"

namespace {

// Allocates one character more than the text and copies only the text: GPTR zero-fills the block,
// and that supplies the terminator. The text may be a view into another block, which can be freed
// once this returns.
WCHAR* NewText(std::u16string_view text) {
    auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (block) std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
    return block;
}

WCHAR Upper(WCHAR c) {
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

// Position of the first ".DLL", compared without case.
size_t FindDllExtension(std::u16string_view path) {
    constexpr std::u16string_view kExtension = u".DLL";
    // Adding to i instead of subtracting from the path's length keeps a path of under four
    // characters from wrapping round; the loop then simply does not run.
    for (size_t i = 0; i + kExtension.size() <= path.size(); ++i) {
        size_t k = 0;
        while (k < kExtension.size() && Upper(path[i + k]) == kExtension[k])
            ++k;
        if (k == kExtension.size()) return i;
    }
    return std::u16string_view::npos;
}

}  // namespace

WCHAR* Rdr_GetDriverDirectory(HANDLE printer) {
    if (!printer) return nullptr;
    DWORD needed = 0;
    // This call passes no buffer and serves only to learn the size, so its result is ignored and
    // needed is tested instead. The size covers the structure and its strings, so pDriverPath is
    // valid only while block lives.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    GlobalPtr<BYTE> block(static_cast<BYTE*>(GlobalAlloc(GPTR, needed)));
    if (!block || !GetPrinterDriverW(printer, nullptr, 2, block.get(), needed, &needed)) {
        return nullptr;
    }
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block.get());
    if (!info->pDriverPath) return nullptr;
    std::u16string_view path(info->pDriverPath);
    size_t extension = FindDllExtension(path);
    if (extension == std::u16string_view::npos) return nullptr;
    // The separator is sought backwards from the extension and kept in the result, so a file name
    // can be appended directly: "C:\drv\3\X.DLL" gives "C:\drv\3\".
    size_t separator = path.substr(0, extension).rfind(u'\\');
    if (separator == std::u16string_view::npos) return nullptr;
    return NewText(path.substr(0, separator + 1));
}

WCHAR* Rdr_BuildDriverFilePath(HANDLE printer, int entry) {
    GlobalPtr<BYTE> folder(reinterpret_cast<BYTE*>(Rdr_GetDriverDirectory(printer)));
    if (!folder) return nullptr;
    ModelPtr model(Ddd_OpenModel(printer));
    if (!model) return nullptr;
    WCHAR* name = nullptr;
    int read = Ddd_GetModelString(model->model, entry, &name);
    // An empty name names no file.
    bool named = read == kDddOk && name && name[0];
    std::u16string path;
    // The name is copied into path before its block is freed below, and that block is freed even
    // when the name is empty.
    if (named) path = std::u16string(reinterpret_cast<const WCHAR*>(folder.get())) + name;
    if (name) Ddd_FreeBlock(name);
    return named ? NewText(path) : nullptr;
}

WCHAR* clrp::DriverFolder(HANDLE printer) {
    return Rdr_GetDriverDirectory(printer);
}

WCHAR* clrp::EngineLibraryPath(HANDLE printer) {
    return Rdr_BuildDriverFilePath(printer, kModelStringColourEngine);
}

WCHAR* clrp::EngineDataPath(HANDLE printer) {
    return Rdr_BuildDriverFilePath(printer, kModelStringColourData);
}
