// The library's value access, through its exports and as the driver libraries link it, against
// the reference engine beside this test: every DDMID read from records of random bytes, and every
// setting written with every value type and the sizes around each width and field, must answer
// alike and leave alike records behind. Records evolve under the writes, so later cases meet
// earlier values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "ddm/value_access_quick.h"
#include "value_access.h"
#include "value_access_reference.h"
#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Records {
    Bytes container = Bytes(5440);
    Bytes printer = Bytes(4744);
    bool operator==(const Records&) const = default;
};

// Random bytes, one in `zeroEvery` of them zero (a third by default), so that texts end at every
// length and flags are mixed; the paired font fields agree in some seeds and not in others.
Records RandomRecords(std::mt19937& rng, bool pairsAgree, unsigned zeroEvery = 3) {
    Records r;
    for (Bytes* b : {&r.container, &r.printer}) {
        for (std::uint8_t& byte : *b) {
            byte = rng() % zeroEvery == 0 ? 0 : static_cast<std::uint8_t>(rng() % 255 + 1);
        }
    }
    if (pairsAgree) {
        std::memcpy(&r.container[600], &r.container[596], 4);
        std::memcpy(&r.container[828], &r.container[824], 4);
    }
    return r;
}

struct ReadAnswer {
    WORD result = 0;
    WORD type = 0xEEEE;
    LONG length = -7;
    std::uint64_t value = 0xA5A5A5A5A5A5A5A5ull;  // bytes a read leaves alone stay visible
    WORD section = 0xEEEE;
    bool operator==(const ReadAnswer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ReadAnswer& a) {
    return out << std::hex << "{result " << a.result << ", type " << a.type << ", length "
               << a.length << ", value " << a.value << ", section " << a.section << "}";
}

#if defined(VQ_DDM_AVX2)
// Whether this processor runs the AVX-512 text readers (they take AVX2 and BMI too).
bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}
#endif

// The record pointers each call gets: both, either one, none.
constexpr int kPresence[][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};

class ValueAccessDifferential : public DmaRecordsTest {
  protected:
    void SetUp() override {
        DmaRecordsTest::SetUp();
        get = DMA(dma_GetValue);
        set = DMA(dma_SetValue);
        ASSERT_NE(get, nullptr);
        ASSERT_NE(set, nullptr);
    }
    // Reads every DDMID from `subject` by the library and from `model` by the reference.
    void ReadsAgree(Records& subject, Records& model) {
        for (const auto& presence : kPresence) {
            for (std::uint32_t id = 0; id <= 0xffff; ++id) {
                ReadAnswer mine, linked, theirs;
                mine.result =
                    get(static_cast<WORD>(id), presence[0] ? subject.container.data() : nullptr,
                        presence[1] ? subject.printer.data() : nullptr, &mine.type, &mine.length,
                        &mine.value, &mine.section);
                linked.result =
                    Ddm_ReadSetting(Ddmid{static_cast<std::uint16_t>(id)},
                                    presence[0] ? subject.container.data() : nullptr,
                                    presence[1] ? subject.printer.data() : nullptr, &linked.type,
                                    &linked.length, &linked.value, &linked.section);
                theirs.result = reference::ReadSetting(
                    Ddmid{static_cast<std::uint16_t>(id)},
                    presence[0] ? model.container.data() : nullptr,
                    presence[1] ? model.printer.data() : nullptr, &theirs.type, &theirs.length,
                    &theirs.value, &theirs.section);
                // The roads a processor without AVX2 takes, whatever this one has.
                ReadAnswer whole;
                whole.result =
                    Ddm_ReadSettingWhole(Ddmid{static_cast<std::uint16_t>(id)},
                                         presence[0] ? subject.container.data() : nullptr,
                                         presence[1] ? subject.printer.data() : nullptr,
                                         &whole.type, &whole.length, &whole.value, &whole.section);
                ASSERT_EQ(mine, theirs) << "read of 0x" << std::hex << id;
                ASSERT_EQ(linked, theirs) << "linked read of 0x" << std::hex << id;
                ASSERT_EQ(whole, theirs) << "whole read of 0x" << std::hex << id;
            }
        }
        // Each answer's place missing in turn: the refusal, and the section told before it.
        for (std::uint32_t id = 0; id <= 0xffff; ++id) {
            for (int missing = 0; missing < 3; ++missing) {
                ReadAnswer mine, linked, theirs;
                const auto read = [&](auto engine, Records& records, ReadAnswer* a) {
                    a->result =
                        engine(Ddmid{static_cast<std::uint16_t>(id)}, records.container.data(),
                               records.printer.data(), missing == 0 ? nullptr : &a->type,
                               missing == 1 ? nullptr : &a->length,
                               missing == 2 ? nullptr : &a->value, &a->section);
                };
                read([&](Ddmid i, const void* c, const void* p, WORD* t, LONG* l, void* v,
                         WORD* s) { return get(Raw(i), c, p, t, l, v, s); },
                     subject, &mine);
                read(Ddm_ReadSetting, subject, &linked);
                read(reference::ReadSetting, model, &theirs);
                ASSERT_EQ(mine, theirs) << "read of 0x" << std::hex << id << " missing " << missing;
                ASSERT_EQ(linked, theirs) << "linked read of 0x" << std::hex << id;
            }
        }
    }
    PFN_dma_GetValue get = nullptr;
    PFN_dma_SetValue set = nullptr;
};

TEST_F(ValueAccessDifferential, ReadsAgreeForEveryIdentifier) {
    std::mt19937 rng(1);
    // The last seeds have few zeros, so that texts run past the blocks their counts test first,
    // many to the end of their field.
    for (int seed = 0; seed < 6; ++seed) {
        Records subject = RandomRecords(rng, seed % 2 == 0, seed < 4 ? 3 : 300);
        Records model = subject;
        ReadsAgree(subject, model);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(subject == model) << "a read changed a record";
    }
    // The out arguments that must be given.
    Records r = RandomRecords(rng, true);
    for (WORD id : {0x0008, 0x0129, 0x0130, 0x0505, 0x000e, 0x0137, 0x1888}) {
        WORD type = 0, section = 0;
        LONG length = 0;
        std::uint64_t value = 0;
        const auto c = r.container.data();
        const auto p = r.printer.data();
        EXPECT_EQ(get(id, c, p, nullptr, &length, &value, &section),
                  reference::ReadSetting(Ddmid{id}, c, p, nullptr, &length, &value, &section));
        EXPECT_EQ(get(id, c, p, &type, nullptr, &value, &section),
                  reference::ReadSetting(Ddmid{id}, c, p, &type, nullptr, &value, &section));
        EXPECT_EQ(get(id, c, p, &type, &length, nullptr, &section),
                  reference::ReadSetting(Ddmid{id}, c, p, &type, &length, nullptr, &section));
        EXPECT_EQ(get(id, c, p, &type, &length, &value, nullptr),
                  reference::ReadSetting(Ddmid{id}, c, p, &type, &length, &value, nullptr));
    }
}

// The sizes worth trying for a setting: around every numeric width, and around its field and
// the text the case hands over.
std::vector<LONG> SizesFor(const DdmidDescriptor& d, LONG textBytes) {
    std::vector<LONG> sizes = {-1, 0, 1, 2, 3, 4, 5, 8};
    for (LONG around : {static_cast<LONG>(d.size), textBytes}) {
        for (LONG delta = -2; delta <= 2; ++delta) {
            if (around + delta > 8) sizes.push_back(around + delta);
        }
    }
    return sizes;
}

TEST_F(ValueAccessDifferential, WritesAgreeForEveryIdentifierTypeAndSize) {
    std::mt19937 rng(2);
    Records subject = RandomRecords(rng, true);
    Records model = subject;
    Records linked = subject;
    Records whole = subject;  // by the roads a processor without AVX2 takes
    // Text and font sources longer than any field, of units that are never zero, with a
    // terminator placed per case; the bytes after it stay non-zero.
    std::vector<char16_t> text(700);
    std::vector<std::uint8_t> font(200);
    std::size_t cases = 0;

    for (std::size_t row = 0; row < kDdmidRangeCount; ++row) {
        const DdmidRange& range = kDdmidRanges[row];
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            const std::uint16_t id = Raw(d->ddmid);
            const LONG fieldUnits = static_cast<LONG>(d->size / 2);
            std::vector<LONG> lengths = {0};
            if (d->type == kDdmText || d->type == kDdmFont) {
                lengths = {0, 1, fieldUnits - 2, fieldUnits - 1, fieldUnits, fieldUnits + 1,
                           // Ends in the second word or block of a short text.
                           3, 6, 11,
                           // Ends in the first and the second half of a long field.
                           fieldUnits / 2 + 1, 3 * fieldUnits / 4, static_cast<LONG>(rng() % 80)};
            }
            for (LONG units : lengths) {
                if (units < 0) continue;
                for (char16_t& c : text)
                    c = static_cast<char16_t>(0x0101 + rng() % 0x7000);
                text[static_cast<std::size_t>(units)] = 0;
                for (std::uint8_t& b : font)
                    b = static_cast<std::uint8_t>(rng());
                const LONG textBytes = 2 * units + 2;
                for (WORD type = 0; type <= 11; ++type) {
                    for (LONG size : SizesFor(*d, textBytes)) {
                        std::uint8_t number[8];
                        for (std::uint8_t& b : number)
                            b = static_cast<std::uint8_t>(rng());
                        const void* pointer = type == kDdmFont
                                                  ? static_cast<const void*>(font.data())
                                                  : static_cast<const void*>(text.data());
                        const void* value = (type == kDdmText || type == kDdmFont)
                                                ? static_cast<const void*>(&pointer)
                                                : static_cast<const void*>(number);
                        const WORD mine = set(id, subject.container.data(), subject.printer.data(),
                                              type, size, value);
                        const WORD linkedResult =
                            Ddm_WriteSetting(Ddmid{id}, linked.container.data(),
                                             linked.printer.data(), type, size, value);
                        const WORD theirs =
                            reference::WriteSetting(Ddmid{id}, model.container.data(),
                                                    model.printer.data(), type, size, value);
                        const WORD wholeResult =
                            Ddm_WriteSettingWhole(Ddmid{id}, whole.container.data(),
                                                  whole.printer.data(), type, size, value);
                        ++cases;
                        ASSERT_EQ(mine, theirs) << "write of 0x" << std::hex << id << " type "
                                                << std::dec << type << " size " << size;
                        ASSERT_EQ(linkedResult, theirs) << "linked write of 0x" << std::hex << id;
                        ASSERT_TRUE(linked == model) << "linked write of 0x" << std::hex << id;
                        ASSERT_EQ(wholeResult, theirs)
                            << "whole write of 0x" << std::hex << id << " type " << std::dec << type
                            << " size " << size;
                        ASSERT_TRUE(whole == model) << "whole write of 0x" << std::hex << id;
                        ASSERT_TRUE(subject == model)
                            << "write of 0x" << std::hex << id << " type " << std::dec << type
                            << " size " << size << " left other bytes";
                    }
                }
            }
            // A missing value, and each record missing in turn.
            const std::uint64_t number = rng();
            const void* pointer = text.data();
            const bool byPointer = d->type == kDdmText || d->type == kDdmFont;
            const void* given =
                byPointer ? static_cast<const void*>(&pointer) : static_cast<const void*>(&number);
            for (const auto& presence : kPresence) {
                for (const void* value : {given, static_cast<const void*>(nullptr)}) {
                    const WORD type = d->reportedType != 0 ? d->reportedType : d->type;
                    const LONG size = static_cast<LONG>(Ddm_TypeWidth(type));
                    const WORD mine =
                        set(id, presence[0] ? subject.container.data() : nullptr,
                            presence[1] ? subject.printer.data() : nullptr, type, size, value);
                    const WORD theirs = reference::WriteSetting(
                        Ddmid{id}, presence[0] ? model.container.data() : nullptr,
                        presence[1] ? model.printer.data() : nullptr, type, size, value);
                    const WORD linkedResult = Ddm_WriteSetting(
                        Ddmid{id}, presence[0] ? linked.container.data() : nullptr,
                        presence[1] ? linked.printer.data() : nullptr, type, size, value);
                    ASSERT_EQ(mine, theirs) << "write of 0x" << std::hex << id;
                    ASSERT_EQ(linkedResult, theirs) << "linked write of 0x" << std::hex << id;
                    ASSERT_TRUE(subject == model) << "write of 0x" << std::hex << id;
                    const WORD wholeResult = Ddm_WriteSettingWhole(
                        Ddmid{id}, presence[0] ? whole.container.data() : nullptr,
                        presence[1] ? whole.printer.data() : nullptr, type, size, value);
                    ASSERT_TRUE(linked == model) << "linked write of 0x" << std::hex << id;
                    ASSERT_EQ(wholeResult, theirs) << "whole write of 0x" << std::hex << id;
                    ASSERT_TRUE(whole == model) << "whole write of 0x" << std::hex << id;
                }
            }
        }
    }
    // Numbers of no setting and outside every row.
    for (std::uint32_t id = 0; id <= 0xffff; ++id) {
        if (Ddm_FindRangeIndex(Ddmid{static_cast<std::uint16_t>(id)}) >= 0 &&
            Ddm_FindDescriptor(Ddm_FindRangeIndex(Ddmid{static_cast<std::uint16_t>(id)}),
                               Ddmid{static_cast<std::uint16_t>(id)}) != nullptr) {
            continue;
        }
        const std::uint32_t number = 1;
        ASSERT_EQ(
            set(static_cast<WORD>(id), subject.container.data(), subject.printer.data(), 5, 4,
                &number),
            reference::WriteSetting(Ddmid{static_cast<std::uint16_t>(id)}, model.container.data(),
                                    model.printer.data(), 5, 4, &number))
            << std::hex << id;
        ASSERT_EQ(
            Ddm_WriteSetting(Ddmid{static_cast<std::uint16_t>(id)}, linked.container.data(),
                             linked.printer.data(), 5, 4, &number),
            reference::WriteSetting(Ddmid{static_cast<std::uint16_t>(id)}, model.container.data(),
                                    model.printer.data(), 5, 4, &number))
            << std::hex << id;
    }
    EXPECT_GT(cases, 200000u);
    // The records the writes left behind read alike too.
    ReadsAgree(subject, model);
}

// Every text field size once, with its terminator at every unit (or none) and every size given,
// by every road: the quick roads take texts in blocks of sizes their own, so each block's edge
// must meet a terminator on both its sides.
TEST_F(ValueAccessDifferential, TextsAgreeForEveryTerminatorAndSize) {
    std::mt19937 rng(3);
    Records subject = RandomRecords(rng, true);
    std::vector<std::uint32_t> sizesSeen;
    std::vector<char16_t> text(700);
    std::size_t cases = 0;
    for (std::size_t row = 0; row < kDdmidRangeCount; ++row) {
        const DdmidRange& range = kDdmidRanges[row];
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            if (d->type != kDdmText || std::count(sizesSeen.begin(), sizesSeen.end(), d->size))
                continue;
            sizesSeen.push_back(d->size);
            const Ddmid id = d->ddmid;
            std::uint8_t* const field =
                (range.section == kSectionPrinterData ? subject.printer.data()
                                                      : subject.container.data()) +
                (range.section == kSectionDeviceRecord ? kDriverDevmodeSize : 0) + d->offset;
            const std::uint32_t units = d->size / 2;
            for (std::uint32_t end = 0; end <= units; ++end) {
                // Reads: non-zero units with one zero at `end` (none at all for `end` == units).
                for (std::uint32_t i = 0; i < units; ++i) {
                    const char16_t unit =
                        i == end ? 0 : static_cast<char16_t>(0x0101 + rng() % 0x7000);
                    std::memcpy(field + 2 * i, &unit, 2);
                }
                Records model = subject;
                ReadAnswer mine, linked, whole, theirs;
                mine.result = get(Raw(id), subject.container.data(), subject.printer.data(),
                                  &mine.type, &mine.length, &mine.value, &mine.section);
                linked.result =
                    Ddm_ReadSetting(id, subject.container.data(), subject.printer.data(),
                                    &linked.type, &linked.length, &linked.value, &linked.section);
                whole.result =
                    Ddm_ReadSettingWhole(id, subject.container.data(), subject.printer.data(),
                                         &whole.type, &whole.length, &whole.value, &whole.section);
                theirs.result = reference::ReadSetting(
                    id, model.container.data(), model.printer.data(), &theirs.type, &theirs.length,
                    &theirs.value, &theirs.section);
                ASSERT_EQ(mine, theirs)
                    << "read of 0x" << std::hex << Raw(id) << std::dec << " end " << end;
                ASSERT_EQ(linked, theirs) << "linked read of 0x" << std::hex << Raw(id);
                ASSERT_EQ(whole, theirs) << "whole read of 0x" << std::hex << Raw(id);
#if defined(VQ_DDM_AVX2)
                // The readers the exported read is bound to on processors with AVX-512, in 32-
                // and in 64-byte registers, both wherever this processor runs them: the export
                // takes one alone. They are handed the row with the section written.
                const DdmAccess& row = kDdmAccessById[Raw(id)];
                if (row.kind == DdmAccessKind::kText && HasAvx512()) {
                    for (const auto reader : {Ddm_ReadWideTextAvx512, Ddm_ReadWideTextAvx512Wide}) {
                        ReadAnswer bound;
                        bound.section = row.section;
                        bound.result = reader(row, subject.container.data(), subject.printer.data(),
                                              &bound.type, &bound.length, &bound.value);
                        ASSERT_EQ(bound, theirs)
                            << "AVX-512 read of 0x" << std::hex << Raw(id) << std::dec << " end "
                            << end << (reader == Ddm_ReadWideTextAvx512 ? "" : " (64-byte)");
                    }
                }
#endif
                // Writes: a text ending at `end`, given at every size around the field.
                for (char16_t& c : text)
                    c = static_cast<char16_t>(0x0101 + rng() % 0x7000);
                text[end] = 0;
                const void* pointer = text.data();
                for (LONG size = -1; size <= static_cast<LONG>(d->size) + 3; ++size) {
                    Records linkedRecords = subject, wholeRecords = subject;
                    model = subject;
                    const WORD theirsResult = reference::WriteSetting(
                        id, model.container.data(), model.printer.data(), kDdmText, size, &pointer);
                    ASSERT_EQ(set(Raw(id), subject.container.data(), subject.printer.data(),
                                  kDdmText, size, &pointer),
                              theirsResult)
                        << "write of 0x" << std::hex << Raw(id) << std::dec << " end " << end
                        << " size " << size;
                    ASSERT_EQ(
                        Ddm_WriteSetting(id, linkedRecords.container.data(),
                                         linkedRecords.printer.data(), kDdmText, size, &pointer),
                        theirsResult)
                        << "linked write of 0x" << std::hex << Raw(id) << std::dec << " end " << end
                        << " size " << size;
                    ASSERT_EQ(Ddm_WriteSettingWhole(id, wholeRecords.container.data(),
                                                    wholeRecords.printer.data(), kDdmText, size,
                                                    &pointer),
                              theirsResult)
                        << "whole write of 0x" << std::hex << Raw(id) << std::dec << " end " << end
                        << " size " << size;
                    ++cases;
                    ASSERT_TRUE(subject == model) << "write of 0x" << std::hex << Raw(id)
                                                  << std::dec << " end " << end << " size " << size;
                    ASSERT_TRUE(linkedRecords == model)
                        << "linked write of 0x" << std::hex << Raw(id) << std::dec << " end " << end
                        << " size " << size;
                    ASSERT_TRUE(wholeRecords == model)
                        << "whole write of 0x" << std::hex << Raw(id) << std::dec << " end " << end
                        << " size " << size;
                }
            }
        }
    }
    // Fields of both kinds of block: short ones and file names past 256 bytes.
    EXPECT_GT(sizesSeen.size(), 3u);
    EXPECT_GT(*std::max_element(sizesSeen.begin(), sizesSeen.end()), 288u);
    EXPECT_GT(cases, 10000u);
}

}  // namespace
