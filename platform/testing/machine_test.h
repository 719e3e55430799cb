// Test fixture: each test runs on a machine root of its own, with all process-wide state of
// the layer reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <string>

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Host path of the test's machine root.
    const std::string& Root() const { return root_; }
    // Files of drive C: on the host, by a path relative to it ("Data/a.txt").
    void WriteDriveFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadDriveFile(const std::string& relative) const;
    bool DriveFileExists(const std::string& relative) const;

  private:
    std::string root_;
};
