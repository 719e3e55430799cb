// The test controls of the machine's facts: each writes the layer's store of them.
#include "facts_internal.h"
#include "plat/facts.h"

namespace plat {
namespace {

// The OEM code page Windows installs beside each ANSI code page.
struct CodePagePair {
    // The search key of SetActiveCodePage; each value stands in the table once.
    UINT ansi;
    UINT oem;
};
constexpr CodePagePair kCodePagePairs[] = {
    {874, 874},  {932, 932},  {1250, 852}, {1251, 866},
    {1252, 437}, {1253, 737}, {1254, 857}, {1257, 775},
};

}  // namespace

void SetOsVersion(const OsVersionFacts& facts) {
    EditFacts([&](MachineFacts& f) { f.version = facts; });
}

void SetOsVersionError(DWORD error) {
    // Only the error is stored; the version facts set earlier stay as they are.
    EditFacts([&](MachineFacts& f) { f.versionError = error; });
}

LocaleFacts UnitedStatesLocale() {
    // The defaults of LocaleFacts are the United States values, so changing a default there
    // changes this locale too.
    return LocaleFacts{};
}

LocaleFacts JapanLocale() {
    // Starts from the United States defaults: a field added to LocaleFacts keeps its American
    // value here until it is set below.
    LocaleFacts japan;
    japan.lcid = 0x0411;
    japan.uiLanguage = 0x0411;
    japan.country = 81;
    japan.ansiCodePage = 932;
    japan.oemCodePage = 932;
    japan.measure = 0;
    japan.dateOrder = 2;
    japan.isoLanguage = u"ja";
    japan.isoCountry = u"JP";
    japan.englishLanguage = u"Japanese";
    japan.englishCountry = u"Japan";
    return japan;
}

void SetLocale(const LocaleFacts& facts) {
    // Replaces the whole locale, including the code pages inside it. The separate pair that
    // SetActiveCodePage writes is not touched.
    EditFacts([&](MachineFacts& f) { f.locale = facts; });
}

void SetLocaleInfoError(DWORD error) {
    EditFacts([&](MachineFacts& f) { f.localeError = error; });
}

bool SetActiveCodePage(UINT codePage) {
    for (const auto& pair : kCodePagePairs) {
        if (pair.ansi == codePage) {
            // Both pages change in one edit, so they stay a pair: 1250 brings 852 with it.
            EditFacts([&](MachineFacts& f) {
                f.ansiCodePage = pair.ansi;
                f.oemCodePage = pair.oem;
            });
            return true;
        }
    }
    // An ANSI page missing from the table changes nothing, and the test learns of it from the
    // result.
    return false;
}

void SetUserNameError(DWORD error) {
    EditFacts([&](MachineFacts& f) { f.userNameError = error; });
}

void SetWindowsFolderError(DWORD error) {
    EditFacts([&](MachineFacts& f) { f.windowsFolderError = error; });
}

void SetComputerName(std::u16string_view name) {
    EditFacts([&](MachineFacts& f) { f.computerName = name; });
}

void SetComputerNameError(DWORD error) {
    EditFacts([&](MachineFacts& f) { f.computerNameError = error; });
}

void SetKeyboardType(int type, int subtype) {
    EditFacts([&](MachineFacts& f) {
        f.keyboardType = type;
        f.keyboardSubtype = subtype;
    });
}

void SetDeviceConnection(std::u16string_view device, std::u16string_view remote) {
    EditFacts([&](MachineFacts& f) {
        // An empty remote name removes the connection; removing one that does not exist does
        // nothing. Both branches go through DeviceKey, so an entry is found again under the key it
        // was stored with.
        if (remote.empty()) {
            f.connections.erase(DeviceKey(device));
        } else {
            f.connections[DeviceKey(device)] = std::u16string(remote);
        }
    });
}

}  // namespace plat
