// A machine with one installed printer, "Office", for the spooler's tests, and small helpers
// that call the spooler the way the driver does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/machine.h"
#include "plat/spooler.h"

class SpoolerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(plat::AddTestPrinter(Setup(u"Office")), 0u);
    }

    // A printer with a 220-byte DEVMODE and 8 driver bytes 0xA0..0xA7.
    static plat::PrinterSetup Setup(const std::u16string& name) {
        plat::PrinterSetup s;
        s.name = name;
        s.dataFile = u"MODEL.DDD";
        DEVMODEW dm{};
        dm.dmSize = sizeof(DEVMODEW);
        dm.dmDriverExtra = 8;
        dm.dmPaperSize = DMPAPER_A4;
        s.devmode.assign(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm + 1));
        for (BYTE b = 0xA0; b < 0xA8; ++b)
            s.devmode.push_back(b);
        return s;
    }

    static HANDLE Open(const char16_t* name, ACCESS_MASK access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &defaults : nullptr)) {
            return nullptr;
        }
        return h;
    }

    static DWORD SetDword(HANDLE h, const char16_t* name, DWORD value) {
        return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD,
                               reinterpret_cast<BYTE*>(&value), sizeof value);
    }
};

// The same machine with an administering handle on "Office" open for the test's length.
class SpoolerAdminTest : public SpoolerTest {
  protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        admin_ = Open(u"Office", PRINTER_ALL_ACCESS);
        ASSERT_NE(admin_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(admin_);
        SpoolerTest::TearDown();
    }
    HANDLE admin_ = nullptr;
};
