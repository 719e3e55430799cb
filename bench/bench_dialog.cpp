// What a print dialog costs when it opens: the printer, its driver and printer information,
// thirty printer-data reads, ten registry reads and the model, on a machine root of its own.
// Each part is shown beside its floor in the same run: a store read beside a raw prepared
// SQLite read of the same row in the same database, a path mapping beside one lstat per
// component. A store read made before is answered from memory while nothing was committed, so
// repeated reads run below their floor. A Release build gives the figures that count.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "foreign_write.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

constexpr int kPrinterValues = 30;
constexpr int kRegistryValues = 10;
const std::u16string kPrinter = u"Dialog Printer";
const std::u16string kUserKey = u"Software\\VQ\\Dialog";

std::u16string Numbered(const char16_t* stem, int i) {
    return stem + plat::FromUtf8(std::to_string(i));
}

// The folded form the registry keys its value names by: big-endian upper-case units.
std::string RegistryFolded(std::u16string_view name) {
    std::string out;
    for (char16_t c : name) {
        char16_t f = plat::FoldCase(c);
        out += static_cast<char>(f >> 8);
        out += static_cast<char>(f & 0xFF);
    }
    return out;
}

// A machine with the sample printer, its printer data and the user's registry values.
struct Machine {
    BenchRoot root{"vq_bench_dialog"};
    Machine() {
        Sys_InitAllLocks();  // as the library's start-up would
        // The sample printer installed as on a real machine: vqprnui, through which the
        // driver's services find the driver folder, and the model with its administrator
        // settings there.
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error);
        plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", folder + u"vqprnres.xrs",
                            &error);
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL", "VQBASE.cfg"})
            plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name,
                                folder + plat::FromUtf8(name), &error);
        Sys_SetModuleHandle(LoadLibraryW((folder + u"vqprnui.dll").c_str()));
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);

        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, &all);
        std::vector<BYTE> record(96, 0x5A);
        for (int i = 0; i < kPrinterValues; ++i) {
            SetPrinterDataW(printer, Numbered(u"Value", i).data(), REG_BINARY, record.data(),
                            static_cast<DWORD>(record.size()));
        }
        ClosePrinter(printer);
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr);
        for (int i = 0; i < kRegistryValues; ++i) {
            RegSetValueExW(key, Numbered(u"Setting", i).c_str(), 0, REG_BINARY, record.data(),
                           static_cast<DWORD>(record.size()));
        }
        RegCloseKey(key);
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

// A second connection to one of the machine's databases with one statement prepared on it.
struct RawRead {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    RawRead(const char* file, const char* sql) {
        std::string path = TheMachine().root.path() + "/system/" + file;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~RawRead() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // Steps once per iteration and copies the type and the bytes out, as into a caller's buffer.
    void Run(benchmark::State& state) {
        BYTE data[256];
        DWORD type = 0;
        for (auto _ : state) {
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                type = static_cast<DWORD>(sqlite3_column_int(stmt, 0));
                size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
                std::memcpy(data, sqlite3_column_blob(stmt, 1), n < sizeof data ? n : sizeof data);
            }
            sqlite3_reset(stmt);
            benchmark::DoNotOptimize(data);
            benchmark::DoNotOptimize(type);
        }
    }
};

void BM_RegistryRead_RawSqlite(benchmark::State& state) {
    TheMachine();
    RawRead raw("registry.db", "SELECT type, data FROM reg_value WHERE key = ?1 AND folded = ?2");
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT key FROM reg_value WHERE folded = ?1", -1, &find, nullptr);
    const std::string folded = RegistryFolded(u"Setting3");
    sqlite3_bind_blob(find, 1, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
    sqlite3_step(find);
    sqlite3_bind_int64(raw.stmt, 1, sqlite3_column_int64(find, 0));
    sqlite3_finalize(find);
    sqlite3_bind_blob(raw.stmt, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
    raw.Run(state);
}
BENCHMARK(BM_RegistryRead_RawSqlite);

void BM_RegistryRead_RegQueryValueExW(benchmark::State& state) {
    TheMachine();
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey.c_str(), 0, KEY_READ, &key);
    BYTE data[256];
    for (auto _ : state) {
        DWORD type = 0, size = sizeof data;
        if (RegQueryValueExW(key, u"Setting3", nullptr, &type, data, &size) != ERROR_SUCCESS) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_RegistryRead_RegQueryValueExW);

void BM_PrinterDataRead_RawSqlite(benchmark::State& state) {
    TheMachine();
    RawRead raw("spooler.db",
                "SELECT type, data FROM printer_data"
                " WHERE printer = ?1 AND key = ?2 AND name_key = ?3");
    const std::u16string printer = u"DIALOG PRINTER", key = u"PRINTERDRIVERDATA", name = u"VALUE3";
    sqlite3_bind_text16(raw.stmt, 1, printer.data(), static_cast<int>(printer.size() * 2),
                        SQLITE_STATIC);
    sqlite3_bind_text16(raw.stmt, 2, key.data(), static_cast<int>(key.size() * 2), SQLITE_STATIC);
    sqlite3_bind_text16(raw.stmt, 3, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
    raw.Run(state);
}
BENCHMARK(BM_PrinterDataRead_RawSqlite);

void BM_PrinterDataRead_GetPrinterDataW(benchmark::State& state) {
    TheMachine();
    HANDLE printer = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, nullptr);
    BYTE data[256];
    for (auto _ : state) {
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"Value3"), &type, data, sizeof data,
                            &needed) != ERROR_SUCCESS) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    ClosePrinter(printer);
}
BENCHMARK(BM_PrinterDataRead_GetPrinterDataW);

// The model's path in the driver folder: one lstat per component is the floor of a mapping
// that refuses links.
void BM_PathMapping_LstatEachComponent(benchmark::State& state) {
    Machine& m = TheMachine();
    std::vector<std::string> prefixes;
    std::string host = m.root.path() + "/c";
    prefixes.push_back(host);
    for (const char* part : {"Windows", "System32", "spool", "drivers", "x64", "3", "P5000X1.DDD"})
        prefixes.push_back(host += std::string("/") + part);
    for (auto _ : state) {
        struct stat st;
        for (const auto& p : prefixes)
            benchmark::DoNotOptimize(lstat(p.c_str(), &st));
    }
}
BENCHMARK(BM_PathMapping_LstatEachComponent);

void BM_PathMapping_MapPath(benchmark::State& state) {
    TheMachine();
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    for (auto _ : state) {
        std::string host;
        DWORD error = 0;
        benchmark::DoNotOptimize(plat::MapPath(path, &host, &error));
    }
}
BENCHMARK(BM_PathMapping_MapPath);

// The answer of a call of the Windows size pattern: a size query, then the call that fills.
template <class Call>
void Answer(std::vector<BYTE>* buffer, Call call) {
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    if (buffer->size() < needed) buffer->resize(needed);
    call(buffer->data(), static_cast<DWORD>(buffer->size()), &needed);
}

// The whole composite once: false with the failure.
bool OpenDialog(const std::vector<std::u16string>& values,
                const std::vector<std::u16string>& settings, std::vector<BYTE>* answer,
                const char** failure) {
    BYTE data[256];
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, nullptr)) {
        *failure = "open failed";
        return false;
    }
    Answer(answer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, 2, b, size, needed);
    });
    Answer(answer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 3, b, size, needed);
    });
    for (auto& name : values) {
        DWORD type = 0, needed = 0;
        GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, data, sizeof data,
                        &needed);
    }
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey.c_str(), 0, KEY_READ, &key);
    for (auto& name : settings) {
        DWORD type = 0, size = sizeof data;
        RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
    }
    RegCloseKey(key);
    ModelHandle* model = Ddd_OpenModel(printer);
    ClosePrinter(printer);
    if (!model) {
        *failure = "model open failed";
        return false;
    }
    Ddd_CloseModel(model);
    return true;
}

std::vector<std::u16string> Names(const char16_t* stem, int count) {
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Numbered(stem, i));
    return names;
}

// The goal of the composite right after another process's commit.
constexpr double kAfterAWriteGoalSeconds = 150e-6;

// The composite right after another process rewrote one of the printer-data values and one of
// the settings it reads: nothing the process kept may be handed out without being vouched for
// again, and only what stands on the two values needs reading again.
void BM_PrintDialogOpensAfterAWrite(benchmark::State& state) {
    Machine& m = TheMachine();
    // One of the printer-data values and one of the settings the dialog reads.
    ForeignWriter writer(
        m.root.path(),
        {kPrinter, u"PrinterDriverData", u"Value7", {u"Software", u"VQ", u"Dialog"}, u"Setting3"});
    if (!writer.ready()) {
        state.SkipWithError("the stores cannot be written");
        return;
    }
    const auto values = Names(u"Value", kPrinterValues);
    const auto settings = Names(u"Setting", kRegistryValues);
    std::vector<BYTE> answer;
    for (auto _ : state) {
        if (!writer.Commit()) {
            state.SkipWithError("the foreign commit failed");
            return;
        }
        const char* failure = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const bool opened = OpenDialog(values, settings, &answer, &failure);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (!opened) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(spent.count());
    }
}
BENCHMARK(BM_PrintDialogOpensAfterAWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PrintDialogOpens(benchmark::State& state) {
    TheMachine();
    std::vector<std::u16string> values, settings;
    for (int i = 0; i < kPrinterValues; ++i)
        values.push_back(Numbered(u"Value", i));
    for (int i = 0; i < kRegistryValues; ++i)
        settings.push_back(Numbered(u"Setting", i));
    std::vector<BYTE> answer;
    BYTE data[256];
    for (auto _ : state) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, nullptr)) {
            state.SkipWithError("open failed");
            break;
        }
        Answer(&answer, [&](BYTE* b, DWORD size, DWORD* needed) {
            return GetPrinterW(printer, 2, b, size, needed);
        });
        Answer(&answer, [&](BYTE* b, DWORD size, DWORD* needed) {
            return GetPrinterDriverW(printer, nullptr, 3, b, size, needed);
        });
        for (auto& name : values) {
            DWORD type = 0, needed = 0;
            GetPrinterDataW(printer, name.data(), &type, data, sizeof data, &needed);
        }
        HKEY key = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey.c_str(), 0, KEY_READ, &key);
        for (auto& name : settings) {
            DWORD type = 0, size = sizeof data;
            RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
        }
        RegCloseKey(key);
        ModelHandle* model = Ddd_OpenModel(printer);
        if (!model) {
            state.SkipWithError("model open failed");
            break;
        }
        Ddd_CloseModel(model);
        ClosePrinter(printer);
    }
}
BENCHMARK(BM_PrintDialogOpens)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {AtMost("the print dialog's reads right after a write",
                                {{"BM_PrintDialogOpensAfterAWrite"}}, kAfterAWriteGoalSeconds,
                                {{"BM_PrintDialogOpens"}})});
}
