// vqmodel: opens the model data of an installed printer the way the driver does and shows a
// few of its answers (model name, papers, trays, resolutions, the default paper). The machine
// is the one at $VQ_MACHINE_ROOT.
#include <cstdio>
#include <memory>
#include <string>

#include <windows.h>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "model_summary.h"
#include "plat/machine.h"
#include "tool_cli.h"

namespace {

constexpr const char* kUsage =
    "usage: vqmodel <printer>\n"
    "  what the driver reads from the model data of an installed printer of the machine at\n"
    "  $VQ_MACHINE_ROOT: model name, papers, trays, resolutions, the default paper\n"
    "  --help   this text\n";

// The driver library would be loaded from the driver folder; here the model's resource library
// stands in as the module, so that the driver folder is where the model is installed.
bool TakeDriverFolder(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
    std::u16string path = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data())->pDataFile;
    path = path.substr(0, path.find_last_of(u'\\') + 1) + u"P5000X1R.DLL";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    Sys_SetModuleHandle(module);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    if (argc != 2 || argv[1][0] == '-')
        return tool::Usage(kUsage, argc < 2 ? "vqmodel: no printer named"
                                            : std::string("vqmodel: unexpected ") + argv[argc - 1]);
    std::u16string name = plat::FromUtf8(argv[1]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        return tool::Fail("vqmodel", "printer " + tool::Quoted(argv[1]), GetLastError());
    }
    Sys_InitAllLocks();
    TakeDriverFolder(printer);
    ModelHandle* h = Ddd_OpenModel(printer);
    ClosePrinter(printer);
    if (!h) {
        return tool::Fail("vqmodel",
                          "the model data of " + tool::Quoted(argv[1]) + " cannot be opened");
    }
    PrintModelSummary(h);
    Ddd_CloseModel(h);
    return 0;
}
