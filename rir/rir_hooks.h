// What tests set: the SNMP port of IP devices (161), so that a finder and an option object reach
// an agent on loopback at a port of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "pmc_net_address.h"

namespace NRir {

constexpr std::uint16_t kIpSnmpPort = 161;
constexpr std::uint16_t kIpxSnmpPort = 36879;

struct Hooks {
    std::atomic<std::uint16_t> ipPort{kIpSnmpPort};
};

inline Hooks& RirHooks() {
    static Hooks hooks;
    return hooks;
}

inline std::uint16_t SnmpPort(int protocol) {
    return protocol == IPmcNetworkAddress::kIp ? RirHooks().ipPort.load() : kIpxSnmpPort;
}

}  // namespace NRir
