// A machine with one installed printer and a handle on it, for the tests of the output layer,
// and the bytes its spool jobs received.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/spooler.h"
#include "spool_jobs.h"

class PrinterTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Drive C: exists on every machine, also before the driver first touches it.
        std::filesystem::create_directories(Root() + "/c");
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer_, nullptr));
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        if (resources_) FreeLibrary(resources_);
        MachineTest::TearDown();
    }

    // Starts the primary spool job on the test's handle, as the spooler does before rendering.
    void StartPrimaryJob() {
        WCHAR name[] = u"Primary";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info)), 0u);
    }

    // The resource module with the texts of the renderer's message boxes, loaded as data.
    HMODULE LoadResourceModule() {
        std::u16string path = std::u16string(plat::kDriverFolder) + u"vqprnres.xrs";
        DWORD error = 0;
        EXPECT_TRUE(plat::InstallModule(VQ_PRNRES_FILE, path, &error)) << error;
        resources_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(resources_, nullptr);
        return resources_;
    }

    static std::vector<plat::SpoolJob> Jobs() { return SpoolJobsOf(kPrinter); }
    static std::vector<BYTE> JobBytes(DWORD id) { return SpoolJobBytes(id); }

    static constexpr const WCHAR* kPrinter = u"Office";
    HANDLE printer_ = nullptr;
    HMODULE resources_ = nullptr;
};
