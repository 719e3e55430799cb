// The monitor's SNMP v1 client: its BER bytes and limits, and its exchanges on loopback with
// the tests' agent, which decodes each request itself and answers as a faulty or crowded
// network would (wrong ids, late answers, other hosts and ports, garbage, several responders).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "inner_fixture.h"
#include "lm_snmp.h"
#include "plat/script.h"
#include "snmp_test_agent.h"

namespace {

using namespace lm;
using Bytes = std::vector<uint8_t>;

// Runs one encoder over a fresh stack buffer and copies out only the bytes it used. A refusal
// comes back as an empty vector; since any BER element has at least one byte, an expected value of
// Bytes{} in the tests below can only mean that the encoder refused. Lambdas passed here must
// capture nothing, because they are converted to a plain function pointer; the value travels
// through the void pointer instead.
Bytes Encode(bool (*encode)(BerWriter&, const void*), const void* what) {
    uint8_t buffer[4096];
    BerWriter w{buffer, sizeof buffer, 0, true};
    if (!encode(w, what)) return {};
    return Bytes(buffer, buffer + w.used);
}

// The pointer to the parameter is used only while Encode runs, so it never outlives v. The cast
// inside the lambda must name exactly the type whose address is passed, as the compiler cannot
// check it through void.
Bytes EncodeInteger(int32_t v) {
    return Encode(
        [](BerWriter& w, const void* p) {
            return Ber_EncodeInteger(w, *static_cast<const int32_t*>(p));
        },
        &v);
}

Bytes EncodeLength(size_t n) {
    return Encode([](BerWriter& w,
                     const void* p) { return Ber_EncodeLength(w, *static_cast<const size_t*>(p)); },
                  &n);
}

// Goes through the same two steps as text from a caller: split into arcs, then encode. Only a
// negative count is a refusal. A count of zero is a valid result for an empty text and must reach
// the encoder, which writes it as a single zero byte.
Bytes EncodeOidText(const char* text) {
    uint32_t arcs[kSnmpMaxArcs];
    int n = Lm_SplitOidText(text, arcs, kSnmpMaxArcs);
    if (n < 0) return {};
    uint8_t buffer[512];
    BerWriter w{buffer, sizeof buffer, 0, true};
    if (!Ber_EncodeOid(w, arcs, static_cast<size_t>(n))) return {};
    return Bytes(buffer, buffer + w.used);
}

TEST(SnmpBer, EncodesIntegersLengthsAndOidsAsX690) {
    struct IntCase {
        int32_t value;
        Bytes bytes;
    };
    // The values sit on both sides of each change in size. The encoding is the shortest two's
    // complement: 128 needs a leading 0x00 because 0x80 alone reads as -128, and -129 needs two
    // bytes because 0x7F alone reads as 127.
    const IntCase ints[] = {
        {0, {0x02, 0x01, 0x00}},
        {127, {0x02, 0x01, 0x7F}},
        {128, {0x02, 0x02, 0x00, 0x80}},
        {-1, {0x02, 0x01, 0xFF}},
        {-128, {0x02, 0x01, 0x80}},
        {-129, {0x02, 0x02, 0xFF, 0x7F}},
        {0x7FFFFFFF, {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(EncodeInteger(c.value), c.bytes) << c.value;

    EXPECT_EQ(EncodeLength(127), (Bytes{0x7F}));
    // Up to 127 the length is its own byte. Above that, the first byte is 0x80 plus the number of
    // length bytes, so 128 becomes 81 80 and 256 becomes 82 01 00. 0x10000 would need three length
    // bytes, and the encoder refuses it.
    EXPECT_EQ(EncodeLength(128), (Bytes{0x81, 0x80}));
    EXPECT_EQ(EncodeLength(255), (Bytes{0x81, 0xFF}));
    EXPECT_EQ(EncodeLength(256), (Bytes{0x82, 0x01, 0x00}));
    EXPECT_EQ(EncodeLength(0x10000), Bytes{});

    // The first two arcs share one byte, 1 * 40 + 3 = 43 = 0x2B. Later arcs are written in groups
    // of seven bits, with the high bit set on all but the last: 32473 = 1 * 16384 + 125 * 128 +
    // 89, which gives 81 FD 59.
    EXPECT_EQ(EncodeOidText("1.3.6.1.4.1.32473.8.59.6.1.1.3"),
              (Bytes{0x06, 0x0E, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x08, 0x3B, 0x06,
                     0x01, 0x01, 0x03}));
    // Separators of every kind, empty parts skipped; one arc alone; none at all.
    EXPECT_EQ(EncodeOidText(" 1,3\t6..1 "), (Bytes{0x06, 0x03, 0x2B, 0x06, 0x01}));
    // A lone first arc is encoded as if the second were zero: 2 * 40 = 80 = 0x50.
    EXPECT_EQ(EncodeOidText("2"), (Bytes{0x06, 0x01, 0x50}));
    EXPECT_EQ(EncodeOidText(""), (Bytes{0x06, 0x01, 0x00}));
    // The widest arc takes five groups: the top four bits give 0x8F, and the remaining 28 bits
    // fill FF FF FF 7F.
    EXPECT_EQ(EncodeOidText("1.3.4294967295"),
              (Bytes{0x06, 0x06, 0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}));
    // Not numbers, or wider than an arc: no request at all.
    EXPECT_EQ(EncodeOidText("1.3.x"), Bytes{});
    EXPECT_EQ(EncodeOidText("1.3.4294967296"), Bytes{});
}

TEST(SnmpBer, OidTextsSplitAndJoin) {
    uint32_t arcs[kSnmpMaxArcs];
    std::string many;
    // Seventy arcs exceed the array. The split stops at the capacity and reports 60, whereas a
    // malformed number makes it fail with a negative count, so callers cannot tell a cut OID from
    // a complete one by the sign.
    for (int i = 0; i < 70; ++i)
        many += "1.";
    EXPECT_EQ(Lm_SplitOidText(many.c_str(), arcs, kSnmpMaxArcs), 60);
    // Zeros in the middle and at the end are real arcs and have to survive the conversion; the
    // maximum arc shows that the text is written unsigned.
    const uint32_t some[] = {1, 3, 0, 4294967295u, 0};
    char text[64];
    EXPECT_EQ(Lm_OidToText(some, 5, text, sizeof text), strlen("1.3.0.4294967295.0"));
    EXPECT_STREQ(text, "1.3.0.4294967295.0");
    // Adding ".4294967295" to "1.3.0" would need 16 characters and a terminator, so with 8 bytes
    // the text ends before that arc. A number cut in the middle would name a different object.
    EXPECT_EQ(Lm_OidToText(some, 5, text, 8), 5u);  // whole arcs only
    EXPECT_STREQ(text, "1.3.0");
}

// A response of the agent's encoder with its bytes changed by a test case.
struct DecodeCase {
    const char* what;
    Bytes message;
    bool accepted;
};

Bytes Value(uint8_t tag, const Bytes& content) {
    return agent::Tlv(tag, content);
}

// Request id 7 and community "tundra" stay fixed, so cases built here differ only in the value or
// the OID under test.
Bytes Answer(const Bytes& value, const std::vector<uint32_t>& oid = {1, 3, 6, 1}) {
    return agent::Response(7, "tundra", oid, value);
}

// Wraps a hand-made PDU in the outer layers: a SEQUENCE holding version 0, the community as an
// OCTET STRING, then the PDU. It builds messages with PDU types, field counts and communities that
// Answer does not offer.
Bytes Message(const Bytes& pdu, const std::string& community = "tundra") {
    Bytes body = agent::Tlv(0x02, {0});
    Bytes c = agent::Tlv(0x04, Bytes(community.begin(), community.end()));
    body.insert(body.end(), c.begin(), c.end());
    body.insert(body.end(), pdu.begin(), pdu.end());
    return agent::Tlv(0x30, body);
}

// Each binding is an OID of two content bytes and a NULL. The index is written as a single arc
// byte, so count must stay at or below 128; beyond that the high bit would mark an unfinished arc
// and the OID itself would be bad.
Bytes ResponseWithBindings(size_t count) {
    Bytes bindings;
    for (size_t i = 0; i < count; ++i) {
        // With its headers a binding takes 8 bytes, so 32 of them fill only 256. That is far less
        // than the accepted 1024-byte string, so it is the count that gets the message refused and
        // not its size.
        Bytes b = agent::Tlv(0x06, {0x2B, static_cast<uint8_t>(i)});
        Bytes v = agent::Tlv(0x05, {});
        b.insert(b.end(), v.begin(), v.end());
        Bytes s = agent::Tlv(0x30, b);
        bindings.insert(bindings.end(), s.begin(), s.end());
    }
    // Request id 7, error status 0 and error index 0, each as a complete INTEGER element; the list
    // of bindings must follow them.
    Bytes pdu = {0x02, 0x01, 0x07, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
    Bytes list = agent::Tlv(0x30, bindings);
    pdu.insert(pdu.end(), list.begin(), list.end());
    return Message(agent::Tlv(0xA2, pdu));
}

TEST(SnmpBer, DecodingEnforcesEveryLimit) {
    Bytes text1024 = Value(0x04, Bytes(1024, 'a'));
    Bytes text1025 = Value(0x04, Bytes(1025, 'a'));
    Bytes good = Answer(Value(0x02, {0x05}));
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes longForm = good;  // a three-byte length form
    longForm.insert(longForm.begin() + 1, {0x83, 0x00, 0x00});
    longForm.erase(longForm.begin() + 4);
    std::vector<uint32_t> sixty(60, 1), sixtyOne(61, 1);
    Bytes badNesting = good;
    // The good message is far shorter than 128 bytes, so byte 1 is its whole length field and
    // raising it by one changes nothing else.
    badNesting[1] += 1;  // the message claims a byte it does not have
    // A v1 trap has its own layout in place of request id and error fields: enterprise OID, agent
    // address, generic trap, specific trap, time stamp, then the bindings. The decoder reads them
    // by position, so the order of the parts matters.
    Bytes trapPdu;
    for (const Bytes& part : {agent::Tlv(0x06, {0x2B, 0x06}), agent::Tlv(0x40, {127, 0, 0, 1}),
                              agent::Tlv(0x02, {0x06}), agent::Tlv(0x02, {0x01}),
                              agent::Tlv(0x43, {0x10}), agent::Tlv(0x30, {})})
        trapPdu.insert(trapPdu.end(), part.begin(), part.end());
    // Limits are tested in pairs, the last accepted size beside the first refused one, so that a
    // shifted bound fails exactly one case. The unsigned types may use five bytes only when the
    // first is zero: 00 FF FF FF FF still fits 32 bits, while 01 00 00 00 00 does not.
    const DecodeCase cases[] = {
        {"an INTEGER", good, true},
        {"trailing byte after the message", trailing, false},
        {"a three-byte length form", longForm, false},
        {"a length past the datagram", badNesting, false},
        {"an OCTET STRING of 1024 bytes", Answer(text1024), true},
        {"an OCTET STRING of 1025 bytes", Answer(text1025), false},
        {"an IpAddress", Answer(Value(0x40, {10, 0, 0, 1})), true},
        {"an Opaque", Answer(Value(0x44, {1, 2})), true},
        {"INTEGER of 4 bytes", Answer(Value(0x02, {0x80, 0, 0, 0})), true},
        {"INTEGER of 5 bytes", Answer(Value(0x02, {0, 0xFF, 0xFF, 0xFF, 0xFF})), false},
        {"Counter in the 5-byte unsigned form", Answer(Value(0x41, {0, 0xFF, 0xFF, 0xFF, 0xFF})),
         true},
        {"Gauge of 5 bytes not led by zero", Answer(Value(0x42, {1, 0, 0, 0, 0})), false},
        {"TimeTicks of 6 bytes", Answer(Value(0x43, {0, 0, 1, 0, 0, 0})), false},
        {"INTEGER of no bytes", Answer(Value(0x02, {})), false},
        {"NULL", Answer(Value(0x05, {})), true},
        {"NULL with content", Answer(Value(0x05, {0})), false},
        {"a multi-byte tag", Answer(Bytes{0x1F, 0x01, 0x00}), false},
        {"a value of an unknown type", Answer(Value(0x80, {})), false},
        {"an OID of 60 arcs", Answer(Value(0x05, {}), sixty), true},
        {"an OID of 61 arcs", Answer(Value(0x05, {}), sixtyOne), false},
        {"an OID arc of 0xFFFFFFFF", Answer(Value(0x05, {}), {1, 3, 0xFFFFFFFFu}), true},
        {"a community of 32 characters",
         Message(agent::Tlv(0xA2, {2, 1, 7, 2, 1, 0, 2, 1, 0, 0x30, 0}), std::string(32, 'c')),
         true},
        {"a community of 33 characters",
         Message(agent::Tlv(0xA2, {2, 1, 7, 2, 1, 0, 2, 1, 0, 0x30, 0}), std::string(33, 'c')),
         false},
        {"31 bindings", ResponseWithBindings(31), true},
        {"32 bindings", ResponseWithBindings(32), false},
        {"a trap", Message(agent::Tlv(0xA4, trapPdu)), true},
        {"a GetRequest", Message(agent::Tlv(0xA0, {2, 1, 7, 2, 1, 0, 2, 1, 0, 0x30, 0})), false},
        {"a response with a field left over",
         Message(agent::Tlv(0xA2, {2, 1, 7, 2, 1, 0, 2, 1, 0, 0x30, 0, 2, 1, 0})), false},
    };
    auto* m = new LmSnmpMessage;
    for (const DecodeCase& c : cases) {
        // One message object serves every case, so it is cleared first; otherwise fields left by
        // the previous case could influence or hide a result.
        memset(m, 0, sizeof *m);
        EXPECT_EQ(Ber_DecodeMessage(c.message.data(), c.message.size(), m), c.accepted) << c.what;
    }
    // The unsigned form keeps its full value; a trap's fields are read.
    Bytes counter = Answer(Value(0x41, {0, 0xFF, 0xFF, 0xFF, 0xFE}));
    ASSERT_TRUE(Ber_DecodeMessage(counter.data(), counter.size(), m));
    // The cast compares the 32 bits as unsigned. 0xFFFFFFFE read as a signed number would be -2,
    // so a caller that wants a counter's true value has to convert it the same way.
    EXPECT_EQ(static_cast<uint32_t>(m->pdu.bindings[0].integer), 0xFFFFFFFEu);
    Bytes trap = Message(agent::Tlv(0xA4, trapPdu));
    ASSERT_TRUE(Ber_DecodeMessage(trap.data(), trap.size(), m));
    EXPECT_EQ(m->pdu.type, SNMP_PDU_TRAP);
    EXPECT_EQ(m->pdu.genericTrap, 6);
    EXPECT_EQ(m->pdu.agentAddress[0], 127);
    EXPECT_EQ(m->pdu.timeStamp, 0x10u);
    delete m;
}

TEST(SnmpBer, OidArcsBeyond32BitsCutOrPaddedAreRefused) {
    struct Case {
        Bytes content;
        bool accepted;
    };
    // An arc may have at most 32 significant bits and no leading zero group. In 90 80 80 80 00 the
    // first group is 16, and 16 shifted left by 28 is 2^32, one past the largest arc. Padding is
    // refused even where the value would be small, so each OID has a single accepted encoding.
    const Case cases[] = {
        {{0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, true},         // 0xFFFFFFFF
        {{0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}, false},        // 0x100000000
        {{0x2B, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, false},  // six bytes
        {{0x2B, 0x06, 0x81}, false},                          // last byte with its high bit
        {{0x2B, 0x81, 0x00}, true},                           // 128
        {{0x2B, 0x80, 0x01}, false},                          // 1 padded with a zero group
        {{0x2B, 0x06, 0x80, 0x80, 0x05}, false},              // 5 padded twice
        {{0x80, 0x2B}, false},                                // the first two arcs padded
        {{}, false},
    };
    for (const Case& c : cases) {
        Bytes tlv = agent::Tlv(0x06, c.content);
        // The reader starts at the tag, so the decoder checks the tag and length itself before it
        // reads the arcs.
        BerReader r{tlv.data(), tlv.size(), 0};
        uint32_t arcs[kSnmpMaxArcs];
        uint16_t length = 0;
        EXPECT_EQ(Ber_DecodeOid(r, arcs, &length), c.accepted) << c.content.size();
    }
}

// Exchanges with the tests' agent, Windows Sockets started as the monitor starts them.
class SnmpClientTest : public LangmonInnerTest {
  protected:
    // The base fixture comes first and is taken down last. The shorter wait keeps the tests that
    // run into a timeout quick; it also bounds how long an agent may take to answer.
    void SetUp() override {
        LangmonInnerTest::SetUp();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        Lm_SnmpHooks().waitMs = 100;
    }
    // The hooks are shared by the whole process and outlive the test, so port, wait and broadcast
    // address are all put back; a value left behind would send the next test's requests to an
    // agent that is gone. Agents are locals of the test bodies and are therefore destroyed before
    // WSACleanup runs.
    void TearDown() override {
        Lm_SnmpHooks().port = kSnmpPort;
        Lm_SnmpHooks().waitMs = 1000;
        Lm_SnmpHooks().broadcastAddress = 0xFFFFFFFFu;
        WSACleanup();
        LangmonInnerTest::TearDown();
    }
    // Must be called again for each new agent, since each one reports its own port.
    void Use(const agent::Agent& a) { Lm_SnmpHooks().port = a.Port(); }
    // The answer a correct agent gives to a request: its id, community and OID.
    static Bytes Correct(const agent::Request& r, const Bytes& value) {
        return agent::Response(r.requestId, r.community, r.oid, value);
    }
    // Owns one exchange block from Lm_Alloc and returns it with Lm_FreeBlock, also when an ASSERT
    // leaves the test early. The block has to go through Lm_SnmpInitExchange before its first
    // request.
    struct Exchange {
        Exchange() : x(static_cast<LmSnmpExchange*>(Lm_Alloc(sizeof(LmSnmpExchange)))) {}
        ~Exchange() { Lm_FreeBlock(x); }
        LmSnmpExchange* operator->() { return x; }
        LmSnmpExchange* x;
    };
};

TEST_F(SnmpClientTest, RequestsAreByteExactAndEachHasItsOwnId) {
    // This agent records each request and stays silent, so all three calls return 0 and what
    // matters is the recorded datagrams.
    agent::Agent a([](const agent::Request&) { return std::vector<agent::Reply>{}; });
    Use(a);
    char text[kSnmpTextSize];
    int32_t value = 0;
    char oid[kSnmpTextSize] = "1.3.6.1.4.1.32473.8.59.6.1.1.3";
    EXPECT_EQ(Lm_SnmpGetDeviceId("127.0.0.1", text), 0);
    EXPECT_EQ(Lm_SnmpGetInteger("127.0.0.1", &value, "1.3.6.1.4.1.32473.8.59.6.1.1.9.7"), 0);
    EXPECT_EQ(Lm_SnmpGetNextText("127.0.0.1", text, oid), 0);
    EXPECT_STREQ(oid, "");  // no answer: the walk ends
    std::vector<agent::Request> requests = a.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // 0xA0 is a GetRequest and 0xA1 a GetNextRequest; only the walk sends the latter.
    const uint8_t pdus[] = {0xA0, 0xA0, 0xA1};
    // The walk's OID is compared with the column constant because the call has already emptied the
    // oid buffer.
    const char* oids[] = {kOidDeviceId, "1.3.6.1.4.1.32473.8.59.6.1.1.9.7", kOidJobNameColumn};
    for (size_t i = 0; i < 3; ++i) {
        const agent::Request& r = requests[i];
        ASSERT_TRUE(r.decoded) << i;
        EXPECT_EQ(r.version, 0);
        EXPECT_EQ(r.community, "tundra");
        EXPECT_EQ(r.pdu, pdus[i]);
        EXPECT_GT(r.requestId, 0);
        EXPECT_EQ(r.errorStatus, 0);
        EXPECT_EQ(r.errorIndex, 0);
        EXPECT_EQ(r.oid, agent::Arcs(oids[i]));
        // A text is asked with zeros as long as the OID's text; an integer with INTEGER 0.
        if (i == 1) {
            EXPECT_EQ(r.valueTag, 0x02);
            EXPECT_EQ(r.value, Bytes{0});
        } else {
            EXPECT_EQ(r.valueTag, 0x04);
            // The length is that of the dotted text, not of the encoded OID: the 30 characters of
            // the job name column give 30 zero bytes.
            EXPECT_EQ(r.value, Bytes(strlen(oids[i]), 0));
        }
    }
    EXPECT_NE(requests[0].requestId, requests[1].requestId);
    // The whole datagram, as an independent encoder makes it.
    Bytes bind = agent::Tlv(0x06, agent::OidContent(agent::Arcs(kOidDeviceId)));
    Bytes zeros = agent::Tlv(0x04, Bytes(strlen(kOidDeviceId), 0));
    bind.insert(bind.end(), zeros.begin(), zeros.end());
    Bytes pdu = agent::Tlv(0x02, agent::IntegerContent(requests[0].requestId));
    for (uint8_t b : {0x02, 0x01, 0x00, 0x02, 0x01, 0x00})
        pdu.push_back(b);
    Bytes list = agent::Tlv(0x30, agent::Tlv(0x30, bind));
    pdu.insert(pdu.end(), list.begin(), list.end());
    EXPECT_EQ(requests[0].bytes, Message(agent::Tlv(0xA0, pdu)));
}

TEST_F(SnmpClientTest, OnlyTheAnswerToThisRequestFromThePrinterAskedIsTaken) {
    struct Case {
        const char* what;
        std::function<std::vector<agent::Reply>(const agent::Request&)> replies;
        // The result counts success, not text: 1 means that a datagram was accepted as the answer,
        // even if it carried an error and left the text empty; 0 means that none was.
        int result;
        const char* text;
    };
    auto correct = [](const agent::Request& r) {
        return agent::Reply{Correct(r, agent::Text("MDL:Right;")), "127.0.0.1", false};
    };
    auto wrong = [](const agent::Request& r, const Bytes& bytes) {
        (void)r;
        return agent::Reply{bytes, "127.0.0.1", false};
    };
    const Case cases[] = {
        {"the answer", [&](const agent::Request& r) { return std::vector{correct(r)}; }, 1,
         "MDL:Right;"},
        {"another request id",
         [&](const agent::Request& r) {
             return std::vector{wrong(r, agent::Response(r.requestId + 1, r.community, r.oid,
                                                         agent::Text("MDL:Wrong;")))};
         },
         0, ""},
        {"a late answer to an earlier request, then the answer",
         [&](const agent::Request& r) {
             // Flipping bits gives an id that is sure to differ from the current one. The client
             // has to drop this datagram and go on waiting, since the right answer follows it.
             return std::vector{wrong(r, agent::Response(r.requestId ^ 0x55, r.community, r.oid,
                                                         agent::Text("MDL:Late;"))),
                                correct(r)};
         },
         1, "MDL:Right;"},
        {"from another host",
         [&](const agent::Request& r) {
             return std::vector{
                 agent::Reply{Correct(r, agent::Text("MDL:Wrong;")), "127.0.0.2", false}};
         },
         0, ""},
        {"from another port",
         [&](const agent::Request& r) {
             return std::vector{
                 agent::Reply{Correct(r, agent::Text("MDL:Wrong;")), "127.0.0.1", true}};
         },
         0, ""},
        {"another community",
         [&](const agent::Request& r) {
             return std::vector{wrong(
                 r, agent::Response(r.requestId, "public", r.oid, agent::Text("MDL:Wrong;")))};
         },
         0, ""},
        {"another object",
         [&](const agent::Request& r) {
             std::vector<uint32_t> other = r.oid;
             other.back() += 1;
             return std::vector{wrong(
                 r, agent::Response(r.requestId, r.community, other, agent::Text("MDL:Wrong;")))};
         },
         0, ""},
        {"garbage, an empty datagram, a cut answer, then the answer",
         [&](const agent::Request& r) {
             // Without its last byte the message claims one byte more than arrives, so the decoder
             // refuses it although id, community and OID are all right.
             Bytes cut = Correct(r, agent::Text("MDL:Cut;"));
             cut.pop_back();
             return std::vector{wrong(r, {0xFF, 0x00, 0x30}), wrong(r, {}), wrong(r, cut),
                                correct(r)};
         },
         1, "MDL:Right;"},
        {"an OCTET STRING of 1025 bytes",
         [&](const agent::Request& r) {
             return std::vector{wrong(r, Correct(r, agent::Text(std::string(1025, 'x'))))};
         },
         0, ""},
        {"the agent's refusal",
         [&](const agent::Request& r) {
             // The final argument is the error status, here 2, with a NULL value. The refusal is
             // still the answer to this request, so the call ends with 1 and an empty text instead
             // of waiting for more.
             return std::vector{wrong(
                 r, agent::Response(r.requestId, r.community, r.oid, agent::Tlv(0x05, {}), 2))};
         },
         1, ""},
    };
    for (const Case& c : cases) {
        agent::Agent a([&c](const agent::Request& r) { return c.replies(r); });
        Use(a);
        char text[kSnmpTextSize];
        // The filling shows that the client writes the text itself in every case: an expected ""
        // can only come from the call.
        memset(text, 'z', sizeof text);
        EXPECT_EQ(Lm_SnmpGetDeviceId("127.0.0.1", text), c.result) << c.what;
        EXPECT_STREQ(text, c.text) << c.what;
    }
}

TEST_F(SnmpClientTest, ALongTextIsCutTo255CharactersAndIntegersAreReadByType) {
    std::string long300(300, 'q');
    // Index 254 is the last character that fits before the terminator at 255, so finding 'E' there
    // proves that the cut is neither early nor late.
    long300[254] = 'E';
    agent::Agent a([&long300](const agent::Request& r) {
        // The tag of the requested value tells a text request from an integer one; for integers
        // the last arc picks the type of the answer. TimeTicks 0xFFFFFFFF arrives as -1, the
        // string "17" is not parsed and gives 0, and FF F1 is sign-extended to -15.
        Bytes value = r.valueTag == 0x04  ? agent::Text(long300)
                      : r.oid.back() == 1 ? agent::Tlv(0x43, {0, 0xFF, 0xFF, 0xFF, 0xFF})
                      : r.oid.back() == 2 ? agent::Text("17")
                                          : agent::Tlv(0x02, {0xFF, 0xF1});
        return std::vector{agent::Reply{Correct(r, value), "127.0.0.1", false}};
    });
    Use(a);
    char text[kSnmpTextSize];
    ASSERT_EQ(Lm_SnmpGetText("127.0.0.1", text, "1.3.6.1.2.1.1.1.0"), 1);
    EXPECT_EQ(strlen(text), 255u);
    EXPECT_EQ(text[254], 'E');
    struct Case {
        const char* oid;
        int32_t value;
    };
    const Case cases[] = {{"1.3.6.1", -1}, {"1.3.6.2", 0}, {"1.3.6.3", -15}};
    for (const Case& c : cases) {
        // Starting from 99 shows that the string answer really stores 0 and does not leave the
        // variable alone.
        int32_t value = 99;
        EXPECT_EQ(Lm_SnmpGetInteger("127.0.0.1", &value, c.oid), 1) << c.oid;
        EXPECT_EQ(value, c.value) << c.oid;
    }
}

TEST_F(SnmpClientTest, GetNextTakesOnlyAnObjectAfterTheOneAskedAndKeepsAllItsArcs) {
    // All three replies carry the right id and community, so only the order of the OIDs can tell
    // them apart. Accepting "same" or "before" would make a walk repeat rows or run backwards
    // without end.
    agent::Agent a([](const agent::Request& r) {
        std::vector<agent::Reply> replies;
        // First the object asked itself (not after it), then one before it, then the next row.
        replies.push_back({agent::Response(r.requestId, r.community, r.oid, agent::Text("same")),
                           "127.0.0.1", false});
        std::vector<uint32_t> before = r.oid;
        before.back() -= 1;
        replies.push_back({agent::Response(r.requestId, r.community, before, agent::Text("before")),
                           "127.0.0.1", false});
        std::vector<uint32_t> next = r.oid;
        // The zero arcs and the maximum arc are part of the row's index. Losing any of them would
        // make the next request continue from another row.
        for (uint32_t arc : {0u, 5u, 0u, 4294967295u})
            next.push_back(arc);
        replies.push_back({agent::Response(r.requestId, r.community, next, agent::Text("next")),
                           "127.0.0.1", false});
        return replies;
    });
    Use(a);
    char text[kSnmpTextSize];
    char oid[kSnmpTextSize] = "1.3.6.1.4.1.32473.8.59.6.1.1.3";
    ASSERT_EQ(Lm_SnmpGetNextText("127.0.0.1", text, oid), 1);
    EXPECT_STREQ(text, "next");
    EXPECT_STREQ(oid, "1.3.6.1.4.1.32473.8.59.6.1.1.3.0.5.0.4294967295");
}

TEST_F(SnmpClientTest, ABroadcastCollectsUpTo64AnswersSortedByResponder) {
    // Loopback stands for the broadcast address; the answers come from many loopback hosts.
    Lm_SnmpHooks().broadcastAddress = INADDR_LOOPBACK;
    for (int responders : {5, 70}) {
        agent::Agent a([responders](const agent::Request& r) {
            std::vector<agent::Reply> replies;
            for (int i = 0; i < responders; ++i) {
                std::string host = "127.0.0." + std::to_string(2 + (i * 37) % 200);
                replies.push_back(
                    {agent::Response(r.requestId, r.community, r.oid, agent::Text(host)), host,
                     false});
            }
            return replies;
        });
        Use(a);
        Exchange x;
        Lm_SnmpInitExchange(x.x, "", kOidDeviceId, SNMP_KIND_TEXT);
        EXPECT_STREQ(x->host, "255.255.255.255");
        ASSERT_EQ(Lm_SnmpRequest(x.x, SNMP_REQUEST_GET), 1);
        EXPECT_EQ(x->answerCount, responders < 64 ? 5u : 64u);
        // A broadcast collects until the waits end or 64 answers are held.
        EXPECT_EQ(x->error, responders < 64 ? SNMP_ERROR_TIMEOUT : SNMP_ERROR_NONE);
        for (uint32_t i = 0; i < x->answerCount; ++i) {
            // Each answer's text is the address it was sent from, so this fails if sorting moves a
            // responder without its text.
            EXPECT_STREQ(x->answers[i].text, x->answers[i].responder);
            if (i) {
                // Strictly less also rules out the same responder appearing twice.
                EXPECT_LT(strcmp(x->answers[i - 1].responder, x->answers[i].responder), 0);
            }
        }
        if (responders == 5) {
            // 2, 39, 76, 113, 150: in character order "127.0.0.113" comes first.
            EXPECT_STREQ(x->answers[0].responder, "127.0.0.113");
            EXPECT_STREQ(x->answers[4].responder, "127.0.0.76");
        }
    }
}

TEST_F(SnmpClientTest, ErrorCodesTellWhatFailed) {
    // The agent always answers correctly, so any failure below comes from the scripted socket
    // call.
    agent::Agent a([](const agent::Request& r) {
        return std::vector{agent::Reply{
            agent::Response(r.requestId, r.community, r.oid, agent::Text("MDL:Right;")),
            "127.0.0.1", false}};
    });
    Use(a);
    struct Case {
        const char* what;
        const char* host;
        const char* entry;  // the socket call made to fail, or null
        int socketError;
        int result;
        uint32_t error;
        // For the set-up calls the detail is the Winsock error itself, for sending and receiving
        // it names the step, and for an unknown host it is 0.
        uint32_t detail;
    };
    // The "no broadcast" case asks a single host and still fails, which shows that the broadcast
    // option is set on the socket whatever the destination. Errors while waiting or receiving are
    // survivable; those before the request has left end the exchange.
    const Case cases[] = {
        {"answered", "127.0.0.1", nullptr, 0, 1, SNMP_ERROR_NONE, SNMP_DETAIL_RECEIVE},
        // The resolver answers for itself: a test asks no name server.
        {"host unknown", "printer.invalid", "gethostbyname", WSAHOST_NOT_FOUND, 0, SNMP_ERROR_HOST,
         0},
        {"no socket", "127.0.0.1", "socket", WSAEMFILE, 0, SNMP_ERROR_SOCKET, WSAEMFILE},
        {"no non-blocking mode", "127.0.0.1", "ioctlsocket", WSAENOBUFS, 0, SNMP_ERROR_SOCKET,
         WSAENOBUFS},
        {"no broadcast", "127.0.0.1", "setsockopt", WSAENOPROTOOPT, 0, SNMP_ERROR_SOCKET,
         WSAENOPROTOOPT},
        {"send failed", "127.0.0.1", "sendto", WSAENETUNREACH, 0, SNMP_ERROR_SEND,
         SNMP_DETAIL_SEND},
        // A port-unreachable report on the socket fails one receive; the answer still comes.
        {"receive failed once", "127.0.0.1", "recvfrom", WSAECONNRESET, 1, SNMP_ERROR_NONE,
         SNMP_DETAIL_RECEIVE},
        {"wait failed once", "127.0.0.1", "select", WSAEINVAL, 1, SNMP_ERROR_NONE,
         SNMP_DETAIL_RECEIVE},
    };
    for (const Case& c : cases) {
        // Each call scripts one failure, to be used up by the exchange that follows, so it must
        // come before Lm_SnmpRequest and a case without an entry runs undisturbed.
        if (c.entry) plat::ScriptWinsockError(c.entry, c.socketError);
        Exchange x;
        Lm_SnmpInitExchange(x.x, c.host, kOidDeviceId, SNMP_KIND_TEXT);
        EXPECT_EQ(Lm_SnmpRequest(x.x, SNMP_REQUEST_GET), c.result) << c.what;
        EXPECT_EQ(x->error, c.error) << c.what;
        EXPECT_EQ(x->detail, c.detail) << c.what;
    }
}

TEST_F(SnmpClientTest, NoAcceptedDatagramAnswersZeroWhateverTheReceiveError) {
    // Nothing listens on the agent's port once it is gone.
    uint16_t port = 0;
    {
        agent::Agent a([](const agent::Request&) { return std::vector<agent::Reply>{}; });
        port = a.Port();
    }
    Lm_SnmpHooks().port = port;
    // Only one attempt fails here and the later ones find nothing, so the exchange ends as a
    // timeout and not as a receive error.
    plat::ScriptWinsockError("recvfrom", WSAECONNRESET);
    Exchange x;
    Lm_SnmpInitExchange(x.x, "127.0.0.1", kOidDeviceId, SNMP_KIND_TEXT);
    EXPECT_EQ(Lm_SnmpRequest(x.x, SNMP_REQUEST_GET), 0);
    EXPECT_EQ(x->error, SNMP_ERROR_TIMEOUT);
    EXPECT_EQ(x->answerCount, 0u);

    // Every receive attempt failing: error 1 of the receive, and still no answer.
    for (int i = 0; i < kSnmpReceiveAttempts; ++i)
        plat::ScriptWinsockError("recvfrom", WSAECONNRESET);
    // A fresh exchange keeps the first one's error and count out of the second result.
    Exchange y;
    Lm_SnmpInitExchange(y.x, "127.0.0.1", kOidDeviceId, SNMP_KIND_TEXT);
    EXPECT_EQ(Lm_SnmpRequest(y.x, SNMP_REQUEST_GET), 0);
    EXPECT_EQ(y->error, SNMP_ERROR_IO);
    EXPECT_EQ(y->detail, SNMP_DETAIL_RECEIVE);
}

TEST_F(SnmpClientTest, TheCommunityIsTheAdministratorsSettingOrTheDefault) {
    agent::Agent a([](const agent::Request&) { return std::vector<agent::Reply>{}; });
    Use(a);
    char text[kSnmpTextSize];
    // Sent before the value is set, so this request shows the default. The return values are
    // ignored throughout, because the agent never answers and only its record is checked.
    Lm_SnmpGetDeviceId("127.0.0.1", text);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Language Monitor", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    auto set = [key](const std::u16string& value) {
        // The size is in bytes and includes the terminator: two bytes for each UTF-16 unit, plus
        // one more unit.
        RegSetValueExW(key, u"SnmpCommunity", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
    };
    set(u"site-private");
    Lm_SnmpGetDeviceId("127.0.0.1", text);
    set(std::u16string(33, u'c'));  // longer than an answer may carry: not used
    Lm_SnmpGetDeviceId("127.0.0.1", text);
    RegCloseKey(key);
    std::vector<agent::Request> requests = a.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // One process sends all three, so the setting is read anew for each request and a change needs
    // no restart. The value of 33 characters is not shortened to 32; the default replaces it, as a
    // cut community would match no printer's setting.
    EXPECT_EQ(requests[0].community, "tundra");
    EXPECT_EQ(requests[1].community, "site-private");
    EXPECT_EQ(requests[2].community, "tundra");
}

}  // namespace
