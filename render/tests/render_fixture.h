// A machine with one installed printer and a handle on it, for the tests of the output layer,
// and the bytes its spool jobs received.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/spooler.h"

class PrinterTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer_, nullptr));
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        MachineTest::TearDown();
    }

    // Starts the primary spool job on the test's handle, as the spooler does before rendering.
    void StartPrimaryJob() {
        WCHAR name[] = u"Primary";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info)), 0u);
    }

    static std::vector<plat::SpoolJob> Jobs() {
        std::vector<plat::SpoolJob> jobs;
        EXPECT_EQ(plat::ListSpoolJobs(kPrinter, &jobs), 0u);
        return jobs;
    }
    static std::vector<BYTE> JobBytes(DWORD id) {
        std::vector<BYTE> bytes;
        EXPECT_EQ(plat::ReadSpoolJobBytes(id, &bytes), 0u);
        return bytes;
    }

    static constexpr const WCHAR* kPrinter = u"Office";
    HANDLE printer_ = nullptr;
};
