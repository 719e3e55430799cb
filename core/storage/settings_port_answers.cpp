// The stores' answers to the ports of the settings model below them: the stamp store's default
// stamp font (core/settings/settings_ports.h), and the printer's own stores that the DEVMODE
// upgrade reads and writes (core/settings/devmode_upgrade.h). The device record is saved with
// the fax send list and the property sheets' data that the printer already keeps, so neither is
// lost by the upgrade.
#include <memory>

#include "core/model/model_file.h"
#include "core/settings/devmode_upgrade.h"
#include "core/settings/settings_ports.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/printer_record.h"
#include "core/storage/stamp_store.h"
#include "setting_table.h"

int Ddm_DefaultStampFont(LOGFONTW* font) {
    if (!font) return 0;
    return Usr_DefaultStampFont(font) == kStampOk ? 1 : 0;
}

namespace {

int LoadPrinterRecord(HANDLE printer, ModelHandle* model, void* record) {
    return Prd_LoadPrinterData(printer, static_cast<BYTE*>(record), model);
}
int LoadDeviceRecord(HANDLE printer, ModelHandle* model, void* deviceRecord) {
    return Prd_LoadNDevBlob(printer, model, kStorePrinterData, nullptr,
                            static_cast<BYTE*>(deviceRecord));
}
int SaveDeviceRecord(HANDLE printer, ModelHandle* model, const void* deviceRecord) {
    BYTE* fax = nullptr;
    BYTE* sheet = nullptr;
    DWORD sheetLength = 0;
    auto old = std::make_unique<BYTE[]>(kDeviceRecordSize);
    if (!Prd_LoadNDevBlob(printer, model, kStorePrinterData, &fax, old.get())) fax = nullptr;
    if (!Prd_LoadTmbInfoBlob(printer, model, kStorePrinterData, &sheet, &sheetLength) ||
        sheetLength == 0) {
        if (sheet) GlobalFree(sheet);
        sheet = nullptr;
        sheetLength = 0;
    }
    const DWORD faxLength = fax ? static_cast<DWORD>(GlobalSize(fax)) : 0;
    const int saved = Prd_SaveDocProp(printer, model, nullptr, kStorePrinterData, fax, faxLength,
                                      static_cast<const BYTE*>(deviceRecord), sheet, sheetLength);
    if (fax) GlobalFree(fax);
    if (sheet) GlobalFree(sheet);
    return saved;
}

}  // namespace

const UpgradePrinterStore kPrinterUpgradeStore{LoadPrinterRecord, LoadDeviceRecord,
                                               SaveDeviceRecord};
