// The common reads and writes of value access by identifier, in line, so that vqddm's two
// exports answer them in their own body: numbers, flags and fonts, and UTF-16 texts up to the
// count of their units. The renderer calls these by the thousand, each call as cheap as an
// exported copy of the same bytes is the aim, so the road is laid out for the machine: the
// identifier's access is one load away (kDdmAccessById), the answers are stored without a
// further call, and the rare cases (identifiers of no setting or of access of their own, texts
// of bytes, every refusal but a missing record or pointer) go on to the engine's whole checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat/le_bytes.h"
#include "setting_table.h"
#include "value_access.h"

#if defined(__x86_64__)
#define VQ_DDM_AVX2 1
#endif

// The roads the quick calls hand over to, from value_access.cpp; hidden, so that they are
// reached with a direct jump. Those given the identifier's row take their arguments in the
// registers the exports received theirs in, so that handing over moves nothing.
#define VQ_DDM_HIDDEN gnu::visibility("hidden")
// The text roads start on a 64-byte line: the processor's front end then fetches each the same
// way whatever code lies before it (a text's write took 3.45 ns or 4.3 ns by placement alone).
#define VQ_DDM_ON_LINE gnu::aligned(64)
// Every read and write, in the order of the checks the interface defines.
[[VQ_DDM_HIDDEN]] std::uint16_t Ddm_ReadSettingWhole(Ddmid id, const void* container,
                                                     const void* printerRecord, std::uint16_t* type,
                                                     std::int32_t* length, void* value,
                                                     std::uint16_t* section) noexcept;
[[VQ_DDM_HIDDEN]] std::uint16_t Ddm_WriteSettingWhole(Ddmid id, void* container,
                                                      void* printerRecord, std::uint16_t type,
                                                      std::int32_t size,
                                                      const void* value) noexcept;
// The same for the identifier of a row of kDdmAccessById.
[[VQ_DDM_HIDDEN]] std::uint16_t Ddm_ReadSettingOfRow(const DdmAccess& row, const void* container,
                                                     const void* printerRecord, std::uint16_t* type,
                                                     std::int32_t* length, void* value,
                                                     std::uint16_t* section) noexcept;
[[VQ_DDM_HIDDEN]] std::uint16_t Ddm_WriteSettingOfRow(const DdmAccess& row, void* container,
                                                      void* printerRecord, std::uint16_t type,
                                                      std::int32_t size,
                                                      const void* value) noexcept;
#if defined(VQ_DDM_AVX2)
// True where the processor has AVX2 (and BMI's count of trailing zeros), settled when the
// library loads (false before).
[[VQ_DDM_HIDDEN]] extern const bool kDdmHaveAvx2;
// The read of a UTF-16 text whose section is written, the rest of its checks included: its
// offset, its length counted up to its terminator, its type. Its arguments lie in registers
// where the exported read received them, so that handing over moves nothing, and it needs no
// frame for its wide registers (a function with an argument on the stack, as the exported read
// is, gets one from GCC to realign the stack for them, at every call, numbers' too).
[[VQ_DDM_HIDDEN, VQ_DDM_ON_LINE, gnu::target("avx2,bmi")]] std::uint16_t Ddm_ReadWideTextAvx2(
    const DdmAccess& a, const void* container, const void* printerRecord, std::uint16_t* type,
    std::int32_t* length, void* value) noexcept;
// Ddm_ReadWideTextAvx2 where AVX-512 compares words into mask registers: sixteen units a
// comparison, a bit each, with no packing.
[[VQ_DDM_HIDDEN, VQ_DDM_ON_LINE, gnu::target("avx512bw,avx512vl,avx2,bmi")]] std::uint16_t
Ddm_ReadWideTextAvx512(const DdmAccess& a, const void* container, const void* printerRecord,
                       std::uint16_t* type, std::int32_t* length, void* value) noexcept;
// The same in 64-byte registers, for processors whose clock 512-bit instructions do not lower.
[[VQ_DDM_HIDDEN, VQ_DDM_ON_LINE, gnu::target("avx512f,avx512bw,avx512vl,avx2,bmi")]] std::uint16_t
Ddm_ReadWideTextAvx512Wide(const DdmAccess& a, const void* container, const void* printerRecord,
                           std::uint16_t* type, std::int32_t* length, void* value) noexcept;
// The write of a UTF-16 text given in its own type, with its checks after the lookup.
[[VQ_DDM_HIDDEN, VQ_DDM_ON_LINE, gnu::target("avx2")]] std::uint16_t Ddm_WriteWideTextAvx2(
    const DdmAccess& a, void* container, void* printerRecord, std::int32_t size,
    const void* given) noexcept;
#endif

// The identifier's row, held in one register: left to itself the compiler keeps the number and
// the table apart and adds them again at every field, which costs registers the road has not.
[[gnu::always_inline]] inline const DdmAccess* Ddm_QuickRow(Ddmid id) {
    const DdmAccess* row = &kDdmAccessById[Raw(id)];
#if defined(__GNUC__)
    asm("" : "+r"(row));
#endif
    return row;
}

// A whole font, 92 bytes, in six blocks of which the last two overlap; a library call or a
// string move costs more than the copy.
[[gnu::always_inline]] inline void Ddm_CopyFont(std::uint8_t* to, const std::uint8_t* from) {
#if defined(__SSE2__)
    static_assert(kLogFontSize == 92);
    const auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    };
    const auto store = [&](std::size_t at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
    };
    const __m128i a = load(0), b = load(16), c = load(32), d = load(48), e = load(64), f = load(76);
    store(0, a);
    store(16, b);
    store(32, c);
    store(48, d);
    store(64, e);
    store(76, f);
#else
    std::memcpy(to, from, kLogFontSize);
#endif
}

// Ddm_ReadSettingQuick of a number, flag or font, its row found and its section written.
[[gnu::always_inline]] inline std::uint16_t Ddm_ReadScalarQuick(
    const DdmAccess& a, std::uint16_t sectionOf, const void* container, const void* printerRecord,
    std::uint16_t* type, std::int32_t* length, void* value) noexcept {
    // Fields are read once, each just before it is needed (a field read early holds a register
    // the road has not, and one read after a store is read again, lest the store changed it).
    const auto* record = static_cast<const std::uint8_t*>(
        sectionOf == kSectionPrinterData ? printerRecord : container);
    if (record == nullptr || type == nullptr || length == nullptr || value == nullptr)
        [[unlikely]] {
        return kDdmFailed;
    }
    auto* const out = static_cast<std::uint8_t*>(value);
    if (a.road <= DdmRoad::kFlag) [[likely]] {
        // A number's four bytes always lie inside its record (the table checks it). A flag
        // answers whether its bit is set: its bit alone, capped at 1, where a number's cap is
        // none (roads 1 and 0), so that neither takes a branch.
        static_assert(static_cast<int>(DdmRoad::kNumber) == 0 &&
                      static_cast<int>(DdmRoad::kFlag) == 1);
        const std::uint32_t cap = (static_cast<std::uint32_t>(a.road) - 1u) | 1u;
        const std::uint32_t v = std::min(le::Load32(record + a.place) & a.mask, cap);
        const std::uint8_t reportedWidth = a.reportedWidth;
        // The value buffer is written for the reported width only: 4, 2 or 1 (the table checks
        // it), the flags' 4 first.
        if (reportedWidth == 4) {
            le::Store32(out, v);
        } else if (reportedWidth == 2) {
            le::Store16(out, static_cast<std::uint16_t>(v));
        } else {
            *out = static_cast<std::uint8_t>(v);
        }
        *length = reportedWidth;
        *type = a.reported;
        return kDdmOk;
    }
    // A font: its offset inside its section, as the table holds it.
    le::Store64(out, a.mask);
    *length = static_cast<std::int32_t>(kLogFontSize);
    *type = a.reported;
    return kDdmOk;
}

// Whether the quick roads ask kDdmHaveAvx2 at each call, or are built for a processor known to
// have AVX2, or AVX2 and AVX-512's word comparisons into mask registers (vqddm's exports, which
// the loader binds to such a body on such a processor).
enum class DdmAvx2 { kAsk, kKnown, kKnownAvx512, kKnownAvx512Wide };

template <DdmAvx2 kAvx2 = DdmAvx2::kAsk>
[[gnu::always_inline]] inline std::uint16_t Ddm_ReadSettingQuick(Ddmid id, const void* container,
                                                                 const void* printerRecord,
                                                                 std::uint16_t* type,
                                                                 std::int32_t* length, void* value,
                                                                 std::uint16_t* section) noexcept {
    if (Raw(id) > kDdmLastId) [[unlikely]] {
        return Ddm_ReadSettingWhole(id, container, printerRecord, type, length, value, section);
    }
    const DdmAccess& a = *Ddm_QuickRow(id);
    // The section is written first on every road, texts' too; the roads that go on to the
    // whole checks write it again, as they find it.
    const std::uint16_t sectionOf = a.section;
    if (section != nullptr) *section = sectionOf;
    // Numbers, flags and fonts share the road up to their value; texts take theirs at once.
    if (a.road > DdmRoad::kFont) [[unlikely]] {
#if defined(VQ_DDM_AVX2)
        if (a.road == DdmRoad::kText && a.kind == DdmAccessKind::kText &&
            (kAvx2 != DdmAvx2::kAsk || kDdmHaveAvx2)) {
            if constexpr (kAvx2 == DdmAvx2::kKnownAvx512Wide) {
                return Ddm_ReadWideTextAvx512Wide(a, container, printerRecord, type, length, value);
            }
            if constexpr (kAvx2 == DdmAvx2::kKnownAvx512) {
                return Ddm_ReadWideTextAvx512(a, container, printerRecord, type, length, value);
            }
            return Ddm_ReadWideTextAvx2(a, container, printerRecord, type, length, value);
        }
#endif
        return Ddm_ReadSettingOfRow(a, container, printerRecord, type, length, value, section);
    }
    return Ddm_ReadScalarQuick(a, sectionOf, container, printerRecord, type, length, value);
}

template <DdmAvx2 kAvx2 = DdmAvx2::kAsk>
[[gnu::always_inline]] inline std::uint16_t Ddm_WriteSettingQuick(Ddmid id, void* container,
                                                                  void* printerRecord,
                                                                  std::uint16_t type,
                                                                  std::int32_t size,
                                                                  const void* value) noexcept {
    if (Raw(id) > kDdmLastId) [[unlikely]] {
        return Ddm_WriteSettingWhole(id, container, printerRecord, type, size, value);
    }
    const DdmAccess& a = *Ddm_QuickRow(id);
    // Numbers, flags and fonts given in their stored type, the writes made most, are answered
    // here, refusals included, as the whole checks would answer them; every other write goes on.
    if (a.road <= DdmRoad::kFont && type == a.type && value != nullptr) {
        auto* const record = static_cast<std::uint8_t*>(
            a.section == kSectionPrinterData ? printerRecord : container);
        if (record == nullptr) return kDdmFailed;
        const auto* const given = static_cast<const std::uint8_t*>(value);
        std::uint8_t* const field = record + a.place;
        if (a.road == DdmRoad::kFont) {
            const std::uint8_t* data = nullptr;
            std::memcpy(&data, given, sizeof data);
            if (data == nullptr) return kDdmFailed;
            // Every font's field is a whole font (the table checks it); a shorter one given
            // goes on, to leave the rest of the field zero.
            if (size == static_cast<std::int32_t>(kLogFontSize)) {
                Ddm_CopyFont(field, data);
                return kDdmOk;
            }
        } else {
            // A flag without reported type is always given as 32 bits, whatever the size says.
            const std::int32_t counted = a.road == DdmRoad::kFlag && a.reportedType == 0 ? 4 : size;
            if (counted != static_cast<std::int32_t>(a.width)) return kDdmWrongSize;
            if (a.road == DdmRoad::kFlag) {
                const std::uint32_t word = le::Load32(field);
                le::Store32(field, *given != 0 ? (word | a.mask) : (word & ~a.mask));
            } else if (a.width == 1) {
                *field = *given;
            } else if (a.width == 2) {
                le::Store16(field, le::Load16(given));
            } else {
                le::Store32(field, le::Load32(given));
            }
            return kDdmOk;
        }
    }
#if defined(VQ_DDM_AVX2)
    else if (a.road == DdmRoad::kText && a.kind == DdmAccessKind::kText && type == a.type &&
             (kAvx2 != DdmAvx2::kAsk || kDdmHaveAvx2)) {
        return Ddm_WriteWideTextAvx2(a, container, printerRecord, size, value);
    }
#endif
    return Ddm_WriteSettingOfRow(a, container, printerRecord, type, size, value);
}
