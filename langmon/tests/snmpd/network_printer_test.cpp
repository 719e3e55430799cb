// A network printer played by Debian's snmpd on loopback: the monitor's own SNMP requests are
// answered by a real agent, the status of a Standard TCP/IP port is refreshed from the device-ID
// object, and the printer's job table is walked into start and end records and released jobs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "inner_fixture.h"
#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_printer_data.h"
#include "lm_refresh.h"
#include "lm_reply_parser.h"
#include "lm_snmp.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "lm_text.h"
#include "model_suite.h"
#include "plat/clock.h"
#include "plat/spooler.h"
#include "snmp_agent.h"

namespace {

using namespace lm;

const std::string kDeviceIdOid = std::string(".") + kOidDeviceId;
const std::string kNames = ".1.3.6.1.4.1.32473.8.59.6.1.1.3";
const std::string kStates = ".1.3.6.1.4.1.32473.8.59.6.1.1.9";

// The device ID of a printer of the chosen model.
std::string DeviceId() {
    return std::string("MFG:Quoratek;MDL:") + Lm_Model().supportedModel + ";CMD:PJL;";
}

// The job records as published: job id and whether it is the job's start or end.
std::vector<std::pair<uint32_t, uint32_t>> g_records;

class NetworkPrinterTest : public EachModel<LangmonInnerTest> {
  protected:
    void SetUp() override {
        EachModel::SetUp();
        agent_ = vqtest::TestSnmpAgent();
        if (!agent_.available) return;
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        Start();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        Lm_SnmpHooks().port = agent_.port;
        Lm_SnmpHooks().waitMs = 300;
        SetCommunity(agent_.community);
        saved_ = Lm_StatusPorts();
        g_records.clear();
        // A job's record is published from PrintingJobInfo2, or from the queue of records that
        // wait while another job is reported.
        Lm_StatusPorts().publishStatusVariables = [](LmPortContext* c) {
            auto take = [](LmStatusVariable* r) {
                if (!r || !r->changed || !r->data) return;
                uint32_t id = 0;
                memcpy(&id, static_cast<uint8_t*>(r->data) + 288, 4);
                g_records.emplace_back(id, r->flags & (LMVAR_JOB_STARTED | LMVAR_JOB_ENDED));
                r->changed = 0;
            };
            take(Lm_FindStatusVariable("PrintingJobInfo2", c->statusVariables, c));
            for (LmJobInfoNode* n = c->jobInfoQueue->first; n; n = n->next)
                take(n->snapshot);
            return 1;
        };
        Lm_StatusPorts().publishPortStatus = [](LmPortContext*) {};
        ASSERT_EQ(plat::AddSpoolerPort({u"IP_127.0.0.1", u"TCPMON.DLL", u"", 3, u"127.0.0.1"}), 0u);
        plat::PrinterSetup setup;
        setup.name = u"Office";
        setup.port = u"IP_127.0.0.1";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        c_ = OpenContext(u"IP_127.0.0.1");
        ASSERT_NE(c_, nullptr);
        ASSERT_NE(c_->kind & LMPORT_STD_TCP, 0u);
    }
    void TearDown() override {
        if (agent_.available) {
            if (c_) Lm_FreePortContext(c_);
            Lm_StatusPorts() = saved_;
            Lm_SnmpHooks().port = kSnmpPort;
            Lm_SnmpHooks().waitMs = 1000;
            WSACleanup();
        }
        EachModel::TearDown();
    }
    void Serve(const std::string& data) { ASSERT_TRUE(vqtest::SetSnmpAgentData(agent_, data)); }
    std::vector<uint32_t> Words(const char* name) { return StatusWords(c_, name); }
    // A spooler job of "Office" listed on the port with its job-control identifier.
    LmJobRecord* ListJob(const char* id) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr)) return nullptr;
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
        DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(printer);
        ClosePrinter(printer);
        LmJobRecord* r = Lm_AddJobRecord(job, c_);
        snprintf(r->id, sizeof r->id, "%s", id);
        return r;
    }
    // The place of the job's first record of that kind (a start without an end, or an end)
    // among those published; -1 when there is none.
    static int Position(uint32_t job, uint32_t kind) {
        for (size_t i = 0; i < g_records.size(); ++i) {
            bool ended = g_records[i].second & LMVAR_JOB_ENDED;
            if (g_records[i].first == job && ended == (kind == LMVAR_JOB_ENDED))
                return static_cast<int>(i);
        }
        return -1;
    }
    static bool Released(DWORD job) {
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        for (DWORD c : commands)
            if (c == JOB_CONTROL_LAST_PAGE_EJECTED) return true;
        return false;
    }

    vqtest::SnmpAgent agent_;
    LmPortContext* c_ = nullptr;
    LmStatusPorts saved_{};
};

LM_EACH_MODEL(NetworkPrinterTest);

TEST_P(NetworkPrinterTest, TheAgentAnswersTheMonitorsOwnRequests) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    std::string longId(300, 'L');
    Serve(kDeviceIdOid + " string " + DeviceId() + "\n" + kNames + ".4.1 string " + longId + "\n" +
          kStates + ".4.1 integer 14\n");
    char text[kSnmpTextSize];
    ASSERT_EQ(Lm_SnmpGetDeviceId("127.0.0.1", text), 1);
    EXPECT_EQ(text, DeviceId());
    int32_t state = 0;
    ASSERT_EQ(Lm_SnmpGetInteger("127.0.0.1", &state, (kStates.substr(1) + ".4.1").c_str()), 1);
    EXPECT_EQ(state, 14);
    char oid[kSnmpTextSize] = "1.3.6.1.4.1.32473.8.59.6.1.1.3";
    ASSERT_EQ(Lm_SnmpGetNextText("127.0.0.1", text, oid), 1);
    EXPECT_STREQ(oid, "1.3.6.1.4.1.32473.8.59.6.1.1.3.4.1");
    EXPECT_EQ(text, longId.substr(0, 255));
    // The state column, the device ID; past the last object the agent refuses, and the empty
    // answer ends a walk.
    for (const char* next : {"1.3.6.1.4.1.32473.8.59.6.1.1.9.4.1", kOidDeviceId, ""}) {
        ASSERT_EQ(Lm_SnmpGetNextText("127.0.0.1", text, oid), 1);
        EXPECT_STREQ(oid, next);
    }
    // Another community gets no answer at all.
    SetCommunity("not-the-agents");
    EXPECT_EQ(Lm_SnmpGetDeviceId("127.0.0.1", text), 0);
}

TEST_P(NetworkPrinterTest, AStandardTcpPortIsRefreshedFromTheDeviceIdObject) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    Serve(kDeviceIdOid + " string " + DeviceId() + "\n");
    EXPECT_TRUE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->state & (LMSTATE_PRINTER_KNOWN | LMSTATE_NO_ANSWER), LMSTATE_PRINTER_KNOWN);
    EXPECT_EQ(c_->modelMask, Lm_Model().supportedModelMask);

    Serve(kDeviceIdOid + " string MFG:Elsewhere;MDL:Other 1;\n");
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->state & LMSTATE_PRINTER_KNOWN, 0u);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x200, 0}));
    // No fallback on this path: the names stay those of the printer last recognised.
    LmStatusVariable* m = Lm_FindStatusVariable("PrinterManufacturer", c_->statusVariables, c_);
    ASSERT_NE(m->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(m->data), "Quoratek");

    // The printer goes away: silent after repeated misses over a while, PrinterStatus
    // {0, 0x100, 0}.
    Serve(kDeviceIdOid + " string " + DeviceId() + "\n");
    EXPECT_TRUE(Lm_RefreshStatus(c_));
    Lm_SnmpHooks().waitMs = 20;
    Lm_SnmpHooks().port = 9;  // discard: nothing answers
    for (int i = 0; i < kSilentAfterRefreshes; ++i) {
        EXPECT_FALSE(Lm_RefreshStatus(c_));
        plat::AdvanceClock(kSilentAfterMs);
    }
    EXPECT_NE(c_->state & LMSTATE_NO_ANSWER, 0u);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x100, 0}));
}

// The agent goes away. While the misses are too few or too recent the printer still counts as
// answering; at the refresh that declares it silent the port status says it is offline and
// the "LM_" values answer 0xFFFFFFFF, and not a query sooner.
TEST_P(NetworkPrinterTest, APrinterDeclaredSilentShowsItInThePortStatusAndItsValues) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_127.0.0.1", u"TCPMON.DLL", u"", 3, u"127.0.0.1"}),
              DWORD{ERROR_ALREADY_EXISTS});
    Lm_StatusPorts().publishPortStatus = saved_.publishPortStatus;
    // The printer's connection, as a refresh of the port's printers finds it again.
    auto* n = static_cast<LmStatusConnection*>(Lm_Alloc(sizeof(LmStatusConnection)));
    n->manager = reinterpret_cast<HANDLE>(1);
    n->printerName = Lm_DupWideText(u"Office");
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &n->printer, nullptr));
    n->modelMask = Lm_Model().supportedModelMask;
    c_->connections = n;
    Serve(kDeviceIdOid + " string " + DeviceId() + "\n");
    ASSERT_TRUE(Lm_RefreshStatus(c_));
    auto sysName = [&] {
        char answer[64] = {};
        DWORD returned = 0;
        Lm_ValueQuery(c_, u"LM_SysName", reinterpret_cast<BYTE*>(answer), sizeof answer, &returned);
        return std::string(answer, strnlen(answer, sizeof answer));
    };
    const std::string known = sysName();
    ASSERT_FALSE(known.empty());
    Lm_SnmpHooks().waitMs = 20;
    Lm_SnmpHooks().port = 9;  // discard: nothing answers
    // Each query a second after the last finds the values stale and asks the printer again.
    const std::string unknown("\xFF\xFF\xFF\xFF");
    const DWORD first = GetTickCount() + kLmDataStaleMs;
    for (int step = 1; step <= 30; ++step) {
        plat::AdvanceClock(kLmDataStaleMs);
        const bool declared =
            step >= kSilentAfterRefreshes && GetTickCount() - first >= kSilentAfterMs;
        EXPECT_EQ(sysName(), declared ? unknown : known) << step;
        plat::SpoolerPortStatus status;
        ASSERT_EQ(plat::ReadSpoolerPortStatus(u"IP_127.0.0.1", &status), 0u);
        EXPECT_EQ(status.status, declared ? DWORD{PORT_STATUS_OFFLINE} : 0u) << step;
        EXPECT_EQ(status.severity, declared ? DWORD{PORT_STATUS_TYPE_ERROR} : 0u) << step;
    }
    ASSERT_EQ(c_->connections, n);
}

TEST_P(NetworkPrinterTest, TheJobTableWalkReportsFinishedJobsInOrderAndReleasesThem) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    LmJobRecord* a = ListJob("03AAAAAAAAAA01");
    LmJobRecord* b = ListJob("03BBBBBBBBBB02");
    LmJobRecord* c = ListJob("03CCCCCCCCCC03");
    ASSERT_TRUE(a && b && c);
    const DWORD ids[] = {a->jobId, b->jobId, c->jobId};
    // Only the second job is in the table, finished, at an instance of several arcs; a row of
    // another host's job and the next column follow.
    Serve(kNames + ".7.1.2 string 03BBBBBBBBBB02\n" + kNames + ".9.1 string 03ZZZZZZZZZZ99\n" +
          kStates + ".7.1.2 integer 17\n" + kStates + ".9.1 integer 14\n" +
          ".1.3.6.1.4.1.32473.8.59.6.1.1.4.7.1.2 string other column\n");
    EXPECT_EQ(Lm_TrackNetworkJobs(c_), 1);
    // The second job starts as the table shows it, the first starts too, and both end in list
    // order; the third is untouched.
    EXPECT_EQ(Position(ids[1], LMVAR_JOB_STARTED), 0);
    EXPECT_GT(Position(ids[0], LMVAR_JOB_STARTED), 0);
    int endA = Position(ids[0], LMVAR_JOB_ENDED), endB = Position(ids[1], LMVAR_JOB_ENDED);
    EXPECT_GT(endA, 0);
    EXPECT_GT(endB, endA);
    EXPECT_EQ(Position(ids[2], LMVAR_JOB_STARTED), -1);
    EXPECT_EQ(b->flags & kJobSeenInTable, kJobSeenInTable);
    EXPECT_STREQ(a->id, "");
    EXPECT_STREQ(b->id, "");
    EXPECT_STREQ(c->id, "03CCCCCCCCCC03");
    EXPECT_TRUE(Released(ids[0]));
    EXPECT_TRUE(Released(ids[1]));
    EXPECT_FALSE(Released(ids[2]));
}

TEST_P(NetworkPrinterTest, AJobStillPrintingStopsTheWalk) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent_);
    LmJobRecord* a = ListJob("03AAAAAAAAAA01");
    LmJobRecord* b = ListJob("03BBBBBBBBBB02");
    ASSERT_TRUE(a && b);
    Serve(kNames + ".1 string 03AAAAAAAAAA01\n" + kNames + ".2 string 03BBBBBBBBBB02\n" + kStates +
          ".1 integer 3\n" + kStates + ".2 integer 17\n");
    EXPECT_EQ(Lm_TrackNetworkJobs(c_), 1);
    EXPECT_EQ(Position(a->jobId, LMVAR_JOB_STARTED), 0);
    EXPECT_EQ(Position(a->jobId, LMVAR_JOB_ENDED), -1);
    EXPECT_EQ(Position(b->jobId, LMVAR_JOB_STARTED), -1);
    EXPECT_STREQ(b->id, "03BBBBBBBBBB02");
    EXPECT_EQ(b->flags & kJobSeenInTable, 0u);
    EXPECT_FALSE(Released(a->jobId));

    // Next time the first job is done: it only ends, and the second starts and ends.
    Serve(kNames + ".1 string 03AAAAAAAAAA01\n" + kNames + ".2 string 03BBBBBBBBBB02\n" + kStates +
          ".1 integer 14\n" + kStates + ".2 integer 17\n");
    g_records.clear();
    EXPECT_EQ(Lm_TrackNetworkJobs(c_), 1);
    EXPECT_TRUE(Released(a->jobId));
    EXPECT_TRUE(Released(b->jobId));
    EXPECT_EQ(Position(a->jobId, LMVAR_JOB_STARTED), -1);  // reported before
    EXPECT_EQ(Position(b->jobId, LMVAR_JOB_STARTED), 0);
    EXPECT_GT(Position(b->jobId, LMVAR_JOB_ENDED), Position(a->jobId, LMVAR_JOB_ENDED));
    EXPECT_GT(Position(a->jobId, LMVAR_JOB_ENDED), 0);
}

}  // namespace
