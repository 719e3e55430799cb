// Run-length and delta-row encoding of image rows. The counting pass of run length takes the
// very steps of the writing pass, so that a size decided on counts matches the bytes written.
// Delta row compares 64 bytes of row and seed at once and takes its commands from the bits of
// the bytes that differ; a photograph changes a few bytes of every such stretch, so the cost is
// in the commands, and the loops are shaped for the common ones.
#include "render/xl/xl_compress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr DWORD kMaxRun = 127;
constexpr DWORD kMaxLiteral = 127;
constexpr DWORD kMaxDeltaBytes = 8;
constexpr DWORD kDeltaOffsetInline = 31;
constexpr DWORD kDeltaOffsetStep = 255;
constexpr DWORD kRleCountLimit = 32768;
constexpr DWORD kDeltaLengthLimit = 65536;
// Bytes compared at once by delta row.
constexpr DWORD kChunk = 64;

// Always inlined where speed counts, so that the body takes the instruction set of the
// function it lands in.
#define VQ_INLINE [[gnu::always_inline]] inline

// Machines with 256-bit compares and the bit-manipulation instructions get a second build of the
// delta-row encoder that uses them; the choice is made once, from what the processor says.
#if defined(__x86_64__)
#define VQ_WIDE_DELTA_ROW 1
#define VQ_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2")))
#endif

// The differences of the last chunk of a row, shorter than kChunk.
uint64_t TailMask(const BYTE* row, const BYTE* seed, DWORD count) {
    uint64_t mask = 0;
    for (DWORD k = 0; k < count; ++k)
        mask |= static_cast<uint64_t>(row[k] != seed[k]) << k;
    return mask;
}

// Bit k set where the row leaves its seed at byte k of a whole chunk. Most of a row repeats its
// seed, so a chunk is compared at once and its differences are then taken from the bits,
// without going back to the bytes.
struct NarrowCompare {
#if defined(__SSE2__)
    VQ_INLINE static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        const auto same = [&](DWORD k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + k));
            return static_cast<uint64_t>(
                       static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))))
                   << k;
        };
        return ~(same(0) | same(16) | same(32) | same(48));
    }
#else
    static uint64_t Word(const BYTE* p) {
        uint64_t w = 0;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // One bit for each byte of a word that is not zero, byte 0 in bit 0. The sum never carries
    // out of a byte, so each byte's top bit is its own.
    static unsigned NonZeroBytes(uint64_t x) {
        static_assert(std::endian::native == std::endian::little);
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        const uint64_t top = (((x & kLow7) + kLow7) | x) & ~kLow7;
        // Gathers the eight top bits into the high byte, byte k's into bit 56 + k.
        return static_cast<unsigned>(((top >> 7) * 0x0102040810204080ULL) >> 56);
    }
    static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        uint64_t mask = 0;
        for (DWORD k = 0; k < kChunk; k += 8)
            mask |= static_cast<uint64_t>(NonZeroBytes(Word(row + k) ^ Word(seed + k))) << k;
        return mask;
    }
#endif
};

#if defined(VQ_WIDE_DELTA_ROW)
struct WideCompare {
    VQ_WIDE_TARGET static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        const __m256i* r = reinterpret_cast<const __m256i*>(row);
        const __m256i* s = reinterpret_cast<const __m256i*>(seed);
        const uint32_t low = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(r), _mm256_loadu_si256(s))));
        const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(r + 1), _mm256_loadu_si256(s + 1))));
        return ~(static_cast<uint64_t>(high) << 32 | low);
    }
};
#endif

// 1 to 8 bytes in at most two moves; the two may overlap.
VQ_INLINE void CopyFew(BYTE* to, const BYTE* from, DWORD n) {
    if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else {
        *to = *from;
    }
}

BYTE* PutDeltaCommand(BYTE* out, DWORD offset, DWORD count, const BYTE* bytes) {
    const BYTE head = static_cast<BYTE>((count - 1) << 5);
    if (offset < kDeltaOffsetInline) {
        *out++ = static_cast<BYTE>(head | offset);
    } else {
        *out++ = static_cast<BYTE>(head | kDeltaOffsetInline);
        DWORD rest = offset - kDeltaOffsetInline;
        for (; rest >= kDeltaOffsetStep; rest -= kDeltaOffsetStep)
            *out++ = 0xFF;
        *out++ = static_cast<BYTE>(rest);
    }
    CopyFew(out, bytes, count);
    return out + count;
}

// Offsets below this take one byte or two.
constexpr DWORD kTwoByteOffsets = kDeltaOffsetInline + kDeltaOffsetStep;

// The offset bytes of a command by offset, for offsets below kTwoByteOffsets: the first byte's
// low five bits in bits 0-7, the second byte (when there is one) in bits 8-15, and how many
// bytes the offset takes from bit 16. Photographs change a byte here and there at offsets
// either side of 31, where a branch between the two forms would be guessed wrong a third of
// the time.
constexpr auto kOffsetForms = [] {
    std::array<uint32_t, kTwoByteOffsets> forms{};
    for (DWORD offset = 0; offset < kTwoByteOffsets; ++offset)
        forms[offset] =
            offset < kDeltaOffsetInline
                ? (1u << 16) | offset
                : (2u << 16) | ((offset - kDeltaOffsetInline) << 8) | kDeltaOffsetInline;
    return forms;
}();

// Writes the command byte and the offset bytes of a command whose offset is below
// kTwoByteOffsets. Two bytes are always stored: for a one-byte offset the second is
// overwritten by the first replaced byte.
VQ_INLINE BYTE* PutShortDeltaHead(BYTE* out, DWORD offset, DWORD count) {
    const uint32_t form = kOffsetForms[offset];
    const uint16_t head = static_cast<uint16_t>(form | ((count - 1) << 5));
    std::memcpy(out, &head, sizeof head);
    return out + (form >> 16);
}

// Whether the bits hold a run of more than 8, which takes two commands.
VQ_INLINE bool HasRunOver8(uint64_t mask) {
    uint64_t runs = mask & (mask >> 1);  // bits that start a run of 2
    runs &= runs >> 2;                   // of 4
    runs &= runs >> 4;                   // of 8
    return (runs & (mask >> kMaxDeltaBytes)) != 0;
}

void Emit(BYTE* out, DWORD* at, BYTE b) {
    if (out) out[*at] = b;
    ++*at;
}

template <class Compare>
VQ_INLINE DWORD EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
    BYTE* o = out + 2;
    DWORD last = 0;
    DWORD taken = 0;  // leading bytes of this chunk that a replacement from the last one took
    for (DWORD base = 0; base < length; base += kChunk) {
        uint64_t mask = length - base >= kChunk ? Compare::Mask(row + base, seed + base)
                                                : TailMask(row + base, seed + base, length - base);
        mask &= ~uint64_t{0} << taken;
        taken = 0;
        if (!mask) continue;
        // The run that reaches the chunk's last byte may go on past it: it is left to the
        // general loop below, with every chunk that holds a run of more than 8 bytes.
        const int top = std::countl_one(mask);
        const uint64_t below = static_cast<DWORD>(top) == kChunk ? 0 : mask & (~uint64_t{0} >> top);
        // Every other replacement of the chunk is one command when no run is longer than 8;
        // the mask is shifted past each, so that the next difference is its lowest bit.
        if (below && base + kChunk <= last + kTwoByteOffsets) {
            uint64_t rest = below;
            DWORD at = base;
            if (!(below & (below >> 1))) {
                // Lone bytes, the most common change of a photograph.
                do {
                    const DWORD skip = static_cast<DWORD>(std::countr_zero(rest));
                    rest >>= skip;
                    rest >>= 1;
                    at += skip;
                    o = PutShortDeltaHead(o, at - last, 1);
                    *o++ = row[at++];
                    last = at;
                } while (rest);
                mask ^= below;
            } else if (!HasRunOver8(below)) {
                do {
                    const DWORD skip = static_cast<DWORD>(std::countr_zero(rest));
                    rest >>= skip;
                    const DWORD run = static_cast<DWORD>(std::countr_zero(~rest));
                    rest >>= run;
                    at += skip;
                    o = PutShortDeltaHead(o, at - last, run);
                    CopyFew(o, row + at, run);
                    o += run;
                    at += run;
                    last = at;
                } while (rest);
                mask ^= below;
            }
        }
        while (mask) {
            const DWORD at = static_cast<DWORD>(std::countr_zero(mask));
            const DWORD start = base + at;
            DWORD count = std::min<DWORD>(static_cast<DWORD>(std::countr_zero(~(mask >> at))),
                                          kMaxDeltaBytes);
            // A replacement that reaches the chunk's end may go on into the next chunk.
            if (at + count == kChunk)
                for (; count < kMaxDeltaBytes && start + count < length &&
                       row[start + count] != seed[start + count];
                     ++count) {
                }
            o = PutDeltaCommand(o, start - last, count, row + start);
            last = start + count;
            if (at + count >= kChunk) {
                taken = at + count - kChunk;
                break;
            }
            mask &= ~uint64_t{0} << (at + count);
        }
    }
    const DWORD commands = static_cast<DWORD>(o - out) - 2;
    out[0] = static_cast<BYTE>(commands);
    out[1] = static_cast<BYTE>(commands >> 8);
    return commands + 2;
}

DWORD EncodeDeltaRowNarrow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
    return EncodeDeltaRow<NarrowCompare>(out, row, seed, length);
}

#if defined(VQ_WIDE_DELTA_ROW)
VQ_WIDE_TARGET DWORD EncodeDeltaRowWide(BYTE* out, const BYTE* row, const BYTE* seed,
                                        DWORD length) {
    return EncodeDeltaRow<WideCompare>(out, row, seed, length);
}

bool HasWideCompare() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}
#endif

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
    return static_cast<DWORD>(PutDeltaCommand(out, offset, count, bytes) - out);
}

DWORD Xl_EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
#if defined(VQ_WIDE_DELTA_ROW)
    static const bool wide = HasWideCompare();
    if (wide) return EncodeDeltaRowWide(out, row, seed, length);
#endif
    return EncodeDeltaRowNarrow(out, row, seed, length);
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
