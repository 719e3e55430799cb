// libFuzzer target over the hardware description the language monitor reads on a PC-98
// machine: a "Configuration Data" value of up to 256 bytes. The answer must be found inside
// the bytes given; a copy of exactly those bytes catches any read beyond them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lm_port_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<BYTE> value(data, data + size);
    bool high = lm::Lm_ConfigurationHasHighPort(value.data(), value.size());
    // Nothing shorter than the list's header holds a port.
    if (high && size < 32) std::abort();
    return 0;
}
