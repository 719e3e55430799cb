// The printer information the settings read: whole whatever the size of the answer before it,
// a larger one after a smaller one included.
#include <gtest/gtest.h>

#include <string>

#include "core/services/spooler_forms.h"
#include "printer_fixture.h"

namespace {

using PrinterInfo = PrinterTest;

TEST_F(PrinterInfo, EachAnswerIsWholeWhateverTheOneBefore) {
    // A printer whose answer is larger by a long name and a stored DEVMODE.
    plat::PrinterSetup large;
    large.name = u"A printer with a name much longer than the first one has";
    large.dataFile = u"P5000X1.DDD";
    large.devmode.assign(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(large.devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = 0x0401;
    ASSERT_EQ(plat::AddTestPrinter(large), 0u);
    HANDLE other = nullptr;
    ASSERT_TRUE(OpenPrinterW(large.name.data(), &other, nullptr));

    for (HANDLE printer : {printer_, other, printer_, other}) {
        PRINTER_INFO_2W* info = Prd_ReadPrinterInfo2(printer);
        ASSERT_NE(info, nullptr);
        const bool isLarge = printer == other;
        EXPECT_EQ(std::u16string(info->pPrinterName), isLarge ? large.name : u"Office");
        EXPECT_EQ(info->pDevMode != nullptr, isLarge);
        if (info->pDevMode) {
            EXPECT_EQ(info->pDevMode->dmSpecVersion, 0x0401);
        }
        GlobalFree(info);
    }
    ClosePrinter(other);
    EXPECT_EQ(Prd_ReadPrinterInfo2(nullptr), nullptr);
}

}  // namespace
