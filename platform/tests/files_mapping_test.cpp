// File mapping: views of a file's bytes, the refusal of an empty file, the access and alignment
// rules, a mapped file's protection against cutting and deletion, and named shared memory.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <windows.h>

#include "machine_test.h"

namespace {

// Each test starts from two files on the C: drive folder of the fixture's root: one with 21 known
// bytes and one with none. The base SetUp has to run first, because the paths are built from
// Root().
class FileMapping : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Model");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(Root() + "/c/Model/vq.dat", std::ios::binary) << kContent;
        std::ofstream(Root() + "/c/Model/empty.dat", std::ios::binary);
    }
    // Holds no zero byte, so strlen gives the full length: 7 letters, 3 control bytes and 11
    // characters of text make 21.
    static constexpr const char* kContent = "VQMODEL\x01\x02\x03 model data";
};

// Failure comes back as INVALID_HANDLE_VALUE, not null. The default share mode admits other
// readers only, so a test that also wants a writer or a delete on the same file must pass a wider
// one.
HANDLE OpenRead(const WCHAR* name, DWORD share = FILE_SHARE_READ) {
    return CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(FileMapping, AViewShowsTheFileBytes) {
    // The file was written as vq.dat, so this open also relies on names matching without regard to
    // case.
    HANDLE file = OpenRead(u"C:\\Model\\VQ.DAT");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD size = GetFileSize(file, nullptr);
    ASSERT_EQ(size, strlen(kContent));
    // A stale value is planted so that the check below proves a successful creation resets the
    // last error to 0. Callers depend on that to tell a new section from an existing one.
    SetLastError(123);
    // A size of 0, 0 takes the file's current length, here 21 bytes.
    HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The view outlives both handles: the section keeps the file and the view the section.
    CloseHandle(file);
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    CloseHandle(section);
    EXPECT_EQ(std::memcmp(view, kContent, size), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address stopped being a view with the first call, so a second unmap must fail rather
    // than pass silently.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(FileMapping, RefusalsAnswerWindowsErrors) {
    HANDLE empty = OpenRead(u"C:\\Model\\empty.dat");
    EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(empty);

    HANDLE file = OpenRead(u"C:\\Model\\vq.dat");
    // 4096 bytes exceed the 21 in the file, and a read-only section cannot grow the file to fit.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 4096, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(CreateFileMappingW(file, nullptr, 0x40, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // 4096 is a whole page but not a multiple of the 64 KB allocation granularity. The offset also
    // lies past the 21 bytes, so this fixes that alignment is the error reported.
    EXPECT_EQ(MapViewOfFile(section, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // The offset is fine here, but 1,048,576 bytes are asked of a 21-byte section.
    EXPECT_EQ(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 1 << 20), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The handle is open and valid but names a file, not a section.
    EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Both handles go before the next open: the file handle shares reading only and would block a
    // writer.
    CloseHandle(section);
    CloseHandle(file);

    HANDLE writer = CreateFileW(u"C:\\Model\\vq.dat", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // Even a read-only section needs read access on the file handle, and this one has write access
    // alone.
    EXPECT_EQ(CreateFileMappingW(writer, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writer);
}

TEST_F(FileMapping, AMappedFileCannotBeCutOrDeleted) {
    // Sharing everything keeps this handle from causing a sharing violation, so the refusals below
    // come from the mapping itself.
    HANDLE file =
        OpenRead(u"C:\\Model\\vq.dat", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(section, nullptr);
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);

    // Opening for writing is allowed while the file is mapped; only shortening it is refused.
    HANDLE writer =
        CreateFileW(u"C:\\Model\\vq.dat", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SetEndOfFile(writer));  // at position 0: would cut the mapped bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
    // This handle does not share deletion, so left open it could make DeleteFileW fail for a
    // different reason than the mapping.
    CloseHandle(writer);
    EXPECT_EQ(
        CreateFileW(u"C:\\Model\\vq.dat", GENERIC_WRITE, 7, nullptr, TRUNCATE_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
    EXPECT_FALSE(DeleteFileW(u"C:\\Model\\vq.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(std::memcmp(view, kContent, strlen(kContent)), 0);

    // Once view and section are gone the delete succeeds, although the file handle is still open,
    // because that handle shares deletion.
    UnmapViewOfFile(view);
    CloseHandle(section);
    EXPECT_TRUE(DeleteFileW(u"C:\\Model\\vq.dat"));
    CloseHandle(file);
}

TEST_F(FileMapping, NamedSharedMemoryIsOneSectionPerName) {
    SetLastError(123);
    // INVALID_HANDLE_VALUE asks for memory with no file behind it, so the size must be given.
    HANDLE created = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                        u"Local\\VqJobs");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* writerView = static_cast<char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(writerView, nullptr);
    std::strcpy(writerView, "job 42");

    // The name lacks the Local prefix and differs in case, yet must reach the same section.
    HANDLE opened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"vqjobs");
    ASSERT_NE(opened, nullptr);
    const auto* readerView =
        static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(readerView, nullptr);
    // Different addresses show that the matching text comes from shared memory and not from one
    // view handed out twice.
    EXPECT_NE(static_cast<const void*>(readerView), writerView);
    EXPECT_STREQ(readerView, "job 42");
    // A handle opened for reading maps no writable view.
    EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Creating under a taken name still returns a usable handle; only the last error tells that
    // the section existed. The larger size does not make the call fail.
    HANDLE again =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, u"VQJOBS");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* thirdView = static_cast<char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 4096));
    ASSERT_NE(thirdView, nullptr);
    // Index 5 is the last digit, so "job 42" turns into "job 47" in the reader's older view as
    // well.
    thirdView[5] = '7';
    EXPECT_STREQ(readerView, "job 47");

    // All three views and all three handles must be released, since one left over would keep the
    // name alive for the open below.
    for (const void* view :
         {static_cast<const void*>(writerView), static_cast<const void*>(readerView),
          static_cast<const void*>(thirdView)})
        EXPECT_TRUE(UnmapViewOfFile(view));
    for (HANDLE h : {created, opened, again})
        EXPECT_TRUE(CloseHandle(h));
    // The name goes with the section's last handle and view.
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"VqJobs"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // With no file there is no length to fall back on, so a size of 0 is an error here, unlike for
    // a file section.
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, u"Zero"),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
