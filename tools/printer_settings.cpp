// A printer's device settings by identifier. They are read and stored through the driver's own
// record code (Prd_LoadPrinterData, Prd_SavePrinterData), as the device settings sheet stores
// them, so the model's enforced values and the per-user fields are kept as the driver keeps
// them. A number is checked by reading it back from a scratch copy: a value the setting's
// stored width or bit cannot hold reads back otherwise and is refused.
#include "printer_settings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "setting_table.h"
#include "tool_cli.h"
#include "value_access.h"

namespace {

constexpr const char* kTool = "vqprinter";

std::string Id(WORD ddmid) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(ddmid));
    return text;
}

// The printer, its model and both records, loaded as the driver loads them.
struct PrinterRecords {
    PrinterPtr printer;
    ModelHandle* model = nullptr;
    std::vector<BYTE> container = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);

    PrinterRecords() = default;
    PrinterRecords(const PrinterRecords&) = delete;
    PrinterRecords& operator=(const PrinterRecords&) = delete;
    ~PrinterRecords() {
        if (model) Ddd_CloseModel(model);
    }
};

int Load(const std::string& name, ACCESS_MASK access, PrinterRecords* p) {
    std::u16string wide = plat::FromUtf8(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(wide.data(), &h, &defaults))
        return tool::Fail(kTool, "printer " + tool::Quoted(name), GetLastError());
    p->printer.reset(h);
    Sys_InitAllLocks();
    p->model = Ddd_OpenModel(h);
    if (!p->model)
        return tool::Fail(kTool, "the model data of " + tool::Quoted(name) + " cannot be opened");
    if (!Prd_LoadPrinterData(h, p->record.data(), p->model))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(name) + " cannot be loaded");
    return tool::kExitOk;
}

// The section and type of a setting; false for a number that names none.
bool Describe(WORD ddmid, PrinterRecords* p, WORD* type, WORD* section) {
    int32_t length = 0;
    BYTE value[8] = {};
    return Ddm_ReadSetting(Ddmid{ddmid}, p->container.data(), p->record.data(), type, &length,
                           value, section) == kDdmOk;
}

std::string ValueText(WORD ddmid, WORD type, PrinterRecords* p) {
    if (type == kDdmText) {
        const WCHAR* text = Ddm_GetTypedText(p->container.data(), p->record.data(), ddmid);
        return text ? "\"" + plat::ToUtf8(text) + "\"" : "\"\"";
    }
    LONG number = 0;
    if (!Ddm_GetInt(ddmid, p->container.data(), p->record.data(), &number)) return "?";
    return std::to_string(number);
}

int List(PrinterRecords* p) {
    for (const DdmidRange* row = kDdmidRanges; row->descriptors; ++row) {
        if (row->section != kSectionPrinterData) continue;
        for (const DdmidDescriptor* d = row->descriptors; Raw(d->ddmid); ++d) {
            const WORD ddmid = Raw(d->ddmid);
            WORD type = 0, section = 0;
            if (!Describe(ddmid, p, &type, &section) || type == kDdmFont) continue;
            std::printf("%s\t%s\n", Id(ddmid).c_str(), ValueText(ddmid, type, p).c_str());
        }
    }
    return tool::kExitOk;
}

// One "<identifier>=<value>" written into the records; false with the reason.
bool Assign(const std::string& assignment, PrinterRecords* p, std::string* why) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        *why = tool::Quoted(assignment) + " is no <identifier>=<value>";
        return false;
    }
    const std::string idText = assignment.substr(0, equals),
                      valueText = assignment.substr(equals + 1);
    char* end = nullptr;
    const unsigned long id = std::strtoul(idText.c_str(), &end, 0);
    WORD type = 0, section = 0;
    if (*end || id > 0xFFFF || !Describe(static_cast<WORD>(id), p, &type, &section)) {
        *why = tool::Quoted(idText) + " is no setting identifier";
        return false;
    }
    const WORD ddmid = static_cast<WORD>(id);
    // The printer's DEVMODE settings are the printing defaults', not the device sheet's.
    if (section != kSectionPrinterData) {
        *why = Id(ddmid) + " is a document setting, not one of the printer's device settings";
        return false;
    }
    if (type == kDdmFont) {
        *why = Id(ddmid) + " is a font, which is not set here";
        return false;
    }
    WORD written = kDdmFailed;
    if (type == kDdmText) {
        const std::u16string text = plat::FromUtf8(valueText);
        const WCHAR* pointer = text.c_str();
        written = Ddm_SetValue(ddmid, p->container.data(), p->record.data(), kDdmText,
                               static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &pointer);
        if (written == kDdmTooLong) {
            *why = "the text is too long for " + Id(ddmid);
            return false;
        }
    } else {
        int64_t number = 0;
        if (!tool::ParseNumber(valueText.c_str(), INT32_MIN, UINT32_MAX, &number)) {
            *why = Id(ddmid) + " takes a whole number, not " + tool::Quoted(valueText);
            return false;
        }
        std::vector<BYTE> scratch = p->record;
        const uint64_t bits = static_cast<uint64_t>(number);
        written = Ddm_SetValue(ddmid, p->container.data(), scratch.data(), type,
                               static_cast<LONG>(Ddm_TypeWidth(type)), &bits);
        LONG back = 0;
        if (written == kDdmOk && (!Ddm_GetInt(ddmid, p->container.data(), scratch.data(), &back) ||
                                  static_cast<uint32_t>(back) != static_cast<uint32_t>(number))) {
            *why = Id(ddmid) + " cannot hold " + valueText;
            return false;
        }
        if (written == kDdmOk) p->record = scratch;
    }
    if (written != kDdmOk) {
        *why = Id(ddmid) + " cannot be written (result " + std::to_string(written) + ")";
        return false;
    }
    return true;
}

}  // namespace

int PrinterSettings(const std::string& printer, const std::vector<std::string>& assignments) {
    PrinterRecords p;
    if (int failed =
            Load(printer, assignments.empty() ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS, &p))
        return failed;
    if (assignments.empty()) return List(&p);
    for (const std::string& assignment : assignments) {
        std::string why;
        if (!Assign(assignment, &p, &why))
            return tool::Fail(kTool, "settings of " + tool::Quoted(printer) + ": " + why +
                                         "; nothing was changed");
    }
    if (!Prd_SavePrinterData(p.printer.get(), p.record.data(), p.model, 1))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(printer) + " cannot be stored",
                          GetLastError());
    // Read back as the driver will: the model's enforced values win over what was asked.
    if (!Prd_LoadPrinterData(p.printer.get(), p.record.data(), p.model))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(printer) + " cannot be loaded");
    for (const std::string& assignment : assignments) {
        const WORD ddmid = static_cast<WORD>(std::strtoul(assignment.c_str(), nullptr, 0));
        WORD type = 0, section = 0;
        Describe(ddmid, &p, &type, &section);
        std::printf("%s\t%s\n", Id(ddmid).c_str(), ValueText(ddmid, type, &p).c_str());
    }
    return tool::kExitOk;
}
