// The entry points that answer without a property sheet: device capabilities, the colour
// profile, DEVMODE conversion for the spooler and the printability of a job's DEVMODE. Each
// prepares what the settings model needs, asks it and reports in the spooler's conventions.
#include <windows.h>

#include <cstring>
#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/rules/device_caps.h"
#include "core/services/trace_log.h"
#include "core/settings/defaults_cache.h"
#include "core/settings/devmode_convert.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_handlers.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/base/error_text.h"
#include "ui/base/resource_reference.h"

namespace {

// The model's header attribute with the colour profile's file name.
constexpr WORD kColorProfileAttribute = 13;
// What DevQueryPrintEx tells of a DEVMODE that fails its checks.
constexpr const WCHAR* kInvalidDevmodeText = u"Invalid DEVMODE structure.";

// Capabilities are answered from as much as could be loaded. A printer whose model or settings
// fail to load still reaches the query, and the flags tell it which inputs it may rely on. Only a
// failed allocation of the container or the record ends the call early.
DWORD DeviceCapabilities(HANDLE printer, WORD index, void* output, const DEVMODEW* devmode) {
    ResourceReference resources;
    DefaultsCallScope defaults;
    // The model is declared before the blocks loaded with its help, so it is closed after they are
    // freed. It may be null, and the calls below then receive null for it.
    const ModelPtr model(Ddd_OpenModel(printer));
    WORD flags = model ? kCapModelOpen : 0;
    const GlobalPtr<> container(Ddm_AllocContainer(kContainerFull));
    const GlobalPtr<> record(GlobalAlloc(GPTR, kPrinterDataRecordSize));
    if (!container || !record) return static_cast<DWORD>(kCapUnavailable);
    int ok = 0;
    const GlobalPtr<> info(
        Dmv_LoadPrinterDevmode(printer, model.get(), container.get(), record.get(), &ok));
    // The order matters: the printer's own settings fill the container, its data fills the record,
    // and the caller's DEVMODE is merged over both. The two flags are set together, only when each
    // of these steps succeeded; without a DEVMODE the merge is left out.
    if (info && Prd_LoadPrinterData(printer, static_cast<BYTE*>(record.get()), model.get()) &&
        (!devmode || Dmv_MergeDevmode(model.get(), container.get(), devmode, record.get(), printer,
                                      kOpLooseCheck))) {
        flags |= kCapSettingsLoaded | kCapRecordLoaded;
    }
    if (devmode) {
        // The caller's paper stands whatever the merge made of it; read within its own size.
        auto staged = std::make_unique<StagedDevmode>();
        // A caller's DEVMODE may come from a program that knows a shorter structure, so the paper
        // fields are read from the staged form and not directly from the pointer.
        Dmv_StageDevmode(devmode, staged.get());
        const DEVMODEW* dm = staged->devmode();
        for (const auto& [ddmid, value] : {std::pair{setting::kPaperWidth, dm->dmPaperWidth},
                                           std::pair{setting::kPaperLength, dm->dmPaperLength},
                                           std::pair{setting::kPaperSize, dm->dmPaperSize}}) {
            // The three fields are 16-bit, which the type and the size passed here must match.
            // They are written after the merge so that they replace what it left in the container.
            Ddm_SetValue(ddmid, container.get(), record.get(), kDdmInt16, sizeof value, &value);
        }
    }
    return static_cast<DWORD>(Cap_DeviceCapabilities(printer, index, output, flags, container.get(),
                                                     record.get(), model.get()));
}

BOOL QueryColorProfile(HANDLE printer, const DEVMODEW* devmode, ULONG mode, void* buffer,
                       ULONG* size, FLONG* flags) {
    ResourceReference resources;
    // Only the device profile is offered; any other mode is refused before the model is opened.
    if (!printer || !devmode || !buffer || !size || !flags || mode != QCP_DEVICEPROFILE)
        return FALSE;
    const ModelPtr model(Ddd_OpenModel(printer));
    if (!model) return FALSE;
    WCHAR* raw = nullptr;
    // The block is released on failure too, as the reader may have set the pointer before it
    // failed. After this check the name is known to be present and the smart pointer takes it
    // over.
    if (Ddd_ReadAttributeString(model->model, kColorProfileAttribute, 0, &raw) != kDddOk || !raw) {
        Ddd_FreeBlock(raw);
        return FALSE;
    }
    const std::unique_ptr<WCHAR, decltype(&Ddd_FreeBlock)> name(raw, &Ddd_FreeBlock);
    // The size is in bytes and includes the terminator: a name of 12 characters needs (12 + 1) * 2
    // = 26. A smaller buffer gets this number back in `size` and nothing is copied.
    const ULONG bytes = (static_cast<ULONG>(lstrlenW(name.get())) + 1) * sizeof(WCHAR);
    if (*size < bytes) {
        *size = bytes;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The buffer receives the name of the profile's file, not its contents, and QCP_PROFILEDISK
    // tells the caller so.
    std::memcpy(buffer, name.get(), bytes);
    *flags = QCP_PROFILEDISK;
    return TRUE;
}

BOOL ConvertDevMode(LPWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                    DWORD mode) {
    ResourceReference resources;
    if (!printerName || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The size is checked before the printer is opened, so a caller asking how much room it needs
    // gets the answer even for a printer that cannot be opened. This holds for every mode.
    if (*size < static_cast<LONG>(kDriverDevmodeSize)) {
        *size = static_cast<LONG>(kDriverDevmodeSize);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DefaultsCallScope defaults;
    HANDLE printer = nullptr;
    // Whatever kept the printer from opening, the caller sees an invalid parameter, the same as
    // for a missing name or model.
    if (!OpenPrinterW(printerName, &printer, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ModelPtr model(Ddd_OpenModel(printer));
    // The handle is needed only to find the model, since the conversion works from the printer's
    // name. Closing it here, before the check, covers both outcomes.
    ClosePrinter(printer);
    if (!model) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int converted = Dmv_ConvertDevMode(printerName, model.get(), input, output, size, mode);
    // The caller reads the conversion's last error; closing the model must not change it.
    const DWORD error = GetLastError();
    model.reset();
    SetLastError(error);
    // Only these two results are failures; any other counts as converted.
    return converted == kConvertBufferTooSmall || converted == kConvertFailed ? FALSE : TRUE;
}

BOOL QueryPrint(DEVQUERYPRINT_INFO* info) {
    ResourceReference resources;
    if (!info) return FALSE;
    // A job without a DEVMODE is printable, as there is nothing to check. One that fails the check
    // is refused with a text in the caller's buffer, whose required length goes to cchNeeded.
    if (info->pDevMode && !Dmv_CheckDevQueryPrint(info->pDevMode)) {
        Ui_FormatErrorText(Sys_GetResourceModule(), info->pszErrorStr, info->cchErrorStr,
                           &info->cchNeeded, kInvalidDevmodeText);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The exports have C linkage so that the spooler finds them by their plain names. The unnamed
// string is not used, because the handle already identifies the printer.
extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD index, void* output,
                                              DEVMODEW* devmode) {
    return vq::TracedExport(u"DrvDeviceCapabilities", u"DrvDeviceCapabilities RetValue = 0x%08lX",
                            static_cast<DWORD>(kCapUnavailable),
                            [&] { return DeviceCapabilities(printer, index, output, devmode); });
}

extern "C" BOOL WINAPI DrvQueryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG mode,
                                            void* buffer, ULONG* size, FLONG* flags) {
    return vq::TracedExport(
        u"DrvQueryColorProfile", u"DrvQueryColorProfile RetValue = %d", FALSE,
        [&] { return QueryColorProfile(printer, devmode, mode, buffer, size, flags); });
}

// The lambda captures the arguments by reference, so it may run only within this call, as its
// result is what the export returns.
extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output,
                                         LONG* size, DWORD mode) {
    return vq::TracedExport(u"DrvConvertDevMode", u"DrvConvertDevMode RetValue = %d", FALSE,
                            [&] { return ConvertDevMode(printerName, input, output, size, mode); });
}

extern "C" BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return vq::TracedExport(u"DevQueryPrintEx", u"DevQueryPrintEx RetValue = %d", FALSE,
                            [&] { return QueryPrint(info); });
}
