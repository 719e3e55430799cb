#include "machine_test.h"

#include <cstdlib>
#include <filesystem>

#include "plat/machine.h"

void MachineTest::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vqmachine-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    plat::SetMachineRoot(root_);
    plat::ResetAll();
}

void MachineTest::TearDown() {
    plat::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}
