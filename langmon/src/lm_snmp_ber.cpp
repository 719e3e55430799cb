// BER as SNMP version 1 uses it (definite lengths of at most two bytes, single-byte tags).
// Encoding computes every content size first and writes each length once; decoding walks
// windows of the datagram, and every constructed value must use exactly the bytes its length
// gives, so no field is read from a neighbour's bytes.
#include "lm_snmp_ber.h"

#include <cstring>

namespace lm {
namespace {

// Turns an LmSnmpMessage into the bytes of a request datagram and a received datagram back into an
// LmSnmpMessage. Encoding goes down from message to PDU, binding list, binding, OID and value, all
// writing through one BerWriter whose ok flag stays false after the first failure. Each Encode
// function relies on a ContentSize function that must count exactly the bytes it writes, so the
// two have to change together. Decoding follows the same nesting through Enter. The integer,
// string and OID decoders put the reader back on failure; the constructed ones do not, so a
// message that fails is dropped whole.
constexpr uint8_t kMultiByteTag = 0x1F;
constexpr size_t kMaxIntegerBytes = 4;
// Five groups of 7 bits hold 35 bits, enough for a 32-bit arc; the surplus is caught by a range
// check after decoding.
constexpr size_t kMaxArcBytes = 5;

// Once ok is false nothing more is written, so callers may ignore the result of single puts and
// test w.ok at the end.
bool Put(BerWriter& w, uint8_t byte) {
    if (!w.ok || w.used >= w.capacity) return w.ok = false;
    w.data[w.used++] = byte;
    return true;
}

bool PutBytes(BerWriter& w, const uint8_t* bytes, size_t count) {
    // used never exceeds capacity, so the subtraction cannot wrap, while used + count could for a
    // huge count.
    if (!w.ok || count > w.capacity - w.used) return w.ok = false;
    if (count) memcpy(w.data + w.used, bytes, count);
    w.used += count;
    return true;
}

bool Header(BerWriter& w, uint8_t tag, size_t length) {
    return Put(w, tag) && Ber_EncodeLength(w, length);
}

// Seven bits go into a byte, and 0 still takes one: 32473 shifts to 253, 1 and 0, so it needs 3
// bytes.
size_t ArcSize(uint32_t arc) {
    size_t n = 1;
    while (arc >>= 7)
        ++n;
    return n;
}

void PutArc(BerWriter& w, uint32_t arc) {
    size_t n = ArcSize(arc);
    for (size_t i = n; i-- > 0;) {
        // The highest group goes first, and each byte but the last has its high bit set: 32473
        // becomes 81 FD 59.
        uint8_t b = static_cast<uint8_t>((arc >> (7 * i)) & 0x7F);
        Put(w, i ? b | 0x80 : b);
    }
}

// The first subidentifier carries the first two arcs; a single arc stands alone as 40 x arc.
uint32_t FirstSubidentifier(const uint32_t* arcs, size_t count, bool* fits) {
    // The arcs 1.3 give 40 + 3 = 43, the byte 2B. The sum is made in 64 bits so that too large a
    // first arc shows in fits instead of wrapping. count must be at least 1; both callers deal
    // with 0 before.
    uint64_t v = count == 1 ? uint64_t{40} * arcs[0] : uint64_t{40} * arcs[0] + arcs[1];
    *fits = v <= 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// Has to agree with EncodeValue type by type. For a type outside its list the size is just a
// number, as EncodeValue refuses to write it.
size_t ValueContentSize(const LmSnmpVarBind& b) {
    switch (b.type) {
        case BER_INTEGER:
        case BER_COUNTER:
        case BER_GAUGE:
        case BER_TIME_TICKS:
            return Ber_IntegerContentSize(b.integer);
        case BER_NULL:
            return 0;
        default:
            return b.valueLength;
    }
}

bool EncodeValue(BerWriter& w, const LmSnmpVarBind& b) {
    switch (b.type) {
        case BER_INTEGER:
        case BER_COUNTER:
        case BER_GAUGE:
        case BER_TIME_TICKS:
            return Ber_EncodeInteger(w, b.integer, b.type);
        case BER_NULL:
            return Header(w, BER_NULL, 0);
        case BER_OCTET_STRING:
        case BER_IP_ADDRESS:
        case BER_OPAQUE:
            // Keeps PutBytes from reading past the end of the value array.
            if (b.valueLength > kSnmpMaxValue) return w.ok = false;
            return Header(w, b.type, b.valueLength) && PutBytes(w, b.value, b.valueLength);
        default:
            return w.ok = false;
    }
}

// A window over the next value's content, which must carry `tag`; `r` moves past it.
bool Enter(BerReader& r, uint8_t tag, BerReader* inner) {
    uint8_t t = 0;
    size_t length = 0;
    // Ber_DecodeHeader has already checked that the content fits into r, so the window cannot
    // reach beyond it. The window shares the bytes of r; nothing is copied.
    if (!Ber_DecodeHeader(r, &t, &length) || t != tag) return false;
    *inner = {r.data + r.pos, length, 0};
    r.pos += length;
    return true;
}

bool UsedUp(const BerReader& r) {
    return r.pos == r.size;
}

bool IsIntegerFamily(uint8_t tag) {
    return tag == BER_INTEGER || tag == BER_COUNTER || tag == BER_GAUGE || tag == BER_TIME_TICKS;
}

bool IsOctetFamily(uint8_t tag) {
    return tag == BER_OCTET_STRING || tag == BER_IP_ADDRESS || tag == BER_OPAQUE;
}

// Demands one exact tag, where Ber_DecodeInteger alone would take a counter or time ticks for a
// plain INTEGER.
bool DecodeIntegerOf(BerReader& r, uint8_t tag, int32_t* value) {
    uint8_t t = 0;
    if (!Ber_DecodeInteger(r, value, &t)) return false;
    return t == tag;
}

}  // namespace

// 127 takes one byte, 128 two and 256 three. 0 means the length cannot be written at all.
size_t Ber_LengthSize(size_t length) {
    if (length < 0x80) return 1;
    if (length < 0x100) return 2;
    if (length <= kBerMaxLength) return 3;
    return 0;
}

// Tag, length and content together: 130 bytes of content make 1 + 2 + 130 = 133.
size_t Ber_TlvSize(size_t contentLength) {
    size_t l = Ber_LengthSize(contentLength);
    return l ? 1 + l + contentLength : 0;
}

size_t Ber_IntegerContentSize(int32_t value) {
    size_t n = kMaxIntegerBytes;
    // Drop leading bytes that only repeat the sign of the next one.
    while (n > 1) {
        // The shift keeps the sign bit of the next lower byte along with the bytes above it, so
        // 127 shrinks to one byte, while 128 keeps two (00 80), since 80 alone would read as -128.
        int32_t top = value >> (8 * (n - 1) - 1);
        if (top != 0 && top != -1) break;
        --n;
    }
    return n;
}

size_t Ber_OidContentSize(const uint32_t* arcs, size_t count) {
    // An OID without arcs is written as a single zero byte, which Ber_EncodeOid puts in the same
    // case.
    if (count == 0) return 1;
    bool fits = true;
    size_t n = ArcSize(FirstSubidentifier(arcs, count, &fits));
    // Starts at 2 because the first subidentifier has covered the first two arcs.
    for (size_t i = 2; i < count; ++i)
        n += ArcSize(arcs[i]);
    return fits ? n : 0;
}

size_t Ber_VarBindContentSize(const LmSnmpVarBind& b) {
    size_t arcs = b.oidLength / 4;
    if (arcs > kSnmpMaxArcs) return 0;
    size_t oid = Ber_OidContentSize(b.arcs, arcs);
    if (!oid) return 0;
    return Ber_TlvSize(oid) + Ber_TlvSize(ValueContentSize(b));
}

size_t Ber_VarBindListContentSize(const LmSnmpVarBind* bindings, size_t count) {
    size_t n = 0;
    // A binding that cannot be encoded has content size 0 and is counted here as 2 bytes; the
    // wrong sum never ends up in a finished message, because Ber_EncodeVarBind refuses that
    // binding.
    for (size_t i = 0; i < count; ++i)
        n += Ber_TlvSize(Ber_VarBindContentSize(bindings[i]));
    return n;
}

size_t Ber_PduContentSize(const LmSnmpPdu& pdu) {
    return Ber_TlvSize(Ber_IntegerContentSize(pdu.requestId)) +
           Ber_TlvSize(Ber_IntegerContentSize(pdu.errorStatus)) +
           Ber_TlvSize(Ber_IntegerContentSize(pdu.errorIndex)) +
           Ber_TlvSize(Ber_VarBindListContentSize(pdu.bindings, pdu.bindingCount));
}

size_t Ber_MessageContentSize(const LmSnmpMessage& m) {
    return Ber_TlvSize(Ber_IntegerContentSize(m.version)) + Ber_TlvSize(m.communityLength) +
           Ber_TlvSize(Ber_PduContentSize(m.pdu));
}

// 100 is written as 64, 200 as 81 C8 and 300 as 82 01 2C.
bool Ber_EncodeLength(BerWriter& w, size_t length) {
    if (length < 0x80) return Put(w, static_cast<uint8_t>(length));
    if (length < 0x100) return Put(w, 0x81) && Put(w, static_cast<uint8_t>(length));
    if (length <= kBerMaxLength)
        return Put(w, 0x82) && Put(w, static_cast<uint8_t>(length >> 8)) &&
               Put(w, static_cast<uint8_t>(length));
    return w.ok = false;
}

bool Ber_EncodeInteger(BerWriter& w, int32_t value, uint8_t tag) {
    size_t n = Ber_IntegerContentSize(value);
    if (!Header(w, tag, n)) return false;
    // Writes the low n bytes, highest first: 300 goes out as 01 2C after its header. Shifting the
    // unsigned value keeps negative numbers in their two's complement bytes.
    for (size_t i = n; i-- > 0;)
        Put(w, static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return w.ok;
}

bool Ber_EncodeOid(BerWriter& w, const uint32_t* arcs, size_t count) {
    size_t n = Ber_OidContentSize(arcs, count);
    // A size of 0 means the first two arcs do not fit into 32 bits, so fits need not be looked at
    // again below.
    if (!n || count > kSnmpMaxArcs) return w.ok = false;
    if (!Header(w, BER_OID, n)) return false;
    if (count == 0) return Put(w, 0);
    bool fits = true;
    PutArc(w, FirstSubidentifier(arcs, count, &fits));
    for (size_t i = 2; i < count; ++i)
        PutArc(w, arcs[i]);
    return w.ok;
}

// For the OID 1.3.6 with the INTEGER 0 the content is 4 + 3 = 7 bytes, and the whole reads 30 07
// 06 02 2B 06 02 01 00.
bool Ber_EncodeVarBind(BerWriter& w, const LmSnmpVarBind& b) {
    size_t n = Ber_VarBindContentSize(b);
    if (!n) return w.ok = false;
    return Header(w, BER_SEQUENCE, n) && Ber_EncodeOid(w, b.arcs, b.oidLength / 4) &&
           EncodeValue(w, b);
}

bool Ber_EncodeVarBindList(BerWriter& w, const LmSnmpVarBind* bindings, size_t count) {
    if (!Header(w, BER_SEQUENCE, Ber_VarBindListContentSize(bindings, count))) return false;
    for (size_t i = 0; i < count; ++i)
        if (!Ber_EncodeVarBind(w, bindings[i])) return false;
    return true;
}

bool Ber_EncodePdu(BerWriter& w, const LmSnmpPdu& pdu) {
    // Responses and traps are read but not written, so their types are refused here.
    if (pdu.type != SNMP_PDU_GET && pdu.type != SNMP_PDU_GET_NEXT && pdu.type != SNMP_PDU_SET)
        return w.ok = false;
    // Tested before the sizes are computed, because computing them already reads bindingCount
    // entries of the array.
    if (pdu.bindingCount > kSnmpMaxBindings) return w.ok = false;
    return Header(w, pdu.type, Ber_PduContentSize(pdu)) && Ber_EncodeInteger(w, pdu.requestId) &&
           Ber_EncodeInteger(w, pdu.errorStatus) && Ber_EncodeInteger(w, pdu.errorIndex) &&
           Ber_EncodeVarBindList(w, pdu.bindings, pdu.bindingCount);
}

bool Ber_EncodeMessage(BerWriter& w, const LmSnmpMessage& m) {
    // Has to come before the copy, which reads communityLength bytes of the community.
    if (m.communityLength > kSnmpMaxCommunity) return w.ok = false;
    return Header(w, BER_SEQUENCE, Ber_MessageContentSize(m)) && Ber_EncodeInteger(w, m.version) &&
           Header(w, BER_OCTET_STRING, m.communityLength) &&
           PutBytes(w, reinterpret_cast<const uint8_t*>(m.community), m.communityLength) &&
           Ber_EncodePdu(w, m.pdu);
}

// Takes the forms Ber_EncodeLength writes, so 82 01 2C gives 300. A first byte of 80 (indefinite
// length) or above 82 is refused.
bool Ber_DecodeLength(BerReader& r, size_t* length) {
    if (r.pos >= r.size) return false;
    uint8_t first = r.data[r.pos++];
    if (first < 0x80) {
        *length = first;
    } else if (first == 0x81) {
        if (r.size - r.pos < 1) return false;
        *length = r.data[r.pos++];
    } else if (first == 0x82) {
        if (r.size - r.pos < 2) return false;
        *length = size_t{r.data[r.pos]} << 8 | r.data[r.pos + 1];
        r.pos += 2;
    } else {
        return false;
    }
    return true;
}

bool Ber_DecodeHeader(BerReader& r, uint8_t* tag, size_t* length) {
    if (r.pos >= r.size) return false;
    uint8_t t = r.data[r.pos++];
    // Low tag bits that are all set announce further tag bytes.
    if ((t & kMultiByteTag) == kMultiByteTag) return false;
    // With the length held against the bytes left, callers can read that many without a check of
    // their own.
    if (!Ber_DecodeLength(r, length) || *length > r.size - r.pos) return false;
    *tag = t;
    return true;
}

bool Ber_DecodeInteger(BerReader& r, int32_t* value, uint8_t* tag) {
    uint8_t t = 0;
    size_t n = 0;
    size_t start = r.pos;
    // Empty content is refused because the code below looks at the first byte for the sign.
    if (!Ber_DecodeHeader(r, &t, &n) || !IsIntegerFamily(t) || n == 0) {
        r.pos = start;
        return false;
    }
    const uint8_t* p = r.data + r.pos;
    // The unsigned application types carry 0xFFFFFFFF-class values with a leading zero byte.
    if (n == kMaxIntegerBytes + 1 && t != BER_INTEGER && p[0] == 0) {
        ++p;
        --n;
    } else if (n > kMaxIntegerBytes) {
        r.pos = start;
        return false;
    }
    // Starting from all ones extends the sign of a short negative number: the single byte FE
    // becomes FFFFFFFE, which is -2. A leading zero byte keeps 00 80 at 128.
    uint32_t v = (p[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | p[i];
    // A 5-byte form read as 4 bytes here is unsigned: no sign is taken from it.
    r.pos += (p - (r.data + r.pos)) + n;
    *value = static_cast<int32_t>(v);
    if (tag) *tag = t;
    return true;
}

bool Ber_DecodeOctetString(BerReader& r, uint8_t* out, size_t capacity, uint16_t* length,
                           uint8_t* tag) {
    uint8_t t = 0;
    size_t n = 0;
    size_t start = r.pos;
    // A string longer than the buffer is refused, not cut. No terminator is added, so a caller
    // that wants text has to put one.
    if (!Ber_DecodeHeader(r, &t, &n) || !IsOctetFamily(t) || n > capacity) {
        r.pos = start;
        return false;
    }
    if (n) memcpy(out, r.data + r.pos, n);
    r.pos += n;
    *length = static_cast<uint16_t>(n);
    if (tag) *tag = t;
    return true;
}

bool Ber_DecodeOid(BerReader& r, uint32_t* arcs, uint16_t* lengthBytes) {
    BerReader in{};
    size_t start = r.pos;
    if (!Enter(r, BER_OID, &in) || in.size == 0) {
        r.pos = start;
        return false;
    }
    size_t count = 0;
    while (in.pos < in.size) {
        uint64_t v = 0;
        size_t bytes = 0;
        for (;;) {
            if (in.pos >= in.size || bytes == kMaxArcBytes) {
                // Cut short (last byte with its high bit set) or longer than five bytes.
                r.pos = start;
                return false;
            }
            uint8_t b = in.data[in.pos++];
            // A sub-identifier led by 0x80 is padded with a zero group, which BER forbids: one
            // identifier would have several byte forms, and its re-encoding other bytes than the
            // agent sent.
            if (bytes == 0 && b == 0x80) {
                r.pos = start;
                return false;
            }
            ++bytes;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        // Five groups can exceed 32 bits: 90 80 80 80 00 is 4294967296 and is refused.
        if (v > 0xFFFFFFFFu) {
            r.pos = start;
            return false;
        }
        if (count == 0) {
            // Under 0 and 1 the second arc is below 40, so everything from 80 up belongs to 2: 39
            // gives 0.39, 43 gives 1.3 and 120 gives 2.40.
            uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
            arcs[0] = first;
            arcs[1] = static_cast<uint32_t>(v - 40u * first);
            count = 2;
            continue;
        }
        if (count == kSnmpMaxArcs) {
            r.pos = start;
            return false;
        }
        arcs[count++] = static_cast<uint32_t>(v);
    }
    *lengthBytes = static_cast<uint16_t>(4 * count);
    return true;
}

bool Ber_DecodeVarBind(BerReader& r, LmSnmpVarBind* b) {
    BerReader in{};
    if (!Enter(r, BER_SEQUENCE, &in)) return false;
    if (!Ber_DecodeOid(in, b->arcs, &b->oidLength)) return false;
    if (in.pos >= in.size) return false;
    // The tag is only looked at here, because the decoder chosen by it reads the header itself.
    uint8_t t = in.data[in.pos];
    b->type = t;
    b->integer = 0;
    b->valueLength = 0;
    if (IsIntegerFamily(t)) {
        if (!Ber_DecodeInteger(in, &b->integer)) return false;
        // Set to the size of the decoded number, not to the count of bytes it had in the datagram.
        b->valueLength = sizeof(int32_t);
    } else if (IsOctetFamily(t)) {
        if (!Ber_DecodeOctetString(in, b->value, kSnmpMaxValue, &b->valueLength)) return false;
    } else if (t == BER_NULL) {
        size_t n = 0;
        if (!Ber_DecodeHeader(in, &t, &n) || n != 0) return false;
    } else {
        return false;
    }
    // Bytes left over after the value make the binding invalid.
    return UsedUp(in);
}

bool Ber_DecodeVarBindList(BerReader& r, LmSnmpVarBind* bindings, uint32_t* count) {
    BerReader in{};
    if (!Enter(r, BER_SEQUENCE, &in)) return false;
    uint32_t n = 0;
    while (in.pos < in.size) {
        // The count is tested first, so no binding is decoded past the end of the array. An empty
        // list is valid and gives 0.
        if (n == kSnmpMaxBindings || !Ber_DecodeVarBind(in, &bindings[n])) return false;
        ++n;
    }
    *count = n;
    return true;
}

bool Ber_DecodePdu(BerReader& r, LmSnmpPdu* pdu) {
    if (r.pos >= r.size) return false;
    // The type picks the layout: a response starts with id, error status and error index, a trap
    // with enterprise, agent address, trap numbers and time. Both end with a binding list.
    uint8_t type = r.data[r.pos];
    if (type != SNMP_PDU_RESPONSE && type != SNMP_PDU_TRAP) return false;
    BerReader in{};
    if (!Enter(r, type, &in)) return false;
    pdu->type = type;
    if (type == SNMP_PDU_RESPONSE) {
        if (!DecodeIntegerOf(in, BER_INTEGER, &pdu->requestId) ||
            !DecodeIntegerOf(in, BER_INTEGER, &pdu->errorStatus) ||
            !DecodeIntegerOf(in, BER_INTEGER, &pdu->errorIndex))
            return false;
    } else {
        uint16_t addressLength = 0;
        uint8_t addressTag = 0;
        int32_t stamp = 0;
        if (!Ber_DecodeOid(in, pdu->enterprise, &pdu->enterpriseLength) ||
            !Ber_DecodeOctetString(in, pdu->agentAddress, sizeof pdu->agentAddress, &addressLength,
                                   &addressTag) ||
            addressTag != BER_IP_ADDRESS || addressLength != sizeof pdu->agentAddress ||
            !DecodeIntegerOf(in, BER_INTEGER, &pdu->genericTrap) ||
            !DecodeIntegerOf(in, BER_INTEGER, &pdu->specificTrap) ||
            !DecodeIntegerOf(in, BER_TIME_TICKS, &stamp))
            return false;
        // The cast restores a time above 2147483647 that came through the signed stamp as a
        // negative number.
        pdu->timeStamp = static_cast<uint32_t>(stamp);
    }
    return Ber_DecodeVarBindList(in, pdu->bindings, &pdu->bindingCount) && UsedUp(in);
}

bool Ber_DecodeMessage(const uint8_t* data, size_t size, LmSnmpMessage* m) {
    BerReader r{data, size, 0};
    BerReader in{};
    // The datagram must be one message and nothing more; bytes after it make the whole datagram
    // invalid.
    if (!Enter(r, BER_SEQUENCE, &in) || !UsedUp(r)) return false;
    uint16_t communityLength = 0;
    uint8_t tag = 0;
    if (!DecodeIntegerOf(in, BER_INTEGER, &m->version) ||
        !Ber_DecodeOctetString(in, reinterpret_cast<uint8_t*>(m->community), kSnmpMaxCommunity,
                               &communityLength, &tag) ||
        tag != BER_OCTET_STRING)
        return false;
    // The octet string carries no terminator, and the receiving side compares the community with
    // strcmp.
    m->community[communityLength] = 0;
    m->communityLength = communityLength;
    return Ber_DecodePdu(in, &m->pdu) && UsedUp(in);
}

}  // namespace lm
