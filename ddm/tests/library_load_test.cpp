// vqddm as the renderer binds it: installed into the driver folder as "vqddm.dll", loaded by
// that name through the platform loader, its entries found by name and its internals hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "ddm/shared/protected_string.h"
#include "machine_test.h"
#include "plat/library.h"
#include "value_access.h"
#include "vqddm.h"

namespace {

class VqddmLoad : public MachineTest {};

TEST_F(VqddmLoad, LoadsByNameAndAnswersThroughItsEntries) {
    std::u16string path = std::u16string(plat::kDriverFolder) + u"vqddm.dll";
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQDDM_FILE, path, &error)) << error;
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    auto get = reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(module, "dma_GetValue"));
    auto set = reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(module, "dma_SetValue"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(set, nullptr);

    // The engine and the codec stay inside. This program links the same code and exports its
    // symbols, so each linker name is first shown to be the real one.
    const std::pair<const char*, void*> internals[] = {
        {"_Z15Ddm_ReadSetting5DdmidPKvS1_PtPiPvS2_", reinterpret_cast<void*>(&Ddm_ReadSetting)},
        {"_Z15Scr_XorScramblePKhiPhPii", reinterpret_cast<void*>(&Scr_XorScramble)},
    };
    for (auto [symbol, address] : internals) {
        ASSERT_EQ(dlsym(RTLD_DEFAULT, symbol), address) << symbol;
        EXPECT_EQ(GetProcAddress(module, symbol), nullptr) << symbol;
    }

    std::vector<BYTE> container(5440), printer(4744);
    SHORT copies = 3;
    ASSERT_EQ(set(0x000c, container.data(), printer.data(), 2, 2, &copies), 0);
    EXPECT_EQ(container[86], 3);  // dmCopies
    WORD type = 0, section = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    ASSERT_EQ(get(0x000c, container.data(), printer.data(), &type, &length, &value, &section), 0);
    EXPECT_EQ(value & 0xFFFF, 3u);
    EXPECT_EQ(get(0x0fff, container.data(), printer.data(), &type, &length, &value, &section), 1);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
