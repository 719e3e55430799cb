// The test SNMP agent's state folder, read as scripts/snmp_agent leaves it.
#include "snmp_agent.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Finds the agent through the folder named in VQ_SNMP_AGENT_DIR, then changes its data or sends
// traps by way of that folder. TestSnmpAgent reads the state once into a plain value. The other
// two functions use only its dir, which is set even where available is false, so they refuse only
// an agent without a folder.
extern char** environ;

namespace vqtest {
namespace {

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

SnmpAgent TestSnmpAgent() {
    SnmpAgent agent;
    const char* dir = std::getenv("VQ_SNMP_AGENT_DIR");
    if (dir == nullptr || *dir == '\0') {
        agent.reason = "VQ_SNMP_AGENT_DIR is not set (run the test through ctest)";
        return agent;
    }
    agent.dir = dir;
    // The file's presence alone marks the agent absent; its first line becomes the reason.
    std::ifstream unavailable(agent.dir + "/unavailable");
    if (unavailable) {
        std::getline(unavailable, agent.reason);
        return agent;
    }
    auto port = FirstLine(agent.dir + "/port");
    agent.community = FirstLine(agent.dir + "/community");
    char* end = nullptr;
    unsigned long number = std::strtoul(port.c_str(), &end, 10);
    // The whole text must be a number that fits the 16-bit port: "1161x" stops at the x and is
    // refused, as are "0" and "65536".
    if (port.empty() || *end != '\0' || number == 0 || number > 65535 || agent.community.empty()) {
        agent.reason = "the agent's state in " + agent.dir + " is incomplete";
        return agent;
    }
    agent.port = static_cast<std::uint16_t>(number);
    agent.available = true;
    return agent;
}

bool SetSnmpAgentData(const SnmpAgent& agent, std::string_view data) {
    if (agent.dir.empty()) return false;
    // A new file renamed over the old, so that the agent never reads half of it.
    std::string path = agent.dir + "/agent.data";
    std::string next = path + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Flushed and checked before the rename, so a failed write leaves the old data in place.
        if (!out.flush()) return false;
    }
    return std::rename(next.c_str(), path.c_str()) == 0;
}

int SendSnmpTrap(const SnmpAgent& agent, const std::vector<std::string>& args) {
    if (agent.dir.empty()) return -1;
    std::vector<std::string> words = {agent.dir + "/snmp_agent", "trap", agent.dir};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here on.
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vqtest
