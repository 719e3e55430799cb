// How a RIR caller's address text is read: a dotted IP address or an IPX network and node.
#pragma once

namespace NRir {

// IPmcNetworkAddress::kIp ("%d.%d.%d.%d", each 0..255), kIpx (four hexadecimal network bytes, a
// colon, six node bytes), kUnusableAddress. Nothing may follow the address.
int ClassifyAddress(const char* text);

}  // namespace NRir
