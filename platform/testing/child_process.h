// A second process of the running test program, started on a machine root to run one of its
// tests, with a pipe by which it tells the parent that it has reached the point the parent
// waits for: the parent blocks reading the pipe instead of polling for a sign of the child.
#pragma once

#include <sys/types.h>

#include <string>

namespace vqtest {

class ChildTest {
  public:
    // Starts this program again with VQ_MACHINE_ROOT=`root` and `marker`=1 in its environment,
    // running only the test `name` ("Suite.Test"), its standard output discarded.
    ChildTest(const std::string& root, const char* marker, const std::string& name);
    ~ChildTest();
    ChildTest(const ChildTest&) = delete;
    ChildTest& operator=(const ChildTest&) = delete;

    bool started() const { return pid_ > 0; }
    // Blocks until the child says it is ready (true) or ends without saying so (false).
    bool WaitReady();
    // Blocks until the child ends; its status as waitpid gives it, -1 when it was not started.
    int WaitEnd();

  private:
    pid_t pid_ = -1;
    int ready_ = -1;  // the pipe's read end
};

// In a child started so: tells the parent it is ready. Nothing elsewhere.
void SignalReady();

}  // namespace vqtest
