// The test of one capability bit in the model's two words.
#include "core/services/capability_bits.h"

int Ddd_TestCapabilityBit(const DWORD words[2], DWORD bit) {
    if (!words) return 0;
    if ((bit & kCapabilityBitForm) == kCapabilityBitForm) {
        const DWORD n = bit & 0xFFFFu;
        if (n < 32) return (words[0] >> n) & 1u;
        if (n < 64) return (words[1] >> (n - 32)) & 1u;
    }
    return (words[0] & bit) != 0;
}
