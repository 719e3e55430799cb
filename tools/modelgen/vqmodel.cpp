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

namespace {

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
    if (argc != 2) {
        std::fputs("usage: vqmodel <printer>\n", stderr);
        return 2;
    }
    std::u16string name = plat::FromUtf8(argv[1]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        std::fprintf(stderr, "vqmodel: no printer %s (error %u)\n", argv[1],
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    Sys_InitAllLocks();
    TakeDriverFolder(printer);
    ModelHandle* h = Ddd_OpenModel(printer);
    ClosePrinter(printer);
    if (!h) {
        std::fprintf(stderr, "vqmodel: the model data of %s cannot be opened\n", argv[1]);
        return 1;
    }
    PrintModelSummary(h);
    Ddd_CloseModel(h);
    return 0;
}
