// Datagram sockets on real UDP sockets of 127.0.0.1, several sockets standing for several hosts
// by their ports; the socket library bound once, and its absence or a missing entry answered
// cleanly.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "machine_test.h"
#include "net/socket_api.h"
#include "plat/script.h"
#include "pmc_datagram_socket.h"
#include "pmc_log.h"

namespace {

using namespace NPmcResult;
namespace NA = NPmcNetAddress;

// The code opens sockets through the library's factories, passes datagrams between them on
// loopback and judges each step twice: by the returned code and by the text the library wrote to
// its "socket" log session. The fixture drops the library binding and puts a fresh sink on that
// session before a test starts, so a test that hides an entry or blocks the load must do so before
// its first factory call. Sockets and addresses handed out by the library are owned by holders
// that end them with destroy(), not delete. Failures that a real network would not give on demand
// are scripted through plat just before the call that should meet them.
template <typename T>
struct Destroyer {
    void operator()(T* p) const { p->destroy(); }
};
using Socket = std::unique_ptr<IPmcDataGramSocket, Destroyer<IPmcDataGramSocket>>;
using Net = std::unique_ptr<IPmcNetAddress, Destroyer<IPmcNetAddress>>;

// A sink that keeps the lines of the "socket" session.
class Lines final : public IPmcLogSink {
  public:
    ECode query_interface(const char*, void**) override { return kNoInterface; }
    ECode query_interface(const char*, void**) const override { return kNoInterface; }
    ECode reserved(void*, void*) override { return kNotSupported; }
    // The sink is a member of the fixture, so a destroy() from outside must not delete it.
    void destroy() override {}
    const char* get_kind() override { return "lines"; }
    const char* get_name() override { return "lines"; }
    // Everything goes into one growing string, so a test can search for a message without knowing
    // how many lines came before it. Nothing empties it within a test: a search also finds lines
    // of earlier steps.
    ECode write_line(const char* line) override {
        text += line;
        text += '\n';
        return kSuccess;
    }
    std::string text;
};

class PmcSocket : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The next factory call has to bind the socket library anew; otherwise a binding left by
        // an earlier test would hide what this one scripts for the load.
        NPmcSocketAPI::forget();
        pmc_get_log_manager()->reset();
        // The session is fetched after reset(), because a reset drops the sessions made before it.
        IPmcLogSession* session = pmc_get_log_session("socket");
        session->add_sink(&lines);
        // A fresh session has level 0 and writes nothing, so without this the sink would stay
        // empty.
        session->set_level(NPmcLogging::kAll);
        // Without header flags the time and the ids are blank.
        session->set_header(0);
    }
    void TearDown() override {
        // The log lets go of the sink here, while the member it points to still exists.
        pmc_get_log_manager()->reset();
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }

    // Port 0 lets the system choose a free port, which the caller reads back from
    // get_local_address(). A failed creation is noted as a test failure and gives an empty holder,
    // whose deleter does not run.
    Socket Open(USHORT port = 0) {
        IPmcDataGramSocket* s = nullptr;
        EXPECT_EQ(pmc_create_data_gram_server_socket(NA::kUdpIp, port, &s), kSuccess);
        return Socket(s);
    }
    // The loopback address of another socket, as a peer sends to it.
    static Net Loopback(USHORT port) {
        // The holder is returned by value, so in a call such as send(data, size,
        // Loopback(port).get()) the temporary address lives until the send has returned.
        IPmcNetAddress* a = nullptr;
        EXPECT_EQ(pmc_create_net_address(NA::kUdpIp, &a), kSuccess);
        a->set_text("127.0.0.1", port);
        return Net(a);
    }

    Lines lines;
};

TEST_F(PmcSocket, ExchangesDatagramsBetweenHostsByPort) {
    Socket agentA = Open(), agentB = Open(), manager = Open();
    const USHORT portA = agentA->get_local_address()->get_port();
    const USHORT portB = agentB->get_local_address()->get_port();
    const USHORT portM = manager->get_local_address()->get_port();
    EXPECT_NE(portA, 0);
    EXPECT_NE(portA, portB);

    EXPECT_EQ(manager->send("to-A", 4, Loopback(portA).get()), kSuccess);
    EXPECT_EQ(manager->send("to-B!", 5, Loopback(portB).get()), kSuccess);
    char buffer[16];
    // The payload carries no terminating zero, so the texts below are built from the buffer and
    // this count.
    unsigned received = 0;
    IPmcNetAddress* source = nullptr;
    // The second socket is read first although its datagram was sent last: each socket has its own
    // queue, and the port alone decides which one a datagram reaches.
    ASSERT_EQ(agentB->receive(buffer, sizeof buffer, 5000, &received, &source), kSuccess);
    // A successful receive hands the address over to the caller. It is taken into a holder at
    // once, since the next receive overwrites the plain pointer.
    Net from(source);
    EXPECT_EQ(std::string(buffer, received), "to-B!");
    EXPECT_EQ(source->get_kind(), NA::kUdpIp);
    EXPECT_EQ(source->get_port(), portM);
    ASSERT_EQ(agentA->receive(buffer, sizeof buffer, 5000, &received, &source), kSuccess);
    Net fromA(source);
    EXPECT_EQ(std::string(buffer, received), "to-A");

    // The answer goes back to the source as received.
    EXPECT_EQ(agentA->send("back", 4, fromA.get()), kSuccess);
    ASSERT_EQ(manager->receive(buffer, sizeof buffer, 5000, &received, &source), kSuccess);
    Net answerFrom(source);
    EXPECT_EQ(std::string(buffer, received), "back");
    EXPECT_EQ(source->get_port(), portA);

    // The port in this message is the sender's own, the destination follows after the arrow.
    EXPECT_NE(lines.text.find("[DataGramSocket::send] send packet. port:" + std::to_string(portM)),
              std::string::npos)
        << lines.text;
    // The closing "(" ends the number: without it, a search for port 4915 would also match 49152.
    EXPECT_NE(lines.text.find("-> 127.0.0.1:" + std::to_string(portA) + "("), std::string::npos);
    EXPECT_NE(lines.text.find("create socket. id:0x"), std::string::npos);
}

TEST_F(PmcSocket, ServerSocketKeepsItsPort) {
    USHORT free = 0;
    {
        // The probe only finds a number that is free. It must be closed by the end of this block,
        // or the server's bind below would meet it and fail.
        Socket probe = Open();
        free = probe->get_local_address()->get_port();
    }
    Socket server = Open(free);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->get_local_address()->get_port(), free);
    // The port is taken now.
    IPmcDataGramSocket* second = nullptr;
    // An occupied port is a failure of the factory itself: no half-made socket is handed out, and
    // the log names 10048, which is WSAEADDRINUSE.
    EXPECT_EQ(pmc_create_data_gram_server_socket(NA::kUdpIp, free, &second), kBindFailed);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(lines.text.find("fail bind(). WSAGetLastError()=10048"), std::string::npos);
}

TEST_F(PmcSocket, ReceiveTimesOutAndReportsAnOverlongDatagram) {
    Socket a = Open(), b = Open();
    char buffer[8];
    unsigned received = 99;
    IPmcNetAddress* source = nullptr;
    // Nothing was sent, so the wait of 30 ms runs out. A timeout has its own code, apart from a
    // failed receive, and leaves the source null.
    EXPECT_EQ(b->receive(buffer, sizeof buffer, 30, &received, &source), kTimeout);
    EXPECT_EQ(source, nullptr);
    EXPECT_NE(lines.text.find("select API timeout."), std::string::npos);

    const std::string big(100, 'x');
    ASSERT_EQ(a->send(big.data(), 100, Loopback(b->get_local_address()->get_port()).get()),
              kSuccess);
    // 100 bytes do not fit into 8. Winsock answers WSAEMSGSIZE (10040), and the library turns that
    // into a failure instead of passing on the first 8 bytes as if they were the whole datagram.
    EXPECT_EQ(b->receive(buffer, sizeof buffer, 5000, &received, &source), kReceiveFailed);
    EXPECT_EQ(source, nullptr);
    EXPECT_NE(lines.text.find("fail recvfrom(). WSAGetLastError()=10040"), std::string::npos);

    // The queue is empty and the wait is 0, so a call that got as far as waiting would answer
    // kTimeout. kInvalidArgument therefore shows that the pointers are checked first.
    EXPECT_EQ(b->receive(nullptr, 1, 0, &received, &source), kInvalidArgument);
    EXPECT_EQ(b->receive(buffer, 1, 0, nullptr, &source), kInvalidArgument);
    EXPECT_EQ(b->receive(buffer, 1, 0, &received, nullptr), kInvalidArgument);
    EXPECT_EQ(a->send(nullptr, 1, b->get_local_address()), kInvalidArgument);
    EXPECT_EQ(a->send("x", 1, nullptr), kInvalidArgument);
}

// Windows reports a port-unreachable to the next receive; the platform scripts it here.
TEST_F(PmcSocket, ReceiveAndSelectFailures) {
    Socket s = Open();
    char buffer[8];
    unsigned received = 0;
    IPmcNetAddress* source = nullptr;
    // The scripted error serves one call: the second receive below gets past select() and fails in
    // recvfrom().
    plat::ScriptWinsockError("select", WSAENETDOWN);
    EXPECT_EQ(s->receive(buffer, sizeof buffer, 10, &received, &source), kReceiveFailed);
    EXPECT_NE(lines.text.find("fail select(). WSAGetLastError()=10050"), std::string::npos);

    Socket peer = Open();
    // A real datagram must be waiting here. Without it select() would report nothing to read, and
    // the receive would time out before it reached the scripted recvfrom().
    ASSERT_EQ(peer->send("x", 1, Loopback(s->get_local_address()->get_port()).get()), kSuccess);
    plat::ScriptWinsockError("recvfrom", WSAECONNRESET);
    EXPECT_EQ(s->receive(buffer, sizeof buffer, 5000, &received, &source), kReceiveFailed);
    EXPECT_NE(lines.text.find("fail recvfrom(). WSAGetLastError()=10054"), std::string::npos);
}

TEST_F(PmcSocket, SendThatPutsOutFewerBytesFails) {
    Socket a = Open(), b = Open();
    // The send itself succeeds but reports 3 of 6 bytes. There is no Winsock error to log, so the
    // library has to compare the count with the size asked for.
    plat::ScriptShortSend(3);
    EXPECT_EQ(a->send("abcdef", 6, Loopback(b->get_local_address()->get_port()).get()),
              kSendFailed);
    EXPECT_NE(lines.text.find("send(). size of sended bytes is not same that of buffer."),
              std::string::npos);
}

TEST_F(PmcSocket, BroadcastOnLoopbackNeedsTheFlag) {
    Socket a = Open(), b = Open();
    Net everyone = Loopback(b->get_local_address()->get_port());
    everyone->set_text("127.255.255.255", b->get_local_address()->get_port());
    // Windows refuses a broadcast with WSAEACCES (10013) until the socket has asked for the right
    // to send one.
    EXPECT_EQ(a->send("all", 3, everyone.get()), kSendFailed);
    EXPECT_NE(lines.text.find("fail send(). WSAGetLastError()=10013"), std::string::npos);
    ASSERT_EQ(a->set_broad_cast(true), kSuccess);
    // Socket and address are the same as in the refused send, so the flag alone makes the
    // difference. The refused datagram was not queued anywhere, and the peer finds this one first.
    EXPECT_EQ(a->send("all", 3, everyone.get()), kSuccess);
    char buffer[8];
    unsigned received = 0;
    IPmcNetAddress* source = nullptr;
    ASSERT_EQ(b->receive(buffer, sizeof buffer, 5000, &received, &source), kSuccess);
    Net from(source);
    EXPECT_EQ(std::string(buffer, received), "all");
}

TEST_F(PmcSocket, FactoriesRefuseAndIpxIsUnavailable) {
    // The pointer starts as a value that is not null, to show that a refusing factory clears it
    // rather than leaving it as it was.
    IPmcDataGramSocket* s = reinterpret_cast<IPmcDataGramSocket*>(1);
    EXPECT_EQ(pmc_create_data_gram_socket(static_cast<NA::EProtocol>(2), &s), kInvalidArgument);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(pmc_create_data_gram_socket(NA::kUdpIp, nullptr), kInvalidArgument);
    // No IPX protocol on this machine: the socket cannot be had, the start is given back.
    EXPECT_EQ(pmc_create_data_gram_socket(NA::kIpx, &s), kSocketFailed);
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(lines.text.find("fail socket(). WSAGetLastError()=10047"), std::string::npos);
    EXPECT_EQ(plat::WinsockStarts(), 0);
    // IPX addresses still work.
    IPmcNetAddress* ipx = nullptr;
    // An address needs no socket, so it can be made for a protocol the machine cannot open.
    ASSERT_EQ(pmc_create_net_address(NA::kIpx, &ipx), kSuccess);
    Net owned(ipx);
    EXPECT_EQ(ipx->set_text("00000001:00a0c9123456", 36879), kSuccess);

    EXPECT_NE(lines.text.find("[DataGramSocket::create] enter."), std::string::npos);
    EXPECT_NE(lines.text.find("[DataGramSocket::create] exit."), std::string::npos);
}

// A socket whose start failed must not clean up a start that is someone else's.
TEST_F(PmcSocket, FailedStartCleansUpNothing) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);  // another user's start
    plat::ScriptWinsockError("WSAStartup", WSASYSNOTREADY);
    IPmcDataGramSocket* s = nullptr;
    EXPECT_EQ(pmc_create_data_gram_socket(NA::kUdpIp, &s), kSocketFailed);
    EXPECT_NE(lines.text.find("fail WSAStartup()."), std::string::npos);
    // The count is still the 1 of the start above. A WSACleanup on the failed path would have
    // brought it to 0 and taken Winsock away from its other user.
    EXPECT_EQ(plat::WinsockStarts(), 1);
    {
        Socket one = Open();
        // Each socket holds one start of its own and gives it back when destroyed: 1, 2, then 1
        // again.
        EXPECT_EQ(plat::WinsockStarts(), 2);
    }
    EXPECT_EQ(plat::WinsockStarts(), 1);
    WSACleanup();
}

TEST_F(PmcSocket, LibraryIsBoundOnce) {
    Socket a = Open(), b = Open();
    IPmcNetAddress* address = nullptr;
    ASSERT_EQ(pmc_create_net_address(NA::kUdpIp, &address), kSuccess);
    address->destroy();
    // Two sockets and an address come to one load, because they share one binding.
    EXPECT_EQ(plat::WinsockLoads(), 1);
}

TEST_F(PmcSocket, LibraryThatCannotBeLoadedAnswersUntilItCan) {
    plat::SetWinsockLoadable(false);
    IPmcDataGramSocket* s = nullptr;
    EXPECT_EQ(pmc_create_data_gram_socket(NA::kUdpIp, &s), kSocketLibraryMissing);
    EXPECT_EQ(pmc_create_data_gram_server_socket(NA::kUdpIp, 0, &s), kSocketLibraryMissing);
    EXPECT_EQ(s, nullptr);
    IPmcNetAddress* address = nullptr;
    EXPECT_EQ(pmc_create_net_address(NA::kUdpIp, &address), kSocketLibraryMissing);
    EXPECT_EQ(address, nullptr);
    // A failed load is not remembered as final: the next factory call tries again, without
    // forget() in between.
    plat::SetWinsockLoadable(true);
    Socket later = Open();
    EXPECT_NE(later, nullptr);
}

// An entry the library lacks is reported where it is needed, never called.
TEST_F(PmcSocket, MissingEntryAnswersAtUse) {
    // The entry has to be hidden before the first socket, since the entries are looked up when the
    // library is bound.
    plat::HideWinsockEntry("select");
    Socket s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(lines.text.find("[NPmcSocketAPI::set_api] fail GetProcAddress \"select\""),
              std::string::npos);
    char buffer[4];
    unsigned received = 0;
    IPmcNetAddress* source = nullptr;
    // Creating a socket does not need select(), so it succeeded above; receive() does and answers
    // here. The wait of 10 ms plays no part.
    EXPECT_EQ(s->receive(buffer, sizeof buffer, 10, &received, &source), kSocketLibraryMissing);
}

}  // namespace
