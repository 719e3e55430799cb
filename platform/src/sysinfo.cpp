// Version, locale and name calls, answering from the machine's facts (plat/machine_facts.h).
// Version checks compare major, minor and service-pack numbers as one version, as Windows does,
// so that 10.0 counts as at least 6.1.
#include <algorithm>
#include <iterator>
#include <string>

#include "facts_internal.h"
#include "plat/machine.h"
#include "plat/machine_facts.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/sysinfo.h"

namespace {

// Answers Windows version, locale, user-name and computer-name queries from the facts that the
// plat functions supply. The exported calls check their arguments, then ask plat for an error to
// report, and then copy the facts into the caller's memory. Failures mostly go through Fail, which
// sets the last error and returns FALSE; GetLocaleInfoW relies on that being 0, its own failure
// value. VerSetConditionMask and VerifyVersionInfoW share the layout of kConditionFields: one
// packs the conditions that the other unpacks, so the order of that table must not change.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The bit of each version field in a condition mask: three bits per field, in type-bit order.
constexpr DWORD kConditionFields[] = {VER_MINORVERSION, VER_MAJORVERSION,     VER_BUILDNUMBER,
                                      VER_PLATFORMID,   VER_SERVICEPACKMINOR, VER_SERVICEPACKMAJOR};

// Expects a single field bit, not a combination. The field's place in the table gives the shift:
// VER_BUILDNUMBER is entry 2, so its condition sits in bits 6 to 8. A result of 0 means that no
// condition was set or the field is not in the table.
BYTE ConditionOf(ULONGLONG mask, DWORD field) {
    for (size_t i = 0; i < std::size(kConditionFields); ++i) {
        if (kConditionFields[i] == field) return static_cast<BYTE>(mask >> (3 * i) & 7);
    }
    return 0;
}

// Whether `actual` relates to `wanted` as the condition asks.
bool Holds(BYTE condition, DWORD actual, DWORD wanted) {
    switch (condition) {
        case VER_EQUAL:
            return actual == wanted;
        case VER_GREATER:
            return actual > wanted;
        case VER_GREATER_EQUAL:
            return actual >= wanted;
        case VER_LESS:
            return actual < wanted;
        case VER_LESS_EQUAL:
            return actual <= wanted;
        // A three-bit condition can also hold values that are none of the five relations; those
        // are never met.
        default:
            return false;
    }
}

// std::to_string yields only ASCII digits and a minus sign, so widening character by character is
// exact.
std::u16string Decimal(long long value) {
    std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Fills from the right, one hex digit for each four bits, and keeps leading zeros: 0x409 becomes
// "0409". Bits above the low 16 are dropped.
std::u16string Hex4(unsigned value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xF];
    return text;
}

// The text of one locale fact; false for a type we do not answer.
bool LocaleText(const plat::LocaleFacts& locale, LCTYPE type, std::u16string* text) {
    switch (type) {
        case LOCALE_ILANGUAGE:
            *text = Hex4(LANGIDFROMLCID(locale.lcid));
            return true;
        case LOCALE_ICOUNTRY:
        case LOCALE_IDEFAULTCOUNTRY:
            *text = Decimal(locale.country);
            return true;
        case LOCALE_IDEFAULTCODEPAGE:
            *text = Decimal(locale.oemCodePage);
            return true;
        case LOCALE_IDEFAULTANSICODEPAGE:
            *text = Decimal(locale.ansiCodePage);
            return true;
        case LOCALE_IMEASURE:
            *text = Decimal(locale.measure);
            return true;
        case LOCALE_IDATE:
            *text = Decimal(locale.dateOrder);
            return true;
        case LOCALE_SISO639LANGNAME:
            *text = locale.isoLanguage;
            return true;
        case LOCALE_SISO3166CTRYNAME:
            *text = locale.isoCountry;
            return true;
        case LOCALE_SENGLANGUAGE:
            *text = locale.englishLanguage;
            return true;
        case LOCALE_SENGCOUNTRY:
            *text = locale.englishCountry;
            return true;
        // The text is left untouched; GetLocaleInfoW turns this answer into ERROR_INVALID_FLAGS.
        default:
            return false;
    }
}

}  // namespace

extern "C" {

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    // The caller sets the size before the call, and it tells which of the two structures the
    // memory holds. Any other size is refused before anything is written.
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (DWORD error = plat::OsVersionError()) return Fail(error);
    plat::OsVersionFacts facts = plat::OsVersion();
    info->dwMajorVersion = facts.major;
    info->dwMinorVersion = facts.minor;
    info->dwBuildNumber = facts.build;
    info->dwPlatformId = facts.platformId;
    // Leaves room for at least one terminator, so a longer service-pack text is cut to fit.
    size_t n = std::min(facts.csdVersion.size(), std::size(info->szCSDVersion) - 1);
    facts.csdVersion.copy(info->szCSDVersion, n);
    // Clears the whole tail, which both terminates the text and removes what the caller's array
    // held before.
    std::fill(info->szCSDVersion + n, std::end(info->szCSDVersion), u'\0');
    // The extended structure begins with the same members as the plain one, so the cast is valid
    // once the size shows that the caller supplied the longer form.
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = facts.servicePackMajor;
        ex->wServicePackMinor = facts.servicePackMinor;
        ex->wSuiteMask = facts.suiteMask;
        ex->wProductType = facts.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Callers build a mask step by step, passing each result into the next call. Setting
// VER_GREATER_EQUAL, which is 3, for VER_MAJORVERSION, entry 1, stores 3 << 3, or 24. One call may
// name several fields, which then all get the same condition.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
    if (!typeMask || !condition) return conditionMask;
    for (size_t i = 0; i < std::size(kConditionFields); ++i) {
        if (typeMask & kConditionFields[i]) {
            // The old condition must be cleared first: putting VER_GREATER (2) over VER_EQUAL (1)
            // by OR alone would give 3, which is VER_GREATER_EQUAL.
            conditionMask &= ~(ULONGLONG{7} << (3 * i));
            conditionMask |= ULONGLONG{condition & 7u} << (3 * i);
        }
    }
    return conditionMask;
}

// Succeeds when the machine's version meets the conditions for the fields named in typeMask.
// ERROR_OLD_WIN_VERSION reports a valid question answered with no, while ERROR_INVALID_PARAMETER
// reports a question that could not be asked.
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
    constexpr DWORD kKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER |
                             VER_PLATFORMID | VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR;
    if (!info || !typeMask || (typeMask & ~kKnown) || !conditionMask) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Each field asked about needs its own condition. Checking here keeps a forgotten one from
    // looking like a version that does not match.
    for (DWORD field : kConditionFields) {
        if ((typeMask & field) && !ConditionOf(conditionMask, field)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
    }
    if (DWORD error = plat::OsVersionError()) return Fail(error);
    plat::OsVersionFacts facts = plat::OsVersion();
    // Platform and build are each tested alone and combined with AND, so a good version number
    // cannot make up for a failure in either.
    bool met = true;
    if (typeMask & VER_PLATFORMID) {
        met &=
            Holds(ConditionOf(conditionMask, VER_PLATFORMID), facts.platformId, info->dwPlatformId);
    }
    if (typeMask & VER_BUILDNUMBER) {
        met &= Holds(ConditionOf(conditionMask, VER_BUILDNUMBER), facts.build, info->dwBuildNumber);
    }
    // Major, minor and service pack form one version: the first asked field that differs
    // decides by its condition; when all are equal the last asked field's condition decides.
    struct Part {
        DWORD field;
        DWORD actual;
        DWORD wanted;
    };
    // The order is the order of significance and the loop depends on it. With 6.1 service pack 1
    // against a wanted 6.1 service pack 0 and VER_GREATER throughout, major and minor are equal,
    // and the service pack decides with 1 > 0.
    const Part parts[] = {
        {VER_MAJORVERSION, facts.major, info->dwMajorVersion},
        {VER_MINORVERSION, facts.minor, info->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, facts.servicePackMajor, info->wServicePackMajor},
        {VER_SERVICEPACKMINOR, facts.servicePackMinor, info->wServicePackMinor},
    };
    BYTE lastCondition = 0;
    bool decided = false;
    for (const Part& part : parts) {
        if (!(typeMask & part.field) || decided) continue;
        lastCondition = ConditionOf(conditionMask, part.field);
        if (part.actual != part.wanted) {
            met &= Holds(lastCondition, part.actual, part.wanted);
            decided = true;
        }
    }
    // Equal values reach this point, so comparing 0 with 0 asks whether the condition accepts
    // equality: VER_EQUAL and the two "or equal" forms pass, VER_GREATER and VER_LESS fail.
    // lastCondition stays 0 when no version part was asked about.
    if (lastCondition && !decided) met &= Holds(lastCondition, 0, 0);
    if (!met) return Fail(ERROR_OLD_WIN_VERSION);
    return TRUE;
}

// Returns the length in characters with the terminator. A size of 0 only asks for that length, so
// a two-letter language code answers 3 and data may be null.
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
    if (size < 0 || (size > 0 && !data)) return Fail(ERROR_INVALID_PARAMETER);
    plat::LocaleFacts facts = plat::Locale();
    // Only the machine's one locale is known, reached by its own id or by either default constant.
    if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != facts.lcid) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (DWORD error = plat::LocaleInfoError()) return Fail(error);
    std::u16string text;
    // The no-override flag is removed first, since it would keep the type from matching a case in
    // LocaleText.
    if (!LocaleText(facts, type & ~LOCALE_NOUSEROVERRIDE, &text)) return Fail(ERROR_INVALID_FLAGS);
    int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) return needed;
    // Too small a buffer is left unwritten; the text is not cut to fit.
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    text.copy(data, text.size());
    data[text.size()] = u'\0';
    return needed;
}

LCID WINAPI GetUserDefaultLCID(void) {
    return plat::Locale().lcid;
}

LANGID WINAPI GetUserDefaultLangID(void) {
    return LANGIDFROMLCID(plat::Locale().lcid);
}

LANGID WINAPI GetSystemDefaultLangID(void) {
    return LANGIDFROMLCID(plat::Locale().lcid);
}

// Uses its own fact instead of deriving the language from the locale id, so the two can differ.
LANGID WINAPI GetUserDefaultUILanguage(void) {
    return plat::Locale().uiLanguage;
}

// On success as well as on a short buffer, *size becomes the length with the terminator: a
// five-letter name gives 6.
BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD error = plat::UserNameError()) return Fail(error);
    std::u16string name = plat::CurrentUser();
    DWORD needed = static_cast<DWORD>(name.size()) + 1;
    // A null buffer counts as too small whatever *size says, so the caller still learns the needed
    // length.
    if (*size < needed || !buffer) {
        *size = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = u'\0';
    *size = needed;
    return TRUE;
}

// Unlike GetUserNameW, success reports the length without the terminator, so a five-letter name
// gives 5, while a short buffer reports 6 and fails with ERROR_BUFFER_OVERFLOW.
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD error = plat::ComputerNameError()) return Fail(error);
    std::u16string name = plat::ComputerName();
    if (*size < name.size() + 1 || !buffer) {
        *size = static_cast<DWORD>(name.size()) + 1;
        return Fail(ERROR_BUFFER_OVERFLOW);
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = u'\0';
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

// Sizes here are bytes in the ANSI code page, so the name is measured by a first conversion; its
// count of wide characters could be too small.
BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD error = plat::ComputerNameError()) return Fail(error);
    std::u16string name = plat::ComputerName();
    int length = 0;
    // An empty name skips both conversions, because WideCharToMultiByte refuses a length of 0, and
    // still succeeds with an empty string.
    if (!name.empty()) {
        length = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr,
                                     0, nullptr, nullptr);
        // Returns without Fail, so the last error is not replaced here.
        if (length <= 0) return FALSE;
    }
    DWORD needed = static_cast<DWORD>(length) + 1;
    if (*size < needed || !buffer) {
        *size = needed;
        return Fail(ERROR_BUFFER_OVERFLOW);
    }
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), buffer, length,
                            nullptr, nullptr);
    }
    // The conversion was given an explicit length and writes no terminator, so it is added here,
    // in the extra byte that needed accounts for.
    buffer[length] = '\0';
    *size = static_cast<DWORD>(length);
    return TRUE;
}

}  // extern "C"
