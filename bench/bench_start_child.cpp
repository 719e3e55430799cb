// The new process of bench_start: each run does one thing on the machine root it is given and
// prints how long the measured part took, in nanoseconds, timed from within, so that the
// process's own start (the same for every kind) is left out. It links the platform layer alone,
// as the spooler's process has it: the driver's libraries are loaded by the run itself.
//
//   setup <root> <vqprnui> <vqprnres> <model folder>   the sample printer and a hundred jobs'
//   writes caps <root>          load vqprnui, open the printer, DC_PAPERS count and list caps-floor
//   <root>    load the library and its dependencies, raw open and read of both stores registry
//   <root>      open a key and read a value through the registry registry-floor <root> raw open,
//   prepare and step of the same read
#include <dlfcn.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

using Clock = std::chrono::steady_clock;
using CapsProc = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

const std::u16string kPrinter = u"Bench Colour";
const std::u16string kKey = u"Software\\VQ\\Bench";

int Fail(const char* what) {
    std::fprintf(stderr, "bench_start_child: %s\n", what);
    return 1;
}

int Report(Clock::time_point start) {
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    std::printf("%lld\n", static_cast<long long>(spent.count()));
    return 0;
}

// The printer installed as on a real machine, then what a hundred jobs write: a value of the
// printer's data, a value of the user's registry and a job each.
int Setup(const std::string& vqprnui, const std::string& vqprnres, const std::string& models) {
    const std::u16string folder(plat::kDriverFolder);
    DWORD error = 0;
    if (!plat::InstallModule(vqprnui, folder + u"vqprnui.dll", &error) ||
        !plat::InstallModule(vqprnres, folder + u"vqprnres.xrs", &error))
        return Fail("install vqprnui");
    for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL", "VQBASE.cfg"}) {
        if (!plat::InstallModule(models + "/" + name, folder + plat::FromUtf8(name), &error))
            return Fail("install the model");
    }
    plat::PrinterSetup setup;
    setup.name = kPrinter;
    setup.dataFile = u"P5000X1.DDD";
    if (plat::AddTestPrinter(setup) != 0) return Fail("add the printer");
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string name = kPrinter;
    if (!OpenPrinterW(name.data(), &printer, &all)) return Fail("open the printer");
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return Fail("create the key");
    const std::vector<BYTE> record(2048, 0x5A);
    for (int job = 0; job < 100; ++job) {
        const std::u16string value = u"Page" + plat::FromUtf8(std::to_string(job % 8));
        SetPrinterDataW(printer, const_cast<LPWSTR>(value.c_str()), REG_BINARY,
                        const_cast<BYTE*>(record.data()), static_cast<DWORD>(record.size()));
        RegSetValueExW(key, value.c_str(), 0, REG_BINARY, record.data(),
                       static_cast<DWORD>(record.size()));
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"bench"), nullptr, nullptr};
        if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
            return Fail("start a job");
        EndDocPrinter(printer);
    }
    const DWORD stamp = 1;
    RegSetValueExW(key, u"Stamp", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stamp),
                   sizeof stamp);
    RegCloseKey(key);
    ClosePrinter(printer);
    // As every process of the stores does, this one ends with them open.
    return 0;
}

int Caps() {
    const auto start = Clock::now();
    HMODULE library = LoadLibraryW((std::u16string(plat::kDriverFolder) + u"vqprnui.dll").c_str());
    if (!library) return Fail("load vqprnui");
    auto caps = reinterpret_cast<CapsProc>(GetProcAddress(library, "DrvDeviceCapabilities"));
    HANDLE printer = nullptr;
    std::u16string name = kPrinter;
    if (!caps || !OpenPrinterW(name.data(), &printer, nullptr)) return Fail("open the printer");
    std::vector<WORD> papers(256);
    const DWORD count = caps(printer, nullptr, DC_PAPERS, nullptr, nullptr);
    if (count == 0 || count > papers.size() ||
        caps(printer, nullptr, DC_PAPERS, papers.data(), nullptr) != count)
        return Fail("DC_PAPERS");
    return Report(start);
}

// Opens a store read-only and steps one prepared statement, its parameters bound by `bind`.
template <class Bind>
bool RawRead(const std::string& file, const char* sql, Bind bind) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool read = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    if (read) bind(stmt);
    read = read && sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    // Left open, as the measured process leaves its stores.
    return read;
}

void BindNothing(sqlite3_stmt*) {}

int CapsFloor(const std::string& root) {
    std::string host;
    DWORD error = 0;
    if (!plat::MapPath(std::u16string(plat::kDriverFolder) + u"vqprnui.dll", &host, &error))
        return Fail("map the library");
    const auto start = Clock::now();
    if (!dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL)) return Fail(dlerror());
    const auto printer = [](sqlite3_stmt* stmt) {
        sqlite3_bind_text16(stmt, 1, u"BENCH COLOUR", 24, SQLITE_STATIC);
    };
    if (!RawRead(root + "/system/spooler.db", "SELECT data_file FROM printers WHERE key = ?1",
                 printer) ||
        !RawRead(root + "/system/registry.db", "SELECT type, data FROM reg_value LIMIT 1",
                 BindNothing))
        return Fail("raw reads");
    return Report(start);
}

int Registry() {
    const auto start = Clock::now();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return Fail("open the key");
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"Stamp", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return Fail("read the value");
    return Report(start);
}

// A name as the registry keeps it to compare: each unit folded, big-endian.
std::string Folded(std::u16string_view name) {
    std::string out;
    for (char16_t f : plat::FoldedText(name)) {
        out += static_cast<char>(f >> 8);
        out += static_cast<char>(f & 0xFF);
    }
    return out;
}

// The same value's row, found as the registry must find it: its key by the path from the users'
// hive (key row 2) through the user's key, then the value by its name, in one statement.
int RegistryFloor(const std::string& root) {
    const std::string names[] = {Folded(plat::CurrentUser()), Folded(u"Software"), Folded(u"VQ"),
                                 Folded(u"Bench"), Folded(u"Stamp")};
    const auto bind = [&names](sqlite3_stmt* stmt) {
        for (int i = 0; i < 5; ++i) {
            sqlite3_bind_blob(stmt, i + 1, names[i].data(), static_cast<int>(names[i].size()),
                              SQLITE_STATIC);
        }
    };
    const auto start = Clock::now();
    if (!RawRead(root + "/system/registry.db",
                 "SELECT type, data FROM reg_value WHERE key = (SELECT id FROM reg_key WHERE"
                 " parent = (SELECT id FROM reg_key WHERE parent = (SELECT id FROM reg_key WHERE"
                 " parent = (SELECT id FROM reg_key WHERE parent = 2 AND folded = ?1)"
                 " AND folded = ?2) AND folded = ?3) AND folded = ?4) AND folded = ?5",
                 bind))
        return Fail("raw read");
    return Report(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: <kind> <machine root> ...");
    const std::string kind = argv[1], root = argv[2];
    plat::SetMachineRoot(root);
    if (kind == "setup" && argc == 6) return Setup(argv[3], argv[4], argv[5]);
    if (kind == "caps") return Caps();
    if (kind == "caps-floor") return CapsFloor(root);
    if (kind == "registry") return Registry();
    if (kind == "registry-floor") return RegistryFloor(root);
    return Fail("unknown kind");
}
