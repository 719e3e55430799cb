// The tests' raw-port printer: one thread serves the connections one after another, each read
// to its end. A pipe ends the thread's wait when the printer goes.
#include "tcp_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vqtest {
namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Until the socket is readable (true) or the stop pipe is (false).
bool Readable(int fd, int stop) {
    // The -1 timeout lets only an event end the wait. A hangup or error on `fd` ends it too,
    // though POLLIN alone is asked for, and counts as readable: the caller's recv then reports it.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    // The stop pipe wins when both are ready, so a sender that keeps sending cannot hold up the
    // destructor's join.
    return !(fds[1].revents & POLLIN);
}

}  // namespace

TcpPrinter::TcpPrinter() {
    if (pipe(stop_) != 0) return;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port; getsockname then writes the chosen one back into
    // `address`.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // Started last: Run uses the listener and the pipe without a lock, and `port_` no longer
    // changes. An early return leaves no thread and the port 0.
    thread_ = std::thread([this] { Run(); });
}

TcpPrinter::~TcpPrinter() {
    if (thread_.joinable()) {
        // Run never reads this byte, so the pipe stays readable and whichever wait comes next sees
        // it.
        char byte = 0;
        (void)!write(stop_[1], &byte, 1);
        // Joined before the descriptors are closed, as the thread still polls them.
        thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

std::vector<std::string> TcpPrinter::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void TcpPrinter::Run() {
    while (Readable(listener_, stop_[0])) {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        std::string bytes;
        char buffer[4096];
        for (;;) {
            // Stopped in mid-connection, the bytes read so far are dropped and never reach
            // `received_`.
            if (!Readable(connection, stop_[0])) {
                close(connection);
                return;
            }
            ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            // 0 is the sender's end, negative a failure; both keep what came, if only an empty
            // string.
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(bytes));
        }
        // Kept before the sender learns, from this close, that the printer has it all.
        close(connection);
    }
}

int TcpConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address = Loopback(port);
    // This can succeed before Run accepts: the listen queue holds the connection while an earlier
    // one is read.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool TcpSend(int connection, const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process. A send may take only part: of 10000 bytes with 4096 taken, the next
        // starts at 4096 with 5904 left.
        ssize_t n = send(connection, at, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void TcpFinish(int connection) {
    // Closes only the sending half: Run's recv returns 0, while this side can still wait for Run's
    // close.
    shutdown(connection, SHUT_WR);
    char buffer[256];
    while (recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    close(connection);
}

}  // namespace vqtest
