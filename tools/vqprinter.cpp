// vqprinter: sets up and inspects the spooler of the machine at $VQ_MACHINE_ROOT: installs
// and removes printers, shows and changes their printer data, lists spool jobs and dumps a
// job's bytes. It goes through the same calls the driver uses, so it sees what the driver sees.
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

namespace {

constexpr const char* kUsage =
    "usage: vqprinter <command> ...\n"
    "  add <printer> --data-file <file.DDD> [--port <port>] [--driver-folder <folder>]\n"
    "      [--driver-name <name>] [--config-file <file>] [--driver-path <file>]\n"
    "      [--monitor-name <name>]\n"
    "  delete <printer>\n"
    "  list\n"
    "  data <printer>                      all printer data values\n"
    "  get <printer> <value>\n"
    "  set <printer> <value> dword <number> | sz <text> | binary <hex>\n"
    "  unset <printer> <value>\n"
    "  jobs [<printer>]\n"
    "  dump <job> [<file>]                 the job's bytes, to standard output by default\n";

// Values larger than this are not typed on a command line.
constexpr size_t kMaxArgument = 65536;

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Failed(const char* what, DWORD error) {
    std::fprintf(stderr, "vqprinter: %s failed: error %" PRIu32 "\n", what, error);
    return 1;
}

std::u16string W(const char* text) {
    return plat::FromUtf8(text);
}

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

void PrintValue(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_DWORD && data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        std::printf("%" PRIu32 " (0x%08" PRIx32 ")", v, v);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string text(data.size() / 2, u'\0');
        if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        std::printf("\"%s\"", plat::ToUtf8(text).c_str());
    } else {
        for (BYTE b : data)
            std::printf("%02x", b);
    }
}

// The printer of a name opened with `access`; null with the last error set when it cannot be.
PrinterPtr OpenNamed(const char* name, ACCESS_MASK access) {
    std::u16string n = W(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    return PrinterPtr(OpenPrinterW(n.data(), &h, &defaults) ? h : nullptr);
}

int Add(int argc, char** argv) {
    if (argc < 1) return Usage();
    plat::PrinterSetup setup;
    setup.name = W(argv[0]);
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        std::string option = argv[i];
        std::u16string value = W(argv[i + 1]);
        if (option == "--data-file") {
            setup.dataFile = value;
        } else if (option == "--port") {
            setup.port = value;
        } else if (option == "--driver-folder") {
            setup.driverFolder = value;
        } else if (option == "--driver-name") {
            setup.driverName = value;
        } else if (option == "--config-file") {
            setup.configFile = value;
        } else if (option == "--driver-path") {
            setup.driverPath = value;
        } else if (option == "--monitor-name") {
            setup.monitorName = value;
        } else {
            return Usage();
        }
    }
    if (setup.dataFile.empty()) return Usage();
    DWORD error = plat::AddTestPrinter(setup);
    if (error) return Failed("add", error);
    std::printf("added %s\n", argv[0]);
    return 0;
}

int List() {
    DWORD needed = 0, count = 0;
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return Failed("EnumPrintersW", GetLastError());
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return Failed("EnumPrintersW", GetLastError());
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        std::printf("%s\tport %s\tdriver %s\tjobs %" PRIu32 "\n",
                    plat::ToUtf8(info[i].pPrinterName).c_str(),
                    plat::ToUtf8(info[i].pPortName).c_str(),
                    plat::ToUtf8(info[i].pDriverName).c_str(), info[i].cJobs);
        const PrinterPtr p =
            OpenNamed(plat::ToUtf8(info[i].pPrinterName).c_str(), PRINTER_ACCESS_USE);
        if (!p) continue;
        DWORD n = 0;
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
    if (!p) return Failed("OpenPrinterW", GetLastError());
    DWORD maxName = 0, maxData = 0, type = 0;
    DWORD error = EnumPrinterDataW(p.get(), 0, nullptr, 0, &maxName, &type, nullptr, 0, &maxData);
    if (error == ERROR_NO_MORE_ITEMS) return 0;
    if (error) return Failed("EnumPrinterDataW", error);
    std::vector<WCHAR> name(maxName / 2 + 1);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0;; ++i) {
        DWORD n = 0, d = 0;
        error = EnumPrinterDataW(p.get(), i, name.data(), static_cast<DWORD>(name.size() * 2), &n,
                                 &type, data.data(), static_cast<DWORD>(data.size()), &d);
        if (error == ERROR_NO_MORE_ITEMS) return 0;
        if (error) return Failed("EnumPrinterDataW", error);
        std::printf("%s\t%s\t%" PRIu32 "\t", plat::ToUtf8(name.data()).c_str(), TypeName(type), d);
        PrintValue(type, std::vector<BYTE>(data.begin(), data.begin() + d));
        std::printf("\n");
    }
}

int Get(const char* printer, const char* value) {
    const PrinterPtr p = OpenNamed(printer, PRINTER_ACCESS_USE);
    if (!p) return Failed("OpenPrinterW", GetLastError());
    std::u16string name = W(value);
    DWORD type = 0, needed = 0;
    DWORD error = GetPrinterDataW(p.get(), name.data(), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (error == ERROR_MORE_DATA) {
        error = GetPrinterDataW(p.get(), name.data(), &type, data.data(), needed, &needed);
    }
    if (error) return Failed("GetPrinterDataW", error);
    std::printf("%s\t%" PRIu32 "\t", TypeName(type), needed);
    PrintValue(type, data);
    std::printf("\n");
    return 0;
}

bool ParseHex(const char* text, std::vector<BYTE>* out) {
    size_t n = std::strlen(text);
    if (n % 2 || n / 2 > kMaxArgument) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        if (end != pair + 2) return false;
        out->push_back(static_cast<BYTE>(v));
    }
    return true;
}

int Set(const char* printer, const char* value, const char* kind, const char* text) {
    DWORD type;
    std::vector<BYTE> data;
    if (std::strcmp(kind, "dword") == 0) {
        errno = 0;
        char* end = nullptr;
        unsigned long long v = std::strtoull(text, &end, 0);
        if (errno || !*text || *end || v > 0xFFFFFFFFull) return Usage();
        DWORD d = static_cast<DWORD>(v);
        type = REG_DWORD;
        data.assign(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&d) + 4);
    } else if (std::strcmp(kind, "sz") == 0) {
        if (std::strlen(text) > kMaxArgument) return Usage();
        std::u16string s = W(text);
        type = REG_SZ;
        // Stored with its terminator, as the driver writes texts.
        data.assign(reinterpret_cast<const BYTE*>(s.c_str()),
                    reinterpret_cast<const BYTE*>(s.c_str() + s.size() + 1));
    } else if (std::strcmp(kind, "binary") == 0) {
        if (!ParseHex(text, &data)) return Usage();
        type = REG_BINARY;
    } else {
        return Usage();
    }
    const PrinterPtr p = OpenNamed(printer, PRINTER_ALL_ACCESS);
    if (!p) return Failed("OpenPrinterW", GetLastError());
    std::u16string name = W(value);
    DWORD error =
        SetPrinterDataW(p.get(), name.data(), type, data.data(), static_cast<DWORD>(data.size()));
    return error ? Failed("SetPrinterDataW", error) : 0;
}

int Unset(const char* printer, const char* value) {
    const PrinterPtr p = OpenNamed(printer, PRINTER_ALL_ACCESS);
    if (!p) return Failed("OpenPrinterW", GetLastError());
    std::u16string name = W(value);
    DWORD error = DeletePrinterDataW(p.get(), name.data());
    return error ? Failed("DeletePrinterDataW", error) : 0;
}

int Jobs(const char* printer) {
    std::vector<plat::SpoolJob> jobs;
    DWORD error = plat::ListSpoolJobs(printer ? W(printer) : u"", &jobs);
    if (error) return Failed("listing jobs", error);
    for (const auto& j : jobs) {
        std::printf("%" PRIu32 "\t%s\t%s\towner %s\t%s\tpages %" PRIu32 "\tbytes %" PRIu64 "\n",
                    j.id, plat::ToUtf8(j.printer).c_str(), plat::ToUtf8(j.document).c_str(),
                    plat::ToUtf8(j.owner).c_str(), j.status ? "spooling" : "complete", j.pages,
                    j.size);
    }
    return 0;
}

int Dump(const char* job, const char* file) {
    char* end = nullptr;
    errno = 0;
    unsigned long long id = std::strtoull(job, &end, 10);
    if (errno || !*job || *end || id == 0 || id > 0xFFFFFFFFull) return Usage();
    std::vector<BYTE> bytes;
    DWORD error = plat::ReadSpoolJobBytes(static_cast<DWORD>(id), &bytes);
    if (error) return Failed("reading the job", error);
    FILE* out = file ? std::fopen(file, "wb") : stdout;
    if (!out) return Failed("opening the output file", ERROR_OPEN_FAILED);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = (file ? std::fclose(out) : std::fflush(out)) == 0 && ok;
    return ok ? 0 : Failed("writing", ERROR_WRITE_FAULT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    int n = argc - 2;
    char** a = argv + 2;
    if (command == "add") return Add(n, a);
    if (command == "delete" && n == 1) {
        DWORD error = plat::DeletePrinterByName(W(a[0]));
        return error ? Failed("delete", error) : 0;
    }
    if (command == "list" && n == 0) return List();
    if (command == "data" && n == 1) return Data(a[0]);
    if (command == "get" && n == 2) return Get(a[0], a[1]);
    if (command == "set" && n == 4) return Set(a[0], a[1], a[2], a[3]);
    if (command == "unset" && n == 2) return Unset(a[0], a[1]);
    if (command == "jobs" && n <= 1) return Jobs(n ? a[0] : nullptr);
    if (command == "dump" && (n == 1 || n == 2)) return Dump(a[0], n == 2 ? a[1] : nullptr);
    return Usage();
}
