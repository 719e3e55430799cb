// The loopback peers of the session tests, on the host's sockets.
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "pmc_snmp_vocabulary.h"

namespace pmctest {
namespace {

// Reads the TLV at `at`; false when it does not fit.
bool ReadTlv(const Bytes& b, std::size_t& at, std::size_t end, std::uint8_t* tag,
             std::size_t* start, std::size_t* size) {
    // The tag and the first length byte must both lie before `end`. On failure `at` may already
    // have moved; on success it stands at the next sibling.
    if (at + 2 > end) return false;
    *tag = b[at++];
    std::size_t length = b[at++];
    // In the long form the low seven bits count the length bytes that follow: 82 01 2C gives 300.
    // Two bytes reach 65535, enough for a UDP datagram.
    if (length & 0x80) {
        const unsigned count = length & 0x7F;
        if (count > 2 || at + count > end) return false;
        length = 0;
        for (unsigned i = 0; i < count; ++i)
            length = (length << 8) | b[at++];
    }
    if (at + length > end) return false;
    *start = at;
    *size = length;
    at += length;
    return true;
}

// Starting from -1 when the top bit is set extends the sign: FF gives -1, while 00 80 gives 128.
// Empty content gives 0, and content over four bytes keeps its low 32 bits.
std::int32_t IntOf(const Bytes& b, std::size_t start, std::size_t size) {
    std::int64_t value = size && (b[start] & 0x80) ? -1 : 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | b[start + i];
    return static_cast<std::int32_t>(value);
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Sockets here are bound to port 0, so the number the system chose has to be asked for.
std::uint16_t PortOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

int BoundSocket(const std::string& host = {}) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = Loopback(0);
    if (!host.empty()) inet_pton(AF_INET, host.c_str(), &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    return fd;
}

}  // namespace

// Goes from the outer sequence inwards, narrowing `end` at each level. Identifiers are appended
// and a false return can leave fields half filled, so pass a fresh Request.
bool ParseRequest(const Bytes& b, Request* r) {
    r->bytes = b;
    std::size_t at = 0, start = 0, size = 0;
    std::uint8_t tag = 0;
    if (!ReadTlv(b, at, b.size(), &tag, &start, &size) || tag != NPmcBer::kSequence) return false;
    std::size_t end = start + size;
    // ReadTlv has moved `at` past the whole sequence; setting it back to the content's start
    // enters it.
    at = start;
    if (!ReadTlv(b, at, end, &tag, &start, &size)) return false;
    r->version = IntOf(b, start, size);
    if (!ReadTlv(b, at, end, &tag, &start, &size)) return false;
    r->community.assign(b.begin() + static_cast<long>(start),
                        b.begin() + static_cast<long>(start + size));
    if (!ReadTlv(b, at, end, &r->pduTag, &start, &size)) return false;
    end = start + size;
    at = start;
    if (!ReadTlv(b, at, end, &tag, &start, &size)) return false;
    r->id = IntOf(b, start, size);
    // Two integers, error status and error index, stand between the id and the bind list; they are
    // stepped over.
    for (int skip = 0; skip < 2; ++skip)
        if (!ReadTlv(b, at, end, &tag, &start, &size)) return false;
    if (!ReadTlv(b, at, end, &tag, &start, &size) || tag != NPmcBer::kSequence) return false;
    end = start + size;
    at = start;
    while (at < end) {
        std::size_t bindAt = 0, bindSize = 0;
        if (!ReadTlv(b, at, end, &tag, &bindAt, &bindSize)) return false;
        std::size_t inner = bindAt, oidStart = 0, oidSize = 0;
        if (!ReadTlv(b, inner, bindAt + bindSize, &tag, &oidStart, &oidSize)) return false;
        // The copy starts at the bind's content, not at the identifier's, so the element keeps its
        // tag and length: 06 03 2B 06 01 is stored as all five bytes. The value after it is not
        // read.
        r->oids.emplace_back(b.begin() + static_cast<long>(bindAt),
                             b.begin() + static_cast<long>(oidStart + oidSize));
    }
    return true;
}

struct ScriptedAgent::Impl {
    Script script;
    std::vector<int> sockets;
    int stop[2] = {-1, -1};
    std::mutex lock;
    std::vector<Request> requests;
    std::thread thread;

    void Run() {
        Bytes buffer(65536);
        for (;;) {
            pollfd wait[2] = {{sockets[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
            // The wait has no timeout, so only a datagram or the stop pipe wakes it. The pipe is
            // looked at first: once the end is asked for, waiting datagrams go unanswered.
            if (poll(wait, 2, -1) < 0 || (wait[1].revents & POLLIN)) return;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(sockets[0], buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) continue;
            Request request;
            if (!ParseRequest(Bytes(buffer.begin(), buffer.begin() + n), &request)) continue;
            {
                // The lock covers only the append, so the script may itself call requests()
                // without a deadlock. Keeping the request before replying means that a test
                // holding the answer will also find the request.
                std::lock_guard<std::mutex> hold(lock);
                requests.push_back(request);
            }
            for (const Reply& reply : script(request)) {
                // The index picks the socket and so the source address and port the client sees;
                // the target is still the asker.
                sendto(sockets[reply.socket], reply.bytes.data(), reply.bytes.size(), 0,
                       reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }
};

ScriptedAgent::ScriptedAgent(Script script, unsigned extra, std::vector<std::string> hosts)
    : m_impl(new Impl) {
    m_impl->script = std::move(script);
    // The loop includes `extra`: extra 2 opens three sockets, number 0 being the one that hears
    // requests.
    for (unsigned i = 0; i <= extra; ++i)
        m_impl->sockets.push_back(BoundSocket(i < hosts.size() ? hosts[i] : std::string()));
    if (pipe(m_impl->stop) != 0) m_impl->stop[0] = m_impl->stop[1] = -1;
    // The thread starts last because Run reads the script, sockets and pipe without the lock.
    m_impl->thread = std::thread([this] { m_impl->Run(); });
}

ScriptedAgent::~ScriptedAgent() {
    const char end = 0;
    if (write(m_impl->stop[1], &end, 1) != 1) close(m_impl->stop[1]);
    // The descriptors are closed only after the join, since Run may still be polling or sending on
    // them.
    m_impl->thread.join();
    for (int fd : m_impl->sockets)
        close(fd);
    close(m_impl->stop[0]);
    close(m_impl->stop[1]);
}

std::uint16_t ScriptedAgent::port(unsigned socket) const {
    return PortOf(m_impl->sockets[socket]);
}

std::vector<Request> ScriptedAgent::requests() {
    std::lock_guard<std::mutex> hold(m_impl->lock);
    return m_impl->requests;
}

UdpSender::UdpSender() : m_fd(BoundSocket()) {}

UdpSender::~UdpSender() {
    close(m_fd);
}

void UdpSender::send(std::uint16_t port, const Bytes& bytes) const {
    sockaddr_in to = Loopback(port);
    sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::uint16_t UdpSender::port() const {
    return PortOf(m_fd);
}

Bytes Exchange(std::uint16_t port, const Bytes& request, int timeoutMs) {
    // A new socket for each exchange keeps a late answer to an earlier one from being taken for
    // this one.
    const int fd = BoundSocket();
    sockaddr_in to = Loopback(port);
    Bytes answer(65536);
    pollfd wait{fd, POLLIN, 0};
    if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(request.size()) ||
        poll(&wait, 1, timeoutMs) != 1) {
        answer.clear();
    } else {
        const ssize_t got = recv(fd, answer.data(), answer.size(), 0);
        // A timeout, a failed send or receive and an empty datagram all end as an empty answer, so
        // the caller can't tell them apart.
        answer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    close(fd);
    return answer;
}

}  // namespace pmctest
