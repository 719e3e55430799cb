// What tests set: the SNMP port of IP devices (161), so that a finder and an option object reach
// an agent on loopback at a port of its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace NRir {

constexpr std::uint16_t kIpSnmpPort = 161;
constexpr std::uint16_t kIpxSnmpPort = 36879;

struct Seams {
    std::atomic<std::uint16_t> ipPort{kIpSnmpPort};
};
Seams& RirSeams();

inline std::uint16_t SnmpPort(int protocol) {
    return protocol == 1 ? RirSeams().ipPort.load() : kIpxSnmpPort;
}

}  // namespace NRir
