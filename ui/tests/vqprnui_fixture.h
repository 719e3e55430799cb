// vqprnui installed in a fresh machine's driver folder with its resources and the sample model,
// a printer "Office" of that model, the library loaded by name and a handle on the printer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/storage/printer_id.h"
#include "machine_test.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "setting_table.h"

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
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetDialogScript(nullptr);
        plat::SetMessageBoxScript(nullptr);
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
    // "Office" opened with every right, as its administrator opens it.
    static HANDLE Admin() {
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        return admin;
    }
    // An installed printer has its identifier, which names the user's own key of it.
    static void GiveOfficeItsId() {
        HANDLE admin = Admin();
        ASSERT_NE(admin, nullptr);
        BYTE id[16] = {};
        ASSERT_EQ(Usr_EnsurePrnId(admin, id), 1);
        ClosePrinter(admin);
    }
    // "Office"'s model file becomes the sample model with the capabilities `extra`.
    void UseModel(modelgen::SampleCapabilities extra) const {
        const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, extra);
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + sample.modelFileName,
                       std::string(sample.model.begin(), sample.model.end()));
    }
    // The device sheet of PrinterProperties, run by the script; the entry's answer.
    BOOL Device(plat::DialogScript script) {
        plat::SetDialogScript(std::move(script));
        return Entry<BOOL(WINAPI*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
    }
    // The document sheet of an application's DocumentProperties, prompted and copied out to
    // output_; the entry's answer.
    LONG Document(plat::DialogScript script) {
        plat::SetDialogScript(std::move(script));
        output_.assign(kDriverDevmodeSize, 0);
        std::u16string name = u"Office";
        return Entry<LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD)>(
            "DrvDocumentProperties")(nullptr, printer_, name.data(),
                                     reinterpret_cast<DEVMODEW*>(output_.data()), nullptr,
                                     DM_PROMPT | DM_COPY);
    }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    std::vector<BYTE> output_;
};
