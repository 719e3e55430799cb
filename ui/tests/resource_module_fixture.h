// A machine whose driver folder holds the resource module and the library's own strings that
// name it, the library's module handle set as its start would set it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "core/tests/printer_fixture.h"
#include "plat/library.h"
#include "plat/script.h"

// Installs the resource module and the library's own strings that name it in the driver folder,
// and sets the library's module handle to them, as its start would.
inline void InstallResourceModule(HMODULE* module) {
    const std::u16string folder(plat::kDriverFolder);
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                    folder + u"vqprnres.xrs", &error));
    ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnui_strings.xrs",
                                    folder + u"vqprnui.dll", &error));
    *module = LoadLibraryExW((folder + u"vqprnui.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(*module, nullptr);
    Sys_SetModuleHandle(*module);
}

inline void RemoveResourceModule(HMODULE module) {
    Sys_SetModuleHandle(nullptr);
    if (module) FreeLibrary(module);
}

// A dialog window (with the dialog's extra bytes) whose DWLP_USER holds the given session, as a
// page's first WM_INITDIALOG leaves it.
inline HWND CreateSessionWindow(void* session) {
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND window = plat::CreateTestWindow(setup);
    if (window) SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(session));
    return window;
}

class ResourceModuleTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        InstallResourceModule(&module_);
    }
    void TearDown() override {
        RemoveResourceModule(module_);
        PrinterTest::TearDown();
    }
    HMODULE module_ = nullptr;
};
