// Until the settings model's step-by-step upgrade is linked in, a record of an older layout is
// replaced by the defaults, which is what that upgrade does with a record it cannot bring up to
// date. The stored record itself is left as it is, so the upgrade can still take it later.
#include "core/storage/record_upgrade.h"

#include <vector>

#include "core/settings/feature_defaults.h"
#include "setting_table.h"

int Prd_UpgradeRecord(const BYTE* stored, BYTE* record, ModelHandle* model) {
    if (!stored || !record || !model) return kUpgradeFailed;
    std::vector<BYTE> container(kSettingsContainerSize);
    return Ddm_FillDefaults(model, container.data(), record, kNoPrinterName) ? kUpgradeDefaults
                                                                             : kUpgradeFailed;
}
