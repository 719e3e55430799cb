// The one UTF-8 codec of the layer, shared by the path and tool helpers (plat::ToUtf8,
// plat::FromUtf8) and by the CP_UTF8 conversions: one code point at a time, with the strict
// rules (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::utf8 {

// Writes the UTF-8 bytes of code point c (at most U+10FFFF, not a surrogate); answers 1 to 4.
inline int Encode(char32_t c, char out[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The code point of a UTF-16 text at unit i: a surrogate pair is joined (and *units is 2),
// a lone surrogate is reported as such (the caller decides what stands for it).
inline char32_t CodePointAt(const char16_t* text, int length, int i, int* units) {
    char32_t c = text[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return c;
}

inline bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Writes the UTF-16 units of code point c; answers 1 or 2.
inline int EncodeUtf16(char32_t c, char16_t out[2]) {
    if (c < 0x10000) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

// Decodes the sequence at in[0..length): true with the code point and its byte count, or
// false with *used the length of the maximal invalid part (at least 1).
inline bool Decode(const uint8_t* in, int length, char32_t* c, int* used) {
    uint8_t b = in[0];
    *used = 1;
    if (b < 0x80) {
        *c = b;
        return true;
    }
    uint8_t low = 0x80, high = 0xBF;
    int need = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong forms
        if (b == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return false;
    }
    char32_t value = need == 2 ? b & 0x1F : need == 3 ? b & 0x0F : b & 0x07;
    while (*used < need && *used < length) {
        uint8_t t = in[*used];
        if (t < low || t > high) return false;
        value = value << 6 | (t & 0x3F);
        low = 0x80;
        high = 0xBF;
        ++*used;
    }
    if (*used < need) return false;
    *c = value;
    return true;
}

// Whether all of in[0..length) is UTF-8 by the strict rules.
inline bool IsValid(const uint8_t* in, size_t length) {
    for (size_t i = 0; i < length;) {
        char32_t c;
        int used;
        const size_t rest = length - i;
        if (!Decode(in + i, rest < 4 ? static_cast<int>(rest) : 4, &c, &used)) return false;
        i += static_cast<size_t>(used);
    }
    return true;
}

}  // namespace plat::utf8
