// The log from many threads at once: every line arrives whole in the file, none lost, while
// other threads change the settings through "All" and make new sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine_test.h"
#include "pmc_log.h"

namespace {

namespace L = NPmcLogging;

// Four writer threads log through one shared file sink while a fifth thread changes the "All"
// session and creates new sessions. The file is then read back, and its line count and line shape
// show whether anything was lost or torn. The manager comes from a global accessor, so the test
// resets it at its start and the fixture again at its end, before the base class tears down.
class PmcLogThreads : public MachineTest {
  protected:
    void TearDown() override {
        pmc_get_log_manager()->reset();
        MachineTest::TearDown();
    }
};

TEST_F(PmcLogThreads, LinesFromManyThreadsArriveWhole) {
    std::filesystem::create_directories(Root() + "/c/Temp");
    IPmcLogManager* manager = pmc_get_log_manager();
    manager->reset();
    void* out = nullptr;
    ASSERT_EQ(manager->get_sink(L::kKindFile, "shared")->query_interface(L::kIdFileSink, &out),
              NPmcResult::kSuccess);
    auto* file = static_cast<IPmcLogFileSink*>(out);
    file->set_path("C:\\Temp\\threads.log");
    IPmcLogSession* all = pmc_get_log_session("All");
    all->set_header(0);
    all->set_level(L::kAll);
    all->add_sink(file);

    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    // Four writers and the changer make five arrivals. None goes on before the last arrives, so
    // the writes and the changes overlap.
    std::latch go(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable t is copied because it changes while the threads run. The rest is by
        // reference, which holds because all threads are joined before these locals go.
        threads.emplace_back([&, t] {
            const std::string name = "writer" + std::to_string(t);
            go.arrive_and_wait();
            for (int i = 0; i < kLines; ++i)
                pmc_log_write(name.c_str(), L::kInfo, "%d-%d-%s", t, i, "payload");
        });
    }
    std::thread changer([&] {
        go.arrive_and_wait();
        for (int i = 0; i < 50; ++i) {
            all->set_indent(0);
            pmc_get_log_session(("other" + std::to_string(i)).c_str());
        }
    });
    for (auto& thread : threads)
        thread.join();
    changer.join();

    std::istringstream lines(ReadDriveFile("Temp/threads.log"));
    std::string line;
    int count = 0;
    // getline removes the "\n" but leaves the "\r", so a whole line reads "2-17-payload\r".
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.back(), '\r');
        EXPECT_NE(line.find("-payload\r"), std::string::npos) << line;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
