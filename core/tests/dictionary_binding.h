// The renderer's build reaches the settings through vqddm: tests install the built library in
// the driver folder and bind its entries, as the renderer does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "build_paths.h"
#include "core/settings/settings_access.h"
#include "plat/library.h"
#include "plat/machine.h"

// Installs and loads vqddm into `*module` and binds its entries; a failure fails the test.
inline void BindTestDictionary(HMODULE* module) {
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqddm.dll";
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/libvqddm.so", path, &error))
        << error;
    *module = LoadLibraryW(path.c_str());
    ASSERT_NE(*module, nullptr);
    Ddm_BindDictionary(reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(*module, "dma_GetValue")),
                       reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(*module, "dma_SetValue")));
}
