// Publication of the status variables by kind, the attach snapshot, the refresh categories and
// the job-progress records, against connections whose status manager records every update.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "inner_fixture.h"
#include "lm_job_wrap.h"
#include "lm_port_status.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "plat/clock.h"
#include "plat/print_monitor.h"

namespace {

using namespace lm;

struct Sent {
    int manager;
    std::string name;
    std::vector<BYTE> data;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> g_sent;
bool g_fail = false;

LONG WINAPI RecordUpdate(HANDLE manager, LPCSTR name, const void* data, DWORD size) {
    if (g_fail) return -1;
    const auto* bytes = static_cast<const BYTE*>(data);
    g_sent.push_back({static_cast<int>(reinterpret_cast<uintptr_t>(manager)), name,
                      std::vector<BYTE>(bytes, bytes + size)});
    return 0;
}

std::vector<BYTE> Words(std::initializer_list<uint32_t> words) {
    std::vector<BYTE> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        memcpy(bytes.data() + 4 * i++, &w, 4);
    return bytes;
}

constexpr uint64_t kPortModel = 0x1;
constexpr uint64_t kOtherModel = 0x4;

class StatusPublishTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        Start();
        g_sent.clear();
        g_fail = false;
        c_ = lm::Lm_CreatePortContext(u"LPT1:", u"Office");
        c_->kind = LMPORT_OPEN | LMPORT_LOCAL | LMPORT_TWO_WAY;
        c_->modelMask = kPortModel;
    }
    void TearDown() override {
        Lm_FreePortContext(c_);
        LangmonInnerTest::TearDown();
    }
    // A connection to manager number `manager`, appended to the port's list.
    LmStatusConnection* Connect(int manager, uint64_t model, bool suspended = false) {
        auto* n = static_cast<LmStatusConnection*>(Lm_Alloc(sizeof(LmStatusConnection)));
        n->manager = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(manager));
        n->entries.updatePrinterStatusA = RecordUpdate;
        n->modelMask = model;
        if (suspended) n->flags |= LMCONN_SUSPENDED;
        LmStatusConnection** tail = &c_->connections;
        while (*tail)
            tail = &(*tail)->next;
        *tail = n;
        return n;
    }
    void Set(const char* name, const std::vector<BYTE>& value) {
        ASSERT_EQ(Lm_SetStatusVariable(c_, name, value.data(), static_cast<uint32_t>(value.size())),
                  1u);
    }
    LmStatusVariable* Var(const char* name) {
        return Lm_FindStatusVariable(name, c_->statusVariables, c_);
    }
    LmJobRecord* AddJob(DWORD id, LmStatusConnection* n) {
        LmJobRecord* r = Lm_AddJobRecord(id, c_);
        r->connection = n;
        r->flags |= kJobToldFinished;  // the spooler is not part of these tests
        return r;
    }
    // PrintingJobInfo2 for job `id` with `pages` pages, as the reply parser hands it over.
    void JobInfo(DWORD id, uint32_t pages, uint32_t flags) {
        std::vector<BYTE> value(kJobInfoSize);
        memcpy(value.data() + kJobInfoJobId, &id, 4);
        memcpy(value.data() + kJobInfoPages, &pages, 4);
        Set("PrintingJobInfo2", value);
        Var("PrintingJobInfo2")->flags = flags;
    }
    static uint32_t At(const std::vector<BYTE>& data, uint32_t offset) {
        uint32_t v;
        memcpy(&v, data.data() + offset, 4);
        return v;
    }
    LmPortContext* c_ = nullptr;
};

}  // namespace

TEST_F(StatusPublishTest, EachKindReachesItsConnectionsAndAFailureKeepsTheRecordChanged) {
    LmStatusConnection* same = Connect(1, kPortModel);
    Connect(2, kOtherModel);
    Connect(3, kPortModel, true);
    c_->jobConnection = same;
    Set("TonerRemain", Words({70}));         // kind 1: every connection not suspended
    Set("PageCount", Words({12}));           // kind 9: the port's model only
    Set("JobStatus", Words({1}));            // kind 6: the current job's connection
    Set("PrinterStatus", Words({0, 0, 8}));  // kind 8: another model gets the stand-in
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 4);
    const std::vector<Sent> expected = {
        {1, "TonerRemain", Words({70})},        {2, "TonerRemain", Words({70})},
        {1, "PrinterStatus", Words({0, 0, 8})}, {2, "PrinterStatus", Words({0, 0x200, 0})},
        {1, "JobStatus", Words({1})},           {1, "PageCount", Words({12})},
    };
    EXPECT_EQ(g_sent, expected);
    // Kept data is not sent again until it changes; storing the same bytes changes nothing.
    g_sent.clear();
    EXPECT_EQ(Lm_SetStatusNumber(c_, "TonerRemain", 70), 0u);
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 0);
    EXPECT_TRUE(g_sent.empty());
    // Word 1 bits 0x1F00 show the real value to every model.
    Set("PrinterStatus", Words({0, 0x400, 0}));
    g_fail = true;
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 0);
    EXPECT_EQ(Var("PrinterStatus")->changed, 1u);
    g_fail = false;
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 1);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{1, "PrinterStatus", Words({0, 0x400, 0})},
                                         {2, "PrinterStatus", Words({0, 0x400, 0})}}));
    // A connection without its manager stops a kind-1 publication.
    Connect(0, kPortModel)->manager = nullptr;
    Set("TonerRemain", Words({60}));
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 0);
    EXPECT_EQ(Var("TonerRemain")->changed, 1u);
}

TEST_F(StatusPublishTest, PerJobValuesGoOnceToEachJobsConnection) {
    LmStatusConnection* a = Connect(1, kPortModel);
    LmStatusConnection* b = Connect(2, kPortModel);
    AddJob(5, a);
    AddJob(6, a);
    AddJob(7, b);
    Set("PrinterQueue", Words({3}));
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 1);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{1, "PrinterQueue", Words({3})},
                                         {2, "PrinterQueue", Words({3})}}));
    EXPECT_EQ(a->flags & LMCONN_SERVED, 0u);
    EXPECT_EQ(Var("PrinterQueue")->data, nullptr) << "not kept after publication";
    // A job without a connection fails the publication.
    AddJob(8, nullptr);
    Set("PrinterQueue", Words({4}));
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 0);
}

TEST_F(StatusPublishTest, TheAttachSnapshotSendsTheRecordsMarkedForItWithOneMask) {
    LmStatusConnection* other = Connect(2, kOtherModel, true);
    Set("TonerRemain", Words({70}));
    Set("PageCount", Words({12}));
    Set("PrinterStatus", Words({0, 0x100, 8}));  // 0x100 of the real-value mask
    Set("PrinterQueue", Words({2}));             // not sent on attach
    Set("SpooledFileInfo", std::vector<BYTE>(300, 1));
    EXPECT_EQ(Lm_SendStatusVariables(c_, other), 2);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{2, "TonerRemain", Words({70})},
                                         {2, "PrinterStatus", Words({0, 0x100, 8})}}));
    g_sent.clear();
    Set("PrinterStatus", Words({0, 0x80, 8}));
    EXPECT_EQ(Lm_SendStatusVariables(c_, other), 2);
    EXPECT_EQ(g_sent.back(), (Sent{2, "PrinterStatus", Words({0, 0x200, 0})}));
    EXPECT_EQ(Lm_SendStatusVariables(c_, nullptr), -1);
}

TEST_F(StatusPublishTest, RefreshCategoriesAreOredAndTheJobRecordsAskForAReleaseAfterTheJob) {
    LmStatusConnection* n = Connect(1, kPortModel);
    EXPECT_EQ(Lm_ApplyRefreshStatus("TonerRemain;PowerSaveEnd;OppPaperType;Nothing", n, c_),
              0x1u | 0x2u | 0x4u);
    EXPECT_EQ(Lm_ApplyRefreshStatus("PrinterQueue;PrintingJobInfo2", n, c_), 0u);
    c_->releasePending = 1;
    EXPECT_EQ(Lm_ApplyRefreshStatus("PrinterQueue", n, c_), 2u);
    EXPECT_EQ(Lm_ApplyRefreshStatus("", n, c_), 0u);
}

TEST_F(StatusPublishTest, AJobsEndSendsItsTotalsAndTheNextQueuedJobsStart) {
    LmStatusConnection* n = Connect(1, kPortModel);
    AddJob(7, n);
    AddJob(8, n);
    // Job 8's start record waits in the queue while job 7 is still reported.
    auto* snapshot = static_cast<LmStatusVariable*>(Lm_Alloc(sizeof(LmStatusVariable)));
    snapshot->data = Lm_Alloc(kJobInfoSize);
    DWORD eight = 8;
    memcpy(static_cast<BYTE*>(snapshot->data) + kJobInfoJobId, &eight, 4);
    snapshot->flags = LMVAR_JOB_STARTED | LMVAR_KEEP_DATA;
    auto* first = static_cast<LmJobInfoNode*>(Lm_Alloc(sizeof(LmJobInfoNode)));
    auto* second = static_cast<LmJobInfoNode*>(Lm_Alloc(sizeof(LmJobInfoNode)));
    second->snapshot = snapshot;
    first->next = second;
    c_->jobInfoQueue->first = first;
    c_->jobInfoQueue->count = 2;
    c_->coverage = {2, 1, 100, 50, 30, 90, 0, 0, 0, 0, 0, 0};
    JobInfo(7, 3, LMVAR_JOB_STARTED | LMVAR_JOB_ENDED);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 1);
    EXPECT_EQ(GetTickCount64() - start, 300u);  // 150 ms before the end and before the start
    ASSERT_EQ(g_sent.size(), 3u);
    // Job 7's totals: 3 pages, 2 colour, 1 mono, averages over the colour pages and (black)
    // over all pages.
    EXPECT_EQ(At(g_sent[0].data, kJobInfoJobId), 7u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoPages), 3u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoColourPages), 2u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoMonoPages), 1u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages), 50u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages + 4), 25u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages + 8), 15u);
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages + 12), 30u);
    // The end record, then job 8's start.
    EXPECT_EQ(At(g_sent[1].data, kJobInfoJobId), 0u);
    EXPECT_EQ(At(g_sent[1].data, kJobInfoPages), 0u);
    EXPECT_EQ(At(g_sent[2].data, kJobInfoJobId), 8u);
    EXPECT_EQ(c_->coverage.colourPagesTotal, 0u);
    ASSERT_NE(c_->jobListHead, nullptr);
    EXPECT_EQ(c_->jobListHead->jobId, 8u);
    EXPECT_EQ(c_->jobInfoQueue->count, 1u);
    EXPECT_EQ(Var("PrintingJobInfo2")->data, snapshot->data);
}

TEST_F(StatusPublishTest, AverageCoverageSumsDoNotWrap) {
    LmStatusConnection* n = Connect(1, kPortModel);
    AddJob(4, n);
    c_->coverage = {0xFFFFFFF0u, 0x20, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0};
    JobInfo(4, 1, LMVAR_JOB_STARTED | LMVAR_JOB_ENDED);
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 1);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(At(g_sent[0].data, kJobInfoPages), 0xFFFFFFFFu);  // saturated, not wrapped
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages), 1u);        // 0xFFFFFFFF / 0xFFFFFFF0
    EXPECT_EQ(At(g_sent[0].data, kJobInfoAverages + 12), 0u);   // over 0x100000010 pages
    EXPECT_EQ(c_->jobListHead, nullptr);
}

TEST_F(StatusPublishTest, AJobReportedWhileEarlierJobsWaitCatchesThemUp) {
    LmStatusConnection* n = Connect(1, kPortModel);
    AddJob(3, n);
    AddJob(4, n);
    AddJob(5, n);
    JobInfo(5, 0, LMVAR_JOB_STARTED);
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 1);
    // Job 3 and 4 each get a start and an end, then job 5 its start.
    std::vector<uint32_t> ids;
    for (const Sent& s : g_sent)
        ids.push_back(At(s.data, kJobInfoJobId));
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 0, 4, 0, 5}));
    ASSERT_NE(c_->jobListHead, nullptr);
    EXPECT_EQ(c_->jobListHead->jobId, 5u);
    EXPECT_TRUE(c_->jobListHead->flags & kJobInfoPublished);
    // Job information for a job the port does not know stays changed.
    JobInfo(9, 0, LMVAR_JOB_STARTED);
    EXPECT_EQ(Lm_PublishStatusVariables(c_), 0);
    EXPECT_EQ(Var("PrintingJobInfo2")->changed, 1u);
}

TEST_F(StatusPublishTest, PortStatusComesFromTheFirstMatchingRowForThePortsModel) {
    ASSERT_EQ(plat::AddSpoolerPort({u"LPT1:", u"Local Port", u"", 3, u""}), 0u);
    struct Case {
        uint32_t words[3];
        DWORD status;
        DWORD severity;
    };
    const Case cases[] = {
        {{0, 0, 0x10000}, PORT_STATUS_PAPER_JAM, PORT_STATUS_TYPE_ERROR},
        {{0, 0, 0x12}, PORT_STATUS_WARMING_UP, PORT_STATUS_TYPE_INFO},
        {{0, 0x100, 0x10000}, PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_ERROR},
        {{0x10, 0, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
        {{0, 0, 0x20000}, PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_WARNING},
        {{0, 0, 0}, 0, 0},
    };
    // Without a connection the port status is cleared.
    const uint32_t jam[3] = {0, 0, 0x10000};
    EXPECT_TRUE(Lm_WritePortStatus(c_, jam));
    plat::SpoolerPortStatus status;
    ASSERT_EQ(plat::ReadSpoolerPortStatus(u"LPT1:", &status), 0u);
    EXPECT_EQ(status.status, 0u);
    LmStatusConnection* n = Connect(1, kPortModel);
    n->printer = reinterpret_cast<HANDLE>(1);
    for (const Case& k : cases) {
        EXPECT_TRUE(Lm_SetPortStatus(c_, n, k.words));
        ASSERT_EQ(plat::ReadSpoolerPortStatus(u"LPT1:", &status), 0u);
        EXPECT_EQ(status.status, k.status);
        EXPECT_EQ(status.severity, k.severity);
        EXPECT_EQ(c_->portSeverity, static_cast<int32_t>(k.severity));
    }
    // A first connection of another model clears it; so does a busy lock skip the write.
    n->modelMask = kOtherModel;
    EXPECT_TRUE(Lm_SetPortStatus(c_, n, jam));
    ASSERT_EQ(plat::ReadSpoolerPortStatus(u"LPT1:", &status), 0u);
    EXPECT_EQ(status.status, 0u);
    n->modelMask = kPortModel;
    ASSERT_EQ(WaitForSingleObject(Globals().portStatusLock, 0), WAIT_OBJECT_0);
    std::thread([&] { EXPECT_FALSE(Lm_SetPortStatus(c_, n, jam)); }).join();
    ReleaseMutex(Globals().portStatusLock);
    // Publication writes PrinterStatus's words for every connection.
    Set("PrinterStatus", Words({0, 0, 0x8000}));
    EXPECT_EQ(Lm_PublishPortStatus(c_), 1);
    ASSERT_EQ(plat::ReadSpoolerPortStatus(u"LPT1:", &status), 0u);
    EXPECT_EQ(status.status, static_cast<DWORD>(PORT_STATUS_DOOR_OPEN));
    n->printer = nullptr;
}

// While the printer does not answer, every reset sends its three printer-reported error
// variables as unknown to the connections again; with none to send to, they keep the unknown
// value and nothing stays pending.
TEST_F(StatusPublishTest, AnUnansweringPrintersUnknownErrorsGoOutAtEveryResetToEachConnection) {
    const char* const forced[] = {"ErrPeriodicChange", "ErrSupplies", "ErrCoverOpen"};
    c_->state |= LMSTATE_NO_ANSWER;
    for (int round = 0; round < 2; ++round) {
        Lm_ResetStatusDefaults(c_, true);
        for (const char* name : forced) {
            LmStatusVariable* r = Var(name);
            ASSERT_NE(r, nullptr);
            ASSERT_NE(r->data, nullptr);
            uint32_t value = 0;
            memcpy(&value, r->data, sizeof value);
            EXPECT_EQ(value, 0xFFFFFFFFu) << name;
            EXPECT_EQ(r->changed, 0u) << name;
        }
    }
    EXPECT_EQ(c_->changedSlots, 0u);

    Connect(1, kPortModel);
    for (int round = 0; round < 2; ++round) {
        g_sent.clear();
        Lm_ResetStatusDefaults(c_, round == 0);
        std::vector<Sent> unknowns;
        for (const Sent& s : g_sent)
            if (s.name.rfind("Err", 0) == 0) unknowns.push_back(s);
        EXPECT_EQ(unknowns, (std::vector<Sent>{{1, "ErrPeriodicChange", Words({0xFFFFFFFF})},
                                               {1, "ErrSupplies", Words({0xFFFFFFFF})},
                                               {1, "ErrCoverOpen", Words({0xFFFFFFFF})}}))
            << "round " << round;
    }
}
