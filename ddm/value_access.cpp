// Value access by identifier. The renderer and the dialogs make these calls by the dozen, so a
// DDMID's access comes from the table's index in two array reads, numbers move with loads and
// stores of fixed width, and text lengths are counted many UTF-16 units at a time. The
// identifiers with access of their own (resolution pair, bytes inside words, the inverted flag,
// paired font fields, the model name, the staple and punch positions whose write derives a
// second setting) carry the special flag and take a road of their own, so the common road
// never searches their tables. Records may be unaligned and are little-endian.
#include "value_access.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// 64-bit x86 processors with AVX2 count and copy texts 32 bytes a step, and with AVX-512 count
// them in its mask registers; the linked engine asks at each call, vqddm's exports are bound to
// their road when the library loads, so the library runs on any x86-64.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "finishing_map.h"
#include "plat/le_bytes.h"
#include "processor_features.h"
#include "value_access_quick.h"

using le::Load16;
using le::Load32;
using le::Load64;
using le::Store16;
using le::Store32;
using le::Store64;

namespace {

// The caller's number, which may be exactly `width` bytes long.
std::uint32_t LoadWidth(const std::uint8_t* p, std::uint32_t width) {
    switch (width) {
        case 1:
            return *p;
        case 2:
            return Load16(p);
        default:
            return Load32(p);
    }
}
// A number delivered or stored in its width, which may cut a wider value.
void StoreWidth(std::uint8_t* p, std::uint32_t width, std::uint32_t v) {
    switch (width) {
        case 1:
            *p = static_cast<std::uint8_t>(v);
            break;
        case 2:
            Store16(p, static_cast<std::uint16_t>(v));
            break;
        default:
            Store32(p, v);
            break;
    }
}

// UTF-16 units before the first terminator among the first `limit` units; `limit` when there
// is none. Nothing past `limit` units is read.
[[gnu::always_inline]] inline std::uint32_t CountUnits(const std::uint8_t* text,
                                                       std::uint32_t limit) {
    std::uint32_t n = 0;
#if defined(__SSE2__)
    if (limit >= 8) {
        const __m128i zero = _mm_setzero_si128();
        const auto zeros = [&](std::uint32_t at) {  // a bit per byte, two per unit
            const auto* p = reinterpret_cast<const __m128i*>(text + 2 * at);
            return static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(p), zero)));
        };
        for (; n + 32 <= limit; n += 32) {
            // Thirty-two units, a bit each, in one test: long texts take half the branches.
            const auto* p = reinterpret_cast<const __m128i*>(text + 2 * n);
            const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(p), zero);
            const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(p + 1), zero);
            const __m128i c = _mm_cmpeq_epi16(_mm_loadu_si128(p + 2), zero);
            const __m128i d = _mm_cmpeq_epi16(_mm_loadu_si128(p + 3), zero);
            const auto found =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))) |
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(c, d))) << 16;
            if (found != 0) return n + static_cast<std::uint32_t>(std::countr_zero(found));
        }
        for (; n + 16 <= limit; n += 16) {
            // Sixteen units, a bit each, in one test.
            const auto* p = reinterpret_cast<const __m128i*>(text + 2 * n);
            const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(p), zero);
            const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(p + 1), zero);
            const auto found =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
            if (found != 0) return n + static_cast<std::uint32_t>(std::countr_zero(found));
        }
        if (n + 8 <= limit) {
            const std::uint32_t found = zeros(n);
            if (found != 0) return n + static_cast<std::uint32_t>(std::countr_zero(found)) / 2;
            n += 8;
        }
        if (n == limit) return limit;
        // The last eight units again: those before n are known not to end the text.
        const std::uint32_t last = limit - 8;
        const std::uint32_t found = zeros(last);
        return found != 0 ? last + static_cast<std::uint32_t>(std::countr_zero(found)) / 2 : limit;
    }
#endif
    for (; n + 4 <= limit; n += 4) {
        // A lane is flagged where it is zero; a false flag can only sit above a true one, so
        // the lowest flag is the first terminator.
        const std::uint64_t v = Load64(text + 2 * n);
        const std::uint64_t zero = (v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull;
        if (zero != 0) return n + static_cast<std::uint32_t>(std::countr_zero(zero)) / 16;
    }
    while (n < limit && Load16(text + 2 * n) != 0)
        ++n;
    return n;
}
// Copies n bytes; most texts are short, and two overlapping blocks from each end copy them
// without a call. Nothing outside [from, from + n) is read or outside [to, to + n) written.
[[gnu::always_inline]] inline void CopyShort(std::uint8_t* to, const std::uint8_t* from,
                                             std::uint32_t n) {
#if defined(__SSE2__)
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto store = [](std::uint8_t* p, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    if (n >= 16 && n <= 32) {
        const __m128i head = load(from), tail = load(from + n - 16);
        store(to, head);
        store(to + n - 16, tail);
        return;
    }
    if (n > 32 && n <= 64) {
        const __m128i a = load(from), b = load(from + 16);
        const __m128i c = load(from + n - 32), d = load(from + n - 16);
        store(to, a);
        store(to + 16, b);
        store(to + n - 32, c);
        store(to + n - 16, d);
        return;
    }
    // A full stamp name (66 bytes) and other texts up to 128 bytes: four blocks from each end.
    if (n > 64 && n <= 128) {
        __m128i head[4], tail[4];
        for (int i = 0; i < 4; ++i) {
            head[i] = load(from + 16 * i);
            tail[i] = load(from + n - 16 * (4 - i));
        }
        for (int i = 0; i < 4; ++i) {
            store(to + 16 * i, head[i]);
            store(to + n - 16 * (4 - i), tail[i]);
        }
        return;
    }
#endif
    std::memcpy(to, from, n);
}

#if defined(VQ_DDM_AVX2)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load32Bytes(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2"), gnu::always_inline]] inline void Store32Bytes(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// A bit per byte of a comparison's result.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t MaskOf(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// A bit per byte, two per unit, of the zero units among sixteen.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t ZeroUnits16(
    const std::uint8_t* text) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, _mm256_setzero_si256())));
}

// CountUnits sixteen units a load; nothing past `limit` units is read.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t CountUnitsAvx2(
    const std::uint8_t* text, std::uint32_t limit) {
    if (limit < 16) return CountUnits(text, limit);
    std::uint32_t n = 0;
    for (; n + 64 <= limit; n += 64) {
        // Sixty-four units in one test; the place of the zero only once there is one.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i a = _mm256_cmpeq_epi16(Load32Bytes(text + 2 * n), zero);
        const __m256i b = _mm256_cmpeq_epi16(Load32Bytes(text + 2 * n + 32), zero);
        const __m256i c = _mm256_cmpeq_epi16(Load32Bytes(text + 2 * n + 64), zero);
        const __m256i d = _mm256_cmpeq_epi16(Load32Bytes(text + 2 * n + 96), zero);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_testz_si256(any, any)) continue;
        const std::uint64_t low = MaskOf(a) | MaskOf(b) << 32;
        if (low != 0) return n + static_cast<std::uint32_t>(std::countr_zero(low)) / 2;
        const std::uint64_t high = MaskOf(c) | MaskOf(d) << 32;
        return n + 32 + static_cast<std::uint32_t>(std::countr_zero(high)) / 2;
    }
    for (; n + 32 <= limit; n += 32) {
        const std::uint64_t found =
            ZeroUnits16(text + 2 * n) | std::uint64_t{ZeroUnits16(text + 2 * n + 32)} << 32;
        if (found != 0) return n + static_cast<std::uint32_t>(std::countr_zero(found)) / 2;
    }
    if (n + 16 <= limit) {
        const std::uint32_t found = ZeroUnits16(text + 2 * n);
        if (found != 0) return n + static_cast<std::uint32_t>(std::countr_zero(found)) / 2;
        n += 16;
    }
    if (n == limit) return limit;
    // The last sixteen units again: those before n are known not to end the text.
    const std::uint32_t last = limit - 16;
    const std::uint32_t found = ZeroUnits16(text + 2 * last);
    return found != 0 ? last + static_cast<std::uint32_t>(std::countr_zero(found)) / 2 : limit;
}

// CopyShort in blocks of up to 32 bytes; n is at least 1.
[[gnu::target("avx2"), gnu::always_inline]] inline void CopyAvx2(std::uint8_t* to,
                                                                 const std::uint8_t* from,
                                                                 std::uint32_t n) {
    if (n < 16) {
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n >= 2) {
            std::uint16_t head, tail;
            std::memcpy(&head, from, 2);
            std::memcpy(&tail, from + n - 2, 2);
            std::memcpy(to, &head, 2);
            std::memcpy(to + n - 2, &tail, 2);
        } else {
            *to = *from;
        }
        return;
    }
    if (n <= 32) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), tail);
        return;
    }
    if (n <= 64) {
        const __m256i head = Load32Bytes(from), tail = Load32Bytes(from + n - 32);
        Store32Bytes(to, head);
        Store32Bytes(to + n - 32, tail);
        return;
    }
    if (n <= 128) {
        const __m256i a = Load32Bytes(from), b = Load32Bytes(from + 32);
        const __m256i c = Load32Bytes(from + n - 64), d = Load32Bytes(from + n - 32);
        Store32Bytes(to, a);
        Store32Bytes(to + 32, b);
        Store32Bytes(to + n - 64, c);
        Store32Bytes(to + n - 32, d);
        return;
    }
    // Longer texts block by block, the last block ending at the last byte.
    const __m256i tail = Load32Bytes(from + n - 32);
    for (std::uint32_t i = 0; i + 32 < n; i += 32)
        Store32Bytes(to + i, Load32Bytes(from + i));
    Store32Bytes(to + n - 32, tail);
}
#endif

std::uint32_t CountBytes(const std::uint8_t* text, std::uint32_t limit) {
    const void* end = limit == 0 ? nullptr : std::memchr(text, 0, limit);
    return end == nullptr
               ? limit
               : static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - text);
}

// The setting's access, or null for a number outside every row or of no setting.
const DdmAccess* Find(Ddmid id) {
    // Both kinds of missing cell wrap to a position past the table.
    const auto position = static_cast<std::uint16_t>(Ddm_Cell(id) - 1);
    return position < kDdmidDescriptorCount ? &kDdmIndex.access[position] : nullptr;
}
// The DDMID of a setting's access, for the roads that test the number itself.
Ddmid IdOf(const DdmAccess& a) {
    return kDdmIndex.descriptor[static_cast<std::size_t>(&a - kDdmIndex.access.data())]->ddmid;
}
// The answer to a DDMID without setting; a number of a row reports the row's section.
[[gnu::noinline]] std::uint16_t Missing(Ddmid id, std::uint16_t* section) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (section != nullptr) {
        *section = cell == 0 ? kDdmNoSection : kDdmidRanges[cell & 0xff].section;
    }
    return cell == 0 ? kDdmOutsideTable : kDdmFailed;
}

// The record that holds the setting: sections 0 and 1 lie in the container.
template <typename Byte>
Byte* RecordOf(const DdmAccess& a, Byte* container, Byte* printerRecord) {
    return a.section == kSectionPrinterData ? printerRecord : container;
}

// Where the setting's section starts in its record; texts and fonts are reported by their
// offset inside the section.
std::uint32_t SectionStart(const DdmAccess& a) {
    return a.section == kSectionDeviceRecord ? kDriverDevmodeSize : 0;
}

// The value of a number, flag or font; answers the length. A number's or flag's four bytes
// always lie inside its record (checked with the table), so one load serves every width.
inline std::int32_t Deliver(const DdmAccess& a, const std::uint8_t* field, std::uint8_t* out) {
    if (a.kind == DdmAccessKind::kNumber) {
        StoreWidth(out, a.reportedWidth, Load32(field) & a.mask);
        return a.reportedWidth;
    }
    if (a.kind == DdmAccessKind::kFlag) {
        StoreWidth(out, a.reportedWidth, (Load32(field) & a.mask) != 0 ? 1 : 0);
        return a.reportedWidth;
    }
    Store64(out, a.place - SectionStart(a));
    return static_cast<std::int32_t>(kLogFontSize);
}

// A text's offset and length, off the common road.
[[gnu::noinline]] std::uint16_t ReadText(const DdmAccess& a, const std::uint8_t* field,
                                         std::uint16_t* type, std::int32_t* length,
                                         std::uint8_t* out) {
    Store64(out, a.place - SectionStart(a));
    // A field without terminator reports the field size, never more, so that a caller copying
    // `length` bytes stays inside the field.
    *length = static_cast<std::int32_t>(a.kind == DdmAccessKind::kByteText
                                            ? CountBytes(field, a.size - 1u) + 1
                                            : 2 * CountUnits(field, a.size / 2u - 1) + 2);
    *type = a.reported;
    return kDdmOk;
}

}  // namespace

#if defined(VQ_DDM_AVX2)
// Settled when the library loads, so a call tests one byte of its own.
const bool kDdmHaveAvx2 = Ddm_AskProcessor().avx2;

namespace {

// A bit per unit, in order, of the thirty-two units whose comparisons with zero are `low` (the
// first sixteen) and `high`.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t ZeroBits32(__m256i low,
                                                                            __m256i high) {
    // Words to bytes: each lane then holds eight of `low` and eight of `high`; swapping the
    // middle quarters puts the thirty-two in order.
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xd8)));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ZeroUnitsOf(const std::uint8_t* p) {
    return _mm256_cmpeq_epi16(Load32Bytes(p), _mm256_setzero_si256());
}

// The units before the first terminator of a text of more than `at` units (`limit`, never read
// past) whose first `at` hold none: sixty-four a test while the field holds them, then
// thirty-two, the last of them ending at the limit (they may overlap units known to hold none).
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline std::uint32_t CountPastAvx2(
    const std::uint8_t* text, std::uint32_t at, std::uint32_t limit) {
    for (; at + 64 <= limit; at += 64) {
        const std::uint8_t* const p = text + 2 * at;
        const __m256i a = ZeroUnitsOf(p), b = ZeroUnitsOf(p + 32);
        const __m256i c = ZeroUnitsOf(p + 64), d = ZeroUnitsOf(p + 96);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (!_mm256_testz_si256(any, any)) {
            const std::uint64_t found = ZeroBits32(a, b) | std::uint64_t{ZeroBits32(c, d)} << 32;
            return at + static_cast<std::uint32_t>(std::countr_zero(found));
        }
    }
    if (at + 32 <= limit) {
        const std::uint8_t* const p = text + 2 * at;
        const std::uint32_t found = ZeroBits32(ZeroUnitsOf(p), ZeroUnitsOf(p + 32));
        if (found != 0) return at + static_cast<std::uint32_t>(std::countr_zero(found));
        at += 32;
    }
    if (at == limit) return limit;
    // No zero among the last thirty-two counts 32 of them: the limit.
    const std::uint8_t* const last = text + 2 * (limit - 32);
    return limit - 32 +
           static_cast<std::uint32_t>(
               std::countr_zero(ZeroBits32(ZeroUnitsOf(last), ZeroUnitsOf(last + 32))));
}

// The count of a field of fewer than 33 units, or past the first 32 or 64 units (`from`) of a
// longer one: out of line, so that the common count keeps to its few registers.
[[gnu::noinline, gnu::target("avx2,bmi")]] std::uint16_t FinishWideTextAvx2(
    const DdmAccess& a, const std::uint8_t* field, std::uint32_t from, std::uint16_t* type,
    std::int32_t* length) {
    const std::uint32_t limit = a.size / 2u - 1;
    const std::uint32_t n =
        from == 0 ? CountUnitsAvx2(field, limit) : CountPastAvx2(field, from, limit);
    *length = static_cast<std::int32_t>(2 * n + 2);
    *type = a.reported;
    return kDdmOk;
}

// The count past the first 64 units of a field of more than 65, a file name's mostly: its next
// 64 in one test, and further ones (fields of more than 129 units) out of line.
// Its arguments lie where FinishWideTextAvx2's do, so that handing over moves nothing.
[[gnu::noinline, gnu::target("avx2,bmi")]] std::uint16_t FinishPast64Avx2(const DdmAccess& a,
                                                                          const std::uint8_t* field,
                                                                          std::uint32_t /*from*/,
                                                                          std::uint16_t* type,
                                                                          std::int32_t* length) {
    const std::uint32_t limit = a.size / 2u - 1;
    if (limit < 128) return FinishWideTextAvx2(a, field, 64, type, length);
    const __m256i w = ZeroUnitsOf(field + 128), x = ZeroUnitsOf(field + 160);
    const __m256i y = ZeroUnitsOf(field + 192), z = ZeroUnitsOf(field + 224);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(w, x), _mm256_or_si256(y, z));
    std::uint32_t n = 128;
    if (!_mm256_testz_si256(any, any)) {
        const std::uint64_t found = ZeroBits32(w, x) | std::uint64_t{ZeroBits32(y, z)} << 32;
        n = 64 + static_cast<std::uint32_t>(std::countr_zero(found));
    } else if (limit > 128) {
        return FinishWideTextAvx2(a, field, 128, type, length);
    }
    *length = static_cast<std::int32_t>(2 * n + 2);
    *type = a.reported;
    return kDdmOk;
}

}  // namespace

// A text that ends within its first thirty-two units, as most do, is found by one test of two
// blocks, one of a field of 64 units or more within its first 64 by two; the rest go on.
std::uint16_t Ddm_ReadWideTextAvx2(const DdmAccess& a, const void* container,
                                   const void* printerRecord, std::uint16_t* type,
                                   std::int32_t* length, void* value) noexcept {
    const auto* record = static_cast<const std::uint8_t*>(RecordOf(a, container, printerRecord));
    if (record == nullptr || type == nullptr || length == nullptr || value == nullptr) {
        return kDdmFailed;
    }
    // The table's fields read before the store, which the compiler cannot tell from them.
    const std::uint8_t* const field = record + a.place;
    const std::uint32_t size = a.size;
    Store64(static_cast<std::uint8_t*>(value), a.mask);
    // A field of 33 units or more, its last apart, holds the first two blocks.
    if (size < 66) return FinishWideTextAvx2(a, field, 0, type, length);
    // No zero among the first 32 counts 32, all that a field of 33 units holds.
    const std::uint32_t first = ZeroBits32(ZeroUnitsOf(field), ZeroUnitsOf(field + 32));
    std::uint32_t n = static_cast<std::uint32_t>(std::countr_zero(first));
    if (first == 0 && size >= 68) {
        if (size < 130) return FinishWideTextAvx2(a, field, 32, type, length);
        // A field of 65 units or more: its next 32 here too.
        const std::uint32_t next = ZeroBits32(ZeroUnitsOf(field + 64), ZeroUnitsOf(field + 96));
        if (next == 0 && size >= 132) return FinishPast64Avx2(a, field, 64, type, length);
        n = 32 + static_cast<std::uint32_t>(std::countr_zero(next));
    }
    *length = static_cast<std::int32_t>(2 * n + 2);
    *type = a.reported;
    return kDdmOk;
}

namespace {

// A bit per unit of the zero units among the sixteen at `p`.
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline __mmask16 ZeroUnits16Avx512(
    const std::uint8_t* p) {
    return _mm256_cmpeq_epi16_mask(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                   _mm256_setzero_si256());
}
// The same of the thirty-two and the sixty-four at `p`, joined in the mask registers.
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline __mmask32 ZeroUnits32Avx512(
    const std::uint8_t* p) {
    return _mm512_kunpackw(ZeroUnits16Avx512(p + 32), ZeroUnits16Avx512(p));
}
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline std::uint64_t ZeroUnits64Avx512(
    const std::uint8_t* p) {
    return _cvtmask64_u64(_mm512_kunpackd(ZeroUnits32Avx512(p + 64), ZeroUnits32Avx512(p)));
}

// FinishPast64Avx2 with AVX-512's comparisons.
[[gnu::noinline, gnu::target("avx512bw,avx512vl,avx2,bmi")]] std::uint16_t FinishPast64Avx512(
    const DdmAccess& a, const std::uint8_t* field, std::uint32_t /*from*/, std::uint16_t* type,
    std::int32_t* length) {
    const std::uint32_t limit = a.size / 2u - 1;
    if (limit < 128) return FinishWideTextAvx2(a, field, 64, type, length);
    const std::uint64_t found = ZeroUnits64Avx512(field + 128);
    // No zero among them counts 64 more: the limit of a field of 129 units.
    if (found == 0 && limit > 128) return FinishWideTextAvx2(a, field, 128, type, length);
    const std::uint32_t n = 64 + static_cast<std::uint32_t>(std::countr_zero(found));
    *length = static_cast<std::int32_t>(2 * n + 2);
    *type = a.reported;
    return kDdmOk;
}

}  // namespace

namespace {

// The zero units among the thirty-two and the sixty-four at `p`, a bit each, by comparisons of
// 64 bytes.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __mmask32 ZeroUnits32Avx512Wide(
    const std::uint8_t* p) {
    return _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(p), _mm512_setzero_si512());
}
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline std::uint64_t ZeroUnits64Avx512Wide(
    const std::uint8_t* p) {
    return _cvtmask64_u64(_mm512_kunpackd(ZeroUnits32Avx512Wide(p + 64), ZeroUnits32Avx512Wide(p)));
}

// Ddm_ReadWideTextAvx512 in 32-byte registers or (`kWide`) in 64-byte ones.
template <bool kWide>
[[gnu::target("avx512f,avx512bw,avx512vl,avx2,bmi"), gnu::always_inline]] inline std::uint16_t
ReadWideTextAvx512(const DdmAccess& a, const void* container, const void* printerRecord,
                   std::uint16_t* type, std::int32_t* length, void* value) {
    const auto* record = static_cast<const std::uint8_t*>(RecordOf(a, container, printerRecord));
    if (record == nullptr || type == nullptr || length == nullptr || value == nullptr) {
        return kDdmFailed;
    }
    const std::uint8_t* const field = record + a.place;
    const std::uint32_t size = a.size;
    Store64(static_cast<std::uint8_t*>(value), a.mask);
    std::uint32_t n = 0;
    if (size < 130) {
        if (size < 66) return FinishWideTextAvx2(a, field, 0, type, length);
        // No zero among the first 32 counts 32, all that a field of 33 units holds.
        const std::uint32_t found =
            _cvtmask32_u32(kWide ? ZeroUnits32Avx512Wide(field) : ZeroUnits32Avx512(field));
        if (found == 0 && size >= 68) return FinishWideTextAvx2(a, field, 32, type, length);
        n = static_cast<std::uint32_t>(std::countr_zero(found));
    } else {
        // A field of 65 units or more: its first 64 in one test.
        const std::uint64_t found = kWide ? ZeroUnits64Avx512Wide(field) : ZeroUnits64Avx512(field);
        if (found == 0 && size >= 132) return FinishPast64Avx512(a, field, 64, type, length);
        n = static_cast<std::uint32_t>(std::countr_zero(found));
    }
    *length = static_cast<std::int32_t>(2 * n + 2);
    *type = a.reported;
    return kDdmOk;
}

}  // namespace

std::uint16_t Ddm_ReadWideTextAvx512(const DdmAccess& a, const void* container,
                                     const void* printerRecord, std::uint16_t* type,
                                     std::int32_t* length, void* value) noexcept {
    return ReadWideTextAvx512<false>(a, container, printerRecord, type, length, value);
}

std::uint16_t Ddm_ReadWideTextAvx512Wide(const DdmAccess& a, const void* container,
                                         const void* printerRecord, std::uint16_t* type,
                                         std::int32_t* length, void* value) noexcept {
    return ReadWideTextAvx512<true>(a, container, printerRecord, type, length, value);
}
#endif

namespace {

#if defined(VQ_DDM_AVX2)
// A text that ends before the caller's last unit, copied out of line: the short texts' road
// keeps to its few registers.
[[gnu::noinline, gnu::target("avx2")]] std::uint16_t CopyTextAvx2(std::uint8_t* field,
                                                                  const std::uint8_t* data,
                                                                  std::uint32_t copied) {
    CopyAvx2(field, data, copied);
    return kDdmOk;
}

// A text of `whole` bytes, one to two Words (4 or 8 bytes), counted from a Word at each end and,
// where it ends in its last unit, stored from them; the two are tested as one block.
template <typename Word>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint16_t WriteShortText(
    std::uint8_t* field, const std::uint8_t* data, std::uint32_t whole) {
    constexpr std::uint32_t kBytes = sizeof(Word);
    static_assert(kBytes == 4 || kBytes == 8);
    Word head, tail;
    std::memcpy(&head, data, kBytes);
    std::memcpy(&tail, data + whole - kBytes, kBytes);
    __m128i both;
    if constexpr (kBytes == 8) {
        both = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
    } else {
        both = _mm_cvtsi64_si128(
            static_cast<long long>(head | static_cast<std::uint64_t>(tail) << 32));
    }
    // A bit per byte: the head's bytes, then the tail's (and none of the bytes past them).
    const auto zeros =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(both, _mm_setzero_si128()))) &
        ((1u << (2 * kBytes)) - 1);
    if (zeros == 0) return kDdmTooLong;
    const auto first = static_cast<std::uint32_t>(std::countr_zero(zeros));
    // A zero in the tail before the head's end is in the head as well.
    const std::uint32_t end = first < kBytes ? first : whole - 2 * kBytes + first;
    const std::uint32_t copied = (end & ~1u) + 2;
    if (copied != whole) return CopyTextAvx2(field, data, copied);
    std::memcpy(field, &head, kBytes);
    std::memcpy(field + whole - kBytes, &tail, kBytes);
    return kDdmOk;
}

// A text of `whole` bytes, 16 to 32, counted from a block at each end and, where it ends in its
// last unit, stored from them.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint16_t WriteBlockText(
    std::uint8_t* field, const std::uint8_t* data, std::uint32_t whole) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + whole - 16));
    const auto headZeros =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(head, zero)));
    const auto tailZeros =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(tail, zero)));
    // A zero in the tail before the head's end is in the head as well.
    if (headZeros == 0 && tailZeros == 0) return kDdmTooLong;
    const std::uint32_t end = headZeros != 0
                                  ? static_cast<std::uint32_t>(std::countr_zero(headZeros))
                                  : whole - 16 + std::countr_zero(tailZeros);
    const std::uint32_t copied = (end & ~1u) + 2;
    if (copied != whole) return CopyTextAvx2(field, data, copied);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + whole - 16), tail);
    return kDdmOk;
}

// WriteWideTextAvx2 past its checks, for every text the common case below does not take.
[[gnu::noinline, gnu::target("avx2")]] std::uint16_t StoreWideTextAvx2(std::uint8_t* field,
                                                                       const std::uint8_t* data,
                                                                       std::uint32_t limitBytes) {
    // Whole units of 33 to 128 bytes: the blocks that count the text are the ones stored when,
    // as callers mostly give it, the terminator is the last unit.
    const std::uint32_t whole = limitBytes & ~1u;
    if (whole > 32 && whole <= 128) {
        const __m256i zero = _mm256_setzero_si256();
        const std::uint32_t far = whole > 64 ? 64 : 32;  // the first block past the head
        const __m256i a = Load32Bytes(data), b = Load32Bytes(data + 32 - (64 - far));
        const __m256i c = Load32Bytes(data + whole - far), d = Load32Bytes(data + whole - 32);
        // a and b cover the first `far` bytes; c and d the last `far`. A zero in c or d is
        // past the head, which holds none once a and b have none.
        const std::uint64_t head =
            MaskOf(_mm256_cmpeq_epi16(a, zero)) | MaskOf(_mm256_cmpeq_epi16(b, zero)) << 32;
        std::uint32_t end = 0;  // the terminator's byte
        if (far == 64 && head != 0) {
            end = static_cast<std::uint32_t>(std::countr_zero(head));
        } else if (far == 32 && (head & 0xffffffffu) != 0) {
            end = static_cast<std::uint32_t>(std::countr_zero(head));
        } else {
            const std::uint64_t tail =
                MaskOf(_mm256_cmpeq_epi16(c, zero)) | MaskOf(_mm256_cmpeq_epi16(d, zero)) << 32;
            if (tail == 0) return kDdmTooLong;
            end = whole - far + static_cast<std::uint32_t>(std::countr_zero(tail));
        }
        const std::uint32_t copied = (end & ~1u) + 2;
        if (copied == whole) {
            Store32Bytes(field, a);
            Store32Bytes(field + 32 - (64 - far), b);
            Store32Bytes(field + whole - far, c);
            Store32Bytes(field + whole - 32, d);
        } else {
            CopyAvx2(field, data, copied);
        }
        return kDdmOk;
    }
    // The empty text: its terminator alone.
    if (whole == 2) {
        if (Load16(data) != 0) return kDdmTooLong;
        Store16(field, 0);
        return kDdmOk;
    }
    // 4 to 14 bytes: a word from each end, its units tested at once.
    if (whole >= 4 && whole < 16) {
        return whole >= 8 ? WriteShortText<std::uint64_t>(field, data, whole)
                          : WriteShortText<std::uint32_t>(field, data, whole);
    }
    // 16 to 32 bytes: a block from each end, counted and stored alike.
    if (whole >= 16 && whole <= 32) return WriteBlockText(field, data, whole);
    // 129 to 288 bytes, a file name mostly: four blocks from each end and, past 256 bytes, one
    // between them, counted and stored alike (named one by one: in an array the compiler keeps
    // them in memory).
    if (whole > 128 && whole <= 288) {
        const __m256i zero = _mm256_setzero_si256();
        const std::uint8_t* const back = data + whole - 128;
        const __m256i h0 = Load32Bytes(data), h1 = Load32Bytes(data + 32);
        const __m256i h2 = Load32Bytes(data + 64), h3 = Load32Bytes(data + 96);
        const __m256i t0 = Load32Bytes(back), t1 = Load32Bytes(back + 32);
        const __m256i t2 = Load32Bytes(back + 64), t3 = Load32Bytes(back + 96);
        const bool gap = whole > 256;
        const __m256i middle = gap ? Load32Bytes(data + 128) : zero;
        __m256i z0 = _mm256_cmpeq_epi16(h0, zero), z1 = _mm256_cmpeq_epi16(h1, zero);
        __m256i z2 = _mm256_cmpeq_epi16(h2, zero), z3 = _mm256_cmpeq_epi16(h3, zero);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(z0, z1), _mm256_or_si256(z2, z3));
        std::uint32_t end = 0;  // the terminator's byte
        if (!_mm256_testz_si256(any, any)) {
            const std::uint64_t low = MaskOf(z0) | MaskOf(z1) << 32;
            const std::uint64_t high = MaskOf(z2) | MaskOf(z3) << 32;
            end = low != 0 ? static_cast<std::uint32_t>(std::countr_zero(low))
                           : 64 + static_cast<std::uint32_t>(std::countr_zero(high));
        } else {
            // None in the head, so none where the blocks after it overlap it.
            const std::uint64_t between = gap ? MaskOf(_mm256_cmpeq_epi16(middle, zero)) : 0;
            const std::uint64_t low =
                MaskOf(_mm256_cmpeq_epi16(t0, zero)) | MaskOf(_mm256_cmpeq_epi16(t1, zero)) << 32;
            const std::uint64_t high =
                MaskOf(_mm256_cmpeq_epi16(t2, zero)) | MaskOf(_mm256_cmpeq_epi16(t3, zero)) << 32;
            if (between != 0) {
                end = 128 + static_cast<std::uint32_t>(std::countr_zero(between));
            } else if (low != 0) {
                end = whole - 128 + static_cast<std::uint32_t>(std::countr_zero(low));
            } else if (high != 0) {
                end = whole - 64 + static_cast<std::uint32_t>(std::countr_zero(high));
            } else {
                return kDdmTooLong;
            }
        }
        const std::uint32_t copied = (end & ~1u) + 2;
        if (copied == whole) {
            std::uint8_t* const fieldBack = field + whole - 128;
            Store32Bytes(field, h0);
            Store32Bytes(field + 32, h1);
            Store32Bytes(field + 64, h2);
            Store32Bytes(field + 96, h3);
            if (gap) Store32Bytes(field + 128, middle);
            Store32Bytes(fieldBack, t0);
            Store32Bytes(fieldBack + 32, t1);
            Store32Bytes(fieldBack + 64, t2);
            Store32Bytes(fieldBack + 96, t3);
        } else {
            CopyAvx2(field, data, copied);
        }
        return kDdmOk;
    }
    const std::uint32_t copied = 2 * CountUnitsAvx2(data, limitBytes / 2) + 2;
    if (copied > limitBytes) return kDdmTooLong;
    CopyAvx2(field, data, copied);
    return kDdmOk;
}

// Ddm_WriteWideTextAvx2 of 129 to 256 bytes, a file name mostly, out of line, so that the short
// texts' road saves no registers: four blocks from the start, four to the end, and where the
// terminator is the last unit given they are stored as they are.
[[gnu::noinline, gnu::target("avx2")]] std::uint16_t WriteLongTextAvx2(std::uint8_t* field,
                                                                       const std::uint8_t* data,
                                                                       std::uint32_t limitBytes) {
    const std::uint32_t whole = limitBytes & ~1u;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i tail = Load32Bytes(data + whole - 32);
    const bool tailEnds = MaskOf(_mm256_cmpeq_epi16(tail, zero)) == 0xc0000000u;
    const __m256i head = Load32Bytes(data);
    const std::uint8_t* const back = data + whole - 128;
    const __m256i h1 = Load32Bytes(data + 32), h2 = Load32Bytes(data + 64);
    const __m256i h3 = Load32Bytes(data + 96), t0 = Load32Bytes(back);
    const __m256i t1 = Load32Bytes(back + 32), t2 = Load32Bytes(back + 64);
    const __m256i zeros = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi16(head, zero), _mm256_cmpeq_epi16(h1, zero)),
            _mm256_or_si256(_mm256_cmpeq_epi16(h2, zero), _mm256_cmpeq_epi16(h3, zero))),
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(t0, zero), _mm256_cmpeq_epi16(t1, zero)),
                        _mm256_cmpeq_epi16(t2, zero)));
    if (tailEnds && _mm256_testz_si256(zeros, zeros)) {
        std::uint8_t* const fieldBack = field + whole - 128;
        Store32Bytes(field, head);
        Store32Bytes(field + 32, h1);
        Store32Bytes(field + 64, h2);
        Store32Bytes(field + 96, h3);
        Store32Bytes(fieldBack, t0);
        Store32Bytes(fieldBack + 32, t1);
        Store32Bytes(fieldBack + 64, t2);
        Store32Bytes(fieldBack + 96, tail);
        return kDdmOk;
    }
    return StoreWideTextAvx2(field, data, limitBytes);
}

}  // namespace

// Ddm_WriteSetting's checks, Store's and StoreField for a UTF-16 text given in its own type,
// with AVX2. Callers mostly hand over a text of 17 to 128 units whose terminator is the last unit
// they give: blocks from each end find that in one test and are stored as they are, with no more
// than this function's registers; every other text goes on to StoreWideTextAvx2.
[[gnu::target("avx2")]] std::uint16_t Ddm_WriteWideTextAvx2(const DdmAccess& a, void* container,
                                                            void* printerRecord, std::int32_t size,
                                                            const void* given) noexcept {
    auto* const record = static_cast<std::uint8_t*>(RecordOf(a, container, printerRecord));
    if (record == nullptr || given == nullptr) return kDdmFailed;
    std::uint8_t* const field = record + a.place;
    const std::uint8_t* data = nullptr;
    std::memcpy(&data, given, sizeof data);
    if (data == nullptr) return kDdmFailed;
    if (size > static_cast<std::int64_t>(a.size)) return kDdmTooLong;
    const std::uint32_t limitBytes = size <= 0 ? 0 : static_cast<std::uint32_t>(size);
    const std::uint32_t whole = limitBytes & ~1u;
    if (whole > 32 && whole <= 128) {
        // The other blocks end before the last unit, the tail block ends with it: the text ends
        // there when they have no zero unit and the tail's only one is its last.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i tail = Load32Bytes(data + whole - 32);
        const bool tailEnds = MaskOf(_mm256_cmpeq_epi16(tail, zero)) == 0xc0000000u;
        const __m256i head = Load32Bytes(data);
        if (whole <= 64) {
            const __m256i headZeros = _mm256_cmpeq_epi16(head, zero);
            if (tailEnds && _mm256_testz_si256(headZeros, headZeros)) {
                Store32Bytes(field, head);
                Store32Bytes(field + whole - 32, tail);
                return kDdmOk;
            }
        } else {
            const __m256i second = Load32Bytes(data + 32), before = Load32Bytes(data + whole - 64);
            const __m256i zeros = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi16(head, zero), _mm256_cmpeq_epi16(second, zero)),
                _mm256_cmpeq_epi16(before, zero));
            if (tailEnds && _mm256_testz_si256(zeros, zeros)) {
                Store32Bytes(field, head);
                Store32Bytes(field + 32, second);
                Store32Bytes(field + whole - 64, before);
                Store32Bytes(field + whole - 32, tail);
                return kDdmOk;
            }
        }
    }
    // Short texts without a further call too: a word or block from each end.
    if (whole >= 16 && whole <= 32) return WriteBlockText(field, data, whole);
    if (whole >= 4 && whole < 16) {
        return whole >= 8 ? WriteShortText<std::uint64_t>(field, data, whole)
                          : WriteShortText<std::uint32_t>(field, data, whole);
    }
    if (whole > 128 && whole <= 256) return WriteLongTextAvx2(field, data, limitBytes);
    return StoreWideTextAvx2(field, data, limitBytes);
}

namespace {
#endif

// Texts, and fonts shorter than their field, off the common road.
[[gnu::noinline]] std::uint16_t StoreField(const DdmAccess& a, std::uint8_t* field,
                                           std::int32_t size, const std::uint8_t* data) {
    if (a.kind == DdmAccessKind::kFont) {
        // Only the caller's bytes are read; a shorter font leaves the rest of the field zero.
        const std::uint32_t copied = size <= 0 ? 0 : static_cast<std::uint32_t>(size);
        std::memcpy(field, data, copied);
        std::memset(field + copied, 0, kLogFontSize - copied);
        return kDdmOk;
    }
    // Counting stops at the caller's size, which the field bounds, so a text without
    // terminator is never read past what the caller handed over.
    const std::uint32_t limitBytes = size <= 0 ? 0 : static_cast<std::uint32_t>(size);
    const std::uint32_t copied = a.kind == DdmAccessKind::kByteText
                                     ? CountBytes(data, limitBytes) + 1
                                     : 2 * CountUnits(data, limitBytes / 2) + 2;
    if (copied > limitBytes) return kDdmTooLong;
    CopyShort(field, data, copied);
    return kDdmOk;
}

// Stores a value of the setting's kind after the type check; the caller's type decided the
// width it gives a number in.
inline std::uint16_t Store(const DdmAccess& a, std::uint8_t* field, std::uint32_t givenWidth,
                           std::int32_t size, const std::uint8_t* given) {
    if (a.kind == DdmAccessKind::kNumber) {
        if (size != static_cast<std::int64_t>(givenWidth)) return kDdmWrongSize;
        // A value given in a narrower reported type is zero-extended, a wider one cut.
        StoreWidth(field, a.width, LoadWidth(given, std::min<std::uint32_t>(givenWidth, a.width)));
        return kDdmOk;
    }
    if (a.kind == DdmAccessKind::kFlag) {
        // A flag without reported type is always given as 32 bits, whatever the size says.
        if ((a.reportedType == 0 ? 4 : size) != static_cast<std::int64_t>(givenWidth)) {
            return kDdmWrongSize;
        }
        const std::uint32_t word = Load32(field);
        Store32(field, *given != 0 ? (word | a.mask) : (word & ~a.mask));
        return kDdmOk;
    }
    // Texts and fonts are given by pointer.
    const std::uint8_t* data = nullptr;
    std::memcpy(&data, given, sizeof data);
    if (data == nullptr) return kDdmFailed;
    if (size > static_cast<std::int64_t>(a.size)) return kDdmTooLong;
    if (a.kind == DdmAccessKind::kFont && size == static_cast<std::int64_t>(kLogFontSize)) {
        std::memcpy(field, data, kLogFontSize);
        return kDdmOk;
    }
    return StoreField(a, field, size, data);
}

const DdmByteInWord* FindByteInWord(Ddmid id) {
    for (const DdmByteInWord& b : kDdmBytesInWords) {
        if (b.ddmid == id) return &b;
    }
    return nullptr;
}
const DdmPairedField* FindPairedField(Ddmid id) {
    for (const DdmPairedField& p : kDdmPairedFields) {
        if (p.ddmid == id) return &p;
    }
    return nullptr;
}
const DdmDependentWrite* FindDependentWrite(Ddmid id) {
    for (const DdmDependentWrite& d : kDdmDependentWrites) {
        if (d.source == id) return &d;
    }
    return nullptr;
}

[[gnu::noinline]] std::uint16_t ReadSpecial(Ddmid id, const DdmAccess& a,
                                            const std::uint8_t* record, std::uint16_t* type,
                                            std::int32_t* length, std::uint8_t* out) {
    const std::uint8_t* field = record + a.place;
    const std::uint8_t* base = record + SectionStart(a);
    std::uint32_t chosen = 0;
    if (const DdmPairedField* paired = FindPairedField(id)) {
        // The stamp font's escapement and orientation read together only while they agree.
        if (paired->readNeedsEqual && Load32(field) != Load32(base + paired->secondOffset)) {
            return kDdmFailed;
        }
        *length = Deliver(a, field, out);
    } else if (id == Ddmid{setting::kResolution}) {
        // Sign-extended halves: a negative dmYResolution borrows from dmPrintQuality.
        const std::int32_t quality = static_cast<std::int16_t>(Load16(base + kPrintQualityOffset));
        const std::int32_t yres = static_cast<std::int16_t>(Load16(base + kYResolutionOffset));
        chosen = (static_cast<std::uint32_t>(quality) << 16) + static_cast<std::uint32_t>(yres);
        StoreWidth(out, a.reportedWidth, chosen);
        *length = a.reportedWidth;
    } else if (const DdmByteInWord* b = FindByteInWord(id)) {
        StoreWidth(out, a.reportedWidth, Load32(field) & (0xffu << (8 * b->byte)));
        *length = a.reportedWidth;
    } else if (id == Ddmid{setting::kInvertedFlag}) {
        StoreWidth(out, a.reportedWidth, (Load32(field) & a.mask) == 0 ? 1 : 0);
        *length = a.reportedWidth;
    } else if (a.kind >= DdmAccessKind::kText) {
        return ReadText(a, field, type, length, out);
    } else {
        *length = Deliver(a, field, out);
    }
    *type = a.reported;
    return kDdmOk;
}

std::uint16_t WriteDependent(const DdmDependentWrite& dep, const std::uint8_t* field,
                             void* container, void* printerRecord) {
    const std::uint16_t written = *field;  // every source is a byte reported as uint16
    std::uint16_t derived = 0;
    if (dep.derivation == DdmDerivation::kStapleGroup) {
        if (Lay_StaplePositionGroup(written, &derived) != 0) return kDdmFailed;
    } else {
        std::uint8_t value[8] = {};
        std::uint16_t type = 0;
        std::int32_t length = 0;
        if (Ddm_ReadSetting(Ddmid{setting::kNupCount}, container, printerRecord, &type, &length,
                            value, nullptr) != kDdmOk) {
            return kDdmFailed;
        }
        FinishingRecord record{};
        record.edgeSetting = Load16(value);
        const std::uint16_t result = Ddm_ReadSetting(Ddmid{setting::kOrientation}, container,
                                                     printerRecord, &type, &length, value, nullptr);
        if (result != kDdmOk) return result;
        record.orientation = Load16(value);
        record.userPosition = written;
        if (Lay_MapFinishingForward(dep.source, &record, &derived) != 0) return kDdmFailed;
    }
    return Ddm_WriteSetting(dep.target, container, printerRecord, kDdmUint16, 2, &derived);
}

// A write of a special identifier, which the common road has found, with its record and value.
[[gnu::noinline]] std::uint16_t WriteSpecial(Ddmid id, void* container, void* printerRecord,
                                             std::uint16_t type, std::int32_t size,
                                             const void* value) {
    const DdmAccess& a = *Find(id);
    std::uint32_t givenWidth = a.width;
    if (type != a.type) {
        if (a.reportedType == 0 || type != a.reportedType) return kDdmWrongType;
        givenWidth = a.reportedWidth;
    }
    auto* record = static_cast<std::uint8_t*>(RecordOf(a, container, printerRecord));
    const auto* given = static_cast<const std::uint8_t*>(value);
    std::uint8_t* field = record + a.place;
    std::uint8_t* base = record + SectionStart(a);
    if (id == Ddmid{setting::kModelName}) {
        const std::uint8_t* text = nullptr;
        std::memcpy(&text, given, sizeof text);
        if (text == nullptr) return kDdmFailed;
        // The model name keeps at most 31 characters and is always terminated in its field; a
        // longer text is cut, and nothing past the caller's size is read.
        const std::uint32_t limit =
            size <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(size, a.size) / 2);
        const std::uint32_t kept =
            std::min<std::uint32_t>(CountUnits(text, limit), a.size / 2u - 1);
        std::memcpy(field, text, 2 * kept);
        Store16(field + 2 * kept, 0);
        return kDdmOk;
    }
    // The rest of the special identifiers are numbers and flags.
    const bool flag = a.kind == DdmAccessKind::kFlag && a.reportedType == 0;
    if ((flag ? 4 : size) != static_cast<std::int64_t>(givenWidth)) return kDdmWrongSize;
    if (id == Ddmid{setting::kResolution}) {
        const std::uint32_t pair = Load32(given);
        Store16(base + kPrintQualityOffset, static_cast<std::uint16_t>(pair >> 16));
        Store16(base + kYResolutionOffset, static_cast<std::uint16_t>(pair));
        return kDdmOk;
    }
    if (const DdmByteInWord* b = FindByteInWord(id)) {
        const std::uint32_t mask = 0xffu << (8 * b->byte);
        Store32(field, (Load32(field) & ~mask) | (Load32(given) & mask));
        return kDdmOk;
    }
    if (id == Ddmid{setting::kInvertedFlag}) {
        const std::uint32_t word = Load32(field);
        Store32(field, (*given & 1) == 0 ? (word | a.mask) : (word & ~a.mask));
        return kDdmOk;
    }
    const std::uint16_t stored = Store(a, field, givenWidth, size, given);
    if (stored != kDdmOk) return stored;
    if (const DdmPairedField* paired = FindPairedField(id)) {
        std::memcpy(base + paired->secondOffset, field, 4);
    }
    if (const DdmDependentWrite* dep = FindDependentWrite(id)) {
        return WriteDependent(*dep, field, container, printerRecord);
    }
    return kDdmOk;
}

// Ddm_ReadSetting of a setting that has one, on every road but the wide text's.
[[gnu::noinline]] std::uint16_t ReadFound(const DdmAccess& a, const void* container,
                                          const void* printerRecord, std::uint16_t* type,
                                          std::int32_t* length, void* value,
                                          std::uint16_t* section) {
    if (section != nullptr) *section = a.section;
    const auto* record = static_cast<const std::uint8_t*>(RecordOf(a, container, printerRecord));
    if (record == nullptr || type == nullptr || length == nullptr || value == nullptr) {
        return kDdmFailed;
    }
    auto* out = static_cast<std::uint8_t*>(value);
    const std::uint8_t* field = record + a.place;
    if (a.road == DdmRoad::kNumber) {
        StoreWidth(out, a.reportedWidth, Load32(field) & a.mask);
        *length = a.reportedWidth;
    } else if (a.road == DdmRoad::kFlag) {
        StoreWidth(out, a.reportedWidth, (Load32(field) & a.mask) != 0 ? 1 : 0);
        *length = a.reportedWidth;
    } else if (a.road == DdmRoad::kFont) {
        Store64(out, a.place - SectionStart(a));
        *length = static_cast<std::int32_t>(kLogFontSize);
    } else if (a.road == DdmRoad::kText) {
        return ReadText(a, field, type, length, out);
    } else {
        return ReadSpecial(IdOf(a), a, record, type, length, out);
    }
    *type = a.reported;
    return kDdmOk;
}

// Ddm_WriteSetting of a setting that has one, but for a wide text in its own type.
[[gnu::noinline]] std::uint16_t WriteFound(const DdmAccess& a, void* container, void* printerRecord,
                                           std::uint16_t type, std::int32_t size,
                                           const void* value) {
    auto* record = static_cast<std::uint8_t*>(RecordOf(a, container, printerRecord));
    if (record == nullptr || value == nullptr) return kDdmFailed;
    if (a.road == DdmRoad::kSpecial) {
        return WriteSpecial(IdOf(a), container, printerRecord, type, size, value);
    }
    std::uint32_t givenWidth = a.width;
    if (type != a.type) {
        if (a.reportedType == 0 || type != a.reportedType) return kDdmWrongType;
        givenWidth = a.reportedWidth;
    }
    return Store(a, record + a.place, givenWidth, size, static_cast<const std::uint8_t*>(value));
}

}  // namespace

// The whole checks, in the order the interface defines them, for every read and write that the
// quick roads do not answer.
std::uint16_t Ddm_ReadSettingWhole(Ddmid id, const void* container, const void* printerRecord,
                                   std::uint16_t* type, std::int32_t* length, void* value,
                                   std::uint16_t* section) noexcept {
    const DdmAccess* found = Find(id);
    if (found == nullptr) return Missing(id, section);
    return ReadFound(*found, container, printerRecord, type, length, value, section);
}

std::uint16_t Ddm_WriteSettingWhole(Ddmid id, void* container, void* printerRecord,
                                    std::uint16_t type, std::int32_t size,
                                    const void* value) noexcept {
    const DdmAccess* found = Find(id);
    if (found == nullptr) return Missing(id, nullptr);
    return WriteFound(*found, container, printerRecord, type, size, value);
}

// A row's identifier is its place in kDdmAccessById.
std::uint16_t Ddm_ReadSettingOfRow(const DdmAccess& row, const void* container,
                                   const void* printerRecord, std::uint16_t* type,
                                   std::int32_t* length, void* value,
                                   std::uint16_t* section) noexcept {
    return Ddm_ReadSettingWhole(Ddmid{static_cast<std::uint16_t>(&row - kDdmAccessById.data())},
                                container, printerRecord, type, length, value, section);
}

std::uint16_t Ddm_WriteSettingOfRow(const DdmAccess& row, void* container, void* printerRecord,
                                    std::uint16_t type, std::int32_t size,
                                    const void* value) noexcept {
    return Ddm_WriteSettingWhole(Ddmid{static_cast<std::uint16_t>(&row - kDdmAccessById.data())},
                                 container, printerRecord, type, size, value);
}

std::uint16_t Ddm_ReadSetting(Ddmid id, const void* container, const void* printerRecord,
                              std::uint16_t* type, std::int32_t* length, void* value,
                              std::uint16_t* section) noexcept {
    return Ddm_ReadSettingQuick(id, container, printerRecord, type, length, value, section);
}

std::uint16_t Ddm_WriteSetting(Ddmid id, void* container, void* printerRecord, std::uint16_t type,
                               std::int32_t size, const void* value) noexcept {
    return Ddm_WriteSettingQuick(id, container, printerRecord, type, size, value);
}
