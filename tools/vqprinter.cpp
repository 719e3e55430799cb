// vqprinter: sets up and inspects the spooler of the machine at $VQ_MACHINE_ROOT: installs
// and removes printers, shows and changes their printer data, lists spool jobs and dumps a
// job's bytes, cancels jobs, changes a printer's device settings and document defaults, and names
// the default printer.
// It goes through the same calls the driver uses, so it sees what the driver sees.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "plat/machine.h"
#include "plat/owners.h"
#include "plat/spooler.h"
#include "printer_library.h"
#include "printer_settings.h"
#include "tool_cli.h"

namespace {

// Runs one spooler command per process. The entry point finds the first argument in a table,
// checks how many arguments follow it and calls the row's function, whose return value becomes the
// exit status. Arguments are parsed before anything is changed, so a mistyped number or option
// leaves the spooler as it was. Commands that work through a printer handle get it from one shared
// opener and choose the access it asks for: use access to read, full access to write. Nothing is
// remembered between runs here; what lasts is kept by the spooler.
constexpr const char* kTool = "vqprinter";
constexpr const char* kUsage =
    "usage: vqprinter <command> ...\n"
    "  add <printer> --data-file <file.DDD> [--port <port>] [--driver-folder <folder>]\n"
    "      [--driver-name <name>] [--config-file <file>] [--driver-path <file>]\n"
    "      [--monitor-name <name>]        the data file is a file of the machine, by\n"
    "                                      default in the driver folder\n"
    "  delete <printer>                    the printer with its data and jobs\n"
    "  list\n"
    "  data <printer>                      all printer data values\n"
    "  get <printer> <value>\n"
    "  set <printer> <value> dword <number> | sz <text> | binary <hex>\n"
    "  unset <printer> <value>\n"
    "  settings <printer> [<identifier>=<value>...]\n"
    "                                      the printer's device settings (0x1007=1) and\n"
    "                                      document defaults (0x0007=2) by identifier,\n"
    "                                      listed, or changed and stored for every user\n"
    "  default [<printer>]                 the default printer, shown or named\n"
    "  jobs [<printer>]                    id, printer, document, owner, state, pages, bytes\n"
    "  cancel <job>                        deletes the job and its bytes\n"
    "  dump <job> [<file>]                 the job's bytes, to standard output by default\n"
    "  --help                              this text\n";

// Values larger than this are not typed on a command line.
constexpr size_t kMaxArgument = 65536;

// An empty reason is passed on empty, so the program's prefix never stands alone in front of the
// usage text.
int Usage(const std::string& why = std::string()) {
    return tool::Usage(kUsage, why.empty() ? why : "vqprinter: " + why);
}

std::string Printer(const char* name) {
    return "printer " + tool::Quoted(name);
}

// Returns a string by value. Calls that take a writable LPWSTR need it kept in a named local
// first, which is why the commands below hold their names in variables.
std::u16string W(const char* text) {
    return plat::FromUtf8(text);
}

// The words "dword", "sz" and "binary" are the ones Set accepts as a type, so a listed value of
// these types can be typed back. The other words are for display only.
const char* TypeName(DWORD type) {
    switch (type) {
        case REG_SZ:
            return "sz";
        case REG_EXPAND_SZ:
            return "expand_sz";
        case REG_BINARY:
            return "binary";
        case REG_DWORD:
            return "dword";
        case REG_MULTI_SZ:
            return "multi_sz";
        default:
            return "other";
    }
}

// Shows a value by its type and falls back to plain hex for whatever has no text form here:
// binary, multi_sz, unknown types and a dword whose data is not four bytes long.
void PrintValue(DWORD type, const std::vector<BYTE>& data) {
    // The size check guards the four-byte copy below. The bytes 2a 00 00 00 print as 42
    // (0x0000002a) on a little-endian machine.
    if (type == REG_DWORD && data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        std::printf("%" PRIu32 " (0x%08" PRIx32 ")", v, v);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Counted in whole UTF-16 units, so an odd last byte is dropped: five bytes give two
        // units. The bytes are copied rather than cast because a byte buffer promises no alignment
        // for wider units.
        std::u16string text(data.size() / 2, u'\0');
        if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
        // Stored texts usually carry their terminator, and some carry several; they are cut here
        // so that they do not become part of the quoted text.
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        std::printf("\"%s\"", plat::ToUtf8(text).c_str());
    } else {
        // Two digits for each byte without separators, the form ParseHex reads back.
        for (BYTE b : data)
            std::printf("%02x", b);
    }
}

// The printer of a name opened with `access`; null with the last error set when it cannot be.
PrinterPtr OpenNamed(const char* name, ACCESS_MASK access) {
    // OpenPrinterW takes its name as a writable string, hence the local copy.
    std::u16string n = W(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    return PrinterPtr(OpenPrinterW(n.data(), &h, &defaults) ? h : nullptr);
}

// The Windows path under which the printer's driver will look for a driver file.
std::u16string DriverFilePath(const plat::PrinterSetup& setup, const std::u16string& file) {
    // A name with a backslash anywhere counts as a path already and is returned unchanged; a bare
    // name is joined to the driver folder. With the folder C:\drv, model.ddd becomes
    // C:\drv\model.ddd, while sub\model.ddd stays as it is.
    if (file.find(u'\\') != std::u16string::npos) return file;
    return setup.driverFolder + u"\\" + file;
}

// Tells the printer's interface library of an event, as the spooler does once a printer is
// installed and before it is deleted; a driver whose library cannot be loaded or has no
// DrvPrinterEvent hears nothing, as with the spooler.
void SendPrinterEvent(const char* name, INT event) {
    // The library is found through an open printer, so the printer must exist at this moment: Add
    // calls this after creating it, Delete before removing it. Each failure here just returns, and
    // the command goes on without the event.
    const PrinterPtr printer = OpenNamed(name, PRINTER_ALL_ACCESS);
    if (!printer) return;
    const std::u16string path = tool::InterfaceLibraryPath(printer.get());
    HMODULE library = path.empty() ? nullptr : LoadLibraryW(path.c_str());
    if (!library) return;
    using PrinterEventProc = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
    if (auto proc =
            reinterpret_cast<PrinterEventProc>(GetProcAddress(library, "DrvPrinterEvent"))) {
        // The event procedure takes a writable name, so it gets its own copy.
        std::u16string n = W(name);
        // The procedure's answer is not looked at: a driver cannot stop an add or a delete by
        // returning FALSE. The flag tells it to show no windows, as this is a command line run.
        proc(n.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
    }
    // Released only after the call has returned, since the procedure's code lives in the library.
    FreeLibrary(library);
}

// Checks everything it can before the spooler is touched: first the options, then the data file,
// then the printer is created and last its library is told. Fields whose option is not given keep
// the values PrinterSetup starts with.
int Add(int argc, char** argv) {
    if (argc < 1) return Usage("add: no printer named");
    plat::PrinterSetup setup;
    setup.name = W(argv[0]);
    struct Option {
        const char* name;
        // A pointer to the member the option fills, so one loop serves all options and a new text
        // option needs only a row in the table.
        std::u16string plat::PrinterSetup::*field;
    };
    static constexpr Option kOptions[] = {
        {"--data-file", &plat::PrinterSetup::dataFile},
        {"--port", &plat::PrinterSetup::port},
        {"--driver-folder", &plat::PrinterSetup::driverFolder},
        {"--driver-name", &plat::PrinterSetup::driverName},
        {"--config-file", &plat::PrinterSetup::configFile},
        {"--driver-path", &plat::PrinterSetup::driverPath},
        {"--monitor-name", &plat::PrinterSetup::monitorName},
    };
    // Options come in pairs of name and value after the printer's name in argv[0]. An option given
    // twice keeps its last value.
    for (int i = 1; i < argc; i += 2) {
        const Option* option = nullptr;
        for (const Option& o : kOptions) {
            if (std::strcmp(argv[i], o.name) == 0) option = &o;
        }
        if (!option) return Usage(std::string("add: unknown option ") + argv[i]);
        if (i + 1 >= argc) return Usage(std::string("add: ") + argv[i] + " takes a value");
        setup.*(option->field) = W(argv[i + 1]);
    }
    if (setup.dataFile.empty()) return Usage("add: --data-file is required");
    // The spooler takes any name; the driver would find no model behind it, so a printer whose
    // data file is not on the machine is not added. A host path is no path of the machine.
    if (setup.dataFile.find(u'/') != std::u16string::npos) {
        return tool::Fail(kTool,
                          "the data file " + tool::Quoted(plat::ToUtf8(setup.dataFile)) + " of " +
                              Printer(argv[0]) + " is a path of this host, not of the machine",
                          ERROR_BAD_PATHNAME);
    }
    // The same rule of bare name or full path that the message below relies on: it names the full
    // path looked for, not the text typed.
    const std::u16string dataPath = DriverFilePath(setup, setup.dataFile);
    if (GetFileAttributesW(dataPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return tool::Fail(kTool,
                          "the data file " + tool::Quoted(plat::ToUtf8(dataPath)) + " of " +
                              Printer(argv[0]) + " (install it into the machine first)",
                          GetLastError());
    }
    DWORD error = plat::AddTestPrinter(setup);
    if (error) return tool::Fail(kTool, "adding " + Printer(argv[0]), error);
    // Sent only once the printer has been added, because the event opens it by name.
    SendPrinterEvent(argv[0], PRINTER_EVENT_INITIALIZE);
    std::printf("added %s\n", Printer(argv[0]).c_str());
    return 0;
}

int Delete(const char* printer) {
    // Must come before the deletion: afterwards the name could no longer be opened and the library
    // would not be found.
    SendPrinterEvent(printer, PRINTER_EVENT_DELETE);
    DWORD error = plat::DeletePrinterByName(W(printer));
    if (error) return tool::Fail(kTool, "deleting " + Printer(printer), error);
    std::printf("deleted %s\n", Printer(printer).c_str());
    return 0;
}

int List() {
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only asks for the size. Failing with
    // ERROR_INSUFFICIENT_BUFFER is the expected answer when there are printers; with none it may
    // succeed, and the loop below then runs zero times.
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return tool::Fail(kTool, "listing the printers", GetLastError());
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return tool::Fail(kTool, "listing the printers", GetLastError());
    }
    // The structures hold pointers to texts inside the same buffer, so the buffer has to live
    // until the last line is printed.
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        std::printf("%s\tport %s\tdriver %s\tjobs %" PRIu32 "\n",
                    plat::ToUtf8(info[i].pPrinterName).c_str(),
                    plat::ToUtf8(info[i].pPortName).c_str(),
                    plat::ToUtf8(info[i].pDriverName).c_str(), info[i].cJobs);
        const PrinterPtr p =
            OpenNamed(plat::ToUtf8(info[i].pPrinterName).c_str(), PRINTER_ACCESS_USE);
        // A printer that cannot be opened keeps the line already printed and merely lacks its
        // driver files; the listing goes on with the next one.
        if (!p) continue;
        DWORD n = 0;
        // Asks for the size only, so its failure is expected. If it leaves n at zero, the driver
        // lines are skipped.
        GetPrinterDriverW(p.get(), nullptr, 2, nullptr, 0, &n);
        std::vector<BYTE> driver(n);
        if (n && GetPrinterDriverW(p.get(), nullptr, 2, driver.data(), n, &n)) {
            auto* d = reinterpret_cast<DRIVER_INFO_2W*>(driver.data());
            std::printf("\tdata file %s\n\tdriver %s\n\tconfig %s\n",
                        plat::ToUtf8(d->pDataFile).c_str(), plat::ToUtf8(d->pDriverPath).c_str(),
                        plat::ToUtf8(d->pConfigFile).c_str());
        }
    }
    return 0;
}

int Data(const char* printer) {
    const PrinterPtr p = OpenNamed(printer, PRINTER_ACCESS_USE);
    if (!p) return tool::Fail(kTool, Printer(printer), GetLastError());
    DWORD maxName = 0, maxData = 0, type = 0;
    // With both buffer sizes zero the call returns no value but the largest name and data sizes in
    // bytes, which size the two buffers once for the whole loop.
    DWORD error = EnumPrinterDataW(p.get(), 0, nullptr, 0, &maxName, &type, nullptr, 0, &maxData);
    if (error == ERROR_NO_MORE_ITEMS) return 0;
    if (error) return tool::Fail(kTool, "the data of " + Printer(printer), error);
    // The name size is in bytes and the buffer in UTF-16 units: 20 bytes give 10 units and one
    // spare. The spare entries also keep both buffers from being empty, because two zero sizes
    // would ask for the sizes again instead of a value.
    std::vector<WCHAR> name(maxName / 2 + 1);
    std::vector<BYTE> data(maxData + 1);
    // The loop has no end condition of its own: it leaves when the spooler has no more items,
    // which is success, or on another error.
    for (DWORD i = 0;; ++i) {
        DWORD n = 0, d = 0;
        error = EnumPrinterDataW(p.get(), i, name.data(), static_cast<DWORD>(name.size() * 2), &n,
                                 &type, data.data(), static_cast<DWORD>(data.size()), &d);
        if (error == ERROR_NO_MORE_ITEMS) return 0;
        if (error) return tool::Fail(kTool, "the data of " + Printer(printer), error);
        std::printf("%s\t%s\t%" PRIu32 "\t", plat::ToUtf8(name.data()).c_str(), TypeName(type), d);
        // Only the first d bytes belong to this value. The buffer is as large as the largest value
        // and may still hold the end of an earlier one.
        PrintValue(type, std::vector<BYTE>(data.begin(), data.begin() + d));
        std::printf("\n");
    }
}

int Get(const char* printer, const char* value) {
    const PrinterPtr p = OpenNamed(printer, PRINTER_ACCESS_USE);
    if (!p) return tool::Fail(kTool, Printer(printer), GetLastError());
    std::u16string name = W(value);
    DWORD type = 0, needed = 0;
    // Asks for type and size first. ERROR_MORE_DATA means that there are bytes to fetch; a value
    // without data may succeed at once and is then shown empty, and any other error falls through
    // to the failure below.
    DWORD error = GetPrinterDataW(p.get(), name.data(), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (error == ERROR_MORE_DATA) {
        error = GetPrinterDataW(p.get(), name.data(), &type, data.data(), needed, &needed);
    }
    if (error)
        return tool::Fail(kTool, "value " + tool::Quoted(value) + " of " + Printer(printer), error);
    std::printf("%s\t%" PRIu32 "\t", TypeName(type), needed);
    PrintValue(type, data);
    std::printf("\n");
    return 0;
}

// Turns pairs of hex digits into bytes: "0aff" gives 0x0a and 0xff. An empty text is accepted and
// gives no bytes. When it returns false, the output may already hold the pairs before the bad one,
// so the caller must drop it.
bool ParseHex(const char* text, std::vector<BYTE>* out) {
    size_t n = std::strlen(text);
    // The limit applies to the bytes, not the digits: 65536 bytes are 131072 digits.
    if (n % 2 || n / 2 > kMaxArgument) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        // The conversion stops at the first character that is no hex digit: for "1g" the end
        // stands after one character, not two, and the pair is refused.
        if (end != pair + 2) return false;
        out->push_back(static_cast<BYTE>(v));
    }
    return true;
}

// Builds the value's bytes completely before opening the printer, so a bad type, number or text
// ends in a usage message without the printer being touched.
int Set(const char* printer, const char* value, const char* kind, const char* text) {
    DWORD type;
    std::vector<BYTE> data;
    if (std::strcmp(kind, "dword") == 0) {
        // strtoull reports overflow through errno and does not clear it on success, so an older
        // error would otherwise be taken for its own.
        errno = 0;
        char* end = nullptr;
        // Base 0 takes the notation from the prefix: 16, 0x10 and 020 all give sixteen.
        unsigned long long v = std::strtoull(text, &end, 0);
        // The minus sign is tested because strtoull accepts it and wraps the result. The test of
        // *text refuses an empty argument, and *end anything left after the digits.
        if (errno || !*text || *end || v > 0xFFFFFFFFull || *text == '-')
            return Usage(std::string("set: ") + tool::Quoted(text) + " is no dword");
        DWORD d = static_cast<DWORD>(v);
        type = REG_DWORD;
        // The four bytes go in the machine's own order, the order in which PrintValue copies them
        // back.
        data.assign(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&d) + 4);
    } else if (std::strcmp(kind, "sz") == 0) {
        // Measured in the bytes typed, before the conversion to UTF-16.
        if (std::strlen(text) > kMaxArgument) return Usage("set: the text is too long");
        std::u16string s = W(text);
        type = REG_SZ;
        // Stored with its terminator, as the driver writes texts.
        data.assign(reinterpret_cast<const BYTE*>(s.c_str()),
                    reinterpret_cast<const BYTE*>(s.c_str() + s.size() + 1));
    } else if (std::strcmp(kind, "binary") == 0) {
        if (!ParseHex(text, &data))
            return Usage(std::string("set: ") + tool::Quoted(text) +
                         " is no even run of hex digits");
        type = REG_BINARY;
    } else {
        return Usage(std::string("set: unknown type ") + tool::Quoted(kind));
    }
    const PrinterPtr p = OpenNamed(printer, PRINTER_ALL_ACCESS);
    if (!p) return tool::Fail(kTool, Printer(printer), GetLastError());
    std::u16string name = W(value);
    DWORD error =
        SetPrinterDataW(p.get(), name.data(), type, data.data(), static_cast<DWORD>(data.size()));
    return error ? tool::Fail(kTool, "setting " + tool::Quoted(value) + " of " + Printer(printer),
                              error)
                 : 0;
}

int Unset(const char* printer, const char* value) {
    // Full access as in Set, since removing a value changes the printer too.
    const PrinterPtr p = OpenNamed(printer, PRINTER_ALL_ACCESS);
    if (!p) return tool::Fail(kTool, Printer(printer), GetLastError());
    std::u16string name = W(value);
    DWORD error = DeletePrinterDataW(p.get(), name.data());
    return error ? tool::Fail(kTool, "value " + tool::Quoted(value) + " of " + Printer(printer),
                              error)
                 : 0;
}

// A job's state in words, the most telling bit first: a job that ended in error says so
// whatever else it still carries.
const char* JobState(DWORD status) {
    struct StateWord {
        DWORD bit;
        const char* word;
    };
    static constexpr StateWord kStates[] = {
        {JOB_STATUS_ERROR, "error"},       {JOB_STATUS_DELETING, "deleting"},
        {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_SPOOLING, "spooling"},
        {JOB_STATUS_PAUSED, "paused"},
    };
    // The first match in table order wins, so the order of the rows matters: a job with both the
    // printing and the error bit shows "error".
    for (const StateWord& s : kStates) {
        if (status & s.bit) return s.word;
    }
    // Reached when none of the five bits is set, which includes a status of zero.
    return "complete";
}

int Jobs(const char* printer) {
    if (printer) {
        // Opened only to check the name: an unknown printer is then reported as a failure instead
        // of looking like a printer without jobs.
        const PrinterPtr p = OpenNamed(printer, PRINTER_ACCESS_USE);
        if (!p) return tool::Fail(kTool, Printer(printer), GetLastError());
    }
    std::vector<plat::SpoolJob> jobs;
    DWORD error = plat::ListSpoolJobs(printer ? W(printer) : u"", &jobs);
    if (error) return tool::Fail(kTool, "listing the jobs", error);
    for (const auto& j : jobs) {
        std::printf("%" PRIu32 "\t%s\t%s\towner %s\t%s\tpages %" PRIu32 "\tbytes %" PRIu64 "\n",
                    j.id, plat::ToUtf8(j.printer).c_str(), plat::ToUtf8(j.document).c_str(),
                    plat::ToUtf8(j.owner).c_str(), JobState(j.status), j.pages, j.size);
    }
    return 0;
}

// A job number as typed; false (the usage said) for anything else.
bool JobNumber(const char* text, DWORD* id) {
    int64_t n = 0;
    // This only answers yes or no; Cancel and Dump turn false into their own usage messages. The
    // range starts at 1 and ends at the largest DWORD, so the cast below loses nothing and 0 is
    // refused.
    if (!tool::ParseNumber(text, 1, 0xFFFFFFFFll, &n)) return false;
    *id = static_cast<DWORD>(n);
    return true;
}

// The listed job of a number; false with the failure said.
bool FindJob(DWORD id, plat::SpoolJob* job, int* status) {
    // Both failing paths write the exit status for the caller to return; on success the status is
    // left alone and the job is copied out.
    std::vector<plat::SpoolJob> jobs;
    if (DWORD error = plat::ListSpoolJobs(u"", &jobs)) {
        *status = tool::Fail(kTool, "listing the jobs", error);
        return false;
    }
    for (const plat::SpoolJob& j : jobs) {
        if (j.id == id) {
            *job = j;
            return true;
        }
    }
    *status =
        tool::Fail(kTool, "job " + std::to_string(id) + ": no such job", ERROR_INVALID_PARAMETER);
    return false;
}

int Cancel(const char* text) {
    DWORD id = 0;
    if (!JobNumber(text, &id)) return Usage("cancel: " + tool::Quoted(text) + " is no job number");
    plat::SpoolJob job;
    int status = 0;
    // The user types only a number, but SetJobW needs a handle of the job's printer, so the job is
    // looked up first to learn that printer's name.
    if (!FindJob(id, &job, &status)) return status;
    const std::string printer = plat::ToUtf8(job.printer);
    // The Windows call first, with its access check; the job goes once nothing writes it.
    const PrinterPtr p = OpenNamed(printer.c_str(), PRINTER_ALL_ACCESS);
    if (!p)
        return tool::Fail(kTool, "job " + std::to_string(id) + ": " + Printer(printer.c_str()),
                          GetLastError());
    if (!SetJobW(p.get(), id, 0, nullptr, JOB_CONTROL_DELETE))
        return tool::Fail(kTool, "deleting job " + std::to_string(id), GetLastError());
    const DWORD error = plat::DeleteSpoolJob(id);
    // A job still being written counts as success: SetJobW has already marked it for deletion, so
    // the command says so and returns 0.
    if (error == ERROR_BUSY) {
        std::printf("job %" PRIu32 " of %s is being written: marked for deletion\n", id,
                    Printer(printer.c_str()).c_str());
        return 0;
    }
    if (error) return tool::Fail(kTool, "deleting job " + std::to_string(id), error);
    std::printf("deleted job %" PRIu32 " of %s\n", id, Printer(printer.c_str()).c_str());
    return 0;
}

int Default(const char* printer) {
    if (!printer) {
        DWORD size = 0;
        // Asks for the size, which this call counts in characters and not in bytes. Its result is
        // ignored because the second call reports any real failure.
        GetDefaultPrinterW(nullptr, &size);
        // At least one character, so that the second call gets a real buffer even when no size
        // came back.
        std::vector<WCHAR> name(size ? size : 1);
        if (!GetDefaultPrinterW(name.data(), &size)) {
            // Having no default printer is a normal answer here, shown with exit status 0, not a
            // failure.
            if (GetLastError() == ERROR_FILE_NOT_FOUND) {
                std::printf("no default printer\n");
                return 0;
            }
            return tool::Fail(kTool, "the default printer", GetLastError());
        }
        std::printf("%s\n", plat::ToUtf8(name.data()).c_str());
        return 0;
    }
    const std::u16string name = W(printer);
    if (!SetDefaultPrinterW(name.c_str()))
        return tool::Fail(kTool, "naming " + Printer(printer) + " the default", GetLastError());
    std::printf("%s is the default printer\n", Printer(printer).c_str());
    return 0;
}

int Dump(const char* job, const char* file) {
    DWORD id = 0;
    if (!JobNumber(job, &id)) return Usage("dump: " + tool::Quoted(job) + " is no job number");
    std::vector<BYTE> bytes;
    // The bytes are read before the output is opened, so an unknown job or a failed read neither
    // creates the file nor empties an existing one.
    DWORD error = plat::ReadSpoolJobBytes(id, &bytes);
    if (error == ERROR_INVALID_PARAMETER)
        return tool::Fail(kTool, "job " + std::to_string(id) + ": no such job", error);
    if (error) return tool::Fail(kTool, "reading job " + std::to_string(id), error);
    FILE* out = file ? std::fopen(file, "wb") : stdout;
    // Only a named file can fail here, as standard output needs no opening; the file name is
    // therefore never null in the message.
    if (!out)
        return tool::Fail(kTool,
                          "cannot write " + tool::Quoted(file) + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Output is buffered, so a full disk may show only when the file is closed or the stream
    // flushed. The call stands before "&& ok" so that the file is closed even after a short write.
    // Standard output is flushed but left open.
    ok = (file ? std::fclose(out) : std::fflush(out)) == 0 && ok;
    if (!ok)
        return tool::Fail(kTool,
                          "writing job " + std::to_string(id) + " to " +
                              (file ? tool::Quoted(file) : std::string("standard output")),
                          ERROR_WRITE_FAULT);
    return 0;
}

// A command, the numbers of arguments it takes and what it runs.
struct Command {
    const char* name;
    // Counted without the program's name and the command itself.
    int least, most;  // most -1: any number
    // A plain function pointer; the lambdas in the table capture nothing and so convert to it,
    // which also lets the table be constexpr.
    int (*run)(int argc, char** argv);
};
// The rows index their arguments without checking, relying on the counts beside them: a change to
// a count needs a look at the indexes in the same row. Optional arguments become null when absent,
// so a dump with one argument passes no file.
constexpr Command kCommands[] = {
    {"add", 1, -1, Add},
    {"delete", 1, 1, [](int, char** a) { return Delete(a[0]); }},
    {"list", 0, 0, [](int, char**) { return List(); }},
    {"data", 1, 1, [](int, char** a) { return Data(a[0]); }},
    {"get", 2, 2, [](int, char** a) { return Get(a[0], a[1]); }},
    {"set", 4, 4, [](int, char** a) { return Set(a[0], a[1], a[2], a[3]); }},
    {"unset", 2, 2, [](int, char** a) { return Unset(a[0], a[1]); }},
    {"settings", 1, -1,
     [](int n, char** a) { return PrinterSettings(a[0], std::vector<std::string>(a + 1, a + n)); }},
    {"default", 0, 1, [](int n, char** a) { return Default(n ? a[0] : nullptr); }},
    {"jobs", 0, 1, [](int n, char** a) { return Jobs(n ? a[0] : nullptr); }},
    {"cancel", 1, 1, [](int, char** a) { return Cancel(a[0]); }},
    {"dump", 1, 2, [](int n, char** a) { return Dump(a[0], n == 2 ? a[1] : nullptr); }},
};

}  // namespace

int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    if (argc < 2) return Usage("no command given");
    // Cannot be negative after the test above. For "set P V dword 5" argc is 6 and n is 4, just
    // what the row for set asks for.
    const int n = argc - 2;
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        if (n < c.least || (c.most >= 0 && n > c.most))
            return Usage(std::string(c.name) + ": wrong number of arguments");
        // The command's arguments start at index 0 of the array passed on, so for commands on a
        // printer a[0] is its name.
        return c.run(n, argv + 2);
    }
    return Usage(std::string("unknown command ") + tool::Quoted(argv[1]));
}
