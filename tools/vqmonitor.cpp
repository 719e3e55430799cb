// Drives the language monitor over a port of this machine as the spooler would: the printer is
// a file that receives the bytes the port sends, with an optional file of the printer's replies
// and its device ID. Each job file is printed as one spool job; the tool shows the bytes the
// port received and the status the monitor read back and published.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "plat/clock.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/print_monitor.h"
#include "plat/spooler.h"
#include "status_manager_stand_in.h"
#include "tool_cli.h"

namespace {

// The printer behind the port: a file written in append mode, replies served from another.
struct FilePrinter {
    // The path is reopened for every write, so nothing stays open between port calls.
    std::string sink;
    std::vector<BYTE> replies;
    // Offset of the next reply byte to hand out. It is never rewound, so a second job reads on
    // from where the first one stopped; it stays at or below replies.size(), which the subtraction
    // in FileReadPort relies on.
    size_t replied = 0;
    // Empty when no --device-id was given; the device ID query is then refused.
    std::string deviceId;
    // The current job's bytes, for display only: main clears them before each job, while the sink
    // file keeps everything.
    std::vector<BYTE> sent;
};
// Global because the port functions ignore the handle they are given and work on this one printer,
// so the process can serve only a single port.
FilePrinter g_printer;

// The address only has to be a handle that is not null; no port function here reads it back.
BOOL WINAPI FileOpenPort(HANDLE, LPWSTR, PHANDLE handle) {
    *handle = &g_printer;
    return TRUE;
}
BOOL WINAPI FileStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
    return TRUE;
}
// Appends one block to the sink and records it in `sent` only after the write succeeded, so the
// bytes shown for a job match the bytes in the file.
BOOL WINAPI FileWritePort(HANDLE, LPBYTE buffer, DWORD size, LPDWORD written) {
    std::ofstream out(g_printer.sink, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(buffer), size);
    // The stream buffers, so without the flush a write error could appear only after the state had
    // been tested below.
    out.flush();
    // Only what reached the file was sent.
    *written = out ? size : 0;
    if (!out) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    g_printer.sent.insert(g_printer.sent.end(), buffer, buffer + size);
    return TRUE;
}
// Hands out the replies in order, at most `size` bytes a call. With 10 bytes of replies and reads
// of 8, the calls return 8, 2 and then 0. Running out is still TRUE with a count of 0: a silent
// printer, not a failed port.
BOOL WINAPI FileReadPort(HANDLE, LPBYTE buffer, DWORD size, LPDWORD read) {
    size_t n = std::min<size_t>(size, g_printer.replies.size() - g_printer.replied);
    // Without a replies file there is no block to copy from, not even nothing.
    if (n) std::memcpy(buffer, g_printer.replies.data() + g_printer.replied, n);
    g_printer.replied += n;
    *read = static_cast<DWORD>(n);
    return TRUE;
}
BOOL WINAPI FileEndDocPort(HANDLE) {
    return TRUE;
}
BOOL WINAPI FileClosePort(HANDLE) {
    return TRUE;
}
BOOL WINAPI FileSetPortTimeOuts(HANDLE, LPCOMMTIMEOUTS, DWORD) {
    return TRUE;
}
BOOL WINAPI FileGetPrinterDataFromPort(HANDLE, DWORD code, LPWSTR, LPWSTR, DWORD, LPWSTR out,
                                       DWORD outSize, LPDWORD returned) {
    const std::string& id = g_printer.deviceId;
    // The IEEE 1284 device ID as the parallel port driver answers it.
    if (code != 0x16000C || id.empty() || outSize < id.size()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The ID goes out as single bytes without a terminator, although `out` is typed as a wide
    // string; the count in `returned` is the only mark of its end.
    std::memcpy(out, id.data(), id.size());
    *returned = static_cast<DWORD>(id.size());
    return TRUE;
}

// Builds the table the language monitor calls to reach the port. Entries not assigned here stay
// null from the initialiser.
MONITOR2 FileMonitor() {
    MONITOR2 m{};
    m.cbSize = sizeof m;
    m.pfnOpenPort = FileOpenPort;
    m.pfnStartDocPort = FileStartDocPort;
    m.pfnWritePort = FileWritePort;
    m.pfnReadPort = FileReadPort;
    m.pfnEndDocPort = FileEndDocPort;
    m.pfnClosePort = FileClosePort;
    m.pfnSetPortTimeOuts = FileSetPortTimeOuts;
    m.pfnGetPrinterDataFromPort = FileGetPrinterDataFromPort;
    return m;
}

// Makes the port's bytes readable: printable ASCII as it is, a newline as \n followed by a real
// line break, and the rest in hex, so that 0x1B becomes \x1b.
std::string Shown(const std::vector<BYTE>& bytes) {
    std::string out;
    for (BYTE b : bytes) {
        if (b == '\n') {
            out += "\\n\n";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

// A file's bytes; false for a folder or a file that cannot be read whole.
bool ReadFile(const std::string& path, std::vector<BYTE>* bytes) {
    // The error_code form keeps a bad path from throwing; a path that does not exist passes this
    // test and fails at the open instead.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // An empty file is read successfully as no bytes; as a job it then counts as sent whole, 0 of
    // 0.
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

constexpr const char* kUsage =
    "usage: vqmonitor <port> <printer file> [--replies <file>] [--device-id <text>]\n"
    "                 [--model 1|2] [--replace] <job file>...\n"
    "  prints each job file through the language monitor on <port> (e.g. LPT1:, USB001),\n"
    "  the port's bytes appended to <printer file>; the printer answers with the replies\n"
    "  file and the device ID. The run adds the printer \"Monitor Demo\" on the port and\n"
    "  removes it at its end; an existing \"Monitor Demo\" is left alone unless --replace.\n"
    "  Exits 1 when a job was not sent whole.\n";

// Puts the tool's name before a reason, but leaves an empty reason empty so that no bare prefix is
// passed on.
int Usage(const std::string& why = std::string()) {
    return tool::Usage(kUsage, why.empty() ? why : "vqmonitor: " + why);
}

int Fail(const std::string& what) {
    return tool::Fail("vqmonitor", what);
}

// Installs a built module under its system directory name. It reports a failure itself, so main
// only has to return 1.
bool Install(const std::string& built, const std::u16string& name) {
    DWORD error = 0;
    if (plat::InstallModule(built, u"C:\\Windows\\System32\\" + name, &error)) return true;
    tool::Fail("vqmonitor", "cannot install " + built, error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    if (argc < 4) return Usage("a port, a printer file and a job file are needed");
    // Widens the port name byte by byte, which is right for ASCII names such as LPT1:.
    std::u16string port(argv[1], argv[1] + std::strlen(argv[1]));
    g_printer.sink = argv[2];
    int model = 1;
    bool replace = false;
    std::string replies;
    std::vector<std::string> jobs;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // One test covers the three options that take a value, so each ++i below stays inside
        // argv.
        const bool valued = a == "--replies" || a == "--device-id" || a == "--model";
        if (valued && i + 1 >= argc) return Usage(a + " takes a value");
        if (a == "--replies") {
            replies = argv[++i];
        } else if (a == "--device-id") {
            g_printer.deviceId = argv[++i];
        } else if (a == "--model") {
            const std::string m = argv[++i];
            if (m != "1" && m != "2") return Usage("--model is 1 or 2, not " + tool::Quoted(m));
            model = m == "2" ? 2 : 1;
        } else if (a == "--replace") {
            // Only permits the replacement; the old printer is deleted later, once the modules are
            // installed and the printer file has proved writable.
            replace = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else {
            jobs.push_back(a);
        }
    }
    // The argument count alone does not prove this: "LPT1: out.prn --replace" passes it without
    // naming a job.
    if (jobs.empty()) return Usage("no job file given");
    // Every file is checked before anything is set up, so a bad one changes nothing.
    if (!replies.empty() && !ReadFile(replies, &g_printer.replies))
        return Fail("cannot read the replies file " + tool::Quoted(replies));
    // jobData[j] holds the bytes of jobs[j]; the print loop depends on the shared index.
    std::vector<std::vector<BYTE>> jobData(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (!ReadFile(jobs[j], &jobData[j]))
            return Fail("cannot read the job file " + tool::Quoted(jobs[j]));
    }

    // Unbuffered, so these lines keep their order against the messages written to stderr.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The monitor's waits for a printer that says no more (up to minutes) cost no real time.
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // Set before the modules are loaded, so that the monitor runs on this clock from its start.
    plat::UseVirtualClock(now);
    const std::u16string monitorName = model == 2 ? u"vqlangmon2.dll" : u"vqlangmon.dll";
    if (!Install(model == 2 ? VQLANGMON2_FILE : VQLANGMON_FILE, monitorName) ||
        !Install(VQSTATUS_FILE, u"vqstatus.DLL"))
        return 1;
    // The printer "Monitor Demo" of the build's model, whose status the status manager keeps.
    const std::u16string driver =
        model == 2 ? u"QT Z901q for Vellumo 5260 PCL 6" : u"QT Z901q for Vellumo 7480 PCL 6";
    const std::u16string printer = u"Monitor Demo";
    HANDLE existing = nullptr;
    // Opening the printer serves as the test for its existence; the handle is not used otherwise.
    const bool exists = OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &existing, nullptr);
    if (existing) ClosePrinter(existing);
    if (exists && !replace)
        return Fail("printer \"Monitor Demo\" exists and is left alone (--replace replaces it)");
    // Append mode creates a missing file without emptying an existing one. The test comes before
    // the deletion below, so an unwritable path does not cost the user the old printer.
    if (!std::ofstream(g_printer.sink, std::ios::binary | std::ios::app))
        return Fail("cannot write the printer file " + tool::Quoted(g_printer.sink));
    if (exists) plat::DeletePrinterByName(printer);
    std::printf("adding printer \"Monitor Demo\" on %s for this run\n", argv[1]);
    plat::PrinterSetup setup;
    setup.name = printer;
    setup.port = port;
    setup.dataFile = u"MODEL.DDD";
    // Added with |= so that the attributes PrinterSetup starts with are kept.
    setup.attributes |= 0x800;  // bidirectional support
    if (DWORD error = plat::AddTestPrinter(setup)) {
        return tool::Fail("vqmonitor", "cannot add printer \"Monitor Demo\"", error);
    }
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                    (u"System\\CurrentControlSet\\control\\Print\\Printers\\" + printer).c_str(), 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The registry takes the size in bytes with the terminator: the 31 characters of the model 1
    // name give (31 + 1) * 2 = 64.
    RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver.c_str()),
                   static_cast<DWORD>((driver.size() + 1) * 2));
    RegCloseKey(key);
    // substr(3) drops the leading "QT ", so the key is named "Z901q for Vellumo 7480 PCL 6" for
    // model 1. Only the key is created; no value is written to it.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                    (u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Printers\\" + driver.substr(3) +
                     u"\\Status Variables")
                        .c_str(),
                    0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);

    HMODULE status = LoadLibraryW(u"vqstatus.DLL");
    HMODULE module = LoadLibraryW(monitorName.c_str());
    // A module that did not load gives a null `init`, so the test below covers both a missing
    // module and a missing entry point.
    auto init = module ? reinterpret_cast<LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE)>(
                             GetProcAddress(module, "InitializePrintMonitor2"))
                       : nullptr;
    if (!init || !status) {
        return tool::Fail("vqmonitor", "cannot load " + plat::ToUtf8(monitorName), GetLastError());
    }
    plat::MonitorInit monitorInit(u"VQ Language Monitor");
    HANDLE monitor = nullptr;
    MONITOR2* table = init(monitorInit.get(), &monitor);
    // The monitor is given only this table's address, so the table has to live until the port is
    // closed.
    MONITOR2 file = FileMonitor();
    HANDLE handle = nullptr;
    if (!table || !table->pfnOpenPortEx(monitor, nullptr, port.data(),
                                        const_cast<LPWSTR>(printer.c_str()), &handle, &file)) {
        // Saved first, because deleting the printer may overwrite the thread's last error.
        const DWORD error = GetLastError();
        plat::DeletePrinterByName(printer);
        return tool::Fail("vqmonitor", std::string("cannot open port ") + argv[1], error);
    }
    std::printf("opened %s through %s\n", argv[1], plat::ToUtf8(monitorName).c_str());
    int failures = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        const std::string& path = jobs[j];
        std::vector<BYTE>& data = jobData[j];
        HANDLE spool = nullptr;
        OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &spool, nullptr);
        std::u16string document(path.begin(), path.end());
        DOC_INFO_1W doc{document.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
        // The spooler job exists for its identifier and its entry in the queue; no data is written
        // to it. The job's bytes go straight to the monitor below.
        DWORD jobId = StartDocPrinterW(spool, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(spool);
        ClosePrinter(spool);
        // Also drops from the display whatever the monitor sent while opening the port.
        g_printer.sent.clear();
        if (!table->pfnStartDocPort(handle, const_cast<LPWSTR>(printer.c_str()), jobId, 1,
                                    reinterpret_cast<LPBYTE>(&doc))) {
            std::printf("job %u (%s): StartDocPort failed, error %u\n", jobId, path.c_str(),
                        GetLastError());
            // A job that did not start has no document to end, so the loop goes straight on to the
            // next one.
            ++failures;
            continue;
        }
        size_t at = 0;
        // The monitor may take less than it is offered, so the rest is offered again from `at`:
        // 10000 bytes taken 4096 at a time go as 4096, 4096 and 1808. The limit of 1000 calls ends
        // a job whose writes succeed but take nothing.
        for (int calls = 0; at < data.size() && calls < 1000; ++calls) {
            DWORD written = 0;
            if (!table->pfnWritePort(handle, data.data() + at, static_cast<DWORD>(data.size() - at),
                                     &written))
                break;
            at += written;
        }
        // Ends the document even after a failed write, and before the report, so that bytes sent
        // at the end of the job are counted too.
        table->pfnEndDocPort(handle);
        // The two counts can differ: the first is what the monitor accepted from the job, the
        // second what it passed to the port, with anything it added.
        std::printf("job %u (%s): %zu of %zu bytes taken; the port received %zu bytes:\n%s\n",
                    jobId, path.c_str(), at, data.size(), g_printer.sent.size(),
                    Shown(g_printer.sent).c_str());
        if (at < data.size()) {
            std::fprintf(stderr, "vqmonitor: job %u (%s): %zu of %zu bytes were not sent\n", jobId,
                         path.c_str(), data.size() - at, data.size());
            ++failures;
        }
    }
    // Zeroed, so that a query that writes nothing prints as an empty string.
    BYTE answer[512] = {};
    DWORD returned = 0;
    table->pfnGetPrinterDataFromPort(handle, 0, const_cast<LPWSTR>(u"LM_SysName"), nullptr, 0,
                                     reinterpret_cast<LPWSTR>(answer), sizeof answer, &returned);
    std::u16string sysName(reinterpret_cast<const char16_t*>(answer));
    std::printf("LM_SysName: \"%s\" (%u bytes)\n", plat::ToUtf8(sysName).c_str(), returned);
    // Called through its own type, the record the stand-in itself fills.
    std::vector<StatusUpdate> updates;
    // If the module has no such export, the list stays empty and the tool reports 0 updates.
    if (auto read = reinterpret_cast<void (*)(std::vector<StatusUpdate>*)>(
            GetProcAddress(status, "StatusStandIn_Updates")))
        read(&updates);
    std::printf("status published to the status manager (%zu updates):\n", updates.size());
    for (const StatusUpdate& u : updates) {
        std::printf("  %s:", u.name.c_str());
        // Shows at most 16 bytes of an update; one of 17 bytes ends in "...".
        for (size_t i = 0; i < u.data.size() && i < 16; ++i)
            std::printf(" %02x", u.data[i]);
        std::printf(u.data.size() > 16 ? " ...\n" : "\n");
    }
    // The port is closed while its printer still exists. Updates published by the close itself are
    // not in the list above, which was read before it.
    table->pfnClosePort(handle);
    plat::DeletePrinterByName(printer);
    std::printf("printer \"Monitor Demo\" removed\n");
    return failures ? 1 : 0;
}
