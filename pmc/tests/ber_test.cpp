// The BER translator: messages encode to the bytes the SNMP encoding rules give (built here by
// hand, or taken from the examples of the message format), decode back, and every malformed or
// out-of-limit message is refused with its log line.
#include <gtest/gtest.h>

#include <string>

#include "snmp_test_support.h"

namespace {

using namespace pmctest;
using NPmcResult::ECode;
namespace NT = NPmcAsnValue;

// The hand-built messages name this same object as SysOid(1). Its BER content is 2B 06 01 02 01 01
// 01 00, where 0x2B packs the first two numbers as 1 * 40 + 3.
constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";

// Each test gets a fresh fixture whose `log` collects the SNMP log lines written while the test
// runs.
class Ber : public ::testing::Test {
  protected:
    void SetUp() override { CaptureSnmpLog(&log); }
    // The log manager was given the address of `log`, so it is reset here, before the fixture and
    // that member are destroyed.
    void TearDown() override { pmc_get_log_manager()->reset(); }

    // Encodes `pdu` for `target`; the bytes, or empty with the code in `code`.
    Bytes Encode(IPmcPdu* pdu, IPmcSnmpTarget* target, ECode* code = nullptr,
                 unsigned* fitted = nullptr) {
        // A new packet for each call keeps bytes of an earlier encode out of the result.
        Own<IPmcRawPacket> raw(pms_create_raw_packet(nullptr));
        ECode result = pms_get_snmp_translator()->encode(pdu, target, raw.get(), fitted);
        if (code) *code = result;
        // A failed encode gives empty bytes, so a test that compares with a real message also
        // fails when it did not ask for the code.
        return result == NPmcResult::kSuccess ? BytesOf(raw.get()) : Bytes{};
    }

    // Both `pdu` and `target` are outputs: the message's version and community land in `target`,
    // which is why callers pass one made with kUnset and no community.
    ECode Decode(const Bytes& bytes, IPmcPdu* pdu, IPmcSnmpTarget* target) {
        auto raw = RawOf(bytes);
        return pms_get_snmp_translator()->decode(raw.get(), pdu, target, 0);
    }

    LogLines log;
};

TEST_F(Ber, GetRequestEncodesToTheBytesOfTheExampleAndDecodesBack) {
    auto target = Target(NPmcSnmpTarget::kV1, "abc");
    auto pdu = RequestPdu(NPmcPdu::kGetRequest, {kSysDescr});
    // The id is part of the compared bytes, so it is pinned to 0, which encodes as 02 01 00.
    pdu->set_request_id(0);
    unsigned fitted = 0;
    ECode code;
    // Reading the lengths from outside in: 0x23 covers the 35 bytes after the first two, 0x19 the
    // 25 bytes of the PDU, 0x0E the var bind list, and 0x0C its single var bind of a 10-byte
    // identifier and a 2-byte NULL. Version 1 travels as the number 0.
    const Bytes expected = {0x30, 0x23, 0x02, 0x01, 0x00, 0x04, 0x03, 0x61, 0x62, 0x63,
                            0xA0, 0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01,
                            0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01,
                            0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    EXPECT_EQ(Encode(pdu.get(), target.get(), &code, &fitted), expected);
    EXPECT_EQ(code, NPmcResult::kSuccess);
    EXPECT_EQ(fitted, 1u);

    Own<IPmcPdu> back(pms_create_pdu(nullptr));
    auto into = Target(NPmcSnmpTarget::kUnset, nullptr);
    // The decoder is fed the hand-written bytes, not the encoder's output, so an error shared by
    // both directions can't cancel itself out.
    ASSERT_EQ(Decode(expected, back.get(), into.get()), NPmcResult::kSuccess);
    EXPECT_TRUE(back->matches(pdu.get()));
    EXPECT_EQ(into->get_version(), NPmcSnmpTarget::kV1);
    EXPECT_STREQ(CommunityOf(into.get()), "abc");
    EXPECT_EQ(back->get_var_bind_list()->get_at(0)->get_value()->get_type(), NT::kNull);
}

// A decoded var bind's identifier is its own object: detached, it outlives the packet, and a
// var bind given another identifier lets the decoded one go.
TEST_F(Ber, DecodedIdentifiersLiveOnTheirOwn) {
    // The leading 1 is the version number on the wire and means v2c; version 1 is 0. The four
    // numbers given to Pdu are the tag, request id, error status and error index.
    const Bytes message =
        Message(1, "public",
                Pdu(NPmcPdu::kResponseTag, 7, 0, 0,
                    Cat({VarBind(SysOid(1), {0x05, 0x00}), VarBind(SysOid(2), {0x05, 0x00})})));
    Own<IPmcPdu> back(pms_create_pdu(nullptr));
    auto into = Target(NPmcSnmpTarget::kUnset, nullptr);
    ASSERT_EQ(Decode(message, back.get(), into.get()), NPmcResult::kSuccess);
    IPmcVarBindList* list = back->get_var_bind_list();
    ASSERT_EQ(list->size(), 2u);
    IPmcAsnObjectID* first = nullptr;
    // Only the identifier is asked for; the null second argument leaves the value with the var
    // bind. From here on the test owns `first`.
    list->get_at(0)->detach(&first, nullptr);
    list->get_at(1)->set_oid(NewOid("1.3.6.1.2.1.1.5.0"));
    // The PDU goes before `first` is read, so an identifier that still pointed into the PDU's
    // storage would show up here, above all under a memory checker.
    back.reset();
    ASSERT_NE(first, nullptr);
    unsigned length = 0;
    // For an identifier the octets are its dotted text, not its BER bytes, and the length is used
    // instead of relying on a terminator.
    const unsigned char* text = first->get_octets(&length, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), "1.3.6.1.2.1.1.1.0");
    first->destroy();
}

// A long message's decoded var binds, identifiers and values are each their own objects:
// detached, replaced or removed one by one, each lives and goes on its own, and a message read
// into them later takes what it can and drops the rest.
TEST_F(Ber, DecodedVarBindsAndValuesLiveOnTheirOwn) {
    constexpr unsigned kCount = 150;
    // The column is written as one raw byte of an identifier, so it must stay below 0x80, where a
    // set top bit would mean that more bytes follow. Columns repeat after 100 var binds: number
    // 149 has column 49.
    const auto column = [](unsigned i) { return static_cast<std::uint8_t>(i % 100); };
    Bytes varBinds;
    for (unsigned i = 0; i < kCount; ++i) {
        const Bytes value = i % 3 == 0   ? Tlv(0x04, Str("v" + std::to_string(i)))
                            : i % 3 == 1 ? Int(static_cast<std::int32_t>(i))
                                         : Tlv(0x06, {0x2B, 0x06, column(i)});
        varBinds = Cat({varBinds, VarBind(SysOid(column(i)), value)});
    }
    const auto octetsOf = [](const IPmcAsnValue* value) {
        unsigned length = 0;
        const unsigned char* bytes = value->get_octets(&length, nullptr);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    };
    Own<IPmcPdu> back(pms_create_pdu(nullptr));
    auto into = Target(NPmcSnmpTarget::kUnset, nullptr);
    ASSERT_EQ(Decode(Message(1, "public", Pdu(NPmcPdu::kResponseTag, 7, 0, 0, varBinds)),
                     back.get(), into.get()),
              NPmcResult::kSuccess);
    // The list pointer is borrowed from the PDU and is used again after the second decode, so it
    // is valid only until back.reset().
    IPmcVarBindList* list = back->get_var_bind_list();
    ASSERT_EQ(list->size(), kCount);
    for (unsigned i = 0; i < kCount; ++i) {
        // The trace adds the index to a failure message, which would otherwise not tell which of
        // the 150 var binds was wrong.
        SCOPED_TRACE(i);
        const IPmcVarBind* varBind = list->get_at(i);
        const std::string n = std::to_string(column(i));
        EXPECT_EQ(OidText(varBind->get_oid()), "1.3.6.1.2.1.1." + n + ".0");
        const IPmcAsnValue* value = varBind->get_value();
        if (i % 3 == 0) {
            ASSERT_EQ(value->get_type(), NT::kOctetString);
            EXPECT_EQ(octetsOf(value), "v" + std::to_string(i));
        } else if (i % 3 == 1) {
            ASSERT_EQ(value->get_type(), NT::kInteger);
            EXPECT_EQ(value->get_long(nullptr), static_cast<LONG>(i));
        } else {
            ASSERT_EQ(value->get_type(), NT::kObjectID);
            EXPECT_EQ(octetsOf(value), "1.3.6." + n);
        }
    }

    IPmcAsnValue* firstValue = nullptr;
    IPmcAsnValue* lateValue = nullptr;
    IPmcAsnObjectID* lastOid = nullptr;
    // The indexes pick known contents: 0 and 120 are multiples of 3 and hold the strings "v0" and
    // "v120", while the last var bind, 149, has the identifier ending in 49.0.
    list->get_at(0)->detach(nullptr, &firstValue);
    list->get_at(120)->detach(nullptr, &lateValue);
    list->get_at(kCount - 1)->detach(&lastOid, nullptr);
    // The new value belongs to the var bind from here on; the test never destroys it. The decoded
    // INTEGER 1 it replaces has to be released by the var bind.
    list->get_at(1)->set_value(pmc_create_asn_value(LONG{-5}, NT::kInteger, nullptr));
    list->get_at(2)->set_oid(NewOid("1.3.6.1.2.1.1.5.0"));
    IPmcVarBind* removed = nullptr;
    // Removal comes after the steps that address var binds by index, so 120 and 149 still mean the
    // ones built in the loop. Var bind 70 holds the INTEGER 70, since 70 % 3 is 1, and passes
    // whole to the test.
    ASSERT_EQ(list->remove_at(70, &removed), NPmcResult::kSuccess);

    // Read again: the first var bind's value changes type; the other var binds go.
    const Bytes shorter = Cat({VarBind(SysOid(9), Int(9)), VarBind(SysOid(8), {0x05, 0x00})});
    ASSERT_EQ(Decode(Message(1, "public", Pdu(NPmcPdu::kResponseTag, 8, 0, 0, shorter)), back.get(),
                     into.get()),
              NPmcResult::kSuccess);
    // The list held 149 var binds before this decode and must shrink to the two in the message.
    // The first had lost its value to detach and now has to hold the INTEGER 9.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(OidText(list->get_at(0)->get_oid()), "1.3.6.1.2.1.1.9.0");
    EXPECT_EQ(list->get_at(0)->get_value()->get_long(nullptr), 9);
    EXPECT_EQ(list->get_at(1)->get_value()->get_type(), NT::kNull);
    // With the PDU gone, the four objects read below must stand entirely on their own, after both
    // the second decode and the destruction of their former owner.
    back.reset();

    EXPECT_EQ(octetsOf(firstValue), "v0");
    EXPECT_EQ(octetsOf(lateValue), "v120");
    EXPECT_EQ(OidText(lastOid), "1.3.6.1.2.1.1.49.0");
    EXPECT_EQ(OidText(removed->get_oid()), "1.3.6.1.2.1.1.70.0");
    EXPECT_EQ(removed->get_value()->get_long(nullptr), 70);
    // Detached and removed objects belong to the test, one destroy each. Destroying the removed
    // var bind also covers the identifier and value still inside it.
    firstValue->destroy();
    removed->destroy();
    lastOid->destroy();
    lateValue->destroy();
}

// Each value in a var bind of sysDescr: its element as the rules give it, and the same value
// after a round trip.
TEST_F(Ber, ValuesEncodeToTheirElementsAndDecodeBack) {
    // Builds string-like values from raw bytes with an explicit length, so contents such as 9F 78,
    // or none at all, need no text form.
    auto octets = [](NT::EAsnType type, const Bytes& bytes) {
        IPmcAsnValue* value = pmc_create_asn_value(type, nullptr);
        value->set_octets(bytes.data(), static_cast<unsigned>(bytes.size()));
        return value;
    };
    // These two lengths step through the long form of a BER length: up to 127 fits in one byte,
    // 200 needs 81 C8, and 300, which is 0x012C, needs 82 01 2C.
    const Bytes x200(200, 'x');
    const Bytes x300(300, 'y');
    // Numbers take the fewest bytes that keep their sign. 128 is 00 80, because 80 alone would
    // read as -128, and an unsigned value with its top bit set likewise gains a leading 0, making
    // five bytes for 32 bits and nine for 64. Counter64 is created from its high word, then its
    // low word. Identifier 2.999 starts with 2 * 40 + 999 = 1079, which is 8 * 128 + 55 and so 88
    // 37.
    struct Case {
        const char* name;
        IPmcAsnValue* value;
        Bytes element;
    } cases[] = {
        {"INTEGER 128",
         pmc_create_asn_value(LONG{128}, NT::kInteger, nullptr),
         {0x02, 0x02, 0x00, 0x80}},
        {"INTEGER -32768",
         pmc_create_asn_value(LONG{-32768}, NT::kInteger, nullptr),
         {0x02, 0x02, 0x80, 0x00}},
        {"INTEGER 0", pmc_create_asn_value(LONG{0}, NT::kInteger, nullptr), {0x02, 0x01, 0x00}},
        {"INTEGER -1", pmc_create_asn_value(LONG{-1}, NT::kInteger, nullptr), {0x02, 0x01, 0xFF}},
        {"INTEGER max",
         pmc_create_asn_value(LONG{0x7FFFFFFF}, NT::kInteger, nullptr),
         {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"INTEGER min",
         pmc_create_asn_value(LONG{-0x7FFFFFFF - 1}, NT::kInteger, nullptr),
         {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {"Counter32 top bit",
         pmc_create_asn_value(ULONG{0x80000000}, NT::kCounter32, nullptr),
         {0x41, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}},
        {"Gauge32 0", pmc_create_asn_value(ULONG{0}, NT::kGauge32, nullptr), {0x42, 0x01, 0x00}},
        {"Gauge32 127",
         pmc_create_asn_value(ULONG{127}, NT::kGauge32, nullptr),
         {0x42, 0x01, 0x7F}},
        {"TimeTicks max",
         pmc_create_asn_value(ULONG{0xFFFFFFFF}, NT::kTimeTicks, nullptr),
         {0x43, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Counter64 2^32",
         pmc_create_asn_counter_64(1, 0, nullptr),
         {0x46, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"Counter64 max",
         pmc_create_asn_counter_64(0xFFFFFFFF, 0xFFFFFFFF, nullptr),
         {0x46, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Counter64 0", pmc_create_asn_counter_64(0, 0, nullptr), {0x46, 0x01, 0x00}},
        {"OCTET STRING empty", octets(NT::kOctetString, {}), {0x04, 0x00}},
        {"OCTET STRING 200", octets(NT::kOctetString, x200), Cat({{0x04, 0x81, 0xC8}, x200})},
        {"OCTET STRING 300", octets(NT::kOctetString, x300), Cat({{0x04, 0x82, 0x01, 0x2C}, x300})},
        {"Opaque", octets(NT::kOpaque, {0x9F, 0x78}), {0x44, 0x02, 0x9F, 0x78}},
        {"IpAddress",
         pmc_create_asn_value("10.1.2.3", NT::kIpAddress, nullptr),
         {0x40, 0x04, 0x0A, 0x01, 0x02, 0x03}},
        {"OID largest sub-identifier",
         pmc_create_asn_value("1.3.6.1.4.1.4294967295", NT::kObjectID, nullptr),
         {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"OID 2.999",
         pmc_create_asn_value("2.999", NT::kObjectID, nullptr),
         {0x06, 0x02, 0x88, 0x37}},
        {"OID empty", pmc_create_asn_value(NT::kObjectID, nullptr), {0x06, 0x00}},
        {"NULL", pmc_create_asn_value(NT::kNull, nullptr), {0x05, 0x00}},
        {"noSuchObject", pmc_create_asn_value(NT::kNoSuchObject, nullptr), {0x80, 0x00}},
        {"noSuchInstance", pmc_create_asn_value(NT::kNoSuchInstance, nullptr), {0x81, 0x00}},
        {"endOfMibView", pmc_create_asn_value(NT::kEndOfMibView, nullptr), {0x82, 0x00}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.value, nullptr);
        // The maximum size leaves room for the longest case, the 300-byte string, so no case fails
        // for lack of space.
        auto target = Target(NPmcSnmpTarget::kV2c, "public", 2048);
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(NPmcPdu::kResponse);
        pdu->set_request_id(7);
        // The PDU takes over the value here. c.value stays readable until `pdu` goes at the end of
        // the loop body, which the comparison after the decode needs.
        pdu->add_var_bind(NewOid(kSysDescr), c.value);
        EXPECT_EQ(Encode(pdu.get(), target.get()),
                  Message(1, "public",
                          Pdu(NPmcPdu::kResponseTag, 7, 0, 0, VarBind(SysOid(1), c.element))));

        // The decode starts from the hand-built message, so it is checked even in a case where the
        // encoder's bytes differ.
        Own<IPmcPdu> back(pms_create_pdu(nullptr));
        auto into = Target(NPmcSnmpTarget::kUnset, nullptr);
        ASSERT_EQ(
            Decode(Message(1, "public",
                           Pdu(NPmcPdu::kResponseTag, 7, 0, 0, VarBind(SysOid(1), c.element))),
                   back.get(), into.get()),
            NPmcResult::kSuccess);
        EXPECT_TRUE(back->get_var_bind_list()->get_at(0)->get_value()->equals(c.value));
    }
}

// Identifier texts are taken unchecked by set_text, so the encoder is their last check.
TEST_F(Ber, EncodesOnlyIdentifierTextsWithABerForm) {
    // Thirty of the largest sub-identifier: a text longer than most, of five bytes each.
    std::string longText = "1.3";
    // 0x2B stands for "1.3", and each round adds 4294967295 in base 128, 8F FF FF FF 7F. The
    // content grows to 1 + 30 * 5 = 151 bytes, which also pushes its length into the long form.
    Bytes longContent = {0x2B};
    for (int i = 0; i < 30; ++i) {
        longText += ".4294967295";
        longContent.insert(longContent.end(), {0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    }
    // The first number is at most 2, and the second is below 40 after a 0 or 1. The two are packed
    // into one 32-bit sub-identifier, so 2.4294967215 is the largest (80 + 4294967215 =
    // 4294967295) and one more is refused. Each number may have up to ten digits, leading zeros
    // included, so eleven digits fail even for the value 9. Empty parts, stray characters and a
    // trailing dot fail too. A good text ends the table, so a run of refusals must not disturb the
    // next encode.
    const struct {
        std::string text;
        Bytes element;  // empty: refused
    } cases[] = {
        {"0.0", {0x06, 0x01, 0x00}},
        {"1.39.4294967295", {0x06, 0x06, 0x4F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"2.4294967215", {0x06, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"1.3.0000000009", {0x06, 0x02, 0x2B, 0x09}},
        {"1.3.6.1.127.128.9", {0x06, 0x07, 0x2B, 0x06, 0x01, 0x7F, 0x81, 0x00, 0x09}},
        {"1.3.43.05.99.7", {0x06, 0x05, 0x2B, 0x2B, 0x05, 0x63, 0x07}},
        {"1.3.6.43", {0x06, 0x03, 0x2B, 0x06, 0x2B}},
        {longText, Tlv(0x06, longContent)},
        {longText + ".", {}},
        {"2.4294967216", {}},
        {"1.40", {}},
        {"3.1", {}},
        {"1.3.4294967296", {}},
        {"1.3.00000000009", {}},
        {"1.3.", {}},
        {".1.3", {}},
        {"1..3", {}},
        {"1.3.a", {}},
        {"x.3", {}},
        {"1.3 ", {}},
        {"1.3.6.1.", {}},
        {"1.3.x.1", {}},
        {"1.3.6..1", {}},
        {"1.3.6.-.1", {}},
        {"1.3.4x.1", {}},
        {"1.3.6.43.", {}},
        {"1.3.6.4", {0x06, 0x03, 0x2B, 0x06, 0x04}},
    };
    auto target = Target(NPmcSnmpTarget::kV2c, "public", 2048);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IPmcAsnValue* value = pmc_create_asn_value(NT::kObjectID, nullptr);
        ASSERT_NE(value, nullptr);
        // Malformed texts must be accepted here; if set_text refused one, the case would never
        // reach the encoder.
        ASSERT_EQ(value->set_text(c.text.c_str()), NPmcResult::kSuccess);
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(NPmcPdu::kResponse);
        pdu->set_request_id(7);
        // The text under test is the var bind's value, while its name is a good identifier, so a
        // refusal can only come from the value.
        pdu->add_var_bind(NewOid(kSysDescr), value);
        ECode code;
        const Bytes bytes = Encode(pdu.get(), target.get(), &code);
        if (c.element.empty()) {
            EXPECT_EQ(code, NPmcResult::kInvalidArgument);
        } else {
            EXPECT_EQ(bytes,
                      Message(1, "public",
                              Pdu(NPmcPdu::kResponseTag, 7, 0, 0, VarBind(SysOid(1), c.element))));
        }
    }
}

TEST_F(Ber, EncodingFailuresAnswerTheirCodes) {
    auto target = Target(NPmcSnmpTarget::kV1, "abc");
    ECode code;
    // BER packs the first two numbers of an identifier into one, so an identifier with a single
    // number has no encoding.
    auto one = RequestPdu(NPmcPdu::kGetRequest, {"1"});
    Encode(one.get(), target.get(), &code);
    EXPECT_EQ(code, NPmcResult::kInvalidArgument);
    EXPECT_TRUE(log.has("encode error:oid size is 1."));

    Own<IPmcPdu> udp(pms_create_pdu(nullptr));
    udp->set_type(NPmcPdu::kSetRequest);
    // The type exists as a value but has no element in a message, so the answer is kNotSupported
    // and not kInvalidArgument.
    udp->add_var_bind(NewOid(kSysDescr), pmc_create_asn_value(NT::kUdpAddress, nullptr));
    Encode(udp.get(), target.get(), &code);
    EXPECT_EQ(code, NPmcResult::kNotSupported);

    // A PDU whose type was never set gives the encoder no tag to write.
    Own<IPmcPdu> noType(pms_create_pdu(nullptr));
    Encode(noType.get(), target.get(), &code);
    EXPECT_EQ(code, NPmcResult::kInvalidArgument);

    Own<IPmcRawPacket> raw(pms_create_raw_packet(nullptr));
    // This is the overload that takes a whole packet in place of a PDU and a target; a null packet
    // is answered with a code.
    EXPECT_EQ(pms_get_snmp_translator()->encode(nullptr, raw.get(), nullptr),
              NPmcResult::kInvalidArgument);
}

// Three var binds of 14 bytes each make a message of 65 bytes; the var binds are written last
// first, so a smaller buffer holds the last ones.
TEST_F(Ber, AMessageOverTheMaximumSizeSaysHowManyVarBindsFitted) {
    // A message of 65 bytes is 42 for the var binds and 23 for everything around them. At 64 all
    // three var binds fit and only the outer parts don't, so the count is still 3. At 30 there is
    // room for two (28 bytes), and at 13 not even one fits.
    struct Case {
        unsigned maxSize;
        ECode code;
        unsigned fitted;
    } cases[] = {{65, NPmcResult::kSuccess, 3},
                 {64, NPmcResult::kRequestTooBig, 3},
                 {30, NPmcResult::kRequestTooBig, 2},
                 {13, NPmcResult::kRequestTooBig, 0},
                 {0, NPmcResult::kRequestTooBig, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize);
        auto target = Target(NPmcSnmpTarget::kV1, "abc", c.maxSize);
        auto pdu =
            RequestPdu(NPmcPdu::kGetRequest, {kSysDescr, "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"});
        ECode code;
        // The start value matches no expected count, so an encoder that leaves `fitted` untouched
        // on failure is caught, even where the answer is 0.
        unsigned fitted = 99;
        Bytes bytes = Encode(pdu.get(), target.get(), &code, &fitted);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(fitted, c.fitted);
        if (c.code == NPmcResult::kSuccess) {
            EXPECT_EQ(bytes.size(), 65u);
        }
    }
}

// Malformed and out-of-limit messages: each fails with its code and, where the message format
// names one, its line in the log.
TEST_F(Ber, MalformedMessagesAreRefusedWithTheirLogLines) {
    const Bytes name = SysOid(1);
    // Wraps var bind bytes in a response that is correct in all other respects, so that the
    // damaged part alone decides the outcome.
    auto response = [&](const Bytes& varBinds) {
        return Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 1, 0, 0, varBinds));
    };
    auto withValue = [&](const Bytes& value) { return response(VarBind(name, value)); };
    Bytes good = withValue({0x05, 0x00});
    Bytes longer = good;
    // The message is shorter than 128 bytes, so byte 1 is its whole outer length. Raising it by
    // one, from 35 to 36, claims a byte that isn't there.
    longer[1] += 1;
    // The two extra bytes lie after the PDU but inside the outer sequence, whose length counts
    // them. The message as a whole is consistent and only the PDU ends too early.
    Bytes pduShort = Message(
        0, "abc",
        Cat({Pdu(NPmcPdu::kResponseTag, 1, 0, 0, VarBind(name, {0x05, 0x00})), Bytes{0x05, 0x00}}));
    // The same two bytes one level deeper: the PDU's length covers them, but the var bind list
    // ends before them.
    Bytes listShort = Message(
        0, "abc",
        Tlv(NPmcPdu::kResponseTag,
            Cat({Int(1), Int(0), Int(0), Tlv(NPmcBer::kSequence, VarBind(name, {0x05, 0x00})),
                 Bytes{0x05, 0x00}})));
    // A null `line` means that only the code is checked. Several cases sit one step past a limit:
    // 90 80 80 80 00 is 2^32 as a sub-identifier, and Counter32 01 00 00 00 00 is 2^32 as well.
    // INTEGER 00 FF FF FF FF is refused for its fifth byte, though the same content is a valid
    // Counter32. 2B 86 ends on a byte whose top bit promises another. Messages that are well
    // formed but of a kind not handled answer kNotSupported instead of kDecodeError.
    struct Case {
        const char* name;
        Bytes bytes;
        ECode code;
        const char* line;
    } cases[] = {
        {"not a sequence", Cat({{0x31}, Bytes(good.begin() + 1, good.end())}),
         NPmcResult::kDecodeError, nullptr},
        {"indefinite length", Cat({{0x30, 0x80}, Bytes(good.begin() + 2, good.end())}),
         NPmcResult::kDecodeError, nullptr},
        {"five length bytes",
         Cat({{0x30, 0x85, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(good.size() - 2)},
              Bytes(good.begin() + 2, good.end())}),
         NPmcResult::kDecodeError, nullptr},
        {"cut short", longer, NPmcResult::kDecodeError,
         "decode error: lack of received packet. can't go on decoding any more."},
        {"version 2", Message(2, "abc", Pdu(NPmcPdu::kResponseTag, 1, 0, 0, {})),
         NPmcResult::kDecodeError, "decode error: unsupported snmp version."},
        {"version of five bytes",
         Tlv(NPmcBer::kSequence, Cat({{0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
                                      Tlv(0x04, Str("abc")),
                                      Pdu(NPmcPdu::kResponseTag, 1, 0, 0, {})})),
         NPmcResult::kDecodeError, nullptr},
        {"community with a NUL",
         Message(0, std::string("ab\0c", 4), Pdu(NPmcPdu::kResponseTag, 1, 0, 0, {})),
         NPmcResult::kDecodeError, nullptr},
        {"unknown PDU", Message(0, "abc", Pdu(0xA9, 1, 0, 0, {})), NPmcResult::kDecodeError,
         "decode error: unknown pdu type."},
        {"PDU short of the message", pduShort, NPmcResult::kDecodeError,
         "decode error: pdu length is wrong."},
        {"error status 19", Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 1, 19, 0, {})),
         NPmcResult::kDecodeError, "decode error: error_status's value is wrong."},
        {"error status -1", Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 1, -1, 0, {})),
         NPmcResult::kDecodeError, "decode error: error_status's value is wrong."},
        {"list short of the PDU", listShort, NPmcResult::kDecodeError,
         "decode error: length of var bind list is wrong."},
        {"unknown value type", withValue({0x47, 0x00}), NPmcResult::kDecodeError,
         "decode error: unknown asn type."},
        {"var bind longer than its parts",
         response(Tlv(NPmcBer::kSequence, Cat({name, {0x05, 0x00, 0x05, 0x00}}))),
         NPmcResult::kDecodeError, "decode error: length of var bind is wrong."},
        {"var bind without value", response(Tlv(NPmcBer::kSequence, name)),
         NPmcResult::kDecodeError, "decode error: length of var bind is wrong."},
        {"value past its var bind",
         response(Tlv(NPmcBer::kSequence, Cat({name, {0x04, 0x05, 0x41}}))),
         NPmcResult::kDecodeError, nullptr},
        {"sub-identifier cut", response(VarBind({0x06, 0x02, 0x2B, 0x86}, {0x05, 0x00})),
         NPmcResult::kDecodeError, "decode error. oid format is wrong."},
        {"sub-identifier of six bytes",
         response(VarBind({0x06, 0x07, 0x2B, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, {0x05, 0x00})),
         NPmcResult::kDecodeError, nullptr},
        {"sub-identifier 2^32",
         response(VarBind({0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}, {0x05, 0x00})),
         NPmcResult::kDecodeError, nullptr},
        // BER gives each number one form: a leading 0x80 pads it, and 2B 80 01 would read
        // as 1.3.1 and encode back as 2B 01.
        {"sub-identifier led by 0x80",
         response(VarBind({0x06, 0x03, 0x2B, 0x80, 0x01}, {0x05, 0x00})), NPmcResult::kDecodeError,
         nullptr},
        {"first sub-identifier led by 0x80",
         response(VarBind({0x06, 0x03, 0x80, 0x2B, 0x06}, {0x05, 0x00})), NPmcResult::kDecodeError,
         nullptr},
        {"identifier value with a sub-identifier led by 0x80",
         withValue({0x06, 0x04, 0x2B, 0x06, 0x80, 0x7F}), NPmcResult::kDecodeError, nullptr},
        {"INTEGER of five bytes", withValue({0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),
         NPmcResult::kDecodeError, nullptr},
        {"Counter32 of five bytes not led by 0",
         withValue({0x41, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}), NPmcResult::kDecodeError, nullptr},
        {"Counter32 of six bytes", withValue({0x41, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}),
         NPmcResult::kDecodeError, nullptr},
        {"Counter64 of nine bytes not led by 0",
         withValue({0x46, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}), NPmcResult::kDecodeError,
         "decode error: counter64 format is wrong."},
        {"Counter64 of ten bytes", withValue({0x46, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         NPmcResult::kDecodeError, "decode error: counter64 format is wrong."},
        {"IpAddress of three bytes", withValue({0x40, 0x03, 0x0A, 0x01, 0x02}),
         NPmcResult::kDecodeError, nullptr},
        {"IpAddress of five bytes", withValue({0x40, 0x05, 0x0A, 0x01, 0x02, 0x03, 0x04}),
         NPmcResult::kDecodeError, nullptr},
        {"NULL with content", withValue({0x05, 0x01, 0x00}), NPmcResult::kDecodeError, nullptr},
        {"noSuchObject with content", withValue({0x80, 0x01, 0x00}), NPmcResult::kDecodeError,
         nullptr},
        {"SNMPv2 trap", Message(1, "abc", Pdu(NPmcPdu::kTrapV2Tag, 1, 0, 0, {})),
         NPmcResult::kNotSupported, nullptr},
        {"version-1 trap in a v2c message",
         Message(
             1, "abc",
             Tlv(NPmcPdu::kTrapTag, Cat({Tlv(0x06, {0x2B}), Tlv(0x40, {0, 0, 0, 0}), Int(6), Int(1),
                                         Tlv(0x43, {0x01}), Tlv(NPmcBer::kSequence, {})}))),
         NPmcResult::kNotSupported, nullptr},
        {"generic trap 7",
         Message(
             0, "abc",
             Tlv(NPmcPdu::kTrapTag, Cat({Tlv(0x06, {0x2B, 0x06}), Tlv(0x40, {0, 0, 0, 0}), Int(7),
                                         Int(1), Tlv(0x43, {0x01}), Tlv(NPmcBer::kSequence, {})}))),
         NPmcResult::kDecodeError, "decode error: generic trap No. > 6. "},
        {"trap agent address of two bytes",
         Message(
             0, "abc",
             Tlv(NPmcPdu::kTrapTag, Cat({Tlv(0x06, {0x2B, 0x06}), Tlv(0x40, {0, 0}), Int(6), Int(1),
                                         Tlv(0x43, {0x01}), Tlv(NPmcBer::kSequence, {})}))),
         NPmcResult::kDecodeError, nullptr},
        {"empty", Bytes{}, NPmcResult::kDecodeError, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines from the previous case are dropped, since several cases expect the same text and
        // an old line would satisfy the check.
        log.clear();
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        auto target = Target(NPmcSnmpTarget::kUnset, nullptr);
        EXPECT_EQ(Decode(c.bytes, pdu.get(), target.get()), c.code);
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.line;
        }
    }
}

// The limits' own edges decode: a five-byte unsigned number led by 0, a nine-byte Counter64
// led by 0, the largest sub-identifier and the first sub-identifier above 80.
TEST_F(Ber, ValuesAtTheLimitsDecode) {
    const Bytes name = SysOid(1);
    // The counterparts of the refused cases. FF 00 00 00 00 00 00 01 is 255 * 2^56 + 1 =
    // 18374686479671623681. The byte 0x58 is 88, and from 80 upwards the first number is 2, so it
    // reads as 2.8. One byte 80 is sign-extended to -128, and an INTEGER with no content bytes
    // reads as 0.
    struct Case {
        const char* name;
        Bytes varBind;
        std::string text;
    } cases[] = {
        {"Counter32", VarBind(name, {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
        {"Counter64", VarBind(name, {0x46, 0x09, 0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0x01}),
         "18374686479671623681"},
        {"sub-identifier", VarBind(name, {0x06, 0x06, 0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),
         "1.3.4294967295"},
        {"first byte 0x58", VarBind(name, {0x06, 0x01, 0x58}), "2.8"},
        {"negative INTEGER of one byte", VarBind(name, {0x02, 0x01, 0x80}), "-128"},
        {"empty INTEGER", VarBind(name, {0x02, 0x00}), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        auto target = Target(NPmcSnmpTarget::kUnset, nullptr);
        ASSERT_EQ(Decode(Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 1, 0, 0, c.varBind)),
                         pdu.get(), target.get()),
                  NPmcResult::kSuccess);
        const IPmcAsnValue* value = pdu->get_var_bind_list()->get_at(0)->get_value();
        // The cast gives the null pointer the type of a code pointer. The returned buffer belongs
        // to the test and is destroyed below.
        IPmcBuffer* text = value->to_text(static_cast<ECode*>(nullptr));
        EXPECT_EQ(std::string(text->data(), text->size()), c.text);
        text->destroy();
    }
}

TEST_F(Ber, TrailingBytesAreCutOffWithANotice) {
    Bytes message =
        Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 5, 0, 0, VarBind(SysOid(1), {0x05, 0x00})));
    // The ten bytes lie outside the outer length, which marks where the message ends. Extra bytes
    // inside that length, as in the PDU and list cases above, are an error instead.
    Bytes padded = Cat({message, Bytes(10, 0xEE)});
    Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
    auto target = Target(NPmcSnmpTarget::kUnset, nullptr);
    EXPECT_EQ(Decode(padded, pdu.get(), target.get()), NPmcResult::kSuccess);
    EXPECT_EQ(pdu->get_request_id(), 5);
    EXPECT_TRUE(log.has("received packet is redundancy. be cut down."));
}

// A failed PDU's var binds carry its error status where its index points, 100 elsewhere; the
// decode reuses the PDU's var binds and drops those past the answer's.
TEST_F(Ber, ErrorStatusIsSpreadOverTheVarBinds) {
    Bytes binds;
    for (std::uint8_t n = 1; n <= 4; ++n)
        binds = Cat({binds, VarBind(SysOid(n), {0x05, 0x00})});
    // The PDU starts with six var binds, two more than the answer has, so the decode must both
    // overwrite and remove.
    auto pdu = RequestPdu(NPmcPdu::kGetRequest, {"1.3", "1.3", "1.3", "1.3", "1.3", "1.3"});
    auto target = Target(NPmcSnmpTarget::kUnset, nullptr);
    ASSERT_EQ(Decode(Message(0, "abc", Pdu(NPmcPdu::kResponseTag, 1, 2, 3, binds)), pdu.get(),
                     target.get()),
              NPmcResult::kSuccess);
    IPmcVarBindList* list = pdu->get_var_bind_list();
    ASSERT_EQ(list->size(), 4u);
    // The message carries status 2 and index 3. The index counts from 1, so the status lands at
    // list position 2.
    const int expected[] = {100, 100, 2, 100};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(list->get_at(i)->get_error_status(), expected[i]);
        EXPECT_EQ(OidText(list->get_at(i)->get_oid()),
                  "1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0");
    }
}

// A version-1 trap maps to and from the trap OID enterprise.0.specific; the generic traps are
// those of the snmpTraps enterprise.
TEST_F(Ber, VersionOneTrapsMapBothWays) {
    const Bytes snmpTraps = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x06, 0x03, 0x01, 0x01, 0x05};
    // 99999 is 6 * 16384 + 13 * 128 + 31, which gives the three bytes 86 8D 1F at the end of the
    // identifier.
    const Bytes enterprise = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F};
    const Bytes noAgent = {0x40, 0x04, 0x00, 0x00, 0x00, 0x00};
    const Bytes stamp = {0x43, 0x02, 0x04, 0xD2};
    const Bytes binds = VarBind(SysOid(5), Tlv(0x04, Str("printer one")));
    // The last number of the trap OID depends on the generic number in the message. Generic 0 to 5
    // becomes that number plus one, so linkDown, 2, ends in 0.3 and coldStart, 0, in 0.1. Generic
    // 6 means enterprise-specific, and the specific number, 17, is used as it is.
    struct Case {
        const char* name;
        Bytes message;
        const char* trapOid;
    } cases[] = {
        {"linkDown",
         Message(0, "public",
                 Tlv(NPmcPdu::kTrapTag, Cat({snmpTraps, noAgent, Int(2), Int(0), stamp,
                                             Tlv(NPmcBer::kSequence, binds)}))),
         "1.3.6.1.6.3.1.1.5.0.3"},
        {"coldStart",
         Message(0, "public",
                 Tlv(NPmcPdu::kTrapTag, Cat({snmpTraps, noAgent, Int(0), Int(0), stamp,
                                             Tlv(NPmcBer::kSequence, {})}))),
         "1.3.6.1.6.3.1.1.5.0.1"},
        {"enterprise-specific 17",
         Message(0, "public",
                 Tlv(NPmcPdu::kTrapTag, Cat({enterprise, noAgent, Int(6), Int(17), stamp,
                                             Tlv(NPmcBer::kSequence, binds)}))),
         "1.3.6.1.4.1.99999.0.17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Own<IPmcSnmpPacket> packet(pms_create_snmp_packet(nullptr));
        auto raw = RawOf(c.message);
        // The packet overload makes one object hold both PDU and target, so the decoded packet can
        // go straight back to the encoder.
        ASSERT_EQ(pms_get_snmp_translator()->decode(raw.get(), packet.get(),
                                                    NPmcSnmpTarget::kCommunityKind),
                  NPmcResult::kSuccess);
        IPmcPdu* pdu = packet->get_pdu();
        EXPECT_EQ(pdu->get_type(), NPmcPdu::kTrap);
        EXPECT_EQ(OidText(pdu->get_trap_oid()), c.trapOid);
        // The stamp bytes 04 D2 are 4 * 256 + 210 = 1234.
        EXPECT_EQ(pdu->get_time_stamp()->get_unsigned_long(nullptr), 1234u);
        // The encoder refuses a message over its target's maximum size, so the decoded target is
        // given a size before it is used for sending.
        packet->get_target()->set_max_size(1472);
        Own<IPmcRawPacket> out(pms_create_raw_packet(nullptr));
        ASSERT_EQ(pms_get_snmp_translator()->encode(packet.get(), out.get(), nullptr),
                  NPmcResult::kSuccess);
        // Equal bytes mean that the agent address, generic and specific numbers, time stamp and
        // var binds all survive the trip, not only the fields checked above.
        EXPECT_EQ(BytesOf(out.get()), c.message);
    }
}

TEST_F(Ber, TrapsAreRefusedInVersionTwoMessagesAndMalformedTrapOidsAreNotEncoded) {
    // Fills in both the time stamp and the trap OID, so that a refusal is down to the message
    // version or to the OID's form. The returned owner is a temporary, which lives until the
    // Encode call it is passed to has finished.
    auto trap = [](const char* trapOid) {
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(NPmcPdu::kTrap);
        pdu->set_time_stamp(pmc_create_asn_value(ULONG{5}, NT::kTimeTicks, nullptr));
        pdu->set_trap_oid(pmc_create_asn_value(trapOid, NT::kObjectID, nullptr));
        return pdu;
    };
    ECode code;
    auto v2c = Target(NPmcSnmpTarget::kV2c, "public");
    // This trap OID is well formed, the same as in the round trip above, so the version of the
    // target is the reason for the refusal.
    Encode(trap("1.3.6.1.4.1.99999.0.17").get(), v2c.get(), &code);
    EXPECT_EQ(code, NPmcResult::kNotSupported);
    auto v1 = Target(NPmcSnmpTarget::kV1, "public");
    // The first OID has 1 where the number before the last must be 0. The other two lie under
    // snmpTraps but outside 1 to 6: 0.7 would become generic 6, which means enterprise-specific,
    // and 0.0 would become -1.
    for (const char* bad :
         {"1.3.6.1.4.1.99999.1.17", "1.3.6.1.6.3.1.1.5.0.7", "1.3.6.1.6.3.1.1.5.0.0"}) {
        SCOPED_TRACE(bad);
        Encode(trap(bad).get(), v1.get(), &code);
        EXPECT_EQ(code, NPmcResult::kInvalidArgument);
    }
    // Neither a time stamp nor a trap OID is set, and a version-1 trap needs both to be written.
    Own<IPmcPdu> noStamp(pms_create_pdu(nullptr));
    noStamp->set_type(NPmcPdu::kTrap);
    Encode(noStamp.get(), v1.get(), &code);
    EXPECT_EQ(code, NPmcResult::kInvalidArgument);
}

TEST_F(Ber, TheTranslatorSelectsCodecsByExactName) {
    // The fixture's Encode and Decode ask for the translator through this same call, so the codec
    // selected here matters beyond this test.
    IPmcSnmpTranslator* translator = pms_get_snmp_translator();
    EXPECT_STREQ(translator->get_codec_name(), "TransStream");
    // Only the letter case differs, yet the name is refused, and the earlier selection must stay
    // in force.
    EXPECT_EQ(translator->select_codec("transstream"), NPmcResult::kInvalidArgument);
    EXPECT_STREQ(translator->get_codec_name(), "TransStream");
    // A null name is a valid request that deselects the codec. The translator then has no codec
    // name, and encoding and decoding answer kEmpty.
    EXPECT_EQ(translator->select_codec(nullptr), NPmcResult::kSuccess);
    EXPECT_EQ(translator->get_codec_name(), nullptr);
    auto target = Target(NPmcSnmpTarget::kV1, "abc");
    auto pdu = RequestPdu(NPmcPdu::kGetRequest, {kSysDescr});
    Own<IPmcRawPacket> raw(pms_create_raw_packet(nullptr));
    EXPECT_EQ(translator->encode(pdu.get(), target.get(), raw.get(), nullptr), NPmcResult::kEmpty);
    int status = 0;
    int id = 0;
    EXPECT_EQ(translator->decode_request_id(raw.get(), &status, &id, 0), NPmcResult::kEmpty);
    // Restores the codec, which the rest of this test needs; later tests that use the translator
    // would otherwise get kEmpty.
    EXPECT_EQ(translator->select_codec("TransStream"), NPmcResult::kSuccess);

    auto answer = RawOf(Message(1, "abc", Pdu(NPmcPdu::kResponseTag, 4711, 1, 0, {})));
    // Request id and error status are read without a PDU or target to fill, which is enough to
    // match an answer to its request. Both variables were 0 before, so 4711 and 1 must come from
    // the message.
    EXPECT_EQ(translator->decode_request_id(answer.get(), &status, &id, 0), NPmcResult::kSuccess);
    EXPECT_EQ(id, 4711);
    EXPECT_EQ(status, 1);

    Own<IPmcSnmpPacket> empty(pms_create_snmp_packet(nullptr));
    // The same bytes were just read successfully, so the refusal comes from the target kind alone.
    // The trap round trip passes kCommunityKind here.
    EXPECT_EQ(translator->decode(answer.get(), empty.get(), NPmcTranslate::kNoTarget),
              NPmcResult::kInvalidArgument);
    EXPECT_TRUE(log.has("decode error: unknown translate type."));
}

}  // namespace
