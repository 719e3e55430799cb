// The tests' SNMP agent: a thread on a UDP socket of 127.0.0.1 that records each request, as
// its own BER reader understands it, and sends the handler's answers. A pipe ends the thread's
// wait when the agent goes.
#include "snmp_test_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace agent {
namespace {

// A cursor over one level of nested BER, covering bytes pos up to end of b. Tlv leaves pos after
// the content, so the next call reads the sibling; to go down a level, Decode makes a new Reader
// over the start and length it got back. The caller keeps end within b.size(), since the checks
// here are against end alone.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos;
    size_t end;

    bool Tlv(uint8_t* tag, size_t* start, size_t* length) {
        if (pos + 2 > end) return false;
        *tag = b[pos++];
        size_t n = b[pos++];
        // With the high bit set, the low bits count the length bytes that follow: 0x82 0x01 0x2C
        // gives 1 << 8 | 0x2C = 300. The indefinite form (0x80) and lengths of more than two bytes
        // are refused.
        if (n & 0x80) {
            size_t bytes = n & 0x7F;
            if (bytes == 0 || bytes > 2 || pos + bytes > end) return false;
            n = 0;
            for (size_t i = 0; i < bytes; ++i)
                n = n << 8 | b[pos++];
        }
        // Compared with what remains rather than as pos + n, so a content running past this level
        // is refused before anything reads it.
        if (n > end - pos) return false;
        *start = pos;
        *length = n;
        pos += n;
        return true;
    }
    bool Integer(int64_t* value) {
        uint8_t tag = 0;
        size_t start = 0, n = 0;
        if (!Tlv(&tag, &start, &n) || tag != 0x02 || n == 0 || n > 8) return false;
        // Starts from all ones for a negative number, so that short contents are sign-extended:
        // 0xFF 0x7F ends as -129, and 0x00 0x80 as 128.
        int64_t v = (b[start] & 0x80) ? -1 : 0;
        for (size_t i = 0; i < n; ++i)
            v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | b[start + i]);
        *value = v;
        return true;
    }
};

// Goes down the message level by level and fails at the first mismatch, leaving the fields read so
// far filled in and the rest at their defaults. Where a level must hold nothing more, pos is
// compared with end, so trailing bytes also fail.
bool Decode(Request* r) {
    const std::vector<uint8_t>& b = r->bytes;
    Reader top{b, 0, b.size()};
    uint8_t tag = 0;
    size_t start = 0, n = 0;
    if (!top.Tlv(&tag, &start, &n) || tag != 0x30 || top.pos != b.size()) return false;
    Reader msg{b, start, start + n};
    if (!msg.Integer(&r->version)) return false;
    if (!msg.Tlv(&tag, &start, &n) || tag != 0x04) return false;
    r->community.assign(b.begin() + start, b.begin() + start + n);
    if (!msg.Tlv(&tag, &start, &n) || msg.pos != msg.end) return false;
    // Any PDU tag is accepted and recorded; telling a Get from a GetNext is left to the handler.
    r->pdu = tag;
    Reader pdu{b, start, start + n};
    if (!pdu.Integer(&r->requestId) || !pdu.Integer(&r->errorStatus) ||
        !pdu.Integer(&r->errorIndex))
        return false;
    if (!pdu.Tlv(&tag, &start, &n) || tag != 0x30 || pdu.pos != pdu.end) return false;
    Reader list{b, start, start + n};
    // The list must be used up by its first binding, so a request for several objects does not
    // decode.
    if (!list.Tlv(&tag, &start, &n) || tag != 0x30 || list.pos != list.end) return false;
    Reader bind{b, start, start + n};
    if (!bind.Tlv(&tag, &start, &n) || tag != 0x06 || n == 0) return false;
    uint64_t v = 0;
    bool firstDone = false;
    for (size_t i = start; i < start + n; ++i) {
        // Each byte adds seven bits, and a clear high bit ends the number: 0x81 0xFD 0x59 goes 1,
        // 253, 32473. The first number packs two arcs, so 0x2B = 43 gives 1 and 3.
        v = v << 7 | (b[i] & 0x7F);
        if (b[i] & 0x80) continue;
        if (!firstDone) {
            r->oid.push_back(static_cast<uint32_t>(v / 40));
            r->oid.push_back(static_cast<uint32_t>(v % 40));
            firstDone = true;
        } else {
            r->oid.push_back(static_cast<uint32_t>(v));
        }
        v = 0;
    }
    if (!bind.Tlv(&tag, &start, &n) || bind.pos != bind.end) return false;
    r->valueTag = tag;
    r->value.assign(b.begin() + start, b.begin() + start + n);
    return true;
}

// The shortest length form that fits: 300 becomes 0x82 0x01 0x2C. Two length bytes reach 65535,
// the same limit as the reader's.
std::vector<uint8_t> Length(size_t n) {
    if (n < 0x80) return {static_cast<uint8_t>(n)};
    if (n < 0x100) return {0x81, static_cast<uint8_t>(n)};
    return {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

sockaddr_in Loopback(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

}  // namespace

Agent::Agent(Handler handler) : handler_(std::move(handler)) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback("127.0.0.1", 0);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::pipe(stop_) != 0)
        std::abort();
    // The bind asked for port 0, so the system chose one; it is read back here for Port().
    socklen_t length = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    // Started last, because Run uses the socket and the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

Agent::~Agent() {
    char byte = 0;
    // The byte is never read: it only makes the pipe readable, which wakes the poll in Run. The
    // descriptors are closed after the join, as the thread may still be using them.
    if (::write(stop_[1], &byte, 1) != 1) std::abort();
    thread_.join();
    ::close(socket_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

std::vector<Request> Agent::Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Agent::Run() {
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked before the socket, so a stop wins over requests still waiting.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        std::vector<uint8_t> buffer(65536);
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        Request r;
        r.bytes.assign(buffer.begin(), buffer.begin() + n);
        r.fromPort = ntohs(from.sin_port);
        // A request that does not decode is still recorded and passed to the handler, with decoded
        // false.
        r.decoded = Decode(&r);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
        }
        // Called without the lock and after the request is stored, so a handler may call
        // Requests() and find this request there. It runs on the agent's only thread: a slow
        // handler delays later requests too, and an empty result sends nothing.
        for (const Reply& reply : handler_(r))
            Send(reply, r);
    }
}

void Agent::Send(const Reply& reply, const Request& to) {
    int s = socket_;
    // A reply from another address or port needs a socket of its own, bound to port 0 for a
    // system-chosen port. Other replies leave from the agent's socket, so their source is the one
    // the request was sent to.
    bool own = reply.from != "127.0.0.1" || reply.fromOtherPort;
    if (own) {
        s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(reply.from, 0);
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    }
    sockaddr_in dest = Loopback("127.0.0.1", to.fromPort);
    ::sendto(s, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<sockaddr*>(&dest),
             sizeof dest);
    if (own) ::close(s);
}

std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> out{tag};
    std::vector<uint8_t> length = Length(content.size());
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<uint8_t> IntegerContent(int64_t value) {
    std::vector<uint8_t> bytes;
    // All eight bytes, highest first, then trimmed: 127 leaves 0x7F, 128 keeps 0x00 0x80 so as not
    // to read as negative, and zero keeps one byte.
    for (int i = 7; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    // Minimal: drop leading bytes that only repeat the sign of the next.
    while (bytes.size() > 1 &&
           ((bytes[0] == 0 && !(bytes[1] & 0x80)) || (bytes[0] == 0xFF && (bytes[1] & 0x80))))
        bytes.erase(bytes.begin());
    return bytes;
}

// The inverse of the arc loop in Decode. It needs at least one arc; a missing second one counts as
// 0.
std::vector<uint8_t> OidContent(const std::vector<uint32_t>& arcs) {
    std::vector<uint8_t> out;
    auto put = [&out](uint64_t v) {
        // Built from the low end: the last group has no continuation bit and the higher ones go in
        // front with 0x80 set, so 32473 becomes 0x81 0xFD 0x59.
        std::vector<uint8_t> groups{static_cast<uint8_t>(v & 0x7F)};
        while (v >>= 7)
            groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
        out.insert(out.end(), groups.begin(), groups.end());
    };
    put(uint64_t{40} * arcs[0] + (arcs.size() > 1 ? arcs[1] : 0));
    for (size_t i = 2; i < arcs.size(); ++i)
        put(arcs[i]);
    return out;
}

std::vector<uint8_t> Text(const std::string& text) {
    return Tlv(0x04, std::vector<uint8_t>(text.begin(), text.end()));
}

// Built from the inside out, since each enclosing length needs its finished content. The request
// id and community are the caller's, so a test can answer with ones that do not match the request.
std::vector<uint8_t> Response(int64_t requestId, const std::string& community,
                              const std::vector<uint32_t>& oid, const std::vector<uint8_t>& value,
                              int64_t errorStatus) {
    std::vector<uint8_t> bind = Tlv(0x06, OidContent(oid));
    bind.insert(bind.end(), value.begin(), value.end());
    std::vector<uint8_t> pdu = Tlv(0x02, IntegerContent(requestId));
    // Error status, then error index, in the order Decode reads them; the index is always 0.
    for (int64_t v : {errorStatus, int64_t{0}}) {
        std::vector<uint8_t> i = Tlv(0x02, IntegerContent(v));
        pdu.insert(pdu.end(), i.begin(), i.end());
    }
    std::vector<uint8_t> list = Tlv(0x30, Tlv(0x30, bind));
    pdu.insert(pdu.end(), list.begin(), list.end());
    std::vector<uint8_t> msg = Tlv(0x02, IntegerContent(0));
    std::vector<uint8_t> c = Tlv(0x04, std::vector<uint8_t>(community.begin(), community.end()));
    msg.insert(msg.end(), c.begin(), c.end());
    std::vector<uint8_t> p = Tlv(0xA2, pdu);
    msg.insert(msg.end(), p.begin(), p.end());
    return Tlv(0x30, msg);
}

// Takes the form without a leading dot: an empty part, as in ".1.3", makes std::stoul throw. An
// empty text gives no arcs, which OidContent cannot take.
std::vector<uint32_t> Arcs(const std::string& dotted) {
    std::vector<uint32_t> arcs;
    std::stringstream in(dotted);
    std::string part;
    while (std::getline(in, part, '.'))
        arcs.push_back(static_cast<uint32_t>(std::stoul(part)));
    return arcs;
}

}  // namespace agent
