// The socket calls of "wsock32" over the host's UDP sockets. A SOCKET is the host descriptor of
// a socket this layer opened, known in one table, so a number that is no such socket answers
// WSAENOTSOCK instead of reaching some other descriptor of the process.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "win/errors.h"
#include "win/kernel_base.h"
#include "winsock_host.h"
#include "winsock_internal.h"

namespace plat::ws {
namespace {

// Guards the table only. Descriptor lets go of it before the host call is made, so a receive that
// blocks does not stop other threads from using their sockets.
std::mutex g_socketsLock;
std::set<int> g_sockets;

// The host descriptor of a socket of ours, or -1.
int Descriptor(SOCKET s) {
    std::lock_guard lock(g_socketsLock);
    // Checked before the narrowing cast; otherwise a large value could wrap onto a small
    // descriptor that is in the table. INVALID_SOCKET ends here too.
    if (s > 0x7FFFFFFF) return -1;
    const int fd = static_cast<int>(s);
    return g_sockets.count(fd) ? fd : -1;
}

// Passes the value through and leaves the thread's socket error as it was, so a success does not
// clear an earlier error.
int Succeed(int value = 0) {
    return value;
}

// Accepts a length greater than the structure's but not a smaller one, and sets the error only
// when it answers false.
bool ReadIpv4(const struct sockaddr* name, int length, wshost::Ipv4* out, int* error) {
    if (!name || length < static_cast<int>(sizeof(SOCKADDR_IN))) {
        *error = WSAEFAULT;
        return false;
    }
    SOCKADDR_IN in;
    // Copied rather than cast, since the caller's pointer need not be aligned for SOCKADDR_IN.
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != AF_INET) {
        *error = WSAEAFNOSUPPORT;
        return false;
    }
    std::memcpy(out->bytes, &in.sin_addr, 4);
    out->port = Htons(in.sin_port);
    return true;
}

// Does not check for room: GetSockName and RecvFrom make sure the caller's buffer holds a
// SOCKADDR_IN before they get here.
void WriteIpv4(const wshost::Ipv4& address, struct sockaddr* name, int* length) {
    SOCKADDR_IN in{};
    in.sin_family = AF_INET;
    in.sin_port = Htons(address.port);
    std::memcpy(&in.sin_addr, address.bytes, 4);
    std::memcpy(name, &in, sizeof in);
    *length = sizeof in;
}

}  // namespace

// Skips Enter, so it works whether or not the library is started, and empties the table under the
// same lock so that no closed descriptor stays listed.
void ResetSockets() {
    std::lock_guard lock(g_socketsLock);
    for (int fd : g_sockets)
        wshost::Close(fd);
    g_sockets.clear();
}

SOCKET WINAPI Socket(int af, int type, int protocol) {
    if (int error = Enter("socket")) {
        Fail(error);
        return INVALID_SOCKET;
    }
    // The first check that fails picks the error, and the host is asked for a socket only when all
    // pass: AF_INET with SOCK_STREAM answers WSAESOCKTNOSUPPORT whatever the protocol.
    int error = 0;
    if (af != AF_INET)
        error = WSAEAFNOSUPPORT;  // no IPX protocol on this machine
    else if (type != SOCK_DGRAM)
        error = WSAESOCKTNOSUPPORT;
    else if (protocol != 0 && protocol != IPPROTO_UDP)
        error = WSAEPROTONOSUPPORT;
    int fd = -1;
    if (!error) error = wshost::OpenUdp(&fd);
    if (error) {
        Fail(error);
        return INVALID_SOCKET;
    }
    std::lock_guard lock(g_socketsLock);
    g_sockets.insert(fd);
    return static_cast<SOCKET>(fd);
}

int WINAPI CloseSocket(SOCKET s) {
    if (int error = Enter("closesocket")) return Fail(error);
    std::lock_guard lock(g_socketsLock);
    // Looks in the table directly, because Descriptor takes the same lock and std::mutex cannot be
    // locked twice by one thread.
    if (s > 0x7FFFFFFF || !g_sockets.count(static_cast<int>(s))) return Fail(WSAENOTSOCK);
    // Erased before the close and under the lock: once closed, the number may be handed out again,
    // and a later erase could remove the entry Socket has just added for the new owner.
    g_sockets.erase(static_cast<int>(s));
    wshost::Close(static_cast<int>(s));
    return Succeed();
}

int WINAPI Bind(SOCKET s, const struct sockaddr* name, int length) {
    if (int error = Enter("bind")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    wshost::Ipv4 local;
    int error = 0;
    if (!ReadIpv4(name, length, &local, &error)) return Fail(error);
    if ((error = wshost::Bind(fd, local))) return Fail(error);
    return Succeed();
}

int WINAPI GetSockName(SOCKET s, struct sockaddr* name, int* length) {
    if (int error = Enter("getsockname")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    // The length is checked before the host is asked, so a short buffer fails with nothing
    // written.
    if (!name || !length || *length < static_cast<int>(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT);
    wshost::Ipv4 local;
    if (int error = wshost::LocalName(fd, &local)) return Fail(error);
    // An unbound socket has no name yet.
    if (local.port == 0) return Fail(WSAEINVAL);
    WriteIpv4(local, name, length);
    return Succeed();
}

int WINAPI SetSockOpt(SOCKET s, int level, int name, const char* value, int length) {
    if (int error = Enter("setsockopt")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    if (level != SOL_SOCKET || name != SO_BROADCAST) return Fail(WSAENOPROTOOPT);
    if (!value || length < static_cast<int>(sizeof(BOOL))) return Fail(WSAEFAULT);
    // The option arrives as a char pointer with no promised alignment, hence the copy. Any nonzero
    // value turns broadcasting on.
    BOOL on;
    std::memcpy(&on, value, sizeof on);
    if (int error = wshost::SetBroadcast(fd, on != FALSE)) return Fail(error);
    return Succeed();
}

int WINAPI GetSockOpt(SOCKET s, int level, int name, char* value, int* length) {
    if (int error = Enter("getsockopt")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    if (level != SOL_SOCKET || (name != SO_BROADCAST && name != SO_TYPE))
        return Fail(WSAENOPROTOOPT);
    if (!value || !length || *length < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    // Serves SO_TYPE without asking the host, as Socket opens datagram sockets only; SO_BROADCAST
    // overwrites it below.
    int answer = SOCK_DGRAM;
    if (name == SO_BROADCAST) {
        bool on = false;
        if (int error = wshost::GetBroadcast(fd, &on)) return Fail(error);
        answer = on ? TRUE : FALSE;
    }
    std::memcpy(value, &answer, sizeof answer);
    *length = sizeof answer;
    return Succeed();
}

int WINAPI SendTo(SOCKET s, const char* data, int length, int flags, const struct sockaddr* to,
                  int toLength) {
    if (int error = Enter("sendto")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    if (flags != 0) return Fail(WSAEOPNOTSUPP);
    // A null pointer is accepted with length 0, which sends an empty datagram.
    if (length < 0 || (!data && length > 0)) return Fail(WSAEFAULT);
    wshost::Ipv4 target;
    int error = 0;
    if (!ReadIpv4(to, toLength, &target, &error)) return Fail(error);
    size_t bytes = static_cast<size_t>(length);
    // Taken after the argument checks, so a call refused by them does not use up the cut a test
    // has set.
    const int cut = TakeSendLength();
    // The cut can only shorten: for 100 bytes, a cut of 40 sends and reports 40, while a cut of
    // 200 changes nothing.
    if (cut >= 0 && static_cast<size_t>(cut) < bytes) bytes = static_cast<size_t>(cut);
    size_t sent = 0;
    if ((error = wshost::SendTo(fd, data, bytes, target, &sent))) return Fail(error);
    return Succeed(static_cast<int>(sent));
}

int WINAPI RecvFrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from,
                    int* fromLength) {
    if (int error = Enter("recvfrom")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    if (flags != 0) return Fail(WSAEOPNOTSUPP);
    if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
    // The sender's address is optional; when it is not wanted, its length is not looked at either.
    if (from && (!fromLength || *fromLength < static_cast<int>(sizeof(SOCKADDR_IN))))
        return Fail(WSAEFAULT);
    wshost::Ipv4 source;
    size_t received = 0;
    const int error =
        wshost::ReceiveFrom(fd, buffer, static_cast<size_t>(length), &received, &source);
    // An overlong datagram still names its sender, as on Windows.
    if ((error == 0 || error == WSAEMSGSIZE) && from) WriteIpv4(source, from, fromLength);
    // For an overlong datagram the buffer is filled, yet the call answers SOCKET_ERROR and the
    // received count is not passed on.
    if (error) return Fail(error);
    return Succeed(static_cast<int>(received));
}

// Flattens the three sets into one list in the order read, write, except, waits on it, then walks
// the sets in that order again to cut each down to its ready sockets. The first argument is
// ignored.
int WINAPI Select(int, LPFD_SET read, LPFD_SET write, LPFD_SET except, const TIMEVAL* timeout) {
    if (int error = Enter("select")) return Fail(error);
    std::vector<wshost::WaitItem> items;
    auto add = [&](LPFD_SET set, int kind) -> int {
        if (!set) return 0;
        // The count comes from the caller and is checked before it is used to index the fixed
        // array.
        if (set->fd_count > FD_SETSIZE_WINSOCK) return WSAEINVAL;
        for (UINT i = 0; i < set->fd_count; ++i) {
            const int fd = Descriptor(set->fd_array[i]);
            if (fd < 0) return WSAENOTSOCK;
            wshost::WaitItem item{fd, kind == 0, kind == 1, kind == 2};
            items.push_back(item);
        }
        return 0;
    };
    // A braced list is evaluated left to right, which fixes the order of the items that the keep
    // calls rely on. All three sets are read before the first error is returned.
    for (int error : {add(read, 0), add(write, 1), add(except, 2)})
        if (error) return Fail(error);
    // Windows refuses a select with no socket at all.
    if (items.empty()) return Fail(WSAEINVAL);
    // A null time-out means waiting without limit, which poll expects as a negative number.
    int timeoutMs = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
        // Microseconds round up, so a wait of 1 becomes 1 ms and not 0, which would return at
        // once; 1 s and 500 µs gives 1001. The sum is made in long long so that large seconds do
        // not overflow before the clamp.
        const long long ms =
            static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        timeoutMs = ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
    }
    int ready = 0;
    if (int error = wshost::Wait(&items, timeoutMs, &ready)) return Fail(error);
    // Each set keeps only its ready sockets, in their order.
    size_t at = 0;
    // Compacts the set in place: kept never passes i, so no entry is overwritten before it is
    // read. The cursor is shared by the three calls, and a null set leaves it alone because it
    // added no items.
    auto keep = [&](LPFD_SET set, bool wshost::WaitItem::*flag) {
        if (!set) return;
        UINT kept = 0;
        for (UINT i = 0; i < set->fd_count; ++i, ++at)
            if (items[at].*flag) set->fd_array[kept++] = set->fd_array[i];
        set->fd_count = kept;
    };
    keep(read, &wshost::WaitItem::readReady);
    keep(write, &wshost::WaitItem::writeReady);
    keep(except, &wshost::WaitItem::exceptReady);
    return Succeed(ready);
}

int WINAPI IoctlSocket(SOCKET s, LONG command, ULONG* argument) {
    if (int error = Enter("ioctlsocket")) return Fail(error);
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    // Both sides are cast to ULONG because FIONBIO has its top bit set, and a signed and an
    // unsigned form of it might otherwise compare unequal.
    if (static_cast<ULONG>(command) != static_cast<ULONG>(FIONBIO)) return Fail(WSAEINVAL);
    if (!argument) return Fail(WSAEFAULT);
    if (int error = wshost::SetNonBlocking(fd, *argument != 0)) return Fail(error);
    return Succeed();
}

}  // namespace plat::ws
