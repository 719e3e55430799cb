// The conversion core behind DrvConvertDevMode. A buffer too small is answered with the size
// needed before anything is written, so the spooler can ask again.
#include "core/settings/devmode_convert.h"

#include <cstring>
#include <memory>

#include "core/model/model_file.h"
#include "core/settings/devmode_upgrade.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "plat/owners.h"

namespace {

// Signed because it is compared with the caller's LONG size, so a negative size counts as too
// small and does not wrap to a huge one.
constexpr LONG kOutputSize = static_cast<LONG>(kDriverDevmodeSize);

// *size leaves as 1556 on both outcomes: a caller passing 220 gets FALSE and the size to allocate,
// one passing 4096 learns how much of its buffer is used.
bool Fits(LONG* size) {
    if (*size < kOutputSize) {
        *size = kOutputSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    *size = kOutputSize;
    return true;
}

// The container is copied out before the outcome is looked at, so once the container exists output
// is written even where kConvertFailed is returned.
int DriverDefault(const WCHAR* printerName, ModelHandle* model, DEVMODEW* output) {
    GlobalPtr<> container(Ddm_AllocContainer(kContainerFull));
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[kPrinterDataRecordSize]());
    if (!container) return kConvertFailed;
    // The fill gets no printer record. The record's own allocation is tested last in this
    // expression, so a null one skips the printer step below.
    bool ok = Ddm_FillDefaults(model, container.get(), nullptr, printerName) == 1 && record;
    if (ok) {
        // The form name follows the printer's own paper list, which needs its record.
        std::u16string name = printerName ? printerName : u"";
        HANDLE printer = nullptr;
        if (printerName && OpenPrinterW(name.data(), &printer, nullptr)) {
            const UpgradePrinterStore* store = Dmv_GetUpgradePrinterStore();
            ok = store && store->loadPrinterData(printer, model, record.get()) == 1 &&
                 Dmv_SyncFormName(model, printer, container.get(), record.get()) == 1;
            ClosePrinter(printer);
        } else {
            // Without a printer name, or with one that cannot be opened, the form name cannot be
            // matched to the printer's list and the call counts as failed.
            ok = false;
        }
    }
    std::memcpy(output, container.get(), kDriverDevmodeSize);
    return ok ? kConvertDefaults : kConvertFailed;
}

}  // namespace

// The size is settled before the input and output pointers are looked at, so a caller may ask for
// it with a null output. A mode other than convert and driver default, kCdmConvert351 included,
// fails and leaves *size as it was.
int Dmv_ConvertDevMode(const WCHAR* printerName, ModelHandle* model, const DEVMODEW* input,
                       DEVMODEW* output, LONG* size, DWORD mode) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kConvertFailed;
    }
    if (!model) return kConvertFailed;
    if (mode == kCdmConvert) {
        if (!Fits(size)) return kConvertBufferTooSmall;
        if (!input || !output) return kConvertFailed;
        // The upgrade writes a whole container; the caller's buffer holds only its DEVMODE.
        GlobalPtr<> container(Ddm_AllocContainer(kContainerFull));
        if (!container) return kConvertFailed;
        const int r = Dmv_UpgradeDevmode(input, container.get(), printerName, model);
        // Any other upgrade result leaves the caller's buffer untouched.
        if (r != kDmUpgradedBySteps && r != kDmUsedAsStored && r != kDmReplacedByDefaults)
            return kConvertFailed;
        std::memcpy(output, container.get(), kDriverDevmodeSize);
        return r == kDmUpgradedBySteps ? kConvertedBySteps
               : r == kDmUsedAsStored  ? kConvertKept
                                       : kConvertDefaults;
    }
    if (mode == kCdmDriverDefault) {
        if (!Fits(size)) return kConvertBufferTooSmall;
        if (!output) return kConvertFailed;
        return DriverDefault(printerName, model, output);
    }
    return kConvertFailed;
}
