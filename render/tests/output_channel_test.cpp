// The output channel as the spooler and the disk see it: the bytes of a job in order, buffering
// and write-through, mode changes, file output, closing, and the user's boxes.
#include "render/pipeline/output_channel.h"

#include <numeric>
#include <random>

#include "render_fixture.h"

namespace {

struct ChannelDelete {
    void operator()(OutputChannel* channel) const { Out_DestroyChannel(channel); }
};
using Channel = std::unique_ptr<OutputChannel, ChannelDelete>;

std::vector<BYTE> Pattern(size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 7 + i / 251);
    return bytes;
}

class OutputChannelTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        StartPrimaryJob();
        channel_.reset(Out_CreateChannel(nullptr));
        ASSERT_TRUE(channel_);
    }
    void TearDown() override {
        channel_.reset();
        PrinterTest::TearDown();
    }
    Channel channel_;
};

TEST_F(OutputChannelTest, JobBytesArriveInOrderForAnyMixOfWriteSizes) {
    ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    std::mt19937 random(24);
    std::vector<size_t> sizes = {1, 2047, 1, 2048, 2049, 0, 16, 1500000, 3, 4096, 2048};
    for (int i = 0; i < 200; ++i)
        sizes.push_back(random() % (i % 10 == 0 ? 9000 : 17));
    std::vector<BYTE> expected;
    for (size_t size : sizes) {
        std::vector<BYTE> bytes = Pattern(size, static_cast<BYTE>(expected.size()));
        ASSERT_EQ(Out_Write(channel_.get(), static_cast<DWORD>(size), bytes.data()),
                  static_cast<LONG>(size));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(Out_Close(channel_.get()), 0);
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(JobBytes(jobs[0].id), expected);
}

}  // namespace
