// The binding of the socket library: "wsock32" loaded by name at the first use and its 18
// entries looked up, once per process under a lock. An entry the library lacks stays NULL, and
// every user checks its entry before the call (-206).
#pragma once

#include <windows.h>

namespace NPmcSocketAPI {

struct Api {
    LPFN_WSASTARTUP wsa_startup;
    LPFN_WSACLEANUP wsa_cleanup;
    LPFN_WSAGETLASTERROR wsa_get_last_error;
    LPFN_SOCKET socket;
    LPFN_BIND bind;
    LPFN_HTONS htons;
    LPFN_NTOHS ntohs;
    LPFN_GETSOCKNAME getsockname;
    LPFN_GETHOSTNAME gethostname;
    LPFN_GETHOSTBYNAME gethostbyname;
    LPFN_GETSOCKOPT getsockopt;
    LPFN_SETSOCKOPT setsockopt;
    LPFN_INET_ADDR inet_addr;
    LPFN_INET_NTOA inet_ntoa;
    LPFN_SENDTO sendto;
    LPFN_RECVFROM recvfrom;
    LPFN_SELECT select;
    LPFN_CLOSESOCKET closesocket;
};

// True once the library is bound (now or before); false when it cannot be loaded, and the next
// call tries again.
bool ensure();
// The entries; valid after ensure() answered true.
const Api& api();
// Looks up every entry in the module; a missing one is logged and left NULL. Answers 0.
int set_api(HMODULE module);
// The socket error of the calling thread, 0 when the entry is missing.
int last_error();

// Forgets the binding, as a new process starts without one; for tests that run many in one
// process.
void forget();

}  // namespace NPmcSocketAPI
