// "TransStream": the BER codec of SNMPv1 and SNMPv2c messages. The encoder writes one backwards
// pass into a buffer of the target's maximum size, content before length before tag, so nothing
// is measured or moved twice. The decoder reads forward and bounds every element by the one
// around it; every length, number and identifier from the wire is checked before it is used,
// since a message comes from any host that can reach the port.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "pmc_log.h"
#include "pmc_translator.h"

using NPmcResult::ECode;
namespace NT = NPmcAsnValue;

// Appends `count` var binds, each holding an empty identifier and a value of its type (none for a
// type without a class), all made in one allocation.
ECode Pmc_AddVarBindsInBlock(IPmcVarBindList* list, const NPmcAsnValue::EAsnType* valueTypes,
                             unsigned count);

namespace {

constexpr char kSession[] = "snmp";

using NPmcBer::kSequence;
constexpr std::uint8_t kIndefiniteLength = 0x80;
// Longer length fields say more than any datagram holds.
constexpr unsigned kMaxLengthBytes = 4;
constexpr unsigned kMaxIntegerBytes = 4;
constexpr unsigned kMaxCounter64Bytes = 8;
constexpr unsigned kMaxSubIdBytes = 5;
// A sub-identifier's first byte that adds nothing but a continuation.
constexpr std::uint8_t kSubIdPadding = 0x80;
constexpr unsigned kIpAddressBytes = 4;
// The enterprise of the generic traps, whose trap OIDs are this, 0, generic-trap + 1.
constexpr char kSnmpTraps[] = "1.3.6.1.6.3.1.1.5";
constexpr char kSnmpTrapsZero[] = "1.3.6.1.6.3.1.1.5.0";
// The var binds a decoder makes in one allocation; a longer message takes several.
constexpr unsigned kVarBindsPerBlock = 64;

// The PDU types of the context tags, from kTagBase to kLastTag.
constexpr int kPduTypeOfTag[] = {
    NPmcPdu::kGetRequest,    NPmcPdu::kGetNextRequest, NPmcPdu::kResponse,
    NPmcPdu::kSetRequest,    NPmcPdu::kTrap,           NPmcPdu::kGetBulkRequest,
    NPmcPdu::kInformRequest, NPmcPdu::kTrap,           NPmcPdu::kReport,
};
static_assert(sizeof kPduTypeOfTag / sizeof kPduTypeOfTag[0] ==
              NPmcPdu::kLastTag - NPmcPdu::kTagBase + 1);

// The value tags a var bind may carry.
constexpr std::uint8_t kValueTags[] = {
    NT::kInteger,      NT::kOctetString,    NT::kNull,        NT::kObjectID, NT::kIpAddress,
    NT::kCounter32,    NT::kGauge32,        NT::kTimeTicks,   NT::kOpaque,   NT::kCounter64,
    NT::kNoSuchObject, NT::kNoSuchInstance, NT::kEndOfMibView};

bool IsValueTag(std::uint8_t tag) {
    for (std::uint8_t known : kValueTags)
        if (known == tag) return true;
    return false;
}

void LogError(const char* text) {
    pmc_log_write(kSession, NPmcLogging::kError, "%s", text);
}

ECode Malformed(const char* text) {
    LogError(text);
    return NPmcResult::kDecodeError;
}

// The part `get` finds in its owner, or, where there is none, a part made by `make` (which
// takes the code pointer) and given to the owner by `set`. NULL with the failing code; a made
// part the owner refuses goes again.
template <typename Owner, typename Part, typename Set, typename Make>
Part* HeldOrMade(Owner* owner, Part* (Owner::*get)() const, Set set, Make make, ECode* code) {
    if (Part* held = (owner->*get)()) return held;
    Part* made = make(code);
    if (!made) return nullptr;
    if constexpr (std::is_void_v<decltype((owner->*set)(made))>) {
        (owner->*set)(made);
    } else if (ECode given = (owner->*set)(made); given != NPmcResult::kSuccess) {
        made->destroy();
        *code = given;
        return nullptr;
    }
    return made;
}

IPmcAsnObjectID* NewObjectId(ECode* code) {
    return pmc_create_asn_object_id(code);
}

// Writes backwards towards the buffer start; a write that does not fit sets the overflow flag
// and writes nothing, and nothing is written after it.
class Writer {
  public:
    Writer(unsigned char* begin, unsigned char* end) : m_begin(begin), m_pos(end) {}

    unsigned char* pos() const { return m_pos; }
    bool overflow() const { return m_overflow; }

    void byte(std::uint8_t value) {
        if (m_overflow || m_pos == m_begin) {
            m_overflow = true;
            return;
        }
        *--m_pos = value;
    }
    void bytes(const unsigned char* data, std::size_t size) {
        if (m_overflow || size > static_cast<std::size_t>(m_pos - m_begin)) {
            m_overflow = true;
            return;
        }
        m_pos -= size;
        if (size) std::memcpy(m_pos, data, size);
    }
    // The length of what was written since `mark`, then the tag.
    void close(std::uint8_t tag, const unsigned char* mark) {
        length(static_cast<std::size_t>(mark - m_pos));
        byte(tag);
    }
    void length(std::size_t size) {
        if (size < 0x80) {
            byte(static_cast<std::uint8_t>(size));
            return;
        }
        std::uint8_t count = 0;
        for (; size; size >>= 8, ++count)
            byte(static_cast<std::uint8_t>(size & 0xFF));
        byte(static_cast<std::uint8_t>(0x80 + count));
    }
    // The fewest two's-complement bytes.
    void signed_content(std::int32_t value) {
        auto rest = static_cast<std::int64_t>(value);
        for (;;) {
            const auto low = static_cast<std::uint8_t>(rest & 0xFF);
            byte(low);
            rest >>= 8;
            if ((rest == 0 && !(low & 0x80)) || (rest == -1 && (low & 0x80))) return;
        }
    }
    // The fewest bytes, with a leading zero where the top bit would read as a sign.
    void unsigned_content(std::uint64_t value) {
        std::uint8_t low = 0;
        do {
            low = static_cast<std::uint8_t>(value & 0xFF);
            byte(low);
            value >>= 8;
        } while (value);
        if (low & 0x80) byte(0);
    }
    void integer(std::uint8_t tag, std::int32_t value) {
        const unsigned char* mark = m_pos;
        signed_content(value);
        close(tag, mark);
    }

  private:
    unsigned char* m_begin;
    unsigned char* m_pos;
    bool m_overflow = false;
};

// One sub-identifier of dotted text from `p` on, which is left at its dot or the text's end:
// digits only, at most ten of them, at most 0xFFFFFFFF.
inline bool ReadSubId(const char*& p, const char* end, std::uint32_t* value) {
    const char* start = p;
    std::uint64_t wide = 0;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) break;
        wide = wide * 10 + digit;  // may wrap past ten digits, which are refused below
    }
    if (p == start || (p != end && *p != '.')) return false;
    // Nine digits cannot pass the limit.
    if (p - start > 9 && (p - start > 10 || wide > UINT32_MAX)) return false;
    *value = static_cast<std::uint32_t>(wide);
    return true;
}

// The BER form of one sub-identifier at `out`, seven bits a byte, high bits first; the count of
// bytes written (one to five).
unsigned PutSubId(unsigned char* out, std::uint32_t value) {
    if (value < 0x80) {
        *out = static_cast<unsigned char>(value);
        return 1;
    }
    unsigned count = 1;
    for (std::uint32_t rest = value >> 7; rest; rest >>= 7)
        ++count;
    out[count - 1] = static_cast<unsigned char>(value & 0x7F);
    for (unsigned i = count - 1; i-- > 0;) {
        value >>= 7;
        out[i] = static_cast<unsigned char>(0x80 | (value & 0x7F));
    }
    return count;
}

// The content of a dotted identifier text: -2 for a text that is no identifier, and for one of a
// single sub-identifier. The text is read forward into a scratch block and written whole, so a
// text found wrong part way writes nothing. The content is never longer than its text: n digits
// make at most n bytes, and the first two sub-identifiers at most as many as their text.
ECode WriteOidContent(Writer& writer, const char* text, unsigned length) {
    if (length == 0) return NPmcResult::kSuccess;
    if (!text) return NPmcResult::kInvalidArgument;
    unsigned char small[256];
    std::unique_ptr<unsigned char[]> large;
    unsigned char* out = small;
    if (length > sizeof small - kMaxSubIdBytes) {
        large.reset(new (std::nothrow) unsigned char[std::size_t{length} + kMaxSubIdBytes]);
        if (!large) return NPmcResult::kOutOfMemory;
        out = large.get();
    }
    const char* p = text;
    const char* const end = text + length;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!ReadSubId(p, end, &first)) return NPmcResult::kInvalidArgument;
    if (p == end) {
        LogError("encode error:oid size is 1.");
        return NPmcResult::kInvalidArgument;
    }
    // The first two travel as one: first * 40 + second.
    if (!ReadSubId(++p, end, &second) || first > 2 || (first < 2 && second > 39))
        return NPmcResult::kInvalidArgument;
    const std::uint64_t joined = std::uint64_t{first} * 40 + second;
    if (joined > UINT32_MAX) return NPmcResult::kInvalidArgument;
    unsigned written = PutSubId(out, static_cast<std::uint32_t>(joined));
    while (p != end) {
        ++p;  // the dot
        // Most sub-identifiers are one or two digits, which make one byte.
        const std::ptrdiff_t left = end - p;
        const unsigned high = left >= 1 ? static_cast<unsigned char>(p[0]) - unsigned{'0'} : 10;
        if (high <= 9) {
            if (left == 1 || p[1] == '.') {
                out[written++] = static_cast<unsigned char>(high);
                p += 1;
                continue;
            }
            const unsigned low = static_cast<unsigned char>(p[1]) - unsigned{'0'};
            if (low <= 9 && (left == 2 || p[2] == '.')) {
                out[written++] = static_cast<unsigned char>(high * 10 + low);
                p += 2;
                continue;
            }
        }
        std::uint32_t value = 0;
        // A trailing dot leaves an empty sub-identifier, which is refused.
        if (!ReadSubId(p, end, &value)) return NPmcResult::kInvalidArgument;
        written += PutSubId(out + written, value);
    }
    writer.bytes(out, written);
    return NPmcResult::kSuccess;
}

class Encoder final : public IPmcSnmpEncoder, IPmcAsnValueVisitor, IPmcSnmpTargetVisitor {
  public:
    void destroy() override { delete this; }

    ECode encode(IPmcSnmpPacket* packet, IPmcRawPacket* raw, unsigned* varBinds) override {
        m_varBinds = 0;
        ECode code = Encode(packet, raw);
        if (varBinds) *varBinds = m_varBinds;
        return code;
    }

  private:
    ECode Encode(IPmcSnmpPacket* packet, IPmcRawPacket* raw) {
        IPmcSnmpTarget* target = packet->get_target();
        IPmcPdu* pdu = packet->get_pdu();
        if (!target || !pdu) return NPmcResult::kInvalidArgument;
        m_version = target->get_version();
        if (m_version != NPmcSnmpTarget::kV1 && m_version != NPmcSnmpTarget::kV2c)
            return NPmcResult::kInvalidArgument;
        const unsigned size = target->get_max_size();
        if (!raw->allocate(size)) return NPmcResult::kOutOfMemory;
        unsigned char* buffer = raw->get_buffer();
        Writer writer(buffer, buffer + size);
        m_writer = &writer;
        const unsigned char* mark = writer.pos();
        ECode code = WritePdu(pdu);
        if (code == NPmcResult::kSuccess) code = target->accept(this);
        if (code != NPmcResult::kSuccess) return code;
        writer.close(kSequence, mark);
        if (writer.overflow()) return NPmcResult::kRequestTooBig;
        raw->set_cursor(static_cast<unsigned>(writer.pos() - buffer));
        return NPmcResult::kSuccess;
    }

    ECode WritePdu(IPmcPdu* pdu) {
        const int type = pdu->get_type();
        if (type < NPmcPdu::kGetRequest || type > NPmcPdu::kReport ||
            type == NPmcPdu::kTrapV2Number)
            return NPmcResult::kInvalidArgument;
        if (type == NPmcPdu::kTrap && m_version != NPmcSnmpTarget::kV1)
            return NPmcResult::kNotSupported;
        ECode made;
        IPmcVarBindList* list =
            HeldOrMade(pdu, &IPmcPdu::get_var_bind_list, &IPmcPdu::set_var_bind_list,
                       pms_create_var_bind_list, &made);
        if (!list) return made;
        Writer& w = *m_writer;
        const unsigned char* mark = w.pos();
        if (ECode code = WriteVarBinds(list); code != NPmcResult::kSuccess) return code;
        if (type == NPmcPdu::kTrap) {
            if (ECode code = WriteTrapHeader(pdu); code != NPmcResult::kSuccess) return code;
        } else {
            w.integer(NT::kInteger, pdu->get_error_index());
            w.integer(NT::kInteger, pdu->get_error_status());
            w.integer(NT::kInteger, pdu->get_request_id());
        }
        w.close(NPmcPdu::TagOf(type), mark);
        return w.overflow() ? NPmcResult::kRequestTooBig : NPmcResult::kSuccess;
    }

    // Last var bind first; each one completed before an overflow is counted.
    ECode WriteVarBinds(IPmcVarBindList* list) {
        Writer& w = *m_writer;
        const unsigned char* listMark = w.pos();
        for (unsigned i = list->size(); i-- > 0;) {
            const IPmcVarBind* varBind = list->get_at(i);
            const IPmcAsnObjectID* oid = varBind ? varBind->get_oid() : nullptr;
            if (!oid) return NPmcResult::kInvalidArgument;
            const unsigned char* mark = w.pos();
            const IPmcAsnValue* value = varBind->get_value();
            ECode code = value ? value->accept(this) : visit_null(nullptr);
            if (code == NPmcResult::kSuccess) code = visit_object_id(oid);
            if (code != NPmcResult::kSuccess) return code;
            w.close(kSequence, mark);
            if (w.overflow()) return NPmcResult::kRequestTooBig;
            ++m_varBinds;
        }
        w.close(kSequence, listMark);
        return w.overflow() ? NPmcResult::kRequestTooBig : NPmcResult::kSuccess;
    }

    // enterprise, agent address 0.0.0.0, generic-trap, specific-trap, time stamp, from a trap
    // OID of the form enterprise.0.specific.
    ECode WriteTrapHeader(IPmcPdu* pdu) {
        const IPmcAsnValue* stamp = pdu->get_time_stamp();
        IPmcAsnObjectID* trapOid = pdu->get_trap_oid();
        if (!stamp || !trapOid) return NPmcResult::kInvalidArgument;
        unsigned length = 0;
        const char* text = reinterpret_cast<const char*>(trapOid->get_octets(&length, nullptr));
        if (!text || length == 0) return NPmcResult::kInvalidArgument;
        const char* end = text + length;
        const char* lastDot = end;
        while (lastDot != text && lastDot[-1] != '.')
            --lastDot;
        if (lastDot == text) return NPmcResult::kInvalidArgument;  // fewer than two
        std::uint32_t last = 0;
        const char* lastEnd = lastDot;  // the text holds no dot after lastDot
        if (!ReadSubId(lastEnd, end, &last)) return NPmcResult::kInvalidArgument;
        const char* zeroEnd = lastDot - 1;
        const char* zero = zeroEnd;
        while (zero != text && zero[-1] != '.')
            --zero;
        if (zeroEnd - zero != 1 || *zero != '0') return NPmcResult::kInvalidArgument;
        const unsigned enterpriseLength =
            zero == text ? 0u : static_cast<unsigned>(zero - 1 - text);
        std::int32_t generic = NPmcPdu::kEnterpriseSpecific;
        std::int32_t specific = 0;
        if (enterpriseLength == sizeof kSnmpTraps - 1 &&
            std::memcmp(text, kSnmpTraps, enterpriseLength) == 0) {
            // Generic traps 0 to 5 are this enterprise's 1 to 6.
            if (last < 1 || last > NPmcPdu::kEnterpriseSpecific)
                return NPmcResult::kInvalidArgument;
            generic = static_cast<std::int32_t>(last) - 1;
        } else {
            if (last > INT32_MAX) return NPmcResult::kInvalidArgument;
            specific = static_cast<std::int32_t>(last);
        }
        Writer& w = *m_writer;
        if (ECode code = stamp->accept(this); code != NPmcResult::kSuccess) return code;
        w.integer(NT::kInteger, specific);
        w.integer(NT::kInteger, generic);
        static constexpr unsigned char kNoAgent[kIpAddressBytes] = {};
        w.bytes(kNoAgent, sizeof kNoAgent);
        w.length(sizeof kNoAgent);
        w.byte(NT::kIpAddress);
        const unsigned char* mark = w.pos();
        if (ECode code = WriteOidContent(w, text, enterpriseLength); code != NPmcResult::kSuccess)
            return code;
        w.close(NT::kObjectID, mark);
        return NPmcResult::kSuccess;
    }

    ECode WriteUnsigned(const IPmcAsnValue* value, std::uint64_t number) {
        const unsigned char* mark = m_writer->pos();
        m_writer->unsigned_content(number);
        m_writer->close(static_cast<std::uint8_t>(value->get_type()), mark);
        return NPmcResult::kSuccess;
    }

    ECode WriteOctets(const IPmcAsnValue* value) {
        unsigned length = 0;
        const unsigned char* bytes = value->get_octets(&length, nullptr);
        m_writer->bytes(bytes, bytes ? length : 0);
        m_writer->length(bytes ? length : 0);
        m_writer->byte(static_cast<std::uint8_t>(value->get_type()));
        return NPmcResult::kSuccess;
    }

    // The target's part: version, then community, in reading order.
    ECode visit(IPmcSnmpCTarget* target) override {
        const char* community = target->get_community();
        const unsigned length = community ? static_cast<unsigned>(std::strlen(community)) : 0;
        m_writer->bytes(reinterpret_cast<const unsigned char*>(community), length);
        m_writer->length(length);
        m_writer->byte(NT::kOctetString);
        m_writer->integer(NT::kInteger, m_version);
        return NPmcResult::kSuccess;
    }

    ECode visit_object_id(const IPmcAsnObjectID* value) override {
        unsigned length = 0;
        const char* text = reinterpret_cast<const char*>(value->get_octets(&length, nullptr));
        const unsigned char* mark = m_writer->pos();
        if (ECode code = WriteOidContent(*m_writer, text, text ? length : 0);
            code != NPmcResult::kSuccess)
            return code;
        m_writer->close(NT::kObjectID, mark);
        return NPmcResult::kSuccess;
    }
    ECode visit_octet_string(const IPmcAsnValue* value) override { return WriteOctets(value); }
    ECode visit_integer(const IPmcAsnValue* value) override {
        m_writer->integer(NT::kInteger, value->get_long(nullptr));
        return NPmcResult::kSuccess;
    }
    ECode visit_null(const IPmcAsnValue*) override {
        m_writer->byte(0);
        m_writer->byte(NT::kNull);
        return NPmcResult::kSuccess;
    }
    ECode visit_counter32(const IPmcAsnValue* value) override {
        return WriteUnsigned(value, value->get_unsigned_long(nullptr));
    }
    ECode visit_gauge32(const IPmcAsnValue* value) override {
        return WriteUnsigned(value, value->get_unsigned_long(nullptr));
    }
    ECode visit_time_ticks(const IPmcAsnValue* value) override {
        return WriteUnsigned(value, value->get_unsigned_long(nullptr));
    }
    ECode visit_counter64(const IPmcAsnValue* value) override {
        const std::uint64_t number = (std::uint64_t{value->get_high(nullptr)} << 32) |
                                     std::uint64_t{value->get_low(nullptr)};
        return WriteUnsigned(value, number);
    }
    ECode visit_ip_address(const IPmcAsnValue* value) override { return WriteOctets(value); }
    ECode visit_udp_address(const IPmcAsnValue*) override { return NPmcResult::kNotSupported; }
    ECode visit_ipx_address(const IPmcAsnValue*) override { return NPmcResult::kNotSupported; }
    ECode visit_exception(const IPmcAsnValue* value) override {
        m_writer->byte(0);
        m_writer->byte(static_cast<std::uint8_t>(value->get_type()));
        return NPmcResult::kSuccess;
    }

    Writer* m_writer = nullptr;
    int m_version = NPmcSnmpTarget::kUnset;
    unsigned m_varBinds = 0;
};

// Reads forward within [pos, end).
class Reader {
  public:
    Reader(const unsigned char* begin, const unsigned char* end) : m_pos(begin), m_end(end) {}

    const unsigned char* pos() const { return m_pos; }
    const unsigned char* end() const { return m_end; }
    void set_end(const unsigned char* end) { m_end = end; }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_pos); }
    bool at_end() const { return m_pos == m_end; }

    ECode byte(std::uint8_t* value) {
        if (m_pos == m_end) return NPmcResult::kDecodeError;
        *value = *m_pos++;
        return NPmcResult::kSuccess;
    }
    ECode tag(std::uint8_t expected) {
        std::uint8_t found = 0;
        if (byte(&found) != NPmcResult::kSuccess || found != expected)
            return NPmcResult::kDecodeError;
        return NPmcResult::kSuccess;
    }
    // A length field, without comparing it with what follows.
    ECode raw_length(std::size_t* length) {
        std::uint8_t first = 0;
        if (byte(&first) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        if (first < 0x80) {
            *length = first;
            return NPmcResult::kSuccess;
        }
        const unsigned count = first & 0x7F;
        if (first == kIndefiniteLength || count > kMaxLengthBytes || count > left())
            return NPmcResult::kDecodeError;
        std::uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = (value << 8) | *m_pos++;
        *length = static_cast<std::size_t>(value);
        return NPmcResult::kSuccess;
    }
    // A length field whose element must lie within what is left.
    ECode length(std::size_t* length) {
        if (raw_length(length) != NPmcResult::kSuccess || *length > left())
            return NPmcResult::kDecodeError;
        return NPmcResult::kSuccess;
    }
    // Tag and length of an element within what is left; its content follows.
    ECode element(std::uint8_t expected, std::size_t* size) {
        if (tag(expected) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        return length(size);
    }
    const unsigned char* take(std::size_t size) {
        const unsigned char* at = m_pos;
        m_pos += size;
        return at;
    }

  private:
    const unsigned char* m_pos;
    const unsigned char* m_end;
};

// Big-endian content into 64 bits: at most `limit` bytes, or one more when that first byte is 0.
ECode ReadNumber(const unsigned char* content, std::size_t size, unsigned limit,
                 std::uint64_t* value) {
    if (size > limit) {
        if (size != limit + 1u || content[0] != 0) return NPmcResult::kDecodeError;
        ++content;
        --size;
    }
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < size; ++i)
        number = (number << 8) | content[i];
    *value = number;
    return NPmcResult::kSuccess;
}

// INTEGER and the 32-bit unsigned types: sign-extended from the first byte; an INTEGER is at most
// four bytes, an unsigned number may lead with a zero byte as its fifth.
ECode ReadInteger32(const unsigned char* content, std::size_t size, bool isUnsigned,
                    std::uint32_t* value) {
    if (size > kMaxIntegerBytes && !isUnsigned) return NPmcResult::kDecodeError;
    std::uint64_t number = 0;
    if (ReadNumber(content, size, kMaxIntegerBytes, &number) != NPmcResult::kSuccess)
        return NPmcResult::kDecodeError;
    if (size > 0 && size < kMaxIntegerBytes && (content[0] & 0x80))
        number |= ~std::uint64_t{0} << (8 * size);
    *value = static_cast<std::uint32_t>(number);
    return NPmcResult::kSuccess;
}

class Decoder final : public IPmcSnmpDecoder, IPmcSnmpTargetVisitor {
  public:
    void destroy() override { delete this; }

    ECode decode(IPmcRawPacket* raw, IPmcSnmpPacket* packet, int translateType,
                 bool headerOnly) override {
        const unsigned char* begin = raw->get_cursor();
        const unsigned char* end = raw->get_buffer() + raw->get_size();
        if (!begin)
            return Malformed(
                "decode error: lack of received packet. can't go on decoding any more.");
        Reader reader(begin, end);
        m_reader = &reader;
        m_headerOnly = headerOnly;
        std::size_t length = 0;
        if (reader.tag(kSequence) != NPmcResult::kSuccess ||
            reader.raw_length(&length) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        if (length > reader.left())
            return Malformed(
                "decode error: lack of received packet. can't go on decoding any more.");
        if (length < reader.left()) {
            pmc_log_write(kSession, NPmcLogging::kInfo,
                          "received packet is redundancy. be cut down.");
            reader.set_end(reader.pos() + length);
        }
        if (!packet->get_target() && translateType == NPmcTranslate::kNoTarget) {
            LogError("decode error: unknown translate type.");
            return NPmcResult::kInvalidArgument;
        }
        ECode code;
        IPmcSnmpTarget* target = HeldOrMade(
            packet, &IPmcSnmpPacket::get_target, &IPmcSnmpPacket::set_target,
            [translateType](ECode* made) { return pms_create_snmp_target(translateType, made); },
            &code);
        if (!target) return code;
        IPmcPdu* pdu = HeldOrMade(packet, &IPmcSnmpPacket::get_pdu, &IPmcSnmpPacket::set_pdu,
                                  pms_create_pdu, &code);
        if (!pdu) return code;
        if (code = target->accept(this); code != NPmcResult::kSuccess) return code;
        return ReadPdu(pdu);
    }

  private:
    ECode ReadSigned(std::int32_t* value) {
        std::size_t size = 0;
        std::uint32_t number = 0;
        if (m_reader->element(NT::kInteger, &size) != NPmcResult::kSuccess ||
            ReadInteger32(m_reader->take(size), size, false, &number) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        *value = static_cast<std::int32_t>(number);
        return NPmcResult::kSuccess;
    }

    // The target's part: version and community.
    ECode visit(IPmcSnmpCTarget* target) override {
        std::int32_t version = 0;
        if (ReadSigned(&version) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        if (version != NPmcSnmpTarget::kV1 && version != NPmcSnmpTarget::kV2c)
            return Malformed("decode error: unsupported snmp version.");
        m_version = version;
        target->set_version(version);
        std::size_t size = 0;
        if (m_reader->element(NT::kOctetString, &size) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        const unsigned char* bytes = m_reader->take(size);
        // The community is kept as a text: one holding a NUL would compare equal to its prefix.
        if (std::memchr(bytes, 0, size)) return NPmcResult::kDecodeError;
        const char* held = target->get_community();
        if (held && std::strlen(held) == size && std::memcmp(held, bytes, size) == 0)
            return NPmcResult::kSuccess;
        // A community of the usual length is made a text on the stack.
        char small[64];
        std::unique_ptr<char[]> large;
        char* text = small;
        if (size >= sizeof small) {
            large.reset(new (std::nothrow) char[size + 1]);
            if (!large) return NPmcResult::kOutOfMemory;
            text = large.get();
        }
        std::memcpy(text, bytes, size);
        text[size] = '\0';
        return target->set_community(text);
    }

    ECode ReadPdu(IPmcPdu* pdu) {
        Reader& r = *m_reader;
        std::uint8_t tag = 0;
        if (r.byte(&tag) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        if (tag < NPmcPdu::kTagBase || tag > NPmcPdu::kLastTag)
            return Malformed("decode error: unknown pdu type.");
        const int type = kPduTypeOfTag[tag - NPmcPdu::kTagBase];
        std::size_t length = 0;
        if (r.raw_length(&length) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        if (length != r.left()) return Malformed("decode error: pdu length is wrong.");
        // Only the version-1 Trap-PDU is understood; an SNMPv2 trap is refused in any message.
        if (type == NPmcPdu::kTrap &&
            (tag == NPmcPdu::kTrapV2Tag || m_version != NPmcSnmpTarget::kV1))
            return NPmcResult::kNotSupported;
        pdu->set_type(type);
        std::int32_t errorStatus = 0;
        if (type == NPmcPdu::kTrap) {
            if (ECode code = ReadTrapHeader(pdu); code != NPmcResult::kSuccess) return code;
        } else {
            std::int32_t id = 0;
            std::int32_t index = 0;
            if (ReadSigned(&id) != NPmcResult::kSuccess ||
                ReadSigned(&errorStatus) != NPmcResult::kSuccess)
                return NPmcResult::kDecodeError;
            if (errorStatus < 0 || errorStatus > NPmcErrorStatus::kLast)
                return Malformed("decode error: error_status's value is wrong.");
            if (ReadSigned(&index) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
            pdu->set_request_id(id);
            pdu->set_error_status(errorStatus);
            pdu->set_error_index(index);
        }
        if (m_headerOnly) return NPmcResult::kSuccess;
        ECode made;
        IPmcVarBindList* list =
            HeldOrMade(pdu, &IPmcPdu::get_var_bind_list, &IPmcPdu::set_var_bind_list,
                       pms_create_var_bind_list, &made);
        if (!list) return made;
        if (ECode code = ReadVarBinds(list); code != NPmcResult::kSuccess) return code;
        if (type != NPmcPdu::kTrap && errorStatus != NPmcErrorStatus::kNoError)
            list->set_error_status(errorStatus, pdu->get_error_index());
        else
            list->set_error_status_all(NPmcErrorStatus::kNoError);
        return NPmcResult::kSuccess;
    }

    ECode ReadTrapHeader(IPmcPdu* pdu) {
        Reader& r = *m_reader;
        ECode made;
        IPmcAsnObjectID* trapOid =
            HeldOrMade(pdu, &IPmcPdu::get_trap_oid, &IPmcPdu::set_trap_oid, NewObjectId, &made);
        if (!trapOid) return made;
        if (ECode code = ReadOid(trapOid); code != NPmcResult::kSuccess) return code;
        std::size_t size = 0;
        if (r.element(NT::kIpAddress, &size) != NPmcResult::kSuccess || size != kIpAddressBytes)
            return NPmcResult::kDecodeError;
        r.take(size);
        std::int32_t generic = 0;
        std::int32_t specific = 0;
        if (ReadSigned(&generic) != NPmcResult::kSuccess ||
            ReadSigned(&specific) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        IPmcAsnValue* stamp = HeldOrMade(
            pdu, &IPmcPdu::get_time_stamp, &IPmcPdu::set_time_stamp,
            [](ECode* code) { return pmc_create_asn_value(NT::kTimeTicks, code); }, &made);
        if (!stamp) return made;
        if (ECode code = ReadValue(stamp, NT::kTimeTicks); code != NPmcResult::kSuccess)
            return code;
        ECode code = NPmcResult::kSuccess;
        if (generic == NPmcPdu::kEnterpriseSpecific) {
            code = trapOid->append(ULONG{0});
            if (code == NPmcResult::kSuccess) code = trapOid->append(static_cast<ULONG>(specific));
        } else if (generic >= 0 && generic < NPmcPdu::kEnterpriseSpecific) {
            code = trapOid->set_text(kSnmpTrapsZero);
            if (code == NPmcResult::kSuccess)
                code = trapOid->append(static_cast<ULONG>(generic + 1));
        } else {
            return Malformed("decode error: generic trap No. > 6. ");
        }
        return code;
    }

    ECode ReadVarBinds(IPmcVarBindList* list) {
        Reader& r = *m_reader;
        std::size_t length = 0;
        if (r.tag(kSequence) != NPmcResult::kSuccess ||
            r.raw_length(&length) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        if (length != r.left()) return Malformed("decode error: length of var bind list is wrong.");
        // The var binds of the list before are read into first; the rest are made at once.
        const unsigned had = list->size();
        unsigned index = 0;
        ECode code = NPmcResult::kSuccess;
        while (!r.at_end()) {
            if (index == list->size()) {
                NT::EAsnType types[kVarBindsPerBlock];
                const unsigned count = ValueTypes(r, types);
                code = Pmc_AddVarBindsInBlock(list, types, count);
                if (code != NPmcResult::kSuccess) break;
            }
            code = ReadVarBind(list->get_at(index++));
            if (code != NPmcResult::kSuccess) break;
        }
        // The list ends with the last var bind read, the failed one included; those made ahead
        // of a failure go.
        const unsigned keep = code == NPmcResult::kSuccess || index > had ? index : had;
        while (list->size() > keep)
            list->remove_at(list->size() - 1, nullptr);
        return code;
    }

    // The value types of the var binds from the reader's position on, as far as their framing
    // reads, at most kVarBindsPerBlock; one at least, so that a var bind is there to fail in.
    static unsigned ValueTypes(Reader rest, NT::EAsnType* types) {
        unsigned count = 0;
        std::size_t size = 0;
        while (count < kVarBindsPerBlock &&
               rest.element(kSequence, &size) == NPmcResult::kSuccess) {
            const unsigned char* content = rest.take(size);
            Reader varBind(content, content + size);
            std::uint8_t tag = 0;  // no type
            if (varBind.element(NT::kObjectID, &size) == NPmcResult::kSuccess) {
                varBind.take(size);
                if (!varBind.at_end()) tag = *varBind.pos();
            }
            types[count++] = static_cast<NT::EAsnType>(tag);
        }
        if (count == 0) types[count++] = static_cast<NT::EAsnType>(0);
        return count;
    }

    ECode ReadVarBind(IPmcVarBind* varBind) {
        Reader& r = *m_reader;
        std::size_t size = 0;
        if (r.element(kSequence, &size) != NPmcResult::kSuccess) return NPmcResult::kDecodeError;
        const unsigned char* end = r.pos() + size;
        const unsigned char* outer = r.end();
        r.set_end(end);
        ECode code = ReadVarBindContent(varBind);
        r.set_end(outer);
        if (code != NPmcResult::kSuccess) return code;
        if (r.pos() != end) return Malformed("decode error: length of var bind is wrong.");
        return NPmcResult::kSuccess;
    }

    ECode ReadVarBindContent(IPmcVarBind* varBind) {
        ECode made;
        IPmcAsnObjectID* oid =
            HeldOrMade(varBind, &IPmcVarBind::get_oid, &IPmcVarBind::set_oid, NewObjectId, &made);
        if (!oid) return made;
        if (ECode code = ReadOid(oid); code != NPmcResult::kSuccess) return code;
        if (m_reader->at_end()) return Malformed("decode error: length of var bind is wrong.");
        const std::uint8_t tag = *m_reader->pos();
        if (!IsValueTag(tag)) return Malformed("decode error: unknown asn type.");
        const auto type = static_cast<NT::EAsnType>(tag);
        IPmcAsnValue* value = varBind->get_value();
        if (!value || value->get_type() != type) {
            ECode code;
            IPmcAsnValue* made = pmc_create_asn_value(type, &code);
            if (!made) return code;
            // The var bind lets its old value go itself.
            varBind->set_value(made);
            value = made;
        }
        return ReadValue(value, type);
    }

    ECode ReadOid(IPmcAsnObjectID* oid) {
        std::size_t size = 0;
        if (m_reader->element(NT::kObjectID, &size) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        const unsigned char* content = m_reader->take(size);
        // At most one text character per content byte and dot, and two more for the first.
        char small[512];
        std::unique_ptr<char[]> large;
        const std::size_t room = size * 11 + 16;
        char* text = small;
        if (room > sizeof small) {
            large.reset(new (std::nothrow) char[room]);
            if (!large) return NPmcResult::kOutOfMemory;
            text = large.get();
        }
        std::size_t length = 0;
        std::size_t at = 0;
        if (size > 0) {
            // The first sub-identifier holds the first two numbers.
            std::uint32_t value = content[at++];
            if ((value & 0x80) && ReadLongSubId(content, size, &at, &value) != NPmcResult::kSuccess)
                return NPmcResult::kDecodeError;
            const std::uint32_t top = value < 80 ? value / 40 : 2;
            length += Decimal(text, top);
            text[length++] = '.';
            length += Decimal(text + length, value - top * 40);
        }
        while (at < size) {
            std::uint32_t value = content[at++];
            // Most sub-identifiers are one byte, and one digit.
            if ((value & 0x80) && ReadLongSubId(content, size, &at, &value) != NPmcResult::kSuccess)
                return NPmcResult::kDecodeError;
            text[length] = '.';
            if (value < 10) {
                text[length + 1] = static_cast<char>('0' + value);
                length += 2;
            } else {
                length += 1 + Decimal(text + length + 1, value);
            }
        }
        return oid->set_octets(reinterpret_cast<const unsigned char*>(text),
                               static_cast<unsigned>(length));
    }

    // The rest of a sub-identifier from content[*at] on, its first byte `value` having the high
    // bit set. A first byte of 0x80 only pads the number: BER gives every number one form, and
    // a padded one (2B 80 01 read as 1.3.1) would be written back as other bytes than came.
    static ECode ReadLongSubId(const unsigned char* content, std::size_t size, std::size_t* at,
                               std::uint32_t* value) {
        if (*value == kSubIdPadding) return NPmcResult::kDecodeError;
        std::uint64_t wide = *value & 0x7F;
        unsigned count = 1;
        std::uint8_t byte = 0;
        do {
            if (*at == size) return Malformed("decode error. oid format is wrong.");
            if (count == kMaxSubIdBytes) return NPmcResult::kDecodeError;
            byte = content[(*at)++];
            wide = (wide << 7) | (byte & 0x7F);
            ++count;
        } while (byte & 0x80);
        if (wide > UINT32_MAX) return NPmcResult::kDecodeError;
        *value = static_cast<std::uint32_t>(wide);
        return NPmcResult::kSuccess;
    }

    static std::size_t Decimal(char* out, std::uint32_t value) {
        if (value < 10) {
            out[0] = static_cast<char>('0' + value);
            return 1;
        }
        if (value < 100) {
            out[0] = static_cast<char>('0' + value / 10);
            out[1] = static_cast<char>('0' + value % 10);
            return 2;
        }
        std::size_t count = 3;
        for (std::uint32_t rest = value / 1000; rest; rest /= 10)
            ++count;
        for (std::size_t i = count; i-- > 0; value /= 10)
            out[i] = static_cast<char>('0' + value % 10);
        return count;
    }

    ECode ReadValue(IPmcAsnValue* value, NT::EAsnType type) {
        std::size_t size = 0;
        if (type == NT::kObjectID) {
            IPmcAsnObjectID* oid = value->get_object_id();
            return oid ? ReadOid(oid) : NPmcResult::kDecodeError;
        }
        if (m_reader->element(static_cast<std::uint8_t>(type), &size) != NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        const unsigned char* content = m_reader->take(size);
        switch (type) {
            case NT::kInteger:
            case NT::kCounter32:
            case NT::kGauge32:
            case NT::kTimeTicks: {
                std::uint32_t number = 0;
                if (ReadInteger32(content, size, type != NT::kInteger, &number) !=
                    NPmcResult::kSuccess)
                    return NPmcResult::kDecodeError;
                return type == NT::kInteger ? value->set_long(static_cast<LONG>(number))
                                            : value->set_unsigned_long(number);
            }
            case NT::kCounter64: {
                std::uint64_t number = 0;
                if (ReadNumber(content, size, kMaxCounter64Bytes, &number) !=
                    NPmcResult::kSuccess) {
                    return Malformed("decode error: counter64 format is wrong.");
                }
                value->set_high(static_cast<ULONG>(number >> 32));
                return value->set_low(static_cast<ULONG>(number & 0xFFFFFFFF));
            }
            case NT::kIpAddress:
                if (size != kIpAddressBytes) return NPmcResult::kDecodeError;
                return value->set_octets(content, kIpAddressBytes);
            case NT::kOctetString:
            case NT::kOpaque:
                return value->set_octets(content, static_cast<unsigned>(size));
            default:  // NULL and the three exceptions
                return size == 0 ? NPmcResult::kSuccess : NPmcResult::kDecodeError;
        }
    }

    Reader* m_reader = nullptr;
    int m_version = NPmcSnmpTarget::kUnset;
    bool m_headerOnly = false;
};

class TransStream final : public IPmcSnmpCodec {
  public:
    const char* get_name() const override { return NPmcTranslate::kTransStream; }
    IPmcSnmpEncoder* create_encoder(ECode* code) override { return Make<Encoder>(code); }
    IPmcSnmpDecoder* create_decoder(ECode* code) override { return Make<Decoder>(code); }

  private:
    template <typename T>
    static T* Make(ECode* code) {
        T* made = new (std::nothrow) T;
        if (code) *code = made ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
        return made;
    }
};

}  // namespace

// The library's one codec, registered by the translator when it is made.
IPmcSnmpCodec* Pmc_TransStreamCodec() {
    static TransStream codec;
    return &codec;
}
