// The request session against a scripted agent on loopback: tries and their windows, answers
// that must be dropped (another source, another id, garbage, an oversized datagram, another
// community), the splitting of requests that are too big and the merge of their answers, and
// the broadcast that keeps one answer per source.
#include <gtest/gtest.h>

#include <set>

#include "machine_test.h"
#include "net/socket_api.h"
#include "pmc_session.h"
#include "scripted_agent.h"
#include "snmp/tick_window.h"

namespace {

using namespace pmctest;
using NPmcResult::ECode;

constexpr char kCommunity[] = "public";

Bytes Octets(const std::string& text) {
    return Tlv(0x04, Str(text));
}

// The var binds' values as texts.
std::vector<std::string> ValueTexts(const IPmcPdu* pdu) {
    std::vector<std::string> texts;
    const IPmcVarBindList* list = pdu->get_var_bind_list();
    for (unsigned i = 0; list && i < list->size(); ++i) {
        unsigned length = 0;
        const unsigned char* bytes = list->get_at(i)->get_value()->get_octets(&length, nullptr);
        texts.emplace_back(bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "");
    }
    return texts;
}

// The answers a search keeps: their sources' ports and values, in list order.
std::vector<std::pair<std::uint16_t, std::string>> Kept(IPmcSnmpPacketList* answers) {
    std::vector<std::pair<std::uint16_t, std::string>> kept;
    Own<IPmcListIterator> at(answers->create_iterator(nullptr));
    for (IPmcSnmpPacket* p = answers->get_item(at.get()); p;
         p = answers->get_item(answers->next(at.get())))
        kept.emplace_back(p->get_target()->get_address()->get_port(), ValueTexts(p->get_pdu())[0]);
    return kept;
}

// The answer values of a request: "v" and the last sub-identifier before the .0 of each OID.
std::vector<Bytes> ValuesFor(const Request& request) {
    std::vector<Bytes> values;
    for (const Bytes& oid : request.oids)
        values.push_back(Octets("v" + std::to_string(oid[oid.size() - 2])));
    return values;
}

class RequestSession : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        CaptureSnmpLog(&log);
        session.reset(pms_create_snmp_request_session(nullptr));
    }
    void TearDown() override {
        session.reset();
        pmc_get_log_manager()->reset();
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }

    static Own<IPmcSnmpTarget> TargetFor(std::uint16_t port, int timeoutMs, int retries,
                                         unsigned maxSize = 1472, const char* host = "127.0.0.1") {
        auto target = Target(NPmcSnmpTarget::kV1, kCommunity, maxSize);
        target->set_time_out(timeoutMs);
        target->set_retries(retries);
        Own<IPmcNetworkAddress> address(pmc_create_network_address(nullptr));
        address->set(host, IPmcNetworkAddress::kIp, port);
        target->set_address(address.get());
        return target;
    }

    // A GetRequest of 1.3.6.1.2.1.1.<n>.0 for n = 1 .. count.
    static Own<IPmcPdu> GetOf(unsigned count) {
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(NPmcPdu::kGetRequest);
        for (unsigned n = 1; n <= count; ++n) {
            const std::string oid = "1.3.6.1.2.1.1." + std::to_string(n) + ".0";
            pdu->add_var_bind(NewOid(oid.c_str()), nullptr);
        }
        return pdu;
    }

    LogLines log;
    Own<IPmcSnmpRequestSession> session;
};

TEST_F(RequestSession, EveryTryOfASilentAgentTimesOut) {
    ScriptedAgent agent([](const Request&) { return std::vector<ScriptedAgent::Reply>{}; });
    auto target = TargetFor(agent.port(), 150, 1);
    auto pdu = GetOf(1);
    EXPECT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kTimeout);
    EXPECT_EQ(log.count("_send_and_receive(): receive timeout."), 2);
    EXPECT_TRUE(log.has("_send_and_receive(): timeout= 150, retries=1"));
    EXPECT_TRUE(log.has("_send_and_receive(): try 1, destination=127.0.0.1"));
    // A retry sends the same bytes, id included.
    auto requests = agent.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, requests[1].bytes);
}

// Before the answer the agent sends what must be passed over; the answer that follows is taken
// within the same window, and the target keeps its address and community.
TEST_F(RequestSession, OnlyTheMatchingAnswerIsTaken) {
    ScriptedAgent agent(
        [](const Request& r) {
            const auto values = ValuesFor(r);
            return std::vector<ScriptedAgent::Reply>{
                {0, {0x30, 0x03, 0x02, 0x01}},                            // garbage
                {0, Bytes(3000, 0x30)},                                   // oversized
                {1, ResponseTo(r, values)},                               // another port
                {0, ResponseTo(r, 0, 0, values, r.id + 1, r.community)},  // another id
                {0, ResponseTo(r, 0, 0, values, r.id, "other")},          // another community
                {0, Message(1, r.community,
                            Pdu(NPmcPdu::kResponseTag, r.id, 0, 0, {}))},  // another version
                {0, Message(0, r.community,
                            Pdu(NPmcPdu::kGetRequestTag, r.id, 0, 0, {}))},  // not a Response
                {0, ResponseTo(r, 0, 0, {Octets("right"), Octets("too")}, r.id, r.community)},
            };
        },
        1);
    auto target = TargetFor(agent.port(), 3000, 0);
    auto pdu = GetOf(2);
    ASSERT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kSuccess);
    EXPECT_EQ(ValueTexts(pdu.get()), (std::vector<std::string>{"right", "too"}));
    EXPECT_EQ(pdu->get_type(), NPmcPdu::kGetRequest);
    EXPECT_EQ(target->get_address()->get_port(), agent.port());
    EXPECT_STREQ(CommunityOf(target.get()), kCommunity);
    EXPECT_EQ(agent.requests().size(), 1u);
    const unsigned id = static_cast<unsigned>(pdu->get_request_id());
    EXPECT_TRUE(
        log.has("[RequestSession::check_received_raw_packet] request id not match. "
                "sended packet[" +
                std::to_string(id) + "d]:received packet[" + std::to_string(id + 1) + "d]."));
}

// The agent answers "tooBig" to every request of more than `limit` var binds; the parts are
// sent again and again halved, each with a new id, and the answers merge in order.
TEST_F(RequestSession, TooBigAnswersSplitTheRequestAndTheAnswersMerge) {
    const std::size_t limit = 3;
    ScriptedAgent agent([&](const Request& r) {
        if (r.oids.size() > limit)
            return std::vector<ScriptedAgent::Reply>{
                {0, ResponseTo(r, 1, 0, {}, r.id, r.community)}};
        // The part holding sysObjectID (1.3.6.1.2.1.1.2.0) fails at it.
        for (std::size_t i = 0; i < r.oids.size(); ++i)
            if (r.oids[i] == SysOid(2))
                return std::vector<ScriptedAgent::Reply>{
                    {0,
                     ResponseTo(r, 2, static_cast<int>(i + 1), ValuesFor(r), r.id, r.community)}};
        return std::vector<ScriptedAgent::Reply>{{0, ResponseTo(r, ValuesFor(r))}};
    });
    auto target = TargetFor(agent.port(), 3000, 0);
    auto pdu = GetOf(5);
    ASSERT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kSuccess);
    std::vector<std::size_t> sizes;
    std::set<std::int32_t> ids;
    for (const Request& r : agent.requests()) {
        sizes.push_back(r.oids.size());
        ids.insert(r.id);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 3, 2}));
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ValueTexts(pdu.get()), (std::vector<std::string>{"v1", "v2", "v3", "v4", "v5"}));
    EXPECT_EQ(pdu->get_error_status(), 2);
    EXPECT_EQ(pdu->get_error_index(), 2);

    // A later part's error index counts the var binds of the parts before it.
    auto seven = GetOf(7);
    ScriptedAgent second([&](const Request& r) {
        if (r.oids.size() > limit)
            return std::vector<ScriptedAgent::Reply>{
                {0, ResponseTo(r, 1, 0, {}, r.id, r.community)}};
        const bool failing = r.oids.back() == SysOid(7);
        return std::vector<ScriptedAgent::Reply>{
            {0, ResponseTo(r, failing ? 2 : 0, failing ? 2 : 0, ValuesFor(r), r.id, r.community)}};
    });
    auto secondTarget = TargetFor(second.port(), 3000, 0);
    ASSERT_EQ(session->send(seven.get(), secondTarget.get()), NPmcResult::kSuccess);
    // 7 splits into 4 and 3; the 4 into 2 and 2: parts 2, 2, 3, the failing one last.
    sizes.clear();
    for (const Request& r : second.requests())
        sizes.push_back(r.oids.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 4, 2, 2, 3}));
    EXPECT_EQ(seven->get_error_status(), 2);
    EXPECT_EQ(seven->get_error_index(), 6);
    EXPECT_EQ(seven->get_var_bind_list()->size(), 7u);
    EXPECT_TRUE(log.has("_send_and_receive(): receive packet is too big."));
}

TEST_F(RequestSession, ASingleVarBindThatIsTooBigCannotBeSplit) {
    ScriptedAgent agent([](const Request& r) {
        return std::vector<ScriptedAgent::Reply>{{0, ResponseTo(r, 1, 0, {}, r.id, r.community)}};
    });
    auto target = TargetFor(agent.port(), 3000, 0);
    auto pdu = GetOf(1);
    EXPECT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kCannotSplit);
    ASSERT_EQ(pdu->get_var_bind_list()->size(), 1u);
    EXPECT_EQ(OidText(pdu->get_var_bind_list()->get_at(0)->get_oid()), "1.3.6.1.2.1.1.1.0");
    EXPECT_TRUE(log.lines().size() > 0);
}

// A request over the maximum size is split before it is sent: 10 var binds of 14 bytes where
// the message holds at most 6 go as parts of 5 and 5, and those again as 3 and 2.
TEST_F(RequestSession, ARequestOverTheMaximumSizeIsSentInParts) {
    ScriptedAgent agent([](const Request& r) {
        return std::vector<ScriptedAgent::Reply>{{0, ResponseTo(r, ValuesFor(r))}};
    });
    auto target = TargetFor(agent.port(), 3000, 0, 90);
    auto pdu = GetOf(10);
    ASSERT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kSuccess);
    std::vector<std::size_t> sizes;
    for (const Request& r : agent.requests()) {
        sizes.push_back(r.oids.size());
        EXPECT_LE(r.bytes.size(), 90u);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 2, 3, 2}));
    EXPECT_EQ(ValueTexts(pdu.get()), (std::vector<std::string>{"v1", "v2", "v3", "v4", "v5", "v6",
                                                               "v7", "v8", "v9", "v10"}));
}

TEST_F(RequestSession, RequestsThatCannotBeSentAreRefused) {
    ScriptedAgent agent([](const Request&) { return std::vector<ScriptedAgent::Reply>{}; });
    // Not one var bind fits.
    auto none = TargetFor(agent.port(), 100, 0, 0);
    auto pdu = GetOf(2);
    EXPECT_EQ(session->send(pdu.get(), none.get()), NPmcResult::kRequestTooBig);
    EXPECT_EQ(pdu->get_var_bind_list()->size(), 2u);
    // Retries of -1 make no try.
    auto noTry = TargetFor(agent.port(), 100, -1);
    EXPECT_EQ(session->send(pdu.get(), noTry.get()), NPmcResult::kInvalidArgument);
    EXPECT_EQ(noTry->get_address()->get_port(), agent.port());
    EXPECT_TRUE(agent.requests().empty());
    // No address, no PDU.
    auto nowhere = Target(NPmcSnmpTarget::kV1, kCommunity);
    EXPECT_EQ(session->send(pdu.get(), nowhere.get()), NPmcResult::kInvalidArgument);
    EXPECT_EQ(session->send(nullptr, noTry.get()), NPmcResult::kInvalidArgument);
    EXPECT_EQ(session->reserved_operation(nullptr, nullptr, nullptr, nullptr),
              NPmcResult::kNotSupported);
}

// A broadcast on loopback (the agent listens on every address): the first answer of each
// source is kept, in arrival order, with its source as its target's address; an answer of
// another id, type, community or version is passed over.
TEST_F(RequestSession, ABroadcastKeepsOneAnswerPerSource) {
    ScriptedAgent agent(
        [](const Request& r) {
            return std::vector<ScriptedAgent::Reply>{
                {1, ResponseTo(r, {Octets("one")})},
                {1, ResponseTo(r, {Octets("one again")})},
                {2, ResponseTo(r, 0, 0, {Octets("wrong id")}, r.id + 1, r.community)},
                {3, Message(0, r.community, Pdu(NPmcPdu::kGetRequestTag, r.id, 0, 0, {}))},
                {4, ResponseTo(r, 0, 0, {Octets("other community")}, r.id, "private")},
                {5, Message(1, r.community,
                            Pdu(NPmcPdu::kResponseTag, r.id, 0, 0,
                                VarBind(r.oids[0], Octets("version 2c"))))},
                {0, ResponseTo(r, {Octets("zero")})},
                {2, ResponseTo(r, {Octets("two")})},
            };
        },
        5, {"0.0.0.0"});
    auto target = TargetFor(agent.port(), 300, 0, 1472, "127.255.255.255");
    auto pdu = GetOf(1);
    IPmcSnmpPacketList* raw = nullptr;
    ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &raw), NPmcResult::kSuccess);
    Own<IPmcSnmpPacketList> answers(raw);
    EXPECT_EQ(Kept(answers.get()),
              (std::vector<std::pair<std::uint16_t, std::string>>{
                  {agent.port(1), "one"}, {agent.port(0), "zero"}, {agent.port(2), "two"}}));
    EXPECT_TRUE(log.has("broad cast: timeout= 300, retries=0, destination=127.255.255.255"));
    EXPECT_TRUE(log.has("broad cast: receive from new address:127.0.0.1"));
    EXPECT_TRUE(log.has("[RequestSession::send_broad_cast_sync] exit."));

    // Retries of -1: nothing is sent and the list is empty.
    auto noTry = TargetFor(agent.port(), 300, -1, 1472, "127.255.255.255");
    ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), noTry.get(), &raw), NPmcResult::kSuccess);
    Own<IPmcSnmpPacketList> none(raw);
    EXPECT_EQ(none->size(), 0u);
    EXPECT_EQ(agent.requests().size(), 1u);
}

// A search sent to one address keeps only that address and port's answer of the request's
// community and version: another port of the host, another host (127.0.0.2) and the asked port
// under another community or version are someone else's datagrams, whatever id they carry.
TEST_F(RequestSession, ASearchOfOneAddressKeepsOnlyItsAnswer) {
    ScriptedAgent agent(
        [](const Request& r) {
            return std::vector<ScriptedAgent::Reply>{
                {1, ResponseTo(r, {Octets("other port")})},
                {2, ResponseTo(r, {Octets("other host")})},
                {0, ResponseTo(r, 0, 0, {Octets("other community")}, r.id, "private")},
                {0, Message(1, r.community,
                            Pdu(NPmcPdu::kResponseTag, r.id, 0, 0,
                                VarBind(r.oids[0], Octets("version 2c"))))},
                {0, ResponseTo(r, {Octets("asked")})},
            };
        },
        2, {"", "", "127.0.0.2"});
    auto target = TargetFor(agent.port(), 300, 0);
    auto pdu = GetOf(1);
    IPmcSnmpPacketList* raw = nullptr;
    ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &raw), NPmcResult::kSuccess);
    Own<IPmcSnmpPacketList> answers(raw);
    EXPECT_EQ(Kept(answers.get()),
              (std::vector<std::pair<std::uint16_t, std::string>>{{agent.port(0), "asked"}}));
}

TEST(RequestWindow, TheTimeLeftSurvivesTheWrapOfTheTickCount) {
    // The fifth case spends 272 ms across the wrap.
    struct Case {
        DWORD start, now, length, left;
    } cases[] = {
        {1000, 1000, 3000, 3000},       {1000, 3999, 3000, 1},         {1000, 4000, 3000, 0},
        {1000, 900000, 3000, 0},        {0xFFFFFF00, 0x10, 1000, 728}, {0xFFFFFF00, 0x300, 1000, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pmc_WindowLeft(c.start, c.now, c.length), c.left) << c.start << " " << c.now;
}

}  // namespace
