// The monitor's own BER codec for SNMP version 1 messages: requests of one binding encoded,
// responses and traps decoded with every limit checked, as the datagrams come from the network.
// Independent of the printer-management library, which the monitor does not load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lm {

// Tags.
enum : uint8_t {
    BER_INTEGER = 0x02,
    BER_OCTET_STRING = 0x04,
    BER_NULL = 0x05,
    BER_OID = 0x06,
    BER_SEQUENCE = 0x30,
    BER_IP_ADDRESS = 0x40,
    BER_COUNTER = 0x41,
    BER_GAUGE = 0x42,
    BER_TIME_TICKS = 0x43,
    BER_OPAQUE = 0x44,
    SNMP_PDU_GET = 0xA0,
    SNMP_PDU_GET_NEXT = 0xA1,
    SNMP_PDU_RESPONSE = 0xA2,
    SNMP_PDU_SET = 0xA3,
    SNMP_PDU_TRAP = 0xA4,
};

constexpr int32_t kSnmpVersion1 = 0;
constexpr size_t kSnmpMaxArcs = 60;
constexpr size_t kSnmpMaxValue = 1024;
constexpr size_t kSnmpMaxBindings = 31;
constexpr size_t kSnmpMaxCommunity = 32;
// The longest content a length field of the three accepted forms can give.
constexpr size_t kBerMaxLength = 0xFFFF;

struct LmSnmpVarBind {
    uint16_t oidLength;  // bytes: 4 x the number of arcs
    uint32_t arcs[kSnmpMaxArcs];
    uint8_t type;  // the value's tag
    uint16_t valueLength;
    int32_t integer;  // the INTEGER family's value
    uint8_t value[kSnmpMaxValue];
};

struct LmSnmpPdu {
    uint8_t type;
    int32_t requestId;
    int32_t errorStatus;
    int32_t errorIndex;
    // A trap's own fields.
    uint16_t enterpriseLength;  // bytes, as oidLength
    uint32_t enterprise[kSnmpMaxArcs];
    uint8_t agentAddress[4];
    int32_t genericTrap;
    int32_t specificTrap;
    uint32_t timeStamp;
    uint32_t bindingCount;
    LmSnmpVarBind bindings[kSnmpMaxBindings];
};

struct LmSnmpMessage {
    int32_t version;
    uint32_t communityLength;
    char community[kSnmpMaxCommunity + 1];
    LmSnmpPdu pdu;
};

// Output into a caller's buffer; a write past its capacity clears `ok` and writes nothing more.
struct BerWriter {
    uint8_t* data;
    size_t capacity;
    size_t used;
    bool ok;
};

// A window of received bytes; every decoder advances `pos` and never reads past `size`.
struct BerReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Sizes computed before writing: the length field of `length` content bytes (0 when it has no
// accepted form), and whole encodings.
size_t Ber_LengthSize(size_t length);
size_t Ber_TlvSize(size_t contentLength);
size_t Ber_IntegerContentSize(int32_t value);
size_t Ber_OidContentSize(const uint32_t* arcs, size_t count);
size_t Ber_VarBindContentSize(const LmSnmpVarBind& binding);
size_t Ber_VarBindListContentSize(const LmSnmpVarBind* bindings, size_t count);
size_t Ber_PduContentSize(const LmSnmpPdu& pdu);
size_t Ber_MessageContentSize(const LmSnmpMessage& message);

bool Ber_EncodeLength(BerWriter& w, size_t length);
bool Ber_EncodeInteger(BerWriter& w, int32_t value, uint8_t tag = BER_INTEGER);
bool Ber_EncodeOid(BerWriter& w, const uint32_t* arcs, size_t count);
bool Ber_EncodeVarBind(BerWriter& w, const LmSnmpVarBind& binding);
bool Ber_EncodeVarBindList(BerWriter& w, const LmSnmpVarBind* bindings, size_t count);
// Get, GetNext and Set requests.
bool Ber_EncodePdu(BerWriter& w, const LmSnmpPdu& pdu);
bool Ber_EncodeMessage(BerWriter& w, const LmSnmpMessage& message);

// A tag and its length; the content must lie inside the reader. Multi-byte tags are refused.
bool Ber_DecodeHeader(BerReader& r, uint8_t* tag, size_t* length);
bool Ber_DecodeLength(BerReader& r, size_t* length);
// INTEGER, Counter, Gauge and TimeTicks: the application types also in their 5-byte unsigned
// form.
bool Ber_DecodeInteger(BerReader& r, int32_t* value, uint8_t* tag = nullptr);
// OCTET STRING, IpAddress and Opaque, at most `capacity` bytes.
bool Ber_DecodeOctetString(BerReader& r, uint8_t* out, size_t capacity, uint16_t* length,
                           uint8_t* tag = nullptr);
bool Ber_DecodeOid(BerReader& r, uint32_t* arcs, uint16_t* lengthBytes);
bool Ber_DecodeVarBind(BerReader& r, LmSnmpVarBind* binding);
bool Ber_DecodeVarBindList(BerReader& r, LmSnmpVarBind* bindings, uint32_t* count);
// GetResponse and Trap.
bool Ber_DecodePdu(BerReader& r, LmSnmpPdu* pdu);
// The whole datagram, which must be used up exactly.
bool Ber_DecodeMessage(const uint8_t* data, size_t size, LmSnmpMessage* message);

}  // namespace lm
