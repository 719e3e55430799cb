// The test SNMP agent (scripts/snmp_agent, cmake/VqSnmpAgent.cmake) as a test sees it: Debian's
// snmpd on 127.0.0.1 serving the objects of a data file, started by a CTest fixture that gives
// its state folder in VQ_SNMP_AGENT_DIR. A test that needs it skips, saying why, where it is
// absent (no snmpd, or the program was run outside CTest).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vqtest {

struct SnmpAgent {
    bool available = false;
    // Why the agent is absent, for the test's skip message.
    std::string reason;
    std::string dir;
    std::uint16_t port = 0;
    // The agent's read-only community.
    std::string community;
};

// The agent of this test run, read from VQ_SNMP_AGENT_DIR.
SnmpAgent TestSnmpAgent();

// Replaces the objects the agent serves with `data` ("OID TYPE VALUE" lines); the next request
// sees them. True when written.
bool SetSnmpAgentData(const SnmpAgent& agent, std::string_view data);

// Runs snmptrap with `args` under the agent's private configuration (no /etc/snmp files), for a
// test that sends traps to a session of its own; snmptrap's exit status, 127 where snmptrap is
// not installed, -1 where it could not be started at all.
int SendSnmpTrap(const SnmpAgent& agent, const std::vector<std::string>& args);

}  // namespace vqtest

// Skips the current test where the agent is absent, with the reason.
#define VQ_SKIP_WITHOUT_SNMP_AGENT(agent)                                            \
    do {                                                                             \
        if (!(agent).available) GTEST_SKIP() << "no SNMP agent: " << (agent).reason; \
    } while (false)
