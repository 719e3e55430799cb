// Windows Sockets through "wsock32" as a program binds it: UDP datagrams between sockets on
// 127.0.0.1, select's time-out, overlong datagrams, broadcast on the loopback network, the
// Windows errors, and the scripted failures the host does not produce.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "machine_test.h"
#include "plat/script.h"

namespace {

// Pointers to the library's entry points, filled by name in Winsock::SetUp. Tests call through
// them and so take the route of a program that loads the library at run time. The field lastError
// holds WSAGetLastError, whose answer belongs to the latest failed call and is therefore read
// straight after it.
struct Wsock32 {
    LPFN_SOCKET socket;
    LPFN_BIND bind;
    LPFN_GETSOCKNAME getsockname;
    LPFN_SENDTO sendto;
    LPFN_RECVFROM recvfrom;
    LPFN_SELECT select;
    LPFN_SETSOCKOPT setsockopt;
    LPFN_GETSOCKOPT getsockopt;
    LPFN_IOCTLSOCKET ioctlsocket;
    LPFN_CLOSESOCKET closesocket;
    LPFN_WSAGETLASTERROR lastError;
    LPFN_HTONS htons;
    LPFN_INET_ADDR inet_addr;
    LPFN_INET_NTOA inet_ntoa;
    LPFN_GETHOSTNAME gethostname;
    LPFN_GETHOSTBYNAME gethostbyname;
};

// F is deduced from the field, so the cast follows its declared type. The assertion leaves only
// this function: SetUp goes on to the next name, one run reports every missing entry, and the
// failure still keeps the test body from running.
template <typename F>
void Bind(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(GetProcAddress(module, name));
    ASSERT_NE(*out, nullptr) << name;
}

// Fixture that loads the library, binds its entries and starts Winsock before each test. The
// helpers below cover the steps shared by the tests: open a bound socket, build an address, send,
// and wait for data.
class Winsock : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryA("wsock32");
        ASSERT_NE(module_, nullptr) << GetLastError();
        Bind(module_, "socket", &ws.socket);
        Bind(module_, "bind", &ws.bind);
        Bind(module_, "getsockname", &ws.getsockname);
        Bind(module_, "sendto", &ws.sendto);
        Bind(module_, "recvfrom", &ws.recvfrom);
        Bind(module_, "select", &ws.select);
        Bind(module_, "setsockopt", &ws.setsockopt);
        Bind(module_, "getsockopt", &ws.getsockopt);
        Bind(module_, "ioctlsocket", &ws.ioctlsocket);
        Bind(module_, "closesocket", &ws.closesocket);
        Bind(module_, "WSAGetLastError", &ws.lastError);
        Bind(module_, "htons", &ws.htons);
        Bind(module_, "inet_addr", &ws.inet_addr);
        Bind(module_, "inet_ntoa", &ws.inet_ntoa);
        Bind(module_, "gethostname", &ws.gethostname);
        Bind(module_, "gethostbyname", &ws.gethostbyname);
        WSADATA data;
        // Startup is called directly and not through the table, yet it must count for the calls
        // made through the table: without it they fail with WSANOTINITIALISED, as WindowsErrors
        // checks.
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped at a failed load, so the handle can still be null
        // here.
        if (module_) FreeLibrary(module_);
        MachineTest::TearDown();
    }

    // A socket bound to 127.0.0.1 (port 0: the system's choice), and its port.
    SOCKET Open(USHORT* port) {
        // The checks in this helper are EXPECT and not ASSERT, because a fatal assertion needs a
        // function that returns void.
        SOCKET s = ws.socket(AF_INET, SOCK_DGRAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        SOCKADDR_IN local = To("127.0.0.1", 0);
        EXPECT_EQ(ws.bind(s, reinterpret_cast<SOCKADDR*>(&local), sizeof local), 0);
        SOCKADDR_IN name{};
        int length = sizeof name;
        // With port 0 the number is known only after the bind, so it is read back from the socket.
        // It arrives in network order, and htons turns it round as well as ntohs would, since
        // swapping two bytes undoes itself: 0x1F90 becomes 0x901F and back.
        EXPECT_EQ(ws.getsockname(s, reinterpret_cast<SOCKADDR*>(&name), &length), 0);
        *port = ws.htons(name.sin_port);
        return s;
    }
    SOCKADDR_IN To(const char* address, USHORT port) {
        SOCKADDR_IN to{};
        to.sin_family = AF_INET;
        to.sin_port = ws.htons(port);
        // inet_addr already answers in network order, so only the port needs htons.
        to.sin_addr.S_un.S_addr = ws.inet_addr(address);
        return to;
    }
    int Send(SOCKET s, const std::string& bytes, const char* address, USHORT port) {
        SOCKADDR_IN to = To(address, port);
        // The result is the number of bytes taken, or SOCKET_ERROR.
        return ws.sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0,
                         reinterpret_cast<SOCKADDR*>(&to), sizeof to);
    }
    // select on one socket for reading.
    int Ready(SOCKET s, LONG seconds, LONG micros) {
        // The set and the time-out are built anew for each call, because select rewrites the set
        // to hold just the ready sockets. The answer is 1 when data waits, 0 on time-out and
        // SOCKET_ERROR on failure.
        FD_SET set{};
        set.fd_count = 1;
        set.fd_array[0] = s;
        TIMEVAL timeout{seconds, micros};
        return ws.select(0, &set, nullptr, nullptr, &timeout);
    }

    HMODULE module_ = nullptr;
    Wsock32 ws{};
};

TEST_F(Winsock, DatagramsBetweenSocketsOnLoopback) {
    USHORT portA = 0, portB = 0;
    SOCKET a = Open(&portA);
    SOCKET b = Open(&portB);
    EXPECT_NE(portA, 0);
    EXPECT_NE(portA, portB);
    EXPECT_EQ(Send(a, "hello", "127.0.0.1", portB), 5);
    // Waits at most five seconds. A lost datagram then fails the test here, where a blocking
    // recvfrom would hang it.
    ASSERT_EQ(Ready(b, 5, 0), 1);
    char buffer[64];
    SOCKADDR_IN from{};
    // Goes in as the room available and comes back as the size of the address written.
    int fromLength = sizeof from;
    EXPECT_EQ(
        ws.recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<SOCKADDR*>(&from), &fromLength),
        5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(ws.htons(from.sin_port), portA);
    EXPECT_STREQ(ws.inet_ntoa(from.sin_addr), "127.0.0.1");
    EXPECT_EQ(fromLength, static_cast<int>(sizeof(SOCKADDR_IN)));
    EXPECT_EQ(ws.closesocket(a), 0);
    EXPECT_EQ(ws.closesocket(b), 0);
    // The handle is no longer a socket after the first close, so a second close must fail.
    EXPECT_EQ(ws.closesocket(b), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAENOTSOCK);
}

TEST_F(Winsock, SelectTimesOutAndAnOverlongDatagramIsCut) {
    USHORT portA = 0, portB = 0;
    SOCKET a = Open(&portA);
    SOCKET b = Open(&portB);
    EXPECT_EQ(Ready(b, 0, 20000), 0);  // nothing arrived within 20 ms
    ASSERT_EQ(Send(a, "0123456789", "127.0.0.1", portB), 10);
    ASSERT_EQ(Ready(b, 5, 0), 1);
    char buffer[4];
    // The datagram has ten bytes and the buffer four. The call reports an error, yet the first
    // four bytes are delivered, which is why the buffer is checked after a failure.
    EXPECT_EQ(ws.recvfrom(b, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // A zero time-out makes select a poll.
    EXPECT_EQ(Ready(b, 0, 0), 0);  // the rest was dropped
    // Non-blocking: a receive with nothing waiting answers at once.
    ULONG on = 1;
    // FIONBIO has its top bit set as an unsigned constant, hence the cast to the signed parameter
    // type.
    EXPECT_EQ(ws.ioctlsocket(b, static_cast<LONG>(FIONBIO), &on), 0);
    EXPECT_EQ(ws.recvfrom(b, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEWOULDBLOCK);
}

TEST_F(Winsock, BroadcastNeedsTheOption) {
    USHORT portA = 0, portB = 0;
    SOCKET a = Open(&portA);
    // The receiver listens on every address, as a printer does.
    SOCKET b = ws.socket(AF_INET, SOCK_DGRAM, 0);
    SOCKADDR_IN any = To("0.0.0.0", 0);
    ASSERT_EQ(ws.bind(b, reinterpret_cast<SOCKADDR*>(&any), sizeof any), 0);
    SOCKADDR_IN name{};
    int length = sizeof name;
    ASSERT_EQ(ws.getsockname(b, reinterpret_cast<SOCKADDR*>(&name), &length), 0);
    portB = ws.htons(name.sin_port);

    EXPECT_EQ(Send(a, "all", "127.255.255.255", portB), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEACCES);
    BOOL on = TRUE;
    ASSERT_EQ(
        ws.setsockopt(a, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on),
        0);
    // Starts at 0 so that TRUE can only have come from getsockopt.
    int value = 0;
    int valueLength = sizeof value;
    ASSERT_EQ(
        ws.getsockopt(a, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&value), &valueLength),
        0);
    EXPECT_EQ(value, TRUE);
    EXPECT_EQ(Send(a, "all", "127.255.255.255", portB), 3);
    ASSERT_EQ(Ready(b, 5, 0), 1);
    char buffer[8];
    EXPECT_EQ(ws.recvfrom(b, buffer, sizeof buffer, 0, nullptr, nullptr), 3);
}

TEST_F(Winsock, WindowsErrors) {
    // The first call is refused for its address family and the second for its socket type, so the
    // two errors differ.
    EXPECT_EQ(ws.socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_EQ(ws.lastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(ws.socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(ws.lastError(), WSAESOCKTNOSUPPORT);
    USHORT port = 0;
    SOCKET a = Open(&port);
    // A port another socket holds.
    SOCKET b = ws.socket(AF_INET, SOCK_DGRAM, 0);
    SOCKADDR_IN taken = To("127.0.0.1", port);
    // The failed bind leaves this socket open but unbound, and the getsockname check below relies
    // on that state.
    EXPECT_EQ(ws.bind(b, reinterpret_cast<SOCKADDR*>(&taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEADDRINUSE);
    // A socket not yet bound has no name.
    SOCKADDR_IN name{};
    int length = sizeof name;
    EXPECT_EQ(ws.getsockname(b, reinterpret_cast<SOCKADDR*>(&name), &length), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEINVAL);
    // A number that is no socket of ours.
    EXPECT_EQ(Send(static_cast<SOCKET>(0), "x", "127.0.0.1", port), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAENOTSOCK);
    // With no set at all there is nothing to wait for. The missing time-out would otherwise mean
    // waiting without end.
    EXPECT_EQ(ws.select(0, nullptr, nullptr, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEINVAL);
    ws.closesocket(a);
    ws.closesocket(b);

    // Without a start nothing is served.
    EXPECT_EQ(WSACleanup(), 0);
    // The one WSAStartup made in SetUp has now been balanced, so this must stay the last part of
    // the test.
    EXPECT_EQ(ws.socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
}

// Windows reports an ICMP port-unreachable to the next receive; a test scripts it here.
TEST_F(Winsock, ScriptedFailures) {
    USHORT portA = 0, portB = 0;
    SOCKET a = Open(&portA);
    SOCKET b = Open(&portB);
    // Nothing was sent to this blocking socket, so the receive returns at once only because the
    // scripted error answers it.
    plat::ScriptWinsockError("recvfrom", WSAECONNRESET);
    char buffer[8];
    EXPECT_EQ(ws.recvfrom(a, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAECONNRESET);
    plat::ScriptWinsockError("select", WSAENETDOWN);
    EXPECT_EQ(Ready(a, 0, 0), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAENETDOWN);
    // The scripted error was used up by the call before, so select runs normally and finds nothing
    // waiting.
    EXPECT_EQ(Ready(a, 0, 0), 0);  // once only
    // Limits the next send to two of its six bytes. Both ends must agree: sendto reports 2 and the
    // receiver gets 2.
    plat::ScriptShortSend(2);
    EXPECT_EQ(Send(a, "abcdef", "127.0.0.1", portB), 2);
    ASSERT_EQ(Ready(b, 5, 0), 1);
    EXPECT_EQ(ws.recvfrom(b, buffer, sizeof buffer, 0, nullptr, nullptr), 2);
}

TEST_F(Winsock, NamesAndAddresses) {
    const struct {
        const char* text;
        ULONG bytes;  // in memory order, first part first
    } cases[] = {
        {"10.0.0.1", 0x0100000A},   {"127.0.0.1", 0x0100007F},  {"1.2.3", 0x03000201},
        {"0x7f.1", 0x0100007F},     {"300.1.1.1", INADDR_NONE}, {"", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ws.inet_addr(c.text), c.bytes) << c.text;
    EXPECT_EQ(ws.inet_addr(nullptr), INADDR_NONE);

    char host[200];
    ASSERT_EQ(ws.gethostname(host, sizeof host), 0);
    EXPECT_GT(std::strlen(host), 0u);
    // One byte has room for the terminator alone, and the name was just shown not to be empty.
    EXPECT_EQ(ws.gethostname(host, 1), SOCKET_ERROR);
    EXPECT_EQ(ws.lastError(), WSAEFAULT);
    // The entry belongs to Winsock and may be overwritten by the next lookup, so it is checked
    // before another call and never freed.
    HOSTENT* entry = ws.gethostbyname("localhost");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    // The address contains zero bytes, so it is compared by length and not as a string.
    EXPECT_EQ(std::memcmp(entry->h_addr_list[0], "\x7f\x00\x00\x01", 4), 0);
    // Reserved names are answered without a name server, in any case and with a final dot.
    for (const char* name : {"no-such-host.invalid", "NO-SUCH-HOST.INVALID.", "invalid"}) {
        EXPECT_EQ(ws.gethostbyname(name), nullptr) << name;
        EXPECT_EQ(ws.lastError(), WSAHOST_NOT_FOUND) << name;
    }
    for (const char* name : {"printer.localhost", "LocalHost."}) {
        entry = ws.gethostbyname(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(std::memcmp(entry->h_addr_list[0], "\x7f\x00\x00\x01", 4), 0) << name;
        // The list ends with a null pointer, so exactly one address is expected.
        EXPECT_EQ(entry->h_addr_list[1], nullptr) << name;
    }
}

// Kept apart from the Winsock fixture, whose own load in SetUp would change the load count checked
// here.
class WinsockLibrary : public MachineTest {};

TEST_F(WinsockLibrary, LoadsAsASystemLibrary) {
    HMODULE module = LoadLibraryExA("WSOCK32.DLL", nullptr, 0);
    ASSERT_NE(module, nullptr);
    // Neither case, extension nor a full system path makes a different module. Both loads return
    // one handle, yet each counts and needs its own FreeLibrary.
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\wsock32.dll"), module);
    EXPECT_EQ(plat::WinsockLoads(), 2);
    EXPECT_NE(GetProcAddress(module, "WSAStartup"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "WSAAsyncSelect"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_PROC_NOT_FOUND});
    // Hides just the named entry; the others can still be found.
    plat::HideWinsockEntry("select");
    EXPECT_EQ(GetProcAddress(module, "select"), nullptr);
    EXPECT_NE(GetProcAddress(module, "sendto"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));

    plat::SetWinsockLoadable(false);
    EXPECT_EQ(LoadLibraryA("wsock32"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    // Still 2: the two frees did not lower the count and the refused load did not raise it.
    EXPECT_EQ(plat::WinsockLoads(), 2);
}

}  // namespace
