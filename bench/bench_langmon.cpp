// A 50 MB job through the language monitor's WritePort onto a port, beside the same bytes
// written to the port directly: the monitor wraps the job on a two-way port whose printer has a
// status manager, with its whole-write strategy and look-ahead, and should cost little more
// than the port itself.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "lm_entry.h"
#include "lm_model.h"
#include "lm_monitor.h"
#include "lm_status_connection.h"
#include "plat/library.h"
#include "plat/print_monitor.h"
#include "plat/spooler.h"

namespace {

constexpr size_t kJobBytes = 50u << 20;
constexpr DWORD kPiece = 64u << 10;  // what the spooler hands a port monitor at a time

const std::vector<BYTE>& JobBytes() {
    static const std::vector<BYTE> bytes = [] {
        std::vector<BYTE> b(kJobBytes);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<BYTE>(i * 131 + 7);
        return b;
    }();
    return bytes;
}

void Key(const char16_t* path, const char16_t* value = nullptr, const char16_t* data = nullptr) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        std::abort();
    if (value) {
        std::u16string text = data;
        RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
    }
    RegCloseKey(key);
}

struct Machine {
    MONITOR2* table = nullptr;
    HANDLE monitorPort = nullptr;  // LPT1: through the monitor
    HANDLE directPort = nullptr;   // LPT2: of the port monitor alone
    std::unique_ptr<plat::MonitorInit> init;
};

// The printer "Office" of the supported model on LPT1:, its status manager installed beside
// the monitor, the monitor started and both ports open; the printer answers and is known.
Machine& SetUp() {
    static BenchRoot root("vq_bench_langmon");
    static Machine m = [] {
        Machine m;
        plat::PrinterSetup setup;
        setup.name = u"Office";
        setup.port = u"LPT1:";
        setup.dataFile = u"MODEL.DDD";
        if (plat::AddTestPrinter(setup) != 0) std::abort();
        Key(u"System\\CurrentControlSet\\control\\Print\\Printers\\Office", u"Printer Driver",
            lm::Lm_Model().supportedDriverName);
        std::u16string model = u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Printers\\";
        model += lm::Lm_Model().supportedDriverName + 3;
        Key((model + u"\\Status Variables").c_str());
        DWORD error = 0;
        if (!plat::InstallModule(VQSTATUS_FILE, u"C:\\Windows\\System32\\vqstatus.DLL", &error))
            std::abort();
        lm::Lm_ProcessAttach();
        lm::Lm_SetModuleFolder(u"C:\\Windows\\System32\\vqlangmon.dll");
        m.init = std::make_unique<plat::MonitorInit>(u"LM");
        HANDLE monitor = nullptr;
        m.table = lm::Lm_InitializePrintMonitor2(m.init->get(), &monitor);
        plat::PortScript counting;
        counting.countOnly = true;
        plat::ScriptPort(u"LPT2:", counting);
        // The printer answers when asked for its device ID: a job's header waits for a status
        // refresh unless the monitor wrote to the printer moments before, and a silent printer
        // turns that refresh into seconds of retries a job (4 s of a 10 ms job).
        counting.deviceId =
            std::string("MFG:Quoratek;CMD:PJL,PCLXL;MDL:") + lm::Lm_Model().supportedModel + ";";
        plat::ScriptPort(u"LPT1:", counting);
        if (!m.table->pfnOpenPortEx(monitor, plat::ScriptedPortMonitorHandle(),
                                    const_cast<LPWSTR>(u"LPT1:"), const_cast<LPWSTR>(u"Office"),
                                    &m.monitorPort, plat::ScriptedPortMonitor()))
            std::abort();
        static_cast<lm::LmPortContext*>(m.monitorPort)->state |= lm::LMSTATE_PRINTER_KNOWN;
        if (!plat::ScriptedPortMonitor()->pfnOpenPort(plat::ScriptedPortMonitorHandle(),
                                                      const_cast<LPWSTR>(u"LPT2:"), &m.directPort))
            std::abort();
        return m;
    }();
    return m;
}

DWORD NewSpoolJob() {
    HANDLE printer = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EndDocPrinter(printer);
    ClosePrinter(printer);
    return job;
}

// One job as the spooler sends it: started, offered piece by piece (again from where the port
// stopped) and ended. Only the writes are timed: the start and the end talk to the spooler.
// The job's bytes through the port's WritePort in the pieces a spooler hands over.
void WritePieces(const MONITOR2& entries, HANDLE port, BYTE* data) {
    size_t at = 0;
    while (at < kJobBytes) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(kPiece, kJobBytes - at));
        DWORD written = 0;
        if (!entries.pfnWritePort(port, data + at, piece, &written)) std::abort();
        at += written;
    }
}

void SendJob(benchmark::State& state, const MONITOR2& entries, HANDLE port, DWORD job) {
    state.PauseTiming();
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
    if (!entries.pfnStartDocPort(port, const_cast<LPWSTR>(u"Office"), job, 1,
                                 reinterpret_cast<LPBYTE>(&doc)))
        std::abort();
    state.ResumeTiming();
    BYTE* data = const_cast<BYTE*>(JobBytes().data());
    WritePieces(entries, port, data);
    state.PauseTiming();
    entries.pfnEndDocPort(port);
    state.ResumeTiming();
}

void BM_JobThroughMonitor(benchmark::State& state) {
    Machine& m = SetUp();
    JobBytes();
    for (auto _ : state) {
        state.PauseTiming();
        DWORD job = NewSpoolJob();
        state.ResumeTiming();
        SendJob(state, *m.table, m.monitorPort, job);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kJobBytes));
}
BENCHMARK(BM_JobThroughMonitor)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The spooler's job is made between the timed writes here too: its calls (a store commit and its
// sync among them) leave the caches and the core as they leave them for the monitor's jobs.
void BM_JobToPortDirectly(benchmark::State& state) {
    Machine& m = SetUp();
    JobBytes();
    for (auto _ : state) {
        state.PauseTiming();
        DWORD job = NewSpoolJob();
        state.ResumeTiming();
        SendJob(state, *plat::ScriptedPortMonitor(), m.directPort, job);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kJobBytes));
}
BENCHMARK(BM_JobToPortDirectly)->Unit(benchmark::kMillisecond)->Repetitions(3);

// One job's writes, timed alone, as SendJob makes them.
double TimedJob(const MONITOR2& entries, HANDLE port, DWORD job) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
    if (!entries.pfnStartDocPort(port, const_cast<LPWSTR>(u"Office"), job, 1,
                                 reinterpret_cast<LPBYTE>(&doc)))
        std::abort();
    BYTE* data = const_cast<BYTE*>(JobBytes().data());
    const auto start = std::chrono::steady_clock::now();
    WritePieces(entries, port, data);
    const auto end = std::chrono::steady_clock::now();
    entries.pfnEndDocPort(port);
    return std::chrono::duration<double>(end - start).count();
}

// The goal's pairs: a job through the monitor and a job to the port directly in turns, the
// order swapped every pair, so that both meet the same moments of a loaded machine. A 50 MB
// job is a copy of 50 MB, whose speed swings with what other programs do to the memory and the
// shared cache from one job to the next (by up to twice in the runs of one minute): the two
// benchmarks above, each alone for a while, take their fastest from different moments. The
// counters are the medians of each side's jobs (microseconds).
void BM_JobPairs(benchmark::State& state) {
    Machine& m = SetUp();
    JobBytes();
    std::vector<double> subject, floor;
    bool subjectFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isSubject = (turn == 0) == subjectFirst;
            const DWORD job = NewSpoolJob();
            const double seconds = isSubject
                                       ? TimedJob(*m.table, m.monitorPort, job)
                                       : TimedJob(*plat::ScriptedPortMonitor(), m.directPort, job);
            (isSubject ? subject : floor).push_back(seconds);
        }
        subjectFirst = !subjectFirst;
    }
    state.counters["subject_us"] = 1e6 * MedianOf(subject);
    state.counters["floor_us"] = 1e6 * MedianOf(floor);
}
BENCHMARK(BM_JobPairs)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"50 MB job through the monitor's WritePort",
                          {{"BM_JobPairs", 1, "subject_us"}},
                          {{"BM_JobPairs", 1, "floor_us"}},
                          1.2}});
}
