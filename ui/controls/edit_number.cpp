#include "ui/controls/edit_number.h"

#include <cstdint>
#include <cstring>

#include "ui/base/ui_utilities.h"

namespace {

constexpr std::int64_t kLowest = INT32_MIN;
constexpr std::int64_t kHighest = INT32_MAX;

std::int64_t PowerOfTen(int n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

bool AllDigits(const char* text) {
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

}  // namespace

int Ctl_ParseFixedPoint(char* text, DWORD* value, int decimals, WORD flags) {
    // Ten digits are the most a 32-bit value holds; more places than that cannot be shown.
    if (!text || !value || decimals < 0 || decimals > 9) return 0;
    char* point = std::strchr(text, '.');
    char* fraction = nullptr;
    if (point) {
        if (std::strchr(point + 1, '.')) return 0;
        *point = '\0';
        fraction = point + 1;
    }
    int sign = 1;
    char* whole = text;
    if (*whole == '-') {
        sign = -1;
        ++whole;
    }
    if (!*whole) return 0;
    DWORD wholeValue = 0;
    // The sign was taken above; a second one, or one of the fraction, is no number.
    if (!AllDigits(whole) || !Utl_ParseInt32(whole, &wholeValue)) return 0;
    int places = fraction ? static_cast<int>(std::strlen(fraction)) : 0;
    std::int64_t part = 0;
    if (places == 0) {
        places = decimals;
    } else {
        if (!AllDigits(fraction)) return 0;
        if (places > decimals) {
            if (!(flags & kEditCutDecimals)) return 0;
            // Cutting the digits divides by 10^(places - decimals) and keeps a long fraction
            // from overflowing its parse.
            fraction[decimals] = '\0';
            places = decimals;
        }
        DWORD fractionValue = 0;
        if (places > 0 && !Utl_ParseInt32(fraction, &fractionValue)) return 0;
        part = fractionValue;
    }
    part *= PowerOfTen(decimals - places);
    // Halves need a first decimal place: without one the number is whole and stays as typed.
    if ((flags & kEditHalves) && decimals >= 1) {
        const std::int64_t p = PowerOfTen(decimals - 1);
        const std::int64_t q = part / p;
        if (q >= 1 && q <= 4) part -= q * p;
        if (q >= 6 && q <= 9) part += (5 - q) * p;
    }
    const std::int64_t result =
        sign * (static_cast<std::int64_t>(wholeValue) * PowerOfTen(decimals) + part);
    if (result < kLowest || result > kHighest) return 0;
    *value = static_cast<DWORD>(static_cast<std::int32_t>(result));
    return 1;
}

int Ctl_ParseWholeNumber(const char* text, LONG* value) {
    if (!text || !value) return 0;
    DWORD parsed = 0;
    if (!Utl_ParseInt32(text, &parsed)) return 0;
    const bool negative = *text == '-';
    // The parser takes unsigned numbers up to 2^32 - 1; a setting's numbers are signed.
    if (!negative && parsed > static_cast<DWORD>(kHighest)) return 0;
    *value = static_cast<LONG>(parsed);
    return 1;
}

int Ctl_CopyBounded(WCHAR* out, int maximum, const WCHAR* text) {
    if (!out || !text || maximum < 0) return -1;
    int n = 0;
    while (n < maximum && text[n])
        ++n;
    // A high surrogate at the cut would leave half a character.
    if (n > 0 && n == maximum && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::memcpy(out, text, static_cast<size_t>(n) * sizeof(WCHAR));
    out[n] = 0;
    return n;
}
