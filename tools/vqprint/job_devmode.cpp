// The JobDevmode of a printer from its model's defaults. The interface library also merges the
// printer's stored DEVMODE and fills the margin record; a device context without either gets
// the defaults, and the margin record stays zero.
#include "job_devmode.h"

#include <cstring>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "plat/machine.h"

namespace {

constexpr size_t kJobDevmodeSize = 5464;
constexpr size_t kTailOffset = kSettingsContainerSize;
constexpr WORD kTailMarker = 24;  // the tail's own size
constexpr WORD kJobDriverExtra = kJobDevmodeSize - sizeof(DEVMODEW);

}  // namespace

bool BuildJobSettings(const std::u16string& printer, JobSettings* settings, std::string* why) {
    Sys_InitAllLocks();
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printer.c_str()), &handle, nullptr)) {
        *why = "no printer \"" + plat::ToUtf8(printer) + "\"";
        return false;
    }
    ModelHandle* model = Ddd_OpenModel(handle);
    ClosePrinter(handle);
    if (!model) {
        *why = "the model data of \"" + plat::ToUtf8(printer) + "\" cannot be opened";
        return false;
    }
    settings->devmode.assign(kJobDevmodeSize, 0);
    settings->printerSettings.assign(kPrinterDataRecordSize, 0);
    BYTE* container = settings->devmode.data();
    const int filled =
        Ddm_FillDefaults(model, container, settings->printerSettings.data(), printer.c_str());
    Ddd_CloseModel(model);
    if (!filled) {
        *why = "the model's default settings cannot be filled";
        return false;
    }
    Ddm_SetValueOfType(container, settings->printerSettings.data(), setting::kDriverExtra,
                       kDdmUint16, kJobDriverExtra);
    std::memcpy(container + kTailOffset, &kTailMarker, sizeof kTailMarker);
    return true;
}
