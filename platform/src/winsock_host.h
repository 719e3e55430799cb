// The host's UDP sockets behind Windows Sockets, in plain values: addresses as four bytes in
// network order, ports in host order, and every failure as the Windows Sockets error it maps
// to. This file includes neither the host's socket headers nor the Windows ones, whose names
// collide; winsock_host.cpp sees only the first, winsock_udp.cpp only the second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::wshost {

struct Ipv4 {
    uint8_t bytes[4] = {};
    uint16_t port = 0;
};

// Each answers 0 or a Windows Sockets error.
int OpenUdp(int* fd);
int Close(int fd);
int Bind(int fd, const Ipv4& local);
int LocalName(int fd, Ipv4* local);
int SendTo(int fd, const void* data, size_t length, const Ipv4& to, size_t* sent);
// A datagram longer than the buffer fills it and answers WSAEMSGSIZE; the rest is dropped.
int ReceiveFrom(int fd, void* buffer, size_t length, size_t* received, Ipv4* from);
int SetBroadcast(int fd, bool on);
int GetBroadcast(int fd, bool* on);
int SetNonBlocking(int fd, bool on);

// Waits until one of the sockets is ready (readable, writable or with an error), or the
// time-out (milliseconds, negative: none) passes; `ready` gets one flag per socket and kind.
struct WaitItem {
    int fd;
    bool read, write, except;
    bool readReady = false, writeReady = false, exceptReady = false;
};
int Wait(std::vector<WaitItem>* items, int timeoutMs, int* readyCount);

int HostName(std::string* name);
// The IPv4 addresses of a name, in the resolver's order.
int Resolve(const std::string& name, std::string* canonical, std::vector<Ipv4>* addresses);
// Dotted text in the forms inet_addr takes (a, a.b, a.b.c, a.b.c.d; decimal, octal or hex).
bool ParseDotted(const char* text, uint8_t bytes[4]);

}  // namespace plat::wshost
