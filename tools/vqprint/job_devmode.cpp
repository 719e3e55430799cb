// The JobDevmode of a printer from its stored settings, built as the interface library builds
// one at a CreateDC without an application DEVMODE: the printer's own DEVMODE (the spooler's
// stored one, else the model's defaults) in a settings container whose DeviceRecord part stays
// empty until the job data is pushed, and the tail with the margins of the paper in use, the
// forms-in-use flag and the enforcement of setting 270. The job-settings normalisation of the
// interface library is not applied.
#include "job_devmode.h"

#include <cstdint>
#include <cstring>

#include "core/model/model_data.h"
#include "core/services/config_file.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/paper_list.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "core/shared/job_devmode.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_record.h"
#include "plat/machine.h"

namespace {

constexpr WORD kCustomMargins = 387;
constexpr WORD kMarginOrientation = 463;
constexpr WORD kColourSelect = 270;
constexpr WORD kDefaultMargin = 46;
constexpr WORD kNupCount = 295;

// The public fields every DEVMODE of the interface library carries, where a model leaves them
// without a default: upright pages at full scale, one page a sheet.
struct PublicDefault {
    WORD ddmid;
    LONG value;
};
constexpr PublicDefault kPublicDefaults[] = {
    {setting::kOrientation, DMORIENT_PORTRAIT},
    {setting::kScale, 100},
    {kNupCount, 1},
};

void FillPublicDefaults(BYTE* container, BYTE* printerRecord) {
    for (const PublicDefault& d : kPublicDefaults) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG value = 0;
        if (Ddm_GetValue(d.ddmid, container, printerRecord, &type, &size, &value) != 0 ||
            value != 0)
            continue;
        Ddm_SetValueOfType(container, printerRecord, d.ddmid, type, d.value);
    }
}

// The margins of the paper in use, when custom margins are on and the paper is the model's.
MarginRecord BuildMarginRecord(HANDLE printer, BYTE* container, BYTE* printerRecord) {
    MarginRecord record{};
    if ((Ddm_GetTypedValue(container, printerRecord, kCustomMargins, kDdmByte) & 0xFF) == 0)
        return record;
    const auto paper = static_cast<SHORT>(
        Ddm_GetTypedValue(container, printerRecord, setting::kPaperSize, kDdmInt16));
    LONG code = 0;
    if (Prd_FormToPaperCode(printer, static_cast<DWORD>(paper), &code) != 1) return record;
    const int order =
        static_cast<int>(Ddm_GetTypedValue(container, printerRecord, kMarginOrientation, kDdmByte));
    std::int32_t margins[4] = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
    // Without margin data anywhere the interface library's own defaults stand.
    if (!Usr_GetArrayMarginConverted(printer, static_cast<WORD>(code), margins, nullptr, order))
        margins[0] = margins[1] = margins[2] = margins[3] = kDefaultMargin;
    record.paperCode = static_cast<WORD>(paper);
    record.marginTableCode = static_cast<WORD>(code);
    for (int i = 0; i < 4; ++i)
        record.margins[i] = static_cast<WORD>(margins[i]);
    return record;
}

}  // namespace

bool BuildJobSettings(const std::u16string& printer, JobSettings* settings, std::string* why) {
    Sys_InitAllLocks();
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printer.c_str()), &handle, nullptr)) {
        *why = "no printer \"" + plat::ToUtf8(printer) + "\"";
        return false;
    }
    ModelHandle* model = Ddd_OpenModel(handle);
    if (!model) {
        ClosePrinter(handle);
        *why = "the model data of \"" + plat::ToUtf8(printer) + "\" cannot be opened";
        return false;
    }
    settings->devmode.assign(kJobDevmodeSize, 0);
    settings->printerSettings.assign(kPrinterDataRecordSize, 0);
    BYTE* container = settings->devmode.data();
    BYTE* printerRecord = settings->printerSettings.data();
    bool built = false;
    if (!Prd_LoadPrinterData(handle, printerRecord, model)) {
        *why = "the printer's settings cannot be loaded";
    } else {
        int ok = 0;
        PRINTER_INFO_2W* info =
            Dmv_LoadPrinterDevmode(handle, model, container, printerRecord, &ok);
        if (info) GlobalFree(info);
        if (!info || !ok) {
            *why = "the printer's DEVMODE cannot be loaded";
        } else {
            FillPublicDefaults(container, printerRecord);
            // The interface library takes the DriverDevmode part alone.
            std::memset(container + kDriverDevmodeSize, 0, kDeviceRecordSize);
            JobDevmodeTail tail{};
            tail.marker = kJobDevmodeTailMarker;
            tail.margins = BuildMarginRecord(handle, container, printerRecord);
            tail.formsInUse = Ddd_UsesFormPaperList(model, printerRecord) ? 1 : 0;
            tail.displayFlags = static_cast<DWORD>(Cfg_IsSpecialEnforced(
                kColourSelect, static_cast<const SpecialSettings*>(model->specialSettings)));
            std::memcpy(container + kJobDevmodeTailOffset, &tail, sizeof tail);
            built = Ddm_SetValueOfType(container, printerRecord, setting::kDriverExtra, kDdmUint16,
                                       kJobDevmodeDriverExtra) == 0;
            if (!built) *why = "the DEVMODE's driver extra cannot be set";
        }
    }
    Ddd_CloseModel(model);
    ClosePrinter(handle);
    return built;
}
