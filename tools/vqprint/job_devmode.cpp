// The JobDevmode of a printer from its stored settings, built as the interface library builds
// one at a CreateDC without an application DEVMODE: the printer's own DEVMODE (the spooler's
// stored one, else the model's defaults) in a settings container whose DeviceRecord part stays
// empty until the job data is pushed, and the tail with the margins of the paper in use, the
// forms-in-use flag and the enforcement of setting 270. The job-settings normalisation of the
// interface library is not applied. A description's settings are written into it as an
// application writes its DEVMODE, each by its identifier in the type of the identifier table.
#include "job_devmode.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/model/form_papers.h"
#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/job_devmode.h"
#include "core/settings/paper_list.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_record.h"
#include "plat/machine.h"
#include "setting_ids.h"
#include "value_access.h"

namespace {

constexpr WORD kDefaultMargin = 46;

// The public fields every DEVMODE of the interface library carries, where a model leaves them
// without a default: upright pages at full scale, one page a sheet.
struct PublicDefault {
    WORD ddmid;
    LONG value;
};
constexpr PublicDefault kPublicDefaults[] = {
    {setting::kOrientation, DMORIENT_PORTRAIT},
    {setting::kScale, 100},
    {setting::kNupCount, 1},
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
    const auto number = [&](WORD ddmid) {
        LONG value = 0;
        return Ddm_GetInt(ddmid, container, printerRecord, &value) ? value : 0;
    };
    if ((number(setting::kCustomMargins) & 0xFF) == 0) return record;
    const auto paper = static_cast<SHORT>(number(setting::kPaperSize));
    LONG code = 0;
    if (Prd_FormToPaperCode(printer, static_cast<DWORD>(paper), &code) != 1) return record;
    const int order = static_cast<int>(number(setting::kMarginOrientation) & 0xFF);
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

// The numbers a setting of each stored type can hold. A value given in a wider reported type
// would be cut to the stored width, so the stored type bounds it.
struct NumberRange {
    WORD type;
    int64_t low, high;
};
constexpr NumberRange kNumberRanges[] = {
    {kDdmFlag32, 0, UINT32_MAX},        {kDdmInt16, INT16_MIN, INT16_MAX},
    {kDdmUint16, 0, UINT16_MAX},        {kDdmInt32, INT32_MIN, INT32_MAX},
    {kDdmUint32, 0, UINT32_MAX},        {kDdmByte, 0, UINT8_MAX},
    {kDdmLong32, INT32_MIN, INT32_MAX},
};

// The range of a number setting by its stored type; a bit of a shared word is 0 or 1, as any
// other value would be taken by its first byte alone.
const NumberRange* StoredRange(WORD ddmid) {
    static constexpr NumberRange kBit{kDdmFlag32, 0, 1};
    for (const DdmBitGroup& group : kDdmBitGroups) {
        if (ddmid >= Raw(group.first) && ddmid <= Raw(group.last)) return &kBit;
    }
    const DdmidDescriptor* descriptor =
        Ddm_FindDescriptor(Ddm_FindRangeIndex(Ddmid{ddmid}), Ddmid{ddmid});
    if (!descriptor) return nullptr;
    for (const NumberRange& range : kNumberRanges) {
        if (range.type == descriptor->type) return &range;
    }
    return nullptr;
}

std::string Named(WORD ddmid) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(ddmid));
    return std::string("setting ") + name;
}

}  // namespace

bool ApplyJobSetting(const plat::host::SettingLine& setting, std::vector<BYTE>* devmode,
                     std::vector<BYTE>* printerSettings, std::string* why) {
    const WORD ddmid = setting.identifier;
    if (devmode->size() < kSettingsContainerSize ||
        printerSettings->size() < kPrinterDataRecordSize) {
        *why = "the job has no settings to change";
        return false;
    }
    BYTE* container = devmode->data();
    BYTE* printerRecord = printerSettings->data();
    WORD type = 0, section = 0;
    int32_t length = 0;
    BYTE value[8] = {};
    const WORD read =
        Ddm_ReadSetting(Ddmid{ddmid}, container, printerRecord, &type, &length, value, &section);
    // Both records are given, so a read fails only for a number that names no setting.
    if (read != kDdmOk) {
        *why = Named(ddmid) + " is no setting";
        return false;
    }
    // A job's own settings are its DEVMODE's and the device record the interface library
    // pushes with its data; the printer-level record is the printer's, which no application
    // changes for one job.
    if (section != kSectionDriverDevmode && section != kSectionDeviceRecord) {
        *why = Named(ddmid) + " is not a setting of the job";
        return false;
    }
    if (type == kDdmFont) {
        *why = Named(ddmid) + " is a font, which a description cannot give";
        return false;
    }
    WORD written = kDdmFailed;
    if (type == kDdmText) {
        if (!setting.isText) {
            *why = Named(ddmid) + " takes a quoted text";
            return false;
        }
        const std::u16string text = setting.text;
        const WCHAR* pointer = text.c_str();
        written = Ddm_SetValue(ddmid, container, printerRecord, kDdmText,
                               static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &pointer);
        if (written == kDdmTooLong) {
            *why = "the text is too long for " + Named(ddmid);
            return false;
        }
    } else {
        const NumberRange* range = StoredRange(ddmid);
        if (setting.isText || !range) {
            *why = Named(ddmid) + " takes a whole number";
            return false;
        }
        if (setting.number < range->low || setting.number > range->high) {
            *why = Named(ddmid) + " takes " + std::to_string(range->low) + " to " +
                   std::to_string(range->high);
            return false;
        }
        // Little-endian, cut to the type's width by the engine's size check.
        const uint64_t number = static_cast<uint64_t>(setting.number);
        written = Ddm_SetValue(ddmid, container, printerRecord, type,
                               static_cast<LONG>(Ddm_TypeWidth(type)), &number);
    }
    if (written != kDdmOk) {
        *why = Named(ddmid) + " cannot be written (result " + std::to_string(written) + ")";
        return false;
    }
    return true;
}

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
                setting::kColorMode, static_cast<const SpecialSettings*>(model->specialSettings)));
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
