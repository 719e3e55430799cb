// vqprnui installed in a fresh machine's driver folder with its resources and the sample model,
// a printer "Office" of that model, the library loaded by name and a handle on the printer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

class VqprnuiTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        Install(VQPRNUI_FILE, folder + u"vqprnui.dll");
        Install(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", folder + u"vqprnres.xrs");
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"})
            Install(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name, folder + plat::FromUtf8(name));
        AddPrinter(u"Office", u"P5000X1.DDD");
        std::u16string name = u"Office";
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
        module_ = LoadLibraryW((folder + u"vqprnui.dll").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        if (printer_) ClosePrinter(printer_);
        MachineTest::TearDown();
    }
    static void Install(const std::string& host, const std::u16string& path) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(host, path, &error)) << host << " " << error;
    }
    static void AddPrinter(const std::u16string& name, const std::u16string& dataFile) {
        plat::PrinterSetup setup;
        setup.name = name;
        setup.dataFile = dataFile;
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    }
    template <class Proc>
    Proc Entry(const char* name) {
        auto proc = reinterpret_cast<Proc>(GetProcAddress(module_, name));
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
};
