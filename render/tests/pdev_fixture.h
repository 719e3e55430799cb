// A machine with the sample printer "Office" and everything a PDEV of it needs in the driver
// folder (the renderer's own module for its string table, vqddm, the sample model and its
// resource library), and the JobDevmode of the model's defaults, which a test edits setting by
// setting before it enables a PDEV.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/job_devmode.h"
#include "core/settings/settings_access.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "render/device/dma_binding.h"

class PdevTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        Install(VQRENDER_FILE, u"vqrender.dll");
        Install(VQ_DDM_FILE, u"vqddm.dll");
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"})
            Install(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file, plat::FromUtf8(file));
        plat::PrinterSetup setup;
        setup.name = u"Office";
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"Office"), &printer_, nullptr));
        Sys_InitAllLocks();
        own_ = LoadLibraryExW(Driver(u"vqrender.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(own_, nullptr);
        Sys_SetModuleHandle(own_);
        // The test's own reference lets it read and write settings before any PDEV exists.
        ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
        devmode_.assign(kJobDevmodeSize, 0);
        printerRecord_.assign(kPrinterDataRecordSize, 0);
        ModelHandle* model = Ddd_OpenModel(printer_);
        ASSERT_NE(model, nullptr);
        const int filled =
            Ddm_FillDefaults(model, devmode_.data(), printerRecord_.data(), u"Office");
        Ddd_CloseModel(model);
        ASSERT_EQ(filled, 1);
        auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_.data());
        devmode->dmDriverExtra = kJobDevmodeDriverExtra;
        std::memcpy(devmode_.data() + kJobDevmodeTailOffset, &kJobDevmodeTailMarker,
                    sizeof kJobDevmodeTailMarker);
        // Plain A4 portrait at 600 dpi unless a test says otherwise.
        Set(setting::kFields,
            DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_SCALE | DM_COLOR);
        Set(setting::kOrientation, DMORIENT_PORTRAIT);
        Set(setting::kPaperSize, 9);
        Set(setting::kScale, 100);
        Set(setting::kColor, DMCOLOR_MONOCHROME);
        Set(setting::kPrintQuality, 600);
    }
    void TearDown() override {
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        if (printer_) ClosePrinter(printer_);
        MachineTest::TearDown();
    }

    static std::u16string Driver(const std::u16string& name) {
        return std::u16string(plat::kDriverFolder) + name;
    }
    static void Install(const std::string& file, const std::u16string& name) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(file, Driver(name), &error)) << error;
    }

    // Writes a number setting of the JobDevmode at its own type and size.
    void Set(WORD ddmid, LONG value) { SetIn(devmode_.data(), ddmid, value); }
    void SetIn(BYTE* container, WORD ddmid, LONG value) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, container, printerRecord_.data(), &type, &size, &slot), 0)
            << ddmid;
        ASSERT_EQ(Ddm_SetValue(ddmid, container, printerRecord_.data(), type, size, &value), 0)
            << ddmid;
    }
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }

    HANDLE printer_ = nullptr;
    HMODULE own_ = nullptr;
    std::vector<BYTE> devmode_;
    std::vector<BYTE> printerRecord_;
};
