// The test agent itself (scripts/snmp_agent): a GetRequest built by hand reaches Debian's snmpd
// on loopback and comes back with the object of the data file, and a replaced data file is
// served at the next request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "snmp_agent.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Append(Bytes head, const std::string& text) {
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// One datagram to the agent and its answer, or nothing after a second.
Bytes Exchange(std::uint16_t port, const Bytes& request) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes answer(1500);
    pollfd wait{fd, POLLIN, 0};
    if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(request.size()) ||
        poll(&wait, 1, 1000) != 1) {
        answer.clear();
    } else {
        auto got = recv(fd, answer.data(), answer.size(), 0);
        answer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    close(fd);
    return answer;
}

// A version-1 GetRequest of sysDescr.0, request id 1, community "vqtest".
Bytes GetSysDescr() {
    Bytes head = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06};
    Bytes tail = {0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02,
                  0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B,
                  0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    Bytes message = Append(head, "vqtest");
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
}

// The GetResponse of that request with the OCTET STRING `text` (shorter than 128 bytes).
Bytes SysDescrAnswer(const std::string& text) {
    auto n = static_cast<std::uint8_t>(text.size());
    Bytes head = {0x30, static_cast<std::uint8_t>(0x26 + n), 0x02, 0x01, 0x00, 0x04, 0x06};
    Bytes message = Append(head, "vqtest");
    Bytes pdu = {0xA2,
                 static_cast<std::uint8_t>(0x19 + n),
                 0x02,
                 0x01,
                 0x01,
                 0x02,
                 0x01,
                 0x00,
                 0x02,
                 0x01,
                 0x00,
                 0x30,
                 static_cast<std::uint8_t>(0x0E + n),
                 0x30,
                 static_cast<std::uint8_t>(0x0C + n),
                 0x06,
                 0x08,
                 0x2B,
                 0x06,
                 0x01,
                 0x02,
                 0x01,
                 0x01,
                 0x01,
                 0x00,
                 0x04,
                 n};
    message.insert(message.end(), pdu.begin(), pdu.end());
    return Append(message, text);
}

TEST(SnmpAgent, ServesTheDataFileAndItsReplacement) {
    auto agent = vqtest::TestSnmpAgent();
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    ASSERT_EQ(agent.community, "vqtest");
    EXPECT_EQ(Exchange(agent.port, GetSysDescr()), SysDescrAnswer("VQ test printer"));

    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, ".1.3.6.1.2.1.1.1.0 string another printer\n"));
    EXPECT_EQ(Exchange(agent.port, GetSysDescr()), SysDescrAnswer("another printer"));
    // Other tests of the run see the original objects again.
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent,
                                         ".1.3.6.1.2.1.1.1.0 string VQ test printer\n"
                                         ".1.3.6.1.2.1.1.5.0 string printer one\n"
                                         ".1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n"
                                         ".1.3.6.1.2.1.43.5.1.1.17.1 string SN-0042\n"));
}

TEST(SnmpAgent, AnswersNoOtherCommunity) {
    auto agent = vqtest::TestSnmpAgent();
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    auto request = GetSysDescr();
    request[7] = 'p';  // "pqtest"
    EXPECT_TRUE(Exchange(agent.port, request).empty());
}

}  // namespace
