// vqpmc's codec beside net-snmp's, the reference encoder and decoder: the same messages built by
// both are equal byte for byte, and each decodes the other's.
#include <gtest/gtest.h>

#include <string>

#include "netsnmp_reference.h"
#include "snmp_test_support.h"

namespace {

using namespace pmctest;
namespace NT = NPmcAsnValue;
using netsnmpref::Name;

// Builds the same SNMP messages with net-snmp and with the codec under test, compares the bytes,
// and has each side decode the shared encoding. Binds supplies the sample values in the
// reference's plain form; OursOf and Dotted turn them into the codec's own objects, names and OIDs
// passing as dotted text. The response test builds both sides independently, while the trap test
// decodes net-snmp's bytes and encodes the result again.
std::string Dotted(const Name& name) {
    std::string text;
    for (auto arc : name)
        text += (text.empty() ? "" : ".") + std::to_string(arc);
    return text;
}

// Maps a plain value to the codec's value object by its BER tag. A NULL becomes a null pointer,
// which add_var_bind receives as the value of that binding. The default branch carries raw octets,
// which in Binds means the text (0x04) and the address (0x40).
IPmcAsnValue* OursOf(const netsnmpref::VarBind& b) {
    switch (b.type) {
        case NT::kInteger:
            return pmc_create_asn_value(static_cast<LONG>(b.number), NT::kInteger, nullptr);
        case NT::kCounter32:
        case NT::kGauge32:
        case NT::kTimeTicks:
            // ULONG holds the full range of these types, up to the 4294967295 used for TimeTicks;
            // LONG would turn it into -1.
            return pmc_create_asn_value(static_cast<ULONG>(b.number),
                                        static_cast<NT::EAsnType>(b.type), nullptr);
        case NT::kCounter64:
            // High half first, then low: 0x8000000000000001 is passed as 0x80000000 and 1.
            return pmc_create_asn_counter_64(static_cast<ULONG>(b.number64 >> 32),
                                             static_cast<ULONG>(b.number64 & 0xFFFFFFFF), nullptr);
        case NT::kObjectID:
            return pmc_create_asn_value(Dotted(b.oid).c_str(), NT::kObjectID, nullptr);
        case NT::kNull:
            return nullptr;
        default: {
            IPmcAsnValue* value = pmc_create_asn_value(static_cast<NT::EAsnType>(b.type), nullptr);
            value->set_octets(b.bytes.data(), static_cast<unsigned>(b.bytes.size()));
            return value;
        }
    }
}

// One var bind of every value type, at values where encodings differ most (sign bits, the
// largest numbers and sub-identifiers).
std::vector<netsnmpref::VarBind> Binds() {
    const std::string text = "Toner cartridge, black";
    // The size has to cover the highest index assigned below. Element 0 is also used alone by the
    // trap test.
    std::vector<netsnmpref::VarBind> binds(10);
    binds[0] = {{1, 3, 6, 1, 2, 1, 1, 1, 0}, 0x04, 0, 0, Bytes(text.begin(), text.end()), {}};
    // A negative INTEGER takes the shortest two's complement form, here the three bytes FC F2 C0.
    binds[1] = {{1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5, 1}, 0x02, -200000, 0, {}, {}};
    // 128 needs two bytes, 00 80, since a lone 80 would mean -128.
    binds[2] = {{1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5, 2}, 0x02, 128, 0, {}, {}};
    // Unsigned types still follow the INTEGER rules, so a set top bit costs a leading zero: 00 80
    // 00 00 00, five bytes for a 32-bit number.
    binds[3] = {{1, 3, 6, 1, 2, 1, 43, 10, 2, 1, 4, 1, 1}, 0x41, 0x80000000, 0, {}, {}};
    binds[4] = {{1, 3, 6, 1, 2, 1, 1, 3, 0}, 0x43, 4294967295, 0, {}, {}};
    // 100000000 is 05 F5 E1 00; its top bit is clear, so four bytes are enough.
    binds[5] = {{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1}, 0x42, 100000000, 0, {}, {}};
    // Sub-identifiers are written in groups of seven bits: 99999 is 6, 13, 31 in base 128 and
    // becomes 86 8D 1F.
    binds[6] = {{1, 3, 6, 1, 2, 1, 1, 2, 0}, 0x06, 0, 0, {}, {1, 3, 6, 1, 4, 1, 99999, 1, 2}};
    binds[7] = {{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 1, 2, 3}, 0x40, 0, 0, {10, 1, 2, 3}, {}};
    // With the top bit set, a 64-bit counter takes nine content bytes.
    binds[8] = {{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6, 1}, 0x46, 0, 0x8000000000000001, {}, {}};
    // The largest 32-bit sub-identifier takes five bytes, 8F FF FF FF 7F, and the NULL value has
    // no content.
    binds[9] = {{1, 3, 6, 1, 4, 1, 99999, 4294967295u}, 0x05, 0, 0, {}, {}};
    return binds;
}

TEST(NetSnmpInterop, MessagesAreEqualByteForByteAndDecodeBothWays) {
    // These are the numbers sent in the message: 0 is SNMPv1 and 1 is SNMPv2c.
    for (long version : {0L, 1L}) {
        SCOPED_TRACE(version);
        netsnmpref::Message theirs;
        theirs.command = NPmcPdu::kResponseTag;
        theirs.version = version;
        theirs.community = "public";
        theirs.id = 0x12345678;
        theirs.binds = Binds();
        const Bytes built = netsnmpref::Build(theirs);
        ASSERT_FALSE(built.empty());

        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(NPmcPdu::kResponse);
        pdu->set_request_id(0x12345678);
        // The order has to be that of theirs.binds, or the byte comparison fails.
        for (const auto& b : theirs.binds)
            pdu->add_var_bind(NewOid(Dotted(b.name).c_str()), OursOf(b));
        auto target = Target(static_cast<int>(version), "public", 1472);
        Own<IPmcRawPacket> raw(pms_create_raw_packet(nullptr));
        ASSERT_EQ(pms_get_snmp_translator()->encode(pdu.get(), target.get(), raw.get(), nullptr),
                  NPmcResult::kSuccess);
        const Bytes ours = BytesOf(raw.get());
        EXPECT_EQ(ours, built);

        // net-snmp reads ours as it was built.
        netsnmpref::Message parsed;
        ASSERT_TRUE(netsnmpref::Parse(ours, &parsed));
        EXPECT_EQ(parsed.command, NPmcPdu::kResponseTag);
        EXPECT_EQ(parsed.id, 0x12345678);
        EXPECT_EQ(parsed.community, "public");
        // Fatal on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(parsed.binds.size(), theirs.binds.size());
        for (std::size_t i = 0; i < parsed.binds.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& got = parsed.binds[i];
            const auto& sent = theirs.binds[i];
            EXPECT_EQ(got.name, sent.name);
            EXPECT_EQ(got.type, sent.type);
            // All value fields can be compared whatever the type: those a type does not use keep
            // their defaults on both sides.
            EXPECT_EQ(got.number, sent.number);
            EXPECT_EQ(got.number64, sent.number64);
            EXPECT_EQ(got.bytes, sent.bytes);
            EXPECT_EQ(got.oid, sent.oid);
        }

        // Ours reads net-snmp's into what it was built from.
        Own<IPmcPdu> back(pms_create_pdu(nullptr));
        // Starts without a version or community, so the checks below show that decode filled them
        // in.
        auto into = Target(NPmcSnmpTarget::kUnset, nullptr);
        auto builtRaw = RawOf(built);
        ASSERT_EQ(pms_get_snmp_translator()->decode(builtRaw.get(), back.get(), into.get(), 0),
                  NPmcResult::kSuccess);
        EXPECT_TRUE(back->matches(pdu.get()));
        EXPECT_STREQ(CommunityOf(into.get()), "public");
        EXPECT_EQ(into->get_version(), version);
    }
}

// A version-1 trap has its own header: enterprise, generic and specific numbers and a time, with
// no request id. The version stays at its default of 0.
TEST(NetSnmpInterop, VersionOneTrapsAreEqualAndDecodeBothWays) {
    netsnmpref::Message trap;
    trap.command = NPmcPdu::kTrapTag;
    trap.community = "public";
    trap.enterprise = {1, 3, 6, 1, 4, 1, 99999};
    trap.generic = 6;
    trap.specific = 17;
    trap.time = 1234;
    trap.binds = {Binds()[0]};
    const Bytes built = netsnmpref::Build(trap);
    ASSERT_FALSE(built.empty());

    Own<IPmcSnmpPacket> packet(pms_create_snmp_packet(nullptr));
    auto raw = RawOf(built);
    ASSERT_EQ(pms_get_snmp_translator()->decode(raw.get(), packet.get(), 0), NPmcResult::kSuccess);
    // Generic 6 means enterprise-specific, and then the trap OID is the enterprise, a 0 and the
    // specific number: 1.3.6.1.4.1.99999 with 17 gives 1.3.6.1.4.1.99999.0.17.
    EXPECT_EQ(OidText(packet->get_pdu()->get_trap_oid()), "1.3.6.1.4.1.99999.0.17");
    packet->get_target()->set_max_size(1472);
    Own<IPmcRawPacket> out(pms_create_raw_packet(nullptr));
    ASSERT_EQ(pms_get_snmp_translator()->encode(packet.get(), out.get(), nullptr),
              NPmcResult::kSuccess);
    const Bytes ours = BytesOf(out.get());
    // Encoding has to split that trap OID into enterprise, generic and specific numbers again to
    // reach the same bytes.
    EXPECT_EQ(ours, built);
    netsnmpref::Message parsed;
    ASSERT_TRUE(netsnmpref::Parse(ours, &parsed));
    EXPECT_EQ(parsed.enterprise, trap.enterprise);
    EXPECT_EQ(parsed.generic, 6);
    EXPECT_EQ(parsed.specific, 17);
    EXPECT_EQ(parsed.time, 1234u);
}

}  // namespace
