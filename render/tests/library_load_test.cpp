// vqrender as the platform loads it: installed into the driver folder as "vqrender.dll", loaded
// by that name, exporting only its entry points.
#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"

namespace {

class VqrenderLoad : public MachineTest {};

TEST_F(VqrenderLoad, LoadsByNameAndKeepsItsWorkingsPrivate) {
    std::u16string path = std::u16string(plat::kDriverFolder) + u"vqrender.dll";
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQRENDER_FILE, path, &error)) << error;
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
    for (const char* internal : {"Out_Write", "_Z9Out_WriteP13OutputChanneljPKv"})
        EXPECT_EQ(GetProcAddress(module, internal), nullptr) << internal;
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
