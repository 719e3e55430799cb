// GetData and FindDeviceSnmp against a scripted agent on loopback: reads of texts and integers,
// walks of a subtree and the ways a walk ends, the community sent, and a broadcast answered by
// several sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "machine_test.h"
#include "mib_agent.h"
#include "net/socket_api.h"
#include "pmc_get_data.h"

namespace {

using namespace pmctest;
using NPmcResult::ECode;

// The code runs the SNMP client against agents on loopback and checks both sides: the values the
// caller gets and the requests the agent recorded. A client is made, given a community if the
// default will not do, initialised with the agent's port, then given its identifiers, and
// get_data() sends the requests. What comes back depends on the argument: a text, integers in the
// order of the identifiers, or a list of rows gathered by a walk below a root. This constant is
// the root of the walks, and the rows lie under it as ".1.1", ".1.2" and so on.
constexpr char kInput[] = "1.3.6.1.2.1.43.8.2.1.2";

class GetData : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        client.reset(pmc_create_get_data(nullptr));
        ASSERT_TRUE(client);
    }
    void TearDown() override {
        // The client goes before forget(), while the binding its socket may still use is in place.
        client.reset();
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }
    // The community in force at this moment is the one the client will send, so set_community()
    // has to come before this call.
    ECode Init(std::uint16_t port) {
        return client->init("127.0.0.1", IPmcNetworkAddress::kIp, port, 300, 0, 0);
    }
    static std::vector<std::string> RowOids(IPmcPduList* rows) {
        std::vector<std::string> oids;
        // The iterator is a separate object owned here. get_item() gives null past the last row,
        // which ends the loop, and an empty list gives no identifiers. A row is named by its first
        // binding, even if it holds several.
        Own<IPmcListIterator> it(rows->create_iterator(nullptr));
        for (IPmcPdu* pdu = rows->get_item(it.get()); pdu;
             pdu = rows->get_item(rows->next(it.get())))
            oids.push_back(OidText(pdu->get_var_bind_list()->get_at(0)->get_oid()));
        return oids;
    }

    Own<IPmcGetData> client;
};

TEST_F(GetData, ReadsTextsAndIntegersWithTheDefaultCommunity) {
    MibAgent agent;
    agent.Set("1.3.6.1.2.1.1.5.0", OctetString("printer one"));
    agent.Set("1.3.6.1.2.1.25.2.2.0", Int(65536));
    agent.Set("1.3.6.1.2.1.43.8.2.1.9.1", Int(250));
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    // With true the instance ".0" is appended: "1.3.6.1.2.1.1.5" is asked for as
    // "1.3.6.1.2.1.1.5.0", as the recorded request shows. With false the identifier goes out as
    // written, which suits table cells.
    ASSERT_EQ(client->add_oid_string("1.3.6.1.2.1.1.5", true), NPmcResult::kSuccess);
    char text[64] = {};
    ASSERT_EQ(client->get_data(text, sizeof text), NPmcResult::kSuccess);
    EXPECT_STREQ(text, "printer one");
    ASSERT_EQ(agent.requests().size(), 1u);
    EXPECT_EQ(agent.requests()[0].community, "tundra");
    // The version field of SNMPv1 holds 0 on the wire.
    EXPECT_EQ(agent.requests()[0].version, 0);
    EXPECT_EQ(agent.requests()[0].oids[0], OidElement("1.3.6.1.2.1.1.5.0"));

    Own<IPmcGetData> ints(pmc_create_get_data(nullptr));
    ASSERT_EQ(ints->init("127.0.0.1", IPmcNetworkAddress::kIp, agent.port(), 300, 0, 0), 0);
    ints->add_oid_string("1.3.6.1.2.1.25.2.2", true);
    ints->add_oid_string("1.3.6.1.2.1.43.8.2.1.9.1", false);
    LONG values[2] = {};
    // Values land in the order in which the identifiers were added. 65536 needs more than 16 bits,
    // so a narrower read would show up as 0.
    ASSERT_EQ(ints->get_data(values, 2), NPmcResult::kSuccess);
    EXPECT_EQ(values[0], 65536);
    EXPECT_EQ(values[1], 250);
}

TEST_F(GetData, FewerValuesThanAskedOrAnErrorStatusIsNoValue) {
    MibAgent agent;
    agent.Set("1.3.6.1.2.1.43.8.2.1.9.1", Int(7));
    agent.Set("1.3.6.1.2.1.43.8.2.1.9.2", Int(8));
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    client->add_oid_string("1.3.6.1.2.1.43.8.2.1.9.1", false);
    client->add_oid_string("1.3.6.1.2.1.43.8.2.1.9.2", false);
    LONG values[3] = {-1, -1, -1};
    // Three values are asked for with two identifiers. The two answers are stored, the third place
    // keeps its -1, and the code tells the caller that the array is not full.
    EXPECT_EQ(client->get_data(values, 3), NPmcResult::kNoSuchElement);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(values[2], -1);

    // noSuchName: the agent's NULL must not read as the value 0.
    Own<IPmcGetData> missing(pmc_create_get_data(nullptr));
    missing->init("127.0.0.1", IPmcNetworkAddress::kIp, agent.port(), 300, 0, 0);
    missing->add_oid_string("1.3.6.1.2.1.25.2.2", true);
    // The start value differs from 0, so a NULL taken for a number would be seen.
    LONG value = 42;
    EXPECT_EQ(missing->get_data(&value), NPmcResult::kNoSuchElement);
    EXPECT_EQ(value, 42);
}

TEST_F(GetData, ALongTextIsCutToTheBuffer) {
    MibAgent agent;
    agent.Set("1.3.6.1.2.1.1.5.0", OctetString(std::string(1400, 'x')));
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    client->add_oid_string("1.3.6.1.2.1.1.5", true);
    char text[66];
    std::memset(text, '#', sizeof text);
    // The buffer is announced as 64 bytes although it has 66: 63 characters and the terminator
    // fill it, and the "#" behind them shows that nothing was written past the size given. Being
    // cut is no error.
    ASSERT_EQ(client->get_data(text, 64), NPmcResult::kSuccess);
    EXPECT_EQ(std::string(text), std::string(63, 'x'));
    EXPECT_EQ(text[64], '#');
}

TEST_F(GetData, AWalkKeepsTheRowsOfItsSubtreeInOrder) {
    MibAgent agent;
    for (int row : {1, 2, 10}) {
        agent.Set(std::string(kInput) + ".1." + std::to_string(row), Int(row));
        agent.Set("1.3.6.1.2.1.43.8.2.1.13.1." + std::to_string(row), OctetString("tray"));
    }
    // This object comes right after the rows of the root column, so the walk gets an answer that
    // lies outside its root and has to stop on it.
    agent.Set("1.3.6.1.2.1.43.8.2.1.3.1.1", Int(4));
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    client->add_oid_string(kInput, false);
    client->add_oid_string("1.3.6.1.2.1.43.8.2.1.13", false);
    // The caller makes and owns the list, and the walk fills it.
    Own<IPmcPduList> rows(pms_create_pdu_list(nullptr));
    // The root is compared with the first identifier of an answer. The second one moves along in
    // the same requests and has its own place in each row.
    ASSERT_EQ(client->get_data(rows.get(), kInput), NPmcResult::kSuccess);
    // 1.10 follows 1.2, whatever the texts' order says.
    EXPECT_EQ(RowOids(rows.get()),
              (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.2.1.1", "1.3.6.1.2.1.43.8.2.1.2.1.2",
                                        "1.3.6.1.2.1.43.8.2.1.2.1.10"}));
    const std::vector<Request> sent = agent.requests();
    // Three requests bring the rows 1, 2 and 10, and the fourth brings the object outside the
    // root, which is not kept.
    ASSERT_EQ(sent.size(), 4u);
    // Every GetNext carries NULL values, never the previous answer's.
    for (const Request& request : sent) {
        EXPECT_EQ(request.pduTag, NPmcPdu::kGetNextRequestTag);
        // These two bytes are a BER NULL: tag 5, length 0.
        const Bytes nullValue{0x05, 0x00};
        EXPECT_NE(std::search(request.bytes.begin(), request.bytes.end(), nullValue.begin(),
                              nullValue.end()),
                  request.bytes.end());
        EXPECT_EQ(std::search(request.bytes.begin(), request.bytes.end(), Str("tray").begin(),
                              Str("tray").end()),
                  request.bytes.end());
    }
}

TEST_F(GetData, AWalkEndsOnAnErrorAndOnAnIdentifierThatDoesNotMove) {
    MibAgent agent;  // the table's end: noSuchName
    agent.Set(std::string(kInput) + ".1.1", Int(1));
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    client->add_oid_string(kInput, false);
    Own<IPmcPduList> rows(pms_create_pdu_list(nullptr));
    // Reaching the end of the agent's data is the normal end of a walk, so the noSuchName answer
    // still counts as success. The second request is the one that met it.
    ASSERT_EQ(client->get_data(rows.get(), kInput), NPmcResult::kSuccess);
    EXPECT_EQ(rows->size(), 1u);
    EXPECT_EQ(agent.requests().size(), 2u);

    // An agent that answers every GetNext with the same object below the root.
    ScriptedAgent stuck([](const Request& r) {
        return std::vector<ScriptedAgent::Reply>{
            {0, Message(0, r.community,
                        Pdu(NPmcPdu::kResponseTag, r.id, 0, 0,
                            VarBind(OidElement(std::string(kInput) + ".1.1"), Int(1))))}};
    });
    Own<IPmcGetData> again(pmc_create_get_data(nullptr));
    again->init("127.0.0.1", IPmcNetworkAddress::kIp, stuck.port(), 300, 0, 0);
    again->add_oid_string(kInput, false);
    Own<IPmcPduList> stuckRows(pms_create_pdu_list(nullptr));
    ASSERT_EQ(again->get_data(stuckRows.get(), kInput), NPmcResult::kSuccess);
    // The first answer lies below the root and is kept. The second names the same identifier
    // again, and without a check for progress the walk would go on for ever.
    EXPECT_EQ(stuckRows->size(), 1u);
    EXPECT_EQ(stuck.requests().size(), 2u);
}

TEST_F(GetData, TheCommunityIsTakenAtInitAndBounded) {
    MibAgent agent;
    agent.Set("1.3.6.1.2.1.1.5.0", OctetString("p"));
    // 256 characters are past the bound. The refused text is not kept, and the next call sets the
    // community as usual.
    EXPECT_EQ(client->set_community(std::string(256, 'c').c_str()), NPmcResult::kInvalidArgument);
    ASSERT_EQ(client->set_community("secret"), NPmcResult::kSuccess);
    ASSERT_EQ(Init(agent.port()), NPmcResult::kSuccess);
    // This comes after init, so the request below still carries "secret".
    client->set_community("later");
    client->add_oid_string("1.3.6.1.2.1.1.5", true);
    char text[8];
    ASSERT_EQ(client->get_data(text, sizeof text), NPmcResult::kSuccess);
    ASSERT_EQ(agent.requests().size(), 1u);
    EXPECT_EQ(agent.requests()[0].community, "secret");

    // An explicit empty community is sent empty, not replaced by the default.
    Own<IPmcGetData> empty(pmc_create_get_data(nullptr));
    empty->set_community("");
    empty->init("127.0.0.1", IPmcNetworkAddress::kIp, agent.port(), 300, 0, 0);
    empty->add_oid_string("1.3.6.1.2.1.1.5", true);
    empty->get_data(text, sizeof text);
    ASSERT_EQ(agent.requests().size(), 2u);
    EXPECT_EQ(agent.requests()[1].community, "");
}

// On loopback's broadcast address, which the agent hears on every address.
TEST_F(GetData, ABroadcastKeepsOneAnswerPerSource) {
    MibAgent agent(2, {"0.0.0.0"});
    // This value is what the agent answers unless a source has its own, as sources 1 and 2 get
    // below.
    agent.Set("1.3.6.1.2.1.1.2.0", OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.34.1"));
    agent.SetSourceValue(1, OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.35.1"));
    agent.SetSourceValue(2, OidElement("1.3.6.1.4.1.9.1"));
    Own<IPmcFindDeviceSnmp> find(pmc_create_find_device_snmp(nullptr));
    ASSERT_EQ(find->init("127.255.255.255", IPmcNetworkAddress::kIp, agent.port(), 300, 0, 0),
              NPmcResult::kSuccess);
    ASSERT_EQ(find->add_oid_string("1.3.6.1.2.1.1.2"), NPmcResult::kSuccess);
    IPmcSnmpPacketList* raw = nullptr;
    // On success the list passes to the caller, who must destroy it, hence the holder.
    ASSERT_EQ(find->send_broad_cast(&raw), NPmcResult::kSuccess);
    Own<IPmcSnmpPacketList> answers(raw);
    // One request went out and three answers came back, one from each source. The collection
    // therefore has to go on after the first answer.
    EXPECT_EQ(answers->size(), 3u);
    ASSERT_EQ(agent.requests().size(), 1u);
    EXPECT_EQ(agent.requests()[0].pduTag, NPmcPdu::kGetRequestTag);
    // The ".0" is appended here too, although this call has no argument for it.
    EXPECT_EQ(agent.requests()[0].oids[0], OidElement("1.3.6.1.2.1.1.2.0"));
}

}  // namespace
