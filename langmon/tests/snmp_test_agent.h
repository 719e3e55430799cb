// An SNMP agent of the tests on a UDP port of 127.0.0.1, for what a real agent cannot be made
// to do: answers with another request id, late or from another host or port, oversized or
// malformed, several at once. It decodes each request with its own small BER reader (not the
// monitor's) and answers what the test's handler gives. Built on the host's sockets, apart
// from the platform's Windows names, so it includes no Windows header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace agent {

struct Request {
    std::vector<uint8_t> bytes;
    bool decoded = false;  // the whole datagram is a well-formed SNMP message
    int64_t version = -1;
    std::string community;
    uint8_t pdu = 0;
    int64_t requestId = 0;
    int64_t errorStatus = -1;
    int64_t errorIndex = -1;
    std::vector<uint32_t> oid;  // of the one binding
    uint8_t valueTag = 0;
    std::vector<uint8_t> value;
    uint16_t fromPort = 0;
};

struct Reply {
    std::vector<uint8_t> bytes;
    std::string from = "127.0.0.1";  // a loopback address the reply is sent from
    bool fromOtherPort = false;      // from another port than the agent's
};

using Handler = std::function<std::vector<Reply>(const Request&)>;

class Agent {
  public:
    explicit Agent(Handler handler);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;
    uint16_t Port() const { return port_; }
    std::vector<Request> Requests();

  private:
    void Run();
    void Send(const Reply& reply, const Request& to);
    Handler handler_;
    int socket_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// BER pieces for building answers.
std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content);
std::vector<uint8_t> IntegerContent(int64_t value);
std::vector<uint8_t> OidContent(const std::vector<uint32_t>& arcs);
std::vector<uint8_t> Text(const std::string& text);
// A GetResponse message of one binding whose value is `value` (a whole TLV).
std::vector<uint8_t> Response(int64_t requestId, const std::string& community,
                              const std::vector<uint32_t>& oid, const std::vector<uint8_t>& value,
                              int64_t errorStatus = 0);
std::vector<uint32_t> Arcs(const std::string& dotted);

}  // namespace agent
