// A machine with one installed printer, "Office", and an administering handle on it, for the
// stores that keep their values in the printer's data; with the sample model installed in the
// driver folder when a test needs the model the printer names.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

// The host path of a file in the driver folder.
inline std::string DriverHostPath(const std::u16string& name) {
    std::string host;
    DWORD error = 0;
    EXPECT_TRUE(plat::MapPath(std::u16string(plat::kDriverFolder) + name, &host, &error));
    return host;
}

// Rewrites the installed model file in place with the last character of its model name changed
// ("P 5000/X-1" becomes "P 5000/X-<last>", however often it was renamed before): the same size,
// and its modification time put back.
inline void RenameModelInPlace(char last = '2') {
    const std::string host = DriverHostPath(u"P5000X1.DDD");
    const auto written = std::filesystem::last_write_time(host);
    std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const size_t at = bytes.find("P 5000/X-");
    ASSERT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at + 9));
    file.put(last);
    file.close();
    std::filesystem::last_write_time(host, written);
}

class PrinterTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        plat::PrinterSetup setup;
        setup.name = u"Office";
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        MachineTest::TearDown();
    }

    // A handle with `access` (0: the default, which may not administer).
    static HANDLE Open(ACCESS_MASK access) {
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        return OpenPrinterW(name.data(), &h, access ? &defaults : nullptr) ? h : nullptr;
    }

    // The printer-data value as stored: its type and bytes; false when there is none.
    bool Raw(const std::u16string& name, DWORD* type, std::vector<BYTE>* bytes) const {
        std::u16string n = name;
        DWORD needed = 0;
        if (GetPrinterDataW(printer_, n.data(), type, nullptr, 0, &needed) != ERROR_MORE_DATA)
            return false;
        bytes->assign(needed, 0);
        return needed == 0 || GetPrinterDataW(printer_, n.data(), type, bytes->data(), needed,
                                              &needed) == ERROR_SUCCESS;
    }
    bool Exists(const std::u16string& name) const {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        return Raw(name, &type, &bytes);
    }
    DWORD SetRaw(const std::u16string& name, DWORD type, std::vector<BYTE> bytes) const {
        std::u16string n = name;
        return SetPrinterDataW(printer_, n.data(), type, bytes.data(),
                               static_cast<DWORD>(bytes.size()));
    }
    DWORD Delete(const std::u16string& name) const {
        std::u16string n = name;
        return DeletePrinterDataW(printer_, n.data());
    }

    HANDLE printer_ = nullptr;
};

// The same printer with the sample model's files and resource library in the driver folder,
// so that the model is opened through the spooler as the driver does.
class SamplePrinterTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD"}) {
            std::string host;
            DWORD error = 0;
            ASSERT_TRUE(plat::MapPath(folder + plat::FromUtf8(name), &host, &error));
            std::filesystem::create_directories(std::filesystem::path(host).parent_path());
            std::filesystem::copy_file(Sample(name), host,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(Sample("P5000X1R.DLL"), folder + u"P5000X1R.DLL", &error));
        // The driver folder is the folder of the module the core was loaded as.
        module_ =
            LoadLibraryExW((folder + u"P5000X1R.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_SetModuleHandle(module_);
        Sys_InitLock(0);
        Sys_InitLock(1);
    }
    void TearDown() override {
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    static std::string Sample(const char* name) {
        return std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name;
    }

    HMODULE module_ = nullptr;
};
