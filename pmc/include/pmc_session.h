// The SNMP sessions: the request session sends a request to one agent and waits for its answer
// (or broadcasts it and collects one answer per source) on the caller's thread; the trap
// session receives messages on a thread of its own and hands each decoded packet to its
// observers on a second thread, the observer invoker.
#pragma once

#include "pmc_snmp.h"
#include "pmc_thread.h"

namespace NPmcSession {

// Answers are received into a buffer of this size; a longer datagram is dropped.
constexpr unsigned kReceiveBufferSize = 2048;
// A broadcast keeps the answers of at most this many sources.
constexpr unsigned kMaxBroadcastSources = 256;
// The trap session's wait for a datagram, and so how long a stop may take.
constexpr unsigned kTrapReceiveTimeoutMs = 1000;
// Packets waiting for the observers; a trap arriving when this many wait is dropped and counted.
constexpr unsigned kTrapQueueLimit = 64;

}  // namespace NPmcSession

class IPmcSnmpRequestSession {
  public:
    virtual void destroy() = 0;
    // The answer's var binds, error status and error index replace the PDU's; its type, the
    // target and the target's address stay.
    virtual NPmcResult::ECode send(IPmcPdu* pdu, IPmcSnmpTarget* target) = 0;
    virtual NPmcResult::ECode send(IPmcSnmpPacket* packet) = 0;
    virtual NPmcResult::ECode send_broad_cast(IPmcSnmpPacket* packet,
                                              IPmcSnmpPacketList** answers) = 0;
    // A new list of answer packets, one per source, in arrival order; each target holds the
    // answer's source.
    virtual NPmcResult::ECode send_broad_cast_sync(IPmcPdu* pdu, IPmcSnmpTarget* target,
                                                   IPmcSnmpPacketList** answers) = 0;
    // Always -5.
    virtual NPmcResult::ECode reserved_operation(void* a, void* b, void* c, void* d) = 0;

  protected:
    ~IPmcSnmpRequestSession() = default;
};

class IPmcTrapObserver {
  public:
    // On the invoker thread. The packet is lent: the invoker destroys it after the last
    // observer.
    virtual void on_trap(IPmcSnmpPacket* packet) = 0;

  protected:
    ~IPmcTrapObserver() = default;
};

// Also the session's receive thread: start, stop, get_status and destroy act on it. Destroy it
// after stop; the session goes when both its owner and its thread have let go.
class IPmcSnmpTrapSession : public IPmcThread {
  public:
    // A new address of the socket's local address, the caller's.
    virtual NPmcResult::ECode get_local_address(IPmcNetworkAddress** out) = 0;
    // Observers are not owned; one attached twice is called twice.
    virtual NPmcResult::ECode attach_observer(IPmcTrapObserver* observer) = 0;
    // Removes every entry of the observer.
    virtual NPmcResult::ECode detach_observer(IPmcTrapObserver* observer) = 0;
    // Delivers only messages from `source` (its address text and, unless 0, its port) and with
    // `community`; NULL accepts any. Copies of both are kept.
    virtual NPmcResult::ECode set_filter(const IPmcNetworkAddress* source,
                                         const char* community) = 0;
    // Traps dropped because the observers' queue was full.
    virtual unsigned get_dropped_count() = 0;

  protected:
    ~IPmcSnmpTrapSession() = default;
};

extern "C" {
IPmcSnmpRequestSession* pms_create_snmp_request_session(NPmcResult::ECode* code);
}
// Protocol 1 (IP) or 2 (IPX); port 0 lets the system choose. The session's thread is created
// suspended: the owner starts it.
IPmcSnmpTrapSession* pms_create_snmp_trap_session(IPmcNetworkAddress::EProtocol protocol,
                                                  USHORT port, NPmcResult::ECode* code);
