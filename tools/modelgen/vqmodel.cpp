// vqmodel: opens the model data of an installed printer the way the driver does and shows a
// few of its answers (model name, papers, trays, resolutions, the default paper). The machine
// is the one at $VQ_MACHINE_ROOT.
#include <cstdio>
#include <memory>
#include <string>

#include <windows.h>

#include "core/model_data.h"
#include "core/sys_locks.h"
#include "plat/machine.h"

namespace {

std::string U8(const WCHAR* text) {
    return text ? plat::ToUtf8(text) : std::string();
}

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

void ListFeature(ModelHandle* h, WORD ddmid, const char* title) {
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* info = nullptr;
    int error = 0;
    if (!Ddd_GetFeatureInfo(h, ddmid, &style, &count, &name, &info, &error)) {
        std::printf("%s: not in the model (error %d)\n", title, error);
        return;
    }
    std::printf("%s (%s):", title, U8(name).c_str());
    Ddd_FreeFeatureInfo(info);
    for (WORD n = 1; n <= count; ++n) {
        ItemCopy* copy = nullptr;
        if (!Ddd_GetFeatureItem(h, ddmid, n, &copy, &error)) continue;
        std::printf("%s %s", n == 1 ? "" : ",", U8(copy->name).c_str());
        Ddd_FreeFeatureItem(&copy);
    }
    std::printf("\n");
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
    Sys_InitLock(0);
    Sys_InitLock(1);
    TakeDriverFolder(printer);
    ModelHandle* h = Ddd_OpenModel(printer);
    ClosePrinter(printer);
    if (!h) {
        std::fprintf(stderr, "vqmodel: the model data of %s cannot be opened\n", argv[1]);
        return 1;
    }
    int error = 0;
    WCHAR* model = Ddd_GetModelName(h, &error);
    std::printf("Model: %s (%s)\n", U8(model).c_str(),
                Ddd_ReadColorClass(h) == 2 ? "colour" : "monochrome");
    Ddd_FreeBlock(model);
    ListFeature(h, 8, "Papers");
    ListFeature(h, 0x0109, "Trays");
    ListFeature(h, 0x000e, "Resolutions");
    ListFeature(h, 0x0010, "Duplex");
    ListFeature(h, 0x0140, "Staple");
    WCHAR* def = Ddd_GetDefaultValueName(h, 8, &error);
    SHORT w = 0, hgt = 0;
    Ddd_GetDefaultPaperSize(h, 8, &w, &hgt, &error);
    std::printf("Default paper: %s, %d x %d (0.1 mm)\n", U8(def).c_str(), w, hgt);
    Ddd_FreeBlock(def);
    Ddd_CloseModel(h);
    return 0;
}
