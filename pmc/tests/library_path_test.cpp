// pmc_load_library: a module is loaded only by an absolute path, never searched for.
#include <gtest/gtest.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"
#include "pmc_thread.h"

namespace {

class PmcLibrary : public MachineTest {};

TEST_F(PmcLibrary, LoadLibraryTakesOnlyAbsolutePaths) {
    DWORD error = 0;
    ASSERT_TRUE(
        plat::InstallModule(VQ_TESTDLL_PATH, u"C:\\Windows\\System32\\vqtestdll.dll", &error))
        << error;
    using NPmcLibrarySearchStrategy::EStrategy;
    for (int strategy : {1, 2, 3}) {
        SCOPED_TRACE(strategy);
        auto s = static_cast<EStrategy>(strategy);
        HMODULE module = pmc_load_library("C:\\Windows\\System32\\vqtestdll.dll", s);
        EXPECT_NE(module, nullptr) << GetLastError();
        if (module) FreeLibrary(module);
        // A bare name would be found by the search; it is refused before any search.
        EXPECT_EQ(pmc_load_library("vqtestdll.dll", s), nullptr);
        EXPECT_EQ(pmc_load_library("System32\\vqtestdll.dll", s), nullptr);
        EXPECT_EQ(pmc_load_library(nullptr, s), nullptr);
        EXPECT_EQ(pmc_load_library("C:\\Windows\\System32\\missing.dll", s), nullptr);
    }
}

}  // namespace
