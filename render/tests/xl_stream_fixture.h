// Test helpers for the PCL XL writer: a stream made as a job makes one (an output channel, the
// document's page-transform memory, a forgotten state cache), whose channel writes into a file
// standing for memory or into a spool job, and the writer's bytes read back as decoded operator
// lines.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "render/output/output_channel.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_stream.h"
#include "render_fixture.h"
#include "tools/xldump/xl_decoder.h"

using Lines = std::vector<std::string>;

// Gives a stream the channel and page-transform memory a job gives it, and frees them again.
class StreamParts {
  public:
    explicit StreamParts(XlStream* xl) : xl_(xl) {
        xl_->output = Out_CreateChannel(nullptr);
        xl_->ctmState = Gfx_CreateCtmState(xl_);
        Xl_InvalidateStateCache(xl_);
    }
    ~StreamParts() {
        Gfx_FreeCtmState(xl_->ctmState);
        Out_DestroyChannel(xl_->output);
        xl_->ctmState = nullptr;
        xl_->output = nullptr;
    }
    StreamParts(const StreamParts&) = delete;
    StreamParts& operator=(const StreamParts&) = delete;

  private:
    XlStream* xl_;
};

// A printer machine with a stream whose bytes land in a file ("memory", the default) or in the
// primary spool job, and readers of what the writer produced.
class XlWriterTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // Made on the test's machine, after the layer's reset.
        xl_ = OpenStream();
        parts_ = std::make_unique<StreamParts>(xl_);
        // File output starts from the printer mode, as in the pipeline.
        ASSERT_EQ(Out_OpenOnPrinter(channel(), printer_), 0);
        ASSERT_EQ(Out_BeginFileOutput(channel(), u"C:\\xl.bin", nullptr, TRUE), 0);
    }

    void TearDown() override {
        parts_.reset();
        CloseStream();
        PrinterTest::TearDown();
    }

    // Where the stream under test lives: the fixture's own, or the Pdev of a fixture that draws.
    virtual XlStream* OpenStream() { return &stream_; }
    virtual void CloseStream() {}

    XlStream* xl() const { return xl_; }
    OutputChannel* channel() const { return xl_->output; }
    XlStateCache& cache() const { return xl_->state; }

    // Sends the bytes to the primary spool job instead; called before anything is written.
    void UseSpoolJob() {
        ASSERT_EQ(Out_EndFileOutput(channel(), nullptr), 0);
        StartPrimaryJob();
        spool_ = true;
        taken_ = 0;
    }

    // Every byte written so far.
    std::vector<BYTE> Bytes() const {
        EXPECT_EQ(Out_Flush(channel()), 0);
        if (spool_) return JobBytes(Jobs().at(0).id);
        std::string s = ReadDriveFile("xl.bin");
        return std::vector<BYTE>(s.begin(), s.end());
    }

    // The bytes written since the last Take.
    std::vector<BYTE> TakeBytes() {
        std::vector<BYTE> all = Bytes();
        std::vector<BYTE> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
        taken_ = all.size();
        return fresh;
    }

    // The operators written since the last Take, decoded as a fragment, one line each.
    Lines Take() {
        std::vector<BYTE> fresh = TakeBytes();
        XldStream stream;
        XldError error;
        if (Xld_Decode(fresh.data(), fresh.size(), XldMode::Fragment, &stream, &error) != 0)
            ADD_FAILURE() << "undecodable bytes: " << error.message << " at " << error.offset;
        return Xld_FormatOperators(stream.operators);
    }

    bool spool_ = false;
    std::size_t taken_ = 0;

  private:
    XlStream stream_{};
    XlStream* xl_ = nullptr;
    std::unique_ptr<StreamParts> parts_;
};

// A channel whose destination refuses bytes (a spool handle without a started job) and whose
// buffer has room for exactly `room` more bytes: the write that overflows it fails.
inline void FailAfter(OutputChannel* channel, HANDLE printerWithoutJob, DWORD room) {
    Out_SetMode(channel, kOutClosed);
    Out_OpenOnPrinter(channel, printerWithoutJob);
    channel->fill = kOutBufferSize - room;
}
