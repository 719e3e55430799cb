// The socket address classes inside vqpmc, for the datagram sockets that make them.
#pragma once

#include "pmc_net_address.h"

// A new socket address of the kind, port 0 and the unspecified address; NULL for another kind
// or when memory runs out (told apart by `code`).
IPmcNetAddress* Pmc_NewNetAddress(NPmcNetAddress::EProtocol kind, NPmcResult::ECode* code);
