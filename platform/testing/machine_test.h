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

  private:
    std::string root_;
};
