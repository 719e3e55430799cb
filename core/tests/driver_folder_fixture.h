// A machine with the driver library installed in the driver folder: its module handle names
// that folder, its numbered locks exist as after start-up, and configuration files can be put
// beside it.
#pragma once

#include <string>

#include <windows.h>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "machine_test.h"
#include "plat/library.h"

class DriverFolderTest : public MachineTest {
  protected:
    static constexpr const char* kDriverFolderOnDrive = "Windows/System32/spool/drivers/x64/3/";

    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqdriver.dll";
        DWORD error = 0;
        ASSERT_TRUE(
            plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/" + VQ_OWN_STRINGS, path, &error))
            << error;
        module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_InitAllLocks();
        Sys_SetModuleHandle(module_);
    }
    void TearDown() override {
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        MachineTest::TearDown();
    }
    void WriteDriverFile(const std::string& name, const std::string& text) const {
        WriteDriveFile(kDriverFolderOnDrive + name, text);
    }
    static std::u16string DriverPath(const std::u16string& name) {
        return std::u16string(plat::kDriverFolder) + name;
    }

    HMODULE module_ = nullptr;
};
