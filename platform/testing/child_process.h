// A second process for the tests that need one: this test program started again to run one of
// its tests alone, on the same machine root. The child tells the parent through a pipe (its
// descriptor 3) and waits for the parent on its standard input, so neither side polls or sleeps.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
  public:
    // Starts the test `test` ("Suite.Name") of this program with VQ_MACHINE_ROOT set to `root`
    // and VQ_TEST_CHILD set to `mode`, which the child reads with TestChildMode().
    ChildProcess(const std::string& test, const std::string& root, const std::string& mode = "1");
    // Kills a child that still runs, and collects it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The next line the child told, without its newline; empty when the child ended first.
    std::string ReadLine();
    // Ends the child's wait for the parent.
    void Release();
    // Kills the child at once, as a crash or `kill -9` would, and collects it.
    void Kill();
    // Ends the child's wait for the parent and waits for the child to end; its status as
    // waitpid gives it, -1 when it was not started.
    int Wait();
    // Waits for the child to end; true when it ran to the end and passed.
    bool Passed();

  private:
    pid_t pid_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
    int status_ = -1;
    std::string pending_;
};

// In the child: the mode its parent started it with; empty in a run that is no child, where the
// test skips.
std::string TestChildMode();
// The machine root the parent gave.
std::string TestChildRoot();
// Tells the parent one line.
void TellParent(const std::string& line);
// Waits until the parent releases the child (or ends).
void WaitForParent();

// What a program started by RunProgram did.
struct ProgramRun {
    int status = -1;   // the exit status; -1 when the program did not end normally
    long peakKiB = 0;  // its largest resident size, as the kernel counted it
    std::string out, err;
};
// Runs `args` (the program's path first) as a process of its own on the machine root `root`,
// its standard input from `inputFile` (empty: this process's own), its output and errors kept
// in files of the root, and waits for it to end.
ProgramRun RunProgram(std::vector<std::string> args, const std::string& root,
                      const std::string& inputFile = std::string());
// Runs `program` with `args` as RunProgram does, its standard input the text `input`, kept in
// the root's in.txt (an empty text is an empty input, never this process's own).
ProgramRun RunProgramWithInput(const char* program, std::vector<std::string> args,
                               const std::string& root, const std::string& input);
