// Readers of the numbers in the text forms of values.
#include "asn/asn_text.h"

namespace {

// Reads numbers from text without the C library or its locale. The two scanners advance the
// caller's pointer past what they read and leave pointer and value alone on failure. They cap a
// number at this limit, which is above any 32-bit range, so callers' range checks still reject it
// and the 64-bit sum cannot overflow.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SkipSpace(const char*& text) {
    while (IsSpace(*text))
        ++text;
}

}  // namespace

bool Asn_ScanDecimal(const char*& text, std::int64_t* value) {
    const char* p = text;
    SkipSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    std::uint64_t number = 0;
    for (; IsDigit(*p); ++p) {
        number = number * 10 + static_cast<unsigned>(*p - '0');
        if (number > kSaturated) number = kSaturated;
    }
    *value = negative ? -static_cast<std::int64_t>(number) : static_cast<std::int64_t>(number);
    text = p;
    return true;
}

bool Asn_ScanHex(const char*& text, unsigned width, std::uint64_t* value) {
    const char* p = text;
    SkipSpace(p);
    std::uint64_t number = 0;
    unsigned digits = 0;
    // The width is tested before the next character, so with width 2 "0a1b" gives 10 and leaves
    // "1b".
    for (int digit; (width == 0 || digits < width) && (digit = HexDigit(*p)) >= 0; ++p, ++digits) {
        number = number * 16 + static_cast<unsigned>(digit);
        if (number > kSaturated) number = kSaturated;
    }
    if (digits == 0) return false;
    *value = number;
    text = p;
    return true;
}

// Overflow wraps instead of failing: "4294967297" gives 1 and "-1" gives 0xFFFFFFFF. Text without
// digits gives 0.
ULONG Asn_DecimalModulo32(const char* text) {
    SkipSpace(text);
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    ULONG number = 0;
    for (; IsDigit(*text); ++text)
        number = number * 10 + static_cast<ULONG>(*text - '0');
    return negative ? 0u - number : number;
}

bool Asn_ParseSubId(const char* begin, const char* end, ULONG* value) {
    if (begin == end) return false;
    std::uint64_t number = 0;
    for (const char* p = begin; p != end; ++p) {
        if (!IsDigit(*p)) return false;
        number = number * 10 + static_cast<unsigned>(*p - '0');
        // Checking after each digit refuses "4294967296" at its last one.
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<ULONG>(number);
    return true;
}
