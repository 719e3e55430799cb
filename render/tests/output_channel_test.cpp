// The output channel as the spooler and the disk see it: the bytes of a job in order, buffering
// and write-through, mode changes, file output, closing, and the user's boxes.
#include "render/output/output_channel.h"

#include <numeric>
#include <random>

#include "file_size_limit.h"
#include "plat/clock.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "render_fixture.h"

namespace {

// Lets unique_ptr give a channel back through Out_DestroyChannel instead of delete. unique_ptr
// does not call it for an empty pointer, so resetting a channel that is already gone does nothing.
struct ChannelDelete {
    void operator()(OutputChannel* channel) const { Out_DestroyChannel(channel); }
};
using Channel = std::unique_ptr<OutputChannel, ChannelDelete>;

// The bytes climb by 7, which alone would repeat after 256 bytes, so one more is added for each
// 251 bytes passed. With seed 0, byte 0 is 0 while byte 256 is 1792 + 1, cut down to 1. Data that
// slipped by 256 bytes therefore still fails a comparison.
std::vector<BYTE> Pattern(size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 7 + i / 251);
    return bytes;
}

// Gives each test a running primary job on printer_ and a channel that is still closed and has no
// resource module. A test opens the channel itself, on the primary job with Out_OpenOnPrinter or
// on a separate job with Out_OpenRawJob. Tests that look at message texts replace the channel with
// one that has resources.
class OutputChannelTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        StartPrimaryJob();
        channel_.reset(Out_CreateChannel(nullptr));
        ASSERT_TRUE(channel_);
    }
    void TearDown() override {
        // The channel goes first, while the printer and the job it may still be attached to exist.
        // The base teardown must come after it.
        channel_.reset();
        PrinterTest::TearDown();
    }
    Channel channel_;
};

TEST_F(OutputChannelTest, JobBytesArriveInOrderForAnyMixOfWriteSizes) {
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    // A fixed seed makes std::mt19937 give the same sizes in each run, so a failure can be
    // repeated.
    std::mt19937 random(24);
    // The buffer holds 2048 bytes, so these sizes lie just below, at and just above it. The 0 must
    // leave the stream as it is, and 1500000 is far too large to be buffered.
    std::vector<size_t> sizes = {1, 2047, 1, 2048, 2049, 0, 16, 1500000, 3, 4096, 2048};
    for (int i = 0; i < 200; ++i)
        sizes.push_back(random() % (i % 10 == 0 ? 9000 : 17));
    std::vector<BYTE> expected;
    for (size_t size : sizes) {
        // The seed is the low byte of the stream position, so writes of equal size usually differ
        // and a swapped pair would be noticed.
        std::vector<BYTE> bytes = Pattern(size, static_cast<BYTE>(expected.size()));
        ASSERT_EQ(Out_Write(channel_.get(), static_cast<DWORD>(size), bytes.data()),
                  static_cast<LONG>(size));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    // The last small writes may still be in the buffer. Closing sends them, and the job is
    // compared only after that.
    EXPECT_EQ(Out_Close(channel_.get()), 0);
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(JobBytes(jobs[0].id), expected);
}

TEST_F(OutputChannelTest, SmallWritesWaitInTheBufferLargeOnesGoThrough) {
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    const DWORD job = Jobs()[0].id;
    std::vector<BYTE> first = Pattern(2000, 1);
    std::vector<BYTE> second = Pattern(48, 2);
    ASSERT_EQ(Out_Write(channel_.get(), 2000, first.data()), 2000);
    ASSERT_EQ(Out_Write(channel_.get(), 48, second.data()), 48);
    // 2000 + 48 fills the buffer to its last byte. A full buffer is not sent on its own account:
    // the bytes wait until a later write needs room.
    EXPECT_EQ(channel_->fill, 2048u);
    EXPECT_TRUE(JobBytes(job).empty());

    const BYTE one = 0x77;
    // With no room left, the 2048 waiting bytes go out first and this byte follows them directly.
    // That is why the fill ends at 0 and not at 1.
    ASSERT_EQ(Out_Write(channel_.get(), 1, &one), 1);
    EXPECT_EQ(channel_->fill, 0u);
    std::vector<BYTE> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back(one);
    EXPECT_EQ(JobBytes(job), expected);

    // A write larger than the room left is never buffered, whatever the fill.
    ASSERT_EQ(Out_Write(channel_.get(), 10, first.data()), 10);
    std::vector<BYTE> large = Pattern(5000, 3);
    ASSERT_EQ(Out_Write(channel_.get(), 5000, large.data()), 5000);
    EXPECT_EQ(channel_->fill, 0u);
    // The 10 waiting bytes must leave before the 5000, so the job now holds 2049 + 10 + 5000 =
    // 7059 bytes.
    EXPECT_EQ(JobBytes(job).size(), expected.size() + 5010);
}

// A write that gives up room in front of its bytes carries the buffered bytes with it when they
// fit there, and is an ordinary write when they do not or when it fits the buffer itself.
TEST_F(OutputChannelTest, AWriteWithRoomBeforeItTakesTheBufferedBytesAlong) {
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    const DWORD job = Jobs()[0].id;
    // room counts the bytes directly in front of the data that the callee may overwrite. 64
    // against 65 buffered bytes tests the border, and the last case needs only 20 + 100 bytes,
    // which the buffer can take.
    struct Case {
        const char* name;
        DWORD buffered, length, room;
    };
    const Case cases[] = {
        {"buffered bytes fit the room", 20, 30000, 64},
        {"buffered bytes fill the room exactly", 64, 30000, 64},
        {"more buffered bytes than room", 65, 30000, 64},
        {"nothing buffered", 0, 30000, 64},
        {"a write the buffer takes", 20, 100, 64},
    };
    std::vector<BYTE> expected;
    for (const Case& c : cases) {
        const std::vector<BYTE> head = Pattern(c.buffered, 9);
        ASSERT_EQ(Out_Write(channel_.get(), c.buffered, head.data()),
                  static_cast<LONG>(c.buffered));
        // The room is filled with 0xEE so that filler sent along by mistake would appear in the
        // job. The data starts right behind it, at block.data() + c.room.
        std::vector<BYTE> block(c.room, 0xEE);
        const std::vector<BYTE> data = Pattern(c.length, 4);
        block.insert(block.end(), data.begin(), data.end());
        ASSERT_EQ(Out_WriteAfterRoom(channel_.get(), c.length, block.data() + c.room, c.room),
                  static_cast<LONG>(c.length))
            << c.name;
        expected.insert(expected.end(), head.begin(), head.end());
        expected.insert(expected.end(), data.begin(), data.end());
        // The last case leaves its bytes in the buffer, so the job is complete only after a flush.
        // It also starts each case with an empty buffer, so that c.buffered is the true fill.
        ASSERT_EQ(Out_Flush(channel_.get()), 0);
        ASSERT_EQ(JobBytes(job), expected) << c.name;
    }
}

TEST_F(OutputChannelTest, WritesOfNothingToNowhereOrFromNowhere) {
    const BYTE byte = 1;
    EXPECT_EQ(Out_Write(nullptr, 1, &byte), -1);
    // A length of 0 succeeds before the mode or the pointer matters: it returns 0 on this closed
    // channel, and again below on an open one, with a null pointer both times.
    EXPECT_EQ(Out_Write(channel_.get(), 0, nullptr), 0);
    EXPECT_EQ(Out_Write(channel_.get(), 1, &byte), -1);  // closed
    EXPECT_EQ(Out_Flush(channel_.get()), -1);
    EXPECT_EQ(Out_HasSpoolJob(channel_.get()), 0);
    // A failed open must leave the channel closed, so that the open below starts from a clean
    // state.
    EXPECT_EQ(Out_OpenOnPrinter(channel_.get(), nullptr), -1);
    EXPECT_EQ(channel_->mode, kOutClosed);

    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    EXPECT_EQ(Out_HasSpoolJob(channel_.get()), 1);
    EXPECT_EQ(Out_Write(channel_.get(), 1, nullptr), -1);
    EXPECT_EQ(Out_Write(channel_.get(), 0, nullptr), 0);
    EXPECT_EQ(Out_Flush(channel_.get()), 0);  // empty
    EXPECT_EQ(Out_Close(channel_.get()), 0);
    EXPECT_EQ(Out_Close(channel_.get()), -1);  // no spool job held any more
    EXPECT_EQ(Out_DestroyChannel(nullptr), -1);
}

// Bytes after a hole would be read as other operators than the ones written: once a write
// failed, every later write and flush fails too, until the channel is opened on a job again.
TEST_F(OutputChannelTest, AFailedSpoolWriteLeavesTheChannelFailed) {
    ASSERT_EQ(Out_OpenRawJob(channel_.get(), printer_, u"Full disk"), 0);
    // 2000000 bytes cannot be buffered, so the write reaches the disk at once and its failure is
    // returned by this very call, not by a later flush.
    std::vector<BYTE> bytes = Pattern(2000000, 5);
    {
        // The limit object lives only in this block. The writes after it must fail because the
        // channel remembers the failure, not because the disk is still full.
        FileSizeLimit full(1500000);
        EXPECT_EQ(Out_Write(channel_.get(), 2000000, bytes.data()), -1);
    }
    EXPECT_EQ(channel_->mode, kOutPrinter);
    // 16 bytes would fit the buffer and 3000 would go through it, so both ways into the channel
    // are shown to be shut. The mode stays kOutPrinter: the failure is kept apart from it.
    EXPECT_EQ(Out_Write(channel_.get(), 16, bytes.data()), -1);
    EXPECT_EQ(Out_Write(channel_.get(), 3000, bytes.data()), -1);
    // A failed channel can still end its job, and the next open clears the failure.
    EXPECT_EQ(Out_CloseRawJob(channel_.get()), 0);
    ASSERT_EQ(Out_OpenRawJob(channel_.get(), printer_, u"Next"), 0);
    EXPECT_EQ(Out_Write(channel_.get(), 16, bytes.data()), 16);
    EXPECT_EQ(Out_Flush(channel_.get()), 0);
}

TEST_F(OutputChannelTest, ClosingARawJobEndsItClosingThePrimaryJobOnlyDetachesIt) {
    const BYTE bytes[] = "page";
    // This job runs beside the primary one begun in SetUp. The primary was started first, so it is
    // jobs[0] below and this one is jobs[1].
    ASSERT_EQ(Out_OpenRawJob(channel_.get(), printer_, u"Destination 1"), 0);
    ASSERT_EQ(Out_Write(channel_.get(), 4, bytes), 4);
    EXPECT_EQ(Out_CloseRawJob(channel_.get()), 0);
    EXPECT_EQ(channel_->mode, kOutClosed);
    EXPECT_EQ(Out_HasSpoolJob(channel_.get()), 0);

    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    ASSERT_EQ(Out_Write(channel_.get(), 4, bytes), 4);
    EXPECT_EQ(Out_Close(channel_.get()), 0);

    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].document, u"Primary");
    // Still spooling means that Out_Close sent the bytes but left the job open. The raw job, in
    // contrast, has status 0 and a counted page.
    EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    EXPECT_EQ(JobBytes(jobs[0].id), std::vector<BYTE>(bytes, bytes + 4));
    EXPECT_EQ(jobs[1].document, u"Destination 1");
    EXPECT_EQ(jobs[1].status, 0u);
    EXPECT_EQ(jobs[1].pages, 1u);
    EXPECT_EQ(JobBytes(jobs[1].id), std::vector<BYTE>(bytes, bytes + 4));
    // The primary handle is still the spooler's to use.
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer_, const_cast<BYTE*>(bytes), 4, &written));
}

TEST_F(OutputChannelTest, FileOutputAppendsAndReturnsToThePrinter) {
    WriteDriveFile("job.prn", "head:");
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    const BYTE before[] = "to printer;";
    // These 11 bytes are still buffered when file output begins. They must go to the job and not
    // to the file, which the JobBytes check after the close confirms.
    ASSERT_EQ(Out_Write(channel_.get(), 11, before), 11);
    DWORD position = 0;
    ASSERT_EQ(Out_BeginFileOutput(channel_.get(), u"C:\\job.prn", &position, FALSE), 0);
    // The position is where the appended output starts, here the 5 bytes of "head:".
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(channel_->mode, kOutFile);
    std::vector<BYTE> body = Pattern(3000, 7);
    ASSERT_EQ(Out_Write(channel_.get(), 5, reinterpret_cast<const BYTE*>("body;")), 5);
    ASSERT_EQ(Out_Write(channel_.get(), 3000, body.data()), 3000);
    ASSERT_EQ(Out_Write(channel_.get(), 4, reinterpret_cast<const BYTE*>("tail")), 4);
    DWORD size = 0;
    // "tail" is still in the buffer, so it has to be written before the size is taken: 5 + 5 +
    // 3000 + 4 = 3014 bytes.
    ASSERT_EQ(Out_EndFileOutput(channel_.get(), &size), 0);
    EXPECT_EQ(size, 5u + 5u + 3000u + 4u);
    EXPECT_EQ(channel_->mode, kOutPrinter);
    EXPECT_EQ(channel_->outputFile, INVALID_HANDLE_VALUE);
    std::string file = ReadDriveFile("job.prn");
    EXPECT_EQ(file.substr(0, 10), "head:body;");
    EXPECT_EQ(file.substr(file.size() - 4), "tail");
    ASSERT_EQ(Out_Close(channel_.get()), 0);
    EXPECT_EQ(JobBytes(Jobs()[0].id), std::vector<BYTE>(before, before + 11));

    EXPECT_EQ(Out_BeginFileOutput(channel_.get(), u"C:\\No Folder\\job.prn", nullptr, TRUE), -1);
    EXPECT_EQ(channel_->outputFile, INVALID_HANDLE_VALUE);
}

// A form file is made anew: a file of its name already there is kept and refused, never
// truncated.
TEST_F(OutputChannelTest, TheFormFileIsMadeAnewAndClosedWithTheChannel) {
    WriteDriveFile("form.frm", "an older form");
    EXPECT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\new.frm"), -1);  // only from the printer
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    EXPECT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\form.frm"), -1);
    EXPECT_EQ(ReadDriveFile("form.frm"), "an older form");
    EXPECT_EQ(channel_->mode, kOutPrinter);
    ASSERT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\new.frm"), 0);
    ASSERT_EQ(Out_Write(channel_.get(), 4, reinterpret_cast<const BYTE*>("FORM")), 4);
    // A form file is already open, so a second one is refused, and the first goes on to receive
    // "FORM" in full.
    EXPECT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\other.frm"), -1);

    // Closing from form mode writes the buffered bytes to the file, closes it and lets go of the
    // primary job, which stays open and has received nothing.
    EXPECT_EQ(Out_Close(channel_.get()), 0);
    EXPECT_EQ(ReadDriveFile("new.frm"), "FORM");
    EXPECT_EQ(channel_->outputFile, INVALID_HANDLE_VALUE);
    auto jobs = Jobs();
    EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    EXPECT_TRUE(JobBytes(jobs[0].id).empty());

    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    ASSERT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\second.frm"), 0);
    ASSERT_EQ(Out_Write(channel_.get(), 2, reinterpret_cast<const BYTE*>("F2")), 2);
    // The other way out of form mode: the file is completed in the same way, but the channel stays
    // attached to the job and can go on printing.
    EXPECT_EQ(Out_ReturnToPrinter(channel_.get()), 0);
    EXPECT_EQ(channel_->mode, kOutPrinter);
    EXPECT_EQ(ReadDriveFile("second.frm"), "F2");
}

TEST_F(OutputChannelTest, AShortFileWriteAsksTheUser) {
    // An active window is what lets the channel ask. Without one it gives up by itself, as the
    // next test shows.
    SetActiveWindow(plat::CreateTestWindow({}));
    channel_.reset(Out_CreateChannel(LoadResourceModule()));
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    ASSERT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\form.frm"), 0);
    channel_->messageId = kOutFormFileWriteTextId;
    std::vector<BYTE> bytes = Pattern(10000, 9);
    // The answers are used up in order, one for each box. 6000 of the 10000 bytes land, OK tries
    // the other 4000, and Cancel then makes the write return -1.
    plat::SetMessageBoxAnswers({IDOK, IDCANCEL});
    {
        FileSizeLimit full(6000);
        EXPECT_EQ(Out_Write(channel_.get(), 10000, bytes.data()), -1);
    }
    auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);  // OK tried again, Cancel gave up
    EXPECT_EQ(boxes[0].text, u"The form file cannot be written completely.");
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
    // The retry went on where the disk stopped, so nothing was written twice.
    EXPECT_EQ(ReadDriveFile("form.frm").size(), 6000u);

    // The lost bytes are not sent again, and nothing follows them.
    EXPECT_EQ(Out_Write(channel_.get(), 3, reinterpret_cast<const BYTE*>("end")), -1);
    EXPECT_EQ(ReadDriveFile("form.frm").size(), 6000u);
}

TEST_F(OutputChannelTest, WithNobodyToAnswerAShortFileWriteIsGivenUpAfterAFewTries) {
    // The test depends on there being no active window, so this is checked before anything else.
    ASSERT_EQ(GetActiveWindow(), nullptr);
    plat::UseVirtualClock({2024, 1, 1, 1, 9, 0, 0, 0});  // the pauses between tries pass at once
    channel_.reset(Out_CreateChannel(LoadResourceModule()));
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    ASSERT_EQ(Out_BeginFormFile(channel_.get(), u"C:\\form.frm"), 0);
    std::vector<BYTE> bytes = Pattern(10000, 9);
    // Should a box be shown after all, these answers end the retries instead of the test.
    plat::SetMessageBoxAnswers({IDOK, IDOK, IDCANCEL});
    {
        FileSizeLimit full(6000);
        EXPECT_EQ(Out_Write(channel_.get(), 10000, bytes.data()), -1);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(ReadDriveFile("form.frm").size(), 6000u);
    EXPECT_EQ(Out_Write(channel_.get(), 3, reinterpret_cast<const BYTE*>("end")), -1);
}

TEST_F(OutputChannelTest, FoldersAreMadeAlongThePathFromTheRoot) {
    EXPECT_EQ(Out_CreateFolderPath(nullptr, u"C:\\Forms\\A\\"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Forms/A"));
    EXPECT_EQ(Out_CreateFolderPath(nullptr, u"C:/Forms/B/C"), 0);  // the last part too
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Forms/B/C"));
    // The yen sign ends a folder of the walk; the file system keeps it as a character.
    EXPECT_EQ(Out_CreateFolderPath(nullptr, u"C:\\Forms\\D\u00A5E"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Forms/D"));
    // The literal is split because a hex escape takes as many hex digits as follow, and the E
    // would be read as part of it. C2 A5 is the yen sign in UTF-8.
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Forms/D\xC2\xA5"
                                                       "E"));
    // An empty path has no folder to make and counts as success, with no box.
    EXPECT_EQ(Out_CreateFolderPath(nullptr, u""), 0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(OutputChannelTest, AFolderThatCannotBeMadeAsksWhetherToGoOn) {
    HMODULE resources = LoadResourceModule();
    // A plain file holds the name Forms, so no folder can be made under it. OK and Cancel only
    // choose the result; neither makes the folder.
    WriteDriveFile("Forms", "a file where a folder should be");
    struct Case {
        const WCHAR* path;
        int answer;
        int result;
    } cases[] = {
        {u"C:\\Forms\\A\\B\\", IDOK, kFolderFailureContinue},
        {u"C:\\Forms\\A\\B\\", IDCANCEL, kFolderFailureStop},
        // Server and share are never made; the walk starts under them.
        {u"\\\\srv\\share\\x\\", IDCANCEL, kFolderFailureStop},
    };
    for (const Case& c : cases) {
        // Boxes are counted for each case alone, so those of the case before must go first.
        plat::ClearMessageBoxCalls();
        plat::SetMessageBoxAnswers({c.answer});
        EXPECT_EQ(Out_CreateFolderPath(resources, c.path), c.result) << plat::ToUtf8(c.path);
        auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u) << plat::ToUtf8(c.path);  // the walk stops at the first failure
        EXPECT_EQ(boxes[0].text, u"The folder for the print file cannot be created.");
        EXPECT_EQ(boxes[0].caption, u"Error");
        EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
    }
}

}  // namespace
