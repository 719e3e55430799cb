// The printer-level store's road to the settings model's upgrade of a stored record.
#include "core/storage/record_upgrade.h"

#include "core/model/model_file.h"
#include "core/storage/printer_record_upgrade.h"

int Prd_UpgradeRecord(const BYTE* stored, DWORD storedLength, BYTE* record, ModelHandle* model) {
    return Dmv_UpgradePrinterData(stored, storedLength, record, model);
}
