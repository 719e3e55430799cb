// libFuzzer target of the favorites file's reader: the input is a favorites file as a user may
// bring from anywhere, imported for the sample printer of a machine of the target's own, whose
// favorite 1 (the reference every file is read against) is stored once. An imported favorite is
// removed again, so every input meets the same store.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "core/storage/user_store.h"
#include "sample_printer.h"
#include "ui/pages/favorites_file.h"

namespace {

constexpr const WCHAR* kPath = u"C:\\fav\\input.ini";
constexpr int kMax = 23;

struct Machine {
    SamplePrinter installed{"vq_fuzz_favorites"};
    ModelHandle* model = Ddd_OpenModel(installed.printer);
    std::vector<BYTE> current = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> container = std::vector<BYTE>(kSettingsContainerSize);
    std::string host;

    Machine() {
        Ddm_FillDefaults(model, current.data(), nullptr, u"Fuzz");
        const DWORD preset = 0;
        Usr_WriteFavorite(installed.printer, model, 1, current.data(), u"Standard", u"", &preset);
        CreateDirectoryW(u"C:\\fav", nullptr);
        DWORD error = 0;
        plat::MapPath(kPath, &host, &error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Machine machine;
    std::ofstream(machine.host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const FavoriteFileScope scope{machine.installed.printer, machine.model, machine.current.data(),
                                  nullptr, kMax};
    const WORD listed[] = {1};
    WCHAR name[33] = {};
    WCHAR comment[256] = {};
    WORD number = 0;
    if (Fav_ReadImportFile(scope, listed, 1, kPath, machine.container.data(), name, comment,
                           &number) == 1) {
        HKEY key = nullptr;
        if (Usr_OpenPrinterSubKey(machine.installed.printer, machine.model, kUsrFavoriteKey,
                                  &key)) {
            WCHAR sub[16];
            wsprintfW(sub, u"UserSel%02d", number);
            Usr_DeleteRegistryTree(key, sub);
            RegCloseKey(key);
        }
    }
    return 0;
}
