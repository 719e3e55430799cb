// The two small SNMPv1 clients of the device-option library: GetData reads values of one device
// (texts, integers, or a GetNext walk of a subtree) and FindDeviceSnmp broadcasts one GetRequest
// and keeps one answer per source. Each call runs a request session of its own on the caller's
// thread.
#pragma once

#include "pmc_snmp.h"

namespace NPmcGetData {

constexpr unsigned kCommunitySize = 256;
constexpr char kDefaultCommunity[] = "tundra";
// A walk keeps at most this many rows; an agent that never leaves the subtree cannot hold the
// caller for ever.
constexpr unsigned kMaxWalkRows = 4096;

// What a run of requests over several clients may still spend: a count of requests, and a
// window of `length_ms` from the tick `start` (GetTickCount). The caller owns it and lends it
// to each client of the run.
struct Budget {
    unsigned requests;
    DWORD start;
    DWORD length_ms;
};

}  // namespace NPmcGetData

class IPmcGetData {
  public:
    virtual void destroy() = 0;
    // NULL or a text of kCommunitySize characters or more is refused (-2); the community held
    // stays. Takes effect at the next init.
    virtual NPmcResult::ECode set_community(const char* community) = 0;
    virtual NPmcResult::ECode init(const char* address, IPmcNetworkAddress::EProtocol protocol,
                                   USHORT port, int time_out_ms, int retries,
                                   unsigned max_size) = 0;
    virtual NPmcResult::ECode add_oid_string(const char* oid, bool append_zero) = 0;
    // GetNext from `root` while the answers stay below it; one PDU per row, appended to `rows`.
    virtual NPmcResult::ECode get_data(IPmcPduList* rows, const char* root) = 0;
    // The first value's text, cut at size - 1 and terminated.
    virtual NPmcResult::ECode get_data(char* text, unsigned size) = 0;
    // The first `count` values; -7 when fewer came (the values stored stay).
    virtual NPmcResult::ECode get_data(LONG* values, unsigned count) = 0;
    virtual NPmcResult::ECode get_data(LONG* value) = 0;
    // Every later request of this client, read or walk step, takes one from the lent budget;
    // once its requests or its window are spent nothing more is sent and the call answers -203,
    // as a request that timed out. NULL takes the budget back. Placed after the operations
    // whose order callers bind to.
    virtual void set_budget(NPmcGetData::Budget* budget) = 0;

  protected:
    ~IPmcGetData() = default;
};

class IPmcFindDeviceSnmp {
  public:
    virtual void destroy() = 0;
    virtual NPmcResult::ECode set_community(const char* community) = 0;
    virtual NPmcResult::ECode init(const char* address, IPmcNetworkAddress::EProtocol protocol,
                                   USHORT port, int time_out_ms, int retries,
                                   unsigned max_size) = 0;
    // ".0" is always appended.
    virtual NPmcResult::ECode add_oid_string(const char* oid) = 0;
    // A new list of one answer packet per source, the caller's.
    virtual NPmcResult::ECode send_broad_cast(IPmcSnmpPacketList** answers) = 0;

  protected:
    ~IPmcFindDeviceSnmp() = default;
};

extern "C" {
IPmcGetData* pmc_create_get_data(NPmcResult::ECode* code);
IPmcFindDeviceSnmp* pmc_create_find_device_snmp(NPmcResult::ECode* code);
}
