// The inner parts of the first build over a fresh machine: the monitor's heap and locks as a
// load makes them.
#pragma once

#include "lm_monitor.h"
#include "machine_test.h"

class LangmonInnerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        lm::Lm_ProcessAttach();
    }
    void TearDown() override {
        lm::Lm_ProcessDetach();
        MachineTest::TearDown();
    }
};
