// The PDEV of the sample printer as GDI sees it: made only from a JobDevmode, answering GDIINFO
// and DEVINFO from the paper it decided, with its surface, its reset inside a running job, and
// nothing left behind when it is disabled or when any step of its creation fails.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "build_paths.h"
#include "ddm/shared/model_vocabulary.h"
#include "pdev_fixture.h"
#include "plat/engine.h"
#include "plat/heaps.h"
#include "render/ddi/ddi_work.h"
#include "render/ddi/device_info.h"
#include "render/device/job_options.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/paths.h"
#include "render/font/font_header_store.h"
#include "render/font/soft_fonts.h"
#include "render/job/job_stream.h"
#include "render/text/text_output.h"
#include "truetype_builder.h"

namespace {

// Every test here goes through Enable, which makes a PDEV, leaves its GDIINFO and DEVINFO in info_
// and devInfo_ and notes the handle in made_. Tests then read the Pdev itself through Of. A handle
// stays in made_ until Disable takes it out, and TearDown disables whatever is left, so a test
// that stops at a failed ASSERT still gives its PDEVs back.
class Pdevs : public PdevTest {
  protected:
    // The order matters: the PDEVs go first, while the engine device they were made with, the
    // dictionary binding and the printer still exist. The base TearDown then unbinds the
    // dictionary down to a count of zero and closes the printer.
    void TearDown() override {
        for (DHPDEV pdev : made_)
            Rdr_DisablePdev(pdev);
        if (device_) plat::DeleteEngineDevice(device_);
        PdevTest::TearDown();
    }

    // A PDEV of the fixture's JobDevmode (or of `devmode`), kept for the tear-down.
    DHPDEV Enable(DEVMODEW* devmode = nullptr) {
        // One engine device serves all PDEVs that Enable makes in a test. It is made on first use,
        // so a test that never calls Enable has none to delete.
        if (!device_) device_ = plat::CreateEngineDevice();
        // Both are cleared on each call so that values of an earlier PDEV cannot satisfy a later
        // check. They describe the latest Enable only, which matters in tests that hold two PDEVs.
        info_ = {};
        devInfo_ = {};
        HSURF patterns[HS_DDI_MAX];
        // The array starts out as non-null garbage, so the null check below shows that
        // Rdr_EnablePdev itself cleared each of the HS_DDI_MAX entries. The check runs only when a
        // PDEV was made.
        std::memset(patterns, 0xAB, sizeof patterns);
        DHPDEV pdev = Rdr_EnablePdev(devmode ? devmode : Devmode(), nullptr, HS_DDI_MAX, patterns,
                                     sizeof info_, reinterpret_cast<ULONG*>(&info_),
                                     sizeof devInfo_, &devInfo_, device_, nullptr, printer_);
        if (pdev) {
            made_.push_back(pdev);
            for (HSURF pattern : patterns)
                EXPECT_EQ(pattern, nullptr);
        }
        return pdev;
    }
    // Tests must disable a PDEV from Enable through this method. Calling Rdr_DisablePdev directly
    // would leave the handle in made_, and TearDown would disable it a second time.
    void Disable(DHPDEV pdev) {
        Rdr_DisablePdev(pdev);
        std::erase(made_, pdev);
    }
    // The handle given to GDI is the address of the Pdev, so a cast is enough. Nothing is checked
    // here: the handle must come from a successful Enable and not have been disabled yet.
    static Pdev* Of(DHPDEV pdev) { return reinterpret_cast<Pdev*>(pdev); }

    HDEV device_ = nullptr;
    GDIINFO info_{};
    DEVINFO devInfo_{};
    std::vector<DHPDEV> made_;
};

// The margins take 84 tenths of a millimetre off each direction. Down the page that leaves 2970 -
// 84 = 2886 tenths, which is 6817.3 pixels at 600 dpi and gives 6817. Half of 84 is 42 tenths, or
// 99.2 pixels, which gives the offset of 99.
TEST_F(Pdevs, A4PortraitWithItsModelMarginsAt600Dpi) {
    DHPDEV handle = Enable();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Rdr_IsValidPdev(handle), 1);
    // 2100 - 84 tenths is 4762.2 pixels; the whole sheet 4960.6 and 7015.7, a half going up.
    EXPECT_EQ(info_.ulHorzRes, 4762u);
    EXPECT_EQ(info_.ulVertRes, 6817u);
    EXPECT_EQ(info_.szlPhysSize.cx, 4961);
    EXPECT_EQ(info_.szlPhysSize.cy, 7016);
    EXPECT_EQ(info_.ptlPhysOffset.x, 99);
    EXPECT_EQ(info_.ptlPhysOffset.y, 99);
    // Whole millimetres of the printable area, rounded to the nearest: 2016 tenths are 201.6 and
    // become 202, 2886 tenths are 288.6 and become 289.
    EXPECT_EQ(info_.ulHorzSize, 202u);
    EXPECT_EQ(info_.ulVertSize, 289u);
    EXPECT_EQ(info_.ulVersion, 0x400u);
    EXPECT_EQ(info_.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
    EXPECT_EQ(info_.ulLogPixelsX, 600u);
    EXPECT_EQ(info_.ulLogPixelsY, 600u);
    EXPECT_EQ(info_.flTextCaps, 0x19F7u);
    // The diagonal of 600 by 600 is 848.5, and the fraction is dropped here rather than rounded
    // up.
    EXPECT_EQ(info_.ulAspectXY, 848u);
    EXPECT_EQ(info_.denStyleStep, 24);
    EXPECT_EQ(info_.ulHTPatternSize, 7u);
    EXPECT_EQ(info_.flHTFlags, static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE));
    EXPECT_EQ(info_.ciDevice.Red.x, 6380);
    EXPECT_EQ(info_.ciDevice.MagentaInYellowDye, 10000);
    EXPECT_EQ(devInfo_.flGraphicsCaps, 0x11Fu | GCAPS_DONTJOURNAL);
    EXPECT_EQ(devInfo_.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    plat::PaletteInfo palette;
    // The palette handle has to be a live engine object at this point, since the query reads the
    // mode back from the engine and not from DEVINFO.
    ASSERT_TRUE(plat::GetPaletteInfo(devInfo_.hpalDefault, &palette));
    EXPECT_EQ(palette.mode, static_cast<ULONG>(PAL_BGR));

    const Pdev* pdev = Of(handle);
    EXPECT_EQ(std::u16string(pdev->documentPaper.name), u"A4");
    EXPECT_NE(pdev->documentPaper.paper, nullptr);
    EXPECT_EQ(pdev->documentPaper.landscape, 0u);
    // 2100 tenths of a millimetre in 1/18432 inch.
    EXPECT_EQ(pdev->documentPaper.width, 152390);
    EXPECT_EQ(pdev->copyCount, 1);
    EXPECT_EQ(pdev->logicalResolution, 600);
}

TEST_F(Pdevs, LandscapeTurnsTheDocumentPaper) {
    Set(setting::kOrientation, DMORIENT_LANDSCAPE);
    DHPDEV handle = Enable();
    ASSERT_NE(handle, nullptr);
    const PaperForm& paper = Of(handle)->documentPaper;
    EXPECT_EQ(paper.landscape, 1u);
    // 2970 * 18432 / 254 is 215523.8, and the fraction is cut off. These units truncate, whereas
    // the pixel sizes round, so the two conversions cannot stand in for each other.
    EXPECT_EQ(paper.width, 215523);  // 2970 tenths
    EXPECT_EQ(paper.height, 152390);
    EXPECT_EQ(info_.szlPhysSize.cx, 7016);
    EXPECT_EQ(info_.szlPhysSize.cy, 4961);
    EXPECT_EQ(info_.ulHorzRes, 6817u);
    // The output paper is not turned.
    EXPECT_EQ(Of(handle)->outputPaper.landscape, 0u);
}

TEST_F(Pdevs, ColourDepthAndHalftoneFormat) {
    struct Case {
        SHORT color;
        LONG colourSelect;
        ULONG bits, colours, format;
    };
    // In monochrome the colour selection has no effect: 0 and 2 both give one bit and two colours.
    // In colour the selection changes only the halftone format, 4 bits for 2 and 1 bit for 1,
    // while depth and colour count stay at 24 and 16.
    const Case cases[] = {
        {DMCOLOR_MONOCHROME, 0, 1, 2, HT_FORMAT_1BPP},
        {DMCOLOR_MONOCHROME, 2, 1, 2, HT_FORMAT_1BPP},
        {DMCOLOR_COLOR, 2, 24, 16, HT_FORMAT_4BPP},
        {DMCOLOR_COLOR, 1, 24, 16, HT_FORMAT_1BPP},
    };
    for (const Case& c : cases) {
        Set(setting::kColor, c.color);
        Set(setting::kColorMode, c.colourSelect);
        DHPDEV handle = Enable();
        ASSERT_NE(handle, nullptr) << c.color << " " << c.colourSelect;
        EXPECT_EQ(info_.cBitsPixel, c.bits) << c.color << " " << c.colourSelect;
        EXPECT_EQ(info_.ulNumColors, c.colours) << c.color << " " << c.colourSelect;
        EXPECT_EQ(info_.ulHTOutputFormat, c.format) << c.color << " " << c.colourSelect;
        Disable(handle);
    }
}

// A pixel count is tenths * dpi / 254, rounded to the nearest. 1 * 127 / 254 is exactly one half
// and gives 1, while 126 / 254 falls just short and gives 0.
TEST(DeviceUnits, PixelsMillimetresAndHalftonePatterns) {
    EXPECT_EQ(Rdr_TenthsToPixels(2016, 600), 4762);  // remainder 60
    EXPECT_EQ(Rdr_TenthsToPixels(1, 127), 1);        // remainder 127: a half goes up
    EXPECT_EQ(Rdr_TenthsToPixels(1, 126), 0);
    EXPECT_EQ(Rdr_TenthsToMillimetres(2016, 100), 202);
    EXPECT_EQ(Rdr_TenthsToMillimetres(2014, 100), 201);
    // The second argument is a percentage that divides the length: 201.6 mm at 200 is 100.8 and
    // rounds to 101.
    EXPECT_EQ(Rdr_TenthsToMillimetres(2016, 200), 101);
    // The pairs run downwards through the resolutions. Only the step between 180 and 179 is pinned
    // to a single dpi; for the others the table shows just that the size changes somewhere between
    // two neighbours, as between 400 and 300.
    const std::pair<LONG, ULONG> patterns[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9},
                                               {600, 7},   {400, 7},   {300, 5},   {180, 5},
                                               {179, 3},   {150, 3}};
    for (auto [dpi, size] : patterns)
        EXPECT_EQ(Rdr_HalftonePatternSize(dpi), size) << dpi;
}

TEST_F(Pdevs, RefusesEveryDevmodeButAJobDevmode) {
    // The fixture already holds one dictionary reference, so the cases compare with the counts
    // before the first attempt and not with zero.
    const WORD references = Rdr_DmaReferenceCount();
    const size_t heaps = plat::LivePrivateHeaps();
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> edit;
    };
    const Case cases[] = {
        {"standard size",
         [](std::vector<BYTE>& d) {
             reinterpret_cast<DEVMODEW*>(d.data())->dmDriverExtra = 0;
             // The buffer is cut along with the size field, so there are no bytes where the tail
             // marker would be. The refusal has to come from the sizes, before the marker is read.
             d.resize(sizeof(DEVMODEW));
         }},
        {"marker 23", [](std::vector<BYTE>& d) { d[kJobDevmodeTailOffset] = 23; }},
        {"short public part",
         [](std::vector<BYTE>& d) {
             auto* devmode = reinterpret_cast<DEVMODEW*>(d.data());
             // The public part shrinks by 20 bytes from 220 and the driver part grows by 20 from
             // 5244, so both splits add up to 5464. A check of the total alone would accept this
             // one; the parts have to be right each by itself.
             devmode->dmSize = 200;
             devmode->dmDriverExtra = 5264;
         }},
        {"extra one short",
         [](std::vector<BYTE>& d) { reinterpret_cast<DEVMODEW*>(d.data())->dmDriverExtra = 5243; }},
    };
    for (const Case& c : cases) {
        // Each case spoils a copy, which keeps devmode_ good for the next case and for the last
        // Enable of the test.
        std::vector<BYTE> devmode = devmode_;
        c.edit(devmode);
        // Refused silently: the caller's last error stays as it was.
        constexpr DWORD kCallersError = 1234;
        SetLastError(kCallersError);
        EXPECT_EQ(Enable(reinterpret_cast<DEVMODEW*>(devmode.data())), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), kCallersError) << c.what;
        EXPECT_EQ(Rdr_DmaReferenceCount(), references) << c.what;
        EXPECT_EQ(plat::LivePrivateHeaps(), heaps) << c.what;
    }
    // The refused DEVMODE left nothing behind that a good one would trip over.
    EXPECT_NE(Enable(), nullptr);
}

// Each case breaks one thing, expects no PDEV and unchanged counts, then repairs the machine and
// makes a PDEV. A new case needs its repair in the block after the checks, or it will spoil the
// cases that follow it.
TEST_F(Pdevs, EveryFailedStepOfTheCreationGivesBackWhatItTook) {
    const size_t heaps = plat::LivePrivateHeaps();
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The number passed to FailPrivateHeapAllocationAfter is how many allocations still succeed: 0
    // fails the first, which is the Pdev, and 1 lets that through and fails the printer settings.
    const Case cases[] = {
        {"no heap", [] { plat::SetHeapCreateFailure(true); }},
        {"no memory for the Pdev", [] { plat::FailPrivateHeapAllocationAfter(0); }},
        {"no memory for the printer settings", [] { plat::FailPrivateHeapAllocationAfter(1); }},
        // Unbound and gone from the driver folder: the PDEV's binding must load it.
        {"no dictionary",
         [] {
             while (Rdr_DmaReferenceCount() > 0)
                 Rdr_UnbindDmaLibrary();
             DeleteFileW(Driver(u"vqddm.dll").c_str());
         }},
        {"no model file", [] { DeleteFileW(Driver(u"P5000X1.DDD").c_str()); }},
        {"no palette", [] { plat::SetEngineFailure("EngCreatePalette", true); }},
        // A custom paper's code is no spooler form: the paper cannot be decided.
        {"no paper", [this] { Set(setting::kPaperSize, 262); }},
    };
    for (const Case& c : cases) {
        // The "no paper" case edits devmode_ itself, so it is saved before arrange runs and put
        // back once the checks are done.
        const std::vector<BYTE> saved = devmode_;
        c.arrange();
        // This is read after arrange because the "no dictionary" case drops the count to zero. The
        // failed Enable must return to that count, not to the one the test started with.
        const WORD references = Rdr_DmaReferenceCount();
        EXPECT_EQ(Enable(), nullptr) << c.what;
        EXPECT_EQ(Rdr_DmaReferenceCount(), references) << c.what;
        EXPECT_EQ(plat::LivePrivateHeaps(), heaps) << c.what;
        // Devices are left out of the sum, since the engine device made by Enable stays alive
        // through all the cases.
        const plat::EngineObjectCounts engine = plat::LiveEngineObjects();
        EXPECT_EQ(engine.palettes + engine.surfaces, 0u) << c.what;
        // Back to a machine on which the PDEV is made.
        plat::SetHeapCreateFailure(false);
        plat::FailPrivateHeapAllocationAfter(-1);
        plat::SetEngineFailure("EngCreatePalette", false);
        Install(VQ_DDM_FILE, u"vqddm.dll");
        // Only the "no dictionary" case gets here with a count of zero. The other cases still hold
        // the fixture's reference, and binding again would leave them with one too many. The file
        // must be installed again first, because the binding loads it.
        if (Rdr_DmaReferenceCount() == 0) {
            ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
        }
        Install(std::string(VQ_SAMPLE_MODEL_DIR) + "/P5000X1.DDD", u"P5000X1.DDD");
        devmode_ = saved;
        DHPDEV pdev = Enable();
        EXPECT_NE(pdev, nullptr) << "after " << c.what;
        // The PDEV is disabled at once, so that its heap and palette do not show up in the counts
        // of the next case.
        if (pdev) Disable(pdev);
    }
}

TEST_F(Pdevs, ArgumentsGdiMustGive) {
    HDEV device = plat::CreateEngineDevice();
    GDIINFO info{};
    DEVINFO devInfo{};
    // Each call below leaves out exactly one of the four arguments and keeps the other three good,
    // so each refusal belongs to the missing one. No PDEV is ever made in this test, which is why
    // the heap count can be compared with zero.
    const auto enable = [&](ULONG* caps, DEVINFO* devInfoOut, HDEV dev, HANDLE printer) {
        return Rdr_EnablePdev(Devmode(), nullptr, 0, nullptr, sizeof info, caps, sizeof devInfo,
                              devInfoOut, dev, nullptr, printer);
    };
    auto* caps = reinterpret_cast<ULONG*>(&info);
    EXPECT_EQ(enable(nullptr, &devInfo, device, printer_), nullptr);
    EXPECT_EQ(enable(caps, nullptr, device, printer_), nullptr);
    EXPECT_EQ(enable(caps, &devInfo, nullptr, printer_), nullptr);
    EXPECT_EQ(enable(caps, &devInfo, device, nullptr), nullptr);
    EXPECT_EQ(plat::LivePrivateHeaps(), 0u);
    plat::DeleteEngineDevice(device);
}

TEST_F(Pdevs, SurfaceAndTheRestOfTheLife) {
    DHPDEV handle = Enable();
    ASSERT_NE(handle, nullptr);
    // This device differs from the one Enable passed in, so the checks on the Pdev and on the
    // surface show that Rdr_CompletePdev replaced the handle and that the surface was made with
    // the new one.
    HDEV completed = plat::CreateEngineDevice();
    Rdr_CompletePdev(handle, completed);
    EXPECT_EQ(Of(handle)->device, completed);
    HSURF surface = Rdr_EnableSurface(handle);
    ASSERT_NE(surface, nullptr);
    plat::SurfaceInfo info;
    ASSERT_TRUE(plat::GetSurfaceInfo(surface, &info));
    EXPECT_EQ(info.size.cx, 4762);
    EXPECT_EQ(info.size.cy, 6817);
    // The surface has 24 bits a pixel even though the default job is monochrome and GDIINFO
    // reports one bit for it.
    EXPECT_EQ(info.format, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(info.hooks, 0x24EBu);
    EXPECT_EQ(info.device, completed);
    // The surface carries the PDEV's own handle as its device handle, so the Pdev can be reached
    // from the surface alone.
    EXPECT_EQ(info.dhsurf, reinterpret_cast<DHSURF>(handle));
    Rdr_DisableSurface(handle);
    EXPECT_EQ(Of(handle)->surface, nullptr);
    Disable(handle);
    const plat::EngineObjectCounts left = plat::LiveEngineObjects();
    EXPECT_EQ(left.palettes + left.surfaces, 0u);
    EXPECT_EQ(plat::LivePrivateHeaps(), 0u);
    EXPECT_EQ(Rdr_DmaReferenceCount(), 1);  // the test's own
    plat::DeleteEngineDevice(completed);
}

TEST_F(Pdevs, HandlesThatAreNoPdev) {
    // Zeroed memory that can be read, unlike the null handle tried beside it: the refusal has to
    // come from what the bytes hold, not from a fault on reading them.
    BYTE notAPdev[64] = {};
    const auto bad = reinterpret_cast<DHPDEV>(notAPdev);
    for (DHPDEV handle : {DHPDEV{}, bad}) {
        // The last error is cleared before each call, so an error left by the previous one cannot
        // pass for its own. Rdr_DisableSurface is the exception among the five: it ignores a bad
        // handle and leaves the error at 0.
        SetLastError(0);
        Rdr_CompletePdev(handle, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(Rdr_EnableSurface(handle), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        Rdr_DisablePdev(handle);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(Rdr_ResetPdev(handle, handle), FALSE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        Rdr_DisableSurface(handle);
        EXPECT_EQ(GetLastError(), 0u);
    }
    // Disabling a handle that is no PDEV must not release a dictionary reference; the one left is
    // the fixture's.
    EXPECT_EQ(Rdr_DmaReferenceCount(), 1);
}

TEST_F(Pdevs, ResetInsideARunningJobKeepsTheJobsSettings) {
    Set(setting::kCopies, 3);
    DHPDEV oldHandle = Enable();
    ASSERT_NE(oldHandle, nullptr);
    Pdev* old = Of(oldHandle);
    // The state of a job in progress is written straight into the old Pdev, with values a fresh
    // Pdev would not be expected to have, so that finding them in the new one shows that the reset
    // carried them.
    old->ddiFlags |= kPdevDocumentStarted;
    old->jobState.jobFlags = kJobDocumentOpen | kJobOutputBegun;
    old->jobState.sidesDone = 5;
    old->jobOptions.copies = 3;
    old->xl.state.fillMode = 7;
    // Only the address is compared, since no channel exists behind it. Nothing may use it, which
    // is why both Pdevs have their output set to null at the end, before TearDown disables them.
    auto* channel = reinterpret_cast<OutputChannel*>(0x1234);
    old->xl.output = channel;

    // The new JobDevmode differs from the job in two settings that must go opposite ways: the
    // copies fall back to the job's 3, while the landscape orientation is taken over.
    Set(setting::kCopies, 1);
    Set(setting::kOrientation, DMORIENT_LANDSCAPE);
    DHPDEV newHandle = Enable();
    ASSERT_NE(newHandle, nullptr);
    ASSERT_EQ(Rdr_ResetPdev(oldHandle, newHandle), TRUE);
    Pdev* now = Of(newHandle);
    EXPECT_EQ(now->xl.output, channel);
    EXPECT_EQ(old->xl.output, nullptr);
    EXPECT_EQ(now->jobState.sidesDone, 5);
    // This flag and kPdevResetInDocument were not set on the old Pdev; the reset adds them, while
    // kPdevDocumentStarted is carried across.
    EXPECT_TRUE(now->jobState.jobFlags & kJobResetBetweenPages);
    EXPECT_EQ(now->jobOptions.copies, 3);
    EXPECT_EQ(now->xl.state.fillMode, 7);
    EXPECT_EQ(now->ddiFlags & (kPdevDocumentStarted | kPdevResetInDocument),
              kPdevDocumentStarted | kPdevResetInDocument);
    // The job's settings stay; the page takes the new orientation.
    EXPECT_EQ(Rdr_GetSettingShort(now, setting::kCopies), 3);
    EXPECT_EQ(Rdr_GetSettingShort(now, setting::kOrientation), DMORIENT_LANDSCAPE);
    old->xl.output = nullptr;
    now->xl.output = nullptr;
}

// The old Pdev's heap goes with it: what a reset hands on lives in process memory, and the clip
// cache that its page start made stays behind.
TEST_F(Pdevs, WhatAResetHandsOnOutlivesTheOldPdevsHeap) {
    DHPDEV oldHandle = Enable();
    ASSERT_NE(oldHandle, nullptr);
    Pdev* old = Of(oldHandle);
    old->ddiFlags |= kPdevDocumentStarted;
    old->jobState.jobFlags = kJobDocumentOpen | kJobOutputBegun;
    ASSERT_EQ(Rdr_InitSessionRecord(old, 7), 0);
    // This makes the old Pdev's clip cache, so that there is one for the reset to leave behind.
    // The new Pdev must start with none and build its own.
    Gfx_ResetPathCache(old);
    ASSERT_NE(old->pathCache, nullptr);
    DWORD found = 1;
    ASSERT_EQ(
        Fnt_FindOrAddSoftFont(Rdr_SoftFontsOf(old), kSoftFontTrueType, 0, 0, "Face:OL", &found), 0);
    // So are the job's font headers.
    ttb::Font font;
    font.glyphs = {ttb::SimpleGlyph(0xAA)};
    font.metrics = {{500, 0}};
    const ttb::Bytes file = ttb::Sfnt(font);
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    const std::vector<BYTE>* header = nullptr;
    ASSERT_EQ(Fnt_StoredTrueTypeHeader(&old->fontHeaders, info, 1024, false, &header), 0);
    DHPDEV newHandle = Enable();
    ASSERT_NE(newHandle, nullptr);
    ASSERT_EQ(Rdr_ResetPdev(oldHandle, newHandle), TRUE);
    // The old Pdev is disabled before anything is checked. Whatever the new one still held in the
    // old heap would now be freed memory, so the reads below test ownership and not just copied
    // pointers.
    Disable(oldHandle);
    // The page's soft fonts are the new Pdev's to remove and free (the sanitizer build sees a
    // font freed twice or read after the old Pdev freed it).
    ASSERT_EQ(Of(newHandle)->softFontCount, 1u);
    ASSERT_NE(Of(newHandle)->softFonts, nullptr);
    EXPECT_STREQ(Of(newHandle)->softFonts->name, "Face:OL");
    EXPECT_EQ(Fnt_StoredHeaderCount(Of(newHandle)->fontHeaders), 1u);

    Pdev* now = Of(newHandle);
    // GlobalSize knows only blocks of global memory, so a matching size shows that the job
    // identity does not live in a Pdev's heap. HeapSize does the same for the new clip cache
    // further down, asked of the new Pdev's heap.
    ASSERT_EQ(GlobalSize(now->jobIdentity), sizeof(JobIdentity));
    EXPECT_EQ(now->jobIdentity->jobId, 7u);
    EXPECT_EQ(now->pathCache, nullptr);
    Gfx_ResetPathCache(now);
    ASSERT_NE(now->pathCache, nullptr);
    EXPECT_EQ(HeapSize(now->heap, 0, now->pathCache), sizeof(PathCache));
    EXPECT_EQ(now->pathCache->clipState, kClipUnknown);
}

TEST_F(Pdevs, ResetBeforeOutputCarriesThePushedDeviceSettingsAndRefusesAnOpenPage) {
    DHPDEV oldHandle = Enable();
    DHPDEV newHandle = Enable();
    ASSERT_NE(oldHandle, nullptr);
    ASSERT_NE(newHandle, nullptr);
    Pdev* old = Of(oldHandle);
    // The device record follows the driver's DEVMODE in the settings container. Filling it whole
    // and checking its first byte and the last byte of the container shows that the copy covers
    // the full length.
    std::memset(old->settings + kDriverDevmodeSize, 0x5A, kDeviceRecordSize);
    old->uiAttached = 1;
    ASSERT_EQ(Rdr_ResetPdev(oldHandle, newHandle), TRUE);
    EXPECT_EQ(Of(newHandle)->settings[kDriverDevmodeSize], 0x5A);
    EXPECT_EQ(Of(newHandle)->settings[kSettingsContainerSize - 1], 0x5A);
    EXPECT_EQ(Of(newHandle)->uiAttached, 1u);

    DHPDEV third = Enable();
    ASSERT_NE(third, nullptr);
    Of(newHandle)->ddiFlags |= kPdevDocumentStarted;
    // The Pdev that was the new one now plays the old. An open logical page makes the reset fail,
    // whereas a started document with output begun but no page open can be reset, as the tests
    // above do.
    Of(newHandle)->jobState.jobFlags = kJobDocumentOpen | kJobLogicalPageOpen;
    EXPECT_EQ(Rdr_ResetPdev(newHandle, third), FALSE);
}

// The sample model's trays are enabled; the auto tray and the bypass need a paper that fits,
// and the bypass a paper type whose medium the model lets through it (all but labels).
TEST_F(Pdevs, TraysTheCurrentPaperMayBeFedFrom) {
    DHPDEV handle = Enable();
    ASSERT_NE(handle, nullptr);
    Pdev* pdev = Of(handle);
    constexpr LONG kPlain = 1, kLabels = 4;
    struct Case {
        WORD tray;
        LONG fits;
        LONG bypassMedium;
        int expected;
    };
    const Case cases[] = {
        {0, 0, kPlain, 1},                      // no tray named
        {7, 0, kPlain, 0},                      // the auto tray and a paper that does not fit
        {7, 1, kPlain, 1},  {1, 0, kPlain, 1},  // a tray the model enables, whatever the paper
        {4, 0, kPlain, 0},                      // the bypass tray and a paper that does not fit
        {4, 1, kPlain, 1},                      // the bypass tray, its medium allowed
        {4, 1, kLabels, 0},                     // labels are not
        {1, 1, kLabels, 1},                     // which binds the bypass tray alone
        {99, 1, kPlain, 1},                     // a tray the model does not know
    };
    for (const Case& c : cases) {
        // The medium is written into the Pdev's own settings, so one PDEV serves all the cases;
        // changing devmode_ would have no effect on a PDEV already made.
        SetIn(pdev->settings, setting::kMediaOfTray, c.bypassMedium);
        PaperBlock paper{};
        paper.fits = c.fits;
        EXPECT_EQ(Rdr_CanFeedFromTray(pdev, &paper, c.tray), c.expected)
            << c.tray << " " << c.fits << " " << c.bypassMedium;
    }
    // Without a paper the answer is 0 even for tray 0, which is accepted with any paper given.
    EXPECT_EQ(Rdr_CanFeedFromTray(pdev, nullptr, 0), 0);
    // A tray number the model does not know counts as enabled, which is why tray 99 passes in the
    // table above.
    EXPECT_NE(Rdr_IsModelItemEnabled(pdev, 99, ddd::kPseudoTray), 0);
    EXPECT_NE(Rdr_IsModelItemEnabled(pdev, 2, ddd::kPseudoTray), 0);
}

TEST_F(Pdevs, ResetOfADirectFaxPdevCarriesTheFaxChoices) {
    // Both PDEVs are made before the fax choices are written, and these go into the old container
    // only, so the new one can get them from nowhere but the reset.
    DHPDEV oldHandle = Enable();
    DHPDEV newHandle = Enable();
    ASSERT_NE(oldHandle, nullptr);
    ASSERT_NE(newHandle, nullptr);
    BYTE* from = Of(oldHandle)->settings;
    for (WORD ddmid : {376, 377, 379, 380, 381})
        SetIn(from, ddmid, 1);
    const std::u16string number = u"0123";
    const WCHAR* text = number.c_str();
    // Text is passed as a pointer to the string pointer, with its length in bytes including the
    // terminator: (4 + 1) * 2 = 10 for "0123".
    ASSERT_EQ(Ddm_SetValue(setting::kDocPropFile, from, nullptr, kDdmText,
                           static_cast<LONG>((number.size() + 1) * sizeof(WCHAR)), &text),
              0);
    // The flag has to be on the new Pdev, the one that receives the settings, and set before the
    // reset.
    Of(newHandle)->directFax = 1;
    ASSERT_EQ(Rdr_ResetPdev(oldHandle, newHandle), TRUE);
    BYTE* to = Of(newHandle)->settings;
    for (WORD ddmid : {376, 377, 379, 380, 381}) {
        LONG value = 0;
        // Ddm_GetInt reports success with 1, while Ddm_SetValue above does so with 0.
        EXPECT_EQ(Ddm_GetInt(ddmid, to, nullptr, &value), 1) << ddmid;
        EXPECT_EQ(value, 1) << ddmid;
    }
    const WCHAR* copied = Ddm_GetTypedText(to, nullptr, setting::kDocPropFile);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::u16string(copied), number);
}

}  // namespace
