// IPmcAsnValue: the value of an SNMP variable binding, one class per SMI type behind the same
// 35 operations, made by the pmc_create_asn_value factories. Numbers are 32-bit as on the wire
// (LONG, ULONG); a getter that fails answers -1, 0xFFFF or NULL and reports through its code
// pointer, which may be NULL. Slots 29 to 34 read and write a value as SNMP table-index
// sub-identifiers; `implied` is the IMPLIED marker of the INDEX clause.
#pragma once

#include <windows.h>

#include "pmc_buffer.h"
#include "pmc_result.h"

namespace NPmcAsnValue {

// The BER tag of each type, except the two private transport-address types.
enum EAsnType : std::uint32_t {
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectID = 0x06,
    kIpAddress = 0x40,
    kCounter32 = 0x41,
    kGauge32 = 0x42,
    kTimeTicks = 0x43,
    kOpaque = 0x44,
    kCounter64 = 0x46,
    kNoSuchObject = 0x80,
    kNoSuchInstance = 0x81,
    kEndOfMibView = 0x82,
    kUdpAddress = 0xFF02,
    kIpxAddress = 0xFF03,
};
static_assert(sizeof(EAsnType) == 4);

// Identifiers of IPmcAsnValue::query: the interface itself, the common base, and the class of a
// type (kQueryClass + type code; the exception class answers kQueryClass + 0xFF01).
constexpr unsigned kQueryValue = 0xFF00;
constexpr unsigned kQueryClass = 0xF0000000;
constexpr unsigned kQueryBase = 0xF000FF00;
constexpr unsigned kQueryException = 0xF000FF01;

// The length argument of assign_from_oid when the value's length is not known.
constexpr unsigned kUnknownLength = 0xFFFFFFFF;

}  // namespace NPmcAsnValue

class IPmcAsnValue;
class IPmcAsnObjectID;

// One slot per kind of value; accept() calls exactly one and answers its result. The BER codec
// is the visitor.
class IPmcAsnValueVisitor {
  public:
    virtual NPmcResult::ECode visit_object_id(const IPmcAsnObjectID* value) = 0;
    virtual NPmcResult::ECode visit_octet_string(const IPmcAsnValue* value) = 0;  // and Opaque
    virtual NPmcResult::ECode visit_integer(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_null(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_counter32(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_gauge32(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_time_ticks(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_counter64(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_ip_address(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_udp_address(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_ipx_address(const IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode visit_exception(const IPmcAsnValue* value) = 0;

  protected:
    ~IPmcAsnValueVisitor() = default;
};

class IPmcAsnValue {
  public:
    virtual NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const = 0;
    virtual void destroy() = 0;
    virtual IPmcAsnValue* clone(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode copy(const IPmcAsnValue* other) = 0;
    virtual void clear() = 0;
    virtual NPmcAsnValue::EAsnType get_type() const = 0;
    virtual bool equals(const IPmcAsnValue* other) const = 0;
    virtual IPmcAsnObjectID* get_object_id() = 0;
    virtual void query(unsigned id, void** out) const = 0;
    virtual bool is_valid() const = 0;
    virtual LONG get_long(NPmcResult::ECode* code) const = 0;
    virtual ULONG get_unsigned_long(NPmcResult::ECode* code) const = 0;
    // The new buffer is handed out even when filling it failed; the caller destroys it.
    virtual IPmcBuffer* to_text(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode to_text(IPmcBuffer* out) const = 0;
    virtual const unsigned char* get_octets(unsigned* length, NPmcResult::ECode* code) const = 0;
    virtual IPmcBuffer* get_octets(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode get_octets(IPmcBuffer* out) const = 0;
    virtual USHORT get_port(NPmcResult::ECode* code) const = 0;
    virtual ULONG get_high(NPmcResult::ECode* code) const = 0;
    virtual ULONG get_low(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode set_long(LONG value) = 0;
    virtual NPmcResult::ECode set_unsigned_long(ULONG value) = 0;
    virtual NPmcResult::ECode set_text(const char* text) = 0;
    virtual NPmcResult::ECode set_text(const IPmcBuffer* text) = 0;
    virtual NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) = 0;
    virtual NPmcResult::ECode set_octets(const IPmcBuffer* bytes) = 0;
    virtual NPmcResult::ECode set_port(USHORT port) = 0;
    virtual NPmcResult::ECode set_high(ULONG value) = 0;
    virtual NPmcResult::ECode set_low(ULONG value) = 0;
    virtual unsigned get_count() const = 0;
    virtual unsigned get_index_length(bool implied) const = 0;
    virtual ULONG get_element(unsigned index, NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const = 0;
    virtual NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const = 0;
    virtual NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                              unsigned length) = 0;

  protected:
    ~IPmcAsnValue() = default;
};

// A new empty value: number 0, empty byte string, all-zero address, empty identifier, or an
// exception holding its code. Unknown type: NULL with -2.
IPmcAsnValue* pmc_create_asn_value(NPmcAsnValue::EAsnType type, NPmcResult::ECode* code);
// INTEGER only; every other type gives NULL with -5.
IPmcAsnValue* pmc_create_asn_value(LONG value, NPmcAsnValue::EAsnType type,
                                   NPmcResult::ECode* code);
// Counter32, Gauge32, TimeTicks, Counter64 (low half), IpAddress, UDP address (address part)
// and OBJECT IDENTIFIER (one sub-identifier).
IPmcAsnValue* pmc_create_asn_value(ULONG value, NPmcAsnValue::EAsnType type,
                                   NPmcResult::ECode* code);
// set_text, then the value must be valid (-2 otherwise).
IPmcAsnValue* pmc_create_asn_value(const char* text, NPmcAsnValue::EAsnType type,
                                   NPmcResult::ECode* code);
IPmcAsnValue* pmc_create_asn_counter_64(ULONG high, ULONG low, NPmcResult::ECode* code);
