// The peers of the session tests on 127.0.0.1, written on the host's own sockets in a file of
// their own (the platform's Winsock names clash with the host's): a scripted agent that answers
// each request as its script says, from its port or from extra ones, and a plain sender.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pmctest {

using Bytes = std::vector<std::uint8_t>;

// What the scripted agent read of a request, with a small BER reader of its own.
struct Request {
    Bytes bytes;
    int version = -1;
    std::string community;
    std::uint8_t pduTag = 0;
    std::int32_t id = 0;
    std::vector<Bytes> oids;  // each var bind's OBJECT IDENTIFIER element
};

bool ParseRequest(const Bytes& bytes, Request* request);

// Runs on a thread of its own until it goes; its wait watches a pipe that ends it, so nothing
// polls. Each request it can read is kept and handed to the script, whose replies it sends.
class ScriptedAgent {
  public:
    struct Reply {
        unsigned socket;  // 0 the agent's port, 1.. the extra sockets
        Bytes bytes;
    };
    using Script = std::function<std::vector<Reply>(const Request&)>;

    // The agent's port and `extra` more sockets. Socket i is bound to hosts[i] where given
    // (dotted; "0.0.0.0" every address, so that the agent hears a broadcast on loopback, or
    // "127.0.0.2" to answer as another host), else to 127.0.0.1.
    explicit ScriptedAgent(Script script, unsigned extra = 0, std::vector<std::string> hosts = {});
    ~ScriptedAgent();
    ScriptedAgent(const ScriptedAgent&) = delete;
    ScriptedAgent& operator=(const ScriptedAgent&) = delete;

    std::uint16_t port(unsigned socket = 0) const;
    std::vector<Request> requests();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class UdpSender {
  public:
    UdpSender();
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    void send(std::uint16_t port, const Bytes& bytes) const;
    std::uint16_t port() const;

  private:
    int m_fd;
};

// One datagram to 127.0.0.1:`port` and the first answer, or nothing after `timeoutMs`.
Bytes Exchange(std::uint16_t port, const Bytes& request, int timeoutMs);

}  // namespace pmctest
