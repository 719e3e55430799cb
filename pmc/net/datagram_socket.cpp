// Datagram sockets over the bound socket library, one variant per protocol; they differ in how
// the socket is opened and how its local address is learnt. Every failing socket call is
// written to the log session "socket" with the socket error. A socket keeps the library started
// for its life: one WSAStartup at creation, one WSACleanup when it goes, and none for a start
// that failed, so another user's start is never cleaned up.
#include <cstdio>
#include <cstring>
#include <new>

#include "net/net_address.h"
#include "net/socket_api.h"
#include "pmc_datagram_socket.h"
#include "pmc_lock.h"
#include "pmc_log.h"

using NPmcResult::ECode;
namespace NA = NPmcNetAddress;

namespace {

constexpr WORD kWinsock11 = 0x0101;
constexpr int kHostNameSize = 200;
constexpr unsigned kTextSize = 100;
constexpr char kSession[] = "socket";

const NPmcSocketAPI::Api& Api() {
    return NPmcSocketAPI::api();
}

void LogSocketFailure(const char* call) {
    pmc_log_write(kSession, NPmcLogging::kError, "fail %s(). WSAGetLastError()=%d", call,
                  NPmcSocketAPI::last_error());
}

// The host's own IPv4 address, resolved once per process; a failure leaves it unresolved so
// the next socket tries again.
class HostAddressCache {
  public:
    // The address in network order, false when it cannot be had.
    bool get(SOCKADDR_IN* host) {
        const CPmcSectionLock hold(m_lock);
        if (!m_resolved) Resolve();
        if (m_resolved) *host = m_address;
        const bool resolved = m_resolved;
        return resolved;
    }

  private:
    void Resolve() {
        const auto& api = Api();
        if (!api.gethostname || !api.gethostbyname) return;
        char name[kHostNameSize];
        if (api.gethostname(name, kHostNameSize) != 0) return;
        HOSTENT* host = api.gethostbyname(name);
        if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_length != 4) return;
        m_address = {};
        m_address.sin_family = AF_INET;
        std::memcpy(&m_address.sin_addr, host->h_addr_list[0], 4);
        m_resolved = true;
    }

    CPmcCriticalSection m_lock;
    bool m_resolved = false;
    SOCKADDR_IN m_address{};
};

HostAddressCache& HostCache() {
    static HostAddressCache cache;  // made at first use
    return cache;
}

class DataGramSocket : public IPmcDataGramSocket {
  public:
    static ECode create(NA::EProtocol protocol, USHORT port, IPmcDataGramSocket** out);

    void destroy() override { delete this; }

    ECode send(const void* data, unsigned size, const IPmcNetAddress* destination) override {
        if (!data || !destination) return NPmcResult::kInvalidArgument;
        const auto& api = Api();
        if (!api.sendto) return NPmcResult::kSocketLibraryMissing;
        char text[kTextSize + 1];
        if (destination->get_text(text, sizeof text) != NPmcResult::kSuccess) text[0] = '\0';
        const unsigned localPort = m_local->get_port();
        const unsigned port = destination->get_port();
        pmc_log_write(kSession, NPmcLogging::kDebug,
                      "[DataGramSocket::send] send packet. port:%d(0x%x) -> %s:%d(0x%x).",
                      localPort, localPort, text, port, port);
        SOCKADDR to;
        destination->to_sockaddr(&to);
        const int sent = api.sendto(m_socket, static_cast<const char*>(data),
                                    static_cast<int>(size), 0, &to, sizeof to);
        if (sent == SOCKET_ERROR) {
            LogSocketFailure("send");
            return NPmcResult::kSendFailed;
        }
        if (static_cast<unsigned>(sent) != size) {
            // The peer would read a cut message as a whole one: the send has failed.
            pmc_log_write(kSession, NPmcLogging::kWarn,
                          "send(). size of sended bytes is not same that of buffer.");
            return NPmcResult::kSendFailed;
        }
        return NPmcResult::kSuccess;
    }

    ECode receive(void* buffer, unsigned size, unsigned timeoutMs, unsigned* received,
                  IPmcNetAddress** source) override {
        if (!buffer || !received || !source) return NPmcResult::kInvalidArgument;
        *source = nullptr;
        *received = 0;
        const auto& api = Api();
        if (!api.select || !api.recvfrom) return NPmcResult::kSocketLibraryMissing;
        FD_SET set{};
        set.fd_count = 1;
        set.fd_array[0] = m_socket;
        const TIMEVAL timeout{static_cast<LONG>(timeoutMs / 1000),
                              static_cast<LONG>((timeoutMs % 1000) * 1000)};
        const int ready = api.select(0, &set, nullptr, nullptr, &timeout);
        if (ready == SOCKET_ERROR) {
            LogSocketFailure("select");
            return NPmcResult::kReceiveFailed;
        }
        if (ready == 0) {
            pmc_log_write(kSession, NPmcLogging::kTrace, "select API timeout.");
            return NPmcResult::kTimeout;
        }
        SOCKADDR from{};
        int fromLength = sizeof from;
        const int n = api.recvfrom(m_socket, static_cast<char*>(buffer), static_cast<int>(size), 0,
                                   &from, &fromLength);
        if (n == SOCKET_ERROR) {
            LogSocketFailure("recvfrom");
            return NPmcResult::kReceiveFailed;
        }
        *received = static_cast<unsigned>(n);
        ECode code = NPmcResult::kInvalidArgument;
        IPmcNetAddress* address = nullptr;
        if (from.sa_family == AF_INET)
            address = Pmc_NewNetAddress(NA::kUdpIp, &code);
        else if (from.sa_family == AF_IPX)
            address = Pmc_NewNetAddress(NA::kIpx, &code);
        if (address) code = address->from_sockaddr(&from);
        if (code != NPmcResult::kSuccess) {
            if (address) address->destroy();
            pmc_log_write(kSession, NPmcLogging::kError,
                          "[DataGramSocket::receive] fail create CPmcNetAddress ( success "
                          "recvfrom() ).");
            return code;
        }
        char text[kTextSize + 1];
        if (address->get_text(text, sizeof text) != NPmcResult::kSuccess) text[0] = '\0';
        const unsigned localPort = m_local->get_port();
        const unsigned port = address->get_port();
        pmc_log_write(kSession, NPmcLogging::kDebug,
                      "[DataGramSocket::receive] receive packet port:%d(0x%x) <- %s:%d(0x%x).",
                      localPort, localPort, text, port, port);
        *source = address;
        return NPmcResult::kSuccess;
    }

    const IPmcNetAddress* get_local_address() const override { return m_local; }

    ECode set_broad_cast(bool on) override {
        const auto& api = Api();
        if (!api.setsockopt) return NPmcResult::kSocketLibraryMissing;
        const BOOL flag = on ? TRUE : FALSE;
        if (api.setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&flag),
                           sizeof flag) == SOCKET_ERROR) {
            pmc_log_write(kSession, NPmcLogging::kError,
                          "fail setsockopt(). can't set broadcast flag. WSAGetLastError()=%d",
                          NPmcSocketAPI::last_error());
            return NPmcResult::kFailed;
        }
        return NPmcResult::kSuccess;
    }

  protected:
    explicit DataGramSocket(NA::EProtocol protocol) : m_protocol(protocol) {}
    virtual ~DataGramSocket() {
        if (m_local) m_local->destroy();
        const auto& api = Api();
        if (m_socket != INVALID_SOCKET && api.closesocket) api.closesocket(m_socket);
        if (m_started && api.wsa_cleanup) api.wsa_cleanup();
    }
    DataGramSocket(const DataGramSocket&) = delete;
    DataGramSocket& operator=(const DataGramSocket&) = delete;

    virtual ECode open() = 0;
    virtual ECode bind_local() = 0;

    // Opens the socket of the family; -201 when it cannot be had.
    ECode OpenSocket(int family, int protocol) {
        const auto& api = Api();
        if (!api.socket) return NPmcResult::kSocketLibraryMissing;
        m_socket = api.socket(family, SOCK_DGRAM, protocol);
        if (m_socket == INVALID_SOCKET) {
            LogSocketFailure("socket");
            return NPmcResult::kSocketFailed;
        }
        return NPmcResult::kSuccess;
    }

    NA::EProtocol m_protocol;
    SOCKET m_socket = INVALID_SOCKET;
    IPmcNetAddress* m_local = nullptr;
    bool m_started = false;

  private:
    ECode Start() {
        const auto& api = Api();
        if (!api.wsa_startup) return NPmcResult::kSocketLibraryMissing;
        WSADATA data;
        if (api.wsa_startup(kWinsock11, &data) != 0) {
            pmc_log_write(kSession, NPmcLogging::kError, "fail WSAStartup(). WSAGetLastError()=%d",
                          NPmcSocketAPI::last_error());
            return NPmcResult::kSocketFailed;
        }
        m_started = true;
        return NPmcResult::kSuccess;
    }

    ECode Bind(USHORT port) {
        const auto& api = Api();
        if (!api.bind) return NPmcResult::kSocketLibraryMissing;
        ECode code;
        m_local = Pmc_NewNetAddress(m_protocol, &code);
        if (!m_local) return NPmcResult::kSocketFailed;
        m_local->clear_address();
        m_local->set_port(port);
        SOCKADDR local;
        m_local->to_sockaddr(&local);
        if (api.bind(m_socket, &local, sizeof local) == SOCKET_ERROR) {
            LogSocketFailure("bind");
            return NPmcResult::kBindFailed;
        }
        return NPmcResult::kSuccess;
    }

    friend ECode Build(DataGramSocket* socket, USHORT port);
};

// Steps 3 to 7 of the creation; the caller destroys the socket on failure.
ECode Build(DataGramSocket* socket, USHORT port) {
    ECode code = socket->Start();
    if (code == NPmcResult::kSuccess) code = socket->open();
    if (code == NPmcResult::kSuccess) code = socket->Bind(port);
    if (code == NPmcResult::kSuccess) code = socket->bind_local();
    return code;
}

class UdpDataGramSocket final : public DataGramSocket {
  public:
    UdpDataGramSocket() : DataGramSocket(NA::kUdpIp) {}

  protected:
    ECode open() override { return OpenSocket(AF_INET, 0); }

    ECode bind_local() override {
        const auto& api = Api();
        if (!api.getsockname) return NPmcResult::kSocketLibraryMissing;
        SOCKADDR_IN host;
        if (!HostCache().get(&host)) return NPmcResult::kSocketFailed;
        SOCKADDR_IN name{};
        int length = sizeof name;
        if (api.getsockname(m_socket, reinterpret_cast<SOCKADDR*>(&name), &length) == SOCKET_ERROR)
            return NPmcResult::kSocketFailed;
        host.sin_port = name.sin_port;
        return m_local->from_sockaddr(reinterpret_cast<const SOCKADDR*>(&host));
    }
};

class IpxDataGramSocket final : public DataGramSocket {
  public:
    IpxDataGramSocket() : DataGramSocket(NA::kIpx) {}

  protected:
    ECode open() override { return OpenSocket(AF_IPX, NSPROTO_IPX); }

    ECode bind_local() override {
        const auto& api = Api();
        if (!api.getsockname) return NPmcResult::kSocketLibraryMissing;
        SOCKADDR name{};
        int length = sizeof name;
        if (api.getsockname(m_socket, &name, &length) == SOCKET_ERROR) return NPmcResult::kFailed;
        return m_local->from_sockaddr(&name) == NPmcResult::kSuccess ? NPmcResult::kSuccess
                                                                     : NPmcResult::kFailed;
    }
};

ECode DataGramSocket::create(NA::EProtocol protocol, USHORT port, IPmcDataGramSocket** out) {
    static constexpr char kName[] = "DataGramSocket::create";
    pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] enter.", kName);
    ECode code = NPmcResult::kSuccess;
    DataGramSocket* socket = nullptr;
    if (!out || (protocol != NA::kUdpIp && protocol != NA::kIpx)) {
        code = NPmcResult::kInvalidArgument;
        if (out) *out = nullptr;
    } else {
        *out = nullptr;
        if (protocol == NA::kUdpIp)
            socket = new (std::nothrow) UdpDataGramSocket;
        else
            socket = new (std::nothrow) IpxDataGramSocket;
        code = socket ? Build(socket, port) : NPmcResult::kOutOfMemory;
    }
    if (socket && code != NPmcResult::kSuccess) {
        socket->destroy();
        socket = nullptr;
    }
    if (socket) {
        const unsigned localPort = socket->m_local->get_port();
        pmc_log_write(kSession, NPmcLogging::kDebug, "create socket. id:0x%x port:%d(0x%x)",
                      static_cast<unsigned>(socket->m_socket), localPort, localPort);
        *out = socket;
    }
    pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] exit.", kName);
    return code;
}

ECode CreateBound(NA::EProtocol protocol, USHORT port, IPmcDataGramSocket** out) {
    if (!out) return NPmcResult::kInvalidArgument;
    *out = nullptr;
    if (!NPmcSocketAPI::ensure()) return NPmcResult::kSocketLibraryMissing;
    return DataGramSocket::create(protocol, port, out);
}

}  // namespace

NPmcResult::ECode pmc_create_data_gram_socket(NA::EProtocol protocol, IPmcDataGramSocket** out) {
    return CreateBound(protocol, 0, out);
}

NPmcResult::ECode pmc_create_data_gram_server_socket(NA::EProtocol protocol, USHORT port,
                                                     IPmcDataGramSocket** out) {
    return CreateBound(protocol, port, out);
}
