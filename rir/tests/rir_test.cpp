// vqpsw against a scripted agent on loopback: the RIR entries' arguments and results, the search
// with several sources, filters and hostile answers, the model check, the option refresh with
// its tables, converters and budget, and the information entries of a library without a
// collector.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "machine_test.h"
#include "mib_agent.h"
#include "net/socket_api.h"
#include "plat/clock.h"
#include "psw_device_option.h"
#include "rir.h"
#include "rir_hooks.h"

namespace {

using namespace pmctest;

constexpr char kModel5260[] = "1.3.6.1.4.1.32473.1.11.93.1.27.34.1";
constexpr char kModel7480[] = "1.3.6.1.4.1.32473.1.11.93.1.27.35.1";
constexpr char kSysObjectId[] = "1.3.6.1.2.1.1.2.0";
constexpr char kIn[] = "1.3.6.1.2.1.43.8.2.1.";
constexpr char kLoopbackBroadcast[] = "127.255.255.255";

// The converters as the cache's rows use them, exposed for the table of cases.
struct Converters : CPSWDevCommOption {
    using CPSWDevCommOption::ConvertMediumLevel;
    using CPSWDevCommOption::MediaDimensionToMediumSize;
    bool is_supported_OID(const char*) override { return false; }
};

// An agent of integer objects whose tables never end: a GetNext of a column answers its first
// row and a GetNext of a row the next row (last sub-identifier plus one), so every walk stays in
// its subtree and moves forward. With `endless` false every table is empty: a GetNext answers
// the next column, outside the walk's subtree. A GetRequest answers a supported sysObjectID or
// the integer 1. Before each answer the virtual clock moves on by `lateMs`, the time a late
// answer costs.
class IntegerAgent {
  public:
    explicit IntegerAgent(bool endless, ULONGLONG lateMs = 0)
        : m_endless(endless),
          m_lateMs(lateMs),
          m_agent([this](const Request& r) { return Answer(r); }) {}
    std::uint16_t port() const { return m_agent.port(); }
    std::size_t requestCount() { return m_agent.requests().size(); }

  private:
    static constexpr std::size_t kColumnLength = 11;  // 1.3.6.1.2.1.25.3.2.1.1 and the others

    std::vector<ScriptedAgent::Reply> Answer(const Request& request) {
        Bytes binds;
        for (const Bytes& asked : request.oids) {
            OidParts name = PartsOfElement(asked);
            Bytes value = Int(1);
            if (request.pduTag == NPmcPdu::kGetNextRequestTag) {
                if (m_endless && name.size() <= kColumnLength)
                    name.push_back(1);
                else
                    ++name.back();
            } else if (name == PartsOf(kSysObjectId)) {
                value = OidElement(kModel5260);
            }
            binds = Cat({binds, VarBind(OidElement(name), value)});
        }
        if (m_lateMs) plat::AdvanceClock(m_lateMs);
        return {{0, Message(request.version, request.community,
                            Pdu(NPmcPdu::kResponseTag, request.id, 0, 0, binds))}};
    }

    bool m_endless;
    ULONGLONG m_lateMs;
    ScriptedAgent m_agent;
};

class Rir : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        ASSERT_EQ(RIRInit(&handle), 0);
    }
    void TearDown() override {
        RIRUnInit(handle);
        NRir::RirHooks().ipPort = NRir::kIpSnmpPort;
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }
    void Use(MibAgent& agent) { NRir::RirHooks().ipPort = agent.port(); }

    // A printer of the first model: two trays, a duplex path, a fixed disk, 64 MB.
    static void ServePrinter(MibAgent& agent, const char* model = kModel5260) {
        agent.Set(kSysObjectId, OidElement(model));
        agent.Set("1.3.6.1.2.1.1.5.0", OctetString("floor2-printer"));
        for (auto [index, descr, status] :
             {std::tuple{1, "CPU", 2}, std::tuple{2, "Printer Controller v1.4.7 - Processor", 2},
              std::tuple{105, "finisher", 2}}) {
            const std::string row = "." + std::to_string(index);
            agent.Set("1.3.6.1.2.1.25.3.2.1.1" + row, Int(index));
            agent.Set("1.3.6.1.2.1.25.3.2.1.3" + row, OctetString(descr));
            agent.Set("1.3.6.1.2.1.25.3.2.1.5" + row, Int(status));
        }
        ServeTray(agent, 1, 4, 4, 210000, 297000, 8, 250, 100, "Tray 1", "A4 cassette");
        ServeTray(agent, 2, 5, 3, 215900, 279400, 8, 100, -3, "Bypass", "Multi-sheet inserter");
        agent.Set("1.3.6.1.2.1.43.9.2.1.2.1.1", Int(3));
        agent.Set("1.3.6.1.2.1.43.9.2.1.7.1.1", OctetString("Top"));
        agent.Set("1.3.6.1.2.1.43.9.2.1.24.1.1", Int(3));
        agent.Set("1.3.6.1.2.1.25.2.2.0", Int(65536));
        agent.Set("1.3.6.1.2.1.25.2.3.1.1.1", Int(1));
        agent.Set("1.3.6.1.2.1.25.2.3.1.2.1", OidElement("1.3.6.1.2.1.25.2.1.4"));
        agent.Set("1.3.6.1.2.1.43.13.4.1.9.1.1", Int(3));
        agent.Set("1.3.6.1.4.1.32473.8.51.10.2.1.7.2.19159104", OctetString("NW_PRN"));
    }
    static void ServeTray(MibAgent& agent, int row, int type, int unit, int feed, int crossFeed,
                          int capacityUnit, int maximum, int level, const char* name,
                          const char* description) {
        const std::string r = ".1." + std::to_string(row);
        agent.Set(kIn + std::string("2") + r, Int(type));
        agent.Set(kIn + std::string("3") + r, Int(unit));
        agent.Set(kIn + std::string("6") + r, Int(feed));
        agent.Set(kIn + std::string("7") + r, Int(crossFeed));
        agent.Set(kIn + std::string("8") + r, Int(capacityUnit));
        agent.Set(kIn + std::string("9") + r, Int(maximum));
        agent.Set(kIn + std::string("10") + r, Int(level));
        agent.Set(kIn + std::string("13") + r, OctetString(name));
        agent.Set(kIn + std::string("15") + r, OctetString("model-" + std::to_string(row)));
        agent.Set(kIn + std::string("18") + r, OctetString(description));
        agent.Set(kIn + std::string("21") + r, OctetString("stationery"));
    }
    int Select() { return RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 300, 0); }
    std::string Text(const char* name, SHORT index = 0) {
        char out[256];
        std::memset(out, '#', sizeof out);
        const int code = RIRGetOptionValueString(handle, name, index, out);
        return code == 0 ? std::string(out) : "error " + std::to_string(code);
    }
    LONG Long(const char* name, SHORT index = 0, int expected = 0) {
        LONG value = -12345;
        EXPECT_EQ(RIRGetOptionValueInteger(handle, name, index, &value), expected) << name;
        return value;
    }
    SHORT Bool(const char* name) {
        SHORT value = -1;
        EXPECT_EQ(RIRGetOptionValueBoolean(handle, name, 0, &value), 0) << name;
        return value;
    }

    RIRHandle handle = nullptr;
};

TEST_F(Rir, EntriesCheckTheirArgumentsFirst) {
    EXPECT_EQ(RIRInit(nullptr), -2);
    RIRUnInit(nullptr);
    EXPECT_EQ(RIRCommandString(handle, "CmdSetCommunityFind", nullptr), -2);
    EXPECT_EQ(RIRCommandString(handle, "cmdsetcommunityfind", "x"), -5);
    EXPECT_EQ(RIRCommandString(handle, "CmdSetCommunityFind", std::string(256, 'c').c_str()), -2);
    EXPECT_EQ(RIRCommandInteger(handle, "any", 0), -2);
    EXPECT_EQ(RIRCommandInteger(handle, "any", 1), -5);
    int found = -1;
    EXPECT_EQ(RIRFindDeviceSNMP(handle, "127.0.0.1", 3, 100, 0, &found), -5);
    EXPECT_EQ(RIRFindDeviceSNMP(handle, "10.0.0.256", IPmcNetworkAddress::kIp, 100, 0, &found), -2);
    EXPECT_EQ(RIRFindDeviceSNMP(handle, "10.0.0.1", IPmcNetworkAddress::kIpx, 100, 0, &found), -2);
    EXPECT_EQ(RIRInitDevice(handle, "00000000:FFFFFFFFFFFF", IPmcNetworkAddress::kIp, 100, 0), -2);
    EXPECT_EQ(RIRInitDevice(handle, "printer.example", IPmcNetworkAddress::kIp, 100, 0), -2);
    EXPECT_EQ(RIRFindAddFilter(nullptr, "1.3"), -2);
    char a[32], m[64], r[8], s[64];
    EXPECT_EQ(RIRGetDeviceNext(handle, a, m, r, s), 0);
    EXPECT_EQ(RIRGetDeviceNext(handle, a, m, nullptr, s), 0);
    EXPECT_EQ(RIRIsSupportedOID(nullptr, "1"), static_cast<SHORT>(0xFFFE));
    EXPECT_EQ(RIRIsSupportedOID(handle, kModel5260), 0);
    EXPECT_EQ(RIRRefreshOptions(handle), -8);
    ULONG u = 0;
    EXPECT_EQ(RIRGetOptionValueUInteger(handle, "HardDisk", 0, &u), -8);
    EXPECT_EQ(RIRTransportAvailable(3), 0);
    EXPECT_EQ(RIRTransportAvailable(IPmcNetworkAddress::kIp), 1);
}

TEST_F(Rir, EveryInformationEntryAnswersNoCollector) {
    int count = 0, pair[2] = {};
    RIRStorageInfo storage;
    RIRDeviceInfoRecord device;
    RIRInputTrayInfo input;
    RIROutputTrayInfo output;
    RIRTonerInfo toner;
    RIRAlertInfo alert;
    RIRJobInfo job;
    const int results[] = {RIRGetNumberOfStorageInfo(handle, &count),
                           RIRGetStorageInfo(handle, 0, &storage),
                           RIRGetNumberOfDeviceInfo(handle, &count),
                           RIRGetDeviceInfo(handle, 0, &device),
                           RIRGetPrinterInfo(handle, pair),
                           RIRGetNumberOfInputTrayInfo(handle, &count),
                           RIRGetInputTrayInfo(handle, 0, &input),
                           RIRGetNumberOfOutputTrayInfo(handle, &count),
                           RIRGetOutputTrayInfo(handle, 0, &output),
                           RIRGetNumberOfTonerInfo(handle, &count),
                           RIRGetTonerInfo(handle, 0, &toner),
                           RIRGetNumberOfAlertInfo(handle, &count),
                           RIRGetAlertInfo(handle, 0, &alert),
                           RIRGetNumberOfJobInfo(handle, NRir::kHeldJobs, &count),
                           RIRGetJobInfo(handle, 0, &job),
                           RIRGetCharSet(handle, NRir::kPrivateCharSet, &count)};
    for (int result : results)
        EXPECT_EQ(result, -8);
    EXPECT_EQ(RIRGetNumberOfJobInfo(handle, 3, &count), -2);
    EXPECT_EQ(RIRGetCharSet(handle, 2, &count), -2);
    EXPECT_EQ(RIRGetNumberOfStorageInfo(handle, nullptr), -2);
}

// A broadcast on loopback, which the agent hears on every address.
TEST_F(Rir, ASearchKeepsSupportedModelsLastAnswerFirst) {
    MibAgent agent(3, {"0.0.0.0"});
    agent.Set(kSysObjectId, OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1"));
    agent.SetSourceValue(1, OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.34.10"));  // not ours
    agent.SetSourceValue(2, OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.34.1.4"));
    agent.SetSourceValue(3, OctetString(std::string(1400, '7')));  // hostile
    Use(agent);
    int found = -1;
    ASSERT_EQ(
        RIRFindDeviceSNMP(handle, kLoopbackBroadcast, IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    ASSERT_EQ(found, 2);
    EXPECT_EQ(agent.requests()[0].community, "tundra");
    EXPECT_EQ(agent.requests()[0].oids[0], OidElement(kSysObjectId));

    char address[32], model[64], reserved[8] = "x", oid[64];
    std::vector<std::string> models, oids;
    while (RIRGetDeviceNext(handle, address, model, reserved, oid) == 1) {
        EXPECT_STREQ(address, "127.0.0.1");
        EXPECT_STREQ(reserved, "");
        models.push_back(model);
        oids.push_back(oid);
    }
    // The answers arrive in the agent's order of sending: its own port first.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models, (std::vector<std::string>{"Vellumo 5260", "Vellumo 7480"}));
    EXPECT_EQ(oids[1], "1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1");
    EXPECT_EQ(RIRGetDeviceNext(handle, address, model, reserved, oid), 0);
    RIRFindResetPosition(handle);
    EXPECT_EQ(RIRGetDeviceNext(handle, address, model, reserved, oid), 1);

    // A filter on component boundaries; a second search replaces the first one's records.
    ASSERT_EQ(RIRFindAddFilter(handle, "1.3.6.1.4.1.32473.1.11.93.1.27.34"), 0);
    ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityFind", "secret"), 0);
    ASSERT_EQ(
        RIRFindDeviceSNMP(handle, kLoopbackBroadcast, IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(agent.requests().back().community, "secret");
    RIRFindClearFilter(handle);
    ASSERT_EQ(RIRFindAddFilter(handle, "1.3.6.1.4.1.32473.1.11.93.1.27.3"), 0);
    ASSERT_EQ(
        RIRFindDeviceSNMP(handle, kLoopbackBroadcast, IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    EXPECT_EQ(found, 0);
    RIRFindClearFilter(handle);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(RIRFindAddFilter(handle, "1.3.6.1.4.1.9"), 0);
    ASSERT_EQ(
        RIRFindDeviceSNMP(handle, kLoopbackBroadcast, IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    EXPECT_EQ(found, 0);
}

// A search aimed at one printer lists that printer alone: printers of supported models that
// answer from another port of its host or from another host were never asked.
TEST_F(Rir, ASearchOfOneAddressListsOnlyThatPrinter) {
    MibAgent agent(2, {"", "", "127.0.0.2"});
    agent.Set(kSysObjectId, OidElement(kModel7480));
    agent.SetSourceValue(1, OidElement(kModel5260));
    agent.SetSourceValue(2, OidElement(kModel5260));
    Use(agent);
    int found = -1;
    ASSERT_EQ(RIRFindDeviceSNMP(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 300, 0, &found), 0);
    EXPECT_EQ(found, 1);
    char address[32], model[64], reserved[8], oid[64];
    ASSERT_EQ(RIRGetDeviceNext(handle, address, model, reserved, oid), 1);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_STREQ(model, "Vellumo 7480");
    EXPECT_EQ(RIRGetDeviceNext(handle, address, model, reserved, oid), 0);
}

TEST_F(Rir, TheModelCheckFailsClosedOnComponentBoundaries) {
    const struct {
        const char* sysObjectId;
        int result;
    } cases[] = {
        {"1.3.6.1.4.1.32473.1.11.93.1.27.34.10", -2},
        {"1.3.6.1.4.1.32473.1.11.93.1.27.34.1.1", 0},
        {"1.3.6.1.4.1.32473.1.11.93.1.27.35.1", 0},
        {"1.3.6.1.4.1.32473.1.11.93.1.27.35", -2},
    };
    for (const auto& c : cases) {
        MibAgent agent;
        agent.Set(kSysObjectId, OidElement(c.sysObjectId));
        Use(agent);
        EXPECT_EQ(Select(), c.result) << c.sysObjectId;
    }
    MibAgent silent;  // no sysObjectID at all
    Use(silent);
    EXPECT_EQ(Select(), -7);
    // The option object stays: reads answer from its empty cache.
    LONG count = -1;
    EXPECT_EQ(RIRGetOptionValueInteger(handle, "NumberOfInputTray", 0, &count), 0);
    EXPECT_EQ(count, 0);

    MibAgent agent;
    agent.Set(kSysObjectId, OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.34.1.1"));
    Use(agent);
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(RIRIsSupportedOID(handle, "1.3.6.1.4.1.32473.1.11.93.1.27.34"), 1);
    EXPECT_EQ(RIRIsSupportedOID(handle, "1.3.6.1.4.1.32473.1.11.93.1.27.3"), 0);
    EXPECT_EQ(RIRIsSupportedOID(handle, ""), 0);
    EXPECT_EQ(RIRIsSupportedOID(handle, nullptr), 0);
}

TEST_F(Rir, ARefreshAnswersEveryOption) {
    MibAgent agent;
    ServePrinter(agent);
    Use(agent);
    ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityGetOption", "opt"), 0);
    ASSERT_EQ(Select(), 0);
    ASSERT_EQ(RIRRefreshOptions(handle), 0);
    for (const Request& request : agent.requests())
        EXPECT_EQ(request.community, "opt");

    EXPECT_EQ(Bool("HardDisk"), 1);
    EXPECT_EQ(Bool("RamDisk"), 0);
    EXPECT_EQ(Bool("DuplexModule"), 1);
    EXPECT_EQ(Bool("InTrayMSI"), 1);
    EXPECT_EQ(Long("MemorySizeInKByte"), 65536);
    EXPECT_EQ(Long("MemorySizeInMByte"), 64);
    EXPECT_EQ(Long("NumberOfInputTray"), 2);
    EXPECT_EQ(Long("InputTrayIndex", 1), 2);
    EXPECT_EQ(Long("InputTrayType", 1), 5);
    EXPECT_EQ(Long("InputTrayMediaSize", 0), 25);
    EXPECT_EQ(Long("InputTrayMediaDirection", 0), 2);
    EXPECT_EQ(Long("InputTrayMediaSize", 1), 10000);
    EXPECT_EQ(Long("InputTrayMediaDirection", 1), 1);
    EXPECT_EQ(Long("InputTrayMaxCapacityInSheets", 0), 250);
    EXPECT_EQ(Long("InputTrayCurrentLevelInPercent", 0), 40);
    EXPECT_EQ(Long("InputTrayCurrentLevelInPercent", 1), -1);
    EXPECT_EQ(Long("InputTrayMediaDimFeedDirChosen", 0), 210000);
    EXPECT_EQ(Long("InputTrayMediaDimXFeedDirChosen", 0), 297000);
    Long("InputTrayType", 2, -11);
    Long("inputtraytype", 0, -5);
    EXPECT_EQ(Text("PrinterRomVersion"), "Printer Controller v1.4.7 - Processor");
    EXPECT_EQ(Text("SysName"), "floor2-printer");
    EXPECT_EQ(Text("NetWareSAPUnitName"), "NW_PRN");
    EXPECT_EQ(Text("InputTrayName", 1), "Bypass");
    EXPECT_EQ(Text("InputTrayModelName", 0), "model-1");
    EXPECT_EQ(Text("InputTrayDescription", 0), "A4 cassette");
    EXPECT_EQ(Text("InputTrayMediaType", 0), "stationery");
    EXPECT_EQ(Text("InputTrayName", 2), "error -11");
    ULONG u = 0;
    EXPECT_EQ(RIRGetOptionValueUInteger(handle, "NumberOfInputTray", 0, &u), -5);
}

TEST_F(Rir, TwentyFiveTraysKeepTwenty) {
    MibAgent agent;
    ServePrinter(agent);
    for (int row = 3; row <= 25; ++row)
        ServeTray(agent, row, 4, 4, 148000, 210000, 8, 50, 50, "T", "d");
    Use(agent);
    ASSERT_EQ(Select(), 0);
    ASSERT_EQ(RIRRefreshOptions(handle), 0);
    EXPECT_EQ(Long("NumberOfInputTray"), 20);
    EXPECT_EQ(Long("InputTrayIndex", 19), 20);
    EXPECT_EQ(Long("InputTrayMediaSize", 19), 26);
    EXPECT_EQ(Long("InputTrayMediaDirection", 19), 2);
}

// A refresh spends at most its budget of requests and then answers the time-out, however long
// the agent's tables run; a printer whose tables fill the whole cache stays well inside it.
TEST_F(Rir, ARefreshEndsWhenItsRequestsAreSpent) {
    IntegerAgent endless(true);
    NRir::RirHooks().ipPort = endless.port();
    ASSERT_EQ(Select(), 0);
    const std::size_t before = endless.requestCount();
    EXPECT_EQ(RIRRefreshOptions(handle), -203);
    EXPECT_EQ(endless.requestCount() - before, NPswOption::kMaxRefreshRequests);

    MibAgent full;
    ServePrinter(full);
    for (int index = 3; index <= static_cast<int>(NPswOption::kMaxDevices); ++index) {
        const std::string row = "." + std::to_string(index);
        full.Set("1.3.6.1.2.1.25.3.2.1.1" + row, Int(index));
        full.Set("1.3.6.1.2.1.25.3.2.1.3" + row, OctetString("device"));
        full.Set("1.3.6.1.2.1.25.3.2.1.5" + row, Int(2));
    }
    for (int row = 3; row <= static_cast<int>(NPswOption::kMaxTrays); ++row) {
        ServeTray(full, row, 4, 4, 148000, 210000, 8, 50, 50, "T", "d");
        const std::string r = ".1." + std::to_string(row);
        full.Set("1.3.6.1.2.1.43.9.2.1.2" + r, Int(3));
        full.Set("1.3.6.1.2.1.43.9.2.1.7" + r, OctetString("Bin"));
        full.Set("1.3.6.1.2.1.43.9.2.1.24" + r, Int(4));
    }
    Use(full);
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(RIRRefreshOptions(handle), 0);
    EXPECT_EQ(Long("NumberOfInputTray"), static_cast<LONG>(NPswOption::kMaxTrays));
}

// Answers that each cost two seconds of the clock the time-outs run on: the refresh stops
// asking once its time is spent and answers the time-out.
TEST_F(Rir, ARefreshEndsWhenItsTimeIsSpent) {
    plat::UseVirtualClock(SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0});
    plat::SetClockAutoAdvance(false);
    constexpr ULONGLONG kLateMs = 2000;
    IntegerAgent late(true, kLateMs);
    NRir::RirHooks().ipPort = late.port();
    // A try's window is longer than an answer's lateness, so every answer is taken.
    ASSERT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 10000, 0), 0);
    std::size_t before = late.requestCount();
    EXPECT_EQ(RIRRefreshOptions(handle), -203);
    EXPECT_EQ(late.requestCount() - before, NPswOption::kMaxRefreshMs / kLateMs);

    // Empty tables: seven requests come before the NetWare name's, and when they spend the time
    // that read is never sent. On IP a printer may lack the name, but a spent refresh still
    // answers its time-out.
    const ULONGLONG slow = (NPswOption::kMaxRefreshMs + 6) / 7;
    IntegerAgent empty(false, slow);
    NRir::RirHooks().ipPort = empty.port();
    ASSERT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp,
                            static_cast<ULONG>(2 * slow), 0),
              0);
    before = empty.requestCount();
    EXPECT_EQ(RIRRefreshOptions(handle), -203);
    EXPECT_EQ(empty.requestCount() - before, 7u);
}

// Without the private NetWare object an IP printer still refreshes and stays selectable.
TEST_F(Rir, AnIpPrinterWithoutThePrivateObjectRefreshes) {
    MibAgent without;
    without.Set(kSysObjectId, OidElement(kModel7480));
    without.Set("1.3.6.1.2.1.1.5.0", OctetString("no-netware"));
    without.Set("1.3.6.1.2.1.25.2.2.0", Int(2048));
    Use(without);
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(RIRRefreshOptions(handle), 0);
    EXPECT_EQ(Text("SysName"), "no-netware");
    EXPECT_EQ(Text("NetWareSAPUnitName"), "");
    EXPECT_EQ(Long("MemorySizeInMByte"), 2);

    // A missing scalar of the standard MIBs still ends the refresh, keeping what was read, and
    // names the failed call in the "RIR" log.
    LogLines log;
    pmc_get_log_manager()->reset();
    IPmcLogSession* session = pmc_get_log_session("RIR");
    session->add_sink(&log);
    session->set_level(NPmcLogging::kAll);
    MibAgent noMemory;
    noMemory.Set(kSysObjectId, OidElement(kModel7480));
    noMemory.Set("1.3.6.1.2.1.1.5.0", OctetString("n"));
    Use(noMemory);
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(RIRRefreshOptions(handle), -7);
    EXPECT_EQ(Text("SysName"), "n");
    EXPECT_EQ(log.count("pGetData->get_data()"), 1);
    pmc_get_log_manager()->reset();
}

// An agent that answers 1,400 bytes to every read: each text is cut to its field, and a row of
// such columns, too big for one answer, ends the refresh with the session's code.
TEST_F(Rir, LongAnswersAreCutToTheirFields) {
    MibAgent agent;
    ServePrinter(agent);
    Use(agent);
    ASSERT_EQ(Select(), 0);
    const std::string huge(1400, 'z');
    agent.AnswerAllWith(OctetString(huge));
    EXPECT_EQ(RIRRefreshOptions(handle), -203);
    EXPECT_EQ(Text("SysName"), std::string(255, 'z'));
    EXPECT_EQ(Text("PrinterRomVersion"), "");
    EXPECT_EQ(Long("NumberOfInputTray"), 0);
    EXPECT_EQ(Text("InputTrayName", 0), "error -11");

    // One column a row: every device row's description is cut, the ROM version among them.
    MibAgent devices;
    devices.Set(kSysObjectId, OidElement(kModel5260));
    devices.Set("1.3.6.1.2.1.1.5.0", OctetString("d"));
    Use(devices);
    ASSERT_EQ(Select(), 0);
    CPSWTolvaneAPOption option;
    ASSERT_EQ(option.Init(IPmcNetworkAddress::kIp, "127.0.0.1", 300, 0, 0), 0);
    devices.AnswerAllWith(OctetString(huge));
    const char* text = nullptr;
    ASSERT_EQ(option.refresh_options(), -7);  // empty tables, then no hrMemorySize
    ASSERT_EQ(option.get_option("SysName", &text, 0), 0);
    EXPECT_EQ(std::string(text), std::string(255, 'z'));

    // A selection whose answer is a 1,400-byte text is no supported model.
    Use(agent);
    EXPECT_EQ(Select(), -2);
}

TEST(RirConverters, MediumSizeAndLevel) {
    const struct {
        LONG unit, feed, cross, size, direction;
    } sizes[] = {
        {4, 210000, 297000, 25, 2},           {4, 297000, 210000, 25, 3},
        {3, 210000, 297000, 10000, 1},        {4, -1, 297000, 10000, 1},
        {4, 104790, 241300, 10017, 2},        {4, 215900 + 2000, 279400 - 2000, 1, 2},
        {4, 215900 + 2001, 279400, 10000, 1}, {4, 1, 2, 10000, 1},
    };
    for (const auto& c : sizes) {
        LONG size = 10000, direction = 1;
        Converters::MediaDimensionToMediumSize(c.unit, c.feed, c.cross, &size, &direction);
        EXPECT_EQ(size, c.size) << c.feed << "x" << c.cross;
        EXPECT_EQ(direction, c.direction) << c.feed << "x" << c.cross;
    }
    const struct {
        LONG unit, maximum, current, sheets, percent;
    } levels[] = {
        {8, 250, 100, 250, 40},
        {8, 250, -3, 250, -1},
        {8, 0, 10, 0, -1},
        {7, 250, 100, -1, -1},
        {8, 2000000000, 1999999999, 2000000000, 99},
        {8, 3, 1, 3, 50},
    };
    for (const auto& c : levels) {
        LONG sheets = -1, percent = -1;
        Converters::ConvertMediumLevel(c.unit, c.maximum, c.current, &sheets, &percent);
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_EQ(percent, c.percent) << c.current << "/" << c.maximum;
    }
}

}  // namespace
