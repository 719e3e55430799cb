// GetUpgradedPrinterData: another program's way to a printer's PrinterDataRecord, read with the
// calling user's settings merged in and brought to the current layout.
#include <windows.h>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/storage/printer_record.h"
#include "setting_table.h"
#include "ui/base/resource_reference.h"

namespace {

BOOL LoadUpgraded(HANDLE printer, LPBYTE buffer, LPDWORD size) {
    ResourceReference resources;
    if (!size) return FALSE;
    if (!buffer) {
        // Only a size query of 0 learns the size; the size is never changed otherwise.
        if (*size != 0) return FALSE;
        *size = kPrinterDataRecordSize;
        return TRUE;
    }
    if (*size < kPrinterDataRecordSize) return FALSE;
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return FALSE;
    const int loaded = Prd_LoadPrinterData(printer, buffer, model);
    Ddd_CloseModel(model);
    return loaded;
}

}  // namespace

extern "C" BOOL WINAPI GetUpgradedPrinterData(HANDLE printer, LPBYTE buffer, LPDWORD size) {
    return vq::TracedExport(u"GetUpgradedPrinterData", u"GetUpgradedPrinterData RetValue = %d",
                            FALSE, [&] { return LoadUpgraded(printer, buffer, size); });
}
