// Printer events and driver upgrade. Events never fail toward the spooler: a printer that cannot
// be opened with full access, or whose model cannot be opened, is left as it is. The upgrade
// answers with the last error of the step that failed.
#include "ui/library/printer_events.h"

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/capability_bits.h"
#include "core/services/trace_log.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/font_sub_table.h"
#include "core/storage/printer_id.h"
#include "core/storage/printer_record.h"
#include "core/storage/user_store.h"
#include "ddm/doc_prop_split.h"
#include "plat/le_bytes.h"
#include "setting_table.h"
#include "ui/base/resource_reference.h"
#include "ui/library/model_forms.h"
#include "ui/sheet/status_tool.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kJobOwnerToolBit = kCapabilityBitForm + 43;

// A printer opened by name with full access, closed when it goes.
class FullPrinter {
  public:
    explicit FullPrinter(const WCHAR* name) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // A failed open is turned into a null handle, so callers and the destructor have one value
        // to test. A null name ends the same way without a call.
        if (name && !OpenPrinterW(const_cast<WCHAR*>(name), &handle_, &defaults)) handle_ = nullptr;
    }
    ~FullPrinter() {
        if (handle_) ClosePrinter(handle_);
    }
    // Copying is ruled out because two owners would close the same handle twice.
    FullPrinter(const FullPrinter&) = delete;
    FullPrinter& operator=(const FullPrinter&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// The printer's model, closed when it goes.
class OpenModel {
  public:
    // A null printer gives a null model without an attempt to open one.
    explicit OpenModel(HANDLE printer) : model_(printer ? Ddd_OpenModel(printer) : nullptr) {}
    ~OpenModel() {
        if (model_) Ddd_CloseModel(model_);
    }
    OpenModel(const OpenModel&) = delete;
    OpenModel& operator=(const OpenModel&) = delete;
    ModelHandle* get() const { return model_; }

  private:
    ModelHandle* model_;
};

// Frees its block at the end of the scope, so code that frees the data earlier has to set the
// pointer to null.
struct GlobalBlock {
    BYTE* data = nullptr;
    ~GlobalBlock() {
        if (data) GlobalFree(data);
    }
};

// A PRNID, once made, names the printer's per-user keys: it is made only when none is stored.
void EnsurePrnId(HANDLE printer) {
    BYTE id[kPrnIdBytes] = {};
    if (Usr_ReadPrnId(printer, id)) return;
    // An id that could not be created is not stored, so a later call tries again.
    if (Usr_CreatePrnId(printer, id)) Usr_StorePrnId(printer, id);
}

// No step's result is looked at, so one that fails does not keep the following ones from running.
void Initialize(HANDLE printer, ModelHandle* model) {
    WCHAR printerId[kPrinterIdBytes / sizeof(WCHAR)] = {};
    Dev_CreatePrinterIdValue(printer, model, printerId);
    Prd_StoreUserModeDriverName(printer);
    EnsurePrnId(printer);
    Ui_InitPrinterData(printer, model, 1);
    Ui_RegisterModelForms(printer, model);
}

// The device record, sheet data and fax send list read back and written again, which stores
// them in the current layout.
int RewriteDeviceData(HANDLE printer, ModelHandle* model) {
    std::vector<BYTE> device(kDeviceRecordSize, 0);
    GlobalBlock fax, sheet;
    DWORD sheetLength = 0;
    if (Prd_LoadDocProp(printer, model, nullptr, kStorePrinterData, &fax.data, device.data(),
                        &sheet.data, &sheetLength) != 1) {
        // A failed load may still have left blocks behind. They are freed and set to null, which
        // prevents a second free at the end of the scope and makes the save below write the
        // default record without a fax list or sheet data.
        if (fax.data) GlobalFree(fax.data);
        if (sheet.data) GlobalFree(sheet.data);
        fax.data = sheet.data = nullptr;
        sheetLength = 0;
        if (Prd_BuildDefaultDeviceRecord(printer, device.data()) != 1) return 0;
    }
    // The length is worked out from the 16-bit little-endian count inside the list itself; without
    // a list it is 0.
    const DWORD faxLength = fax.data ? Prd_FaxListBytes(le::Load16(fax.data + kFaxCountOffset)) : 0;
    return Prd_SaveDocProp(printer, model, nullptr, kStorePrinterData, fax.data, faxLength,
                           device.data(), sheet.data, sheetLength) == 1
               ? 1
               : 0;
}

}  // namespace

// Without full, only the font substitution table is set up and the stored records are not touched.
int Ui_InitPrinterData(HANDLE printer, ModelHandle* model, int full) {
    if (!printer || !model) return FALSE;
    if (!full) {
        Prd_InitFontSubTable(printer, nullptr, model);
        return TRUE;
    }
    // The record is loaded and saved straight back; if either fails, nothing after it runs.
    std::vector<BYTE> record(kPrinterDataRecordSize, 0);
    if (!Prd_LoadPrinterData(printer, record.data(), model) ||
        !Prd_SavePrinterData(printer, record.data(), model, 1))
        return FALSE;
    if (!RewriteDeviceData(printer, model)) return FALSE;
    DWORD supported = Ddd_HasCapability(model->model, kJobOwnerToolBit) ? 1 : 0;
    // A writable array, because SetPrinterDataW takes the value name as a non-const pointer. The
    // value is 1 or 0 after the model's capability bit.
    WCHAR name[] = u"SupportJobOwnerTool";
    if (SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&supported),
                        sizeof supported) != ERROR_SUCCESS)
        return FALSE;
    Prd_InitFontSubTable(printer, nullptr, model);
    return TRUE;
}

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
    vq::TracedExportVoid(u"DrvPrinterEvent", [&] {
        const ResourceReference reference;
        // Events outside this range are dropped before the printer is opened.
        if (event < PRINTER_EVENT_ADD_CONNECTION || event > PRINTER_EVENT_DELETE) return;
        const FullPrinter printer(printerName);
        if (!printer.get()) return;
        // A new connection needs only the driver name, so it is handled before the model is opened
        // and works without one.
        if (event == PRINTER_EVENT_ADD_CONNECTION) {
            Prd_StoreUserModeDriverName(printer.get());
            return;
        }
        // Declared after the printer, so it is destroyed first and the model closes while the
        // printer handle is still open.
        const OpenModel model(printer.get());
        if (!model.get()) return;
        // Within the range, what remains after initialize is the deletion of a connection or of
        // the printer, and both remove the per-user keys.
        if (event == PRINTER_EVENT_INITIALIZE)
            Initialize(printer.get(), model.get());
        else
            Usr_DeletePrinterKeys(printer.get(), model.get());
    });
    return TRUE;
}

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
    return vq::TracedExport(u"DrvUpgradePrinter", u"DrvUpgradePrinter RetValue = %d", FALSE, [&] {
        const ResourceReference reference;
        const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
        if (level != 1 || !upgrade || !upgrade->pPrinterName) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        BOOL result = FALSE;
        DWORD error = ERROR_SUCCESS;
        {
            // The inner block makes both destructors run before the saved error is set again
            // below.
            const FullPrinter printer(upgrade->pPrinterName);
            if (!printer.get()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const OpenModel model(printer.get());
            if (model.get()) {
                EnsurePrnId(printer.get());
                Ui_RegisterModelForms(printer.get(), model.get());
                // Only this step decides the result; the id and the forms before it do not.
                // Without a model the result stays FALSE.
                result = Ui_InitPrinterData(printer.get(), model.get(), 1);
            }
            // Read while the model and the printer are still open, because closing them may change
            // the last error.
            error = GetLastError();
        }
        // Closing the model and the printer must not hide why the upgrade failed.
        SetLastError(error);
        return result;
    });
}
