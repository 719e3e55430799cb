// Run-length and delta-row encoding of image rows. The counting pass of run length takes the
// very steps of the writing pass, so that a size decided on counts matches the bytes written.
#include "render/xl/xl_compress.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kMaxRun = 127;
constexpr DWORD kMaxLiteral = 127;
constexpr DWORD kMaxDeltaBytes = 8;
constexpr DWORD kDeltaOffsetInline = 31;
constexpr DWORD kDeltaOffsetStep = 255;
constexpr DWORD kRleCountLimit = 32768;
constexpr DWORD kDeltaLengthLimit = 65536;

uint64_t Word(const BYTE* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first byte from `i` on where the row leaves its seed, or `length`. Most of a row repeats
// its seed, so equal stretches are passed a word at a time; the lowest differing byte of a
// word is its first in memory.
DWORD FirstDifference(const BYTE* row, const BYTE* seed, DWORD i, DWORD length) {
    static_assert(std::endian::native == std::endian::little);
    for (; i + 2 * sizeof(uint64_t) <= length; i += 2 * sizeof(uint64_t)) {
        const uint64_t first = Word(row + i) ^ Word(seed + i);
        const uint64_t second = Word(row + i + 8) ^ Word(seed + i + 8);
        if (first) return i + static_cast<DWORD>(std::countr_zero(first)) / 8;
        if (second) return i + 8 + static_cast<DWORD>(std::countr_zero(second)) / 8;
    }
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        const uint64_t differs = Word(row + i) ^ Word(seed + i);
        if (differs) return i + static_cast<DWORD>(std::countr_zero(differs)) / 8;
    }
    while (i < length && row[i] == seed[i])
        ++i;
    return i;
}

void Emit(BYTE* out, DWORD* at, BYTE b) {
    if (out) out[*at] = b;
    ++*at;
}

}  // namespace

DWORD Xl_EncodeRleRow(BYTE* out, const BYTE* row, DWORD length) {
    DWORD o = 0;
    DWORD i = 0;
    while (i < length) {
        if (i + 1 < length && row[i] == row[i + 1]) {
            DWORD n = 2;
            while (i + n < length && n < kMaxRun && row[i + n] == row[i])
                ++n;
            Emit(out, &o, static_cast<BYTE>(1 - n));
            Emit(out, &o, row[i]);
            i += n;
            continue;
        }
        const DWORD start = i;
        DWORD n = 0;
        while (i < length) {
            if (n == kMaxLiteral) {
                // One byte left over would cost a literal of its own.
                if (length - i == 1) ++n, ++i;
                break;
            }
            if (i + 1 < length && row[i] == row[i + 1]) {
                // Two equal bytes that end the row save nothing as a run.
                if (i + 2 == length) n += 2, i += 2;
                break;
            }
            ++n;
            ++i;
        }
        Emit(out, &o, static_cast<BYTE>(n - 1));
        for (DWORD k = 0; k < n; ++k)
            Emit(out, &o, row[start + k]);
    }
    return o;
}

DWORD Xl_PutDeltaCommand(BYTE* out, DWORD offset, DWORD count, const BYTE* bytes) {
    DWORD o = 0;
    const BYTE head = static_cast<BYTE>((count - 1) << 5);
    if (offset < kDeltaOffsetInline) {
        out[o++] = static_cast<BYTE>(head | offset);
    } else {
        out[o++] = static_cast<BYTE>(head | kDeltaOffsetInline);
        DWORD rest = offset - kDeltaOffsetInline;
        for (; rest >= kDeltaOffsetStep; rest -= kDeltaOffsetStep)
            out[o++] = 0xFF;
        out[o++] = static_cast<BYTE>(rest);
    }
    std::memcpy(out + o, bytes, count);
    return o + count;
}

DWORD Xl_EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
    DWORD o = 2;
    DWORD last = 0;
    DWORD i = FirstDifference(row, seed, 0, length);
    while (i < length) {
        const DWORD start = i;
        const DWORD end = std::min(length, start + kMaxDeltaBytes);
        for (++i; i < end && row[i] != seed[i]; ++i) {
        }
        o += Xl_PutDeltaCommand(out + o, start - last, i - start, row + start);
        last = i;
        i = FirstDifference(row, seed, i, length);
    }
    const DWORD commands = o - 2;
    out[0] = static_cast<BYTE>(commands);
    out[1] = static_cast<BYTE>(commands >> 8);
    return o;
}

DWORD Xl_RleBound(DWORD length) {
    // The costliest pattern is a lone literal byte between runs of two: 4 bytes for 3.
    return length + length / 2 + 2;
}

DWORD Xl_DeltaRowBound(DWORD length) {
    // A command byte for every 8 replaced bytes, offset bytes for the skipped ones, the length.
    return 2 + length + (length + kMaxDeltaBytes - 1) / kMaxDeltaBytes + length / 31 + 2;
}

bool Xl_RleFits(DWORD length) {
    return length < kRleCountLimit && Xl_RleBound(length) < kRleCountLimit;
}

bool Xl_DeltaRowFits(DWORD length) {
    return length < kDeltaLengthLimit && Xl_DeltaRowBound(length) - 2 < kDeltaLengthLimit;
}
