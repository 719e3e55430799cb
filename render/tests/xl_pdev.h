// Test helpers for the PCL XL writer: a Pdev made as the pipeline makes one (zero-filled in a
// private heap, signatures at both ends, an output channel, a fresh state cache), whose channel
// writes into a file standing for memory or into a spool job, and the writer's bytes read back
// as decoded operator lines.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "render/device/pdev.h"
#include "render/pipeline/output_channel.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"
#include "render_fixture.h"
#include "tools/xldump/xl_decoder.h"

using Lines = std::vector<std::string>;

// Owns the Pdev, its heap, its channel and its CtmState.
class TestPdev {
  public:
    TestPdev() {
        heap_ = HeapCreate(0, 8192, 0);
        pdev_ = static_cast<Pdev*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(Pdev)));
        pdev_->signature = pdev_->signatureEnd = kPdevSignature;
        pdev_->heap = heap_;
        pdev_->output = Out_CreateChannel(nullptr);
        pdev_->ctmState = Gfx_CreateCtmState(pdev_);
        Xl_InvalidateStateCache(pdev_);
        // A page of a running job is open: drawing goes straight into it.
        pdev_->jobState.jobFlags =
            kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen | kJobLogicalPageOpen;
    }
    ~TestPdev() {
        Gfx_FreeCtmState(pdev_->ctmState);
        Out_DestroyChannel(pdev_->output);
        HeapDestroy(heap_);
    }
    TestPdev(const TestPdev&) = delete;
    TestPdev& operator=(const TestPdev&) = delete;

    Pdev* get() const { return pdev_; }
    OutputChannel* channel() const { return pdev_->output; }

  private:
    HANDLE heap_ = nullptr;
    Pdev* pdev_ = nullptr;
};

// A printer machine with a Pdev whose bytes land in a file ("memory", the default) or in the
// primary spool job, and readers of what the writer produced.
class XlWriterTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // Made on the test's machine, after the layer's reset.
        pdev_ = std::make_unique<TestPdev>();
        // File output starts from the printer mode, as in the pipeline.
        ASSERT_EQ(Out_OpenOnPrinter(channel(), printer_), 0);
        ASSERT_EQ(Out_BeginFileOutput(channel(), u"C:\\xl.bin", nullptr, TRUE), 0);
    }

    void TearDown() override {
        pdev_.reset();
        PrinterTest::TearDown();
    }

    Pdev* pdev() const { return pdev_->get(); }
    OutputChannel* channel() const { return pdev_->channel(); }
    XlStateCache& cache() const { return pdev_->get()->xlState; }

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

    std::unique_ptr<TestPdev> pdev_;
    bool spool_ = false;
    std::size_t taken_ = 0;
};

// A channel whose destination refuses bytes (a spool handle without a started job) and whose
// buffer has room for exactly `room` more bytes: the write that overflows it fails.
inline void FailAfter(OutputChannel* channel, HANDLE printerWithoutJob, DWORD room) {
    Out_SetMode(channel, kOutClosed);
    Out_OpenOnPrinter(channel, printerWithoutJob);
    channel->fill = kOutBufferSize - room;
}
