// Addresses in vqpmc. IPmcNetworkAddress is what callers and SNMP targets hold: an address as
// text (dotted IPv4, or IPX network:node), a protocol and a port. IPmcNetAddress is what the
// datagram sockets send to and receive from: fixed fields that convert to and from the 16-byte
// socket address of Windows Sockets. Ports are in host order in both.
#pragma once

#include <windows.h>

#include "pmc_buffer.h"
#include "pmc_result.h"

namespace NPmcNetAddress {

// The kind of a socket address, which is also the socket's protocol.
enum EProtocol : int {
    kUdpIp = 1,
    kIpx = 3,
};

// The largest datagram of each kind.
constexpr unsigned kMaxUdpMessage = 1400;
constexpr unsigned kMaxIpxMessage = 546;

// The length of the IPX text, "nnnnnnnn:hhhhhhhhhhhh".
constexpr unsigned kIpxTextLength = 21;

}  // namespace NPmcNetAddress

class IPmcNetworkAddress {
  public:
    enum EProtocol : int {
        kKeep = 0,  // in set: the current protocol stays
        kIp = 1,
        kIpx = 2,
    };

    virtual void destroy() = 0;
    // The letters A to F of the text are kept in lower case; a protocol or port of 0 keeps the
    // current one.
    virtual NPmcResult::ECode set(const char* text, EProtocol protocol, USHORT port) = 0;
    // Lent; NULL before the first set.
    virtual const IPmcBuffer* get_address() const = 0;
    // A clone of the text for the caller; protocol and port where their pointers are given.
    virtual NPmcResult::ECode get(IPmcBuffer** text, EProtocol* protocol, USHORT* port) const = 0;
    virtual NPmcResult::ECode set_protocol(EProtocol protocol) = 0;
    virtual NPmcResult::ECode set_port(USHORT port) = 0;
    virtual EProtocol get_protocol() const = 0;
    virtual USHORT get_port() const = 0;
    // Texts equal ignoring case, protocols equal and, where the other's port is not 0, ports.
    virtual bool equals(const IPmcNetworkAddress* other) const = 0;
    virtual NPmcResult::ECode clone(IPmcNetworkAddress** out) const = 0;
    virtual bool is_valid() const = 0;
    // A valid IP text is rewritten as four plain decimal numbers; -7 for an invalid address.
    virtual NPmcResult::ECode normalize() = 0;

  protected:
    ~IPmcNetworkAddress() = default;
};

class IPmcNetAddress {
  public:
    virtual void destroy() = 0;
    virtual NPmcResult::ECode clone(IPmcNetAddress** out) const = 0;
    virtual NPmcResult::ECode set(const IPmcNetworkAddress* address) = 0;
    virtual NPmcResult::ECode set_text(const IPmcBuffer* text, USHORT port) = 0;
    // IP: dotted decimal of at most four parts, each at most 255 ("10.1" is 10.1.0.0); a text
    // that fails leaves 0.0.0.0. IPX: eight hex digits, ":", twelve hex digits.
    virtual NPmcResult::ECode set_text(const char* text, USHORT port) = 0;
    virtual NPmcResult::ECode to_network_address(IPmcNetworkAddress** out) const = 0;
    virtual NPmcResult::ECode get_text(IPmcBuffer** out) const = 0;
    virtual NPmcResult::ECode get_text(char* buffer, unsigned size) const = 0;
    virtual NPmcNetAddress::EProtocol get_kind() const = 0;
    virtual USHORT get_port() const = 0;
    virtual void set_port(USHORT port) = 0;
    virtual void clear_port() = 0;
    virtual void clear_address() = 0;
    virtual unsigned get_max_message_size() const = 0;
    // Same kind and equal_fields.
    virtual bool equals(const IPmcNetAddress* other) const = 0;
    virtual NPmcResult::ECode from_sockaddr(const SOCKADDR* address) = 0;
    // IP: address and port; IPX: network and node (the socket number is not compared).
    virtual bool equal_fields(const IPmcNetAddress* other) const = 0;
    virtual NPmcResult::ECode clone_object(IPmcNetAddress** out) const = 0;
    // Fills all 16 bytes.
    virtual NPmcResult::ECode to_sockaddr(SOCKADDR* address) const = 0;

  protected:
    ~IPmcNetAddress() = default;
};

IPmcNetworkAddress* pmc_create_network_address(NPmcResult::ECode* code);
// Port 0 and the unspecified address; -206 when the socket library cannot be bound.
NPmcResult::ECode pmc_create_net_address(NPmcNetAddress::EProtocol kind, IPmcNetAddress** out);
NPmcResult::ECode pmc_create_net_address_from_ipmc_network_address(
    const IPmcNetworkAddress* address, IPmcNetAddress** out);
