// A port context over the monitor's inner parts, its ports to the job and publication topics
// counted, for the tests of what the printer reports.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inner_fixture.h"
#include "lm_job_wrap.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"

// A context of the first port, the ports to the job and publication topics counted.
class LangmonStatusTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        Counters() = {};
        lm::LmStatusPorts& ports = lm::Lm_StatusPorts();
        saved_ = ports;
        ports = {};
        ports.publishStatusVariables = [](lm::LmPortContext*) { return ++Counters().published; };
        ports.publishPortStatus = [](lm::LmPortContext*) { ++Counters().portStatus; };
        ports.updateJobStatus = [](lm::LmPortContext*, uint32_t bits, BOOL set) {
            uint32_t before = Counters().jobStatus;
            Counters().jobStatus = set ? before | bits : before & ~bits;
            return before != Counters().jobStatus ? TRUE : FALSE;
        };
        ports.finishJobs = [](lm::LmPortContext*, int) { ++Counters().finished; };
        ports.releaseAllJobs = [](lm::LmPortContext*) { ++Counters().released; };
        // One listed job with its identifier and trailer identifier.
        ports.findJobByName = [](const char* name, uint32_t mode, lm::LmPortContext*) -> DWORD {
            LinkCounters& c = Counters();
            c.lookups.push_back(std::string(name) + "/" + std::to_string(mode));
            std::string& listed = mode == 2 ? c.trailerName : c.jobName;
            if (listed.empty() || listed != name) return 0;
            if (mode == 1) listed.clear();
            return c.jobId;
        };
        context_ = lm::Lm_CreatePortContext(u"USB001", u"Office");
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        context_->jobListHead = nullptr;
        lm::Lm_FreePortContext(context_);
        lm::Lm_StatusPorts() = saved_;
        LangmonInnerTest::TearDown();
    }

    struct LinkCounters {
        int published;
        int portStatus;
        uint32_t jobStatus;
        int finished;
        int released;
        std::string jobName;
        std::string trailerName;
        DWORD jobId;
        std::vector<std::string> lookups;
    };
    static LinkCounters& Counters() {
        static LinkCounters counters{};
        return counters;
    }

    lm::LmStatusVariable* Var(const char* name) {
        return lm::Lm_FindStatusVariable(name, context_->statusVariables, context_);
    }
    // The held value's bytes, empty when it holds none.
    std::string Bytes(const char* name) {
        lm::LmStatusVariable* r = Var(name);
        if (!r || !r->data) return {};
        return std::string(static_cast<const char*>(r->data), lm::Lm_StatusVariableSize(r));
    }
    uint32_t Number(const char* name) {
        std::string b = Bytes(name);
        uint32_t v = 0xDEADBEEF;
        if (b.size() == 4) memcpy(&v, b.data(), 4);
        return v;
    }
    // Pretends the port lists a job of the spooler.
    void ListJob() { context_->jobListHead = reinterpret_cast<lm::LmJobRecord*>(&dummyJob_); }

    lm::LmPortContext* context_ = nullptr;
    lm::LmJobRecord dummyJob_{};
    lm::LmStatusPorts saved_{};
};
