// Windows Sockets 1.1 as the driver's libraries use it: the start and clean-up counted per
// process, and UDP datagram sockets over the host's. Programs call WSAStartup and WSACleanup
// directly; the socket calls are the entries of the system library "wsock32", bound by their
// Windows names with GetProcAddress (the LPFN_ types below are their signatures). They are not
// declared as functions here: glibc, which nearly every translation unit includes, holds the
// same names (select, fd_set, timeval, gethostname) with other meanings.
#pragma once

#include "win/types.h"

#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093

// The errors WSAGetLastError answers.
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAENOTCONN 10057
#define WSAEHOSTUNREACH 10065
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_IPX 6
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_UDP 17
#define NSPROTO_IPX 1000
#define SOL_SOCKET 0xFFFF
#define SO_BROADCAST 0x0020
#define SO_RCVBUF 0x1002
#define SO_TYPE 0x1008
#define FIONBIO 0x8004667EL
#define INADDR_ANY 0x00000000UL
#define INADDR_LOOPBACK 0x7F000001UL
#define INADDR_BROADCAST 0xFFFFFFFFUL
#define INADDR_NONE 0xFFFFFFFFUL
#define FD_SETSIZE_WINSOCK 64

typedef struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
} IN_ADDR, *PIN_ADDR, *LPIN_ADDR;

typedef struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
} SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

typedef struct sockaddr_in {
    short sin_family;
    USHORT sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
} SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;

typedef struct sockaddr_ipx {
    short sa_family;
    char sa_netnum[4];
    char sa_nodenum[6];
    USHORT sa_socket;
} SOCKADDR_IPX, *PSOCKADDR_IPX, *LPSOCKADDR_IPX;

typedef struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
} HOSTENT, *PHOSTENT, *LPHOSTENT;

// Windows' socket set (a count and the sockets) and time-out, under Windows' typedef names.
typedef struct winsock_fd_set {
    UINT fd_count;
    SOCKET fd_array[FD_SETSIZE_WINSOCK];
} FD_SET, *PFD_SET, *LPFD_SET;

typedef struct winsock_timeval {
    LONG tv_sec;
    LONG tv_usec;
} TIMEVAL, *PTIMEVAL, *LPTIMEVAL;

static_assert(sizeof(IN_ADDR) == 4);
static_assert(sizeof(SOCKADDR) == 16 && offsetof(SOCKADDR, sa_data) == 2);
static_assert(sizeof(SOCKADDR_IN) == 16 && offsetof(SOCKADDR_IN, sin_port) == 2 &&
              offsetof(SOCKADDR_IN, sin_addr) == 4);
static_assert(sizeof(SOCKADDR_IPX) == 14 && offsetof(SOCKADDR_IPX, sa_netnum) == 2 &&
              offsetof(SOCKADDR_IPX, sa_nodenum) == 6 && offsetof(SOCKADDR_IPX, sa_socket) == 12);
static_assert(sizeof(TIMEVAL) == 8 && offsetof(TIMEVAL, tv_usec) == 4);
#if defined(__LP64__)
static_assert(sizeof(HOSTENT) == 32 && offsetof(HOSTENT, h_addrtype) == 16 &&
              offsetof(HOSTENT, h_addr_list) == 24);
static_assert(sizeof(FD_SET) == 520 && offsetof(FD_SET, fd_array) == 8);
#endif

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[257];
    char szSystemStatus[129];
} WSADATA, *LPWSADATA;

#if defined(__LP64__)
static_assert(sizeof(WSADATA) == 408 && offsetof(WSADATA, lpVendorInfo) == 8);
static_assert(offsetof(WSADATA, szSystemStatus) == 273);
#endif

extern "C" {
// 0 or the error; versions below 1.1 are refused with WSAVERNOTSUPPORTED.
int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
// 0, or SOCKET_ERROR (-1) with WSANOTINITIALISED when every start was already cleaned up.
int WINAPI WSACleanup(void);
}

// The entries of "wsock32" by name, each the Windows call over the host's UDP sockets. Every
// socket call needs a start not yet cleaned up (else WSANOTINITIALISED); a failing call answers
// SOCKET_ERROR (or INVALID_SOCKET, NULL, INADDR_NONE) and sets the thread's socket error.
typedef int(WINAPI* LPFN_WSASTARTUP)(WORD, LPWSADATA);
typedef int(WINAPI* LPFN_WSACLEANUP)(void);
typedef int(WINAPI* LPFN_WSAGETLASTERROR)(void);
typedef void(WINAPI* LPFN_WSASETLASTERROR)(int);
// AF_INET with SOCK_DGRAM (protocol 0 or IPPROTO_UDP) only; AF_IPX answers WSAEAFNOSUPPORT, as
// on a machine without the IPX protocol.
typedef SOCKET(WINAPI* LPFN_SOCKET)(int af, int type, int protocol);
typedef int(WINAPI* LPFN_BIND)(SOCKET, const struct sockaddr*, int length);
typedef USHORT(WINAPI* LPFN_HTONS)(USHORT);
typedef USHORT(WINAPI* LPFN_NTOHS)(USHORT);
typedef ULONG(WINAPI* LPFN_HTONL)(ULONG);
typedef ULONG(WINAPI* LPFN_NTOHL)(ULONG);
typedef int(WINAPI* LPFN_GETSOCKNAME)(SOCKET, struct sockaddr*, int* length);
typedef int(WINAPI* LPFN_GETHOSTNAME)(char* name, int length);
// The answer lives in the calling thread's own storage until its next call.
typedef struct hostent*(WINAPI* LPFN_GETHOSTBYNAME)(const char* name);
typedef int(WINAPI* LPFN_GETSOCKOPT)(SOCKET, int level, int name, char* value, int* length);
typedef int(WINAPI* LPFN_SETSOCKOPT)(SOCKET, int level, int name, const char* value, int length);
typedef ULONG(WINAPI* LPFN_INET_ADDR)(const char* text);
// The text lives in the calling thread's own storage until its next call.
typedef char*(WINAPI* LPFN_INET_NTOA)(struct in_addr);
typedef int(WINAPI* LPFN_SENDTO)(SOCKET, const char* data, int length, int flags,
                                 const struct sockaddr* to, int toLength);
// A datagram longer than the buffer fills it, is dropped and answers WSAEMSGSIZE.
typedef int(WINAPI* LPFN_RECVFROM)(SOCKET, char* buffer, int length, int flags,
                                   struct sockaddr* from, int* fromLength);
// The first argument is ignored, as on Windows; a NULL time-out waits without limit.
typedef int(WINAPI* LPFN_SELECT)(int, LPFD_SET read, LPFD_SET write, LPFD_SET except,
                                 const TIMEVAL* timeout);
typedef int(WINAPI* LPFN_IOCTLSOCKET)(SOCKET, LONG command, ULONG* argument);
typedef int(WINAPI* LPFN_CLOSESOCKET)(SOCKET);
