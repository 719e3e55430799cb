// A printer's default settings by identifier: its device settings and its document defaults. The
// device settings are read and stored through the driver's own record code (Prd_LoadPrinterData,
// Prd_SavePrinterData), as the device settings sheet stores them, so the model's enforced values
// and the per-user fields are kept as the driver keeps them. The document defaults are the
// printer's DEVMODE as the driver starts every document from it (Dmv_LoadPrinterDevmode), stored
// back as the printer's global DEVMODE (SetPrinterW level 8), which every user without defaults
// of their own prints with. A number is checked by reading it back from a scratch copy: a value
// the setting's stored width or bit cannot hold reads back otherwise and is refused.
#include "printer_settings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "printer_library.h"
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

// Both records as the driver loads them: the device settings, then the document defaults (whose
// enforced values the device settings decide).
bool LoadRecords(PrinterRecords* p) {
    if (!Prd_LoadPrinterData(p->printer.get(), p->record.data(), p->model)) return false;
    int ok = 0;
    const GlobalPtr<> info(Dmv_LoadPrinterDevmode(p->printer.get(), p->model, p->container.data(),
                                                  p->record.data(), &ok));
    return info && ok;
}

int Load(const std::string& name, ACCESS_MASK access, PrinterRecords* p) {
    std::u16string wide = plat::FromUtf8(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(wide.data(), &h, &defaults))
        return tool::Fail(kTool, "printer " + tool::Quoted(name), GetLastError());
    p->printer.reset(h);
    Sys_InitAllLocks();
    // The settings as the printer's interface library reads and stores them, with its
    // configuration's defaults and enforced values.
    tool::ReadAsInterfaceLibrary(h);
    p->model = Ddd_OpenModel(h);
    if (!p->model)
        return tool::Fail(kTool, "the model data of " + tool::Quoted(name) + " cannot be opened");
    if (!LoadRecords(p))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(name) + " cannot be loaded");
    return tool::kExitOk;
}

// The sections set here: the device settings and the DEVMODE. The device record, which a
// document takes from the printer's device blob, is not loaded here.
bool Stored(WORD section) {
    return section == kSectionPrinterData || section == kSectionDriverDevmode;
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
        // A text field may start at an odd offset of its record: it is copied out, not read in
        // place.
        WORD readType = 0;
        LONG length = 0;
        const BYTE* at = nullptr;
        if (Ddm_GetValue(ddmid, p->container.data(), p->record.data(), &readType, &length, &at) !=
                kDdmOk ||
            !at || length <= 0)
            return "\"\"";
        std::u16string text(static_cast<size_t>(length) / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), at, text.size() * sizeof(WCHAR));
        text.resize(std::min(text.find(u'\0'), text.size()));
        return "\"" + plat::ToUtf8(text) + "\"";
    }
    LONG number = 0;
    if (!Ddm_GetInt(ddmid, p->container.data(), p->record.data(), &number)) return "?";
    return std::to_string(number);
}

int List(PrinterRecords* p) {
    for (const DdmidRange* row = kDdmidRanges; row->descriptors; ++row) {
        if (!Stored(row->section)) continue;
        for (const DdmidDescriptor* d = row->descriptors; Raw(d->ddmid); ++d) {
            const WORD ddmid = Raw(d->ddmid);
            WORD type = 0, section = 0;
            if (!Describe(ddmid, p, &type, &section) || type == kDdmFont) continue;
            std::printf("%s\t%s\n", Id(ddmid).c_str(), ValueText(ddmid, type, p).c_str());
        }
    }
    return tool::kExitOk;
}

// One "<identifier>=<value>" written into the records, its section in *section; false with the
// reason.
bool Assign(const std::string& assignment, PrinterRecords* p, WORD* section, std::string* why) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        *why = tool::Quoted(assignment) + " is no <identifier>=<value>";
        return false;
    }
    const std::string idText = assignment.substr(0, equals),
                      valueText = assignment.substr(equals + 1);
    char* end = nullptr;
    const unsigned long id = std::strtoul(idText.c_str(), &end, 0);
    WORD type = 0;
    if (*end || id > 0xFFFF || !Describe(static_cast<WORD>(id), p, &type, section)) {
        *why = tool::Quoted(idText) + " is no setting identifier";
        return false;
    }
    const WORD ddmid = static_cast<WORD>(id);
    if (!Stored(*section)) {
        *why = Id(ddmid) + " is a device record setting, which is not set here";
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
        std::vector<BYTE> container = p->container, record = p->record;
        const uint64_t bits = static_cast<uint64_t>(number);
        written = Ddm_SetValue(ddmid, container.data(), record.data(), type,
                               static_cast<LONG>(Ddm_TypeWidth(type)), &bits);
        LONG back = 0;
        if (written == kDdmOk && (!Ddm_GetInt(ddmid, container.data(), record.data(), &back) ||
                                  static_cast<uint32_t>(back) != static_cast<uint32_t>(number))) {
            *why = Id(ddmid) + " cannot hold " + valueText;
            return false;
        }
        if (written == kDdmOk) {
            p->container = std::move(container);
            p->record = std::move(record);
        }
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
    bool device = false, document = false;
    for (const std::string& assignment : assignments) {
        std::string why;
        WORD section = 0;
        if (!Assign(assignment, &p, &section, &why))
            return tool::Fail(kTool, "settings of " + tool::Quoted(printer) + ": " + why +
                                         "; nothing was changed");
        (section == kSectionPrinterData ? device : document) = true;
    }
    if (device && !Prd_SavePrinterData(p.printer.get(), p.record.data(), p.model, 1))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(printer) + " cannot be stored",
                          GetLastError());
    if (document) {
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(p.container.data())};
        if (!SetPrinterW(p.printer.get(), 8, reinterpret_cast<BYTE*>(&info), 0))
            return tool::Fail(kTool,
                              "the document defaults of " + tool::Quoted(printer) +
                                  " cannot be stored" +
                                  (device ? " (its device settings were)" : ""),
                              GetLastError());
    }
    // Read back as the driver will: the model's enforced values win over what was asked.
    if (!LoadRecords(&p))
        return tool::Fail(kTool, "the settings of " + tool::Quoted(printer) + " cannot be loaded");
    for (const std::string& assignment : assignments) {
        const WORD ddmid = static_cast<WORD>(std::strtoul(assignment.c_str(), nullptr, 0));
        WORD type = 0, section = 0;
        Describe(ddmid, &p, &type, &section);
        std::printf("%s\t%s\n", Id(ddmid).c_str(), ValueText(ddmid, type, &p).c_str());
    }
    return tool::kExitOk;
}
