// A Pdev for tests of the drawing code, which takes the whole Pdev: made as the pipeline makes
// one (zero-filled in a private heap, signatures at both ends) with a page of a running job open,
// so drawing goes straight into its stream. The stream's channel and page transform are the
// fixture's to give.
#pragma once

#include <windows.h>

#include "render/device/pdev.h"

class TestPdev {
  public:
    TestPdev() {
        heap_ = HeapCreate(0, 8192, 0);
        pdev_ = static_cast<Pdev*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(Pdev)));
        pdev_->signature = pdev_->signatureEnd = kPdevSignature;
        pdev_->heap = heap_;
        pdev_->jobState.jobFlags =
            kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen | kJobLogicalPageOpen;
    }
    ~TestPdev() { HeapDestroy(heap_); }
    TestPdev(const TestPdev&) = delete;
    TestPdev& operator=(const TestPdev&) = delete;

    Pdev* get() const { return pdev_; }

  private:
    HANDLE heap_ = nullptr;
    Pdev* pdev_ = nullptr;
};
