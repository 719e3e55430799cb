// Windows Sockets as the language monitor uses it: the library is started and cleaned up, with
// the count Windows keeps per process; no socket is opened through it here.
#pragma once

#include "win/types.h"

#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093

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
