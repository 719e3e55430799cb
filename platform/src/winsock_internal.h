// Inside the layer: the entries of "wsock32" under the layer's own names (the Windows names
// would collide with the host's C library), and what they share: whether the library is
// started, the failures a test stands in for (test_hooks.h), and the socket error of the
// calling thread.
#pragma once

#include "win/winsock.h"

namespace plat::ws {

bool Started();
// The failure the next call of the entry meets, asked once; 0 when none.
int TakeFault(const char* entry);
// The length the next sendto is cut to, asked once; -1 when none.
int TakeSendLength();
// Sets the calling thread's socket error and answers SOCKET_ERROR.
int Fail(int error);
// The start check and the failure a test stands in for, which every call makes first: 0 to go on,
// else the error.
int Enter(const char* entry);

int WINAPI GetLastSocketError();
void WINAPI SetLastSocketError(int error);

SOCKET WINAPI Socket(int af, int type, int protocol);
int WINAPI Bind(SOCKET s, const struct sockaddr* name, int length);
int WINAPI GetSockName(SOCKET s, struct sockaddr* name, int* length);
int WINAPI GetSockOpt(SOCKET s, int level, int name, char* value, int* length);
int WINAPI SetSockOpt(SOCKET s, int level, int name, const char* value, int length);
int WINAPI SendTo(SOCKET s, const char* data, int length, int flags, const struct sockaddr* to,
                  int toLength);
int WINAPI RecvFrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from,
                    int* fromLength);
int WINAPI Select(int, LPFD_SET read, LPFD_SET write, LPFD_SET except, const TIMEVAL* timeout);
int WINAPI IoctlSocket(SOCKET s, LONG command, ULONG* argument);
int WINAPI CloseSocket(SOCKET s);

USHORT WINAPI Htons(USHORT value);
ULONG WINAPI Htonl(ULONG value);
ULONG WINAPI InetAddr(const char* text);
char* WINAPI InetNtoa(struct in_addr address);
int WINAPI GetHostName(char* name, int length);
struct hostent* WINAPI GetHostByName(const char* name);

// Closes every socket of the process (a fresh process has none).
void ResetSockets();

}  // namespace plat::ws
