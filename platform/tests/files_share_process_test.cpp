// Share modes between processes: a second process holds a file as a test asks, and this one
// opens, deletes and renames it beside it; once the holder is killed its claim is gone.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <windows.h>

#include "child_process.h"
#include "machine_test.h"
#include "plat/machine.h"

namespace {

constexpr const WCHAR* kShared = u"C:\\Data\\Shared.txt";

HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(kShared, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The second process's part: holds the file with the access and sharing its mode names
// ("<access>/<share>" in hexadecimal) until the parent releases it.
TEST(FileShareChild, Hold) {
    const std::string mode = TestChildMode();
    if (mode.empty()) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(TestChildRoot());
    const size_t slash = mode.find('/');
    const DWORD access = static_cast<DWORD>(std::stoul(mode.substr(0, slash), nullptr, 16));
    const DWORD share = static_cast<DWORD>(std::stoul(mode.substr(slash + 1), nullptr, 16));
    HANDLE held = Open(access, share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TellParent("held");
    WaitForParent();
    CloseHandle(held);
}

class FileShareAcrossProcesses : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Data");
        WriteDriveFile("Data/Shared.txt", "shared");
    }
    std::string Mode(DWORD access, DWORD share) {
        char mode[32];
        snprintf(mode, sizeof mode, "%x/%x", access, share);
        return mode;
    }
};

TEST_F(FileShareAcrossProcesses, OpensAreJudgedAgainstTheOtherProcesssOpens) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ,
                    SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
    struct Case {
        DWORD heldAccess, heldShare, access, share;
        bool opens;
    } cases[] = {
        {R | W, 0, R, SR | SW | SD, false},         // an exclusive holder lets no reader in
        {R | W, 0, W, SR | SW | SD, false},         // ... and no writer
        {R, SR, R, SR, true},                       // readers sharing reads
        {R, SR, W, SR, false},                      // read-share lets no writer in
        {R, SR, R, 0, false},                       // the opener must let the holder read
        {W, SR | SW, R | W, SR | SW, true},         // writers sharing reads and writes
        {R | W, 0, FILE_READ_ATTRIBUTES, 0, true},  // no data access: no sharing check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Mode(c.heldAccess, c.heldShare) + " held, " + Mode(c.access, c.share));
        ChildProcess holder("FileShareChild.Hold", Root(), Mode(c.heldAccess, c.heldShare));
        ASSERT_TRUE(holder.Started());
        ASSERT_EQ(holder.ReadLine(), "held");
        HANDLE opened = Open(c.access, c.share);
        EXPECT_EQ(opened != INVALID_HANDLE_VALUE, c.opens);
        if (opened == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(opened);
        }
        EXPECT_TRUE(holder.Passed());
    }
}

// A file held without sharing keeps its name and its bytes: no open replaces it, no delete or
// rename takes it away. Killed, the holder leaves no claim behind.
TEST_F(FileShareAcrossProcesses, AKilledHolderLeavesNoClaim) {
    ChildProcess holder("FileShareChild.Hold", Root(), Mode(GENERIC_READ | GENERIC_WRITE, 0));
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "held");
    EXPECT_EQ(Open(GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(kShared));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExW(kShared, u"C:\\Data\\Moved.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadDriveFile("Data/Shared.txt"), "shared");

    holder.Kill();
    HANDLE opened = Open(GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(opened, INVALID_HANDLE_VALUE);
    CloseHandle(opened);
    EXPECT_TRUE(DeleteFileW(kShared));
}

// A holder that shares deletion lets the name go, as on one machine's own handles.
TEST_F(FileShareAcrossProcesses, AHolderSharingDeletionLetsTheNameGo) {
    ChildProcess holder("FileShareChild.Hold", Root(),
                        Mode(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "held");
    EXPECT_TRUE(MoveFileExW(kShared, u"C:\\Data\\Moved.txt", 0));
    EXPECT_TRUE(DeleteFileW(u"C:\\Data\\Moved.txt"));
    EXPECT_TRUE(holder.Passed());
}

// Two processes opening the file at once, each sharing nothing: exactly one gets it, in every
// round. Each holds what it got until both have tried, and the two meet at a barrier in shared
// memory before the open so that their judging overlaps.
TEST_F(FileShareAcrossProcesses, OfTwoExclusiveOpensAtOnceExactlyOneGetsTheFile) {
    struct Shared {
        pthread_barrier_t before, after;
    };
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = static_cast<Shared*>(memory);
    pthread_barrierattr_t attr;
    pthread_barrierattr_init(&attr);
    pthread_barrierattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_barrier_init(&shared->before, &attr, 2);
    pthread_barrier_init(&shared->after, &attr, 2);
    const auto tryOnce = [&] {
        pthread_barrier_wait(&shared->before);
        HANDLE h = Open(GENERIC_READ | GENERIC_WRITE, 0);
        pthread_barrier_wait(&shared->after);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    };
    constexpr int kRounds = 200;
    int both = 0, neither = 0;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(tryOnce() ? 0 : 1);
        const bool parentGot = tryOnce();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const bool childGot = WEXITSTATUS(status) == 0;
        both += parentGot && childGot;
        neither += !parentGot && !childGot;
    }
    EXPECT_EQ(both, 0);
    EXPECT_EQ(neither, 0);
    munmap(memory, sizeof(Shared));
}

}  // namespace
