// libFuzzer target of the upgrade of stored settings: the input is a stored DEVMODE of any
// version, a favourite's stored container (upgraded alone, or stored as a favourite of the
// user and read back through the favourites store) or a stored PrinterDataRecord, upgraded for
// the sample printer installed on a machine of the target's own, set up once. The first byte
// chooses what the rest is; with the overlay road it patches the printer's own DEVMODE or record,
// so that the version checks are passed as often as they are failed. Every input lives in a block
// exactly as long as it claims (a DEVMODE) or as was read (a container, a record), so a read past
// it is found.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model/model_file.h"
#include "core/settings/devmode_convert.h"
#include "core/settings/devmode_upgrade.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "core/storage/printer_record_upgrade.h"
#include "core/storage/user_store.h"
#include "plat/le_bytes.h"
#include "sample_printer.h"

namespace {

enum Road : std::uint8_t {
    kOverlay = 0x01,    // patches over the printer's own DEVMODE or record
    kRecord = 0x02,     // a stored PrinterDataRecord
    kContainer = 0x04,  // a favourite's stored container
    kVersion = 0x08,    // the next two bytes are the stored private or record version
    kFavourite = 0x10,  // the container is a favourite of the user, read through the store
    // That favourite is a preset, else the user's own; a preset only with the overlay road,
    // patched over the container the store wrote. A preset that cannot be read has the store
    // write the model's presets again, a dozen registry writes by the rules of the per-user
    // store: over arbitrary bytes nearly every input would pay for them, and the target would
    // reach the readers a fifth as often. The user's own favourite takes arbitrary bytes.
    kPreset = 0x20,
};
constexpr int kFavouriteIndex = 8;
constexpr int kFavourites[2] = {1, 2};  // the user's own, a preset

int LoadDefaults(HANDLE, ModelHandle* model, void* record) {
    return Ddm_FillDefaults(model, nullptr, record, u"DummyName");
}
int NoDeviceRecord(HANDLE, ModelHandle*, void*) {
    return 0;
}
int KeepDeviceRecord(HANDLE, ModelHandle*, const void*) {
    return 1;
}
constexpr UpgradePrinterStore kStore{LoadDefaults, NoDeviceRecord, KeepDeviceRecord};

struct Machine {
    SamplePrinter installed{"vq_fuzz_upgrade"};
    HANDLE printer = installed.printer;
    ModelHandle* model = Ddd_OpenModelFromMemory(
        installed.sample.model.data(), static_cast<DWORD>(installed.sample.model.size()),
        installed.sample.base.data(), static_cast<DWORD>(installed.sample.base.size()));
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
    HKEY favouriteKey[2] = {};  // of kFavourites

    Machine() {
        Ddm_FillDefaults(model, defaults.data(), record.data(), u"Fuzz");
        Dmv_SetUpgradePrinterStore(&kStore);
        // The user's own favourite 1 and a preset 2, listed in the index, written once: an
        // input replaces the stored bytes of one of them, and the rest of the store stays as it
        // was made here.
        WORD index[kFavouriteIndex] = {};
        for (int i = 0; i < 2; ++i) {
            const DWORD flag = i == 0 ? 1 : kFavoritePresetFlag;
            Usr_WriteFavorite(printer, model, kFavourites[i], defaults.data(), u"Fuzz", u"", &flag);
            index[i] = static_cast<WORD>(kFavourites[i]);
            WCHAR key[32];
            wsprintfW(key, u"%s\\UserSel%02d", kUsrFavoriteKey, kFavourites[i]);
            Usr_OpenPrinterSubKey(printer, model, key, &favouriteKey[i]);
        }
        Usr_WriteFavoriteIndex(printer, model, index, kFavouriteIndex);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

std::vector<BYTE> Patched(const BYTE* base, size_t length, const std::uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(base, base + length);
    for (size_t i = 0; i + 3 <= size; i += 3)
        bytes[le::Load16(data + i) % bytes.size()] = data[i + 2];
    return bytes;
}

// The DEVMODE in a block of exactly its declared length (never shorter than its size fields).
std::vector<BYTE> Exact(std::vector<BYTE> bytes) {
    if (bytes.size() < 72) bytes.resize(72);
    const size_t declared = size_t{le::Load16(bytes.data() + 68)} + le::Load16(bytes.data() + 70);
    bytes.resize(std::max<size_t>(declared, 72));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Machine& m = TheMachine();
    const std::uint8_t road = data[0];
    ++data;
    --size;
    WORD version = 0;
    if ((road & kVersion) && size >= 2) {
        version = le::Load16(data);
        data += 2;
        size -= 2;
    }

    if (road & kRecord) {
        std::vector<BYTE> stored = (road & kOverlay)
                                       ? Patched(m.record.data(), m.record.size(), data, size)
                                       : std::vector<BYTE>(data, data + size);
        if ((road & kVersion) && stored.size() >= 4) le::Store16(stored.data() + 2, version);
        std::vector<BYTE> out(kPrinterDataRecordSize);
        Dmv_UpgradePrinterData(stored.data(), static_cast<DWORD>(stored.size()), out.data(),
                               m.model);
        return 0;
    }
    std::vector<BYTE> bytes =
        (road & kOverlay)
            ? Patched(m.defaults.data(),
                      (road & kContainer) ? kSettingsContainerSize : kDriverDevmodeSize, data, size)
            : std::vector<BYTE>(data, data + size);
    if ((road & kVersion) && bytes.size() >= 222) le::Store16(bytes.data() + 220, version);
    std::vector<BYTE> out(kSettingsContainerSize);
    if (road & kFavourite) {
        // The favourite's stored bytes as any build or model may have left them.
        const int which = (road & kPreset) && (road & kOverlay) ? 1 : 0;
        RegSetValueExW(m.favouriteKey[which], u"DEVMODE", 0, REG_BINARY, bytes.data(),
                       static_cast<DWORD>(bytes.size()));
        WCHAR name[kFavoriteNameChars + 1], comment[kFavoriteCommentChars + 1];
        DWORD read = 0;
        Usr_ReadFavorite(m.printer, m.model, m.defaults.data(), m.record.data(), kFavourites[which],
                         out.data(), name, comment, &read, kFavouriteIndex);
        return 0;
    }
    if (road & kContainer) {
        const WORD length = static_cast<WORD>(std::min<size_t>(bytes.size(), 0xFFFF));
        bytes.resize(length);
        Dmv_UpgradeStoredContainer(m.printer, bytes.data(), length, out.data());
        return 0;
    }
    const std::vector<BYTE> devmode = Exact(std::move(bytes));
    LONG outSize = static_cast<LONG>(kDriverDevmodeSize);
    Dmv_ConvertDevMode(u"Fuzz", m.model, reinterpret_cast<const DEVMODEW*>(devmode.data()),
                       reinterpret_cast<DEVMODEW*>(out.data()), &outSize, kCdmConvert);
    return 0;
}
