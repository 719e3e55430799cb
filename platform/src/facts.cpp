// The settable facts behind the version, locale, code-page and name calls, kept together so
// that a test can describe one machine in one place and ResetAll brings back the defaults.
#include <mutex>

#include "facts_internal.h"
#include "plat/facts.h"
#include "plat/machine.h"

namespace plat {
namespace {

struct Facts {
    OsVersionFacts version;
    DWORD versionError = 0;
    LocaleFacts locale;
    DWORD localeError = 0;
    UINT ansiCodePage = 1252;
    UINT oemCodePage = 437;
    DWORD userNameError = 0;
    std::u16string computerName = u"VQHOST";
    DWORD computerNameError = 0;
};

std::mutex g_mutex;
Facts g_facts;

// The OEM code page Windows installs beside each ANSI code page.
struct CodePagePair {
    UINT ansi;
    UINT oem;
};
constexpr CodePagePair kCodePagePairs[] = {
    {874, 874},  {932, 932},  {1250, 852}, {1251, 866},
    {1252, 437}, {1253, 737}, {1254, 857}, {1257, 775},
};

void ResetFacts() {
    std::lock_guard lock(g_mutex);
    g_facts = Facts{};
}

struct Registrar {
    Registrar() { RegisterReset(&ResetFacts); }
} g_registrar;

}  // namespace

OsVersionFacts OsVersion() {
    std::lock_guard lock(g_mutex);
    return g_facts.version;
}

void SetOsVersion(const OsVersionFacts& facts) {
    std::lock_guard lock(g_mutex);
    g_facts.version = facts;
}

DWORD OsVersionError() {
    std::lock_guard lock(g_mutex);
    return g_facts.versionError;
}

void SetOsVersionError(DWORD error) {
    std::lock_guard lock(g_mutex);
    g_facts.versionError = error;
}

LocaleFacts UnitedStatesLocale() {
    return LocaleFacts{};
}

LocaleFacts JapanLocale() {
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

LocaleFacts Locale() {
    std::lock_guard lock(g_mutex);
    return g_facts.locale;
}

void SetLocale(const LocaleFacts& facts) {
    std::lock_guard lock(g_mutex);
    g_facts.locale = facts;
}

DWORD LocaleInfoError() {
    std::lock_guard lock(g_mutex);
    return g_facts.localeError;
}

void SetLocaleInfoError(DWORD error) {
    std::lock_guard lock(g_mutex);
    g_facts.localeError = error;
}

bool SetActiveCodePage(UINT codePage) {
    for (const auto& pair : kCodePagePairs) {
        if (pair.ansi == codePage) {
            std::lock_guard lock(g_mutex);
            g_facts.ansiCodePage = pair.ansi;
            g_facts.oemCodePage = pair.oem;
            return true;
        }
    }
    return false;
}

UINT ActiveCodePage() {
    std::lock_guard lock(g_mutex);
    return g_facts.ansiCodePage;
}

UINT OemCodePage() {
    std::lock_guard lock(g_mutex);
    return g_facts.oemCodePage;
}

DWORD UserNameError() {
    std::lock_guard lock(g_mutex);
    return g_facts.userNameError;
}

void SetUserNameError(DWORD error) {
    std::lock_guard lock(g_mutex);
    g_facts.userNameError = error;
}

std::u16string ComputerName() {
    std::lock_guard lock(g_mutex);
    return g_facts.computerName;
}

void SetComputerName(std::u16string_view name) {
    std::lock_guard lock(g_mutex);
    g_facts.computerName = name;
}

DWORD ComputerNameError() {
    std::lock_guard lock(g_mutex);
    return g_facts.computerNameError;
}

void SetComputerNameError(DWORD error) {
    std::lock_guard lock(g_mutex);
    g_facts.computerNameError = error;
}

}  // namespace plat
