// UDP over the host's sockets for Windows Sockets, with errno read as the Windows Sockets error
// a Windows program would see for the same cause.
#include "winsock_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace plat::wshost {
namespace {

// The Windows Sockets numbers, repeated here because the Windows header cannot be included.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEhostunreach = 10065;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;

struct ErrnoMap {
    int error;
    int wsa;
};
// Rows are matched on the first column, so several host errors may share one Windows error: EMFILE
// and ENFILE both become 10024. EWOULDBLOCK needs no row of its own because on Linux it is the
// same number as EAGAIN.
constexpr ErrnoMap kErrnoMap[] = {
    {EINTR, kWsaEintr},
    {EBADF, kWsaEnotsock},
    {EACCES, kWsaEacces},
    {EPERM, kWsaEacces},
    {EFAULT, kWsaEfault},
    {EINVAL, kWsaEinval},
    {EMFILE, kWsaEmfile},
    {ENFILE, kWsaEmfile},
    {EAGAIN, kWsaEwouldblock},
    {ENOTSOCK, kWsaEnotsock},
    {EMSGSIZE, kWsaEmsgsize},
    {EAFNOSUPPORT, kWsaEafnosupport},
    {EADDRINUSE, kWsaEaddrinuse},
    {EADDRNOTAVAIL, kWsaEaddrnotavail},
    {ENETDOWN, kWsaEnetdown},
    {ENETUNREACH, kWsaEnetunreach},
    {ECONNREFUSED, kWsaEconnreset},  // Windows reports a port-unreachable this way
    {ECONNRESET, kWsaEconnreset},
    {ENOBUFS, kWsaEnobufs},
    {ENOMEM, kWsaEnobufs},
    {EHOSTUNREACH, kWsaEhostunreach},
};

// Scans the table from the top and falls back to WSAEINVAL for an errno with no row, so a failure
// never turns into 0, which callers read as success.
int FromErrno(int error) {
    for (const ErrnoMap& m : kErrnoMap)
        if (m.error == error) return m.wsa;
    return kWsaEinval;
}

// The address bytes are already in network order and are copied as they stand; only the port is
// swapped. Swapping the address too would reverse it.
sockaddr_in ToHost(const Ipv4& a) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(a.port);
    std::memcpy(&in.sin_addr, a.bytes, 4);
    return in;
}

Ipv4 FromHost(const sockaddr_in& in) {
    Ipv4 a;
    std::memcpy(a.bytes, &in.sin_addr, 4);
    a.port = ntohs(in.sin_port);
    return a;
}

}  // namespace

// Stores the descriptor through the pointer even on failure, when it is -1. SOCK_CLOEXEC keeps the
// socket from leaking into programs this process starts.
int OpenUdp(int* fd) {
    *fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return *fd < 0 ? FromErrno(errno) : 0;
}

int Close(int fd) {
    return close(fd) == 0 ? 0 : FromErrno(errno);
}

int Bind(int fd, const Ipv4& local) {
    sockaddr_in in = ToHost(local);
    return bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : FromErrno(errno);
}

// Writes the result only on success. On Linux an unbound socket succeeds with port 0, which
// GetSockName in winsock_udp.cpp takes as the sign that there is no name yet.
int LocalName(int fd, Ipv4* local) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) return FromErrno(errno);
    *local = FromHost(in);
    return 0;
}

int SendTo(int fd, const void* data, size_t length, const Ipv4& to, size_t* sent) {
    sockaddr_in in = ToHost(to);
    ssize_t n;
    // A signal handler can interrupt the call before anything is sent; the loop repeats it, so
    // callers do not see WSAEINTR from here.
    do {
        n = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&in), sizeof in);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FromErrno(errno);
    *sent = static_cast<size_t>(n);
    return 0;
}

// Fills both outputs on success and also for an overlong datagram; any other error leaves them
// untouched.
int ReceiveFrom(int fd, void* buffer, size_t length, size_t* received, Ipv4* from) {
    sockaddr_in in{};
    socklen_t inLength = sizeof in;
    ssize_t n;
    do {
        // MSG_TRUNC answers the datagram's whole length, so an overlong one is seen.
        n = recvfrom(fd, buffer, length, MSG_TRUNC, reinterpret_cast<sockaddr*>(&in), &inLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FromErrno(errno);
    *from = FromHost(in);
    // With a 100-byte buffer and a 150-byte datagram, n is 150: the buffer holds the first 100
    // bytes, the received count is set to 100 and the answer is WSAEMSGSIZE.
    if (static_cast<size_t>(n) > length) {
        *received = length;
        return kWsaEmsgsize;
    }
    *received = static_cast<size_t>(n);
    return 0;
}

int SetBroadcast(int fd, bool on) {
    int value = on ? 1 : 0;
    return setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0 ? 0
                                                                               : FromErrno(errno);
}

int GetBroadcast(int fd, bool* on) {
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, &length) != 0) return FromErrno(errno);
    *on = value != 0;
    return 0;
}

int SetNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return FromErrno(errno);
    // Changes one bit of the flags just read, because F_SETFL replaces the whole set and would
    // otherwise clear the other status flags.
    flags = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(fd, F_SETFL, flags) == 0 ? 0 : FromErrno(errno);
}

// Builds one pollfd for each item at the same index, so results go back by position and one
// descriptor may appear in several items. A time-out is a success with every flag false and a
// count of 0.
int Wait(std::vector<WaitItem>* items, int timeoutMs, int* readyCount) {
    std::vector<pollfd> fds;
    for (const WaitItem& item : *items) {
        short events = 0;
        if (item.read) events |= POLLIN;
        if (item.write) events |= POLLOUT;
        if (item.except) events |= POLLPRI;
        // An item that asks for nothing still goes in: poll reports POLLERR, POLLHUP and POLLNVAL
        // whether requested or not, and the indexes must stay aligned.
        fds.push_back({item.fd, events, 0});
    }
    int n;
    do {
        n = poll(fds.data(), fds.size(), timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FromErrno(errno);
    *readyCount = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        WaitItem& item = (*items)[i];
        // For a descriptor that is not open, poll itself succeeds and only marks the entry, so the
        // error has to be picked out here.
        if (fds[i].revents & POLLNVAL) return kWsaEnotsock;
        // A pending error reads as readable, as Windows reports it to the next receive.
        item.readReady = item.read && (fds[i].revents & (POLLIN | POLLERR | POLLHUP));
        // The count adds up flags, not sockets: an item both readable and writable adds 2.
        item.writeReady = item.write && (fds[i].revents & POLLOUT);
        item.exceptReady = item.except && (fds[i].revents & POLLPRI);
        *readyCount += item.readReady + item.writeReady + item.exceptReady;
    }
    return 0;
}

int HostName(std::string* name) {
    char buffer[256];
    if (gethostname(buffer, sizeof buffer) != 0) return FromErrno(errno);
    // POSIX does not promise a terminator when the name is cut to fit, so the last byte is forced
    // to zero before the buffer is read as a string.
    buffer[sizeof buffer - 1] = '\0';
    *name = buffer;
    return 0;
}

// Whether `name` lies under a reserved top-level name (RFC 6761), in any case, trailing dot
// or not: such names are answered here, never asked of a name server.
static bool IsUnder(std::string name, std::string_view top) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The character before the suffix must be a dot, so only whole labels match: "a.localhost" is
    // under "localhost", while "mylocalhost" has 'y' in that place and is not.
    return name == top || (name.size() > top.size() && name.ends_with(top) &&
                           name[name.size() - top.size() - 1] == '.');
}

int Resolve(const std::string& name, std::string* canonical, std::vector<Ipv4>* addresses) {
    // ".invalid" never exists and "localhost" is always this machine: neither leaves it, so a
    // look-up of either sends nothing to the network.
    if (IsUnder(name, "invalid")) return kWsaHostNotFound;
    if (IsUnder(name, "localhost")) {
        *canonical = name;
        // assign replaces whatever the caller's vector held, as the clear() on the resolver's path
        // does.
        addresses->assign(1, Ipv4{{127, 0, 0, 1}, 0});
        return 0;
    }
    addrinfo hints{};
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid for each entry of
    // the list.
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list an address once for each type it supports.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int result = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (result != 0) {
        // Only the temporary and the permanent server failures keep codes of their own; other
        // resolver errors, an unknown name among them, become WSAHOST_NOT_FOUND.
        switch (result) {
            case EAI_AGAIN:
                return kWsaTryAgain;
            case EAI_FAIL:
                return kWsaNoRecovery;
            default:
                return kWsaHostNotFound;
        }
    }
    *canonical = list->ai_canonname ? list->ai_canonname : name;
    addresses->clear();
    for (addrinfo* a = list; a; a = a->ai_next) {
        Ipv4 ip = FromHost(*reinterpret_cast<const sockaddr_in*>(a->ai_addr));
        ip.port = 0;
        bool seen = false;
        for (const Ipv4& known : *addresses)
            seen = seen || std::memcmp(known.bytes, ip.bytes, 4) == 0;
        if (!seen) addresses->push_back(ip);
    }
    // The name and the addresses have been copied out by now; nothing may point into the list
    // after this.
    freeaddrinfo(list);
    return addresses->empty() ? kWsaHostNotFound : 0;
}

// inet_aton lets the last part fill the remaining bytes, so "127.1" gives 127, 0, 0, 1. Its result
// is in network order and is copied unswapped; on failure the output is left as it was.
bool ParseDotted(const char* text, uint8_t bytes[4]) {
    in_addr in{};
    if (inet_aton(text, &in) == 0) return false;
    std::memcpy(bytes, &in, 4);
    return true;
}

}  // namespace plat::wshost
