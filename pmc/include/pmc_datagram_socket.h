// vqpmc's datagram sockets over UDP/IP or IPX: opened and bound at creation (to a port the
// system chooses or a given one), then send, receive with a time-out and broadcast. The socket
// library "wsock32" is bound by name at the first use, once per process.
#pragma once

#include "pmc_net_address.h"
#include "pmc_result.h"

class IPmcDataGramSocket {
  public:
    virtual void destroy() = 0;
    // -205 when the datagram cannot be sent whole.
    virtual NPmcResult::ECode send(const void* data, unsigned size,
                                   const IPmcNetAddress* destination) = 0;
    // -203 when nothing arrives within the time-out; -204 when waiting or receiving fails,
    // also for a datagram longer than the buffer. The source is new and the caller's.
    virtual NPmcResult::ECode receive(void* buffer, unsigned size, unsigned timeoutMs,
                                      unsigned* received, IPmcNetAddress** source) = 0;
    // Lent.
    virtual const IPmcNetAddress* get_local_address() const = 0;
    virtual NPmcResult::ECode set_broad_cast(bool on) = 0;

  protected:
    ~IPmcDataGramSocket() = default;
};

// -206 when the socket library cannot be bound.
NPmcResult::ECode pmc_create_data_gram_socket(NPmcNetAddress::EProtocol protocol,
                                              IPmcDataGramSocket** out);
// Port 0: one the system chooses.
NPmcResult::ECode pmc_create_data_gram_server_socket(NPmcNetAddress::EProtocol protocol,
                                                     USHORT port, IPmcDataGramSocket** out);
