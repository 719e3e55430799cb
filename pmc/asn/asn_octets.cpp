// The byte-string types. Their array grows to the next multiple of 128 strictly above what an
// assignment needs and never shrinks; a failed growth keeps the old bytes. The address types
// read their texts as scanf patterns read them ("%d.%d.%d.%d", anything after the last number
// ignored) and clear themselves first, so a text that does not parse leaves an all-zero address.
#include "asn/asn_octets.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "asn/asn_text.h"

using NPmcResult::ECode;

namespace {

// Implements the byte-string values on one growable array. Texts, octets, copies and
// variable-length index elements all end in Store, which alone replaces the array. An address gets
// its length once, through init; afterwards its setters overwrite bytes in place or store the same
// number again. Address accessors read fixed positions without a length check, so init must have
// succeeded before they run. The index forms of the addresses share AppendAddress and ReadAddress,
// which take these constants as a leading sub-identifier, with 0 meaning none.
constexpr ULONG kUdpDomain = 1;
constexpr ULONG kIpxDomain = 5;

// The octet-string implementation behind another value of the same byte-string type.
const CPmcAsnOctetString* OctetsOf(const IPmcAsnValue* self, const IPmcAsnValue* other) {
    // The type check comes first because Opaque and the addresses answer the octet-string query
    // too. Without it an Opaque would equal an OCTET STRING of the same bytes, and an address
    // could take contents of another length.
    if (!other || other->get_type() != self->get_type()) return nullptr;
    void* found = nullptr;
    other->query(NPmcAsnValue::kQueryClass + NPmcAsnValue::kOctetString, &found);
    return static_cast<const CPmcAsnOctetString*>(found);
}

// `count` numbers of 0-255 separated by dots, as "%d.%d.%d.%d" reads them.
bool ScanDottedBytes(const char*& text, unsigned char* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0 && *text++ != '.') return false;
        std::int64_t value = 0;
        // Asn_ScanDecimal skips leading spaces and takes a sign, so "10. 0.0.1" passes, while 256
        // and -1 are refused here. Overlong digit runs saturate far above 255 and fail as well.
        if (!Asn_ScanDecimal(text, &value) || value < 0 || value > 255) return false;
        bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

ECode ReadElement(const IPmcAsnObjectID* oid, unsigned index, ULONG* value) {
    ECode code = NPmcResult::kSuccess;
    *value = oid->get_element(index, &code);
    return code;
}

ECode ReadByte(const IPmcAsnObjectID* oid, unsigned index, unsigned char* byte) {
    ULONG value = 0;
    if (ECode code = ReadElement(oid, index, &value); code != NPmcResult::kSuccess) return code;
    // Without this test the cast below would turn a sub-identifier of 256 into byte 0.
    if (value > 255) return NPmcResult::kIndexOutOfRange;
    *byte = static_cast<unsigned char>(value);
    return NPmcResult::kSuccess;
}

}  // namespace

// OCTET STRING

CPmcAsnOctetString::~CPmcAsnOctetString() {
    // The array may be m_inline, part of the object itself, which must not be deleted. A value
    // that never held bytes has a null pointer, which delete[] accepts.
    if (m_bytes != m_inline) delete[] m_bytes;
}

ECode CPmcAsnOctetString::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_octet_string(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnOctetString::clone(ECode* code) const {
    // Every class here overrides clone with the same line, so that Pmc_CloneValue receives a
    // pointer of that class's own type.
    return Pmc_CloneValue(this, code);
}

ECode CPmcAsnOctetString::copy(const IPmcAsnValue* other) {
    const CPmcAsnOctetString* source = OctetsOf(this, other);
    if (!source) return NPmcResult::kInvalidArgument;
    return Store(source->m_bytes, source->m_length);
}

bool CPmcAsnOctetString::equals(const IPmcAsnValue* other) const {
    const CPmcAsnOctetString* source = OctetsOf(this, other);
    // Two empty values are equal without memcmp, because either array pointer may still be null.
    return source && source->m_length == m_length &&
           (m_length == 0 || std::memcmp(source->m_bytes, m_bytes, m_length) == 0);
}

void CPmcAsnOctetString::query(unsigned id, void** out) const {
    // The void pointer holds exactly this class's address, so callers must cast it back to the
    // class whose id they asked for, as OctetsOf does. Derived classes test their own id first and
    // then fall through to here.
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kOctetString) {
        *out = const_cast<CPmcAsnOctetString*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

ECode CPmcAsnOctetString::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    // The bytes go out raw with an explicit length, since no terminator marks their end.
    return out->assign(m_bytes, m_length);
}

const unsigned char* CPmcAsnOctetString::get_octets(unsigned* length, ECode* code) const {
    if (!length) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return nullptr;
    }
    *length = m_length;
    Pmc_Report(code, NPmcResult::kSuccess);
    // The pointer refers to the value's own array: a later Store can overwrite or free it, and it
    // is null if the value never held bytes.
    return m_bytes;
}

ECode CPmcAsnOctetString::set_text(const char* text) {
    if (!text) {
        // A null text empties an octet string and succeeds, whereas the addresses refuse it.
        clear();
        return NPmcResult::kSuccess;
    }
    return Store(reinterpret_cast<const unsigned char*>(text),
                 static_cast<unsigned>(std::strlen(text)));
}

ECode CPmcAsnOctetString::set_octets(const unsigned char* bytes, unsigned length) {
    if (!bytes) {
        clear();
        return NPmcResult::kSuccess;
    }
    return Store(bytes, length);
}

unsigned CPmcAsnOctetString::get_index_length(bool implied) const {
    // The extra element is the leading byte count: three bytes take 3 sub-identifiers when implied
    // and 4 otherwise.
    return implied ? m_length : m_length + 1;
}

ULONG CPmcAsnOctetString::get_element(unsigned index, ECode* code) const {
    if (index >= m_length) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return 0xFFFFFFFF;
    }
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_bytes[index];
}

ECode CPmcAsnOctetString::append_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    // With domain 0 the bytes "ab" append as 2.97.98, or as 97.98 when implied. IpAddress inherits
    // this form.
    return AppendAddress(oid, 0, implied);
}

ECode CPmcAsnOctetString::assign_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    if (!oid) return NPmcResult::kInvalidArgument;
    oid->clear();
    // The virtual call picks the derived form, so the UDP and IPX addresses get their domain
    // element without overriding this method.
    return append_to_oid(oid, implied);
}

ECode CPmcAsnOctetString::assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                          unsigned length) {
    if (!oid) return NPmcResult::kInvalidArgument;
    // Clearing first means that every later failure leaves an empty value; only a null identifier
    // leaves the old bytes.
    clear();
    const unsigned count = oid->get_count();
    unsigned first = 0, n = 0;
    if (implied) {
        // An implied value carries no count, so the caller's length decides. With 5 elements, a
        // length of 3 takes the first three and a length of 9 takes all five. Without implied, the
        // argument is ignored in favour of the leading element.
        n = (length == NPmcAsnValue::kUnknownLength || length >= count) ? count : length;
    } else {
        ULONG declared = 0;
        if (ECode code = ReadElement(oid, 0, &declared); code != NPmcResult::kSuccess) return code;
        // The count includes the length element, so one missing byte passes this check and
        // shows as the failing read of the last element.
        if (count < declared) return NPmcResult::kIndexOutOfRange;
        first = 1;
        n = declared;
    }
    if (n == 0) return NPmcResult::kSuccess;
    // Elements are collected in a temporary array, so Store runs only once all of them have proved
    // to be bytes.
    unsigned char* bytes = new (std::nothrow) unsigned char[n];
    if (!bytes) return NPmcResult::kOutOfMemory;
    ECode code = NPmcResult::kSuccess;
    for (unsigned i = 0; i < n && code == NPmcResult::kSuccess; ++i)
        code = ReadByte(oid, first + i, &bytes[i]);
    if (code == NPmcResult::kSuccess) code = Store(bytes, n);
    delete[] bytes;
    return code;
}

ECode CPmcAsnOctetString::Store(const unsigned char* bytes, unsigned length) {
    if (length > m_capacity) {
        // A first store of 127 bytes gives a capacity of 128, and one of 128 bytes gives 256. The
        // sum is done in 64 bits so that lengths near the 32-bit limit are refused below instead
        // of wrapping to a small capacity.
        const std::uint64_t capacity = (std::uint64_t{length} / 128 + 1) * 128;
        if (capacity > 0xFFFFFFFFu) return NPmcResult::kOutOfMemory;
        // The first step is the object's own array: a short value costs no second allocation.
        auto* grown =
            capacity == sizeof m_inline ? m_inline : new (std::nothrow) unsigned char[capacity];
        if (!grown) return NPmcResult::kOutOfMemory;
        // Copying before the old array is released lets `bytes` point into that old array.
        std::memcpy(grown, bytes, length);
        if (m_bytes != m_inline) delete[] m_bytes;
        m_bytes = grown;
        m_capacity = static_cast<unsigned>(capacity);
    } else if (length > 0) {
        // The source may overlap this array, as when a value is copied onto itself, so memcpy
        // would not do.
        std::memmove(m_bytes, bytes, length);
    }
    m_length = length;
    return NPmcResult::kSuccess;
}

ECode CPmcAsnOctetString::InitFixed(unsigned size) {
    // Twelve bytes cover the longest address, IPX; a larger size would read past this array.
    const unsigned char zeros[12] = {};
    return Store(zeros, size);
}

void CPmcAsnOctetString::ZeroFixed() {
    if (m_length) std::memset(m_bytes, 0, m_length);
}

ECode CPmcAsnOctetString::AppendAddress(IPmcAsnObjectID* oid, ULONG domain, bool implied) const {
    if (!oid) return NPmcResult::kInvalidArgument;
    ECode code = NPmcResult::kSuccess;
    if (domain != 0) code = oid->append(domain);
    if (code == NPmcResult::kSuccess && !implied) code = oid->append(ULONG{m_length});
    for (unsigned i = 0; i < m_length && code == NPmcResult::kSuccess; ++i)
        code = oid->append(ULONG{m_bytes[i]});
    return code;
}

// Reads back what AppendAddress writes. The bytes are replaced only after every element has been
// checked, so a failure keeps the previous address, unlike the octet-string reader, which empties
// itself first.
ECode CPmcAsnOctetString::ReadAddress(const IPmcAsnObjectID* oid, ULONG domain, bool implied) {
    if (!oid) return NPmcResult::kInvalidArgument;
    unsigned index = 0;
    ULONG expected[2] = {};
    unsigned fixed = 0;
    if (domain != 0) expected[fixed++] = domain;
    // The expected count is the address's own fixed length, so a different count in the identifier
    // is an error, not a new size.
    if (!implied) expected[fixed++] = m_length;
    for (; index < fixed; ++index) {
        ULONG value = 0;
        if (ECode code = ReadElement(oid, index, &value); code != NPmcResult::kSuccess) return code;
        if (value != expected[index]) return NPmcResult::kIndexOutOfRange;
    }
    unsigned char bytes[12] = {};
    // A missing element surfaces as a failing read. Elements after the last byte are not looked
    // at.
    for (unsigned i = 0; i < m_length; ++i) {
        if (ECode code = ReadByte(oid, index + i, &bytes[i]); code != NPmcResult::kSuccess)
            return code;
    }
    std::memcpy(m_bytes, bytes, m_length);
    return NPmcResult::kSuccess;
}

// Opaque: an OCTET STRING of its own type, encoded through the same visitor slot.

IPmcAsnValue* CPmcAsnOpaque::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

void CPmcAsnOpaque::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kOpaque) {
        *out = const_cast<CPmcAsnOpaque*>(this);
    } else {
        CPmcAsnOctetString::query(id, out);
    }
}

// IpAddress

ECode CPmcAsnIpAddress::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_ip_address(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnIpAddress::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

void CPmcAsnIpAddress::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kIpAddress) {
        *out = const_cast<CPmcAsnIpAddress*>(this);
    } else {
        CPmcAsnOctetString::query(id, out);
    }
}

ULONG CPmcAsnIpAddress::get_unsigned_long(ECode* code) const {
    const unsigned char* b = Bytes();
    Pmc_Report(code, NPmcResult::kSuccess);
    return ULONG{b[0]} << 24 | ULONG{b[1]} << 16 | ULONG{b[2]} << 8 | b[3];
}

ECode CPmcAsnIpAddress::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    const unsigned char* b = Bytes();
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return out->assign(text);
}

ECode CPmcAsnIpAddress::set_unsigned_long(ULONG value) {
    // Only the first four bytes change, so a UDP address, which inherits this setter, keeps its
    // port.
    unsigned char* b = MutableBytes();
    b[0] = static_cast<unsigned char>(value >> 24);
    b[1] = static_cast<unsigned char>(value >> 16);
    b[2] = static_cast<unsigned char>(value >> 8);
    b[3] = static_cast<unsigned char>(value);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnIpAddress::set_text(const char* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    clear();
    unsigned char bytes[4];
    if (!ScanDottedBytes(text, bytes, 4)) return NPmcResult::kInvalidArgument;
    std::memcpy(MutableBytes(), bytes, 4);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnIpAddress::set_octets(const unsigned char* bytes, unsigned length) {
    // The required length is the current count, so this check asks for 4 bytes here and for 6 in a
    // UDP address, which inherits it.
    if (!bytes || length != get_count()) return NPmcResult::kInvalidArgument;
    return Store(bytes, length);
}

ECode CPmcAsnIpAddress::assign_from_oid(const IPmcAsnObjectID* oid, bool implied, unsigned) {
    return ReadAddress(oid, 0, implied);
}

// UDP transport address: the IPv4 address, then the port.

ECode CPmcAsnUdpAddress::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_udp_address(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnUdpAddress::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

// Not an IpAddress to a query: the UDP class skips that rule.
void CPmcAsnUdpAddress::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kUdpAddress) {
        *out = const_cast<CPmcAsnUdpAddress*>(this);
    } else {
        CPmcAsnOctetString::query(id, out);
    }
}

USHORT CPmcAsnUdpAddress::get_port(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    // The port is stored high byte first: bytes 0 and 161 give 161, and bytes 1 and 0 give 256.
    return static_cast<USHORT>(Bytes()[4] << 8 | Bytes()[5]);
}

ECode CPmcAsnUdpAddress::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    const unsigned char* b = Bytes();
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d/%d", b[0], b[1], b[2], b[3], b[4] << 8 | b[5]);
    return out->assign(text);
}

ECode CPmcAsnUdpAddress::set_text(const char* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    clear();
    unsigned char bytes[4];
    std::int64_t port = 0;
    if (!ScanDottedBytes(text, bytes, 4) || *text++ != '/' || !Asn_ScanDecimal(text, &port) ||
        port < 0 || port > 0xFFFF) {
        return NPmcResult::kInvalidArgument;
    }
    std::memcpy(MutableBytes(), bytes, 4);
    return set_port(static_cast<USHORT>(port));
}

ECode CPmcAsnUdpAddress::set_port(USHORT port) {
    MutableBytes()[4] = static_cast<unsigned char>(port >> 8);
    MutableBytes()[5] = static_cast<unsigned char>(port);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnUdpAddress::append_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    return AppendAddress(oid, kUdpDomain, implied);
}

ECode CPmcAsnUdpAddress::assign_from_oid(const IPmcAsnObjectID* oid, bool implied, unsigned) {
    return ReadAddress(oid, kUdpDomain, implied);
}

// IPX transport address: 4-byte network, 6-byte node, 2-byte socket.

ECode CPmcAsnIpxAddress::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_ipx_address(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnIpxAddress::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

void CPmcAsnIpxAddress::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kIpxAddress) {
        *out = const_cast<CPmcAsnIpxAddress*>(this);
    } else {
        CPmcAsnOctetString::query(id, out);
    }
}

USHORT CPmcAsnIpxAddress::get_port(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return static_cast<USHORT>(Bytes()[10] << 8 | Bytes()[11]);
}

ECode CPmcAsnIpxAddress::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    const unsigned char* b = Bytes();
    char text[32];
    // The socket is printed without leading zeros, so bytes 04 51 appear as "451"; set_text reads
    // it back with no fixed width.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x/%x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10] << 8 | b[11]);
    return out->assign(text);
}

ECode CPmcAsnIpxAddress::set_text(const char* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    clear();
    unsigned char bytes[12];
    for (unsigned i = 0; i < 10; ++i) {
        // The colon is expected only between the fourth and fifth bytes, where the network ends
        // and the node begins.
        if (i == 4 && *text++ != ':') return NPmcResult::kInvalidArgument;
        std::uint64_t value = 0;
        // At most two digits are taken per byte, so the run "0a1b" yields 0x0a and then 0x1b.
        if (!Asn_ScanHex(text, 2, &value)) return NPmcResult::kInvalidArgument;
        bytes[i] = static_cast<unsigned char>(value);
    }
    std::uint64_t socket = 0;
    if (*text++ != '/' || !Asn_ScanHex(text, 0, &socket) || socket > 0xFFFF)
        return NPmcResult::kInvalidArgument;
    bytes[10] = static_cast<unsigned char>(socket >> 8);
    bytes[11] = static_cast<unsigned char>(socket);
    // All twelve bytes are written together, after the socket has passed its range check.
    std::memcpy(MutableBytes(), bytes, 12);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnIpxAddress::set_octets(const unsigned char* bytes, unsigned length) {
    if (!bytes || length != get_count()) return NPmcResult::kInvalidArgument;
    return Store(bytes, length);
}

ECode CPmcAsnIpxAddress::set_port(USHORT port) {
    MutableBytes()[10] = static_cast<unsigned char>(port >> 8);
    MutableBytes()[11] = static_cast<unsigned char>(port);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnIpxAddress::append_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    return AppendAddress(oid, kIpxDomain, implied);
}

ECode CPmcAsnIpxAddress::assign_from_oid(const IPmcAsnObjectID* oid, bool implied, unsigned) {
    return ReadAddress(oid, kIpxDomain, implied);
}
