// net-snmp behind plain types: its session is set up once without reading any configuration.
#include "netsnmp_reference.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace netsnmpref {
namespace {

// Converts plain Message values to net-snmp PDUs and back, and runs the library's encoder and
// decoder over them. Build and Prepared both take their PDU from MakePdu: Build encodes it once
// and frees it, while Prepared keeps it for repeated round trips. Parse goes the other way and
// copies the fields out before it frees the PDU. They share the one static session made here on
// first use, with the no-configuration option set before the session is initialised.
netsnmp_session* Session() {
    static netsnmp_session* session = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        static netsnmp_session made;
        snmp_sess_init(&made);
        return &made;
    }();
    return session;
}

// Copies element by element because net-snmp's oid may be wider than the 32-bit numbers in a Name,
// so a Name's storage cannot be passed to the library directly.
std::vector<oid> Oids(const Name& name) {
    return std::vector<oid>(name.begin(), name.end());
}

netsnmp_pdu* MakePdu(const Message& m) {
    netsnmp_pdu* pdu = snmp_pdu_create(m.command);
    pdu->version = m.version;
    pdu->reqid = m.id;
    pdu->errstat = m.errorStatus;
    pdu->errindex = m.errorIndex;
    // snmp_free_pdu releases this with free, so it has to come from the malloc family and belong
    // to the PDU alone.
    pdu->community = reinterpret_cast<u_char*>(strdup(m.community.c_str()));
    pdu->community_len = m.community.size();
    if (m.command == SNMP_MSG_TRAP) {
        const auto enterprise = Oids(m.enterprise);
        // The PDU owns this block too. enterprise_length counts sub-identifiers, while malloc and
        // memcpy need bytes.
        pdu->enterprise = static_cast<oid*>(malloc(enterprise.size() * sizeof(oid)));
        std::memcpy(pdu->enterprise, enterprise.data(), enterprise.size() * sizeof(oid));
        pdu->enterprise_length = enterprise.size();
        pdu->trap_type = m.generic;
        pdu->specific_type = m.specific;
        pdu->time = m.time;
    }
    for (const VarBind& b : m.binds) {
        const auto name = Oids(b.name);
        // The library copies the value during the call, so locals are enough. Each case passes the
        // C type that net-snmp expects behind the pointer, together with its size.
        switch (b.type) {
            case ASN_INTEGER: {
                long value = static_cast<long>(b.number);
                snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, &value, sizeof value);
                break;
            }
            case ASN_COUNTER:
            case ASN_GAUGE:
            case ASN_TIMETICKS: {
                u_long value = static_cast<u_long>(b.number);
                snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, &value, sizeof value);
                break;
            }
            case ASN_COUNTER64: {
                // net-snmp holds the number as two halves: 0x8000000000000001 becomes high
                // 0x80000000 and low 1.
                counter64 value{static_cast<u_long>(b.number64 >> 32),
                                static_cast<u_long>(b.number64 & 0xFFFFFFFF)};
                snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, &value, sizeof value);
                break;
            }
            case ASN_OBJECT_ID: {
                const auto value = Oids(b.oid);
                // The name's length is a count of sub-identifiers, but the value's length is in
                // bytes: nine sub-identifiers of 8 bytes each are passed as 72.
                snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, value.data(),
                                      value.size() * sizeof(oid));
                break;
            }
            default:
                snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, b.bytes.data(),
                                      b.bytes.size());
        }
    }
    return pdu;
}

// Starting from a null packet makes snmp_build allocate and grow the buffer, so it is freed here
// on failure as well. With a length of 256 and 40 bytes used, the message is bytes 216 to 255. A
// refusal leaves the result empty.
Bytes BuildPdu(netsnmp_pdu* pdu) {
    u_char* packet = nullptr;
    size_t length = 0;
    size_t used = 0;
    Bytes bytes;
    // Built backwards: the message ends at the end of the buffer.
    if (snmp_build(&packet, &length, &used, Session(), pdu) == 0)
        bytes.assign(packet + length - used, packet + length);
    free(packet);
    return bytes;
}

}  // namespace

Bytes Build(const Message& message) {
    netsnmp_pdu* pdu = MakePdu(message);
    Bytes bytes = BuildPdu(pdu);
    snmp_free_pdu(pdu);
    return bytes;
}

bool Parse(const Bytes& bytes, Message* m) {
    // Zeroed, so that a PDU left half filled by a failed parse can still be freed; calloc, because
    // snmp_free_pdu ends in free. *m is not touched until the parse has succeeded.
    auto* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
    // snmp_parse wants a writable buffer, and the caller's bytes are const.
    Bytes copy = bytes;
    if (snmp_parse(nullptr, Session(), pdu, copy.data(), copy.size()) != 0) {
        snmp_free_pdu(pdu);
        return false;
    }
    *m = Message{};
    m->command = static_cast<std::uint8_t>(pdu->command);
    m->version = pdu->version;
    m->community.assign(reinterpret_cast<const char*>(pdu->community), pdu->community_len);
    m->id = pdu->reqid;
    m->errorStatus = pdu->errstat;
    m->errorIndex = pdu->errindex;
    if (pdu->command == SNMP_MSG_TRAP) {
        m->enterprise.assign(pdu->enterprise, pdu->enterprise + pdu->enterprise_length);
        m->generic = pdu->trap_type;
        m->specific = pdu->specific_type;
        m->time = pdu->time;
    }
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
        VarBind b;
        b.name.assign(v->name, v->name + v->name_length);
        b.type = v->type;
        switch (v->type) {
            case ASN_INTEGER:
                b.number = *v->val.integer;
                break;
            case ASN_COUNTER:
            case ASN_GAUGE:
            case ASN_TIMETICKS:
                // Going through 32 unsigned bits keeps large counters positive: where long has 32
                // bits, 0x80000000 would otherwise arrive as -2147483648 instead of 2147483648.
                b.number = static_cast<std::int64_t>(static_cast<std::uint32_t>(*v->val.integer));
                break;
            case ASN_COUNTER64:
                // The high half is widened before the shift, because shifting a 32-bit value by 32
                // is undefined.
                b.number64 = (std::uint64_t{v->val.counter64->high} << 32) | v->val.counter64->low;
                break;
            case ASN_OBJECT_ID:
                b.oid.assign(v->val.objid, v->val.objid + v->val_len / sizeof(oid));
                break;
            default:
                if (v->val.string) b.bytes.assign(v->val.string, v->val.string + v->val_len);
        }
        m->binds.push_back(std::move(b));
    }
    snmp_free_pdu(pdu);
    return true;
}

struct Prepared::Impl {
    netsnmp_pdu* pdu = nullptr;
};

Prepared::Prepared(const Message& message) : m_impl(new Impl) {
    m_impl->pdu = MakePdu(message);
}

// Only the PDU needs explicit release; m_impl then deletes the Impl, whose type is complete here
// but not in the header.
Prepared::~Prepared() {
    snmp_free_pdu(m_impl->pdu);
}

bool Prepared::build_and_parse() {
    u_char* packet = nullptr;
    size_t length = 0;
    size_t used = 0;
    if (snmp_build(&packet, &length, &used, Session(), m_impl->pdu) != 0) {
        free(packet);
        return false;
    }
    auto* parsed = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
    // A message without var binds counts as a failure here, even when it parses. The parsed data
    // lies in the last `used` bytes of the packet, which therefore must outlive the parse.
    const bool ok = snmp_parse(nullptr, Session(), parsed, packet + length - used, used) == 0 &&
                    parsed->variables != nullptr;
    snmp_free_pdu(parsed);
    free(packet);
    return ok;
}

}  // namespace netsnmpref
