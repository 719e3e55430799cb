// Cost of the language monitor's PJL status reply parser: a long recorded session of replies,
// read in the port's pieces of 1023 bytes, through the parser of a port, beside a plain scan of
// the same pieces for their line ends with memchr, the least any reader of lines does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_goal.h"
#include "lm_model.h"
#include "lm_monitor.h"
#include "lm_refresh.h"
#include "lm_reply_parser.h"
#include "plat/clock.h"

namespace {

constexpr size_t kReadSize = 1023;

// A hundred jobs as a printer reports them: the device's status, each job's start, pages and
// page groups, the page count and the job's end.
const std::string& Session() {
    static const std::string session = [] {
        std::string s;
        for (int job = 1; job <= 100; ++job) {
            std::string name = "\"MSJOB " + std::to_string(job) + "\"";
            s += "@PJL USTATUS DEVICE\r\nCODE=10023\r\nDISPLAY=\"PRINTING\"\r\nONLINE=TRUE\r\n\f";
            s += "@PJL USTATUS JOB\r\nSTART\r\nNAME=" + name + "\r\n\f";
            for (int page = 1; page <= 10; ++page) {
                s += "@PJL USTATUS PAGE\r\n" + std::to_string(page) + "\r\n\f";
                s += "@PJL USTATUS JOB\r\nCOLORPAGE=1\r\nCOVERAGE C=12\r\nCOVERAGE M=8\r\n"
                     "COVERAGE Y=20\r\nCOVERAGE K=31\r\nBWPAGE=0\r\n\f";
            }
            s += "@PJL INFO PAGECOUNT\r\nPAGECOUNT=" + std::to_string(1000 + job) + "\r\n\f";
            s += "@PJL USTATUS JOB\r\nEND\r\nNAME=" + name + "\r\nPAGES=10\r\n\f";
            s += "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
        }
        return s;
    }();
    return session;
}

// The monitor loaded, on a clock that does not really wait out the pause after a job's end.
lm::LmPortContext* NewPort() {
    static const bool loaded = [] {
        plat::UseVirtualClock(SYSTEMTIME{2026, 12, 2, 15, 12, 0, 0, 0});
        return lm::Lm_ProcessAttach() != FALSE;
    }();
    if (!loaded) std::abort();
    lm::LmPortContext* c = lm::Lm_CreatePortContext(u"USB001", nullptr);
    if (!c) std::abort();
    return c;
}

// With publish, each complete reply is also handed to the status manager's publication and the
// status defaults, as the port's reads do; without, the parser's own cost. A port whose printer
// is not known forces its three printer-reported error variables back to unknown and publishes
// them after every reply; a known, answering printer's port (its device ID read, the port idle)
// publishes only what changed.
void ParseSession(benchmark::State& state, bool publish, bool known = false) {
    const std::string& session = Session();
    for (auto _ : state) {
        state.PauseTiming();
        lm::LmPortContext* c = NewPort();
        if (known) {
            std::string id = std::string("MFG:Quoratek;MDL:") + lm::Lm_Model().supportedModel + ";";
            lm::Lm_CheckSupportedModel(c, id.data());
            lm::Lm_SetPrinterStatusIdle(c, false);
        }
        state.ResumeTiming();
        uint32_t flags = 0;
        for (size_t at = 0; at < session.size(); at += kReadSize) {
            size_t n = std::min(kReadSize, session.size() - at);
            benchmark::DoNotOptimize(
                lm::Lm_ParseReplyRead(c, session.data() + at, n, &flags, publish));
        }
        state.PauseTiming();
        if (c->partialReply || c->pageCounter != 0) std::abort();
        lm::Lm_FreePortContext(c);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * session.size()));
}

void BM_ParseSession(benchmark::State& state) {
    ParseSession(state, true);
}
BENCHMARK(BM_ParseSession);

void BM_ParseSessionKnown(benchmark::State& state) {
    ParseSession(state, true, true);
}
BENCHMARK(BM_ParseSessionKnown);

void BM_ParseSessionUnpublished(benchmark::State& state) {
    ParseSession(state, false);
}
BENCHMARK(BM_ParseSessionUnpublished);

void BM_ScanLineEnds(benchmark::State& state) {
    const std::string& session = Session();
    for (auto _ : state) {
        size_t lines = 0;
        for (size_t at = 0; at < session.size(); at += kReadSize) {
            const char* p = session.data() + at;
            const char* end = p + std::min(kReadSize, session.size() - at);
            while (const void* lf = memchr(p, '\n', static_cast<size_t>(end - p))) {
                ++lines;
                p = static_cast<const char*>(lf) + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * session.size()));
}
BENCHMARK(BM_ScanLineEnds);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"PJL replies parsed, a session of 100 jobs",
                          {{"BM_ParseSession"}},
                          {{"BM_ScanLineEnds"}},
                          4},
                         {"PJL replies parsed, the printer known",
                          {{"BM_ParseSessionKnown"}},
                          {{"BM_ScanLineEnds"}},
                          4},
                         {"PJL replies parsed, not published",
                          {{"BM_ParseSessionUnpublished"}},
                          {{"BM_ScanLineEnds"}},
                          4}});
}
