// The printer's DEVMODE and the DevQueryPrintEx check. Both read the DEVMODE the spooler hands
// over through a bounded copy: its dmSize and dmDriverExtra say how much of it there is.
#include "core/settings/printer_devmode.h"

#include <cstring>
#include <memory>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/spooler_forms.h"
#include "core/settings/devmode_convert.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

constexpr WORD kQueryChecks[] = {setting::kSpecVersion, setting::kDevmodeSize,
                                 setting::kDriverExtra, setting::kPrivateVersion};

}  // namespace

PRINTER_INFO_2W* Dmv_LoadPrinterDevmode(HANDLE printer, ModelHandle* model, void* container,
                                        void* printerRecord, int* ok) {
    if (ok) *ok = 0;
    if (!printer || !model || !container || !printerRecord || !ok) return nullptr;
    GlobalPtr<> info(Prd_ReadPrinterInfo2(printer));
    if (!info) return nullptr;
    auto* printerInfo = static_cast<PRINTER_INFO_2W*>(info.get());
    if (const DEVMODEW* source = printerInfo->pDevMode) {
        LONG size = kDriverDevmodeSize;
        const int converted =
            Dmv_ConvertDevMode(printerInfo->pPrinterName, model, source,
                               static_cast<DEVMODEW*>(container), &size, kCdmConvert);
        if (converted != kConvertedBySteps && converted != kConvertKept &&
            converted != kConvertDefaults) {
            return nullptr;
        }
    } else {
        // Converting the defaults keeps them as they are, so they are taken as the conversion
        // would hand them over: the DEVMODE part alone, without a second fill.
        GlobalPtr<> defaults(Ddm_AllocContainer(kContainerFull));
        if (!defaults ||
            !Ddm_FillDefaults(model, defaults.get(), nullptr, printerInfo->pPrinterName)) {
            return nullptr;
        }
        std::memcpy(container, defaults.get(), kDriverDevmodeSize);
    }
    *ok = 1;
    Cfg_ApplySpecialSettings(static_cast<const SpecialSettings*>(model->specialSettings), container,
                             printerRecord, kCfgModeEnforced);
    printerInfo->pDevMode = static_cast<DEVMODEW*>(container);
    return static_cast<PRINTER_INFO_2W*>(info.release());
}

int Dmv_CheckDevQueryPrint(const DEVMODEW* devmode) {
    if (!devmode) return 0;
    StagedDevmode staged;
    Dmv_StageDevmode(devmode, &staged);
    for (WORD ddmid : kQueryChecks) {
        if (Ddm_ValidateValue(nullptr, ddmid, staged.devmode(), nullptr, kOpCheck) != 1) return 0;
    }
    return 1;
}
