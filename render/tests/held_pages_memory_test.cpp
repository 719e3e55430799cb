// The page store keeps held pages on disk: a reversed job of 2,000 pages, each carrying 10 KB
// of drawing, needs hardly more of the renderer's memory than one of 20 pages, though 20 MB
// pass through the store. Each job runs in a child process of its own, whose peak resident
// size is measured from the moment it starts.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "job_pdev.h"
#include "render/document/job_lifecycle.h"
#include "render/job/job_output.h"

#if defined(__SANITIZE_ADDRESS__)
#define VQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// A value of /proc/self/status in kB; -1 when missing.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::stol(line.substr(length));
    return -1;
}

class HeldPagesMemory : public JobPdevTest {
  protected:
    bool RunJob(int pages) {
        const std::vector<BYTE> drawing(10 * 1024, 0x41);
        if (!StartDocument()) return false;
        for (int i = 0; i < pages; ++i) {
            if (!Rdr_StartPage(&surface_) || Rdr_EnsurePageStarted(pdev_) != 0) return false;
            if (Rdr_WriteJobBytes(pdev_, static_cast<DWORD>(drawing.size()), drawing.data()) != 0)
                return false;
            if (!Rdr_SendPage(&surface_)) return false;
        }
        return EndDocument();
    }

    // The growth of the peak resident size over the job, in kB; -1 when the job failed.
    long PeakGrowthKb(int pages) {
        int pipe_[2];
        if (pipe(pipe_) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            const long start = StatusKb("VmRSS:");
            const long growth = RunJob(pages) ? StatusKb("VmHWM:") - start : -1;
            const bool sent = write(pipe_[1], &growth, sizeof growth) == sizeof growth;
            _exit(sent ? 0 : 1);
        }
        close(pipe_[1]);
        long growth = -1;
        if (read(pipe_[0], &growth, sizeof growth) != sizeof growth) growth = -1;
        close(pipe_[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return growth;
    }
};

TEST_F(HeldPagesMemory, TwoThousandHeldPagesNeedNoMoreMemoryThanTwenty) {
#ifdef VQ_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident: no measure of the store";
#endif
    SetNumber(setting::kReverseOrder, 1);
    const long few = PeakGrowthKb(20);
    const long many = PeakGrowthKb(2000);
    std::printf("peak memory growth of a reversed job: 20 pages %ld kB, 2000 pages %ld kB\n", few,
                many);
    RecordProperty("peak_kb_20_pages", static_cast<int>(few));
    RecordProperty("peak_kb_2000_pages", static_cast<int>(many));
    ASSERT_GE(few, 0);
    ASSERT_GE(many, 0);
    // 20 MB went through the store; what stays in memory per page is its record and offset
    // entry (128 bytes) and its job-information record.
    EXPECT_LT(many, few + 2048);
}

}  // namespace
