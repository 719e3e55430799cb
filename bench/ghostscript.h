// The baseline of the page benchmarks: Ghostscript's pxlcolor device as a process on a PDF of
// the same page, and the running of a program as a print filter would run it.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Runs a program as a print filter would, its output thrown away (its errors too with `quiet`),
// on `machineRoot` when one is given; false when it cannot be run or fails. `usage`, when
// given, receives the kernel's account of the child.
inline bool RunFilter(const std::vector<std::string>& args, const std::string& machineRoot = {},
                      rusage* usage = nullptr, bool quiet = false) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (!machineRoot.empty()) setenv("VQ_MACHINE_ROOT", machineRoot.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        if (null >= 0 && quiet) dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage own{};
    return wait4(child, &status, 0, usage ? usage : &own) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Each iteration, gs turns `pdf` into a PCL XL job `out` at `dpi`; the bytes a page are shown.
// An empty `pdf` means Cairo could not write the document.
inline void RunGhostscript(benchmark::State& state, const std::string& pdf, const std::string& out,
                           int dpi, int pages) {
    if (pdf.empty()) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    const std::vector<std::string> gs = {"gs",
                                         "-q",
                                         "-dNOPAUSE",
                                         "-dBATCH",
                                         "-dSAFER",
                                         "-sDEVICE=pxlcolor",
                                         "-r" + std::to_string(dpi),
                                         "-sOutputFile=" + out,
                                         pdf};
    for (auto _ : state) {
        if (!RunFilter(gs)) {
            state.SkipWithError("gs with its pxlcolor device is not at hand");
            return;
        }
    }
    state.counters["bytes/page"] = static_cast<double>(std::filesystem::file_size(out)) / pages;
}
