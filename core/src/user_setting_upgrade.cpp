// Upgrade of stored UserSettingInfo records. Version 1 kept the two blocks in the other order;
// the moves below put them where version 2 and later have them.
#include "core/user_setting_upgrade.h"

#include <cstring>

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

}  // namespace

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
