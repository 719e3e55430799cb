// The trap session with datagrams sent on loopback: packets reach the observers in order on the
// invoker thread, what does not decode or is filtered out is passed over, a full queue drops and
// counts, stop ends the receive thread, and the end of the invoker is never lost. The threads
// meet at condition variables fed by the observers and by the session's own log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "loopback_peer.h"
#include "machine_test.h"
#include "net/socket_api.h"
#include "plat/blocked.h"
#include "pmc_session.h"
#include "snmp_test_support.h"

namespace {

using namespace pmctest;
using namespace std::chrono_literals;
using NPmcResult::ECode;

// Notes every packet with its observer's name and thread; may hold the invoker at a gate.
class Recorder {
  public:
    struct Seen {
        std::string observer;
        std::string trapOid;
        std::string community;
        std::thread::id thread;
    };

    class Observer final : public IPmcTrapObserver {
      public:
        Observer(Recorder* recorder, std::string name) : m_recorder(recorder), m_name(name) {}
        void on_trap(IPmcSnmpPacket* packet) override { m_recorder->Note(m_name, packet); }

      private:
        Recorder* m_recorder;
        std::string m_name;
    };

    bool wait_for(std::size_t count, std::chrono::milliseconds limit = 5000ms) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, limit, [&] { return m_seen.size() >= count; });
    }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }
    // Observers wait at the gate until it opens.
    void close_gate() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closed = true;
    }
    void open_gate() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closed = false;
        m_changed.notify_all();
    }

  private:
    void Note(const std::string& name, IPmcSnmpPacket* packet) {
        std::unique_lock<std::mutex> hold(m_lock);
        const IPmcPdu* pdu = packet->get_pdu();
        m_seen.push_back({name, pdu->get_trap_oid() ? OidText(pdu->get_trap_oid()) : "",
                          CommunityOf(packet->get_target()), std::this_thread::get_id()});
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return !m_closed; });
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    bool m_closed = false;
};

// A version-1 enterprise trap of 1.3.6.1.4.1.99999 with specific-trap `specific`.
Bytes Trap(int specific, const std::string& community = "public") {
    const Bytes enterprise = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F};
    return Message(
        0, community,
        Tlv(NPmcPdu::kTrapTag, Cat({enterprise, Tlv(0x40, {127, 0, 0, 1}), Int(6), Int(specific),
                                    Tlv(0x43, {0x01}), Tlv(NPmcBer::kSequence, {})})));
}

class TrapSession : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        pmc_get_log_manager()->reset();
        IPmcLogSession* log = pmc_get_log_session("snmp");
        log->add_sink(&lines);
        log->set_level(NPmcLogging::kAll);
        log->set_header(0);
        ECode code;
        session = pms_create_snmp_trap_session(IPmcNetworkAddress::kIp, 0, &code);
        ASSERT_EQ(code, NPmcResult::kSuccess);
        IPmcNetworkAddress* local = nullptr;
        ASSERT_EQ(session->get_local_address(&local), NPmcResult::kSuccess);
        port = local->get_port();
        local->destroy();
    }
    // Stops the session and waits until the invoker has ended, which follows the end of the
    // receive thread.
    void End() {
        if (!session) return;
        session->stop();
        session->destroy();
        session = nullptr;
        EXPECT_TRUE(lines.wait_for("[ObserverInvoker]: accept kDestroy.", 1, 5000ms));
    }
    // Ends the session at the end of a test body, also one that failed, while the observers
    // still live; the gate opens first so that a held observer lets the invoker go.
    struct Ending {
        TrapSession* test;
        Recorder* recorder;
        ~Ending() {
            if (recorder) recorder->open_gate();
            test->End();
        }
    };
    Ending EndAtExit(Recorder* recorder) { return Ending{this, recorder}; }

    void TearDown() override {
        End();
        // The invoker frees itself after its last line; nothing of it may outlive the test.
        EXPECT_TRUE(plat::WaitForThreadsEnded(5000));
        pmc_get_log_manager()->reset();
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }

    LogLines lines;
    IPmcSnmpTrapSession* session = nullptr;
    std::uint16_t port = 0;
    UdpSender sender;
};

TEST_F(TrapSession, ObserversGetEveryTrapInOrderOnTheInvokerThread) {
    Recorder recorder;
    Recorder::Observer a(&recorder, "A"), b(&recorder, "B");
    auto ending = EndAtExit(&recorder);
    session->attach_observer(&a);
    session->attach_observer(&b);
    session->attach_observer(&a);
    EXPECT_EQ(session->detach_observer(&a), NPmcResult::kSuccess);  // both entries go
    session->attach_observer(&a);
    EXPECT_EQ(session->attach_observer(nullptr), NPmcResult::kInvalidArgument);
    session->start();
    sender.send(port, {0x01, 0x02, 0x03});  // no SNMP message: passed over
    sender.send(port, Trap(1));
    sender.send(port, Trap(2));
    ASSERT_TRUE(recorder.wait_for(4));
    auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 4u);
    const char* order[][2] = {{"B", "1.3.6.1.4.1.99999.0.1"},
                              {"A", "1.3.6.1.4.1.99999.0.1"},
                              {"B", "1.3.6.1.4.1.99999.0.2"},
                              {"A", "1.3.6.1.4.1.99999.0.2"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].observer, order[i][0]);
        EXPECT_EQ(seen[i].trapOid, order[i][1]);
        EXPECT_NE(seen[i].thread, std::this_thread::get_id());
        EXPECT_EQ(seen[i].thread, seen[0].thread);
    }
    EXPECT_EQ(lines.count("[ObserverInvoker]: accept kFireTrap."), 2);
}

TEST_F(TrapSession, TheFilterPassesOnlyItsSourceAndCommunity) {
    Recorder recorder;
    Recorder::Observer a(&recorder, "A");
    auto ending = EndAtExit(&recorder);
    session->attach_observer(&a);
    Own<IPmcNetworkAddress> source(pmc_create_network_address(nullptr));
    source->set("127.0.0.1", IPmcNetworkAddress::kIp, sender.port());
    ASSERT_EQ(session->set_filter(source.get(), "right"), NPmcResult::kSuccess);
    session->start();
    UdpSender stranger;
    stranger.send(port, Trap(1, "right"));
    sender.send(port, Trap(2, "wrong"));
    sender.send(port, Trap(3, "right"));
    ASSERT_TRUE(recorder.wait_for(1));
    // The later packets were received after the earlier ones were passed over.
    auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].trapOid, "1.3.6.1.4.1.99999.0.3");
    EXPECT_EQ(seen[0].community, "right");
}

// With the observer held, the queue fills: later traps are dropped and counted. Destroying the
// session then still ends the invoker once the observer lets go.
TEST_F(TrapSession, AFullQueueDropsAndCountsAndTheEndIsNotLost) {
    Recorder recorder;
    Recorder::Observer a(&recorder, "A");
    auto ending = EndAtExit(&recorder);
    session->attach_observer(&a);
    recorder.close_gate();
    session->start();
    // The first trap is with the observer before the rest arrive, so exactly kTrapQueueLimit of
    // them find room.
    sender.send(port, Trap(1));
    ASSERT_TRUE(recorder.wait_for(1));
    const int sent = NPmcSession::kTrapQueueLimit + 11;
    for (int i = 2; i <= sent; ++i)
        sender.send(port, Trap(i));
    ASSERT_TRUE(lines.wait_for("[TrapSession]: receive packet(", sent, 5000ms));
    EXPECT_EQ(session->get_dropped_count(), 10u);
    const int kept = NPmcSession::kTrapQueueLimit + 1;
    session->stop();
    session->destroy();
    session = nullptr;
    recorder.open_gate();
    ASSERT_TRUE(recorder.wait_for(kept));
    EXPECT_TRUE(lines.wait_for("[ObserverInvoker]: accept kDestroy.", 1, 5000ms));
    EXPECT_EQ(recorder.seen().size(), static_cast<std::size_t>(kept));
}

TEST_F(TrapSession, StopEndsTheReceiveThreadWithinAboutASecond) {
    session->start();
    const auto before = std::chrono::steady_clock::now();
    session->stop();
    // The receive waits at most a second before it sees the stop; the rest is slack for a
    // loaded machine.
    ASSERT_TRUE(lines.wait_for("[TrapSession::run] exit.", 1, 3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2000ms);
    EXPECT_EQ(lines.count("[TrapSession]: canceled."), 1);
}

TEST_F(TrapSession, ASessionNeverStartedEndsCleanly) {
    session->destroy();
    session = nullptr;
    EXPECT_TRUE(lines.wait_for("[ObserverInvoker]: accept kDestroy.", 1, 5000ms));
    EXPECT_EQ(lines.count("[TrapSession::run] enter."), 0);
}

}  // namespace
