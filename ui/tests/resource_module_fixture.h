// A machine whose driver folder holds the resource module and the library's own strings that
// name it, the library's module handle set as its start would set it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "core/tests/printer_fixture.h"
#include "plat/library.h"

class ResourceModuleTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                        folder + u"vqprnres.xrs", &error));
        ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnui_strings.xrs",
                                        folder + u"vqprnui.dll", &error));
        module_ =
            LoadLibraryExW((folder + u"vqprnui.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_SetModuleHandle(module_);
    }
    void TearDown() override {
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    HMODULE module_ = nullptr;
};
