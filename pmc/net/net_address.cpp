// Socket addresses: an IPv4 address and port, or an IPX network, node and socket number, with
// their text forms and the 16-byte socket address. Ports are kept in host order and written to
// the socket address in network order, byte by byte, so nothing here depends on the host's.
#include "net/net_address.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "buffer_object.h"
#include "net/socket_api.h"

using NPmcResult::ECode;
namespace NA = NPmcNetAddress;

namespace {

constexpr unsigned kSockaddrSize = 16;
// Offsets in the socket address (the Windows layouts of sockaddr_in and sockaddr_ipx).
constexpr unsigned kInPort = 2;
constexpr unsigned kInAddress = 4;
constexpr unsigned kIpxNetwork = 2;
constexpr unsigned kIpxNode = 6;
constexpr unsigned kIpxSocket = 12;
static_assert(offsetof(SOCKADDR_IN, sin_port) == kInPort);
static_assert(offsetof(SOCKADDR_IN, sin_addr) == kInAddress);
static_assert(offsetof(SOCKADDR_IPX, sa_netnum) == kIpxNetwork);
static_assert(offsetof(SOCKADDR_IPX, sa_nodenum) == kIpxNode);
static_assert(offsetof(SOCKADDR_IPX, sa_socket) == kIpxSocket);
static_assert(sizeof(SOCKADDR) == kSockaddrSize);

void PutFamily(unsigned char* raw, USHORT family) {
    std::memcpy(raw, &family, sizeof family);  // sa_family is in host order
}
void PutNetworkOrder(unsigned char* at, USHORT value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}
USHORT GetNetworkOrder(const unsigned char* at) {
    return static_cast<USHORT>((at[0] << 8) | at[1]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `count` bytes of two hex digits each.
bool ParseHex(const char* text, unsigned char* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = high < 0 ? -1 : HexValue(text[2 * i + 1]);
        if (low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// The parts every kind shares: the kind and the port (the IPX socket number).
class CPmcNetAddress : public IPmcNetAddress {
  public:
    void destroy() override { delete this; }
    ECode clone(IPmcNetAddress** out) const override {
        if (!out) return NPmcResult::kInvalidArgument;
        return clone_object(out);
    }
    ECode set_text(const IPmcBuffer* text, USHORT port) override {
        if (!text) return NPmcResult::kInvalidArgument;
        return set_text(text->data() ? text->data() : "", port);
    }
    using IPmcNetAddress::set_text;
    ECode get_text(IPmcBuffer** out) const override {
        if (!out) return NPmcResult::kInvalidArgument;
        *out = nullptr;
        char text[32];
        FormatText(text);
        IPmcBuffer* buffer = Pmc_NewBuffer();
        if (!buffer) return NPmcResult::kOutOfMemory;
        if (ECode code = buffer->assign(text); code != NPmcResult::kSuccess) {
            buffer->destroy();
            return code;
        }
        *out = buffer;
        return NPmcResult::kSuccess;
    }
    ECode to_network_address(IPmcNetworkAddress** out) const override {
        if (!out) return NPmcResult::kInvalidArgument;
        *out = nullptr;
        ECode code;
        IPmcNetworkAddress* address = pmc_create_network_address(&code);
        if (!address) return code;
        char text[32];
        FormatText(text);
        code = address->set(text, NetworkProtocol(), 0);
        if (code != NPmcResult::kSuccess) {
            address->destroy();
            return code;
        }
        address->set_port(m_port);
        *out = address;
        return NPmcResult::kSuccess;
    }
    USHORT get_port() const override { return m_port; }
    void set_port(USHORT port) override { m_port = port; }
    void clear_port() override { m_port = 0; }
    bool equals(const IPmcNetAddress* other) const override {
        return other && other->get_kind() == get_kind() && equal_fields(other);
    }

  protected:
    virtual ~CPmcNetAddress() = default;
    // The text form into a buffer of at least 32 characters.
    virtual void FormatText(char* text) const = 0;
    virtual IPmcNetworkAddress::EProtocol NetworkProtocol() const = 0;

    USHORT m_port = 0;
};

class CPmcIpNetAddress final : public CPmcNetAddress {
  public:
    ECode set(const IPmcNetworkAddress* address) override {
        if (!address || address->get_protocol() != IPmcNetworkAddress::kIp)
            return NPmcResult::kInvalidArgument;
        const IPmcBuffer* text = address->get_address();
        ECode code = set_text(text && text->data() ? text->data() : "", address->get_port());
        return code;
    }

    ECode set_text(const char* text, USHORT port) override {
        if (!text) return NPmcResult::kInvalidArgument;
        unsigned char bytes[4] = {};
        unsigned part = 0;
        unsigned value = 0;
        for (const char* p = text; *p; ++p) {
            if (*p >= '0' && *p <= '9') {
                value = value * 10 + static_cast<unsigned>(*p - '0');
                // A part above 255 would wrap into another address: refused.
                if (value > 255) return Fail();
                bytes[part] = static_cast<unsigned char>(value);
            } else if (*p == '.' && part < 3) {
                ++part;
                value = 0;
            } else {
                return Fail();
            }
        }
        std::memcpy(m_address, bytes, sizeof m_address);
        m_port = port;
        return NPmcResult::kSuccess;
    }
    using CPmcNetAddress::set_text;

    using CPmcNetAddress::get_text;
    ECode get_text(char* buffer, unsigned size) const override {
        char text[32];
        FormatText(text);
        if (!buffer || std::strlen(text) >= size) return NPmcResult::kInvalidArgument;
        std::strcpy(buffer, text);
        return NPmcResult::kSuccess;
    }

    NA::EProtocol get_kind() const override { return NA::kUdpIp; }
    void clear_address() override { std::memset(m_address, 0, sizeof m_address); }
    unsigned get_max_message_size() const override { return NA::kMaxUdpMessage; }

    ECode from_sockaddr(const SOCKADDR* address) override {
        if (!address) return NPmcResult::kInvalidArgument;
        const auto* raw = reinterpret_cast<const unsigned char*>(address);
        std::memcpy(m_address, raw + kInAddress, sizeof m_address);
        m_port = GetNetworkOrder(raw + kInPort);
        return NPmcResult::kSuccess;
    }

    bool equal_fields(const IPmcNetAddress* other) const override {
        if (!other || other->get_kind() != get_kind()) return false;
        const auto* ip = static_cast<const CPmcIpNetAddress*>(other);
        return std::memcmp(m_address, ip->m_address, sizeof m_address) == 0 && m_port == ip->m_port;
    }

    ECode clone_object(IPmcNetAddress** out) const override {
        *out = nullptr;
        auto* copy = new (std::nothrow) CPmcIpNetAddress;
        if (!copy) return NPmcResult::kOutOfMemory;
        std::memcpy(copy->m_address, m_address, sizeof m_address);
        copy->m_port = m_port;
        *out = copy;
        return NPmcResult::kSuccess;
    }

    ECode to_sockaddr(SOCKADDR* address) const override {
        if (!address) return NPmcResult::kInvalidArgument;
        auto* raw = reinterpret_cast<unsigned char*>(address);
        std::memset(raw, 0, kSockaddrSize);
        PutFamily(raw, AF_INET);
        PutNetworkOrder(raw + kInPort, m_port);
        std::memcpy(raw + kInAddress, m_address, sizeof m_address);
        return NPmcResult::kSuccess;
    }

  private:
    ECode Fail() {
        clear_address();
        return NPmcResult::kInvalidArgument;
    }
    void FormatText(char* text) const override {
        std::snprintf(text, 32, "%u.%u.%u.%u", m_address[0], m_address[1], m_address[2],
                      m_address[3]);
    }
    IPmcNetworkAddress::EProtocol NetworkProtocol() const override {
        return IPmcNetworkAddress::kIp;
    }

    unsigned char m_address[4] = {};  // network order, first part first
};

class CPmcIpxNetAddress final : public CPmcNetAddress {
  public:
    ECode set(const IPmcNetworkAddress* address) override {
        if (!address || address->get_protocol() != IPmcNetworkAddress::kIpx)
            return NPmcResult::kInvalidArgument;
        const IPmcBuffer* text = address->get_address();
        if (text && text->data()) {
            if (ECode code = set_text(text->data(), address->get_port());
                code != NPmcResult::kSuccess)
                return code;
        } else {
            clear_address();
        }
        m_port = address->get_port();
        return NPmcResult::kSuccess;
    }

    ECode set_text(const char* text, USHORT port) override {
        if (!text || std::strlen(text) < NA::kIpxTextLength || text[8] != ':')
            return NPmcResult::kInvalidArgument;
        unsigned char network[4], node[6];
        if (!ParseHex(text, network, 4) || !ParseHex(text + 9, node, 6))
            return NPmcResult::kInvalidArgument;
        std::memcpy(m_network, network, sizeof m_network);
        std::memcpy(m_node, node, sizeof m_node);
        m_port = port;
        return NPmcResult::kSuccess;
    }
    using CPmcNetAddress::set_text;

    using CPmcNetAddress::get_text;
    ECode get_text(char* buffer, unsigned size) const override {
        if (!buffer || size < NA::kIpxTextLength + 1) return NPmcResult::kInvalidArgument;
        FormatText(buffer);
        return NPmcResult::kSuccess;
    }

    NA::EProtocol get_kind() const override { return NA::kIpx; }
    void clear_address() override {
        std::memset(m_network, 0, sizeof m_network);
        std::memset(m_node, 0, sizeof m_node);
    }
    unsigned get_max_message_size() const override { return NA::kMaxIpxMessage; }

    ECode from_sockaddr(const SOCKADDR* address) override {
        if (!address) return NPmcResult::kInvalidArgument;
        const auto* raw = reinterpret_cast<const unsigned char*>(address);
        std::memcpy(m_network, raw + kIpxNetwork, sizeof m_network);
        std::memcpy(m_node, raw + kIpxNode, sizeof m_node);
        m_port = GetNetworkOrder(raw + kIpxSocket);
        return NPmcResult::kSuccess;
    }

    bool equal_fields(const IPmcNetAddress* other) const override {
        if (!other || other->get_kind() != get_kind()) return false;
        const auto* ipx = static_cast<const CPmcIpxNetAddress*>(other);
        return std::memcmp(m_network, ipx->m_network, sizeof m_network) == 0 &&
               std::memcmp(m_node, ipx->m_node, sizeof m_node) == 0;
    }

    ECode clone_object(IPmcNetAddress** out) const override {
        *out = nullptr;
        auto* copy = new (std::nothrow) CPmcIpxNetAddress;
        if (!copy) return NPmcResult::kOutOfMemory;
        std::memcpy(copy->m_network, m_network, sizeof m_network);
        std::memcpy(copy->m_node, m_node, sizeof m_node);
        copy->m_port = m_port;
        *out = copy;
        return NPmcResult::kSuccess;
    }

    ECode to_sockaddr(SOCKADDR* address) const override {
        if (!address) return NPmcResult::kInvalidArgument;
        auto* raw = reinterpret_cast<unsigned char*>(address);
        std::memset(raw, 0, kSockaddrSize);
        PutFamily(raw, AF_IPX);
        std::memcpy(raw + kIpxNetwork, m_network, sizeof m_network);
        std::memcpy(raw + kIpxNode, m_node, sizeof m_node);
        PutNetworkOrder(raw + kIpxSocket, m_port);
        return NPmcResult::kSuccess;
    }

  private:
    void FormatText(char* text) const override {
        std::snprintf(text, 32, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", m_network[0],
                      m_network[1], m_network[2], m_network[3], m_node[0], m_node[1], m_node[2],
                      m_node[3], m_node[4], m_node[5]);
    }
    IPmcNetworkAddress::EProtocol NetworkProtocol() const override {
        return IPmcNetworkAddress::kIpx;
    }

    unsigned char m_network[4] = {};
    unsigned char m_node[6] = {};
};

}  // namespace

IPmcNetAddress* Pmc_NewNetAddress(NA::EProtocol kind, ECode* code) {
    IPmcNetAddress* address = nullptr;
    if (kind == NA::kUdpIp)
        address = new (std::nothrow) CPmcIpNetAddress;
    else if (kind == NA::kIpx)
        address = new (std::nothrow) CPmcIpxNetAddress;
    else {
        *code = NPmcResult::kInvalidArgument;
        return nullptr;
    }
    *code = address ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return address;
}

NPmcResult::ECode pmc_create_net_address(NA::EProtocol kind, IPmcNetAddress** out) {
    if (!out || (kind != NA::kUdpIp && kind != NA::kIpx)) {
        if (out) *out = nullptr;
        return NPmcResult::kInvalidArgument;
    }
    *out = nullptr;
    if (!NPmcSocketAPI::ensure()) return NPmcResult::kSocketLibraryMissing;
    ECode code;
    *out = Pmc_NewNetAddress(kind, &code);
    return code;
}

NPmcResult::ECode pmc_create_net_address_from_ipmc_network_address(
    const IPmcNetworkAddress* address, IPmcNetAddress** out) {
    if (!out) return NPmcResult::kInvalidArgument;
    *out = nullptr;
    if (!address) return NPmcResult::kInvalidArgument;
    if (!NPmcSocketAPI::ensure()) return NPmcResult::kSocketLibraryMissing;
    NA::EProtocol kind;
    switch (address->get_protocol()) {
        case IPmcNetworkAddress::kIp:
            kind = NA::kUdpIp;
            break;
        case IPmcNetworkAddress::kIpx:
            kind = NA::kIpx;
            break;
        default:
            return NPmcResult::kInvalidArgument;
    }
    ECode code;
    IPmcNetAddress* made = Pmc_NewNetAddress(kind, &code);
    if (!made) return code;
    code = made->set(address);
    if (code != NPmcResult::kSuccess) {
        made->destroy();
        return code;
    }
    *out = made;
    return NPmcResult::kSuccess;
}
