// A scripted agent that serves a table of objects on loopback: a GetRequest answers each asked
// object (noSuchName for one it lacks), a GetNextRequest each asked object's successor, as an
// SNMPv1 agent does. Texts of dotted identifiers are encoded and read here by the BER rules.
#pragma once

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "scripted_agent.h"

namespace pmctest {

using OidParts = std::vector<std::uint32_t>;

inline OidParts PartsOf(const std::string& text) {
    OidParts parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '.'))
        if (!part.empty())
            parts.push_back(static_cast<std::uint32_t>(std::strtoul(part.c_str(), nullptr, 10)));
    return parts;
}

inline Bytes OidElement(const OidParts& parts) {
    Bytes content{static_cast<std::uint8_t>(parts[0] * 40 + parts[1])};
    for (std::size_t i = 2; i < parts.size(); ++i) {
        Bytes sub;
        std::uint32_t rest = parts[i];
        sub.insert(sub.begin(), static_cast<std::uint8_t>(rest & 0x7F));
        while (rest >>= 7)
            sub.insert(sub.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
        content.insert(content.end(), sub.begin(), sub.end());
    }
    return Tlv(0x06, content);
}

inline Bytes OidElement(const std::string& text) {
    return OidElement(PartsOf(text));
}

// The parts of an OBJECT IDENTIFIER element (tag, short length, content).
inline OidParts PartsOfElement(const Bytes& element) {
    OidParts parts;
    if (element.size() < 3) return parts;
    parts.push_back(element[2] / 40);
    parts.push_back(element[2] % 40);
    std::uint32_t value = 0;
    for (std::size_t i = 3; i < element.size(); ++i) {
        value = (value << 7) | (element[i] & 0x7F);
        if (!(element[i] & 0x80)) {
            parts.push_back(value);
            value = 0;
        }
    }
    return parts;
}

inline Bytes OctetString(const std::string& text) {
    return Tlv(0x04, Str(text));
}

class MibAgent {
  public:
    // `sources` more sockets answer a GetRequest as well, each as a device of its own; `hosts`
    // binds them as the scripted agent's sockets.
    explicit MibAgent(unsigned sources = 0, std::vector<std::string> hosts = {})
        : m_sources(sources),
          m_agent([this](const Request& r) { return Answer(r); }, sources, std::move(hosts)) {}

    void Set(const std::string& oid, Bytes value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_objects[PartsOf(oid)] = std::move(value);
    }
    // The value a source socket answers for every GetRequest.
    void SetSourceValue(unsigned socket, Bytes value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sourceValues[socket] = std::move(value);
    }
    // Every answer carries this value in place of the served one (a hostile agent).
    void AnswerAllWith(Bytes value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_override = std::move(value);
    }
    std::uint16_t port() const { return m_agent.port(); }
    std::vector<Request> requests() { return m_agent.requests(); }

  private:
    std::vector<ScriptedAgent::Reply> Answer(const Request& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool next = request.pduTag == NPmcPdu::kGetNextRequestTag;
        Bytes binds;
        std::int32_t status = 0, index = 0;
        for (std::size_t i = 0; i < request.oids.size(); ++i) {
            const OidParts asked = PartsOfElement(request.oids[i]);
            auto found = next ? m_objects.upper_bound(asked) : m_objects.find(asked);
            if (found == m_objects.end()) {
                status = 2;
                index = static_cast<std::int32_t>(i + 1);
                binds = Cat({binds, VarBind(request.oids[i], Bytes{0x05, 0x00})});
                continue;
            }
            const Bytes& value = m_override.empty() ? found->second : m_override;
            binds = Cat({binds, VarBind(OidElement(found->first), value)});
        }
        if (status != 0) {
            binds.clear();
            for (const Bytes& oid : request.oids)
                binds = Cat({binds, VarBind(oid, Bytes{0x05, 0x00})});
        }
        std::vector<ScriptedAgent::Reply> replies{
            {0, Message(request.version, request.community,
                        Pdu(NPmcPdu::kResponseTag, request.id, status, index, binds))}};
        for (unsigned s = 1; s <= m_sources && !next; ++s) {
            auto value = m_sourceValues.find(s);
            if (value == m_sourceValues.end()) continue;
            replies.push_back({s, ResponseTo(request, {value->second})});
        }
        return replies;
    }

    std::mutex m_mutex;
    std::map<OidParts, Bytes> m_objects;
    std::map<unsigned, Bytes> m_sourceValues;
    Bytes m_override;
    unsigned m_sources;
    ScriptedAgent m_agent;
};

}  // namespace pmctest
