// How a RIR caller's address text is read: a dotted IP address or an IPX network and node.
#pragma once

namespace NRir {

// 1 IP ("%d.%d.%d.%d", each 0..255), 2 IPX (four hexadecimal network bytes, a colon, six node
// bytes), 0 unusable. Nothing may follow the address.
int ClassifyAddress(const char* text);

}  // namespace NRir
