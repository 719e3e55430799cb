// Helpers of the codec and session tests: owners that end objects through destroy, a log sink
// that keeps the "snmp" lines, a BER builder written from the encoding rules (not from the
// codec), and builders of PDUs and targets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pmc_log.h"
#include "pmc_snmp.h"
#include "pmc_translator.h"

namespace pmctest {

template <typename T>
struct Destroy {
    void operator()(T* object) const {
        if (object) object->destroy();
    }
};
template <typename T>
using Own = std::unique_ptr<T, Destroy<T>>;

using Bytes = std::vector<std::uint8_t>;

// Keeps every line written to it; lines may come from several threads, and a test may wait for
// one.
class LogLines final : public IPmcLogSink {
  public:
    NPmcResult::ECode query_interface(const char*, void**) override {
        return NPmcResult::kNoInterface;
    }
    NPmcResult::ECode query_interface(const char*, void**) const override {
        return NPmcResult::kNoInterface;
    }
    NPmcResult::ECode reserved(void*, void*) override { return NPmcResult::kNotSupported; }
    void destroy() override {}
    const char* get_kind() override { return "lines"; }
    const char* get_name() override { return "lines"; }
    NPmcResult::ECode write_line(const char* line) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.emplace_back(line);
        m_changed.notify_all();
        return NPmcResult::kSuccess;
    }
    // Waits until `count` lines end with `message`; false after `limit`.
    bool wait_for(const std::string& message, int count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, limit, [&] { return Count(m_lines, message) >= count; });
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    // Lines are matched by a part of their message (the header columns lead every line).
    static bool Holds(const std::string& line, const std::string& message) {
        return line.find(message) != std::string::npos;
    }
    bool has(const std::string& message) { return count(message) > 0; }
    int count(const std::string& message) { return Count(lines(), message); }
    void clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.clear();
    }

  private:
    static int Count(const std::vector<std::string>& lines, const std::string& message) {
        int n = 0;
        for (const auto& kept : lines)
            n += Holds(kept, message);
        return n;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// The "snmp" session writes every level, without headers, to `lines` until the manager resets.
inline void CaptureSnmpLog(LogLines* lines) {
    pmc_get_log_manager()->reset();
    IPmcLogSession* session = pmc_get_log_session("snmp");
    session->add_sink(lines);
    session->set_level(NPmcLogging::kAll);
    session->set_header(0);
}

// BER as the encoding rules give it: tag, definite length in the fewest bytes, content.
inline Bytes Tlv(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    const std::size_t size = content.size();
    if (size < 0x80) {
        out.push_back(static_cast<std::uint8_t>(size));
    } else {
        Bytes length;
        for (std::size_t rest = size; rest; rest >>= 8)
            length.insert(length.begin(), static_cast<std::uint8_t>(rest & 0xFF));
        out.push_back(static_cast<std::uint8_t>(0x80 + length.size()));
        out.insert(out.end(), length.begin(), length.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Str(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Int(std::int32_t value) {
    Bytes content;
    std::int64_t rest = value;
    for (;;) {
        const auto low = static_cast<std::uint8_t>(rest & 0xFF);
        content.insert(content.begin(), low);
        rest >>= 8;
        if ((rest == 0 && !(low & 0x80)) || (rest == -1 && (low & 0x80))) break;
    }
    return Tlv(0x02, content);
}

// An SNMP message: version, community, then the PDU element.
inline Bytes Message(int version, const std::string& community, const Bytes& pdu) {
    return Tlv(NPmcBer::kSequence, Cat({Int(version), Tlv(0x04, Str(community)), pdu}));
}

// A request-type PDU (NPmcPdu::TagOf(type)) of the var bind elements given.
inline Bytes Pdu(std::uint8_t tag, std::int32_t id, std::int32_t status, std::int32_t index,
                 const Bytes& varBinds) {
    return Tlv(tag, Cat({Int(id), Int(status), Int(index), Tlv(NPmcBer::kSequence, varBinds)}));
}

// The OBJECT IDENTIFIER 1.3.6.1.2.1.1.<n>.0 (sysDescr is n = 1).
inline Bytes SysOid(std::uint8_t n) {
    return Tlv(0x06, {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, n, 0x00});
}

inline Bytes VarBind(const Bytes& oid, const Bytes& value) {
    return Tlv(NPmcBer::kSequence, Cat({oid, value}));
}

inline Own<IPmcRawPacket> RawOf(const Bytes& bytes) {
    Own<IPmcRawPacket> raw(pms_create_raw_packet(nullptr));
    raw->allocate(static_cast<unsigned>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), raw->get_buffer());
    return raw;
}

// The message from the cursor to the end.
inline Bytes BytesOf(const IPmcRawPacket* raw) {
    return Bytes(raw->get_cursor(), raw->get_cursor() + raw->remaining());
}

inline Own<IPmcSnmpTarget> Target(int version, const char* community, unsigned maxSize = 1472) {
    Own<IPmcSnmpTarget> target(pms_create_snmp_target(NPmcSnmpTarget::kCommunityKind, nullptr));
    target->set_version(version);
    target->set_max_size(maxSize);
    static_cast<IPmcSnmpCTarget*>(target.get())->set_community(community);
    return target;
}

inline const char* CommunityOf(const IPmcSnmpTarget* target) {
    void* found = nullptr;
    target->query(NPmcSnmpTarget::kQueryCommunity, &found);
    return found ? static_cast<IPmcSnmpCTarget*>(found)->get_community() : nullptr;
}

inline IPmcAsnObjectID* NewOid(const char* text) {
    return pmc_create_asn_object_id(text, nullptr);
}

// A PDU of `type` with one var bind per identifier, each with a NULL value.
inline Own<IPmcPdu> RequestPdu(int type, std::initializer_list<const char*> oids) {
    Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(type);
    for (const char* oid : oids)
        pdu->add_var_bind(NewOid(oid), nullptr);
    return pdu;
}

inline std::string OidText(const IPmcAsnObjectID* oid) {
    unsigned length = 0;
    const unsigned char* text = oid->get_octets(&length, nullptr);
    return text ? std::string(reinterpret_cast<const char*>(text), length) : "";
}

}  // namespace pmctest
