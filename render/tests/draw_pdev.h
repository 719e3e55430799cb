// A Pdev for tests of the drawing code, which takes the whole Pdev: made as the pipeline makes
// one (zero-filled in a private heap, signatures at both ends) with a page of a running job open,
// so drawing goes straight into its stream. The stream's channel and page transform are the
// fixture's to give.
#pragma once

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "plat/library.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_queue.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "render/draw/paths.h"
#include "render/font/soft_fonts.h"
#include "render/text/text_output.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "xl_stream_fixture.h"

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

// Queues a 2 x 1 RGB image of the given blue, green, red bytes, unclipped, drawn at `at`; 0 as
// the queue answers.
inline int QueueTwoPixelImage(ImageQueue* queue, const BYTE (&bgr)[6], RECTL at) {
    HGLOBAL handle = GlobalAlloc(GPTR, sizeof bgr);
    BYTE* pixels = static_cast<BYTE*>(handle);
    std::memcpy(pixels, bgr, sizeof bgr);
    ClipRecord clip{};
    clip.dComplexity = DC_TRIVIAL;
    ImageDescriptor d{};
    d.width = 2;
    d.height = 1;
    d.format = kImageRgb;
    d.bitsPerComponent = 8;
    d.imageBytes = sizeof bgr;
    d.destinationWidth = static_cast<DWORD>(at.right - at.left);
    d.destinationHeight = static_cast<DWORD>(at.bottom - at.top);
    return Gfx_QueueImage(queue, &clip, &at, &d, &pixels, &handle);
}

// A stream over a Pdev of a running job, with the renderer installed and bound as vqddm's host,
// the printer's settings at 600 dpi, the colour engine, the page colour check and the image
// queue open: what the drawing and image code needs of a Pdev.
class PdevDrawTest : public XlWriterTest {
  protected:
    XlStream* OpenStream() override {
        pdev_ = std::make_unique<TestPdev>();
        return &pdev_->get()->xl;
    }
    void CloseStream() override { pdev_.reset(); }
    Pdev* pdev() const { return pdev_->get(); }

    void SetUp() override {
        XlWriterTest::SetUp();
        Sys_InitAllLocks();
        DWORD error = 0;
        const std::u16string folder(plat::kDriverFolder);
        ASSERT_TRUE(plat::InstallModule(VQRENDER_FILE, folder + u"vqrender.dll", &error)) << error;
        ASSERT_TRUE(plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error)) << error;
        own_ =
            LoadLibraryExW((folder + u"vqrender.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(own_, nullptr);
        Sys_SetModuleHandle(own_);
        ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
        record_.assign(kPrinterDataRecordSize, 0);
        pdev()->printerData = record_.data();
        ASSERT_EQ(Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, setting::kPrintQuality,
                                   kDdmInt16, 2, 600),
                  0);
        ASSERT_EQ(Clr_Open(&pdev()->colourEngine, pdev()->settings, nullptr, printer_), 0);
        ASSERT_EQ(Clr_CreatePageColourCheck(&pdev()->pageColourCheck), 0);
        ASSERT_EQ(Gfx_CreateImageQueue(&pdev()->imageQueue), 0);
        Gfx_ResetPathCache(pdev());
    }
    void TearDown() override {
        if (pdev_) {
            Clr_Close(&pdev()->colourEngine);
            Clr_FreePageColourCheck(&pdev()->pageColourCheck);
            Gfx_FreeImageQueue(&pdev()->imageQueue);
            Fnt_FreeSoftFonts(Rdr_SoftFontsOf(pdev()));  // as the Pdev's end does
        }
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        XlWriterTest::TearDown();
    }

    std::unique_ptr<TestPdev> pdev_;
    HMODULE own_ = nullptr;
    std::vector<BYTE> record_;
};
