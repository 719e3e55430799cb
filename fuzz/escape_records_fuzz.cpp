// libFuzzer target of DrvEscape's record parsing: an escape code picked by the input, an output
// buffer of a size the input gives and an input record of exactly the remaining bytes, on a
// Pdev without a document; then the JPEG marker scan and the piece bookkeeping over the same
// bytes. Buffers are heap blocks of exactly their size, so any byte touched past them is found.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/services/sys_locks.h"
#include "protocol/renderer_escape.h"
#include "render/ddi/ddi_driver.h"
#include "render/ddi/ddi_work.h"
#include "render/device/pdev.h"
#include "render/escapes/app_escape_records.h"
#include "render/escapes/app_escapes.h"
#include "render/escapes/renderer_escapes.h"
#include "render/job/escape_port.h"

namespace {

// The standard and application escapes; the renderer's own follow them in the pick.
constexpr ULONG kOtherCodes[] = {kEscQuerySupport, kEscSetCopyCount,        kEscGetTechnology,
                                 APPESC_CONTROL,   APPESC_JPEG_PASSTHROUGH, APPESC_COLOR_MODE,
                                 APPESC_LAYOUT,    APPESC_SET_APP_BLOB};
constexpr size_t kOtherCount = sizeof kOtherCodes / sizeof kOtherCodes[0];
constexpr size_t kCodeCount =
    kOtherCount + sizeof kRendererEscapeCodes / sizeof kRendererEscapeCodes[0];

}  // namespace

// The renderer's core and its lock slots exist from the library's start, as DllMain and
// DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Rdr_StartCore();
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t pick = data[0] % kCodeCount;
    const ULONG code =
        pick < kOtherCount ? kOtherCodes[pick] : kRendererEscapeCodes[pick - kOtherCount];
    const ULONG outSize = (static_cast<ULONG>(data[1]) << 8 | data[2]) % 6000;
    const int steps = 1 + data[3] % 3;  // a few escapes in a row, so kept records are reused
    data += 4;
    size -= 4;

    auto pdev = std::make_unique<Pdev>();
    std::memset(pdev.get(), 0, sizeof(Pdev));
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    std::vector<BYTE> printerData(kPrinterDataRecordSize);
    pdev->printerData = printerData.data();
    // The application interface on at the newest version, so its records are parsed.
    AppEscapeState* state = Rdr_AppEscapeState(pdev.get());
    if (state) {
        state->enabled = 1;
        state->interfaceVersion = 0x2010000;
        state->colourAllowed = 1;
    }
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());

    for (int i = 0; i < steps; ++i) {
        std::unique_ptr<BYTE[]> in(size ? new BYTE[size] : nullptr);
        if (size) std::memcpy(in.get(), data, size);
        std::unique_ptr<BYTE[]> out(outSize ? new BYTE[outSize] : nullptr);
        Rdr_Escape(&surface, code, static_cast<ULONG>(size), in.get(), outSize, out.get());
        // The job-data bracket opened, so pushed records are taken on the next round.
        const WORD begin = 0;
        Rdr_Escape(&surface, RDRESC_JOB_DATA_BRACKET, sizeof begin, const_cast<WORD*>(&begin), 0,
                   nullptr);
    }

    std::unique_ptr<BYTE[]> copy(size ? new BYTE[size] : nullptr);
    if (size) std::memcpy(copy.get(), data, size);
    Rdr_ScanJpeg(copy.get(), static_cast<DWORD>(size));
    if (size >= sizeof(JpegTransferRecord)) {
        JpegTransferRecord record;
        std::memcpy(&record, data, sizeof record);
        Rdr_CollectJpegPiece(pdev.get(), &record);
    }

    Rdr_FreeDocumentEscapeObjects(pdev.get());
    Rdr_FreeEscapeState(pdev.get());
    return 0;
}
