// The byte-string types: OCTET STRING, with Opaque, IpAddress and the IPX transport address
// derived from it, and the UDP transport address derived from IpAddress. The addresses keep a
// fixed number of bytes in network order; in an index each byte is one sub-identifier.
#pragma once

#include "asn/asn_value_base.h"

// Keeps all byte-string values in one base class that owns the array, its length and its capacity.
// A variable-length value changes size through Store and clear, while the addresses are given
// their size by init and keep it, zeroing their bytes where the base would become empty. Derived
// classes add their own type, visitor slot, text form or index form and leave storage to the base.
// Because an address accessor indexes the array directly, init has to succeed before the address
// is used.
class CPmcAsnOctetString : public CPmcAsnValueBase {
  public:
    CPmcAsnOctetString() = default;
    ~CPmcAsnOctetString() override;

    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    // Only the length drops; the array and its capacity stay for the next Store.
    void clear() override { m_length = 0; }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kOctetString; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnValueBase::to_text;
    const unsigned char* get_octets(unsigned* length, NPmcResult::ECode* code) const override;
    using CPmcAsnValueBase::get_octets;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnValueBase::set_text;
    NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) override;
    using CPmcAsnValueBase::set_octets;
    // For an address this is the fixed size, which its set_octets and index reader use as the
    // required length.
    unsigned get_count() const override { return m_length; }
    unsigned get_index_length(bool implied) const override;
    ULONG get_element(unsigned index, NPmcResult::ECode* code) const override;
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;

    // The bytes, without a terminating NUL; -3 when the array cannot grow (it then keeps them).
    NPmcResult::ECode Store(const unsigned char* bytes, unsigned length);
    // Null until the first non-empty Store, and possibly a different pointer after a later one
    // that grows the array.
    const unsigned char* Bytes() const { return m_bytes; }
    unsigned Capacity() const { return m_capacity; }

  protected:
    // Writes through this pointer leave the length alone, so they must stay below it.
    unsigned char* MutableBytes() { return m_bytes; }
    // An address of `size` bytes: given its length at initialisation, zeroed by clear.
    NPmcResult::ECode InitFixed(unsigned size);
    void ZeroFixed();
    // Index form of an address: the fixed leading sub-identifiers (`domain` first when nonzero,
    // then the byte count unless implied), then one per byte.
    NPmcResult::ECode AppendAddress(IPmcAsnObjectID* oid, ULONG domain, bool implied) const;
    NPmcResult::ECode ReadAddress(const IPmcAsnObjectID* oid, ULONG domain, bool implied);

  private:
    // Null, m_inline or a heap array. As it may point into this very object, contents pass between
    // values through Store and not by copying the members.
    unsigned char* m_bytes = nullptr;
    // Never exceeds m_capacity. Bytes beyond it are leftovers or uninitialised.
    unsigned m_length = 0;
    // Zero until the first non-empty Store, then a multiple of 128. It can be filled exactly: once
    // it is 128, a value of 128 bytes fits without growth.
    unsigned m_capacity = 0;
    // The first step of the array, so a value of fewer than 128 bytes is one allocation.
    unsigned char m_inline[128];
};

// Inherits storage, text and index forms unchanged. Only its type differs, and that is enough to
// make copy and equals reject a plain OCTET STRING.
class CPmcAsnOpaque : public CPmcAsnOctetString {
  public:
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kOpaque; }
    void query(unsigned id, void** out) const override;
};

// Four bytes, also readable and writable as one number. Its index form is the inherited one
// without a domain element, so it takes 4 sub-identifiers when implied and 5 otherwise.
class CPmcAsnIpAddress : public CPmcAsnOctetString {
  public:
    NPmcResult::ECode init() override { return InitFixed(4); }
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    // The base version would set the length to 0, after which set_octets would refuse four bytes
    // and the index forms would come out empty.
    void clear() override { ZeroFixed(); }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kIpAddress; }
    void query(unsigned id, void** out) const override;
    ULONG get_unsigned_long(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnOctetString::to_text;
    NPmcResult::ECode set_unsigned_long(ULONG value) override;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnOctetString::set_text;
    NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) override;
    using CPmcAsnOctetString::set_octets;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;
};

// The first four bytes are the address and the last two the port. The numeric accessors, clear and
// set_octets come from IpAddress; the first work on the address part alone, the other two on all
// six bytes.
class CPmcAsnUdpAddress : public CPmcAsnIpAddress {
  public:
    NPmcResult::ECode init() override { return InitFixed(6); }
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kUdpAddress; }
    void query(unsigned id, void** out) const override;
    USHORT get_port(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnIpAddress::to_text;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnIpAddress::set_text;
    NPmcResult::ECode set_port(USHORT port) override;
    // One domain element and six bytes make 7; the byte count makes 8.
    unsigned get_index_length(bool implied) const override { return implied ? 7 : 8; }
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;
};

// Derives from the octet string directly, so it has to repeat the zeroing clear and the length
// check that a UDP address inherits from IpAddress.
class CPmcAsnIpxAddress : public CPmcAsnOctetString {
  public:
    NPmcResult::ECode init() override { return InitFixed(12); }
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    void clear() override { ZeroFixed(); }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kIpxAddress; }
    void query(unsigned id, void** out) const override;
    USHORT get_port(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnOctetString::to_text;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnOctetString::set_text;
    NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) override;
    using CPmcAsnOctetString::set_octets;
    NPmcResult::ECode set_port(USHORT port) override;
    // One domain element and twelve bytes make 13; the byte count makes 14.
    unsigned get_index_length(bool implied) const override { return implied ? 13 : 14; }
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;
};
