// The JobDevmode of a printer from its stored settings, built by the interface library's own
// code as at a CreateDC without an application DEVMODE, with the public fields an application's
// DEVMODE carries. A description's settings are written into it as an application writes its
// DEVMODE, each by its identifier in the type of the identifier table.
#include "job_devmode.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/job_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/printer_record.h"
#include "ddm/shared/driver_data_path.h"
#include "plat/machine.h"
#include "printer_library.h"
#include "setting_ids.h"
#include "tool_cli.h"
#include "ui/library/job_devmode_build.h"
#include "value_access.h"

namespace {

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
    if ((type == kDdmFont) != setting.isFont) {
        *why = Named(ddmid) + (setting.isFont ? " is no font" : " takes a font");
        return false;
    }
    WORD written = kDdmFailed;
    if (type == kDdmFont) {
        // Sizes in points, as the decorations' fonts are stored.
        LOGFONTW font{};
        font.lfHeight = setting.fontPoints;
        font.lfWeight = setting.fontBold ? FW_BOLD : FW_NORMAL;
        font.lfItalic = setting.fontItalic ? 1 : 0;
        std::copy(setting.text.begin(), setting.text.end(), font.lfFaceName);
        const LOGFONTW* pointer = &font;
        written = Ddm_SetValue(ddmid, container, printerRecord, kDdmFont, sizeof font, &pointer);
    } else if (type == kDdmText) {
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

bool BuildJobSettings(const std::u16string& printer, JobSettings* settings, std::string* why,
                      const DEVMODEW* application) {
    Sys_InitAllLocks();
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printer.c_str()), &handle, nullptr)) {
        *why = "printer \"" + plat::ToUtf8(printer) + "\": " + tool::ErrorText(GetLastError());
        return false;
    }
    // As inside the interface library: its configuration gives the printer's defaults. A
    // library that cannot be loaded fails the device context, which says so.
    tool::ReadAsInterfaceLibrary(handle);
    ModelHandle* model = Ddd_OpenModel(handle);
    if (!model) {
        ClosePrinter(handle);
        *why = "the model data of \"" + plat::ToUtf8(printer) + "\" cannot be opened";
        return false;
    }
    settings->devmode.assign(kJobDevmodeSize, 0);
    settings->printerSettings.assign(kPrinterDataRecordSize, 0);
    BYTE* printerRecord = settings->printerSettings.data();
    bool built = false;
    DEVMODEW* job = nullptr;
    if (!Prd_LoadPrinterData(handle, printerRecord, model)) {
        *why = "the printer's settings cannot be loaded";
    } else if (Ui_BuildJobDevmode(handle, application, &job) != 1 || !job) {
        *why = "the printer's DEVMODE cannot be loaded";
    } else {
        std::memcpy(settings->devmode.data(), job, kJobDevmodeSize);
        GlobalFree(job);
        built = true;
    }
    Ddd_CloseModel(model);
    ClosePrinter(handle);
    return built;
}

bool HandOverDeviceRecord(const std::vector<BYTE>& printerDevmode, JobSettings* settings,
                          std::u16string* file, std::string* why) {
    std::vector<BYTE>& devmode = settings->devmode;
    if (devmode.size() < kSettingsContainerSize || printerDevmode.size() < kSettingsContainerSize) {
        *why = "the job has no settings to hand over";
        return false;
    }
    const BYTE* record = devmode.data() + kDriverDevmodeSize;
    if (file->empty() &&
        std::memcmp(record, printerDevmode.data() + kDriverDevmodeSize, kDeviceRecordSize) == 0)
        return true;
    if (file->empty()) {
        const std::u16string folder = Dpf_DriverDataFolder();
        // Each folder of the path, from the drive's first.
        for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos;
             at = folder.find(u'\\', at + 1))
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        WCHAR name[MAX_PATH + 1] = {};
        // The file is made here: the driver writes a document-property file only over one
        // that is there.
        if (GetTempFileNameW(folder.c_str(), u"VQP", 0, name) == 0) {
            *why = "no document-property file can be made in the driver data folder";
            return false;
        }
        *file = name;
    }
    if (Prd_SaveDocProp(nullptr, nullptr, file->c_str(), 0, nullptr, 0, record, nullptr, 0) != 1) {
        *why = "the job's device record cannot be written to " + plat::ToUtf8(*file);
        return false;
    }
    const WCHAR* pointer = file->c_str();
    if (Ddm_SetValue(setting::kDocPropFile, devmode.data(), settings->printerSettings.data(),
                     kDdmText, static_cast<LONG>((file->size() + 1) * sizeof(WCHAR)),
                     &pointer) != kDdmOk) {
        *why = "the document-property file's name does not fit setting 374";
        return false;
    }
    return true;
}
