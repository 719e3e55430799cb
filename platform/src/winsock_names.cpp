// The name and number calls of "wsock32": byte order, dotted addresses, the host's name and the
// resolution of names to IPv4 addresses. inet_ntoa and gethostbyname answer in storage of the
// calling thread, kept until its next call, as Windows does.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "winsock_host.h"
#include "winsock_internal.h"

namespace plat::ws {
namespace {

// What gethostbyname answers, with the storage its pointers point into.
struct HostAnswer {
    std::string name;
    // One four-byte buffer for each address, owned here because the host entry holds bare
    // pointers.
    std::vector<std::vector<char>> addresses;
    std::vector<char*> addressList;
    char* noAliases[1] = {nullptr};
    HOSTENT host{};
};

thread_local char t_dotted[16];
thread_local HostAnswer t_host;

}  // namespace

// Lays the bytes out with the high one first and reads them back as a number, which is right on
// either byte order. The operation is its own inverse, so winsock_udp.cpp also uses it to turn
// network ports into host ones.
USHORT WINAPI Htons(USHORT value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    USHORT swapped;
    std::memcpy(&swapped, bytes, sizeof swapped);
    return swapped;
}

ULONG WINAPI Htonl(ULONG value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    ULONG swapped;
    std::memcpy(&swapped, bytes, sizeof swapped);
    return swapped;
}

ULONG WINAPI InetAddr(const char* text) {
    uint8_t bytes[4];
    if (!text || !*text || !wshost::ParseDotted(text, bytes)) return INADDR_NONE;
    ULONG address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

char* WINAPI InetNtoa(struct in_addr address) {
    const UCHAR* b = &address.S_un.S_un_b.s_b1;
    std::snprintf(t_dotted, sizeof t_dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return t_dotted;
}

int WINAPI GetHostName(char* name, int length) {
    if (int error = Enter("gethostname")) return Fail(error);
    if (!name || length <= 0) return Fail(WSAEFAULT);
    std::string host;
    if (int error = wshost::HostName(&host)) return Fail(error);
    // The terminator needs room as well: a three-letter name takes a length of at least 4, and a
    // shorter buffer is refused rather than given a cut name.
    if (host.size() >= static_cast<size_t>(length)) return Fail(WSAEFAULT);
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

struct hostent* WINAPI GetHostByName(const char* name) {
    if (int error = Enter("gethostbyname")) {
        Fail(error);
        return nullptr;
    }
    std::string wanted;
    if (name) {
        wanted = name;
    } else if (int error = wshost::HostName(&wanted)) {  // NULL names the host itself
        Fail(error);
        return nullptr;
    }
    std::string canonical;
    std::vector<wshost::Ipv4> found;
    if (int error = wshost::Resolve(wanted, &canonical, &found)) {
        Fail(error);
        return nullptr;
    }
    // The thread's answer is touched only after the look-up has succeeded, so a failed call leaves
    // the previous one readable.
    HostAnswer& answer = t_host;
    answer.name = canonical;
    answer.addresses.clear();
    answer.addressList.clear();
    for (const wshost::Ipv4& ip : found)
        answer.addresses.emplace_back(ip.bytes, ip.bytes + 4);
    // Pointers are gathered in a second pass, once the buffers they point to are all in place.
    for (auto& bytes : answer.addresses)
        answer.addressList.push_back(bytes.data());
    // Callers walk the list up to this null entry, as it carries no count.
    answer.addressList.push_back(nullptr);
    // The pointers are set again on each call because the string and the vectors may have moved
    // their storage.
    answer.host.h_name = answer.name.data();
    answer.host.h_aliases = answer.noAliases;
    answer.host.h_addrtype = AF_INET;
    answer.host.h_length = 4;
    answer.host.h_addr_list = answer.addressList.data();
    return &answer.host;
}

}  // namespace plat::ws
