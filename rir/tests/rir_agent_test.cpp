// vqpsw against Debian's snmpd (scripts/snmp_agent) serving tests/printer.data: a search finds
// the printer, its selection passes the model check, and a refresh reads every option group from
// the Printer MIB, the Host Resources MIB and the private NetWare name.
#include <gtest/gtest.h>

#include <string>

#include "machine_test.h"
#include "net/socket_api.h"
#include "rir.h"
#include "rir_hooks.h"
#include "snmp_agent.h"

namespace {

// Takes the library through a printer search, a device selection and an option refresh against a
// local SNMP agent. The setup points the library at the agent's port before making the handle, and
// the teardown restores the standard port. Communities are set by the tests themselves, before the
// search or selection that uses them. Option values are read through small helpers after a refresh
// has filled them.
class RirAgent : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        agent = vqtest::TestSnmpAgent();
        NRir::RirHooks().ipPort = agent.port;
        ASSERT_EQ(RIRInit(&handle), 0);
    }
    void TearDown() override {
        RIRUnInit(handle);
        NRir::RirHooks().ipPort = NRir::kIpSnmpPort;
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }
    // A failed read comes back as text such as "error -203", so a mismatch in a test prints the
    // code instead of an empty string.
    std::string Text(const char* name, SHORT index = 0) {
        char out[256] = {};
        const int code = RIRGetOptionValueString(handle, name, index, out);
        return code == 0 ? std::string(out) : "error " + std::to_string(code);
    }
    // A failed read is reported with the option's name and the test goes on. The odd starting
    // value then stands out in the comparison that follows.
    LONG Long(const char* name, SHORT index = 0) {
        LONG value = -12345;
        EXPECT_EQ(RIRGetOptionValueInteger(handle, name, index, &value), 0) << name;
        return value;
    }
    // Starts at -1, which is neither of the values the tests expect, so an unwritten result cannot
    // pass as 0 or 1.
    SHORT Bool(const char* name) {
        SHORT value = -1;
        EXPECT_EQ(RIRGetOptionValueBoolean(handle, name, 0, &value), 0) << name;
        return value;
    }

    vqtest::SnmpAgent agent;
    RIRHandle handle = nullptr;
};

TEST_F(RirAgent, ASearchFindsThePrinter) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityFind", agent.community.c_str()), 0);
    int found = 0;
    ASSERT_EQ(RIRFindDeviceSNMP(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 500, 0, &found), 0);
    ASSERT_EQ(found, 1);
    char address[32], model[64], reserved[8], oid[64];
    ASSERT_EQ(RIRGetDeviceNext(handle, address, model, reserved, oid), 1);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_STREQ(model, "Vellumo 7480");
    EXPECT_STREQ(oid, "1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1");

    // The agent knows no default community: a search with it finds nothing.
    RIRHandle other = nullptr;
    // A second handle is needed because the community set above belongs to the first one. Finding
    // nothing is still a success: the call returns 0 and resets the count from 1 to 0.
    ASSERT_EQ(RIRInit(&other), 0);
    EXPECT_EQ(RIRFindDeviceSNMP(other, "127.0.0.1", IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    EXPECT_EQ(found, 0);
    RIRUnInit(other);
}

TEST_F(RirAgent, ARefreshReadsEveryOptionGroup) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    // The community for reading options is set by its own command, apart from the one used for
    // searching, and must be in place before the device is initialised.
    ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityGetOption", agent.community.c_str()), 0);
    ASSERT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 1000, 1), 0);
    // The printer's full identifier goes on with .1.1, so a shorter identifier that it begins with
    // is accepted as a match.
    EXPECT_EQ(RIRIsSupportedOID(handle, "1.3.6.1.4.1.32473.1.11.93.1.27.35"), 1);
    ASSERT_EQ(RIRRefreshOptions(handle), 0);
    EXPECT_EQ(Text("SysName"), "lab-printer");
    EXPECT_EQ(Text("PrinterRomVersion"), "Printer Controller v2.10.3 - Processor");
    EXPECT_EQ(Text("NetWareSAPUnitName"), "LAB_NW");
    EXPECT_EQ(Long("MemorySizeInMByte"), 128);
    EXPECT_EQ(Bool("HardDisk"), 0);
    EXPECT_EQ(Bool("RamDisk"), 1);
    EXPECT_EQ(Bool("DuplexModule"), 1);
    EXPECT_EQ(Bool("InTrayMSI"), 1);
    // Stops the test unless there are two trays, since the reads below use indexes 0 and 1.
    ASSERT_EQ(Long("NumberOfInputTray"), 2);
    EXPECT_EQ(Long("InputTrayMediaSize", 0), 24);  // A3 fed long edge first
    EXPECT_EQ(Long("InputTrayMediaDirection", 0), 2);
    EXPECT_EQ(Long("InputTrayMediaSize", 1), 1);  // Letter fed short edge first
    EXPECT_EQ(Long("InputTrayMediaDirection", 1), 2);
    EXPECT_EQ(Long("InputTrayMaxCapacityInSheets", 0), 500);
    EXPECT_EQ(Long("InputTrayCurrentLevelInPercent", 0), 24);  // (123 * 100 + 50) / 500
    EXPECT_EQ(Long("InputTrayCurrentLevelInPercent", 1), 0);
    EXPECT_EQ(Text("InputTrayName", 1), "Bypass Tray");
    EXPECT_EQ(Text("InputTrayModelName", 0), "PF-100");
    EXPECT_EQ(Text("InputTrayDescription", 1), "Manual feed");
    EXPECT_EQ(Text("InputTrayMediaType", 1), "labels");
}

TEST_F(RirAgent, AWrongCommunityTimesOut) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityGetOption", "wrong"), 0);
    // An SNMP agent does not answer a request with a community it does not know, so the wrong name
    // shows up as a timeout, not as a refusal. The refresh after the failed selection gives the
    // same code.
    EXPECT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 200, 0), -203);
    EXPECT_EQ(RIRRefreshOptions(handle), -203);
}

}  // namespace
