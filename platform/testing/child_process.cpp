#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace vqtest {
namespace {

// The child finds the pipe's write end under this number, named in its environment.
constexpr int kReadyFd = 3;
constexpr const char* kReadyVariable = "VQ_READY_FD";

}  // namespace

ChildTest::ChildTest(const std::string& root, const char* marker, const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    int pipeFds[2];
    if (n <= 0 || pipe2(pipeFds, O_CLOEXEC) != 0) return;
    self[n] = 0;
    // The write end goes to the child alone, as kReadyFd: once the child ends, the parent's
    // read sees the end of the pipe.
    int writeEnd = pipeFds[1];
    if (writeEnd == kReadyFd) {  // dup2 onto itself would keep close-on-exec
        writeEnd = fcntl(pipeFds[1], F_DUPFD_CLOEXEC, kReadyFd + 1);
        close(pipeFds[1]);
    }
    ready_ = pipeFds[0];
    std::vector<std::string> env;
    const std::string markerSet = std::string(marker) + "=";
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.rfind("VQ_MACHINE_ROOT=", 0) && v.rfind(markerSet, 0) &&
            v.rfind(std::string(kReadyVariable) + "=", 0)) {
            env.emplace_back(v);
        }
    }
    env.push_back("VQ_MACHINE_ROOT=" + root);
    env.push_back(markerSet + "1");
    env.push_back(std::string(kReadyVariable) + "=" + std::to_string(kReadyFd));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + name;
    char* argv[] = {self, filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, kReadyFd);
    if (writeEnd < 0 || posix_spawn(&pid_, self, &actions, nullptr, argv, envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (writeEnd >= 0) close(writeEnd);
}

ChildTest::~ChildTest() {
    WaitEnd();
    if (ready_ >= 0) close(ready_);
}

bool ChildTest::WaitReady() {
    if (pid_ <= 0) return false;
    char byte = 0;
    ssize_t n;
    do {
        n = read(ready_, &byte, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

int ChildTest::WaitEnd() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid_, &status, 0);
    } while (ended < 0 && errno == EINTR);
    pid_ = -1;
    return ended < 0 ? -1 : status;
}

void SignalReady() {
    const char* fd = std::getenv(kReadyVariable);
    if (!fd) return;
    const int ready = std::atoi(fd);
    const char byte = 1;
    while (write(ready, &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready);
}

}  // namespace vqtest
