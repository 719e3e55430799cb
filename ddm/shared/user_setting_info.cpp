// UserSettingInfo field lists and the upgrade of stored records. Version 1 kept the two blocks
// in the other order; the moves below put them where version 2 and later have them.
#include "ddm/shared/user_setting_info.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

struct Move {
    std::size_t from;
    std::size_t to;
    std::size_t size;
};
constexpr Move kVersion1Moves[] = {
    {72, 432, 92},   // the start of block 2
    {164, 74, 320},  // block 1
};
static_assert(164 + 320 <= kUserSettingInfoSize && 432 + 92 <= kUserSettingInfoSize);

constexpr std::uint16_t kU16 = 3, kText = 6, kByte = 8, kFlag = 1;

constexpr UsiField kHeader[] = {
    {0x200b, kU16, 2, 2},
    {0x200c, kU16, 4, 2},
    {0x1411, kU16, 6, 2},
};
constexpr UsiField kBlock1[] = {
    {0x1409, kText, 74, 50},   {0x140a, kText, 124, 10}, {0x141a, kU16, 134, 2},
    {0x141b, kText, 136, 258}, {0x1427, kText, 394, 34},
};
constexpr UsiField kBlock2[] = {
    {0x141e, kText, 432, 66}, {0x141c, kText, 498, 26}, {0x1429, kText, 524, 34},
    {0x142f, kText, 558, 66}, {0x142d, kByte, 624, 1},  {0x1431, kFlag, 628, 4},
    {0x1433, kFlag, 632, 4},  {0x1435, kFlag, 636, 4},  {0x143a, kU16, 640, 2},
    {0x1436, kText, 642, 66}, {0x1437, kText, 708, 34}, {0x1438, kText, 742, 66},
    {0x143c, kText, 808, 50}, {0x143e, kText, 858, 34}, {0x143f, kByte, 892, 1},
    {0x1440, kText, 894, 50}, {0x1441, kText, 944, 34},
};
// Each field starts where the one before it ends, or after reserved bytes {offset, count}.
struct Reserved {
    std::size_t at, bytes;
};
template <std::size_t N>
constexpr bool Packed(const UsiField (&fields)[N], std::size_t start, std::size_t end,
                      std::initializer_list<Reserved> reserved = {}) {
    std::size_t at = start;
    for (const UsiField& f : fields) {
        for (const Reserved& r : reserved) {
            if (r.at == at) at += r.bytes;
        }
        if (f.offset != at) return false;
        at += f.size;
    }
    return at == end;
}
// The header follows the u16 version and ends at the name; block 1 is 354 bytes from 74 (its
// u16 length at 72); block 2 is 548 bytes from 432 (its u16 length at 428, then 2 reserved
// bytes) and ends with the record, its last 2 bytes reserved.
static_assert(Packed(kHeader, 2, kUsiNameOffset) && kUsiNameOffset + kUsiNameBytes == 72);
static_assert(Packed(kBlock1, 74, 74 + 354));
static_assert(Packed(kBlock2, 432, kUserSettingInfoSize - 2, {{625, 3}, {893, 1}}) &&
              432 + 548 == kUserSettingInfoSize);
static_assert(kBlock2[8].offset == kUsiAccountModeField);

}  // namespace

const UsiFieldList kUsiHeaderFields = {kHeader, std::size(kHeader)};
const UsiFieldList kUsiBlock1Fields = {kBlock1, std::size(kBlock1)};
const UsiFieldList kUsiBlock2Fields = {kBlock2, std::size(kBlock2)};

int Usr_UpgradeUserSettingInfo(const std::uint8_t* stored, std::uint8_t* out, int flag) {
    if (stored == nullptr || out == nullptr) return 0;
    std::uint16_t version;
    std::memcpy(&version, stored, 2);
    switch (version) {
        case 3:
            std::memcpy(out, stored, kUserSettingInfoSize);
            return 1;
        case 2:
            std::memcpy(out, stored, kUserSettingInfoV2Size);
            break;
        case 1:
            for (const Move& m : kVersion1Moves)
                std::memcpy(out + m.to, stored + m.from, m.size);
            break;
        default:
            return 0;
    }
    if (flag != 0) {
        const std::uint16_t seven = 7;
        std::memcpy(out + kUsiAccountModeField, &seven, 2);
    }
    return 1;
}
