// Against Debian's snmpd and snmptrap (scripts/snmp_agent). The test agent itself: a GetRequest
// built by hand comes back with the object of the data file, and a replaced data file is served
// at the next request. The request session: gets and get-nexts of both versions, and the errors
// and exceptions of each. The trap session: version-1 traps sent by snmptrap reach observers in
// order, and a version-2c trap is passed over.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "machine_test.h"
#include "net/socket_api.h"
#include "plat/blocked.h"
#include "pmc_session.h"
#include "snmp_agent.h"
#include "snmp_test_support.h"

namespace {

using NPmcResult::ECode;
using pmctest::Bytes;
using pmctest::Own;

// `head` is taken by value, so the caller's bytes stay as they were. Only the characters of `text`
// are added, with no length and no terminator: the length octet must already be the last byte of
// `head`.
Bytes Append(Bytes head, const std::string& text) {
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// A version-1 GetRequest of sysDescr.0, request id 1, community "vqtest".
Bytes GetSysDescr() {
    // The lengths nest, so a change of one field changes those around it. The message length 0x26
    // (38) is 3 bytes of version, 8 of community with its header and 27 of PDU. The PDU length
    // 0x19 (25) is three 3-byte integers and the 16-byte variable list.
    Bytes head = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06};
    // The value at the end is NULL (05 00), as a request carries no value. The answer puts an
    // OCTET STRING in this place.
    Bytes tail = {0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02,
                  0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B,
                  0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    // The community follows the 7 bytes of `head`, whose last byte 0x06 is its length. Another
    // community would have to be six characters long, and it starts at index 7.
    Bytes message = Append(head, "vqtest");
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
}

// The GetResponse of that request with the OCTET STRING `text` (shorter than 128 bytes).
Bytes SysDescrAnswer(const std::string& text) {
    // The value grows from an empty NULL to `n` bytes, and each length around it grows by the same
    // `n`. For "VQ test printer" `n` is 15, so the message length becomes 0x26 + 15 = 0x35 and the
    // PDU length 0x19 + 15 = 0x28. Each of these lengths is written as a single octet.
    auto n = static_cast<std::uint8_t>(text.size());
    Bytes head = {0x30, static_cast<std::uint8_t>(0x26 + n), 0x02, 0x01, 0x00, 0x04, 0x06};
    Bytes message = Append(head, "vqtest");
    Bytes pdu = {0xA2,
                 static_cast<std::uint8_t>(0x19 + n),
                 0x02,
                 0x01,
                 0x01,
                 0x02,
                 0x01,
                 0x00,
                 0x02,
                 0x01,
                 0x00,
                 0x30,
                 static_cast<std::uint8_t>(0x0E + n),
                 0x30,
                 static_cast<std::uint8_t>(0x0C + n),
                 0x06,
                 0x08,
                 0x2B,
                 0x06,
                 0x01,
                 0x02,
                 0x01,
                 0x01,
                 0x01,
                 0x00,
                 0x04,
                 n};
    message.insert(message.end(), pdu.begin(), pdu.end());
    return Append(message, text);
}

// Whole messages are compared byte for byte, so an answer with the right text but a wrong request
// id, error field or length fails too.
TEST(SnmpAgent, ServesTheDataFileAndItsReplacement) {
    auto agent = vqtest::TestSnmpAgent();
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    // The hand-built request has this community written into it. With another one the agent would
    // stay silent and the exchanges below would fail for a reason that has nothing to do with the
    // data file.
    ASSERT_EQ(agent.community, "vqtest");
    EXPECT_EQ(pmctest::Exchange(agent.port, GetSysDescr(), 1000),
              SysDescrAnswer("VQ test printer"));

    // The new data holds just this one object, so the others are gone until the full set is
    // written back below. A return between the two writes would leave later tests without the
    // objects they ask for.
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, ".1.3.6.1.2.1.1.1.0 string another printer\n"));
    EXPECT_EQ(pmctest::Exchange(agent.port, GetSysDescr(), 1000),
              SysDescrAnswer("another printer"));
    // Other tests of the run see the original objects again.
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent,
                                         ".1.3.6.1.2.1.1.1.0 string VQ test printer\n"
                                         ".1.3.6.1.2.1.1.5.0 string printer one\n"
                                         ".1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n"
                                         ".1.3.6.1.2.1.43.5.1.1.17.1 string SN-0042\n"));
}

TEST(SnmpAgent, AnswersNoOtherCommunity) {
    auto agent = vqtest::TestSnmpAgent();
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    auto request = GetSysDescr();
    // Index 7 is the first character of the community. Replacing one character by another keeps
    // all the lengths right, so the message still parses and the community is the one thing that
    // differs.
    request[7] = 'p';  // "pqtest"
    // SNMP agents drop a message of an unknown community without an error response, so the
    // expected result is no bytes at all once the wait is over.
    EXPECT_TRUE(pmctest::Exchange(agent.port, request, 1000).empty());
}

// Shares the agent's description and the captured log lines among the tests that go through the
// session interfaces. The agent is looked up in SetUp, and each test decides there whether it can
// run with what was found.
class AgentSession : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        // The address of a member is handed out here. TearDown resets the log manager while
        // `lines` still exists, before the base class is torn down.
        pmctest::CaptureSnmpLog(&lines);
        agent = vqtest::TestSnmpAgent();
    }
    void TearDown() override {
        pmc_get_log_manager()->reset();
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }

    // Builds a fresh target for each call, with the agent's own community and port, so SetUp must
    // have filled `agent` first. The caller owns the result.
    Own<IPmcSnmpTarget> AgentTarget(int version) const {
        auto target = pmctest::Target(version, agent.community.c_str());
        target->set_time_out(2000);
        target->set_retries(1);
        // This address object is owned by the function and ends with it, while the target is used
        // long after, so the target must not depend on it once set_address has returned.
        Own<IPmcNetworkAddress> address(pmc_create_network_address(nullptr));
        address->set("127.0.0.1", IPmcNetworkAddress::kIp, agent.port);
        target->set_address(address.get());
        return target;
    }

    vqtest::SnmpAgent agent;
    pmctest::LogLines lines;
};

// Works for each value type because it goes through the value's own text form.
std::string ValueText(const IPmcVarBind* varBind) {
    // The cast picks the overload that returns a new buffer and takes an optional code. The other
    // overload writes into a buffer of the caller. The returned buffer is the caller's to destroy.
    IPmcBuffer* text = varBind->get_value()->to_text(static_cast<ECode*>(nullptr));
    // A std::string must not be built from a null pointer, so a buffer without data is read as "".
    // Taking size() rather than looking for a terminator keeps zero bytes inside a value.
    std::string out(text->data() ? text->data() : "", text->size());
    text->destroy();
    return out;
}

TEST_F(AgentSession, GetsTheDataFilesObjectsInBothVersions) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    Own<IPmcSnmpRequestSession> session(pms_create_snmp_request_session(nullptr));
    // One session serves both versions in turn: the version belongs to the target, not to the
    // session.
    for (int version : {NPmcSnmpTarget::kV1, NPmcSnmpTarget::kV2c}) {
        SCOPED_TRACE(version);
        auto target = AgentTarget(version);
        auto pdu = pmctest::RequestPdu(NPmcPdu::kGetRequest,
                                       {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.25.3.2.1.5.1"});
        // send returns with the answer already in `pdu`: the list, the values and the error status
        // read below come from the same object that carried the request.
        ASSERT_EQ(session->send(pdu.get(), target.get()), NPmcResult::kSuccess);
        IPmcVarBindList* list = pdu->get_var_bind_list();
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(ValueText(list->get_at(0)), "VQ test printer");
        EXPECT_EQ(list->get_at(1)->get_value()->get_type(), NPmcAsnValue::kInteger);
        EXPECT_EQ(ValueText(list->get_at(1)), "2");
        EXPECT_EQ(pdu->get_error_status(), 0);

        // The identifier asked for names no object itself. A get-next answers with the first
        // object after it in the data file, so the answer replaces the identifier in the variable
        // binding, and that is what is checked.
        auto next = pmctest::RequestPdu(NPmcPdu::kGetNextRequest, {"1.3.6.1.2.1.25"});
        ASSERT_EQ(session->send(next.get(), target.get()), NPmcResult::kSuccess);
        EXPECT_EQ(pmctest::OidText(next->get_var_bind_list()->get_at(0)->get_oid()),
                  "1.3.6.1.2.1.25.3.2.1.5.1");
    }
}

// A missing object: noSuchName at its index in version 1, a noSuchInstance value in version 2c.
TEST_F(AgentSession, MissingObjectsAnswerAsEachVersionSays) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    Own<IPmcSnmpRequestSession> session(pms_create_snmp_request_session(nullptr));
    auto v1 = AgentTarget(NPmcSnmpTarget::kV1);
    // The missing object stands between two that exist, so the test can tell the failing binding
    // from its neighbours.
    auto pdu = pmctest::RequestPdu(NPmcPdu::kGetRequest,
                                   {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.9.0", "1.3.6.1.2.1.1.5.0"});
    // An error reported by the agent is not a failure of send. kSuccess means that an answer came,
    // and the caller has to look at the PDU's error status as well.
    ASSERT_EQ(session->send(pdu.get(), v1.get()), NPmcResult::kSuccess);
    EXPECT_EQ(pdu->get_error_status(), 2);
    // The error index counts from 1 while get_at counts from 0, so index 2 is the binding at
    // get_at(1).
    EXPECT_EQ(pdu->get_error_index(), 2);
    IPmcVarBindList* list = pdu->get_var_bind_list();
    ASSERT_EQ(list->size(), 3u);
    // Version 1 fails the request as a whole, so the object that exists gives no value either. Its
    // binding is marked as failed because of another one.
    EXPECT_EQ(list->get_at(0)->get_error_status(), NPmcPdu::kOtherVarBindFailed);
    EXPECT_EQ(list->get_at(1)->get_error_status(), 2);

    auto v2c = AgentTarget(NPmcSnmpTarget::kV2c);
    auto again = pmctest::RequestPdu(NPmcPdu::kGetRequest, {"1.3.6.1.2.1.1.9.0"});
    ASSERT_EQ(session->send(again.get(), v2c.get()), NPmcResult::kSuccess);
    // In version 2c the PDU itself reports no error. The exception is the type of the single
    // value, so a caller that checks the error status alone would miss it.
    EXPECT_EQ(again->get_error_status(), 0);
    EXPECT_EQ(again->get_var_bind_list()->get_at(0)->get_value()->get_type(),
              NPmcAsnValue::kNoSuchInstance);
}

// Packets noted by the observer, which the test waits for.
class TrapNotes final : public IPmcTrapObserver {
  public:
    // Turns the packet into text at once and keeps no pointer to it. A note is the trap
    // identifier, the time stamp, one identifier=value for each binding and the community, parted
    // by spaces, as in "1.3.6.1.4.1.99999.0.17 1234 1.3.6.1.2.1.1.5.0=printer one public".
    void on_trap(IPmcSnmpPacket* packet) override {
        std::lock_guard<std::mutex> hold(m_lock);
        const IPmcPdu* pdu = packet->get_pdu();
        const IPmcVarBindList* list = pdu->get_var_bind_list();
        std::string note = pmctest::OidText(pdu->get_trap_oid()) + " " +
                           std::to_string(pdu->get_time_stamp()->get_unsigned_long(nullptr));
        // A PDU may give no list at all, in which case the note simply has no bindings.
        for (unsigned i = 0; list && i < list->size(); ++i)
            note += " " + pmctest::OidText(list->get_at(i)->get_oid()) + "=" +
                    ValueText(list->get_at(i));
        note += std::string(" ") + pmctest::CommunityOf(packet->get_target());
        m_notes.push_back(note);
        m_changed.notify_all();
    }
    // Waits until at least `count` notes are there, or for five seconds. On a timeout it returns
    // what has come so far, so the caller must check the size. The result is a copy made under the
    // lock, and later traps do not change it.
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(5), [&] { return m_notes.size() >= count; });
        return m_notes;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_notes;
};

TEST_F(AgentSession, TrapsOfSnmptrapReachTheObserverInOrder) {
    // This test needs the folder for running snmptrap, not a running agent, so it checks less than
    // the other tests do.
    if (agent.dir.empty()) GTEST_SKIP() << "no SNMP agent folder: " << agent.reason;
    ECode code;
    // Port 0 lets the system choose a free port, which avoids a clash with a trap receiver on the
    // machine. The chosen port is read back below for the sender.
    IPmcSnmpTrapSession* session = pms_create_snmp_trap_session(IPmcNetworkAddress::kIp, 0, &code);
    ASSERT_EQ(code, NPmcResult::kSuccess);
    IPmcNetworkAddress* local = nullptr;
    ASSERT_EQ(session->get_local_address(&local), NPmcResult::kSuccess);
    const std::string to = "127.0.0.1:" + std::to_string(local->get_port());
    local->destroy();
    TrapNotes notes;
    // Attached before start, so that no trap can arrive without an observer. `notes` lives on this
    // stack frame, so the session has to be stopped and destroyed before the function returns, on
    // the skip path as well.
    session->attach_observer(&notes);
    session->start();
    // A version-2c trap first: passed over, so the first note is the first version-1 trap.
    int sent = vqtest::SendSnmpTrap(
        agent, {"-v", "2c", "-c", "public", to, "1234", "1.3.6.1.4.1.99999.0.9"});
    // 127 is the shell's exit status for a command that is not found.
    if (sent == 127) {
        session->stop();
        session->destroy();
        plat::WaitForThreadsEnded(5000);
        GTEST_SKIP() << "snmptrap is not installed (Debian package snmp)";
    }
    EXPECT_EQ(sent, 0);
    // Generic trap 6 is enterpriseSpecific, so the number after it counts. The trap identifier is
    // then the enterprise, a 0 and the specific number: 1.3.6.1.4.1.99999 with 17 gives
    // 1.3.6.1.4.1.99999.0.17.
    for (const char* specific : {"17", "18"}) {
        EXPECT_EQ(vqtest::SendSnmpTrap(
                      agent, {"-v", "1", "-c", "public", to, "1.3.6.1.4.1.99999", "127.0.0.1", "6",
                              specific, "1234", "1.3.6.1.2.1.1.5.0", "s", "printer one"}),
                  0);
    }
    // The session is stopped and destroyed before the size is asserted, because a failed ASSERT
    // returns at once and would leave the session running with a pointer to `notes`.
    auto seen = notes.wait_for(2);
    session->stop();
    session->destroy();
    // The invoker ends after the receive thread and frees itself; nothing of the session runs on.
    EXPECT_TRUE(plat::WaitForThreadsEnded(5000));
    // Had the version-2c trap been noted, it would stand in seen[0] with the identifier ending in
    // 0.9, and the comparison below would fail.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "1.3.6.1.4.1.99999.0.17 1234 1.3.6.1.2.1.1.5.0=printer one public");
    EXPECT_EQ(seen[1], "1.3.6.1.4.1.99999.0.18 1234 1.3.6.1.2.1.1.5.0=printer one public");
}

}  // namespace
