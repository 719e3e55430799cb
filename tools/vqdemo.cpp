// The main job: runs the most complete flow the package has on this machine and says what it
// did at each step. Each step uses the deliverables as the system would: installed into the
// machine root's driver folder and loaded by their Windows names.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/jobheader/job_info.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_header.h"
#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/flavour.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/model_config.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_id.h"
#include "core/storage/printer_record.h"
#include "model_summary.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "plat/spooler.h"
#include "setting_ids.h"
#include "tool_cli.h"
#include "vqddm.h"

namespace {

// Ties the steps together: no printer handle is passed between functions, so each function that
// needs the printer opens it again under this name. OpenPrinterW takes a non-const string, hence
// the casts at the calls.
const std::u16string kPrinter = u"Office Colour";

constexpr const char* kUsage =
    "usage: vqdemo [--replace]\n"
    "  installs the driver's libraries, resources and the sample model into the driver folder\n"
    "  of the machine at $VQ_MACHINE_ROOT, sets up the sample printer \"Office Colour\" and\n"
    "  shows what the driver answers for it. A printer of that name is kept as it is.\n"
    "  --replace   removes an existing \"Office Colour\" with its data and jobs first\n"
    "  --help      this text\n";

// The Windows path is put together without a separator, so kDriverFolder has to end with one
// itself, while the host path gets its slash here. "libvqddm.so" with the name vqddm.dll thus ends
// up as kDriverFolder followed by vqddm.dll, the path UseDictionary later loads.
bool Install(const std::string& builtFolder, const char* built, const std::u16string& name) {
    DWORD error = 0;
    std::u16string path = std::u16string(plat::kDriverFolder) + name;
    if (!plat::InstallModule(builtFolder + "/" + built, path, &error)) {
        std::fprintf(stderr, "vqdemo: cannot install %s as %s: %s\n", built,
                     plat::ToUtf8(path).c_str(), tool::ErrorText(error).c_str());
        return false;
    }
    std::printf("installed %s as %s\n", built, plat::ToUtf8(path).c_str());
    return true;
}

// The sample printer: one that exists is kept with its settings, data and jobs unless the run
// was asked to replace it.
bool CreatePrinter(bool replace) {
    const std::string name = plat::ToUtf8(kPrinter);
    HANDLE existing = nullptr;
    // Opening the printer serves only as the test for its existence. The handle is closed at once,
    // before the printer may be deleted below, and any failure to open counts as "no such printer"
    // and leads to the attempt to add one.
    const bool exists = OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &existing, nullptr);
    if (existing) ClosePrinter(existing);
    // Both branches meet again after this block, so a kept printer also gets the DemoVersion value
    // written and its driver shown.
    if (exists && !replace) {
        std::printf("printer \"%s\" exists: kept as it is (--replace sets it up anew)\n",
                    name.c_str());
    } else {
        if (exists) {
            // The spooler helpers used here return 0 for success, so the body runs only on an
            // error. The removal has to succeed before the add, since the new printer takes the
            // same name.
            if (DWORD error = plat::DeletePrinterByName(kPrinter)) {
                std::fprintf(stderr, "vqdemo: printer \"%s\" cannot be removed: %s\n", name.c_str(),
                             tool::ErrorText(error).c_str());
                return false;
            }
            std::printf("printer \"%s\" removed with its data and jobs, as asked\n", name.c_str());
        }
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.port = u"IP_192.0.2.10";
        // The model file the printer's driver information will point to. main installs it before
        // this function runs, and Ddd_OpenModel later finds the model through the printer.
        setup.dataFile = u"P5000X1.DDD";
        if (DWORD error = plat::AddTestPrinter(setup)) {
            std::fprintf(stderr, "vqdemo: printer \"%s\" cannot be added: %s\n", name.c_str(),
                         tool::ErrorText(error).c_str());
            return false;
        }
        std::printf("printer \"%s\" added\n", name.c_str());
    }
    // Writing printer data needs administrative access, which an open with null defaults, as in
    // the test above, does not ask for.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, &defaults)) return false;
    DWORD value = 0x5110;
    SetPrinterDataW(printer, const_cast<WCHAR*>(u"DemoVersion"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&value), sizeof(value));
    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail; it only sets needed. The second
    // call fills a buffer of that size with the structure and the strings it points to, so pName
    // and pDataFile are valid only while info lives.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) {
        auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(info.data());
        std::printf("printer \"%s\": driver \"%s\", model data %s\n",
                    plat::ToUtf8(kPrinter).c_str(), plat::ToUtf8(driver->pName).c_str(),
                    plat::ToUtf8(driver->pDataFile).c_str());
    }
    DWORD type = 0, read = 0;
    GetPrinterDataW(printer, const_cast<WCHAR*>(u"DemoVersion"), &type,
                    reinterpret_cast<BYTE*>(&value), sizeof(value), &read);
    std::printf("printer data DemoVersion = 0x%x (stored in the spooler database)\n", value);
    ClosePrinter(printer);
    return true;
}

// Works as a separate program would: it loads the installed library by its path and takes two
// exports by name. The file must therefore be in the driver folder already, and main ends the run
// with 1 when this returns false.
bool UseDictionary() {
    std::u16string path = std::u16string(plat::kDriverFolder) + u"vqddm.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return false;
    auto get = reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(module, "dma_GetValue"));
    auto set = reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(module, "dma_SetValue"));
    if (!get || !set) return false;
    // Both buffers start zeroed, so no copy count is in them before the set call.
    std::vector<BYTE> container(5440), printerRecord(4744);
    SHORT copies = 2;
    WORD result = set(0x000c, container.data(), printerRecord.data(), 2, sizeof(copies), &copies);
    WORD type = 0, section = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    get(0x000c, container.data(), printerRecord.data(), &type, &length, &value, &section);
    // The value comes back in a 64-bit slot although a copy count is a SHORT, so the mask keeps
    // just the low 16 bits that belong to it.
    std::printf("vqddm.dll: set copies (0x000c) -> %u, read back %u from a 5440-byte container\n",
                result, static_cast<unsigned>(value & 0xFFFF));
    // The pointers get and set lead into the module and must not be called after this.
    FreeLibrary(module);
    return true;
}

void UseCoreServices() {
    // Loaded as a data file, the module serves for resource lookups and none of its code runs. The
    // handle goes to the core services before the language and paper name are asked for, and it
    // stays loaded after this function returns.
    HMODULE own = LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"vqprnui.dll").c_str(),
                                 nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Sys_SetModuleHandle(own);
    int language = 0;
    Sys_GetResourceLanguageNumber(&language);
    WCHAR paper[48] = {};
    Sys_FormatCustomPaperName(0, paper);
    std::printf("resource module vqprnres.xrs: language %d, first custom paper \"%s\"\n", language,
                plat::ToUtf8(paper).c_str());
    // The argument is in tenths of a millimetre, so 210 mm is 2100. Divided by 2.54 that is 826.8
    // hundredths of an inch before it becomes a whole number.
    std::printf("country paper group %d (1 letter, 2 A sizes); 210 mm = %d hundredths of an inch\n",
                Sys_GetCountryPaperGroup(1), Sys_TenthMmToHundredthInch(2100));
}

// Turns a setting's value into the model's text for it, or "?" when the model gives none. The text
// arrives as a block the caller must release with Ddd_FreeBlock, so it is copied into the string
// first.
std::string ValueName(ModelHandle* model, WORD ddmid, DWORD value) {
    WCHAR* text = nullptr;
    Ddd_GetValueText(model->model, model->base, ddmid, &value, &text);
    std::string name = text ? plat::ToUtf8(text) : "?";
    Ddd_FreeBlock(text);
    return name;
}

// What the administrator's per-model file, read at model open, does to the defaults.
void ShowModelConfiguration(ModelHandle* model) {
    const auto* special = static_cast<const SpecialSettings*>(model->specialSettings);
    // GlobalPtr owns the returned string and releases it on each way out of the function, the
    // early return included. The special settings, in contrast, are part of the open model and are
    // not released here.
    GlobalPtr<WCHAR> path(Cfg_GetModelConfigPath(model));
    if (!special || !path) {
        std::printf("no per-model configuration file\n");
        return;
    }
    int error = 0;
    GlobalPtr<WCHAR> name(Ddd_GetModelName(model, &error));
    GlobalPtr<WCHAR> comment(Cfg_ReadModelComment(name.get(), path.get()));
    std::printf("per-model configuration %s: %u settings, %u groups; comment \"%s\"\n",
                plat::ToUtf8(path.get()).c_str(), special->itemCount, special->groupCount,
                comment ? plat::ToUtf8(comment.get()).c_str() : "");
    DWORD modelDefault = 0;
    Ddd_GetDefaultValue(model, setting::kDuplex, &modelDefault, &error);
    BYTE slot[8] = {};
    WORD type = 3;
    if (Cfg_GetSpecialValue(setting::kDuplex, special, slot, &type)) {
        // Puts the 16-bit value together from its low and high byte; the shift binds tighter than
        // the or. Bytes 2 and 0 give 2, bytes 2 and 1 would give 0x0102, which is 258.
        const DWORD configured = slot[0] | slot[1] << 8;
        std::printf("  2-Sided Printing: model default %lu (%s), configured default %lu (%s)\n",
                    static_cast<unsigned long>(modelDefault),
                    ValueName(model, setting::kDuplex, modelDefault).c_str(),
                    static_cast<unsigned long>(configured),
                    ValueName(model, setting::kDuplex, configured).c_str());
    }
    const struct {
        WORD ddmid;
        const char* name;
    } shown[] = {{0x014e, "job type"},
                 {0x1003, "hard disk"},
                 {0x0124, "font substitution"},
                 {0x010e, "colour mode"}};
    for (const auto& s : shown) {
        // Reset for each setting, so flags from the previous one cannot carry over and a value
        // left at 0 prints as "not configured".
        WORD flags = 0;
        Cfg_GetSpecialFlags(s.ddmid, special, &flags);
        std::string how = (flags & kCfgEnforced) ? "enforced" : "";
        // Hidden wins over dimmed when both flags are set, and the comma appears only after
        // "enforced". Enforced with hide gives "enforced, hidden"; dim-out alone gives "dimmed".
        if (flags & (kCfgHide | kCfgDimOut))
            how +=
                std::string(how.empty() ? "" : ", ") + ((flags & kCfgHide) ? "hidden" : "dimmed");
        std::printf("  %s: %s\n", s.name, how.empty() ? "not configured" : how.c_str());
    }
}

void ShowModel() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, nullptr)) return;
    ModelHandle* model = Ddd_OpenModel(printer);
    // The printer handle is needed only to find and open the model, so it can go before the model
    // is used. The model has its own lifetime and ends with Ddd_CloseModel.
    ClosePrinter(printer);
    if (!model) {
        std::printf("the model data of the printer cannot be opened\n");
        return;
    }
    std::printf("model data opened through the spooler's driver information:\n");
    PrintModelSummary(model);
    ShowModelConfiguration(model);
    Ddd_CloseModel(model);
}

// The settings a user notices first, by the names the demo prints them under.
struct ShownSetting {
    WORD ddmid;
    const char* name;
};
// The order here is the order of the output. Numbers are printed raw, so the labels carry the unit
// or coding: a resolution of 600 dpi reads as 600 << 16 | 600, which is 39322200 or 0x2580258.
constexpr ShownSetting kShownDefaults[] = {
    {setting::kDeviceName, "device name"},
    {setting::kModelName, "model name"},
    {setting::kPaperSize, "paper size"},
    {setting::kFormName, "form name"},
    {setting::kPaperWidth, "paper width (1/10 mm)"},
    {setting::kPaperLength, "paper length (1/10 mm)"},
    {0x0109, "paper source"},
    {setting::kResolution, "resolution (dpi << 16 | dpi)"},
    {setting::kColorMode, "colour mode"},
    {setting::kColor, "dmColor (1 mono, 2 colour)"},
    {setting::kDuplex, "2-sided printing"},
    {setting::kCopies, "copies"},
    {setting::kFields, "dmFields"},
    {setting::kSlotName, "first user paper slot"},
    {setting::kSlotWidth, "its width (1/10 mm)"},
    {0x1007, "duplex unit"},
    {0x1104, "paper series (1 AB, 4 inch)"},
    {setting::kPrinterDataVersion, "printer data version"},
};

void ShowDefaultSettings() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, nullptr)) return;
    ModelHandle* model = Ddd_OpenModel(printer);
    ClosePrinter(printer);
    if (!model) return;
    std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    // A failed group is only reported, and the list is still printed from what was filled.
    // WriteJobHeader treats the same result as a reason to stop.
    const int filled = Ddm_FillDefaults(model, container.data(), record.data(), kPrinter.c_str());
    std::printf("default settings of \"%s\" (%s):\n", plat::ToUtf8(kPrinter).c_str(),
                filled ? "every group filled" : "a group failed");
    for (const ShownSetting& shown : kShownDefaults) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG value = 0;
        // A setting that gives no value is left out of the list without a message. The call gets
        // both buffers, so the table need not say which of them holds a setting.
        if (Ddm_GetValue(shown.ddmid, container.data(), record.data(), &type, &length, &value) !=
            kDdmOk) {
            continue;
        }
        // For a text setting the slot leads to a string instead of holding a number, so it has to
        // be handled before the conversion to a DWORD below.
        if (type == kDdmText) {
            std::printf("  %-30s \"%s\"\n", shown.name,
                        plat::ToUtf8(static_cast<const WCHAR*>(Ddm_SlotPointer(&value))).c_str());
            continue;
        }
        const DWORD number = Ddm_ValueToDword(type, &value);
        WCHAR* text = nullptr;
        // Asks the model for a name of this value. Many numbers, such as a width, may have none;
        // text then stays null and only the number is printed.
        Ddd_GetValueText(model->model, model->base, shown.ddmid, &number, &text);
        std::printf("  %-30s %u (0x%x)%s%s\n", shown.name, number, number, text ? " " : "",
                    text ? plat::ToUtf8(text).c_str() : "");
        // Released only after the printf has used it, once for each setting, since the next round
        // starts with a new pointer.
        Ddd_FreeBlock(text);
    }
    Ddd_CloseModel(model);
}

// The job-information comment that ends a job on this model: what the renderer collects while
// a job of two colour pages runs with the settings the header was written for (their paper,
// source and 2-sided printing), written in the renderer's pieces of 513 bytes.
std::string JobInformation(BYTE* container, BYTE* record) {
    // Reads one setting as a number and gives 0 when it cannot be read, so a missing duplex
    // setting ends up as simplex below.
    const auto number = [&](WORD ddmid) {
        LONG value = 0;
        return Ddm_GetInt(ddmid, container, record, &value) ? value : 0;
    };
    constexpr LONG kLongEdge = 2, kShortEdge = 3;  // dmDuplex
    const LONG duplex = number(setting::kDuplex);
    // Only 2 and 3 select two-sided output. Everything else, including 1 and the 0 of an
    // unreadable setting, counts as simplex.
    const LONG sides = duplex == kLongEdge    ? kJifSidesDuplex
                       : duplex == kShortEdge ? kJifSidesTumble
                                              : kJifSidesSimplex;
    char size[kJifSizeChars + 1];
    Jif_FormatPageSize(static_cast<SHORT>(number(setting::kPaperWidth)),
                       static_cast<SHORT>(number(setting::kPaperLength)), 0, size);
    const auto tray =
        static_cast<LONG>(Jif_InTrayNumber(static_cast<WORD>(number(setting::kDefaultSource))));
    // From here on the writer must reach Jif_Destroy. If it cannot be created, the empty string
    // returned makes the caller's output simply lack this part.
    JobInfoWriter* writer = Jif_Create(10, 10);
    if (!writer) return std::string();
    Jif_SetPdlType(writer, kJifPdlPclXl, "2.1.0");
    Jif_SetJobType(writer, kJifJobPrint);
    Jif_SetItem(writer, kJifStoredJobType, kJifStoredImmediate);
    Jif_SetItem(writer, kJifJobCopies, 1);
    Jif_SetItem(writer, kJifPageCopies, 1);
    Jif_SetItem(writer, kJifDuplexType, static_cast<DWORD>(sides));
    Jif_SetItem(writer, kJifNup, 1);
    // Has to agree with the number of pages the loop below adds. The sheet estimate follows from
    // it: two pages take 2 sheets in simplex and share 1 sheet in either two-sided mode.
    Jif_SetItem(writer, kJifLogicalPages, 2);
    Jif_SetItem(writer, kJifEstimatedSheets, sides == kJifSidesSimplex ? 2 : 1);
    for (int page = 0; page < 2; ++page) {
        // Must come first in each round: the page calls after it carry no page number and apply to
        // the page just added.
        Jif_AddPage(writer);
        Jif_SetPageSize(writer, size);
        Jif_SetPageField(writer, kJifFieldMode, kJifModeColor);
        Jif_SetPageField(writer, kJifFieldColors, 3);
        Jif_SetPageField(writer, kJifFieldInTray, tray);
        Jif_SetPageField(writer, kJifFieldDuplex, sides);
    }
    std::string text;
    char piece[513];
    // Starts at 1 so that the writer is asked at least once. With full pieces, 1200 bytes would
    // arrive as 513, 513 and 174, the last one with more set to 0.
    int more = 1;
    while (more) {
        WORD status = 0;
        const DWORD n = Jif_Write(writer, piece, sizeof piece, &more, &status);
        // Without this exit, a writer that delivers nothing but still reports more would keep the
        // loop running for ever. What was collected so far is kept.
        if (n == 0 && more) break;
        text.append(piece, n);
    }
    Jif_Destroy(writer);
    return text;
}

// What the printer reads first of a job: the PJL job header the driver builds from the job's
// settings (the printer's defaults, for a user the job may name), with the job attributes of
// the model's extension library at the anchor; then the job-information comment and the
// trailer that end the job. All of it is written to a file of the machine and shown with its
// escape visible.
void WriteJobHeader() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, nullptr)) return;
    ModelHandle* model = Ddd_OpenModel(printer);
    std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    // The defaults are filled only if the model opened, because the second operand is skipped for
    // a null model. That is why the cleanup has to check the model before closing it.
    if (!model || !Ddm_FillDefaults(model, container.data(), record.data(), kPrinter.c_str())) {
        if (model) Ddd_CloseModel(model);
        ClosePrinter(printer);
        return;
    }
    // The job names its owner: the extension library's owner attribute goes into the header.
    Ddm_SetValueOfType(container.data(), record.data(), setting::kUserKnown, kDdmFlag32, 1);
    PjlJobContext job{};
    // The job context borrows these pointers, so container and record must stay alive and unmoved
    // until the header is written.
    job.settings = container.data();
    job.printerRecord = record.data();
    job.documentName = u"Quarterly report.txt";
    job.writeJobAttributes = 1;
    // The header writer gets the live printer handle, so unlike in ShowModel the printer stays
    // open until the Pjl calls are done.
    job.printer = printer;
    const int estimate = Pjl_EstimateHeaderSize(model->model, model->base);
    // The estimate sets the buffer size and is also the limit passed to the writer. If it is not
    // positive, the writer is not called and the estimate itself becomes the result: -3 would be
    // reported below as error -3, while 0 means a header of no bytes.
    std::vector<char> header(estimate > 0 ? static_cast<size_t>(estimate) : 0);
    const int written = estimate > 0
                            ? Pjl_WriteJobHeader(model->model, model->base, &job, header.data(),
                                                 static_cast<DWORD>(header.size()))
                            : estimate;
    std::vector<char> trailer(static_cast<size_t>(Pjl_EndOfJobSize(model->model, model->base)));
    const int trailerLength = Pjl_WriteEndOfJob(model->model, model->base, trailer.data(),
                                                static_cast<DWORD>(trailer.size()));
    Ddd_CloseModel(model);
    ClosePrinter(printer);
    // Needs only the two settings buffers, so it can run after the model and the printer are
    // closed.
    const std::string information = JobInformation(container.data(), record.data());
    if (written < 0 || trailerLength < 0) {
        std::printf("the job header cannot be written: %d\n",
                    written < 0 ? written : trailerLength);
        return;
    }
    // The lengths are given explicitly because the header buffer has the estimated size, which may
    // be larger than what was written. The order is that of a job's end: header, job information,
    // trailer, here with no page data between them.
    const std::string jobBytes = std::string(header.data(), static_cast<size_t>(written)) +
                                 information +
                                 std::string(trailer.data(), static_cast<size_t>(trailerLength));
    const std::u16string path = u"C:\\Temp\\job_header.pjl";
    // The result is not checked, since the call also fails when the folder is already there. A
    // folder that is really missing shows up when the file is created.
    CreateDirectoryW(u"C:\\Temp", nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    // The order of the conditions matters: the write happens only with a valid handle, and done is
    // compared only after it. A short write counts as not saved, and the path is then left out of
    // the message.
    const bool saved =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, jobBytes.data(), static_cast<DWORD>(jobBytes.size()), &done, nullptr) &&
        done == static_cast<DWORD>(jobBytes.size());
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    std::string host;
    DWORD error = 0;
    plat::MapPath(path, &host, &error);
    std::printf("job header for the default settings: %d bytes (estimate %d)%s%s\n", written,
                estimate, saved ? ", written with the job information and trailer to " : "",
                saved ? host.c_str() : "");
    // Collects bytes up to a newline and prints them as one line with the escape character spelled
    // out. A rest without a newline at the end is printed after the loop, so no bytes are lost.
    const auto show = [](const char* bytes, size_t length) {
        std::string line;
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] == '\x1b') {
                line += "<ESC>";
            } else if (bytes[i] == '\n') {
                std::printf("  %s\n", line.c_str());
                line.clear();
            } else {
                line += bytes[i];
            }
        }
        if (!line.empty()) std::printf("  %s\n", line.c_str());
    };
    show(header.data(), static_cast<size_t>(written));
    std::printf("job information at the end of the job:\n");
    show(information.data(), information.size());
    std::printf("trailer:\n");
    show(trailer.data(), static_cast<size_t>(trailerLength));
}

// Another program's view of the printer-level record: vqprnui loaded by its name from the driver
// folder and asked through its export, before and after the record is stored for the printer.
bool UsePrinterInterface() {
    using GetUpgradedPrinterDataProc = BOOL(WINAPI*)(HANDLE, LPBYTE, LPDWORD);
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqprnui.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        std::printf("cannot load vqprnui.dll: error %u\n", GetLastError());
        return false;
    }
    auto get = reinterpret_cast<GetUpgradedPrinterDataProc>(
        GetProcAddress(module, "GetUpgradedPrinterData"));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // The printer is opened only if the export was found. Whichever of the two fails, there is no
    // printer handle to close, only the module.
    if (!get || !OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, &defaults)) {
        FreeLibrary(module);
        return false;
    }
    DWORD size = 0;
    // Without a buffer the export reports the size it needs, and the record is allocated from that
    // answer.
    BOOL answer = get(printer, nullptr, &size);
    std::printf("vqprnui.dll: GetUpgradedPrinterData size query -> %d, %u bytes\n", answer, size);
    std::vector<BYTE> record(size);
    // Each call overwrites the same record buffer and then decodes it. The container argument is
    // null because the three settings read here are looked up in the printer-level record alone.
    const auto show = [&](const char* when) {
        answer = get(printer, record.data(), &size);
        LONG version = 0, layout = 0, hardDisk = 0;
        Ddm_GetInt(setting::kPrinterDataVersion, nullptr, record.data(), &version);
        Ddm_GetInt(setting::kPrinterDataLayoutId, nullptr, record.data(), &layout);
        Ddm_GetInt(setting::kOptionHardDisk, nullptr, record.data(), &hardDisk);
        std::printf("  %s -> %d: record version 0x%lx, layout 0x%lx, hard disk %ld (enforced)\n",
                    when, answer, static_cast<long>(version), static_cast<long>(layout),
                    static_cast<long>(hardDisk));
    };
    show("nothing stored yet (the defaults)");
    // Stores the record that the show call above has just fetched, so that call has to come first.
    // If the model cannot be opened, nothing is stored and the second show still runs.
    if (ModelHandle* model = Ddd_OpenModel(printer)) {
        std::printf("  stored for the printer: %d\n",
                    Prd_SavePrinterData(printer, record.data(), model, 1));
        Ddd_CloseModel(model);
    }
    show("read back from the printer data");
    BYTE id[kPrnIdBytes];
    WCHAR text[kPrnIdTextChars] = {};
    // id is read only after it was filled. Otherwise text keeps its initial empty string and the
    // line below prints "none".
    if (Usr_ReadPrnId(printer, id)) Usr_FormatPrnIdHex(id, text, kPrnIdTextChars);
    std::printf("  printer identifier (PRNID), the name of the users' keys: %s\n",
                text[0] ? plat::ToUtf8(text).c_str() : "none");
    ClosePrinter(printer);
    FreeLibrary(module);
    return true;
}

// What a print dialog asks of the printer: vqprnui's DrvDeviceCapabilities, found by name.
bool ShowCapabilities() {
    using Proc = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqprnui.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    // Null both when the library does not load and when it lacks the export, so one test below
    // covers both cases.
    const auto caps =
        module ? reinterpret_cast<Proc>(GetProcAddress(module, "DrvDeviceCapabilities")) : nullptr;
    HANDLE printer = nullptr;
    if (!caps || !OpenPrinterW(const_cast<WCHAR*>(kPrinter.c_str()), &printer, nullptr)) {
        std::printf("cannot ask vqprnui.dll for the capabilities\n");
        if (module) FreeLibrary(module);
        return false;
    }
    // The answer is a DWORD but errors come as -1. The cast turns 0xFFFFFFFF back into -1, so the
    // checks for a count above 0 reject it before it can size a buffer.
    const auto ask = [&](WORD index, void* output) {
        return static_cast<LONG>(caps(printer, nullptr, index, output, nullptr));
    };
    std::printf("vqprnui.dll: DrvDeviceCapabilities of %s\n", plat::ToUtf8(kPrinter).c_str());
    // With no output buffer the call returns only the number of entries, which sizes the three
    // arrays below. They run in parallel: index i is the same paper in codes, names and sizes.
    const LONG papers = ask(DC_PAPERS, nullptr);
    if (papers > 0) {
        std::vector<WORD> codes(papers);
        // Paper names come in fixed slots of 64 characters, not as a packed list, so the name of
        // paper 2 starts at character 128.
        std::vector<WCHAR> names(papers * 64);
        std::vector<POINT> sizes(papers);
        ask(DC_PAPERS, codes.data());
        ask(DC_PAPERNAMES, names.data());
        ask(DC_PAPERSIZE, sizes.data());
        std::printf("  papers (%ld):\n", static_cast<long>(papers));
        for (LONG i = 0; i < papers; ++i)
            std::printf("    %3u  %-20s %ld x %ld (1/10 mm)\n", codes[i],
                        plat::ToUtf8(names.data() + i * 64).c_str(), static_cast<long>(sizes[i].x),
                        static_cast<long>(sizes[i].y));
    } else {
        std::printf("  papers: %ld\n", static_cast<long>(papers));
    }
    const LONG bins = ask(DC_BINS, nullptr);
    if (bins > 0) {
        std::vector<WORD> values(bins);
        // Bin names use slots of 24 characters, so the third name starts at character 48.
        std::vector<WCHAR> names(bins * 24);
        ask(DC_BINS, values.data());
        ask(DC_BINNAMES, names.data());
        std::printf("  bins (%ld):", static_cast<long>(bins));
        for (LONG i = 0; i < bins; ++i)
            std::printf(" %u %s%s", values[i], plat::ToUtf8(names.data() + i * 24).c_str(),
                        i + 1 < bins ? "," : "\n");
    } else {
        std::printf("  bins: %ld\n", static_cast<long>(bins));
    }
    const LONG resolutions = ask(DC_ENUMRESOLUTIONS, nullptr);
    // Each resolution is a pair of LONGs, horizontal and vertical, so 2 resolutions need 4
    // entries. For a count of 0 or an error the vector stays empty and the loop below does not
    // run.
    std::vector<LONG> dpi(resolutions > 0 ? resolutions * 2 : 0);
    if (resolutions > 0) ask(DC_ENUMRESOLUTIONS, dpi.data());
    std::printf("  resolutions:");
    for (LONG i = 0; i < resolutions; ++i)
        std::printf(" %ldx%ld", static_cast<long>(dpi[2 * i]), static_cast<long>(dpi[2 * i + 1]));
    std::printf("%s\n", resolutions > 0 ? " dpi" : " none");
    // These three capabilities answer through the return value itself and need no buffer.
    std::printf("  copies up to %ld, duplex %ld, colour device %ld\n",
                static_cast<long>(ask(DC_COPIES, nullptr)),
                static_cast<long>(ask(DC_DUPLEX, nullptr)),
                static_cast<long>(ask(DC_COLORDEVICE, nullptr)));
    ClosePrinter(printer);
    FreeLibrary(module);
    return true;
}

}  // namespace

// All arguments are checked before the first file is installed, so a mistyped option changes
// nothing on the machine. After that the order counts: files first, then the printer that refers
// to them, then the steps that open it.
int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    bool replace = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--replace") != 0)
            return tool::Usage(kUsage, std::string("vqdemo: unknown argument ") + argv[i]);
        replace = true;
    }
    std::printf("machine root: %s\n", plat::MachineRoot().c_str());
    const std::string lib = VQ_LIBRARY_DIR, model = VQ_MODEL_DIR;
    // The chain stops at the first file that fails, for which Install has already printed the
    // reason. Files installed before it stay in the folder.
    if (!Install(lib, "libvqddm.so", u"vqddm.dll") ||
        !Install(lib, "vqprnres.xrs", u"vqprnres.xrs") ||
        !Install(lib, "libvqprnui.so", u"vqprnui.dll") ||
        !Install(lib, "libvqrender.so", u"vqrender.dll") ||
        !Install(lib, "libvqpmc.so", u"vqpmc.dll") ||
        // The device link's auto-configuration module and RIR library, by the model's names.
        !Install(lib, "libvqadc.so", u"vqautocfg.dll") ||
        !Install(lib, "libvqpsw.so", u"vqstatus.dll") ||
        !Install(model, "P5000X1.DDD", u"P5000X1.DDD") ||
        !Install(model, "VQBASE.DDD", u"VQBASE.DDD") ||
        !Install(model, "P5000X1R.DLL", u"P5000X1R.DLL") ||
        !Install(model, "VQBASE.cfg", u"VQBASE.cfg") ||
        // The job-header extension library the model names, played by the test stand-in.
        !Install(lib, "libvqtest_dhext.so", u"vqjobhdr.dll")) {
        return 1;
    }
    // Done before the first use of the core services and the model functions in this process.
    Sys_InitAllLocks();
    if (!CreatePrinter(replace) || !UseDictionary()) return 1;
    UseCoreServices();
    ShowModel();
    ShowDefaultSettings();
    if (!UsePrinterInterface()) return 1;
    // The result is deliberately not part of the exit code: a failed query prints its message and
    // the job header is still written.
    ShowCapabilities();
    WriteJobHeader();
    std::printf("demo complete: vqprint prints a page description through vqrender next\n");
    return 0;
}
