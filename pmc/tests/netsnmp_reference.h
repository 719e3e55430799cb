// net-snmp's library as the reference SNMP encoder and decoder of the interoperability test and
// the codec benchmark, behind plain types: its headers and the platform's Winsock names cannot
// meet in one file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netsnmpref {

using Bytes = std::vector<std::uint8_t>;
using Name = std::vector<std::uint32_t>;

// A var bind; `type` is the value's BER tag, which is also net-snmp's type code.
struct VarBind {
    Name name;
    std::uint8_t type = 0x05;
    std::int64_t number = 0;     // INTEGER, Counter32, Gauge32, TimeTicks
    std::uint64_t number64 = 0;  // Counter64
    Bytes bytes;                 // OCTET STRING, IpAddress, Opaque
    Name oid;                    // OBJECT IDENTIFIER
};

struct Message {
    std::uint8_t command = 0xA0;  // the PDU's tag
    long version = 0;
    std::string community;
    long id = 0;
    long errorStatus = 0;
    long errorIndex = 0;
    std::vector<VarBind> binds;
    // Version-1 traps.
    Name enterprise;
    long generic = 0;
    long specific = 0;
    unsigned long time = 0;
};

// The message as net-snmp builds it; empty when it refuses.
Bytes Build(const Message& message);
// The message as net-snmp reads it; false when it refuses.
bool Parse(const Bytes& bytes, Message* message);

// A message made once, then built and parsed again and again, as the benchmark times it.
class Prepared {
  public:
    explicit Prepared(const Message& message);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    // Builds the message and parses it into a new PDU, which it frees; false on a failure.
    bool build_and_parse();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace netsnmpref
