// Addresses: the network address's text rules, validity and comparison, and the socket address
// forms with their 16-byte socket addresses as Windows Sockets lays them out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "no_memory.h"
#include "pmc_net_address.h"

namespace {

using namespace NPmcResult;
namespace NA = NPmcNetAddress;
using Proto = IPmcNetworkAddress::EProtocol;

// Checks two address types through their interfaces: one that keeps text, protocol and port, and
// one that keeps a UDP/IP or IPX socket address. Objects come from factory functions or clone
// calls and are given back through destroy(), which the unique_ptr aliases call, so a failing
// assertion does not leak them. Helpers build the addresses and turn buffers into strings. The
// tests then cover parsing, comparison, raw bytes and, last, conversion between the two types.
template <typename T>
struct Destroyer {
    void operator()(T* p) const { p->destroy(); }
};
using Network = std::unique_ptr<IPmcNetworkAddress, Destroyer<IPmcNetworkAddress>>;
using Net = std::unique_ptr<IPmcNetAddress, Destroyer<IPmcNetAddress>>;
using Buffer = std::unique_ptr<IPmcBuffer, Destroyer<IPmcBuffer>>;

// With a null text set() is not called, so the protocol and port arguments have no effect and the
// address stays as the factory made it.
Network MakeNetwork(const char* text, Proto protocol, USHORT port) {
    ECode code = kFailed;
    Network a(pmc_create_network_address(&code));
    EXPECT_EQ(code, kSuccess);
    if (text) {
        EXPECT_EQ(a->set(text, protocol, port), kSuccess);
    }
    return a;
}

Net MakeNet(NA::EProtocol kind) {
    IPmcNetAddress* out = nullptr;
    EXPECT_EQ(pmc_create_net_address(kind, &out), kSuccess);
    return Net(out);
}

// A null buffer or null data reads as an empty string, so a comparison fails cleanly instead of
// the test crashing.
std::string Text(const IPmcBuffer* b) {
    return b && b->data() ? std::string(b->data(), b->size()) : std::string();
}

TEST(PmcNetworkAddress, SetLowersHexLettersAndKeepsWhatIsZero) {
    Network a = MakeNetwork(nullptr, IPmcNetworkAddress::kIp, 0);
    EXPECT_EQ(a->get_address(), nullptr);
    EXPECT_EQ(a->get_protocol(), IPmcNetworkAddress::kKeep);
    EXPECT_EQ(a->set(nullptr, IPmcNetworkAddress::kIp, 1), kInvalidArgument);
    // This first text is there to store port 161, which the later calls with port 0 must leave
    // alone.
    ASSERT_EQ(a->set("x", IPmcNetworkAddress::kIp, 161), kSuccess);
    ASSERT_EQ(a->set("C0A80001:0000AB12CD34", IPmcNetworkAddress::kIpx, 0), kSuccess);
    EXPECT_EQ(Text(a->get_address()), "c0a80001:0000ab12cd34");
    EXPECT_EQ(a->get_port(), 161);  // port 0 kept the previous one
    // Both kKeep and port 0 mean "leave as it is", so the kIpx and 161 set before must survive
    // this call.
    ASSERT_EQ(a->set("Gateway-AF", IPmcNetworkAddress::kKeep, 0), kSuccess);
    EXPECT_EQ(Text(a->get_address()), "Gateway-af");  // only A to F change
    EXPECT_EQ(a->get_protocol(), IPmcNetworkAddress::kIpx);

    IPmcBuffer* text = nullptr;
    Proto protocol = IPmcNetworkAddress::kKeep;
    USHORT port = 0;
    EXPECT_EQ(a->get(nullptr, &protocol, &port), kInvalidArgument);
    ASSERT_EQ(a->get(&text, &protocol, &port), kSuccess);
    // The buffer from get() belongs to the caller, so it is wrapped at once, before any check on
    // it.
    Buffer owned(text);
    EXPECT_EQ(Text(text), "Gateway-af");
    EXPECT_NE(text, a->get_address());  // a clone for the caller
    EXPECT_EQ(protocol, IPmcNetworkAddress::kIpx);
    EXPECT_EQ(port, 161);
}

TEST(PmcNetworkAddress, EqualsIgnoresCaseAndAZeroPortOnTheOtherSide) {
    Network withPort = MakeNetwork("192.168.0.5", IPmcNetworkAddress::kIp, 161);
    Network noPort = MakeNetwork("192.168.0.5", IPmcNetworkAddress::kIp, 0);
    // The comparison is not symmetric. A zero port on the argument matches any port, so 161
    // against 0 is equal, but 0 against 161 is not.
    EXPECT_TRUE(withPort->equals(noPort.get()));
    EXPECT_FALSE(noPort->equals(withPort.get()));
    Network upper = MakeNetwork("c0a80001:0000ab12cd34", IPmcNetworkAddress::kIpx, 1);
    Network lower = MakeNetwork(nullptr, IPmcNetworkAddress::kKeep, 0);
    lower->set("c0a80001:0000ab12cd34", IPmcNetworkAddress::kIpx, 1);
    EXPECT_TRUE(upper->equals(lower.get()));
    Network otherProtocol = MakeNetwork("192.168.0.5", IPmcNetworkAddress::kIpx, 0);
    EXPECT_FALSE(withPort->equals(otherProtocol.get()));
    Network empty = MakeNetwork(nullptr, IPmcNetworkAddress::kKeep, 0);
    // An address without text equals no address that has one, whichever side it is on.
    EXPECT_FALSE(withPort->equals(empty.get()));
    EXPECT_FALSE(empty->equals(withPort.get()));
    EXPECT_FALSE(withPort->equals(nullptr));

    IPmcNetworkAddress* copy = nullptr;
    EXPECT_EQ(withPort->clone(nullptr), kInvalidArgument);
    ASSERT_EQ(withPort->clone(&copy), kSuccess);
    Network owned(copy);
    EXPECT_TRUE(copy->equals(withPort.get()));
    EXPECT_EQ(copy->get_port(), 161);
}

TEST(PmcNetworkAddress, ValidityAndNormalForm) {
    const struct {
        const char* text;
        Proto protocol;
        bool valid;
        const char* normal;  // after normalize, NULL when it answers -7
    } cases[] = {
        {"192.168.0.5", IPmcNetworkAddress::kIp, true, "192.168.0.5"},
        {"010.1.002.3", IPmcNetworkAddress::kIp, true, "10.1.2.3"},
        {"192.168.0.256", IPmcNetworkAddress::kIp, false, nullptr},
        {"192.168.0.5x", IPmcNetworkAddress::kIp, false, nullptr},
        {"192.168.0", IPmcNetworkAddress::kIp, false, nullptr},
        {"c0a80001:0000ab12cd34", IPmcNetworkAddress::kIpx, true, "c0a80001:0000ab12cd34"},
        {"c0a80001-0000ab12cd34", IPmcNetworkAddress::kIpx, false, nullptr},
        {"c0a80001:0000ab12cd3", IPmcNetworkAddress::kIpx, false, nullptr},
        {"c0a80001:0000ab12cd34", IPmcNetworkAddress::kIp, false, nullptr},
        {"192.168.0.5", IPmcNetworkAddress::kKeep, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Network a = MakeNetwork(c.text, c.protocol, 0);
        EXPECT_EQ(a->is_valid(), c.valid);
        EXPECT_EQ(a->normalize(), c.normal ? kSuccess : kNoSuchElement);
        EXPECT_EQ(Text(a->get_address()), c.normal ? c.normal : c.text);
    }
}

TEST(PmcNetAddress, FactoriesRefuseBadKindsAndStartEmpty) {
    IPmcNetAddress* out = nullptr;
    EXPECT_EQ(pmc_create_net_address(static_cast<NA::EProtocol>(2), &out), kInvalidArgument);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pmc_create_net_address(NA::kUdpIp, nullptr), kInvalidArgument);
    Net ip = MakeNet(NA::kUdpIp);
    char text[32];
    ASSERT_EQ(ip->get_text(text, sizeof text), kSuccess);
    EXPECT_STREQ(text, "0.0.0.0");
    EXPECT_EQ(ip->get_port(), 0);
    EXPECT_EQ(ip->get_max_message_size(), 1400u);
    Net ipx = MakeNet(NA::kIpx);
    // The IPX text is 8 digits, a colon and 12 digits, 21 characters in all. With the terminator
    // it needs 22 bytes, so 22 is the smallest size accepted and 21 is refused.
    ASSERT_EQ(ipx->get_text(text, 22), kSuccess);
    EXPECT_STREQ(text, "00000000:000000000000");
    EXPECT_EQ(ipx->get_text(text, 21), kInvalidArgument);
    EXPECT_EQ(ipx->get_max_message_size(), 546u);
    {
        // The braces limit the guard to this one call, so the checks after it run with normal
        // allocation.
        pmctest::NoMemoryAfter none(0);
        EXPECT_EQ(pmc_create_net_address(NA::kUdpIp, &out), kOutOfMemory);
    }
    EXPECT_EQ(out, nullptr);
}

TEST(PmcNetAddress, DottedTextParse) {
    const struct {
        const char* text;
        ECode code;
        const char* result;
    } cases[] = {
        {"10.0.0.1", kSuccess, "10.0.0.1"},
        {"10.1", kSuccess, "10.1.0.0"},
        {"192.168.000.010", kSuccess, "192.168.0.10"},
        // A part above 255 is refused rather than wrapped into another address.
        {"300.1.1.1", kInvalidArgument, "0.0.0.0"},
        {"1.2.3.4.5", kInvalidArgument, "0.0.0.0"},
        {"1.2.3.x", kInvalidArgument, "0.0.0.0"},
        {"1.2.3.4 ", kInvalidArgument, "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Net a = MakeNet(NA::kUdpIp);
        ASSERT_EQ(a->set_text("9.9.9.9", 7), kSuccess);
        EXPECT_EQ(a->set_text(c.text, 161), c.code);
        IPmcBuffer* text = nullptr;
        ASSERT_EQ(a->get_text(&text), kSuccess);
        Buffer owned(text);
        EXPECT_EQ(Text(text), c.result);
    }
    Net a = MakeNet(NA::kUdpIp);
    // set_text is overloaded on two pointer types, so a bare nullptr would be ambiguous; the casts
    // select each overload in turn.
    EXPECT_EQ(a->set_text(static_cast<const char*>(nullptr), 1), kInvalidArgument);
    EXPECT_EQ(a->set_text(static_cast<const IPmcBuffer*>(nullptr), 1), kInvalidArgument);
    char small[9];
    a->set_text("10.0.0.1", 0);
    EXPECT_EQ(a->get_text(small, 8), kInvalidArgument);  // 8 characters need 9 bytes
    EXPECT_EQ(a->get_text(small, 9), kSuccess);
}

TEST(PmcNetAddress, IpxTextParse) {
    Net a = MakeNet(NA::kIpx);
    // Unlike dotted text, IPX text is read for its 21 characters and what follows is ignored.
    // Capital digits are accepted and come back in lower case.
    EXPECT_EQ(a->set_text("C0A80001:0000AB12CD34 and more", 36879), kSuccess);
    char text[22];
    ASSERT_EQ(a->get_text(text, sizeof text), kSuccess);
    EXPECT_STREQ(text, "c0a80001:0000ab12cd34");
    EXPECT_EQ(a->get_port(), 36879);
    // In order: one digit short, the colon one place early, a character that is no hex digit, and
    // a wrong separator.
    for (const char* bad : {"c0a80001:0000ab12cd3", "c0a8000:10000ab12cd34",
                            "c0a80001:0000ab12cdx4", "c0a80001;0000ab12cd34"}) {
        EXPECT_EQ(a->set_text(bad, 1), kInvalidArgument) << bad;
    }
    // The refused calls passed port 1, so finding 36879 shows that a failed parse leaves the port
    // alone.
    EXPECT_EQ(a->get_port(), 36879);
}

TEST(PmcNetAddress, SocketAddressBytes) {
    Net ip = MakeNet(NA::kUdpIp);
    ASSERT_EQ(ip->set_text("10.0.0.1", 161), kSuccess);
    SOCKADDR sa;
    ASSERT_EQ(ip->to_sockaddr(&sa), kSuccess);
    // This pointer looks into `sa` itself, so the IPX half below sees the new bytes through it
    // once `sa` is filled again. Adding 2 skips the family field, leaving 14 bytes.
    const auto* raw = reinterpret_cast<const unsigned char*>(&sa);
    EXPECT_EQ(sa.sa_family, AF_INET);
    // The port comes first, high byte first: 161 is 00 A1. Then come the four address bytes. The
    // array's other eight bytes are zero, and as `sa` starts uninitialized, to_sockaddr has to
    // write those zeros too.
    const unsigned char expected[14] = {0x00, 0xA1, 0x0A, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::basic_string<unsigned char>(raw + 2, 14),
              std::basic_string<unsigned char>(expected, 14));

    Net back = MakeNet(NA::kUdpIp);
    ASSERT_EQ(back->from_sockaddr(&sa), kSuccess);
    EXPECT_TRUE(back->equals(ip.get()));
    EXPECT_EQ(back->get_port(), 161);

    Net ipx = MakeNet(NA::kIpx);
    ASSERT_EQ(ipx->set_text("c0a80001:0000ab12cd34", 0x900F), kSuccess);
    ASSERT_EQ(ipx->to_sockaddr(&sa), kSuccess);
    EXPECT_EQ(sa.sa_family, AF_IPX);
    // Here the port comes last: four network bytes, six node bytes, then 0x900F as 90 0F. Two zero
    // bytes fill the rest.
    const unsigned char ipxBytes[14] = {0xC0, 0xA8, 0x00, 0x01, 0x00, 0x00, 0xAB,
                                        0x12, 0xCD, 0x34, 0x90, 0x0F, 0x00, 0x00};
    EXPECT_EQ(std::basic_string<unsigned char>(raw + 2, 14),
              std::basic_string<unsigned char>(ipxBytes, 14));
    Net ipxBack = MakeNet(NA::kIpx);
    ASSERT_EQ(ipxBack->from_sockaddr(&sa), kSuccess);
    EXPECT_EQ(ipxBack->get_port(), 0x900F);
    EXPECT_TRUE(ipxBack->equals(ipx.get()));
}

TEST(PmcNetAddress, EqualityByKind) {
    // What counts as equal depends on the kind. Two IPX addresses with sockets 1 and 2 are equal,
    // while two UDP/IP addresses with ports 1 and 2 are not until the ports agree.
    Net a = MakeNet(NA::kIpx), b = MakeNet(NA::kIpx);
    a->set_text("c0a80001:0000ab12cd34", 1);
    b->set_text("c0a80001:0000ab12cd34", 2);
    EXPECT_TRUE(a->equals(b.get()));  // the socket number is not compared
    Net ip1 = MakeNet(NA::kUdpIp), ip2 = MakeNet(NA::kUdpIp);
    ip1->set_text("10.0.0.1", 1);
    ip2->set_text("10.0.0.1", 2);
    EXPECT_FALSE(ip1->equals(ip2.get()));
    ip2->set_port(1);
    EXPECT_TRUE(ip1->equals(ip2.get()));
    // Addresses of different kinds never match, neither by equals nor by equal_fields.
    EXPECT_FALSE(ip1->equals(a.get()));
    EXPECT_FALSE(ip1->equal_fields(a.get()));
    EXPECT_FALSE(ip1->equals(nullptr));
    // Port and address are cleared separately, and each goes back to the zero value of a new
    // object.
    ip2->clear_port();
    EXPECT_EQ(ip2->get_port(), 0);
    ip2->clear_address();
    char text[16];
    ip2->get_text(text, sizeof text);
    EXPECT_STREQ(text, "0.0.0.0");

    IPmcNetAddress* copy = nullptr;
    EXPECT_EQ(ip1->clone(nullptr), kInvalidArgument);
    ASSERT_EQ(ip1->clone(&copy), kSuccess);
    Net owned(copy);
    EXPECT_TRUE(copy->equals(ip1.get()));
}

TEST(PmcNetAddress, ConversionsWithTheNetworkAddress) {
    // The address goes to the socket form and back, and text, protocol and port must all survive.
    // Each step makes a new object, so each result gets an owner of its own.
    Network given = MakeNetwork("192.168.1.20", IPmcNetworkAddress::kIp, 161);
    IPmcNetAddress* out = nullptr;
    ASSERT_EQ(pmc_create_net_address_from_ipmc_network_address(given.get(), &out), kSuccess);
    Net ip(out);
    EXPECT_EQ(ip->get_kind(), NA::kUdpIp);
    EXPECT_EQ(ip->get_port(), 161);
    IPmcNetworkAddress* back = nullptr;
    ASSERT_EQ(ip->to_network_address(&back), kSuccess);
    Network owned(back);
    EXPECT_EQ(Text(back->get_address()), "192.168.1.20");
    EXPECT_EQ(back->get_protocol(), IPmcNetworkAddress::kIp);
    EXPECT_EQ(back->get_port(), 161);
    EXPECT_EQ(ip->to_network_address(nullptr), kInvalidArgument);

    // An IPX network address without text gives network and node 0.
    Network bare = MakeNetwork(nullptr, IPmcNetworkAddress::kKeep, 0);
    // The null text made the helper skip set(), so protocol and port are given through their own
    // setters, which need no text.
    bare->set_protocol(IPmcNetworkAddress::kIpx);
    bare->set_port(36879);
    ASSERT_EQ(pmc_create_net_address_from_ipmc_network_address(bare.get(), &out), kSuccess);
    Net ipx(out);
    char text[22];
    ipx->get_text(text, sizeof text);
    EXPECT_STREQ(text, "00000000:000000000000");
    EXPECT_EQ(ipx->get_port(), 36879);

    Network wrong = MakeNetwork("300.1.1.1", IPmcNetworkAddress::kIp, 161);
    EXPECT_EQ(pmc_create_net_address_from_ipmc_network_address(wrong.get(), &out),
              kInvalidArgument);
    // `out` still pointed at the address now owned by `ipx`, so null here shows that the factory
    // clears the result on failure. A caller is not left with a stale pointer.
    EXPECT_EQ(out, nullptr);
    // Passing kKeep to a new address leaves it without a protocol. The text is good, but nothing
    // says which kind to create, so the factory refuses.
    Network noProtocol = MakeNetwork("10.0.0.1", IPmcNetworkAddress::kKeep, 0);
    EXPECT_EQ(pmc_create_net_address_from_ipmc_network_address(noProtocol.get(), &out),
              kInvalidArgument);
    EXPECT_EQ(pmc_create_net_address_from_ipmc_network_address(nullptr, &out), kInvalidArgument);
    // Each kind takes only its own protocol.
    Net ipOnly = MakeNet(NA::kUdpIp);
    // `bare` holds the IPX protocol and `given` the IP one, so each is offered to the other kind.
    EXPECT_EQ(ipOnly->set(bare.get()), kInvalidArgument);
    EXPECT_EQ(ipx->set(given.get()), kInvalidArgument);
}

}  // namespace
