/*
 * Runs programs for tests in two ways. ChildProcess starts the running test binary again with a
 * filter for one test and talks to it over two pipes: the child sends lines with TellParent, which
 * ReadLine collects, and holds in WaitForParent until the parent closes its end. The environment
 * tells the child its mode and machine root, which TestChildMode and TestChildRoot read back.
 * RunProgram instead runs any program to its end, with output sent to files under the root, and
 * answers its status, output and peak memory.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// The child finds its writing end at this fixed number, put there by the spawn actions, so it need
// not be told which descriptor to use.
constexpr int kToParentFd = 3;
constexpr const char* kModeVariable = "VQ_TEST_CHILD";
constexpr const char* kRootVariable = "VQ_MACHINE_ROOT";

// Sets the descriptor to -1 after closing, so a second call does nothing and cannot close a number
// that has since been reused.
void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& test, const std::string& root,
                           const std::string& mode) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    int up[2], down[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of a
    // writing end would hold back the end of file both sides wait for.
    if (n <= 0 || pipe2(up, O_CLOEXEC) != 0) return;
    if (pipe2(down, O_CLOEXEC) != 0) {
        close(up[0]);
        close(up[1]);
        return;
    }
    self[n] = 0;
    // The child runs its one test whole: a shard of the parent's run would filter it out.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        // rfind with position 0 answers 0 when the text starts with the prefix, so the chain is
        // true only for variables matching none of the four. The two of ours are dropped because
        // fresh values are added below.
        if (v.rfind(std::string(kRootVariable) + "=", 0) &&
            v.rfind(std::string(kModeVariable) + "=", 0) && v.rfind("GTEST_SHARD_INDEX=", 0) &&
            v.rfind("GTEST_TOTAL_SHARDS=", 0)) {
            env.emplace_back(v);
        }
    }
    env.push_back(std::string(kRootVariable) + "=" + root);
    env.push_back(std::string(kModeVariable) + "=" + mode);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self, filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec, while the original pipe ends close by their
    // flag.
    posix_spawn_file_actions_adddup2(&actions, down[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, up[1], kToParentFd);
    if (posix_spawn(&pid_, self, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copies of the child's ends. If it kept the writing one, ReadLine
    // would never see end of file after the child exits.
    close(up[1]);
    close(down[0]);
    fromChild_ = up[0];
    toChild_ = down[1];
}

// Kills and reaps a child nobody has waited for, so a test that stops early leaves no process
// behind.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && status_ < 0) Kill();
    CloseFd(&fromChild_);
    CloseFd(&toChild_);
}

// Answers one line without its newline and keeps what was read beyond it in pending_ for the next
// call. If "a\nb\n" arrives in one read, the first call gives "a" and the second gives "b" without
// reading.
std::string ChildProcess::ReadLine() {
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[256];
        const ssize_t got = fromChild_ >= 0 ? read(fromChild_, buffer, sizeof buffer) : 0;
        if (got < 0 && errno == EINTR) continue;
        // End of file or an error answers an empty string, the same as an empty line sent by the
        // child; a last piece without a newline stays in pending_.
        if (got <= 0) return {};
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

void ChildProcess::Release() {
    CloseFd(&toChild_);
}

void ChildProcess::Kill() {
    // Once the child is reaped its number may belong to another process, so no signal is sent
    // after status_ is set.
    if (pid_ <= 0 || status_ >= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    // The pipe must be closed before waiting: a child held in WaitForParent would otherwise not
    // exit, and waitpid would not return.
    Release();
    if (status_ < 0) {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
    }
    // This is the raw status from waitpid, not the exit code: exit code 1 reads as 256 on Linux.
    // Passed decodes it.
    return status_;
}

bool ChildProcess::Passed() {
    const int status = Wait();
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string TestChildMode() {
    const char* mode = std::getenv(kModeVariable);
    return mode ? mode : "";
}

std::string TestChildRoot() {
    const char* root = std::getenv(kRootVariable);
    return root ? root : "";
}

// write may take only part of the text, so the loop goes on from what is done; on an error the
// rest is dropped silently.
void TellParent(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t done = 0; done < text.size();) {
        const ssize_t put = write(kToParentFd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<size_t>(put);
    }
}

// The parent sends no byte: closing its end makes read answer 0, which ends the loop.
void WaitForParent() {
    char byte;
    while (read(0, &byte, 1) < 0 && errno == EINTR) {
    }
}

namespace {

std::string Slurp(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

}  // namespace

// Both output files have fixed names under the root and are truncated at the start, so runs that
// overlap need different roots.
ProgramRun RunProgram(std::vector<std::string> args, const std::string& root,
                      const std::string& inputFile) {
    const std::string out = root + "/out.txt", err = root + "/err.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("VQ_MACHINE_ROOT=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back("VQ_MACHINE_ROOT=" + root);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an input file the program keeps the caller's standard input.
    if (!inputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramRun run;
    pid_t child = -1;
    // posix_spawn does not search PATH, so the first argument must be a usable path; at() throws
    // if there are no arguments.
    const int spawned =
        posix_spawn(&child, args.at(0).c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return run;
    // A program ended by a signal has no exit code, so the status keeps the value ProgramRun
    // starts with.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    run.peakKiB = usage.ru_maxrss;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

ProgramRun RunProgramWithInput(const char* program, std::vector<std::string> args,
                               const std::string& root, const std::string& input) {
    const std::string in = root + "/in.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes the file
    // before the program opens it.
    std::ofstream(in, std::ios::binary) << input;
    args.insert(args.begin(), program);
    return RunProgram(std::move(args), root, in);
}
