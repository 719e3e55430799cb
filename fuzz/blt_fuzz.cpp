// libFuzzer target of the blt entries: a source bitmap whose size, depth, stride (either
// direction), origin, palette, rows, ROP4, mask, destination (mirrored or flipped), clip and spool
// mode come from the input, blt onto a Pdev with a page open whose stream goes to a file. The
// bitmap's bits are a heap block of exactly the size its header declares, so any row read past
// them is found. Masked blts and ROP4s of two ROP3s are the engine's, stretched or not, and come
// back through the renderer's DrvCopyBits.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "fuzz_root.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"
#include "plat/machine.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_queue.h"
#include "render/ddi/ddi_driver.h"
#include "render/ddi/ddi_work.h"
#include "render/device/pdev.h"
#include "render/draw/paths.h"
#include "render/image/image_output.h"
#include "render/image/image_spool.h"
#include "render/output/output_channel.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"

namespace {

// Reads the input front to back; past its end every value is 0.
struct Input {
    const uint8_t* p;
    size_t n;
    uint32_t Take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = v << 8 | (n ? *p : 0);
            if (n) ++p, --n;
        }
        return v;
    }
};

constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
constexpr ROP4 kRops[] = {0xCCCC, 0x0000, 0xFFFF, 0xAAAA, 0xCCAA, 0xF0F0, 0xB8B8,
                          0xE2E2, 0x6666, 0xAAF0, 0xCC66, 0x8888, 0x5A5A, 0xAACC};

BOOL WINAPI CopyBitsOfTheRenderer(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                  RECTL* destination, POINTL* from) {
    return Gfx_CopyBits(target, source, clip, xlate, destination, from);
}

FuzzRoot* g_root = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static FuzzRoot root("blt");
    g_root = &root;
    plat::SetMachineRoot(root.path);
    // Drive C: of the machine, where the stream's file goes.
    std::filesystem::create_directories(root.path + "/c");
    Rdr_StartCore();
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const ULONG format = kFormats[in.Take(1) % 6];
    const LONG width = static_cast<LONG>(in.Take(1) % 80) + 1;
    const LONG height = static_cast<LONG>(in.Take(1) % 60) + 1;
    const int bits = format == BMF_1BPP    ? 1
                     : format == BMF_4BPP  ? 4
                     : format == BMF_8BPP  ? 8
                     : format == BMF_16BPP ? 16
                     : format == BMF_24BPP ? 24
                                           : 32;
    const LONG minimum = (width * bits + 7) / 8;
    // Strides and declared sizes may be wrong: the renderer must refuse, never read past.
    const LONG stride = minimum + static_cast<LONG>(in.Take(1) % 8) - 2;
    const bool bottomUp = in.Take(1) & 1;
    const size_t full = static_cast<size_t>(std::max<LONG>(stride, 1)) * height;
    const size_t cut = in.Take(1) % 4 == 0 ? in.Take(1) % 16 : 0;
    const size_t declared = cut < full ? full - cut : 1;
    std::unique_ptr<BYTE[]> block(new BYTE[std::max<size_t>(declared, 1)]);
    for (size_t i = 0; i < declared; ++i)
        block[i] = static_cast<BYTE>(in.Take(1));

    SURFOBJ source{};
    source.sizlBitmap = {width, height};
    source.cjBits = static_cast<ULONG>(declared);
    source.pvBits = block.get();
    source.lDelta = bottomUp ? -stride : stride;
    source.pvScan0 = bottomUp && stride > 0 ? block.get() + (height - 1) * stride : block.get();
    source.iBitmapFormat = format;
    source.iType = STYPE_BITMAP;

    std::vector<ULONG> palette(in.Take(1) % 257);
    for (ULONG& c : palette)
        c = in.Take(3);
    auto xlate = palette.empty() ? plat::gdi::Xlate::Between(PAL_BGR, PAL_BGR)
                                 : plat::gdi::Xlate::Table(palette);

    const ROP4 rop4 = kRops[in.Take(1) % (sizeof kRops / sizeof kRops[0])];
    auto coordinate = [&in] { return static_cast<LONG>(in.Take(2) % 3000) - 200; };
    RECTL destination{coordinate(), coordinate(), coordinate(), coordinate()};
    RECTL from{static_cast<LONG>(in.Take(1) % 100) - 20, static_cast<LONG>(in.Take(1) % 100) - 20,
               0, 0};
    from.right = from.left + static_cast<LONG>(in.Take(1) % 100);
    from.bottom = from.top + static_cast<LONG>(in.Take(1) % 100);
    POINTL point{from.left, from.top};
    std::unique_ptr<plat::gdi::Clip> clip;
    switch (in.Take(1) % 3) {
        case 1:
            clip = plat::gdi::Clip::Rectangle(
                {coordinate(), coordinate(), coordinate(), coordinate()});
            break;
        case 2:
            clip = plat::gdi::Clip::Trivial({0, 0, 5000, 7000});
            break;
        default:
            break;
    }
    // A mask of any size: the engine must refuse one that does not cover the blt.
    std::unique_ptr<plat::gdi::Bitmap> mask;
    if (in.Take(1) & 1) {
        const LONG maskWidth = static_cast<LONG>(in.Take(1) % 100) + 1;
        std::vector<std::vector<uint8_t>> rows(in.Take(1) % 100 + 1);
        for (auto& row : rows) {
            row.resize(static_cast<size_t>(maskWidth + 7) / 8);
            for (uint8_t& b : row)
                b = static_cast<uint8_t>(in.Take(1));
        }
        mask = plat::gdi::Bitmap::FromRows(maskWidth, BMF_1BPP, rows);
    }
    SURFOBJ* maskObject = mask ? mask->Object() : nullptr;
    const LONG spoolSetting = static_cast<LONG>(in.Take(1) % 3);
    const int entry = static_cast<int>(in.Take(1) % 4);

    auto pdev = std::make_unique<Pdev>();
    std::memset(pdev.get(), 0, sizeof(Pdev));
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    pdev->heap = HeapCreate(0, 8192, 0);  // the path cache lives in the Pdev's heap
    pdev->jobState.jobFlags =
        kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen | kJobLogicalPageOpen;
    std::vector<BYTE> printerData(kPrinterDataRecordSize);
    pdev->printerData = printerData.data();
    pdev->xl.output = Out_CreateChannel(nullptr);
    // A fresh channel flushes nothing before the switch to the file, and says so: not a fault.
    Out_BeginFileOutput(pdev->xl.output, u"C:\\blt.bin", nullptr, TRUE);
    pdev->xl.ctmState = Gfx_CreateCtmState(&pdev->xl);
    Xl_InvalidateStateCache(&pdev->xl);
    Clr_Open(&pdev->colourEngine, pdev->settings, nullptr, nullptr);
    Clr_CreatePageColourCheck(&pdev->pageColourCheck);
    Gfx_CreateImageQueue(&pdev->imageQueue);
    Gfx_AttachImageSender(pdev.get());
    Gfx_CreateImageSpool(&pdev->imageSpool, spoolSetting, nullptr);
    Gfx_ResetPathCache(pdev.get());
    // The device surface the engine draws onto through the renderer's DrvCopyBits.
    HDEV device = plat::CreateEngineDevice();
    plat::SetEngineDevicePdev(device, reinterpret_cast<DHPDEV>(pdev.get()));
    plat::SetEngineDeviceCopyBits(device, CopyBitsOfTheRenderer);
    HSURF surface =
        EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev.get()), SIZEL{1000, 1000}, BMF_24BPP);
    EngAssociateSurface(surface, device, HOOK_BITBLT | HOOK_COPYBITS);
    SURFOBJ target{};
    target.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    target.iType = STYPE_DEVICE;
    target.hsurf = surface;
    target.hdev = device;
    target.sizlBitmap = {1000, 1000};
    CLIPOBJ* clipObject = clip ? clip->Object() : nullptr;
    POINTL origin{0, 0};

    switch (entry) {
        case 0:
            Gfx_BitBlt(&target, &source, maskObject, clipObject, xlate->Object(), &destination,
                       &point, &origin, nullptr, nullptr, rop4);
            break;
        case 1:
            Gfx_CopyBits(&target, &source, clipObject, xlate->Object(), &destination, &point);
            break;
        case 2:
            Gfx_StretchBlt(&target, &source, nullptr, clipObject, xlate->Object(), nullptr, &origin,
                           &destination, &from, nullptr, COLORONCOLOR);
            break;
        default:
            Gfx_StretchBltRop(&target, &source, maskObject, clipObject, xlate->Object(), nullptr,
                              &origin, &destination, &from, &origin, COLORONCOLOR, nullptr, rop4);
            break;
    }
    Gfx_FlushImages(pdev.get(), TRUE);

    Gfx_FreeImageSpool(&pdev->imageSpool);
    Gfx_FreeImageQueue(&pdev->imageQueue);
    Clr_FreePageColourCheck(&pdev->pageColourCheck);
    Clr_Close(&pdev->colourEngine);
    Gfx_FreeCtmState(pdev->xl.ctmState);
    Out_EndFileOutput(pdev->xl.output, nullptr);
    Out_DestroyChannel(pdev->xl.output);
    EngDeleteSurface(surface);
    plat::DeleteEngineDevice(device);
    HeapDestroy(pdev->heap);
    // The engine keeps a log of its calls for tests; kept from input to input it would grow
    // until full, and every input that grew it would cost a leak check.
    plat::ClearEngineCalls();
    return 0;
}
