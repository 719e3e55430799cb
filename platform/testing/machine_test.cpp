#include "machine_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

void MachineTest::WriteDriveFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ + "/c/" + relative, std::ios::binary) << bytes;
}

std::string MachineTest::ReadDriveFile(const std::string& relative) const {
    std::ifstream in(root_ + "/c/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool MachineTest::DriveFileExists(const std::string& relative) const {
    return std::filesystem::exists(root_ + "/c/" + relative);
}
