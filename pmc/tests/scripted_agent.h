// Answers of the scripted agent (loopback_peer.h), built by the encoding rules.
#pragma once

#include "loopback_peer.h"
#include "snmp_test_support.h"

namespace pmctest {

// The Response to `request` with the var binds given (the request's OIDs with `values`, or the
// request's own var binds where no values are given).
inline Bytes ResponseTo(const Request& request, std::int32_t status, std::int32_t index,
                        const std::vector<Bytes>& values, std::int32_t id,
                        const std::string& community) {
    Bytes binds;
    for (std::size_t i = 0; i < request.oids.size(); ++i) {
        const Bytes value = i < values.size() ? values[i] : Bytes{0x05, 0x00};
        binds = Cat({binds, VarBind(request.oids[i], value)});
    }
    return Message(request.version, community,
                   Pdu(NPmcPdu::kResponseTag, id, status, index, binds));
}

inline Bytes ResponseTo(const Request& request, const std::vector<Bytes>& values = {}) {
    return ResponseTo(request, 0, 0, values, request.id, request.community);
}

}  // namespace pmctest
