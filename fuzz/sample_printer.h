// The sample printer "Fuzz" on a machine root of the target's own, installed once as on a real
// machine: the driver library's module and the resource module beside the model's files in the
// driver folder, and every lock slot made. With its module known the driver keeps what it reads
// from its folder (the model's files, default fills) as it does after its start-up, so that an
// input costs what the call costs in the driver, not a fresh read of the model each time.
// Targets that use it are made with vq_add_fuzz(... INSTALLED).
#pragma once

#include <string>

#include <windows.h>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "fuzz_root.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

struct SamplePrinter {
    FuzzRoot root;
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    HANDLE printer = nullptr;

    explicit SamplePrinter(const char* rootPrefix) : root(rootPrefix) {
        plat::SetMachineRoot(root.path);
        Sys_InitAllLocks();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        plat::InstallModule(VQ_RESOURCES, folder + u"vqprnres.xrs", &error);
        if (plat::InstallModule(VQ_OWN_STRINGS, folder + u"vqdriver.dll", &error)) {
            Sys_SetModuleHandle(LoadLibraryExW((folder + u"vqdriver.dll").c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE));
        }
        for (const auto& [name, bytes] : {std::pair{sample.modelFileName, &sample.model},
                                          std::pair{sample.baseFileName, &sample.base}}) {
            std::string host;
            if (plat::MapPath(folder + plat::FromUtf8(name), &host, &error))
                modelgen::WriteFile(host, *bytes);
        }
        plat::PrinterSetup setup;
        setup.name = u"Fuzz";
        setup.dataFile = plat::FromUtf8(sample.modelFileName);
        plat::AddTestPrinter(setup);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(setup.name.data(), &printer, &access);
    }
    SamplePrinter(const SamplePrinter&) = delete;
    SamplePrinter& operator=(const SamplePrinter&) = delete;
};
