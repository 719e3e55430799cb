// Run-length and delta-row encoding of image rows. The counting pass of run length takes the
// very steps of the writing pass, so that a size decided on counts matches the bytes written.
// Delta row compares 64 bytes of row and seed at once and takes its commands from the bits of
// the bytes that differ; a photograph changes a few bytes of every such stretch, so the cost is
// in the commands, and the loops are shaped for the common ones.
#include "render/xl/xl_compress.h"

#include <algorithm>
#include <array>
#include <atomic>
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
// Bytes compared at once by delta row, and how far ahead of them the row is fetched.
constexpr DWORD kChunk = 64;
constexpr DWORD kPrefetchAhead = 64 * kChunk;

// Always inlined where speed counts, so that the body takes the instruction set of the
// function it lands in.
#define VQ_INLINE [[gnu::always_inline]] inline

// Machines with a byte shuffle get a build of the delta-row encoder that writes the commands of
// a chunk of short changes eight bytes at a time; machines with 256-bit compares and the
// bit-manipulation instructions one that also compares with them, and machines with 512-bit
// byte compression one that writes a chunk's commands at once. The choice is made once, from
// what the processor says.
#if defined(__x86_64__)
#define VQ_WIDE_DELTA_ROW 1
#define VQ_SHUFFLING_TARGET __attribute__((target("ssse3")))
#define VQ_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2")))
#define VQ_PACKING_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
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
    static constexpr bool kPacksCommands = false;
    static constexpr bool kCountsBits = false;
#if defined(__SSE2__)
    VQ_INLINE static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        const auto same = [&](DWORD k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + k));
            // The mask's upper bits are clear already.
            return static_cast<uint64_t>(
                       static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))))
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
// Whether two neighbouring runs of the bits lie 31 bytes or more apart, so that the offset of the
// second takes more than its command byte.
VQ_INLINE bool HasLongGap(uint64_t runs) {
    uint64_t clear = ~runs;  // bit i: byte i unchanged; the bits shifted in count as changed
    clear &= clear >> 1;
    clear &= clear >> 2;
    clear &= clear >> 4;
    clear &= clear >> 8;
    clear &= clear >> (kDeltaOffsetInline - 16);  // bit i: bytes i to i + 30 unchanged
    // ... right after a run, and before another one.
    const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(runs));
    return (clear & runs << 1 & ((uint64_t{1} << last) - 1)) != 0;
}

// The commands of eight bytes of a chunk whose runs are no longer than 8 and whose gaps are
// short, by the eight bits of their mask and whether the run before them goes on into them
// (index carry * 256 + bits): where each changed byte goes among the commands, with room for
// the command byte of each run that starts here, and those command bytes as far as the eight
// bytes tell them. Two things come from outside: the gap before the first run (added at
// `firstHead`) and, for a run that reaches the last of the eight and goes on, its bytes in the
// next eight (added to its length at `lastHead`). Byte 15 of a group's output is never a command
// byte, and takes what a group has nothing for.
struct alignas(64) GroupCommands {
    alignas(16) BYTE shuffle[16];  // the byte of the eight for each output byte; 0x80 a command
    alignas(16) BYTE heads[16];    // the command bytes, zero elsewhere
    BYTE bytes;                    // output bytes
    BYTE firstHead;                // output byte that takes the gap before the first run
    BYTE lastHead;                 // output byte of a run that may go on
    BYTE keepGap;                  // 0xFF when no byte changed: the gap grows by 8
    BYTE gapAfter;                 // bytes after the last change
};
constexpr BYTE kNoHead = 15;

constexpr auto kGroupCommands = [] {
    std::array<GroupCommands, 512> table{};
    for (unsigned index = 0; index < 512; ++index) {
        GroupCommands& g = table[index];
        const unsigned carry = index >> 8, m = index & 0xFF;
        for (BYTE& b : g.shuffle)
            b = 0x80;
        g.firstHead = g.lastHead = kNoHead;
        g.keepGap = m ? 0 : 0xFF;
        g.gapAfter = m ? 0 : 8;
        unsigned pos = 0, previousEnd = 0;
        bool outsideGap = true;  // the next run's gap is measured from before the group
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(m >> bit & 1)) continue;
            const bool start = bit == 0 ? !carry : !(m >> (bit - 1) & 1);
            if (start) {
                unsigned run = 1;
                while (bit + run < 8 && (m >> (bit + run) & 1))
                    ++run;
                const unsigned offset = outsideGap ? bit : bit - previousEnd;
                if (outsideGap) {
                    g.firstHead = static_cast<BYTE>(pos);
                }
                if (bit + run == 8) g.lastHead = static_cast<BYTE>(pos);
                g.heads[pos++] = static_cast<BYTE>((run - 1) << 5 | offset);
            }
            outsideGap = false;
            g.shuffle[pos++] = static_cast<BYTE>(bit);
            if (bit == 7 || !(m >> (bit + 1) & 1)) previousEnd = bit + 1;
        }
        g.bytes = static_cast<BYTE>(pos);
        if (m) g.gapAfter = static_cast<BYTE>(8 - previousEnd);
    }
    return table;
}();

// Writes the commands of the changed bytes `runs` of the chunk at `chunk` (no run longer than 8,
// none reaching the chunk's end), the first at offset `first` (below 31), eight bytes at a time:
// each group's bytes are put in place by one shuffle, its command bytes come from the table, and
// only the gap before a group's first run and the length of a run that goes on into the next
// group are added afterwards. Its group stores reach past the commands, and whole groups are
// read. Null, with nothing written, when a gap inside the chunk is 31 bytes or more.
VQ_INLINE VQ_SHUFFLING_TARGET BYTE* PutCommandsByGroup(BYTE* out, const BYTE* chunk, uint64_t runs,
                                                       DWORD first) {
    if (HasLongGap(runs)) return nullptr;
    DWORD gap = first - static_cast<DWORD>(std::countr_zero(runs));
#pragma GCC unroll 8
    for (DWORD g = 0; g < kChunk; g += 8) {
        const unsigned carry = g ? static_cast<unsigned>(runs >> (g - 1)) & 1 : 0;
        const unsigned m = static_cast<unsigned>(runs >> g) & 0xFF;
        const GroupCommands& e = kGroupCommands[carry << 8 | m];
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chunk + g));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out),
            _mm_or_si128(_mm_shuffle_epi8(
                             bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(e.shuffle))),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(e.heads))));
        const unsigned next = g + 8 < kChunk ? static_cast<unsigned>(runs >> (g + 8)) : 0;
        out[e.firstHead] = static_cast<BYTE>(out[e.firstHead] + gap);
        out[e.lastHead] = static_cast<BYTE>(out[e.lastHead] + (std::countr_one(next) << 5));
        out += e.bytes;
        gap = (gap & static_cast<DWORD>(static_cast<signed char>(e.keepGap))) + e.gapAfter;
    }
    return out;
}

// 128-bit compares, as the portable build's, with the commands of dense chunks by group.
struct ShufflingCompare {
    static constexpr bool kPacksCommands = true;
    static constexpr bool kCountsBits = false;
    static constexpr bool kPacksInRoomOnly = true;
    static constexpr int kPackedFrom = 6;
    VQ_SHUFFLING_TARGET static BYTE* PutCommands(BYTE* out, const BYTE* chunk, uint64_t runs,
                                                 DWORD first) {
        return PutCommandsByGroup(out, chunk, runs, first);
    }
    VQ_SHUFFLING_TARGET static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        return NarrowCompare::Mask(row, seed);
    }
};

struct WideCompare {
    static constexpr bool kPacksCommands = true;
    static constexpr bool kCountsBits = true;
    static constexpr bool kPacksInRoomOnly = true;
    static constexpr int kPackedFrom = 6;
    VQ_WIDE_TARGET static BYTE* PutCommands(BYTE* out, const BYTE* chunk, uint64_t runs,
                                            DWORD first) {
        return PutCommandsByGroup(out, chunk, runs, first);
    }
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

// Byte tables of the packing build: the positions of a chunk, the lane before each lane, and the
// lanes of two vectors taken in turn, from their first and from their second halves.
constexpr auto kLanes = [] {
    struct {
        alignas(64) BYTE position[64];
        alignas(64) BYTE before[64];
        alignas(64) BYTE alternateLow[64];
        alignas(64) BYTE alternateHigh[64];
    } lanes{};
    for (int k = 0; k < 64; ++k) {
        lanes.position[k] = static_cast<BYTE>(k);
        lanes.before[k] = static_cast<BYTE>(k ? k - 1 : 0);
        lanes.alternateLow[k] = static_cast<BYTE>(k / 2 + (k % 2 ? 64 : 0));
        lanes.alternateHigh[k] = static_cast<BYTE>(32 + k / 2 + (k % 2 ? 64 : 0));
    }
    return lanes;
}();

struct PackingCompare {
    static constexpr bool kPacksCommands = true;
    static constexpr bool kCountsBits = true;
    static constexpr bool kPacksInRoomOnly = false;
    static constexpr int kPackedFrom = 3;
    VQ_PACKING_TARGET static __m512i Bytes(BYTE b) {
        return _mm512_set1_epi8(static_cast<char>(b));
    }
    // The lowest n bits, n up to 64.
    VQ_PACKING_TARGET static uint64_t Low(unsigned n) { return _bzhi_u64(~uint64_t{0}, n); }
    VQ_PACKING_TARGET static uint64_t Mask(const BYTE* row, const BYTE* seed) {
        return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(row), _mm512_loadu_si512(seed));
    }
    // Writes the commands of the changed bytes `runs` of the chunk at `chunk` (no run longer
    // than 8, none reaching the chunk's end), the first at offset `first` (below 31), all at
    // once: the runs' starts and ends are packed side by side, giving each run's command byte;
    // the command bytes are spread to the changed bytes that start runs and interleaved with
    // the changed bytes, and the places of command bytes that no run took are dropped. Null,
    // with nothing written, when a gap inside the chunk is 31 bytes or more.
    VQ_PACKING_TARGET static BYTE* PutCommands(BYTE* out, const BYTE* chunk, uint64_t runs,
                                               DWORD first) {
        const uint64_t starts = runs & ~(runs << 1);
        const uint64_t ends = runs & ~(runs >> 1);
        const __m512i lanes = _mm512_load_si512(kLanes.position);
        const __m512i startAt = _mm512_maskz_compress_epi8(starts, lanes);
        const __m512i endAt = _mm512_maskz_compress_epi8(ends, lanes);
        const __m512i previousEnd =
            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(kLanes.before), endAt);
        __m512i offsets = _mm512_sub_epi8(_mm512_sub_epi8(startAt, previousEnd), Bytes(1));
        offsets = _mm512_mask_mov_epi8(offsets, 1, Bytes(static_cast<BYTE>(first)));
        const unsigned commands = static_cast<unsigned>(std::popcount(starts));
        if (_mm512_mask_cmpge_epu8_mask(Low(commands), offsets, Bytes(kDeltaOffsetInline)))
            return nullptr;
        // Lengths less one are 0 to 7: shifted within 16-bit lanes, no bit crosses into the
        // next byte of a command that counts.
        const __m512i heads = _mm512_or_si512(
            offsets,
            _mm512_and_si512(_mm512_slli_epi16(_mm512_sub_epi8(endAt, startAt), 5), Bytes(0xE0)));
        const uint64_t startsAmongChanged = _pext_u64(starts, runs);
        const __m512i headLanes = _mm512_maskz_expand_epi8(startsAmongChanged, heads);
        // Only the changed bytes are read: the row may end inside the chunk.
        const __m512i changed =
            _mm512_maskz_compress_epi8(runs, _mm512_maskz_loadu_epi8(runs, chunk));
        const unsigned count = static_cast<unsigned>(std::popcount(runs));
        // Lane 2i holds changed byte i's command byte, kept when it starts a run; lane 2i + 1
        // the byte itself.
        constexpr uint64_t kEven = 0x5555555555555555ULL;
        const uint64_t keepLow =
            (_pdep_u64(startsAmongChanged, kEven) | ~kEven) & Low(2 * std::min(count, 32u));
        const unsigned lowBytes = static_cast<unsigned>(std::popcount(keepLow));
        _mm512_mask_storeu_epi8(
            out, Low(lowBytes),
            _mm512_maskz_compress_epi8(
                keepLow, _mm512_permutex2var_epi8(headLanes, _mm512_load_si512(kLanes.alternateLow),
                                                  changed)));
        out += lowBytes;
        if (count > 32) {
            const uint64_t keepHigh =
                (_pdep_u64(startsAmongChanged >> 32, kEven) | ~kEven) & Low(2 * (count - 32));
            const unsigned highBytes = static_cast<unsigned>(std::popcount(keepHigh));
            _mm512_mask_storeu_epi8(
                out, Low(highBytes),
                _mm512_maskz_compress_epi8(
                    keepHigh, _mm512_permutex2var_epi8(
                                  headLanes, _mm512_load_si512(kLanes.alternateHigh), changed)));
            out += highBytes;
        }
        return out;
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

// The commands of lone changed bytes, eight bytes of the row at a time: a byte of a chunk's
// mask (no two neighbouring bits) gives up to four commands of two bytes each, whose offsets
// inside the eight are known from the byte alone; only the first offset depends on where the
// previous command ended. So a group's commands are one 8-byte store, where one at a time each
// would wait on the one before.
struct LoneGroup {
    uint64_t heads;  // the offset bytes after the first, at bytes 2, 4 and 6
    BYTE at[4];      // the changed bytes, by position in the group
    BYTE bytes;      // written: 2 a change
    BYTE end;        // position after the last change
    BYTE first;      // position of the first change
};
constexpr auto kLoneGroups = [] {
    std::array<LoneGroup, 256> groups{};
    for (unsigned m = 0; m < 256; ++m) {
        LoneGroup& g = groups[m];
        unsigned k = 0, previousEnd = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(m >> bit & 1)) continue;
            if (k < 4) {
                if (k > 0) g.heads |= static_cast<uint64_t>(bit - previousEnd) << (16 * k);
                if (k == 0) g.first = static_cast<BYTE>(bit);
                g.at[k] = static_cast<BYTE>(bit);
            }
            ++k;
            previousEnd = bit + 1;
        }
        g.bytes = static_cast<BYTE>(2 * k);
        g.end = static_cast<BYTE>(previousEnd);
    }
    return groups;
}();

// The most a chunk's runs of up to 8 bytes write (a command of two bytes for every changed byte
// at worst), with the bytes a whole move may write past the last of them.
constexpr DWORD kChunkRoom = 2 * kChunk + kMaxDeltaBytes;
// Chunks with fewer lone changes are cheaper a change at a time.
constexpr int kLoneGroupCommands = 8;

// Writes the commands of the lone changed bytes `changes` of the chunk at `chunk`, whose start
// lies `from` bytes after the end of the previous command; every offset is below
// kTwoByteOffsets. Returns the end of the commands.
VQ_INLINE BYTE* PutLoneBytesByGroup(BYTE* out, const BYTE* chunk, uint64_t changes, DWORD from) {
    static_assert(std::endian::native == std::endian::little);
    for (DWORD g = 0; g < kChunk; g += 8) {
        const unsigned m = static_cast<unsigned>(changes >> g) & 0xFF;
        if (!m) {
            from += 8;
            continue;
        }
        const LoneGroup& group = kLoneGroups[m];
        const BYTE* bytes = chunk + g;
        DWORD offset = from + group.first;
        if (offset < kDeltaOffsetInline) {
            const uint64_t commands = group.heads | offset |
                                      static_cast<uint64_t>(bytes[group.at[0]]) << 8 |
                                      static_cast<uint64_t>(bytes[group.at[1]]) << 24 |
                                      static_cast<uint64_t>(bytes[group.at[2]]) << 40 |
                                      static_cast<uint64_t>(bytes[group.at[3]]) << 56;
            std::memcpy(out, &commands, sizeof commands);
            out += group.bytes;
        } else {
            // A long gap before the group: its first offset takes two bytes.
            DWORD at = group.first;
            for (unsigned rest = m & (m - 1);;) {
                out = PutShortDeltaHead(out, offset, 1);
                *out++ = bytes[at];
                if (!rest) break;
                const DWORD next = static_cast<DWORD>(std::countr_zero(rest));
                rest &= rest - 1;
                offset = next - at - 1;
                at = next;
            }
        }
        from = 8 - group.end;
    }
    return out;
}

// The bits set. Without the processor's count instruction std::popcount is a library call;
// summing the bits in place costs a dozen instructions instead.
template <class Compare>
VQ_INLINE int CountBits(uint64_t x) {
    if constexpr (Compare::kCountsBits) {
        return std::popcount(x);
    } else {
        x -= (x >> 1) & 0x5555555555555555ULL;
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
    }
}

void Emit(BYTE* out, DWORD* at, BYTE b) {
    if (out) out[*at] = b;
    ++*at;
}

template <class Compare>
VQ_INLINE DWORD EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
    BYTE* o = out + 2;
    DWORD last = 0;
    const DWORD bound = Xl_DeltaRowBound(length);
    const DWORD roomyUntil = bound > kChunkRoom ? bound - kChunkRoom : 0;
    for (DWORD base = 0; base < length; base += kChunk) {
        // The row comes from memory once; asking for it well ahead keeps the compares from
        // waiting on it. A prefetch past the row's end is harmless.
        __builtin_prefetch(row + base + kPrefetchAhead);
        uint64_t mask = length - base >= kChunk ? Compare::Mask(row + base, seed + base)
                                                : TailMask(row + base, seed + base, length - base);
        if (!mask) continue;
        // Leading bytes that a replacement from the last chunk took: only a chunk with changes
        // asks, so that an unchanged one costs its compares alone.
        if (last > base) {
            mask &= ~uint64_t{0} << (last - base);
            if (!mask) continue;
        }
        if (!(mask & (mask - 1)) && !(mask >> (kChunk - 1))) {
            // One changed byte inside the chunk, as where a smooth scene drifts slowly.
            const DWORD at = base + static_cast<DWORD>(std::countr_zero(mask));
            if (at - last < kTwoByteOffsets) {
                o = PutShortDeltaHead(o, at - last, 1);
                *o++ = row[at];
            } else {
                o = PutDeltaCommand(o, at - last, 1, row + at);
            }
            last = at + 1;
            continue;
        }
        // The run that reaches the chunk's last byte may go on past it: it is left to the
        // general loop below, with every chunk that holds a run of more than 8 bytes.
        const int top = std::countl_one(mask);
        const uint64_t below = static_cast<DWORD>(top) == kChunk ? 0 : mask & (~uint64_t{0} >> top);
        // Every other replacement of the chunk is one command when no run is longer than 8;
        // the mask is shifted past each, so that the next difference is its lowest bit.
        if (below && base + kChunk <= last + kTwoByteOffsets) {
            // Whole moves may write a few bytes past the commands and read a few past the
            // chunk: only where the row's bound leaves room for the chunk's costliest commands
            // and them, and the row goes on past the chunk.
            const bool roomy = static_cast<DWORD>(o - out) <= roomyUntil &&
                               base + kChunk + kMaxDeltaBytes <= length;
            uint64_t rest = below;
            DWORD at = base;
            bool packed = false;
            if constexpr (Compare::kPacksCommands) {
                const DWORD first = base + static_cast<DWORD>(std::countr_zero(below)) - last;
                if (first < kDeltaOffsetInline && (roomy || !Compare::kPacksInRoomOnly) &&
                    CountBits<Compare>(below & ~(below << 1)) >= Compare::kPackedFrom &&
                    !HasRunOver8(below)) {
                    if (BYTE* end = Compare::PutCommands(o, row + base, below, first)) {
                        o = end;
                        last = base + kChunk - static_cast<DWORD>(std::countl_zero(below));
                        mask ^= below;
                        packed = true;
                    }
                }
            }
            if (!packed && !(below & (below >> 1))) {
                // Lone bytes, the most common change of a photograph.
                if (roomy && CountBits<Compare>(below) >= kLoneGroupCommands) {
                    o = PutLoneBytesByGroup(o, row + base, below, base - last);
                    last = base + kChunk - static_cast<DWORD>(std::countl_zero(below));
                } else {
                    // The next change is found from the bits left, not from the last one, so
                    // that finding it waits on no shift.
                    do {
                        at = base + static_cast<DWORD>(std::countr_zero(rest));
                        rest &= rest - 1;
                        o = PutShortDeltaHead(o, at - last, 1);
                        *o++ = row[at];
                        last = at + 1;
                    } while (rest);
                }
                mask ^= below;
            } else if (!packed && !HasRunOver8(below)) {
                if (roomy) {
                    // The runs are read from where they start and end, each found from its own
                    // bits, and moved 8 bytes at a time whatever their length: no step waits on
                    // the one before, and none turns on a run's length.
                    uint64_t starts = below & ~(below << 1);
                    uint64_t ends = below & ~(below >> 1);
                    do {
                        const DWORD start = base + static_cast<DWORD>(std::countr_zero(starts));
                        const DWORD end = base + 1 + static_cast<DWORD>(std::countr_zero(ends));
                        starts &= starts - 1;
                        ends &= ends - 1;
                        o = PutShortDeltaHead(o, start - last, end - start);
                        std::memcpy(o, row + start, kMaxDeltaBytes);
                        o += end - start;
                        last = end;
                    } while (starts);
                } else {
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
                }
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
            if (at + count >= kChunk) break;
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
VQ_SHUFFLING_TARGET DWORD EncodeDeltaRowShuffling(BYTE* out, const BYTE* row, const BYTE* seed,
                                                  DWORD length) {
    return EncodeDeltaRow<ShufflingCompare>(out, row, seed, length);
}

VQ_WIDE_TARGET DWORD EncodeDeltaRowWide(BYTE* out, const BYTE* row, const BYTE* seed,
                                        DWORD length) {
    return EncodeDeltaRow<WideCompare>(out, row, seed, length);
}

VQ_PACKING_TARGET DWORD EncodeDeltaRowPacking(BYTE* out, const BYTE* row, const BYTE* seed,
                                              DWORD length) {
    return EncodeDeltaRow<PackingCompare>(out, row, seed, length);
}

#endif

// The build Xl_EncodeDeltaRow runs: the best one, chosen once, unless a benchmark or test asks
// for another.
std::atomic<XlDeltaRowBuild>& UsedBuild() {
    static std::atomic<XlDeltaRowBuild> used{Xl_BestDeltaRowBuild()};
    return used;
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
    return static_cast<DWORD>(PutDeltaCommand(out, offset, count, bytes) - out);
}

DWORD Xl_EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length) {
#if defined(VQ_WIDE_DELTA_ROW)
    return Xl_EncodeDeltaRowBuild(UsedBuild().load(std::memory_order_relaxed), out, row, seed,
                                  length);
#else
    return EncodeDeltaRowNarrow(out, row, seed, length);
#endif
}

XlDeltaRowBuild Xl_BestDeltaRowBuild() {
    XlDeltaRowBuild best = XlDeltaRowBuild::kPortable;
    for (XlDeltaRowBuild build :
         {XlDeltaRowBuild::kShuffling, XlDeltaRowBuild::kWide, XlDeltaRowBuild::kPacking})
        if (Xl_RunsDeltaRowBuild(build)) best = build;
    return best;
}

bool Xl_UseDeltaRowBuild(XlDeltaRowBuild build) {
    if (!Xl_RunsDeltaRowBuild(build)) return false;
    UsedBuild().store(build, std::memory_order_relaxed);
    return true;
}

bool Xl_RunsDeltaRowBuild(XlDeltaRowBuild build) {
    switch (build) {
        case XlDeltaRowBuild::kPortable:
            return true;
#if defined(VQ_WIDE_DELTA_ROW)
        case XlDeltaRowBuild::kShuffling:
            __builtin_cpu_init();
            return __builtin_cpu_supports("ssse3");
        case XlDeltaRowBuild::kWide:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
        case XlDeltaRowBuild::kPacking:
            return Xl_RunsDeltaRowBuild(XlDeltaRowBuild::kWide) &&
                   __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                   __builtin_cpu_supports("popcnt");
#endif
        default:
            return false;
    }
}

DWORD Xl_EncodeDeltaRowBuild(XlDeltaRowBuild build, BYTE* out, const BYTE* row, const BYTE* seed,
                             DWORD length) {
#if defined(VQ_WIDE_DELTA_ROW)
    if (build == XlDeltaRowBuild::kPacking) return EncodeDeltaRowPacking(out, row, seed, length);
    if (build == XlDeltaRowBuild::kWide) return EncodeDeltaRowWide(out, row, seed, length);
    if (build == XlDeltaRowBuild::kShuffling)
        return EncodeDeltaRowShuffling(out, row, seed, length);
#endif
    (void)build;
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
