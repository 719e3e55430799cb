// A fresh machine with the sample model open in memory and a caller's settings records, for
// the tests of the settings model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "machine_test.h"
#include "model_test_support.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"

// Base fixture that gives each test an open sample model and two zeroed record buffers of full
// size. Model(), C() and P() hand out raw pointers into what the fixture owns, and the helpers
// read and write through the settings access functions on those same buffers. A derived fixture
// that overrides SetUp or TearDown has to call these versions too.
class SettingsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        Sys_InitAllLocks();
        model_ = OpenInMemory(sample_.model, &sample_.base);
        ASSERT_TRUE(model_);
    }
    void TearDown() override {
        // The model is closed before the machine under it is torn down.
        model_.reset();
        MachineTest::TearDown();
    }

    ModelHandle* Model() { return model_.get(); }
    void* C() { return container_.data(); }
    void* P() { return printer_.data(); }

    // Reads a number setting of the caller's records; fails the test when it cannot.
    LONG Int(WORD ddmid) {
        LONG value = 0;
        EXPECT_EQ(Ddm_GetInt(ddmid, C(), P(), &value), 1) << std::hex << ddmid;
        return value;
    }
    std::u16string Text(WORD ddmid) {
        const WCHAR* text = Ddm_GetTypedText(C(), P(), ddmid);
        // A visible marker instead of a null pointer, so that an unreadable text fails a
        // comparison and does not crash it.
        return text ? text : u"<unreadable>";
    }
    void SetInt(WORD ddmid, WORD type, LONG value) {
        ULONGLONG slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        ASSERT_EQ(Ddm_SetValue(ddmid, C(), P(), type, Ddm_ValueSize(&slot, type, -1), &slot),
                  kDdmOk)
            << std::hex << ddmid;
    }
    void SetText(WORD ddmid, const WCHAR* text) {
        // The size counts bytes including the terminator, and the value passed is the address of
        // the pointer, not the text itself.
        ASSERT_EQ(Ddm_SetValue(ddmid, C(), P(), 6, (lstrlenW(text) + 1) * 2, &text), kDdmOk)
            << std::hex << ddmid;
    }

    modelgen::SampleModel sample_ = modelgen::BuildSampleModel();
    ModelPtr model_;
    std::vector<BYTE> container_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printer_ = std::vector<BYTE>(kPrinterDataRecordSize);
};
